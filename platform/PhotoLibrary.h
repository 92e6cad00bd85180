#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvi::platform {

// One image asset of the user's photo library as a listing gives it.
struct PhotoLibraryAsset {
    // The media-subtype bit a library sets on screenshots.
    static constexpr std::uint64_t kScreenshotSubtype = 4;

    std::string localIdentifier;
    std::optional<std::chrono::system_clock::time_point> creationDate;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::uint64_t mediaSubtypes = 0;
    bool isFavorite = false;

    friend bool operator==(const PhotoLibraryAsset&, const PhotoLibraryAsset&) = default;
};

// Decoded pixels a library hands out: `height` rows of `width` × 4 bytes (R, G, B, A, alpha
// not premultiplied), the top row first.
struct PhotoLibraryImage {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// How one image is asked for. `networkAccessAllowed` is part of the request so that a library
// (and a test double) can see it; callers of this system never set it.
struct PhotoLibraryImageRequest {
    // High quality answers with the best image available; fast may answer with a degraded one.
    // Both answer exactly once.
    enum class Delivery { HighQuality, Fast };

    std::int64_t maxPixel = 0;  // the image fits a square of this side (aspect kept)
    Delivery delivery = Delivery::HighQuality;
    bool networkAccessAllowed = false;

    friend bool operator==(const PhotoLibraryImageRequest&, const PhotoLibraryImageRequest&) = default;
};

struct PhotoLibraryImageAnswer {
    std::optional<PhotoLibraryImage> image;
    // The library reports that the photo's full data lies only in the cloud.
    bool inCloud = false;
};

// One stored resource (original, edited render, paired video, …) of an asset.
struct PhotoLibraryResource {
    std::optional<std::int64_t> fileSize;  // absent when the library does not say
};

// The user's photo library. This platform has none: UnavailablePhotoLibrary reports access as
// never determined, lists nothing and changes nothing. Implementations are used from several
// threads at once and must be safe to share.
class PhotoLibrary {
public:
    enum class Authorization { NotDetermined, Restricted, Denied, Authorized, Limited };
    // The code a library reports for a change the user cancelled.
    static constexpr int kUserCancelledCode = 3072;

    struct ChangeError {
        int code = 0;
        std::string description;
    };

    virtual ~PhotoLibrary() = default;

    // Read-and-write access as it stands; never asks the user.
    [[nodiscard]] virtual Authorization authorization() const = 0;

    // Calls `visit` with every image asset, oldest creation date first, until it returns false
    // (the asset it was called with counts as visited).
    virtual void enumerateImageAssets(const std::function<bool(const PhotoLibraryAsset&)>& visit) const = 0;

    // The assets that still exist among the identifiers, in the library's order.
    [[nodiscard]] virtual std::vector<std::string> fetchAssets(const std::vector<std::string>& localIdentifiers) const = 0;

    // One image of an asset; blocks until the library answers. Nothing for an unknown asset.
    [[nodiscard]] virtual PhotoLibraryImageAnswer requestImage(const std::string& localIdentifier,
                                                               const PhotoLibraryImageRequest& request) const = 0;

    // The stored resources of an asset; none for an unknown asset.
    [[nodiscard]] virtual std::vector<PhotoLibraryResource> resources(const std::string& localIdentifier) const = 0;

    // Moves the assets to Recently Deleted in one change; blocks until the library answers (the
    // user may be asked and may cancel: kUserCancelledCode).
    [[nodiscard]] virtual std::optional<ChangeError> deleteAssets(const std::vector<std::string>& assets) = 0;
};

class UnavailablePhotoLibrary final : public PhotoLibrary {
public:
    [[nodiscard]] Authorization authorization() const override { return Authorization::NotDetermined; }
    void enumerateImageAssets(const std::function<bool(const PhotoLibraryAsset&)>&) const override {}
    [[nodiscard]] std::vector<std::string> fetchAssets(const std::vector<std::string>&) const override { return {}; }
    [[nodiscard]] PhotoLibraryImageAnswer requestImage(const std::string&,
                                                       const PhotoLibraryImageRequest&) const override {
        return {};
    }
    [[nodiscard]] std::vector<PhotoLibraryResource> resources(const std::string&) const override { return {}; }
    [[nodiscard]] std::optional<ChangeError> deleteAssets(const std::vector<std::string>&) override {
        return ChangeError{0, "There is no photo library on this system."};
    }
};

}  // namespace sorvi::platform
