#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "plugins/photo-cleanup/PhotoSource.h"

namespace sorvi::platform {
class PhotoLibrary;
struct PhotoLibraryAsset;
struct PhotoLibraryImageRequest;
}  // namespace sorvi::platform

namespace sorvi::photocleanup {

// The photos of the user's photo library. One instance lives as long as the feature's model and
// is shared by reference; its only state is the table of assets of the last listing that ran
// to its end, which spares a library fetch for every thumbnail. Safe to share between threads
// (the table is read and replaced under a lock; library calls run outside it). No image request
// ever lets the library use the network.
class LibraryPhotoSource final : public PhotoSource {
public:
    // Listing progress is reported at these asset positions (0, 500, 1000, …).
    static constexpr std::int64_t progressInterval = 500;
    // The smaller, high-quality fallback of a preview.
    static constexpr std::int64_t reducedPreviewPixel = 512;

    explicit LibraryPhotoSource(std::shared_ptr<const platform::PhotoLibrary> library);

    [[nodiscard]] PhotoSourceKind kind() const override { return PhotoSourceKind::Library; }

    // Image assets oldest first. On cancellation the walk stops after the current asset, gives
    // nothing and keeps the earlier table.
    [[nodiscard]] std::optional<std::vector<PhotoItem>> loadItems(const PhotoListingControl& control) const override;
    // One high-quality request; nothing for a file reference, an unknown asset or an image the
    // library cannot give without the network.
    [[nodiscard]] QImage thumbnail(const PhotoItem& item, std::int64_t maxPixel) const override;
    // High quality at maxPixel; else high quality at 512 (only when maxPixel is larger); else a
    // fast request at maxPixel. A fallback image is marked reduced and carries the first
    // request's in-cloud flag.
    [[nodiscard]] std::optional<PhotoPreview> preview(const PhotoItem& item, std::int64_t maxPixel) const override;
    // The sum of each asset's resource sizes, for assets whose sum is at least 1; file references
    // and unknown assets are skipped.
    [[nodiscard]] PhotoByteSizes byteSizes(const std::vector<PhotoItem>& items) const override;

    // The PhotoItem the library listing makes of one asset.
    [[nodiscard]] static PhotoItem itemOf(const platform::PhotoLibraryAsset& asset);

private:
    struct Answer {
        QImage image;
        bool inCloud = false;
    };

    // The local identifier of a known asset: from the table, else fetched from the library.
    [[nodiscard]] std::optional<std::string> asset(const PhotoItem& item) const;
    [[nodiscard]] Answer request(const std::string& localIdentifier, std::int64_t maxPixel, bool fast) const;

    std::shared_ptr<const platform::PhotoLibrary> m_library;
    mutable std::mutex m_lock;
    mutable std::unordered_map<std::string, platform::PhotoLibraryAsset> m_assets;
};

}  // namespace sorvi::photocleanup
