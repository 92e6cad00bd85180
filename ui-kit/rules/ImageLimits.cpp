/*
 * Holds the arithmetic and string rules applied around picture decoding: how large to decode,
 * whether a thumbnail may be decoded, which paths count as visual media, and the keys results are
 * known by. It opens no files; sizes, times and revisions come from the caller.
 */
#include "ui-kit/rules/ImageLimits.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/Paths.h"
#include "platform/TextFields.h"

namespace sorvi::kit {

double ImageLimits::backdropPixelLimit(std::span<const ScreenGeometry> screens) noexcept {
    if (screens.empty()) {
        return 3840;
    }
    double limit = 0;
    for (const ScreenGeometry& screen : screens) {
        limit = std::max(limit, std::max(screen.width, screen.height) * screen.scale);
    }
    return limit;
}

PixelSize ImageLimits::downsampled(PixelSize source, double maxPixels) noexcept {
    // Written as a negated comparison so that a NaN limit is rejected as well.
    if (source.width <= 0 || source.height <= 0 || !(maxPixels >= 1)) {
        return {};
    }
    const double longer = std::max(source.width, source.height);
    if (longer <= maxPixels) {
        return source;
    }
    const double factor = maxPixels / longer;
    // Rounding could reach 0 on a very thin picture: 4000 x 2 at a limit of 100 scales the short
    // side to 0.05, which is raised to 1.
    const auto side = [&](int value) { return std::max(1, static_cast<int>(std::lround(value * factor))); };
    return {side(source.width), side(source.height)};
}

bool ImageLimits::thumbnailDecodable(std::int64_t fileBytes, PixelSize declared) noexcept {
    if (fileBytes < 0 || fileBytes > thumbnailFileCap || declared.width <= 0 || declared.height <= 0) {
        return false;
    }
    // Starting with 4.0 makes the product a double, so large sides cannot overflow int. 8192 x
    // 8192 comes to exactly 256 MB and still passes.
    const double bytes = 4.0 * declared.width * declared.height;
    return bytes <= static_cast<double>(decodeAllocationLimitMegabytes) * 1024 * 1024;
}

std::string ImageLimits::thumbnailKey(std::string_view path, double width, double height, std::int64_t fileBytes,
                                      std::int64_t modifiedNanoseconds) {
    // Fractions are cut off, so widths 48.2 and 48.9 share one key.
    const auto whole = [](double v) { return std::to_string(static_cast<long long>(std::trunc(v))); };
    return std::string(path) + "#" + whole(width) + "x" + whole(height) + "@" + std::to_string(fileBytes) + ":" +
           std::to_string(modifiedNanoseconds);
}

bool ImageLimits::isVisualMedia(std::string_view path) {
    static constexpr std::array<std::string_view, 33> extensions{
        "3gp", "arw", "avi", "avif", "bmp", "cr2", "dng", "flv", "gif",  "heic", "heif",
        "jpeg", "jpg", "m2ts", "m4v", "mkv", "mov", "mp4", "mpeg", "mpg", "mts",  "nef",
        "ogv", "png", "pdf", "raw", "tif", "tiff", "ts",  "vob", "webm", "webp", "wmv"};
    const std::string_view name = platform::lastPathComponent(path);
    const auto dot = name.rfind('.');
    // A leading dot is not an extension separator: ".png" is refused, while "a.b.PNG" is judged by
    // "png".
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    const std::string extension = platform::asciiLowercased(name.substr(dot + 1));
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// A new revision gives a new key for the same path.
std::string ImageLimits::backdropKey(std::string_view path, std::int64_t revision) {
    return std::string(path) + "-" + std::to_string(revision);
}

}  // namespace sorvi::kit
