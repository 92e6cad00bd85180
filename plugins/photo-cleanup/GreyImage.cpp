#include "plugins/photo-cleanup/GreyImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvi::photocleanup {

namespace {

// Source pixels that one target pixel covers along one axis, with their shares of it.
struct AxisSpan {
    std::int64_t first = 0;
    std::vector<float> weights;
};

// Target pixel t covers [t · s, (t + 1) · s) of the source, s = source / target; the weights
// are the covered part of each source pixel over s, so they add up to 1.
std::vector<AxisSpan> axisSpans(std::int64_t source, std::int64_t target) {
    std::vector<AxisSpan> spans(static_cast<std::size_t>(target));
    const double step = static_cast<double>(source) / static_cast<double>(target);
    for (std::int64_t t = 0; t < target; ++t) {
        const double begin = static_cast<double>(t) * step;
        const double end = std::min(static_cast<double>(source), static_cast<double>(t + 1) * step);
        const auto first = std::min(source - 1, static_cast<std::int64_t>(std::floor(begin)));
        const auto last = std::clamp(static_cast<std::int64_t>(std::ceil(end)) - 1, first, source - 1);
        AxisSpan& span = spans[static_cast<std::size_t>(t)];
        span.first = first;
        for (std::int64_t s = first; s <= last; ++s) {
            const double covered = std::min(end, static_cast<double>(s + 1)) - std::max(begin, static_cast<double>(s));
            span.weights.push_back(static_cast<float>(std::max(0.0, covered) / step));
        }
    }
    return spans;
}

// One source row as grey values, colour weighted and composited over black.
void greyRow(const PhotoPixels& source, std::int64_t y, std::vector<float>& out) {
    const std::uint8_t* row = source.data + y * source.bytesPerRow;
    if (source.format == PhotoPixels::Format::Grey8) {
        for (std::int64_t x = 0; x < source.width; ++x) out[static_cast<std::size_t>(x)] = row[x];
        return;
    }
    for (std::int64_t x = 0; x < source.width; ++x) {
        const std::uint8_t* p = row + 4 * x;
        const float luma = 0.299f * static_cast<float>(p[0]) + 0.587f * static_cast<float>(p[1]) + 0.114f * static_cast<float>(p[2]);
        out[static_cast<std::size_t>(x)] = luma * (static_cast<float>(p[3]) / 255.0f);
    }
}

// Rounded to the nearest grey value; the values are never negative, so truncating after
// adding one half rounds.
std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::min(255, static_cast<int>(std::max(0.0f, value) + 0.5f)));
}

}  // namespace

bool PhotoPixels::isValid() const noexcept {
    if (data == nullptr || width < 1 || height < 1) return false;
    const std::int64_t bytesPerPixel = format == Format::Grey8 ? 1 : 4;
    return width <= std::numeric_limits<std::int64_t>::max() / bytesPerPixel && bytesPerRow >= width * bytesPerPixel;
}

GreyCopySize GreyCopySize::fitting(std::int64_t width, std::int64_t height, std::int64_t maxPixelSize) noexcept {
    const double longer = static_cast<double>(std::max(width, height));
    const double scale = std::min(1.0, static_cast<double>(maxPixelSize) / longer);  // x / 0 is infinity: scale 1
    const auto side = [scale](std::int64_t length) {
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(length) * scale));
    };
    return {side(width), side(height)};
}

std::optional<GreyImage> GreyImage::resampled(const PhotoPixels& source, std::int64_t width, std::int64_t height) {
    if (!source.isValid() || width < 1 || height < 1) return std::nullopt;
    if (width == source.width && height == source.height) {
        // Same size (a thumbnail already within bounds): each pixel only turns grey.
        GreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
        std::vector<float> line(static_cast<std::size_t>(width));
        for (std::int64_t y = 0; y < height; ++y) {
            greyRow(source, y, line);
            std::transform(line.begin(), line.end(), image.pixels.begin() + y * width, toByte);
        }
        return image;
    }
    const std::vector<AxisSpan> columns = axisSpans(source.width, width);
    const std::vector<AxisSpan> rows = axisSpans(source.height, height);

    // Columns first: every source row shrinks to the target width, then rows are mixed.
    std::vector<float> narrow(static_cast<std::size_t>(source.height * width));
    std::vector<float> line(static_cast<std::size_t>(source.width));
    for (std::int64_t y = 0; y < source.height; ++y) {
        greyRow(source, y, line);
        float* out = narrow.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x) {
            const AxisSpan& span = columns[static_cast<std::size_t>(x)];
            float sum = 0;
            for (std::size_t k = 0; k < span.weights.size(); ++k) sum += span.weights[k] * line[static_cast<std::size_t>(span.first) + k];
            out[x] = sum;
        }
    }

    GreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    std::vector<float> sums(static_cast<std::size_t>(width));
    for (std::int64_t y = 0; y < height; ++y) {
        const AxisSpan& span = rows[static_cast<std::size_t>(y)];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            const float weight = span.weights[k];
            const float* in = narrow.data() + (span.first + static_cast<std::int64_t>(k)) * width;
            for (std::int64_t x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] += weight * in[x];
        }
        std::uint8_t* out = image.pixels.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x) out[x] = toByte(sums[static_cast<std::size_t>(x)]);
    }
    return image;
}

std::optional<GreyImage> GreyImage::fitting(const PhotoPixels& source, std::int64_t maxPixelSize) {
    const GreyCopySize size = GreyCopySize::fitting(source.width, source.height, maxPixelSize);
    return resampled(source, size.width, size.height);
}

PhotoPixels GreyImage::view() const noexcept {
    return {pixels.data(), width, height, width, PhotoPixels::Format::Grey8};
}

}  // namespace sorvi::photocleanup
