#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugins/photo-cleanup/PhotoItem.h"
#include "plugins/photo-cleanup/PhotoSourceKind.h"

namespace sorvi::photocleanup {

// A larger image of one photo for the preview.
struct PhotoPreview {
    QImage image;
    // The image is smaller or of lower quality than what was asked.
    bool isReduced = false;
    // The library reported that the photo's full data lies only in the cloud.
    bool originalInICloud = false;
};

// Something a listing passed over although it looked like photos: a folder it could not list,
// a file named as a photo that cannot be read as one, or one whose header announces too many
// pixels. Links, FIFOs, other types and photos below the minimum side are not reported: they
// are simply not photos.
struct PhotoSkip {
    enum class Reason { FolderUnreadable, Unreadable, TooLarge };

    std::string path;
    Reason reason = Reason::Unreadable;
    // The errno of the call that failed; 0 when the bytes were the problem.
    int errorCode = 0;

    friend bool operator==(const PhotoSkip&, const PhotoSkip&) = default;
};

// What a listing reports and polls while it reads.
struct PhotoListingControl {
    // Called on the listing's thread with the number of photos read so far (every 500 assets of
    // the library, every 200 photos of folders). May be empty.
    std::function<void(std::int64_t)> progress;
    // Polled before every entry; the listing stops when it answers true. May be empty.
    std::function<bool()> isCancelled;
    // Called on the listing's thread for every entry passed over as PhotoSkip says. May be empty.
    std::function<void(const PhotoSkip&)> skipped;
};

// Photo reference text to bytes on disk.
using PhotoByteSizes = std::unordered_map<std::string, std::int64_t>;

// Where the photos of a scan come from: the photo library or image files in folders. A source
// lists photos, hands out small images for measuring and tiles and larger ones for previews,
// and measures byte sizes on request. Every operation blocks the calling thread, and a source
// is used from several threads at once: implementations are safe to share. Sources cache no
// images. Nothing here asks for photo-library access: the caller checks it first.
class PhotoSource {
public:
    virtual ~PhotoSource() = default;

    [[nodiscard]] virtual PhotoSourceKind kind() const = 0;

    // Every photo, in the source's order; nothing when the listing was cancelled (the caller
    // then gives up the scan). Errors of single entries are skipped silently.
    [[nodiscard]] virtual std::optional<std::vector<PhotoItem>> loadItems(const PhotoListingControl& control) const = 0;

    // An image of the photo whose longer side is at most `maxPixel` (never enlarged), turned
    // upright; a null image when none can be had.
    [[nodiscard]] virtual QImage thumbnail(const PhotoItem& item, std::int64_t maxPixel) const = 0;

    // A preview of about `maxPixel`, or nothing.
    [[nodiscard]] virtual std::optional<PhotoPreview> preview(const PhotoItem& item, std::int64_t maxPixel) const = 0;

    // Bytes on disk by reference text, for the photos the source can measure.
    [[nodiscard]] virtual PhotoByteSizes byteSizes(const std::vector<PhotoItem>& items) const = 0;
};

}  // namespace sorvi::photocleanup
