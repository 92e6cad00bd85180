/*
 * These tests drive the photo scan from listing to report, first with a scripted in-memory source
 * and then with a real folder of generated pictures. The scripted source records which thumbnails
 * and sizes were requested and how many thumbnails were in the making at once, while the fake task
 * handle records progress and status texts and can cancel the run. Expectations therefore cover
 * both the report and the way it was reached: batch size, parallelism, cancellation points and
 * which photos get measured. Thumbnails are made on several threads, so the source's records are
 * guarded by a mutex and an atomic counter.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TempDir.h"
#include "plugin-kit/fakes/FakeTasks.h"
#include "plugins/photo-cleanup/FolderPhotoSource.h"
#include "plugins/photo-cleanup/PhotoScanPipeline.h"
#include "plugins/photo-cleanup/PhotoSource.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace sorvi::photocleanup::tests {
namespace {

using namespace sorvi::photocleanup::fixtures;
using pluginkit::FakeTaskHandle;
using pluginkit::PluginError;
using sorvi::testing::TempDir;

// Photo dates are given as offsets from this fixed moment, so the gaps between photos don't depend
// on when the test runs.
const Instant kStart = Instant(std::chrono::seconds(1'700'000'000));

// The id becomes the path "/photos/" + id, which is what item.id() returns and what the image and
// size tables are keyed by. Without an offset the photo stays undated.
PhotoItem photoAt(const std::string& id, std::optional<std::chrono::seconds> after, bool screenshot = false) {
    PhotoItem item;
    item.reference = PhotoItem::Reference::file("/photos/" + id);
    item.name = id;
    if (after) item.date = kStart + *after;
    item.pixelWidth = 512;
    item.pixelHeight = 384;
    item.isScreenshot = screenshot;
    return item;
}

// A source that hands out a given image per photo (none for photos without one), counts how
// many thumbnails are made at once and may act while a given photo's thumbnail is made.
class ScriptedSource final : public PhotoSource {
public:
    std::vector<PhotoItem> items;
    std::map<std::string, QImage> images;
    PhotoByteSizes sizes;
    // Runs on the thread that makes the thumbnail, after the source's lock is released, so it may
    // call the accessors below without a deadlock. Set it before the scan starts.
    std::function<void(const PhotoItem&)> whileMaking;
    // The first thumbnail waits (10 s at most) until a second one is being made, so a pipeline
    // that makes them side by side shows it however the threads are scheduled.
    bool firstWaitsForASecond = false;

    PhotoSourceKind kind() const override { return PhotoSourceKind::Folders; }
    std::optional<std::vector<PhotoItem>> loadItems(const PhotoListingControl& control) const override {
        if (control.isCancelled && control.isCancelled()) return std::nullopt;
        return items;
    }
    QImage thumbnail(const PhotoItem& item, std::int64_t maxPixel) const override {
        // Counted before taking the lock, so threads still waiting for the mutex are included in
        // the number at work.
        const int now = ++m_running;
        {
            // A unique_lock is needed because the condition variable has to release the mutex
            // while it waits; otherwise no second thumbnail could get in to end the wait.
            std::unique_lock lock(m_mutex);
            m_mostAtOnce = std::max(m_mostAtOnce, now);
            m_asked.push_back(item.id());
            m_sizes.insert(maxPixel);
            // Wakes a first call that is waiting. The condition it checks is a maximum that never
            // falls, so it stays true even if the second thumbnail is finished before the first
            // thread runs again.
            m_entered.notify_all();
            if (firstWaitsForASecond && m_asked.size() == 1)
                m_entered.wait_for(lock, std::chrono::seconds(60), [this] { return m_mostAtOnce > 1; });
        }
        // Keeps each thumbnail in the making for a moment, outside the lock, so that calls overlap
        // and a pipeline exceeding its limit would show it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (whileMaking) whileMaking(item);
        --m_running;
        // The tables are only read during a scan, so this lookup needs no lock. A photo without an
        // entry gives a null image, standing for a file that can't be decoded.
        const auto found = images.find(item.id());
        return found == images.end() ? QImage() : found->second;
    }
    std::optional<PhotoPreview> preview(const PhotoItem&, std::int64_t) const override { return std::nullopt; }
    PhotoByteSizes byteSizes(const std::vector<PhotoItem>& asked) const override {
        const std::lock_guard lock(m_mutex);
        PhotoByteSizes known;
        for (const PhotoItem& item : asked) {
            // Every request is recorded, also for photos of unknown size, so tests can tell "not
            // asked" from "asked without an answer". Unknown ids are left out of the result
            // instead of being given as 0.
            m_sizedIds.push_back(item.id());
            if (const auto found = sizes.find(item.id()); found != sizes.end()) known.insert(*found);
        }
        return known;
    }

    // The accessors take the same lock as the recording methods and return copies, so no reference
    // to guarded data leaves the lock.
    int mostAtOnce() const {
        const std::lock_guard lock(m_mutex);
        return m_mostAtOnce;
    }
    std::vector<std::string> asked() const {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }
    std::set<std::int64_t> askedSizes() const {
        const std::lock_guard lock(m_mutex);
        return m_sizes;
    }
    std::vector<std::string> sizedIds() const {
        const std::lock_guard lock(m_mutex);
        return m_sizedIds;
    }

private:
    // The source's methods are const, so everything they record is mutable. This counter is atomic
    // because it goes up and down outside the mutex; the records below it are changed under the
    // mutex.
    mutable std::atomic<int> m_running{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_entered;
    mutable int m_mostAtOnce = 0;
    mutable std::vector<std::string> m_asked;
    mutable std::set<std::int64_t> m_sizes;
    mutable std::vector<std::string> m_sizedIds;
};

std::vector<std::string> englishDetails(const FakeTaskHandle& handle) {
    std::vector<std::string> texts;
    for (const auto& detail : handle.recorded().details) texts.push_back(detail.en);
    return texts;
}

TEST(PhotoScanPipelineTest, AnEmptySourceGivesAnEmptyReportAndZeroOfZeroOnce) {
    ScriptedSource source;
    FakeTaskHandle handle(std::nullopt);
    const auto report = PhotoScanPipeline::scanPhotos(source, handle);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value().scannedCount, 0);
    EXPECT_TRUE(report.value().all.empty());
    EXPECT_TRUE(report.value().similarGroups.empty());
    EXPECT_TRUE(report.value().months.empty());
    EXPECT_EQ(handle.recorded().progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}}));
    // All four phases announce themselves even with nothing to measure, in this order.
    EXPECT_EQ(englishDetails(handle),
              (std::vector<std::string>{"Reading the photo list…", "Checking sharpness and likeness…",
                                        "Comparing similar photos…", "Measuring space to free…"}));
    const auto details = handle.recorded().details;
    EXPECT_EQ(details[0].zh, "正在读取照片列表…");
    EXPECT_EQ(details[1].zh, "正在分析清晰度和相似度…");
    EXPECT_EQ(details[2].zh, "正在比较相似的照片…");
    EXPECT_EQ(details[3].zh, "正在计算可释放的空间…");
}

TEST(PhotoScanPipelineTest, FiftyPhotosAreMeasuredInBatchesOfTwentyFourAtMostSixAtATime) {
    ScriptedSource source;
    for (int i = 0; i < 50; ++i) {
        // Photos an hour apart keep this test about batching. Each one gets its own seed, so no
        // two scenes are the same request.
        source.items.push_back(photoAt("p" + std::to_string(i), std::chrono::hours(i)));
        source.images["/photos/p" + std::to_string(i)] = makeScene(static_cast<std::uint32_t>(i + 1), 96, 72);
    }
    // The screenshots need no images, because the pipeline must not ask for their thumbnails.
    for (int i = 0; i < 3; ++i) source.items.push_back(photoAt("s" + std::to_string(i), std::chrono::hours(100 + i), true));
    source.firstWaitsForASecond = true;
    FakeTaskHandle handle(std::nullopt);
    const auto report = PhotoScanPipeline::scanPhotos(source, handle);
    ASSERT_TRUE(report.ok());
    // The total counts the 50 photos to measure, not the 53 listed. Progress starts at 0 and then
    // follows each batch: 24, 24 and the remaining 2.
    EXPECT_EQ(handle.recorded().progress,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 50}, {24, 50}, {48, 50}, {50, 50}}));
    EXPECT_LE(source.mostAtOnce(), 6);
    // More than one at a time is certain to be seen if the pipeline works in parallel, because the
    // first thumbnail waits for a second.
    EXPECT_GT(source.mostAtOnce(), 1);
    const auto asked = source.asked();
    EXPECT_EQ(asked.size(), 50u);  // each photo once, no screenshot
    EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), [](const std::string& id) { return id.starts_with("/photos/s"); }));
    EXPECT_EQ(source.askedSizes(), std::set<std::int64_t>{512});
    EXPECT_EQ(report.value().scannedCount, 53);
    EXPECT_EQ(report.value().screenshots.size(), 3u);
    EXPECT_EQ(report.value().all.size(), 53u);
    EXPECT_EQ(report.value().all.front().id(), "/photos/s2");  // newest first
}

TEST(PhotoScanPipelineTest, OnlyScreenshotsMeasureNothing) {
    ScriptedSource source;
    // One dated and one undated screenshot, to pin down where photos without a date are sorted.
    source.items = {photoAt("a.png", std::chrono::seconds(0), true), photoAt("b.png", std::nullopt, true)};
    source.sizes = {{"/photos/a.png", 100}, {"/photos/b.png", 200}};
    FakeTaskHandle handle(std::nullopt);
    const auto report = PhotoScanPipeline::scanPhotos(source, handle);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(handle.recorded().progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}}));
    EXPECT_TRUE(source.asked().empty());
    ASSERT_EQ(report.value().screenshots.size(), 2u);
    EXPECT_EQ(report.value().screenshots[0].byteSize, 200);  // undated first, sized from the source
    EXPECT_EQ(report.value().screenshots[1].byteSize, 100);
}

TEST(PhotoScanPipelineTest, CancellingWhileMeasuringEndsAtTheNextBatchWithNoReport) {
    ScriptedSource source;
    for (int i = 0; i < 50; ++i) {
        source.items.push_back(photoAt("p" + std::to_string(i), std::chrono::hours(i)));
        source.images["/photos/p" + std::to_string(i)] = makeScene(static_cast<std::uint32_t>(i + 1), 64, 64);
    }
    FakeTaskHandle handle(std::nullopt);
    // The handle is captured by reference and cancelled from a measuring thread, in the middle of
    // a batch. Photo p30 belongs to the second batch, p24 to p47, which also shows that batches
    // follow the listing order: newest first, it would be at position 19, in the first batch.
    source.whileMaking = [&](const PhotoItem& item) {
        if (item.id() == "/photos/p30") handle.cancel();
    };
    const auto report = PhotoScanPipeline::scanPhotos(source, handle);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error().kind, PluginError::Kind::Cancelled);
    EXPECT_EQ(source.asked().size(), 48u);  // the second batch was finished, the third never began
    // The finished second batch is still reported, although the cancellation came during it.
    EXPECT_EQ(handle.recorded().progress,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 50}, {24, 50}, {48, 50}}));
    // Sizes are looked up after measuring, so a scan cancelled there must not reach that step.
    EXPECT_TRUE(source.sizedIds().empty());

    // Cancelled before the listing ends: no measuring at all.
    ScriptedSource listing;
    listing.items = source.items;
    FakeTaskHandle early(1);
    EXPECT_FALSE(PhotoScanPipeline::scanPhotos(listing, early).ok());
    EXPECT_TRUE(listing.asked().empty());
}

TEST(PhotoScanPipelineTest, OnlyPhotosInBurstsGetPrintsAndMissingThumbnailsFindNothing) {
    ScriptedSource source;
    const QImage scene = makeScene(40, 256, 192);
    // Photos a, b and c lie within 20 seconds and form one burst, but c has no image. The other
    // two are hours away from everything: "lone" is blurred and "blank" has no image either.
    source.items = {photoAt("a", std::chrono::seconds(0)), photoAt("b", std::chrono::seconds(10)),
                    photoAt("c", std::chrono::seconds(20)), photoAt("lone", std::chrono::hours(5)),
                    photoAt("blank", std::chrono::hours(9))};
    source.images = {{"/photos/a", scene},
                     {"/photos/b", shiftedVariant(scene, 2, 1)},
                     {"/photos/lone", blurredVariant(makeScene(41, 256, 192), 3)}};
    // Called directly, measurePhotos takes the burst members from its caller; scanPhotos further
    // down has to find them itself from the dates.
    const PhotoIdSet candidates{"/photos/a", "/photos/b", "/photos/c"};
    FakeTaskHandle handle(std::nullopt);
    const auto tables = PhotoScanPipeline::measurePhotos(source.items, candidates, source, handle);
    ASSERT_TRUE(tables.ok());
    EXPECT_EQ(tables.value().featurePrints.size(), 2u);  // a and b; c has no thumbnail
    EXPECT_TRUE(tables.value().featurePrints.contains("/photos/a"));
    // Sharpness is measured for photos outside bursts too, while prints are limited to the
    // candidates. A missing thumbnail leaves no entry in either table, rather than a score of zero
    // that would look like blur.
    EXPECT_TRUE(tables.value().sharpness.contains("/photos/lone"));
    EXPECT_FALSE(tables.value().featurePrints.contains("/photos/lone"));
    EXPECT_FALSE(tables.value().sharpness.contains("/photos/blank"));

    // "blank" has a known size of 40 here, so the empty size checked at the end proves that it was
    // never looked up.
    source.sizes = {{"/photos/a", 10}, {"/photos/b", 20}, {"/photos/lone", 30}, {"/photos/blank", 40}};
    FakeTaskHandle scan(std::nullopt);
    const auto report = PhotoScanPipeline::scanPhotos(source, scan);
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report.value().similarGroups.size(), 1u);
    // Photo c falls inside the burst by time, but without a print it can't be compared and drops
    // out of the group.
    ASSERT_EQ(report.value().similarGroups[0].items.size(), 2u);
    EXPECT_EQ(report.value().blurry.size(), 1u);
    EXPECT_EQ(report.value().blurry[0].id(), "/photos/lone");
    EXPECT_EQ(report.value().blurry[0].byteSize, 30);
    EXPECT_EQ(report.value().scannedCount, 5);
    // Sizes are asked only for the findings.
    auto sized = source.sizedIds();
    std::sort(sized.begin(), sized.end());
    EXPECT_EQ(sized, (std::vector<std::string>{"/photos/a", "/photos/b", "/photos/lone"}));
    const auto blank = std::find_if(report.value().all.begin(), report.value().all.end(),
                                    [](const PhotoItem& p) { return p.id() == "/photos/blank"; });
    ASSERT_NE(blank, report.value().all.end());
    EXPECT_EQ(blank->byteSize, std::nullopt);  // in no category: keeps what the listing gave
}

long peakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux this is in kilobytes and is the highest value since the process started. It never
    // falls, so a difference of two readings shows growth beyond the earlier peak only.
    return usage.ru_maxrss;
}

// A Pictures folder as a camera, a phone and the desktop fill it, scanned end to end.
TEST(PhotoScanScenarioTest, AGeneratedPicturesFolderGivesTheExpectedCategories) {
    TempDir pictures("photo-pictures");
    // Only minute and second vary within one hour, so the offsets between shots can be read off
    // the calls: exifAt(10, 20) is 14:10:20. The text is 19 characters and fits the buffer.
    const auto exifAt = [](int minute, int second) {
        char text[32];
        std::snprintf(text, sizeof text, "2023:06:10 14:%02d:%02d", minute, second);
        return ExifFields{std::string(text), std::nullopt, std::nullopt};
    };
    // A JPEG burst of one moment: the original and two near-duplicates, seconds apart.
    const QImage beach = makeScene(101, 1024, 768);
    writeImage(pictures / "IMG_0001.jpg", beach, "jpeg");
    writeImage(pictures / "IMG_0002.jpg", shiftedVariant(beach, 6, 3), "jpeg");
    // Brighter and saved at a lower quality, so this copy differs from the original in both tone
    // and compression and still has to count as similar.
    writeImage(pictures / "IMG_0003.jpg", brightenedVariant(beach, 12), "jpeg", 80);
    // A HEIC pair of another moment, and a PNG pair of a third.
    const QImage park = makeScene(102, 1024, 768);
    // HEIC files receive their EXIF as they are written, whereas the JPEG and PNG files are
    // stamped in a second step below.
    writeHeic(pictures / "IMG_0004.heic", park, exifAt(10, 0));
    writeHeic(pictures / "IMG_0005.heic", noisyVariant(park, 7, 4.0), exifAt(10, 20));
    const QImage street = makeScene(103, 800, 600);
    writeImage(pictures / "IMG_0006.png", street, "png");
    writeImage(pictures / "IMG_0007.png", shiftedVariant(street, -4, 2), "png");
    // Different pictures shot within a minute: a burst, but not alike.
    writeImage(pictures / "IMG_0008.jpg", makeScene(104, 1024, 768), "jpeg");
    // Only 15 seconds apart, less than the 30 seconds between the two PNG shots that do form a
    // group, so it must be the content that keeps these two apart.
    writeImage(pictures / "IMG_0009.jpg", makeScene(105, 1024, 768), "jpeg");
    // A blurred photo on its own, and desktop screenshots (GNOME and KDE names).
    writeImage(pictures / "IMG_0010.jpg", blurredVariant(makeScene(106, 1024, 768), 8), "jpeg");
    writeImage(pictures / "Screenshot from 2023-06-11 09-15-02.png", makeScene(107, 640, 400), "png");
    writeImage(pictures / "Screenshot_20230611_091600.png", makeScene(108, 640, 400), "png");
    // A header that asks for 60,000 × 60,000 pixels.
    writeJpegAnnouncing(pictures / "IMG_9999.jpg", 60000, 60000);

    // The stamps follow the writing because writeExif works on an existing file. The two
    // screenshots get none and have to be recognised without EXIF.
    writeExif(pictures / "IMG_0001.jpg", exifAt(0, 0));
    writeExif(pictures / "IMG_0002.jpg", exifAt(0, 2));
    writeExif(pictures / "IMG_0003.jpg", exifAt(0, 4));
    writeExif(pictures / "IMG_0006.png", exifAt(20, 0));
    writeExif(pictures / "IMG_0007.png", exifAt(20, 30));
    writeExif(pictures / "IMG_0008.jpg", exifAt(30, 0));
    writeExif(pictures / "IMG_0009.jpg", exifAt(30, 15));
    writeExif(pictures / "IMG_0010.jpg", exifAt(45, 0));

    // Read after all fixtures have been generated, so the memory used to draw and encode them is
    // already part of the peak and isn't charged to the scan.
    const long before = peakResidentKilobytes();
    const FolderPhotoSource source({pictures.path()});
    FakeTaskHandle handle(std::nullopt);
    PhotoScanOptions options;
    std::vector<PhotoSkip> skips;
    options.skipped = [&](const PhotoSkip& skip) { skips.push_back(skip); };
    const auto scanned = PhotoScanPipeline::scanPhotos(source, handle, options);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    const PhotoCleanupReport& report = scanned.value();

    EXPECT_EQ(report.source, PhotoSourceKind::Folders);
    // Ten camera pictures and two screenshots.
    EXPECT_EQ(report.scannedCount, 12);  // the oversized header is not offered
    // The oversized file is reported to the caller with its reason, not dropped silently. Its code
    // is 0, as no system call failed.
    EXPECT_EQ(skips, (std::vector<PhotoSkip>{{pictures / "IMG_9999.jpg", PhotoSkip::Reason::TooLarge, 0}}));
    // Sorts the names, so the checks below compare membership and not the order inside a group or
    // category. The order of the groups themselves is checked: 14:00, 14:10, then 14:20.
    const auto names = [](const std::vector<PhotoItem>& items) {
        std::vector<std::string> out;
        for (const PhotoItem& item : items) out.push_back(item.name.value_or("?"));
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(report.similarGroups.size(), 3u);
    EXPECT_EQ(names(report.similarGroups[0].items),
              (std::vector<std::string>{"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}));
    EXPECT_EQ(names(report.similarGroups[1].items), (std::vector<std::string>{"IMG_0004.heic", "IMG_0005.heic"}));
    EXPECT_EQ(names(report.similarGroups[2].items), (std::vector<std::string>{"IMG_0006.png", "IMG_0007.png"}));
    EXPECT_EQ(names(report.screenshots),
              (std::vector<std::string>{"Screenshot from 2023-06-11 09-15-02.png", "Screenshot_20230611_091600.png"}));
    EXPECT_EQ(names(report.blurry), std::vector<std::string>{"IMG_0010.jpg"});
    // A missing size counts as 0 here and fails, so each finding must have received a real size.
    for (const PhotoItem& item : report.itemsToMeasure()) EXPECT_GT(item.byteSize.value_or(0), 0) << *item.name;
    // The measuring decoded 512-pixel thumbnails only: the process grew by far less than one
    // full-size decode of the oversized header would take.
    EXPECT_LT(peakResidentKilobytes() - before, 200 * 1024);
}

}  // namespace
}  // namespace sorvi::photocleanup::tests
