#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plugins/photo-cleanup/FeaturePrint.h"
#include "plugins/photo-cleanup/PhotoCleanupReport.h"
#include "plugins/photo-cleanup/PhotoItem.h"

namespace sorvi::photocleanup {

struct GreyImage;
struct PhotoPixels;

// Photo id to blur score (zero or more; larger is sharper).
using SharpnessTable = std::unordered_map<std::string, double>;

// What the feature proposes: bursts, groups of alike photos and their best photo, screenshots,
// possibly blurry photos and the default selection. Pure functions over values: they keep no
// state, touch nothing shared, may run on any thread, and report no error (a missing score or
// print simply leaves a photo out). Every sort is stable.
struct PhotoAnalysis {
    PhotoAnalysis() = delete;

    // A run closes when the next photo is more than this after the run's last photo.
    static constexpr std::chrono::seconds burstGap{60};
    // A run closes when it holds this many photos.
    static constexpr std::size_t maxRunLength = 40;
    // Two photos are similar when their print distance is strictly below this.
    static constexpr float similarityThreshold = 0.3f;
    // A photo is sharp enough when its score is at least this share of its group's best.
    static constexpr double sharpEnoughFraction = 0.9;
    // A score below this is possibly blurry (8-bit grey values).
    static constexpr double blurryBelow = 90.0;
    // A screenshot at least this old is selected by default.
    static constexpr std::chrono::seconds screenshotSelectionAge{2'592'000};
    // Longest side of the grey copy blur scores are measured on.
    static constexpr std::int64_t sharpnessMaxPixelSize = 512;
    // No score when the grey copy would be narrower or lower than this.
    static constexpr std::int64_t smallestMeasuredSide = 32;
    // The blur score is the largest variance of grid × grid tiles.
    static constexpr std::int64_t tileGrid = 4;
    // Lower-case file-name prefixes of screenshots, tried in this order.
    static constexpr std::array<std::string_view, 6> screenshotNamePrefixes{
        "screenshot", "screen shot", "截屏", "屏幕快照", "螢幕截圖", "スクリーンショット"};

    // The distance between the photos at positions i and j of a run, or nothing when it cannot
    // be had (a missing print, a failed comparison).
    using PairDistance = std::function<std::optional<float>(std::size_t i, std::size_t j)>;

    // Runs of dated photos that are not screenshots, oldest first: each photo at most burstGap
    // after the one before, at most maxRunLength photos, at least two. A longer burst is cut
    // into runs of maxRunLength and a rest; a rest of one photo is dropped.
    [[nodiscard]] static std::vector<std::vector<PhotoItem>> burstRuns(const std::vector<PhotoItem>& items);

    // The connected parts (two photos or more) of the graph that joins photos of one run whose
    // print distance is below the threshold, each in run order (oldest first), the groups by
    // the date of their first photo. Pairs where either photo lacks a print are skipped.
    [[nodiscard]] static std::vector<std::vector<PhotoItem>> similarGroups(const std::vector<PhotoItem>& run,
                                                                           const FeaturePrintTable& featurePrints,
                                                                           float threshold);
    // The same over any distance: every pair i < j is asked once, in order.
    [[nodiscard]] static std::vector<std::vector<PhotoItem>> similarGroups(const std::vector<PhotoItem>& run,
                                                                           const PairDistance& distance,
                                                                           float threshold);

    // One group's photos, best first: favourites, then sharp-enough photos (at least
    // sharpEnoughFraction of the best score; a missing score counts as 0), then more pixels,
    // then a higher score, then a later date; ties keep their order.
    [[nodiscard]] static std::vector<PhotoItem> orderedBestFirst(const std::vector<PhotoItem>& group,
                                                                 const SharpnessTable& sharpness);

    // The screenshots among the photos, oldest first, undated ones first.
    [[nodiscard]] static std::vector<PhotoItem> screenshots(const std::vector<PhotoItem>& items);

    // Photos with a score below blurryBelow that are not screenshots, favourites or excluded,
    // blurriest first. Photos without a score are never listed.
    [[nodiscard]] static std::vector<PhotoItem> blurryPhotos(const std::vector<PhotoItem>& items,
                                                             const SharpnessTable& sharpness, const PhotoIdSet& excluding);

    // The proposal when a scan ends: every photo of a group after its first that is not a
    // favourite, and every dated screenshot that is not a favourite and is at least
    // screenshotSelectionAge old at `now`; kept one per group as keepingOnePerGroup says.
    [[nodiscard]] static PhotoIdSet defaultSelection(const PhotoCleanupReport& report, Instant now);

    // The selection less what would leave a group without a file. Photos are told apart by
    // their file (device and inode) when they have one, else by id, so one file reached through
    // two paths counts once: a marked photo that is the file of an unmarked photo of its group
    // gives way, and a group whose every file is marked keeps its first photo's file (under
    // each of its paths).
    [[nodiscard]] static PhotoIdSet keepingOnePerGroup(const PhotoIdSet& selection, const std::vector<SimilarGroup>& groups);

    // A user comment that is "Screenshot" in any mix of cases, or a file name whose Unicode
    // lower-case, composed form begins with one of screenshotNamePrefixes (canonically
    // equivalent names alike). Names that are not valid UTF-8 have only their ASCII letters lowered.
    [[nodiscard]] static bool isScreenshot(std::string_view fileName, const std::optional<std::string>& userComment);

    // The blur score of an image: the tile variance of its grey copy with the longer side at
    // most `maxPixelSize` (GreyCopySize::fitting), or nothing when that copy would have a side
    // below smallestMeasuredSide or the view is invalid. Makes its own buffer on every call.
    [[nodiscard]] static std::optional<double> sharpness(const PhotoPixels& image, std::int64_t maxPixelSize);
    // The blur score of a grey copy already made; nothing for a side below smallestMeasuredSide.
    [[nodiscard]] static std::optional<double> sharpness(const GreyImage& greyCopy);

    // The largest variance of the Laplacian over grid × grid tiles of an 8-bit grey buffer of
    // width × height bytes (both at least 3), never below 0. The outermost pixels are never
    // tile centres, and rows and columns left over by the truncated tile size are in no tile.
    [[nodiscard]] static double laplacianTileVariance(const std::uint8_t* pixels, std::int64_t width, std::int64_t height,
                                                      std::int64_t grid);
};

}  // namespace sorvi::photocleanup
