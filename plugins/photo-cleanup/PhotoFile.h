#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace sorvi::photocleanup {

// What the header of one image file says.
struct PhotoFileProperties {
    // As stored (before any orientation is applied).
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    // The EXIF capture date as written ("2021:07:04 09:30:00"), not yet parsed.
    std::optional<std::string> exifDateTimeOriginal;
    // The EXIF user comment, without its character-set prefix.
    std::optional<std::string> userComment;
};

// Why a file gives no properties.
struct PhotoFileError {
    enum class Kind {
        Unopenable,      // the open or fstat failed (`code` holds errno); a link is refused so (ELOOP)
        NotRegularFile,  // a FIFO, device or folder
        NotAPhoto,       // empty, not a raster photo format, or no size in its header
        TooLarge,        // the header announces more than maxPixelCount pixels
    };
    Kind kind = Kind::NotAPhoto;
    int code = 0;
};

// Reads image files found in folders the user chose. Those files are outside input, so:
// - a file is opened with O_NOFOLLOW | O_NONBLOCK and checked with fstat before a byte is read,
//   so a link, a FIFO or a device named like a photo is never read and never blocks;
// - the format is taken from the bytes, not the name, and only raster photo formats are
//   decoded (never SVG or icons): JPEG, PNG, GIF, BMP, WebP and TIFF through Qt's image
//   reader, HEIF/HEIC through libheif;
// - the header size is read first: an image above maxPixelCount is refused, and a full-size
//   decode (every format but JPEG, which decodes scaled) must fit in decodeByteLimit besides
//   Qt's own allocation limit;
// - anything that goes wrong means "no image": nothing is thrown or logged.
// Stateless and safe to call from several threads at once.
struct PhotoFile {
    PhotoFile() = delete;

    // The most pixels a header may announce (256 megapixels).
    static constexpr std::int64_t maxPixelCount = 256'000'000;
    // The most bytes one full-size decoded image may take (256 MiB of 4-byte pixels).
    static constexpr std::int64_t decodeByteLimit = std::int64_t{256} << 20;
    // EXIF is read from this much of the start of a file.
    static constexpr std::int64_t metadataPrefixBytes = std::int64_t{1} << 20;

    // The size and EXIF fields of a readable photo, or why there are none.
    [[nodiscard]] static platform::Result<PhotoFileProperties, PhotoFileError> properties(const std::string& path);

    // The image with its longer side at most `maxPixel` (never enlarged), turned upright by its
    // orientation; a null image when it cannot be had within the limits above.
    [[nodiscard]] static QImage thumbnail(const std::string& path, std::int64_t maxPixel);
};

}  // namespace sorvi::photocleanup
