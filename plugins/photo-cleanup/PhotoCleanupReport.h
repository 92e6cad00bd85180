#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plugins/photo-cleanup/PhotoCategory.h"
#include "plugins/photo-cleanup/PhotoItem.h"
#include "plugins/photo-cleanup/PhotoMonth.h"
#include "plugins/photo-cleanup/PhotoSourceKind.h"
#include "plugins/photo-cleanup/SimilarGroup.h"

namespace sorvi::photocleanup {

class PhotoCalendar;

// Photo id to bytes on disk.
using PhotoSizeTable = std::unordered_map<std::string, std::int64_t>;
// A set of photo ids (a selection, a removal).
using PhotoIdSet = std::unordered_set<std::string>;

// The result of one scan. A plain value with no equality: a new report replaces the old one
// as a whole. Kept by every report the scan makes and every report derived from it:
// - a photo is in at most one of similarGroups, screenshots and blurry, and in at most one
//   group; every photo of those three lists is also in `all`;
// - every group holds at least two photos;
// - `all` is newest first and `months` is exactly its month grouping.
// The operations never change the report they are called on.
struct PhotoCleanupReport {
    PhotoSourceKind source = PhotoSourceKind::Folders;
    // Every photo read, screenshots included.
    std::int64_t scannedCount = 0;
    // In time order of their oldest photos, each group best first.
    std::vector<SimilarGroup> similarGroups;
    // Oldest first, undated ones at the head.
    std::vector<PhotoItem> screenshots;
    // Blurriest first.
    std::vector<PhotoItem> blurry;
    // Every photo read, newest first, undated ones at the end.
    std::vector<PhotoItem> all;
    // `all` split by calendar month, newest month first, undated photos last.
    std::vector<PhotoMonth> months;
    // When the scan finished analysing.
    Instant generatedAt{};

    // For Similar, the photos of all groups joined in group order, each group best first; for
    // the other categories, that list.
    [[nodiscard]] std::vector<PhotoItem> items(PhotoCategory category) const;
    // True when one of the finding categories holds a photo.
    [[nodiscard]] bool hasFindings() const;
    // The photos of the finding categories, in their order, each id once (the first occurrence
    // wins): the photos whose byte sizes a scan measures.
    [[nodiscard]] std::vector<PhotoItem> itemsToMeasure() const;

    // A new report in which every photo without a size (in the groups, screenshots, blurry and
    // all) takes the size the table gives for its id; known sizes are kept and photos missing
    // from the table stay without one. Months are rebuilt with the current calendar (or the
    // given one).
    [[nodiscard]] PhotoCleanupReport withSizes(const PhotoSizeTable& sizes) const;
    [[nodiscard]] PhotoCleanupReport withSizes(const PhotoSizeTable& sizes, const PhotoCalendar& calendar) const;

    // A new report without the photos whose id is in the set. A group left with one photo is
    // dropped (the photo stays in `all`); a group that lost its first photo has the next one
    // first. source, scannedCount and generatedAt are kept. Months are rebuilt with the
    // current calendar (or the given one).
    [[nodiscard]] PhotoCleanupReport removing(const PhotoIdSet& ids) const;
    [[nodiscard]] PhotoCleanupReport removing(const PhotoIdSet& ids, const PhotoCalendar& calendar) const;

    // Sorts newest first, stably: equal dates keep their order and undated photos (the
    // earliest instant) go last in their input order.
    static void sortNewestFirst(std::vector<PhotoItem>& items);

    // Splits a newest-first list into calendar months: each month once, newest first, the
    // undated photos (or those the calendar cannot place) in one last month without a start.
    [[nodiscard]] static std::vector<PhotoMonth> monthGroups(const std::vector<PhotoItem>& newestFirst,
                                                             const PhotoCalendar& calendar);

private:
    using ListChange = std::function<std::vector<PhotoItem>(const std::vector<PhotoItem>&)>;

    // A report with every list (each group's, screenshots, blurry, all) changed alike, groups
    // with fewer than `smallestGroup` photos left out, `all` sorted again and its months rebuilt.
    [[nodiscard]] PhotoCleanupReport derived(const ListChange& change, std::size_t smallestGroup,
                                             const PhotoCalendar& calendar) const;
};

}  // namespace sorvi::photocleanup
