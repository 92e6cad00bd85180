#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plugin-kit/PluginResult.h"
#include "plugins/photo-cleanup/FeaturePrint.h"
#include "plugins/photo-cleanup/PhotoAnalysis.h"
#include "plugins/photo-cleanup/PhotoCleanupReport.h"
#include "plugins/photo-cleanup/PhotoItem.h"
#include "plugins/photo-cleanup/PhotoSource.h"

namespace sorvi::pluginkit {
class TaskControl;
}

namespace sorvi::photocleanup {

// The measures of one photo.
struct PhotoMeasurement {
    std::string reference;
    std::optional<double> sharpness;
    std::optional<FeaturePrint> featurePrint;
};

// The tables the measuring stage fills, by photo id.
struct PhotoMeasurements {
    SharpnessTable sharpness;
    FeaturePrintTable featurePrints;
};

// How a scan runs besides its source and task.
struct PhotoScanOptions {
    // Measurements that run at once, 1 to PhotoScanPipeline::maxConcurrentMeasurements (fewer
    // only for benchmarks).
    std::size_t concurrency = 6;
    // Hears of every entry the listing passed over although it looked like photos (an unreadable
    // folder or file, a header above the pixel cap), on the scan's thread. May be empty.
    std::function<void(const PhotoSkip&)> skipped;
    // The removal road's pre-check, asked for every listed file on the scan's thread: a photo
    // the road will refuse carries the refusal (PhotoItem::removalRefusal). None: nothing asked.
    std::optional<cleanup::RemovalPreCheck> removalCheck;
};

// Turns a photo source into a scan report: list, measure (sharpness of every photo that is not
// a screenshot, a feature print for photos in bursts) on 512-pixel thumbnails, group, report
// and size. Reports each stage's text and the measuring progress through the task control, and
// notices cancellation after the listing, before every measuring batch and after the
// comparison (a batch that has started is measured to its end). Photos are read, never
// changed; nothing is kept between scans. Blocking: runs on the caller's thread, with at most
// `concurrency` measurements on threads of its own.
struct PhotoScanPipeline {
    PhotoScanPipeline() = delete;

    // Longest side of the images photos are measured on.
    static constexpr std::int64_t measurePixelSize = 512;
    // Photos measured between two cancellation checks and progress reports.
    static constexpr std::size_t batchSize = 24;
    // The most measurements that run at once.
    static constexpr std::size_t maxConcurrentMeasurements = 6;

    // The finished report with the byte sizes of its findings; fails only with
    // PluginError::cancelled() (from the listing or a check) and then gives no report.
    [[nodiscard]] static pluginkit::PluginResult<PhotoCleanupReport> scanPhotos(const PhotoSource& source,
                                                                                pluginkit::TaskControl& control,
                                                                                const PhotoScanOptions& options = {});

    // Measures the photos in batches of batchSize, at most `concurrency` at a time, each batch
    // finished before the next starts; progress 0 of total first, then after every batch.
    [[nodiscard]] static pluginkit::PluginResult<PhotoMeasurements> measurePhotos(
        const std::vector<PhotoItem>& photos, const PhotoIdSet& candidates, const PhotoSource& source,
        pluginkit::TaskControl& control, std::size_t concurrency = maxConcurrentMeasurements);

    // One photo: its 512-pixel thumbnail, the blur score of its grey copy, and the feature print
    // when the photo is a candidate. A photo without a thumbnail gets neither. Never fails.
    [[nodiscard]] static PhotoMeasurement measure(const PhotoItem& item, const PhotoSource& source,
                                                  const PhotoIdSet& candidates);

    // The feature print of a decoded image; nothing for a null image.
    [[nodiscard]] static std::optional<FeaturePrint> featurePrint(const QImage& image);
};

}  // namespace sorvi::photocleanup
