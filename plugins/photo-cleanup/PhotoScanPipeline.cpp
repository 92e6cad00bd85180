/*
 * Runs a photo scan as one blocking sequence that hands its results from stage to stage.
 * scanPhotos lists the items, finds burst runs, has measurePhotos fill the sharpness and feature
 * print tables, then groups, sorts and sizes the findings. Worker threads appear only inside a
 * measuring batch; tables and report are built on the calling thread. A cancellation noticed at a
 * check returns an error in place of the partial results.
 */
#include "plugins/photo-cleanup/PhotoScanPipeline.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "core/scan-model/EnglishCount.h"
#include "platform/ParallelFor.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/photo-cleanup/GreyImage.h"
#include "plugins/photo-cleanup/PhotoCalendar.h"
#include "plugins/photo-cleanup/PhotoSource.h"

namespace sorvi::photocleanup {

namespace {

// The grey copy the scan measures, made once per photo from the decoded thumbnail.
std::optional<GreyImage> scanGreyCopy(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    // Only two layouts go on from here, so the two-way format choice below describes the pixels
    // correctly. A Grayscale8 image is shared rather than converted.
    const QImage pixels = image.format() == QImage::Format_Grayscale8 ? image
                                                                       : image.convertToFormat(QImage::Format_RGBA8888);
    PhotoPixels view;
    // The view only points into the memory of pixels, which therefore has to live until fitting
    // returns.
    view.data = pixels.constBits();
    view.width = pixels.width();
    view.height = pixels.height();
    // QImage may pad its rows, so the stride is passed separately: a Grayscale8 image 510 pixels
    // wide normally takes 512 bytes per line.
    view.bytesPerRow = pixels.bytesPerLine();
    view.format = pixels.format() == QImage::Format_Grayscale8 ? PhotoPixels::Format::Grey8 : PhotoPixels::Format::Rgba8888;
    return GreyImage::fitting(view, PhotoScanPipeline::measurePixelSize);
}

scan::LocalizedText scanText(std::string zh, std::string en) { return {std::move(zh), std::move(en)}; }

}  // namespace

// Uses the same grey copy as measure, so prints made here and during a scan come from the same
// preparation.
std::optional<FeaturePrint> PhotoScanPipeline::featurePrint(const QImage& image) {
    const std::optional<GreyImage> grey = scanGreyCopy(image);
    if (!grey) return std::nullopt;
    return FeaturePrint::of(*grey);
}

PhotoMeasurement PhotoScanPipeline::measure(const PhotoItem& item, const PhotoSource& source,
                                            const PhotoIdSet& candidates) {
    // The reference is set before anything can go wrong; a photo without a thumbnail comes back
    // with both measures empty, and measurePhotos then adds no table entry for it.
    PhotoMeasurement measurement{item.id(), std::nullopt, std::nullopt};
    const std::optional<GreyImage> grey = scanGreyCopy(source.thumbnail(item, measurePixelSize));
    if (!grey) return measurement;
    measurement.sharpness = PhotoAnalysis::sharpness(*grey);
    if (candidates.contains(item.id())) measurement.featurePrint = FeaturePrint::of(*grey);
    return measurement;
}

pluginkit::PluginResult<PhotoMeasurements> PhotoScanPipeline::measurePhotos(const std::vector<PhotoItem>& photos,
                                                                            const PhotoIdSet& candidates,
                                                                            const PhotoSource& source,
                                                                            pluginkit::TaskControl& control,
                                                                            std::size_t concurrency) {
    const auto total = static_cast<std::int64_t>(photos.size());
    control.detail(scanText("正在分析清晰度和相似度…", "Checking sharpness and likeness…"));
    control.progress(0, total);
    PhotoMeasurements tables;
    if (photos.empty()) return tables;

    // A concurrency of 0 becomes 1 and 20 becomes 6.
    const std::size_t threads = std::clamp<std::size_t>(concurrency, 1, maxConcurrentMeasurements);
    std::vector<PhotoMeasurement> batch;
    std::int64_t done = 0;
    for (std::size_t start = 0; start < photos.size(); start += batchSize) {
        if (auto status = control.checkCancellation(); !status.ok()) return status.error();
        // The last batch may be short: 50 photos run as 24, 24 and 2, with progress reported at
        // 24, 48 and 50.
        const std::size_t end = std::min(photos.size(), start + batchSize);
        // The batch gets its full size before the workers start. Each index writes only its own
        // slot, so the vector needs no lock and must not be resized meanwhile. The source and the
        // candidates are read by several threads at once.
        batch.assign(end - start, PhotoMeasurement{});
        platform::parallelFor(end - start, threads, [&](std::size_t i) {
            batch[i] = measure(photos[start + i], source, candidates);
        });
        // Merging waits until parallelFor is done, which keeps the unlocked tables on this thread.
        // If an id occurs twice, the later measure replaces the earlier one.
        for (PhotoMeasurement& result : batch) {
            if (result.sharpness) tables.sharpness.insert_or_assign(result.reference, *result.sharpness);
            if (result.featurePrint) tables.featurePrints.insert_or_assign(result.reference, *result.featurePrint);
        }
        done += static_cast<std::int64_t>(end - start);
        control.progress(done, total);
    }
    return tables;
}

pluginkit::PluginResult<PhotoCleanupReport> PhotoScanPipeline::scanPhotos(const PhotoSource& source,
                                                                          pluginkit::TaskControl& control,
                                                                          const PhotoScanOptions& options) {
    control.detail(scanText("正在读取照片列表…", "Reading the photo list…"));
    PhotoListingControl listing;
    listing.progress = [&control](std::int64_t count) {
        const std::string n = std::to_string(count);
        control.detail(scanText("已读取 " + n + " 张…", "Read " + scan::EnglishCount::text(count, "photo", "photos") + "…"));
    };
    // Lets the listing stop early; loadItems then returns nothing, which becomes the cancelled
    // error below.
    listing.isCancelled = [&control] { return control.isCancelled(); };
    listing.skipped = options.skipped;
    std::optional<std::vector<PhotoItem>> listed = source.loadItems(listing);
    if (!listed) return pluginkit::PluginError::cancelled();
    // Catches a cancellation that came after the listing's last poll, before the costly measuring
    // starts.
    if (auto status = control.checkCancellation(); !status.ok()) return status.error();
    // Refusals are written before the items are copied into runs, photos and the report, so those
    // copies carry them too. Items that are not files are not asked about.
    if (options.removalCheck) {
        for (PhotoItem& photo : *listed)
            if (photo.reference.kind == PhotoItem::Reference::Kind::File)
                photo.removalRefusal = options.removalCheck->refusal(photo.id(), false);
    }
    const std::vector<PhotoItem>& items = *listed;

    const std::vector<std::vector<PhotoItem>> runs = PhotoAnalysis::burstRuns(items);
    // Groups are only sought inside burst runs, so feature prints are limited to the photos in
    // them; the others get a sharpness alone.
    PhotoIdSet candidates;
    for (const auto& run : runs)
        for (const PhotoItem& photo : run) candidates.insert(photo.id());

    std::vector<PhotoItem> photos;
    std::copy_if(items.begin(), items.end(), std::back_inserter(photos), [](const PhotoItem& p) { return !p.isScreenshot; });
    auto measured = measurePhotos(photos, candidates, source, control, options.concurrency);
    if (!measured.ok()) return measured.error();
    const PhotoMeasurements& tables = measured.value();

    control.detail(scanText("正在比较相似的照片…", "Comparing similar photos…"));
    std::vector<std::vector<PhotoItem>> groups;
    for (const auto& run : runs) {
        // Each run is compared by itself, so photos from different runs never land in one group.
        auto found = PhotoAnalysis::similarGroups(run, tables.featurePrints, PhotoAnalysis::similarityThreshold);
        std::move(found.begin(), found.end(), std::back_inserter(groups));
    }
    PhotoCleanupReport report;
    // Collects the ids of all grouped photos; it has to be complete before blurryPhotos receives
    // it.
    PhotoIdSet grouped;
    for (const auto& group : groups) {
        for (const PhotoItem& photo : group) grouped.insert(photo.id());
        report.similarGroups.push_back(SimilarGroup{PhotoAnalysis::orderedBestFirst(group, tables.sharpness)});
    }
    if (auto status = control.checkCancellation(); !status.ok()) return status.error();

    report.source = source.kind();
    report.scannedCount = static_cast<std::int64_t>(items.size());
    report.screenshots = PhotoAnalysis::screenshots(items);
    report.blurry = PhotoAnalysis::blurryPhotos(photos, tables.sharpness, grouped);
    report.all = items;
    // Sorting comes first because monthGroups is given the sorted list.
    PhotoCleanupReport::sortNewestFirst(report.all);
    report.months = PhotoCleanupReport::monthGroups(report.all, PhotoCalendar::current());
    report.generatedAt = std::chrono::system_clock::now();

    control.detail(scanText("正在计算可释放的空间…", "Measuring space to free…"));
    // Sizes come last: itemsToMeasure reads the findings, so the lists above must already be
    // filled.
    return report.withSizes(source.byteSizes(report.itemsToMeasure()));
}

}  // namespace sorvi::photocleanup
