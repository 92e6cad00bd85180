/*
 * These tests pin down the arithmetic behind blur detection and similarity with synthetic pixel
 * buffers whose results can be worked out by hand. Pixels are reduced to a small grey copy, from
 * which either the Laplacian variance of tiles gives a sharpness score or a 64-bit print is
 * derived for comparing two photos. Both give an empty result when there is nothing usable to
 * measure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "plugins/photo-cleanup/FeaturePrint.h"
#include "plugins/photo-cleanup/GreyImage.h"
#include "plugins/photo-cleanup/PhotoAnalysis.h"

namespace sorvi::photocleanup::tests {
namespace {

using ::testing::ElementsAre;

struct GreyBuffer {
    std::int64_t width;
    std::int64_t height;
    std::vector<std::uint8_t> bytes;

    // The view points into this buffer's bytes without owning them, so the buffer must outlive it.
    // Rows are packed, hence the row length equals the width.
    [[nodiscard]] PhotoPixels view() const { return {bytes.data(), width, height, width, PhotoPixels::Format::Grey8}; }
};

// Fills row by row from pixel(x, y); the patterns convert to a byte themselves.
template <typename Pixel>
GreyBuffer greyBuffer(std::int64_t width, std::int64_t height, Pixel pixel) {
    GreyBuffer buffer{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) buffer.bytes[static_cast<std::size_t>(y * width + x)] = pixel(x, y);
    }
    return buffer;
}

double tileVariance(const GreyBuffer& buffer) {
    return PhotoAnalysis::laplacianTileVariance(buffer.bytes.data(), buffer.width, buffer.height, PhotoAnalysis::tileGrid);
}

TEST(PhotoSharpnessTest, TileVarianceOfKnownPatternsIsExact) {
    EXPECT_EQ(tileVariance(greyBuffer(64, 64, [](auto, auto) { return std::uint8_t{128}; })), 0.0);
    // On a checkerboard the four neighbours all differ from the centre by 255, so the Laplacian is
    // +1020 or -1020 in equal numbers. The mean is 0 and the variance 1020² = 1,040,400.
    EXPECT_EQ(tileVariance(greyBuffer(34, 34, [](auto x, auto y) { return std::uint8_t((x + y) % 2 ? 255 : 0); })), 1'040'400.0);
    // Black up to column 16, white from 17: the tile of columns 9–16 holds one column at 255.
    EXPECT_EQ(tileVariance(greyBuffer(34, 34, [](auto x, auto) { return std::uint8_t(x >= 17 ? 255 : 0); })), 7'112.109375);
    // One sharp tile makes the photo sharp, however soft the rest is.
    const auto oneSharpTile = greyBuffer(66, 66, [](auto x, auto y) { return std::uint8_t(x < 17 && y < 17 && (x + y) % 2 ? 255 : 0); });
    // The columns 9–16 above imply four tiles a side. Averaged over all sixteen, this pattern
    // would score only about 65,000, so the limit tells the sharpest tile from a mean.
    EXPECT_GT(tileVariance(oneSharpTile), 100'000.0);
}

TEST(PhotoSharpnessTest, BlurScoreIsMeasuredOnlyWhenTheGreyCopyHasThirtyTwoPixelsASide) {
    const auto measured = [](std::int64_t width, std::int64_t height) {
        const auto image = greyBuffer(width, height, [](auto x, auto y) { return std::uint8_t((x / 8 + y / 8) % 2 ? 200 : 20); });
        return PhotoAnalysis::sharpness(image.view(), PhotoAnalysis::sharpnessMaxPixelSize).has_value();
    };
    // The scale is 512 / 4000 = 0.128, and 240 × 0.128 = 30.72 is rounded down to 30.
    EXPECT_FALSE(measured(4000, 240));  // 512 × 30
    EXPECT_TRUE(measured(4000, 250));   // 512 × 32
    EXPECT_FALSE(measured(300, 31));
    EXPECT_TRUE(measured(32, 32));
    EXPECT_FALSE(PhotoAnalysis::sharpness(PhotoPixels{}, 512).has_value());
    const auto flat = greyBuffer(64, 64, [](auto, auto) { return std::uint8_t{90}; });
    // A flat picture is measured and scores 0, which differs from the empty result for one that
    // can't be measured.
    EXPECT_EQ(PhotoAnalysis::sharpness(flat.view(), 512), 0.0);
}

TEST(PhotoSharpnessTest, GreyCopiesShrinkToTheLongestSideAndNeverGrow) {
    EXPECT_EQ(GreyCopySize::fitting(4000, 3000, 512), (GreyCopySize{512, 384}));
    EXPECT_EQ(GreyCopySize::fitting(3000, 4000, 512), (GreyCopySize{384, 512}));
    EXPECT_EQ(GreyCopySize::fitting(300, 200, 512), (GreyCopySize{300, 200}));
    // 10 × 0.00512 would round down to 0, so a side is kept at 1 at least.
    EXPECT_EQ(GreyCopySize::fitting(100000, 10, 512), (GreyCopySize{512, 1}));
    EXPECT_EQ(GreyCopySize::fitting(0, 0, 512), (GreyCopySize{1, 1}));
}

TEST(PhotoSharpnessTest, AreaResamplingAveragesWhatEachPixelCovers) {
    // 4 × 2 to 2 × 1: each target pixel is the mean of a 2 × 2 block.
    const std::vector<std::uint8_t> four{0, 100, 10, 30, 200, 100, 50, 30};
    const auto halved = GreyImage::resampled({four.data(), 4, 2, 4, PhotoPixels::Format::Grey8}, 2, 1);
    ASSERT_TRUE(halved);
    EXPECT_THAT(halved->pixels, ElementsAre(100, 30));

    // 3 to 2: the middle source pixel is shared half and half.
    const std::vector<std::uint8_t> three{30, 60, 90};
    const auto thirds = GreyImage::resampled({three.data(), 3, 1, 3, PhotoPixels::Format::Grey8}, 2, 1);
    ASSERT_TRUE(thirds);
    EXPECT_THAT(thirds->pixels, ElementsAre(40, 80));  // (30 + 30) / 1.5, (30 + 90) / 1.5

    // Colour becomes luma; transparency shows black; padding at the row end is skipped.
    const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128, 9, 9,
                                         0, 0, 0, 0,   10, 10, 10, 255, 1, 2, 3, 0, 200, 200, 200, 255, 9, 9};
    // Rows are 18 bytes: four pixels of 4 bytes and 2 bytes of padding. White at alpha 128 over
    // black becomes 128, and the fully transparent (1, 2, 3) becomes 0.
    const auto grey = GreyImage::resampled({rgba.data(), 4, 2, 18, PhotoPixels::Format::Rgba8888}, 4, 2);
    ASSERT_TRUE(grey);
    EXPECT_THAT(grey->pixels, ElementsAre(76, 150, 29, 128, 0, 10, 0, 200));

    // Four RGBA pixels need 16 bytes a row, so a row length of 15 is refused.
    EXPECT_FALSE(GreyImage::resampled({rgba.data(), 4, 2, 15, PhotoPixels::Format::Rgba8888}, 2, 2));  // rows too short
    EXPECT_FALSE(GreyImage::resampled({three.data(), 3, 1, 3, PhotoPixels::Format::Grey8}, 0, 1));
}

TEST(PhotoSharpnessTest, FeaturePrintDistanceIsTheShareOfDifferingBits) {
    // The two values differ in bits 0 and 3.
    EXPECT_EQ(FeaturePrint(0b1011).distance(FeaturePrint(0b0010)), 2.0f / 64.0f);
    EXPECT_EQ(FeaturePrint(0).distance(FeaturePrint(~std::uint64_t{0})), 1.0f);

    const auto stripes = greyBuffer(320, 240, [](auto x, auto y) {
        return std::uint8_t(128 + 60 * std::sin(static_cast<double>(x) / 37.0) + 50 * std::cos(static_cast<double>(y) / 23.0 + static_cast<double>(x) / 71.0));
    });
    const auto inverted = greyBuffer(320, 240, [&](auto x, auto y) {
        return std::uint8_t(255 - stripes.bytes[static_cast<std::size_t>(y * 320 + x)]);
    });
    const auto print = FeaturePrint::of(stripes.view());
    ASSERT_TRUE(print);
    EXPECT_EQ(print->distance(*FeaturePrint::of(stripes.view())), 0.0f);
    // Inverting flips the sign of every frequency term but the mean: half the bits or more change.
    EXPECT_GE(print->distance(*FeaturePrint::of(inverted.view())), 0.45f);
    // About half the 64 bits are set: the median splits the 63 terms.
    EXPECT_NEAR(std::popcount(print->bits()), 32, 1);
    EXPECT_FALSE(FeaturePrint::of(PhotoPixels{}));
    EXPECT_FALSE(FeaturePrint::of(GreyImage{10, 10, {}}));  // pixels that do not fill the image
    // 40 × 40 is large enough to measure, so it is the 100 bytes instead of 1,600 that cause the
    // refusal.
    EXPECT_FALSE(PhotoAnalysis::sharpness(GreyImage{40, 40, std::vector<std::uint8_t>(100)}));
}

}  // namespace
}  // namespace sorvi::photocleanup::tests
