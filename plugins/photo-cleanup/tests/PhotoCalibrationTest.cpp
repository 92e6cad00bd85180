// Calibration of the likeness print and the blur score on generated photos, read back from
// files the way the scan reads them. The table printed here is the record of where the
// thresholds fall; read it when a change moves the figures.
#include <gtest/gtest.h>

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/TempDir.h"
#include "plugins/photo-cleanup/FeaturePrint.h"
#include "plugins/photo-cleanup/GreyImage.h"
#include "plugins/photo-cleanup/PhotoAnalysis.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace sorvi::photocleanup::tests {
namespace {

using namespace sorvi::photocleanup::fixtures;

struct Variant {
    std::string name;
    // The variant of a scene; `scale` is the scene's size over the measured copy's, so that a
    // blur radius means the same on the copy whatever size the photo was shot at.
    std::function<QImage(const QImage&, std::uint32_t, int)> make;
    const char* format;
    int blurRadius;  // 0 when the variant is not blurred
};

struct Measured {
    std::uint32_t scene;
    std::string variant;
    int blurRadius;
    FeaturePrint print{0};
    double score = 0;
};

// Decoded as the scan decodes a thumbnail: at most 512 pixels a side, orientation applied, as
// RGBA bytes; then one grey copy for both measures.
Measured measureFile(const std::string& path, std::uint32_t scene, const Variant& variant) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (std::max(size.width(), size.height()) > FeaturePrint::copyPixelSize) {
        reader.setScaledSize(size.scaled(QSize(512, 512), Qt::KeepAspectRatio));
    }
    const QImage image = reader.read().convertToFormat(QImage::Format_RGBA8888);
    EXPECT_FALSE(image.isNull()) << path;
    const PhotoPixels pixels{image.constBits(), image.width(), image.height(), image.bytesPerLine(), PhotoPixels::Format::Rgba8888};
    const auto copy = GreyImage::fitting(pixels, PhotoAnalysis::sharpnessMaxPixelSize);
    EXPECT_TRUE(copy) << path;
    Measured out{scene, variant.name, variant.blurRadius};
    if (!copy) return out;
    out.print = FeaturePrint::of(*copy).value_or(FeaturePrint(0));
    out.score = PhotoAnalysis::sharpness(*copy).value_or(-1);
    return out;
}

TEST(PhotoCalibrationTest, NearDuplicatesStayBelowTheThresholdAndBlurBelowNinety) {
    const std::vector<Variant> variants{
        {"original", [](const QImage& s, std::uint32_t, int) { return s; }, "jpeg", 0},
        {"png copy", [](const QImage& s, std::uint32_t, int) { return s; }, "png", 0},
        {"shift +4,+3", [](const QImage& s, std::uint32_t, int) { return shiftedVariant(s, 4, 3); }, "jpeg", 0},
        {"shift -12,+8", [](const QImage& s, std::uint32_t, int) { return shiftedVariant(s, -12, 8); }, "jpeg", 0},
        {"bright +35", [](const QImage& s, std::uint32_t, int) { return brightenedVariant(s, 35); }, "jpeg", 0},
        {"dark -35", [](const QImage& s, std::uint32_t, int) { return brightenedVariant(s, -35); }, "jpeg", 0},
        {"noise 10", [](const QImage& s, std::uint32_t seed, int) { return noisyVariant(s, seed + 1000, 10.0); }, "jpeg", 0},
        {"jpeg q15", [](const QImage& s, std::uint32_t, int) { return recompressedVariant(s, 15); }, "jpeg", 0},
        {"blur r1", [](const QImage& s, std::uint32_t, int scale) { return blurredVariant(s, 1 * scale); }, "jpeg", 1},
        {"blur r2", [](const QImage& s, std::uint32_t, int scale) { return blurredVariant(s, 2 * scale); }, "jpeg", 2},
        {"blur r3", [](const QImage& s, std::uint32_t, int scale) { return blurredVariant(s, 3 * scale); }, "png", 3},
        {"blur r5", [](const QImage& s, std::uint32_t, int scale) { return blurredVariant(s, 5 * scale); }, "jpeg", 5},
    };
    // A fixed sample of twelve scenes. Unrelated scenes fall below the threshold about twice in
    // a thousand pairs (the rate test below); no pair of this sample does.
    const std::vector<std::uint32_t> scenes{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
    const sorvi::testing::TempDir dir("photo-calibration");

    std::vector<Measured> measured;
    for (const std::uint32_t scene : scenes) {
        // Every other scene is shot larger, so the thumbnail road shrinks it.
        const int scale = scene % 2 ? 1 : 2;
        const QImage image = makeScene(scene, 512 * scale, 384 * scale);
        for (const Variant& variant : variants) {
            const std::string path = dir / ("scene" + std::to_string(scene) + "-" + std::to_string(measured.size()) + "." +
                                            (std::string(variant.format) == "png" ? "png" : "jpg"));
            writeImage(path, variant.make(image, scene, scale), variant.format, 92);
            measured.push_back(measureFile(path, scene, variant));
        }
    }

    std::printf("%-6s %-13s %11s %13s %7s %12s\n", "scene", "variant", "to original", "other scenes", "nearest", "blur score");
    float worstNear = 0;
    float closestOther = 1;
    double sharpestBlurred = 0;
    double softestSharp = 1e300;
    for (const Measured& m : measured) {
        const Measured& original = *std::find_if(measured.begin(), measured.end(), [&](const Measured& o) {
            return o.scene == m.scene && o.variant == "original";
        });
        const float near = m.print.distance(original.print);
        float other = 1;
        std::uint32_t nearest = 0;
        for (const Measured& o : measured) {
            if (o.scene != m.scene && m.print.distance(o.print) < other) {
                other = m.print.distance(o.print);
                nearest = o.scene;
            }
        }
        std::printf("%-6u %-13s %11.4f %13.4f %7u %12.1f\n", m.scene, m.variant.c_str(), near, other, nearest, m.score);
        EXPECT_LT(near, PhotoAnalysis::similarityThreshold) << "scene " << m.scene << " " << m.variant;
        worstNear = std::max(worstNear, near);
        // Different scenes: every pair of originals (variants of two scenes may come closer,
        // as the column shows).
        if (m.variant == "original") {
            for (const Measured& o : measured) {
                if (o.scene == m.scene || o.variant != "original") continue;
                EXPECT_GE(m.print.distance(o.print), PhotoAnalysis::similarityThreshold) << "scenes " << m.scene << ", " << o.scene;
                closestOther = std::min(closestOther, m.print.distance(o.print));
            }
        }
        if (m.blurRadius >= 2) {
            EXPECT_LT(m.score, PhotoAnalysis::blurryBelow) << "scene " << m.scene << " " << m.variant;
            sharpestBlurred = std::max(sharpestBlurred, m.score);
        } else if (m.variant == "original") {
            EXPECT_GT(m.score, 3 * PhotoAnalysis::blurryBelow) << "scene " << m.scene;
            softestSharp = std::min(softestSharp, m.score);
        }
    }
    std::printf("largest near-duplicate distance %.4f, smallest distance between two scenes' originals %.4f (threshold %.1f)\n", worstNear,
                closestOther, PhotoAnalysis::similarityThreshold);
    std::printf("sharpest blurred (radius 2+) %.1f, softest original %.1f (blurry below %.1f)\n", sharpestBlurred, softestSharp,
                PhotoAnalysis::blurryBelow);
}

// How often two unrelated pictures look alike to the print: the distances of every pair of a
// hundred scenes (4,950 pairs), as a histogram of differing bits. The print of a scene is its
// grey copy's, as the scan takes it.
TEST(PhotoCalibrationTest, UnrelatedScenesRarelyFallBelowTheThreshold) {
    std::vector<FeaturePrint> prints;
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        const QImage image = makeScene(seed, 256, 192).convertToFormat(QImage::Format_RGBA8888);
        const auto print = FeaturePrint::of(
            PhotoPixels{image.constBits(), image.width(), image.height(), image.bytesPerLine(), PhotoPixels::Format::Rgba8888});
        ASSERT_TRUE(print);
        prints.push_back(*print);
    }
    std::vector<int> histogram(65, 0);
    int pairs = 0;
    int below = 0;
    for (std::size_t i = 0; i < prints.size(); ++i) {
        for (std::size_t j = i + 1; j < prints.size(); ++j) {
            const float distance = prints[i].distance(prints[j]);
            ++histogram[static_cast<std::size_t>(std::lround(distance * 64))];
            ++pairs;
            if (distance < PhotoAnalysis::similarityThreshold) ++below;
        }
    }
    std::printf("differing bits between unrelated scenes (bits:pairs):");
    for (std::size_t bits = 0; bits < histogram.size(); ++bits) {
        if (histogram[bits] > 0) std::printf(" %zu:%d", bits, histogram[bits]);
    }
    std::printf("\n%d of %d pairs below %.1f (%.2f %%)\n", below, pairs, PhotoAnalysis::similarityThreshold, 100.0 * below / pairs);
    EXPECT_LE(below * 200, pairs);  // at most 0.5 %
}

}  // namespace
}  // namespace sorvi::photocleanup::tests
