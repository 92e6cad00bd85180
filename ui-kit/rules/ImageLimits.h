#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sorvi::kit {

struct ScreenGeometry {
    double width = 0;   // points
    double height = 0;  // points
    double scale = 1;   // device pixels per point
};

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Limits of the pictures the interface decodes in process (review thumbnails and the window
// background). Pure; thread-safe.
struct ImageLimits {
    ImageLimits() = delete;

    // Files larger than this are never opened for a thumbnail: the row shows the type icon.
    static constexpr std::int64_t thumbnailFileCap = 64ll * 1024 * 1024;
    // Largest decoder allocation for a thumbnail or a background, in megabytes.
    static constexpr int decodeAllocationLimitMegabytes = 256;
    // Background pictures are bigger by nature; their file cap is higher.
    static constexpr std::int64_t backgroundFileCap = 256ll * 1024 * 1024;
    // The thumbnail cache's cost bound (bytes of decoded pixels).
    static constexpr std::int64_t thumbnailCacheBytes = 64ll * 1024 * 1024;

    // The background's pixel limit: the largest of each screen's longer side times its scale;
    // 3840 without a screen.
    [[nodiscard]] static double backdropPixelLimit(std::span<const ScreenGeometry> screens) noexcept;

    // The size to decode a picture of `source` pixels at so that its longer side is at most
    // `maxPixels`, aspect kept (never enlarged, never below 1 pixel a side). {0,0} for an
    // empty source or a limit below 1.
    [[nodiscard]] static PixelSize downsampled(PixelSize source, double maxPixels) noexcept;

    // Whether a thumbnail may be decoded at all: a regular file no larger than the cap whose
    // declared size fits the allocation limit at 4 bytes a pixel.
    [[nodiscard]] static bool thumbnailDecodable(std::int64_t fileBytes, PixelSize declared) noexcept;

    // The cache key of a thumbnail: path, "#", width and height in whole points, "@", the
    // file's size and modification time, so a changed file never shows a stale picture.
    [[nodiscard]] static std::string thumbnailKey(std::string_view path, double width, double height,
                                                  std::int64_t fileBytes, std::int64_t modifiedNanoseconds);

    // Whether the lower-cased extension names a picture or video whose thumbnail shows content.
    [[nodiscard]] static bool isVisualMedia(std::string_view path);

    // The key a background load is known by: the file path, "-", the revision.
    [[nodiscard]] static std::string backdropKey(std::string_view path, std::int64_t revision);
};

}  // namespace sorvi::kit
