#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PhotoLibrary.h"

namespace sorvi::testing {

// A photo library for tests: its access, its assets (with their resources), how it answers
// image requests and how it decides the next deletion (applied, failed, or cancelled by the
// user). Records every image request. Thread-safe; set it up before sharing it.
class FakePhotoLibrary final : public platform::PhotoLibrary {
public:
    struct Asset {
        platform::PhotoLibraryAsset record;
        std::vector<platform::PhotoLibraryResource> resources;
    };
    using ImageAnswerer = std::function<platform::PhotoLibraryImageAnswer(const std::string& localIdentifier,
                                                                          const platform::PhotoLibraryImageRequest&)>;

    Authorization access = Authorization::Authorized;
    // In creation order (the listing gives them in this order).
    std::vector<Asset> assets;
    // The answer of the next deletions; nothing applies them.
    std::optional<ChangeError> deletionFailure;
    // Answers image requests for known assets; by default a flat grey image fitting the request.
    ImageAnswerer answerImage;

    // A listed asset with one resource per size given.
    [[nodiscard]] static Asset asset(std::string localIdentifier, std::vector<std::optional<std::int64_t>> sizes = {});
    // A flat grey image fitting a square of `maxPixel` with the given aspect (width : height).
    [[nodiscard]] static platform::PhotoLibraryImage flatImage(std::int64_t maxPixel, std::int64_t width = 4,
                                                               std::int64_t height = 3);

    [[nodiscard]] Authorization authorization() const override;
    void enumerateImageAssets(const std::function<bool(const platform::PhotoLibraryAsset&)>& visit) const override;
    [[nodiscard]] std::vector<std::string> fetchAssets(const std::vector<std::string>& localIdentifiers) const override;
    [[nodiscard]] platform::PhotoLibraryImageAnswer requestImage(
        const std::string& localIdentifier, const platform::PhotoLibraryImageRequest& request) const override;
    [[nodiscard]] std::vector<platform::PhotoLibraryResource> resources(const std::string& localIdentifier) const override;
    [[nodiscard]] std::optional<ChangeError> deleteAssets(const std::vector<std::string>& chosen) override;

    [[nodiscard]] int authorizationReads() const;
    [[nodiscard]] int fetchCalls() const;
    [[nodiscard]] std::vector<std::pair<std::string, platform::PhotoLibraryImageRequest>> imageRequests() const;
    [[nodiscard]] std::vector<std::vector<std::string>> deletions() const;

private:
    [[nodiscard]] const Asset* find(const std::string& localIdentifier) const;

    mutable std::mutex m_mutex;
    mutable int m_authorizationReads = 0;
    mutable int m_fetchCalls = 0;
    mutable std::vector<std::pair<std::string, platform::PhotoLibraryImageRequest>> m_requests;
    std::vector<std::vector<std::string>> m_deletions;
};

}  // namespace sorvi::testing
