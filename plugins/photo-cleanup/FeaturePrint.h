#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace sorvi::photocleanup {

struct GreyImage;
struct PhotoPixels;

// What tells near-duplicate shots of one moment from different pictures: a 64-bit perceptual
// hash of the low frequencies of a photo's grey copy. The copy is area-resampled to 32 × 32,
// transformed by a 2-D DCT-II, and the 8 × 8 lowest frequencies each give one bit, set when
// the coefficient lies above the median of the 63 that are not the mean (DC) term. Shifts by a
// few pixels, brightness, noise, recompression and blur barely move these bits, while a
// different picture flips about half of them.
class FeaturePrint {
public:
    // The side of the grey copy the scan pipeline hashes (the one its blur score uses too).
    static constexpr std::int64_t copyPixelSize = 512;

    explicit FeaturePrint(std::uint64_t bits) noexcept : m_bits(bits) {}

    // The print of a grey copy; nothing for an empty one or one whose pixels do not fill it.
    [[nodiscard]] static std::optional<FeaturePrint> of(const GreyImage& greyCopy);
    // The print of an image: its grey copy of at most copyPixelSize pixels, then as above.
    // Nothing when the view is invalid.
    [[nodiscard]] static std::optional<FeaturePrint> of(const PhotoPixels& image);

    [[nodiscard]] std::uint64_t bits() const noexcept { return m_bits; }

    // The share of the 64 bits that differ: 0 for equal prints, about 0.5 for unrelated images.
    [[nodiscard]] float distance(const FeaturePrint& other) const noexcept;

    friend bool operator==(const FeaturePrint&, const FeaturePrint&) = default;

private:
    std::uint64_t m_bits;
};

// Photo id to feature print.
using FeaturePrintTable = std::unordered_map<std::string, FeaturePrint>;

}  // namespace sorvi::photocleanup
