/*
 * Turns the assets of the platform photo library into PhotoItems and answers for their images and
 * sizes. loadItems walks the library and leaves behind a table of what it saw; asset() consults
 * that table under the lock and otherwise asks the library, so thumbnail, preview and byteSizes
 * also work before a listing has finished. Image calls end in request, which hands back a QImage
 * with its own pixels, or a null one when the library gave nothing usable.
 */
#include "plugins/photo-cleanup/LibraryPhotoSource.h"

#include <utility>

#include "platform/PhotoLibrary.h"

namespace sorvi::photocleanup {

using platform::PhotoLibraryImageRequest;

LibraryPhotoSource::LibraryPhotoSource(std::shared_ptr<const platform::PhotoLibrary> library)
    : m_library(std::move(library)) {}

PhotoItem LibraryPhotoSource::itemOf(const platform::PhotoLibraryAsset& asset) {
    PhotoItem item;
    item.reference = PhotoItem::Reference::asset(asset.localIdentifier);
    item.date = asset.creationDate;
    item.pixelWidth = asset.pixelWidth;
    item.pixelHeight = asset.pixelHeight;
    // The subtypes are a bit mask, so the screenshot bit counts even when other bits are set
    // beside it.
    item.isScreenshot = (asset.mediaSubtypes & platform::PhotoLibraryAsset::kScreenshotSubtype) != 0;
    item.isFavorite = asset.isFavorite;
    return item;
}

std::optional<std::vector<PhotoItem>> LibraryPhotoSource::loadItems(const PhotoListingControl& control) const {
    std::vector<PhotoItem> items;
    std::unordered_map<std::string, platform::PhotoLibraryAsset> table;
    bool cancelled = false;
    m_library->enumerateImageAssets([&](const platform::PhotoLibraryAsset& asset) {
        if (control.isCancelled && control.isCancelled()) cancelled = true;
        table.insert_or_assign(asset.localIdentifier, asset);
        items.push_back(itemOf(asset));
        // The position counts from 0 but the report is a count of assets: 1200 assets report 1,
        // 501 and 1001. The final total is not reported by itself.
        const auto position = static_cast<std::int64_t>(items.size()) - 1;
        if (position % progressInterval == 0 && control.progress) control.progress(position + 1);
        return !cancelled;
    });
    // The second question catches a cancellation after the last asset, or in an empty library
    // where the callback never ran. It must come before the table is replaced.
    if (cancelled || (control.isCancelled && control.isCancelled())) return std::nullopt;
    {
        // The table was filled without the lock, which is held only for the move, so a reader
        // finds either the whole old table or the whole new one.
        const std::lock_guard lock(m_lock);
        m_assets = std::move(table);
    }
    return items;
}

std::optional<std::string> LibraryPhotoSource::asset(const PhotoItem& item) const {
    if (item.reference.kind != PhotoItem::Reference::Kind::Asset) return std::nullopt;
    {
        const std::lock_guard lock(m_lock);
        if (m_assets.contains(item.id())) return item.id();
    }
    // The fetched identifier is not added to the table, so an asset missing there costs a fetch at
    // each call.
    const std::vector<std::string> fetched = m_library->fetchAssets({item.id()});
    if (fetched.empty()) return std::nullopt;
    return fetched.front();
}

LibraryPhotoSource::Answer LibraryPhotoSource::request(const std::string& localIdentifier, std::int64_t maxPixel,
                                                       bool fast) const {
    PhotoLibraryImageRequest options;
    options.maxPixel = maxPixel;
    options.delivery = fast ? PhotoLibraryImageRequest::Delivery::Fast : PhotoLibraryImageRequest::Delivery::HighQuality;
    options.networkAccessAllowed = false;
    platform::PhotoLibraryImageAnswer answer = m_library->requestImage(localIdentifier, options);
    Answer result;
    result.inCloud = answer.inCloud;
    // QImage reads from a bare pointer and cannot know the buffer's length, so the length is
    // checked first: 100 × 50 pixels need 20000 bytes. A shorter buffer leaves the image null,
    // while inCloud is still passed on.
    if (answer.image && answer.image->width > 0 && answer.image->height > 0 &&
        answer.image->rgba.size() >= static_cast<std::size_t>(answer.image->width * answer.image->height * 4)) {
        const auto& pixels = *answer.image;
        // The copy owns its bytes; the library's buffer goes with the answer.
        result.image = QImage(pixels.rgba.data(), static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                              static_cast<qsizetype>(pixels.width * 4), QImage::Format_RGBA8888)
                           .copy();
    }
    return result;
}

QImage LibraryPhotoSource::thumbnail(const PhotoItem& item, std::int64_t maxPixel) const {
    const std::optional<std::string> found = asset(item);
    if (!found) return {};
    return request(*found, maxPixel, false).image;
}

std::optional<PhotoPreview> LibraryPhotoSource::preview(const PhotoItem& item, std::int64_t maxPixel) const {
    const std::optional<std::string> found = asset(item);
    if (!found) return std::nullopt;
    const Answer first = request(*found, maxPixel, false);
    if (!first.image.isNull()) return PhotoPreview{first.image, false, false};
    if (maxPixel > reducedPreviewPixel) {
        const Answer smaller = request(*found, reducedPreviewPixel, false);
        if (!smaller.image.isNull()) return PhotoPreview{smaller.image, true, first.inCloud};
    }
    const Answer quick = request(*found, maxPixel, true);
    if (!quick.image.isNull()) return PhotoPreview{quick.image, true, first.inCloud};
    return std::nullopt;
}

PhotoByteSizes LibraryPhotoSource::byteSizes(const std::vector<PhotoItem>& items) const {
    PhotoByteSizes sizes;
    for (const PhotoItem& item : items) {
        if (item.reference.kind != PhotoItem::Reference::Kind::Asset) continue;
        const std::optional<std::string> found = asset(item);
        if (!found) continue;
        std::int64_t total = 0;
        // A resource without a known size adds nothing. A sum of 0 therefore leaves the item out
        // of the result instead of listing it as empty.
        for (const platform::PhotoLibraryResource& resource : m_library->resources(*found))
            if (resource.fileSize) total += *resource.fileSize;
        if (total >= 1) sizes.insert_or_assign(item.id(), total);
    }
    return sizes;
}

}  // namespace sorvi::photocleanup
