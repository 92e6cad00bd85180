#include "plugins/photo-cleanup/FeaturePrint.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "plugins/photo-cleanup/GreyImage.h"

namespace sorvi::photocleanup {

namespace {

constexpr int kHashInput = 32;  // side of the resampled copy
constexpr int kBand = 8;        // side of the low-frequency band kept

using DctBasis = std::array<std::array<double, kHashInput>, kBand>;

// Rows of the orthonormal DCT-II matrix for the kept frequencies:
// c(u) cos((2x + 1) u π / 2N), c(0) = √(1/N), c(u > 0) = √(2/N).
const DctBasis& dctBasis() {
    static const DctBasis basis = [] {
        DctBasis rows{};
        for (int u = 0; u < kBand; ++u) {
            const double scale = std::sqrt((u == 0 ? 1.0 : 2.0) / kHashInput);
            for (int x = 0; x < kHashInput; ++x) {
                rows[static_cast<std::size_t>(u)][static_cast<std::size_t>(x)] =
                    scale * std::cos((2.0 * x + 1.0) * u * std::numbers::pi / (2.0 * kHashInput));
            }
        }
        return rows;
    }();
    return basis;
}

}  // namespace

std::optional<FeaturePrint> FeaturePrint::of(const GreyImage& greyCopy) {
    if (greyCopy.pixels.size() != static_cast<std::size_t>(greyCopy.width * greyCopy.height)) return std::nullopt;
    const auto small = GreyImage::resampled(greyCopy.view(), kHashInput, kHashInput);
    if (!small) return std::nullopt;
    const DctBasis& basis = dctBasis();

    // Along rows first (kept horizontal frequencies of every row), then down the columns.
    std::array<std::array<double, kBand>, kHashInput> rowPass{};
    for (int y = 0; y < kHashInput; ++y) {
        for (int u = 0; u < kBand; ++u) {
            double sum = 0;
            for (int x = 0; x < kHashInput; ++x) {
                sum += basis[static_cast<std::size_t>(u)][static_cast<std::size_t>(x)] *
                       small->pixels[static_cast<std::size_t>(y * kHashInput + x)];
            }
            rowPass[static_cast<std::size_t>(y)][static_cast<std::size_t>(u)] = sum;
        }
    }
    std::array<double, kBand * kBand> band{};
    for (int v = 0; v < kBand; ++v) {
        for (int u = 0; u < kBand; ++u) {
            double sum = 0;
            for (int y = 0; y < kHashInput; ++y) {
                sum += basis[static_cast<std::size_t>(v)][static_cast<std::size_t>(y)] *
                       rowPass[static_cast<std::size_t>(y)][static_cast<std::size_t>(u)];
            }
            band[static_cast<std::size_t>(v * kBand + u)] = sum;
        }
    }

    // The median of the 63 terms after the mean term (an odd count: the middle one).
    std::array<double, kBand * kBand - 1> rest{};
    std::copy(band.begin() + 1, band.end(), rest.begin());
    std::nth_element(rest.begin(), rest.begin() + rest.size() / 2, rest.end());
    const double median = rest[rest.size() / 2];

    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < band.size(); ++k) {
        if (band[k] > median) bits |= std::uint64_t{1} << k;
    }
    return FeaturePrint(bits);
}

std::optional<FeaturePrint> FeaturePrint::of(const PhotoPixels& image) {
    const auto copy = GreyImage::fitting(image, copyPixelSize);
    if (!copy) return std::nullopt;
    return of(*copy);
}

float FeaturePrint::distance(const FeaturePrint& other) const noexcept {
    return static_cast<float>(std::popcount(m_bits ^ other.m_bits)) / 64.0f;
}

}  // namespace sorvi::photocleanup
