/*
 * Derives new reports from a finished scan and answers questions about its photos. Adding sizes
 * and removing photos both go through derived(), which applies one change to every list and then
 * rebuilds the order and the months, so the lists cannot fall out of step. The report itself is
 * only read; results are copies.
 */
#include "plugins/photo-cleanup/PhotoCleanupReport.h"

#include <algorithm>
#include <optional>

#include "plugins/photo-cleanup/PhotoCalendar.h"

namespace sorvi::photocleanup {

namespace {

std::vector<PhotoItem> sized(const std::vector<PhotoItem>& items, const PhotoSizeTable& sizes) {
    std::vector<PhotoItem> out = items;
    for (PhotoItem& item : out) {
        if (item.byteSize) continue;
        if (const auto found = sizes.find(item.id()); found != sizes.end()) item.byteSize = found->second;
    }
    return out;
}

std::vector<PhotoItem> without(const std::vector<PhotoItem>& items, const PhotoIdSet& ids) {
    std::vector<PhotoItem> out;
    out.reserve(items.size());
    for (const PhotoItem& item : items) {
        if (!ids.contains(item.id())) out.push_back(item);
    }
    return out;
}

}  // namespace

// Returns copies, so callers may change or move from the result without touching the report.
std::vector<PhotoItem> PhotoCleanupReport::items(PhotoCategory category) const {
    switch (category) {
        case PhotoCategory::Similar: {
            std::vector<PhotoItem> out;
            for (const SimilarGroup& group : similarGroups) out.insert(out.end(), group.items.begin(), group.items.end());
            return out;
        }
        case PhotoCategory::Screenshots: return screenshots;
        case PhotoCategory::Blurry: return blurry;
        case PhotoCategory::All: return all;
    }
    // Reached only by a value outside the enum.
    return {};
}

// Groups without photos do not count, and neither does `all`: a scan that read many photos can
// still have no findings.
bool PhotoCleanupReport::hasFindings() const {
    const bool anyGroupPhoto =
        std::any_of(similarGroups.begin(), similarGroups.end(), [](const SimilarGroup& group) { return !group.items.empty(); });
    return anyGroupPhoto || !screenshots.empty() || !blurry.empty();
}

std::vector<PhotoItem> PhotoCleanupReport::itemsToMeasure() const {
    std::vector<PhotoItem> out;
    PhotoIdSet seen;
    for (const PhotoCategory category : findingCategories) {
        for (PhotoItem& item : items(category)) {
            // The id is stored before the item is moved out. Moving is fine because items()
            // returned a fresh copy.
            if (seen.insert(item.id()).second) out.push_back(std::move(item));
        }
    }
    return out;
}

PhotoCleanupReport PhotoCleanupReport::withSizes(const PhotoSizeTable& sizes) const {
    return withSizes(sizes, PhotoCalendar::current());
}

// A smallest group of 0 lets every group through, since filling in sizes removes no photo.
PhotoCleanupReport PhotoCleanupReport::withSizes(const PhotoSizeTable& sizes, const PhotoCalendar& calendar) const {
    // Groups keep their order and size.
    return derived([&](const std::vector<PhotoItem>& items) { return sized(items, sizes); }, 0, calendar);
}

PhotoCleanupReport PhotoCleanupReport::removing(const PhotoIdSet& ids) const {
    return removing(ids, PhotoCalendar::current());
}

// Removing two photos of a group of three leaves one, below the minimum of 2, so the group goes.
PhotoCleanupReport PhotoCleanupReport::removing(const PhotoIdSet& ids, const PhotoCalendar& calendar) const {
    // A group needs two photos left.
    return derived([&](const std::vector<PhotoItem>& items) { return without(items, ids); }, 2, calendar);
}

PhotoCleanupReport PhotoCleanupReport::derived(const ListChange& change, std::size_t smallestGroup,
                                               const PhotoCalendar& calendar) const {
    PhotoCleanupReport out;
    out.source = source;
    out.scannedCount = scannedCount;
    out.generatedAt = generatedAt;
    for (const SimilarGroup& group : similarGroups) {
        SimilarGroup changed{change(group.items)};
        if (changed.items.size() >= smallestGroup) out.similarGroups.push_back(std::move(changed));
    }
    out.screenshots = change(screenshots);
    out.blurry = change(blurry);
    out.all = change(all);
    // Has to come before monthGroups(), which compares only neighbouring photos.
    sortNewestFirst(out.all);
    out.months = monthGroups(out.all, calendar);
    return out;
}

void PhotoCleanupReport::sortNewestFirst(std::vector<PhotoItem>& items) {
    // An undated photo counts as the earliest instant: it is never later than another photo.
    std::stable_sort(items.begin(), items.end(), [](const PhotoItem& a, const PhotoItem& b) {
        // Two undated photos must compare as equal, so this test comes first; returning true for
        // them would break the strict ordering that the sort requires.
        if (!a.date) return false;
        if (!b.date) return true;
        return *a.date > *b.date;
    });
}

// One pass that closes a month when the key changes. March 9, March 2, February 20 and an undated
// photo give months of 2, 1 and 1 photos, the last without a start. Unsorted input could yield the
// same month twice.
std::vector<PhotoMonth> PhotoCleanupReport::monthGroups(const std::vector<PhotoItem>& newestFirst,
                                                        const PhotoCalendar& calendar) {
    std::vector<PhotoMonth> months;
    PhotoMonth current;
    for (const PhotoItem& item : newestFirst) {
        const std::optional<Instant> key = item.date ? calendar.monthStart(*item.date) : std::nullopt;
        // The emptiness test keeps the first photo from pushing an empty month.
        if (key != current.start && !current.items.empty()) {
            months.push_back(std::move(current));
            // Starts afresh, because a moved-from month has no reliable content.
            current = PhotoMonth{};
        }
        current.start = key;
        current.items.push_back(item);
    }
    // The loop closes a month only when the next begins, so the last is added here.
    if (!current.items.empty()) months.push_back(std::move(current));
    return months;
}

}  // namespace sorvi::photocleanup
