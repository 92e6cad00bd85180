// What one photo costs the scan's measuring stage: the grey copy of its 512-pixel thumbnail,
// the likeness print and the blur score, each alone and together, on a generated scene. Qt's
// own grey conversion plus a smooth scale to the print's 32 × 32 stands beside them as a
// reference for the resampling work; a grey copy of a 12-megapixel image shows the cost when
// a decoder hands over the full picture.
#include <benchmark/benchmark.h>

#include <QImage>

#include "bench/GoogleBenchmarkMain.h"
#include "plugins/photo-cleanup/FeaturePrint.h"
#include "plugins/photo-cleanup/GreyImage.h"
#include "plugins/photo-cleanup/PhotoAnalysis.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace {

using namespace sorvi::photocleanup;

const QImage& thumbnail() {
    static const QImage image = fixtures::makeScene(42, 512, 384).convertToFormat(QImage::Format_RGBA8888);
    return image;
}

PhotoPixels pixelsOf(const QImage& image) {
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine(), PhotoPixels::Format::Rgba8888};
}

void BM_GreyCopy(benchmark::State& state) {
    const PhotoPixels pixels = pixelsOf(thumbnail());
    for (auto _ : state) benchmark::DoNotOptimize(GreyImage::fitting(pixels, PhotoAnalysis::sharpnessMaxPixelSize));
}

void BM_FeaturePrintOfGreyCopy(benchmark::State& state) {
    const auto copy = GreyImage::fitting(pixelsOf(thumbnail()), PhotoAnalysis::sharpnessMaxPixelSize);
    for (auto _ : state) benchmark::DoNotOptimize(FeaturePrint::of(*copy));
}

void BM_SharpnessOfGreyCopy(benchmark::State& state) {
    const auto copy = GreyImage::fitting(pixelsOf(thumbnail()), PhotoAnalysis::sharpnessMaxPixelSize);
    for (auto _ : state) benchmark::DoNotOptimize(PhotoAnalysis::sharpness(*copy));
}

// The whole measure of one photo in a burst: one grey copy, its print and its score.
void BM_MeasurePhoto(benchmark::State& state) {
    const PhotoPixels pixels = pixelsOf(thumbnail());
    for (auto _ : state) {
        const auto copy = GreyImage::fitting(pixels, PhotoAnalysis::sharpnessMaxPixelSize);
        benchmark::DoNotOptimize(FeaturePrint::of(*copy));
        benchmark::DoNotOptimize(PhotoAnalysis::sharpness(*copy));
    }
}

void BM_QtGreyAndSmoothScale(benchmark::State& state) {
    const QImage& image = thumbnail();
    for (auto _ : state) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        benchmark::DoNotOptimize(grey.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

void BM_GreyCopyOf12Megapixels(benchmark::State& state) {
    const QImage large = fixtures::makeScene(43, 4032, 3024).convertToFormat(QImage::Format_RGBA8888);
    const PhotoPixels pixels = pixelsOf(large);
    for (auto _ : state) benchmark::DoNotOptimize(GreyImage::fitting(pixels, PhotoAnalysis::sharpnessMaxPixelSize));
}

}  // namespace

int runPhotoCleanupBench(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_GreyCopy", BM_GreyCopy)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FeaturePrintOfGreyCopy", BM_FeaturePrintOfGreyCopy)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SharpnessOfGreyCopy", BM_SharpnessOfGreyCopy)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_MeasurePhoto", BM_MeasurePhoto)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_QtGreyAndSmoothScale", BM_QtGreyAndSmoothScale)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_GreyCopyOf12Megapixels", BM_GreyCopyOf12Megapixels)->Unit(benchmark::kMillisecond);
    return sorvi::bench::runRegisteredBenchmarks(argc, argv);
}
