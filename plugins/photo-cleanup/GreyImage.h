#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sorvi::photocleanup {

// A decoded image the caller owns, seen without copying: `height` rows of `bytesPerRow`
// bytes each, the first stored row the top one.
struct PhotoPixels {
    enum class Format {
        Grey8,     // one byte per pixel
        Rgba8888,  // bytes R, G, B, A per pixel, alpha not premultiplied (Qt's Format_RGBA8888)
    };

    const std::uint8_t* data = nullptr;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bytesPerRow = 0;
    Format format = Format::Grey8;

    // False when the view cannot be read as described (no data, a side below 1, rows shorter
    // than a line of pixels).
    [[nodiscard]] bool isValid() const noexcept;
};

// The side lengths of a copy whose longer side is at most `maxPixelSize`: the scale is that
// size over the longer side, never above 1 (images are made smaller, never larger, and 0 × 0
// keeps scale 1); each side is the scale times the side, truncated, and at least 1.
struct GreyCopySize {
    std::int64_t width = 0;
    std::int64_t height = 0;

    [[nodiscard]] static GreyCopySize fitting(std::int64_t width, std::int64_t height, std::int64_t maxPixelSize) noexcept;
    friend bool operator==(const GreyCopySize&, const GreyCopySize&) = default;
};

// An 8-bit grey image, row after row (the top row first), width × height bytes.
struct GreyImage {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> pixels;

    // The image resampled to `width` × `height` by area averaging: every target pixel is the
    // mean of the source area it covers (partly covered source pixels by their share), so the
    // copy neither aliases when made smaller nor rings. Colour becomes grey as
    // 0.299 R + 0.587 G + 0.114 B, drawn over black where the image is transparent. Nothing
    // when the source view is invalid or a target side is below 1. Memory: one row of floats
    // per source row at the target width, besides the result.
    [[nodiscard]] static std::optional<GreyImage> resampled(const PhotoPixels& source, std::int64_t width,
                                                            std::int64_t height);

    // The grey copy whose longer side is at most `maxPixelSize` (GreyCopySize::fitting).
    [[nodiscard]] static std::optional<GreyImage> fitting(const PhotoPixels& source, std::int64_t maxPixelSize);

    // A view of these pixels (valid while this image lives unchanged).
    [[nodiscard]] PhotoPixels view() const noexcept;
};

}  // namespace sorvi::photocleanup
