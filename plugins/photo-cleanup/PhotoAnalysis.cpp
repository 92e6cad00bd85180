/*
 * Sorts photos into cleanup candidates: groups of similar shots, screenshots and blurry photos,
 * and picks which of them are selected at first. burstRuns cuts the photos into runs by time,
 * similarGroups splits a run by the distance between its pictures, and orderedBestFirst ranks a
 * group. defaultSelection spares the first item of each group, so it relies on groups being in
 * best-first order. Sharpness is measured on a reduced grey copy; ranking and blurryPhotos read
 * such scores from a table by photo id. The functions share no changing state and work on what
 * they are given.
 */
#include "plugins/photo-cleanup/PhotoAnalysis.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "platform/UnicodeCase.h"
#include "plugins/photo-cleanup/GreyImage.h"

namespace sorvi::photocleanup {

namespace {

// A missing date counts as the distant past.
bool earlierDate(const PhotoItem& a, const PhotoItem& b) {
    // Testing b first makes two undated photos equal. The other way round each would come before
    // the other, which breaks the strict ordering std::stable_sort requires.
    if (!b.date) return false;
    if (!a.date) return true;
    return *a.date < *b.date;
}

// A photo without a score ranks as 0, the same as a completely flat picture.
double scoreOf(const PhotoItem& item, const SharpnessTable& sharpness) {
    const auto found = sharpness.find(item.id());
    return found == sharpness.end() ? 0.0 : found->second;
}

// Path halving: every visited entry skips to its grandparent.
std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t x) {
    // In the chain 3 → 2 → 1 → 0, a search from 3 links 3 to 1 and 1 to 0, then returns 0. Lookups
    // thus change the table, though never which root an entry belongs to.
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// The length is passed along because a string_view need not end in a zero byte.
icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

std::vector<std::vector<PhotoItem>> PhotoAnalysis::burstRuns(const std::vector<PhotoItem>& items) {
    std::vector<PhotoItem> dated;
    for (const PhotoItem& item : items) {
        if (!item.isScreenshot && item.date) dated.push_back(item);
    }
    std::stable_sort(dated.begin(), dated.end(), earlierDate);

    std::vector<std::vector<PhotoItem>> runs;
    std::vector<PhotoItem> current;
    // Runs of a single photo are dropped, as there is nothing to compare them with. The clear also
    // brings the moved-from vector back to a known empty state.
    const auto close = [&] {
        if (current.size() >= 2) runs.push_back(std::move(current));
        current.clear();
    };
    for (PhotoItem& item : dated) {
        if (!current.empty()) {
            // The gap is taken from the previous photo, not from the start of the run, so a steady
            // series can last much longer than burstGap; a gap of exactly burstGap still joins.
            // The length limit bounds the pair comparisons that a run causes later. With a limit
            // of 10, 21 close photos give two runs of 10, and the last one is dropped.
            const auto gap = *item.date - *current.back().date;
            if (gap > burstGap || current.size() >= maxRunLength) close();
        }
        current.push_back(std::move(item));
    }
    // The last run has no later photo to close it.
    close();
    return runs;
}

std::vector<std::vector<PhotoItem>> PhotoAnalysis::similarGroups(const std::vector<PhotoItem>& run,
                                                                 const FeaturePrintTable& featurePrints, float threshold) {
    const PairDistance distance = [&](std::size_t i, std::size_t j) -> std::optional<float> {
        if (featurePrints.empty()) return std::nullopt;
        const auto a = featurePrints.find(run[i].id());
        const auto b = featurePrints.find(run[j].id());
        // A photo without a feature print has no distance to others, so it is never joined to a
        // group.
        if (a == featurePrints.end() || b == featurePrints.end()) return std::nullopt;
        return a->second.distance(b->second);
    };
    return similarGroups(run, distance, threshold);
}

// Joins photos through a union-find forest over their positions in the run. Similarity passes
// along: at a threshold of 0.5, distances A–B 0.4 and B–C 0.4 put all three in one group even if
// A–C is 0.9. Every pair is measured, so 10 photos take 45 distances.
std::vector<std::vector<PhotoItem>> PhotoAnalysis::similarGroups(const std::vector<PhotoItem>& run,
                                                                 const PairDistance& distance, float threshold) {
    const std::size_t n = run.size();
    std::vector<std::size_t> parent(n);
    for (std::size_t k = 0; k < n; ++k) parent[k] = k;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::optional<float> d = distance(i, j);
            // Written as a negated "less than" so that a NaN distance does not join; a distance
            // equal to the threshold does not either.
            if (!d || !(*d < threshold)) continue;
            const std::size_t rootJ = rootOf(parent, j);
            const std::size_t rootI = rootOf(parent, i);
            // Linking root to root moves the whole tree of j, not just j. If both already share a
            // root, the assignment changes nothing.
            parent[rootJ] = rootI;
        }
    }

    // Buckets in order of their first member, members in run order.
    std::vector<std::vector<PhotoItem>> buckets;
    // The root need not be the first member: joining 0–2 and then 1–2 makes 1 the root of all
    // three. Buckets are therefore numbered as their first member turns up, with buckets.size()
    // being the index of the one about to be added.
    std::map<std::size_t, std::size_t> bucketOfRoot;
    for (std::size_t k = 0; k < n; ++k) {
        const auto [slot, added] = bucketOfRoot.try_emplace(rootOf(parent, k), buckets.size());
        if (added) buckets.emplace_back();
        buckets[slot->second].push_back(run[k]);
    }
    std::vector<std::vector<PhotoItem>> groups;
    for (auto& bucket : buckets) {
        if (bucket.size() > 1) groups.push_back(std::move(bucket));
    }
    // Groups compare by their first member, which is the earliest one as long as the run came in
    // date order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return earlierDate(a.front(), b.front()); });
    return groups;
}

std::vector<PhotoItem> PhotoAnalysis::orderedBestFirst(const std::vector<PhotoItem>& group, const SharpnessTable& sharpness) {
    struct Ranked {
        const PhotoItem* item;
        double score;
        bool sharpEnough;
        std::int64_t pixels;
    };
    // The best score must be known before any photo can be judged against it. Without any scores
    // best is 0 and every photo passes as sharp enough, so the pixel count decides next.
    double best = 0;
    for (const PhotoItem& item : group) best = std::max(best, scoreOf(item, sharpness));
    std::vector<Ranked> ranked;
    ranked.reserve(group.size());
    for (const PhotoItem& item : group) {
        const double score = scoreOf(item, sharpness);
        ranked.push_back({&item, score, sharpEnoughFraction * best <= score, item.pixelWidth * item.pixelHeight});
    }
    // Sharpness first acts only as a pass mark, then as a late tie-breaker. If the fraction were
    // 0.8 and the best score 100, a photo scoring 85 with 12 million pixels would come before the
    // one scoring 100 with 8 million.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.item->isFavorite != b.item->isFavorite) return a.item->isFavorite;
        if (a.sharpEnough != b.sharpEnough) return a.sharpEnough;
        if (a.pixels != b.pixels) return a.pixels > b.pixels;
        if (a.score != b.score) return a.score > b.score;
        // The swapped arguments put the newer photo first and undated ones last.
        return earlierDate(*b.item, *a.item);
    });
    std::vector<PhotoItem> out;
    out.reserve(ranked.size());
    for (const Ranked& entry : ranked) out.push_back(*entry.item);
    return out;
}

std::vector<PhotoItem> PhotoAnalysis::screenshots(const std::vector<PhotoItem>& items) {
    std::vector<PhotoItem> out;
    for (const PhotoItem& item : items) {
        if (item.isScreenshot) out.push_back(item);
    }
    // Undated screenshots come first, as a missing date sorts before any real one.
    std::stable_sort(out.begin(), out.end(), earlierDate);
    return out;
}

std::vector<PhotoItem> PhotoAnalysis::blurryPhotos(const std::vector<PhotoItem>& items, const SharpnessTable& sharpness,
                                                   const PhotoIdSet& excluding) {
    std::vector<std::pair<double, const PhotoItem*>> kept;
    for (const PhotoItem& item : items) {
        if (item.isScreenshot || item.isFavorite || excluding.contains(item.id())) continue;
        const auto score = sharpness.find(item.id());
        // Unlike in scoreOf, a missing score is not taken as 0 here; otherwise every unmeasured
        // photo would be listed as blurry.
        if (score == sharpness.end()) continue;
        if (score->second < blurryBelow) kept.emplace_back(score->second, &item);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PhotoItem> out;
    out.reserve(kept.size());
    for (const auto& entry : kept) out.push_back(*entry.second);
    return out;
}

PhotoIdSet PhotoAnalysis::defaultSelection(const PhotoCleanupReport& report, Instant now) {
    PhotoIdSet selection;
    for (const SimilarGroup& group : report.similarGroups) {
        if (group.items.size() < 2) continue;
        // Starts at 1 because the first item is the one to keep.
        for (std::size_t k = 1; k < group.items.size(); ++k) {
            if (!group.items[k].isFavorite) selection.insert(group.items[k].id());
        }
    }
    for (const PhotoItem& item : report.screenshots) {
        // Without a date the age is unknown, so the screenshot stays unselected. An age of exactly
        // screenshotSelectionAge is enough.
        if (item.isFavorite || !item.date) continue;
        if (now - *item.date >= screenshotSelectionAge) selection.insert(item.id());
    }
    // Two items of a group can be names of the same file. Sparing the first while selecting the
    // second would still select that file, which this last step undoes.
    return keepingOnePerGroup(selection, report.similarGroups);
}

PhotoIdSet PhotoAnalysis::keepingOnePerGroup(const PhotoIdSet& selection, const std::vector<SimilarGroup>& groups) {
    PhotoIdSet out = selection;
    // A photo's file: its device and inode, else its id.
    const auto fileOf = [](const PhotoItem& item) {
        // An identity and an id sit in different alternatives of the variant and so never compare
        // equal.
        return item.fileIdentity ? std::variant<std::string, scan::FileIdentity>(*item.fileIdentity)
                                 : std::variant<std::string, scan::FileIdentity>(item.id());
    };
    // Groups only ever take ids out of the selection, so what an earlier group keeps stays kept
    // when a later one shares its photos.
    for (const SimilarGroup& group : groups) {
        if (out.empty() || group.items.empty()) continue;
        std::set<std::variant<std::string, scan::FileIdentity>> kept;
        for (const PhotoItem& item : group.items)
            if (!out.contains(item.id())) kept.insert(fileOf(item));
        // With every item selected, the first one's file is kept. Otherwise the files of the
        // unselected items are: if A and C are one file and B and C are selected, C leaves the
        // selection and B stays.
        if (kept.empty()) kept.insert(fileOf(group.items.front()));
        for (const PhotoItem& item : group.items)
            if (kept.contains(fileOf(item))) out.erase(item.id());
    }
    return out;
}

bool PhotoAnalysis::isScreenshot(std::string_view fileName, const std::optional<std::string>& userComment) {
    // The whole comment must match apart from case: "SCREENSHOT" counts, "Screenshot 1" does not.
    if (userComment && unicodeOf(*userComment).caseCompare(icu::UnicodeString(u"Screenshot"), U_FOLD_CASE_DEFAULT) == 0) {
        return true;
    }
    // The name and each prefix go through the same conversion, since changing only one side would
    // stop equal texts from matching.
    const std::string name = platform::unicodeLowercasedComposed(fileName);
    return std::any_of(screenshotNamePrefixes.begin(), screenshotNamePrefixes.end(), [&](std::string_view prefix) {
        return name.starts_with(platform::unicodeLowercasedComposed(prefix));
    });
}

std::optional<double> PhotoAnalysis::sharpness(const PhotoPixels& image, std::int64_t maxPixelSize) {
    const GreyCopySize size = GreyCopySize::fitting(image.width, image.height, maxPixelSize);
    // Checked on the reduced size, before the work of resampling. A long strip can fail here: 4000
    // × 40 at a maxPixelSize of 1000 becomes 1000 × 10.
    if (size.width < smallestMeasuredSide || size.height < smallestMeasuredSide) return std::nullopt;
    const auto copy = GreyImage::resampled(image, size.width, size.height);
    if (!copy) return std::nullopt;
    return laplacianTileVariance(copy->pixels.data(), copy->width, copy->height, tileGrid);
}

std::optional<double> PhotoAnalysis::sharpness(const GreyImage& greyCopy) {
    if (greyCopy.width < smallestMeasuredSide || greyCopy.height < smallestMeasuredSide) return std::nullopt;
    // The measurement reads through a bare pointer, so the buffer must really hold width × height
    // bytes.
    if (greyCopy.pixels.size() != static_cast<std::size_t>(greyCopy.width * greyCopy.height)) return std::nullopt;
    return laplacianTileVariance(greyCopy.pixels.data(), greyCopy.width, greyCopy.height, tileGrid);
}

// Gives the highest variance of the Laplacian among grid × grid tiles. Taking the highest instead
// of an average lets a sharp subject count in front of a soft background.
double PhotoAnalysis::laplacianTileVariance(const std::uint8_t* pixels, std::int64_t width, std::int64_t height,
                                            std::int64_t grid) {
    // Below 3 pixels a side there is no inner pixel to take a Laplacian at.
    if (pixels == nullptr || width < 3 || height < 3 || grid < 1) return 0.0;
    // The outer pixels are left out because the Laplacian needs a neighbour on all four sides.
    // Division drops the remainder: width 100 with a grid of 8 gives tiles of 12 covering columns
    // 1 to 96, so 97 and 98 are not measured.
    const std::int64_t tileWidth = std::max<std::int64_t>(1, (width - 2) / grid);
    const std::int64_t tileHeight = std::max<std::int64_t>(1, (height - 2) / grid);
    double result = 0.0;
    for (std::int64_t ty = 0; ty < grid; ++ty) {
        const std::int64_t rowStart = ty * tileHeight + 1;
        const std::int64_t rowEnd = std::min(rowStart + tileHeight, height - 1);
        for (std::int64_t tx = 0; tx < grid; ++tx) {
            const std::int64_t columnStart = tx * tileWidth + 1;
            // When the grid has more tiles than there are inner pixels, the later tiles come out
            // empty: at width 5, the tile with tx 3 would start and end at column 4. Their count
            // stays 0 and they are skipped.
            const std::int64_t columnEnd = std::min(columnStart + tileWidth, width - 1);
            double sum = 0.0;
            double sumOfSquares = 0.0;
            std::int64_t count = 0;
            for (std::int64_t row = rowStart; row < rowEnd; ++row) {
                for (std::int64_t column = columnStart; column < columnEnd; ++column) {
                    const std::int64_t i = row * width + column;
                    // Even areas and steady gradients give 0; a hard edge from 0 to 255 gives 255
                    // on its dark side and -255 on its bright side.
                    const double laplacian = static_cast<double>(pixels[i - 1]) + static_cast<double>(pixels[i + 1]) +
                                             static_cast<double>(pixels[i - width]) + static_cast<double>(pixels[i + width]) -
                                             4.0 * static_cast<double>(pixels[i]);
                    sum += laplacian;
                    sumOfSquares += laplacian * laplacian;
                    ++count;
                }
            }
            if (count > 0) {
                const double mean = sum / static_cast<double>(count);
                // The mean of the squares less the square of the mean: Laplacians 2 and 4 give 10
                // - 9 = 1.
                const double variance = sumOfSquares / static_cast<double>(count) - mean * mean;
                if (result <= variance) result = variance;
            }
        }
    }
    return result;
}

}  // namespace sorvi::photocleanup
