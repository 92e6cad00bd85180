/*
 * Gathers a report's cleanup entries by their parent folder and ranks the resulting projects by
 * size. grouping() buckets the entries, asks the supplied provider for each entry's date, then
 * sorts on totalBytes(), which goes through capacity(). It reads no dates itself: lastChange() has
 * the provider's signature and takes them from lstat. idleDays() works from the date that
 * grouping() stored.
 */
#include "core/previews/ProjectCleanupGrouping.h"

#include <algorithm>
#include <map>

#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/CapacitySummary.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {
namespace {

// An entry for which parentPath gives nothing becomes its own project, so such entries are not
// lumped together under an empty key.
std::string projectPathOf(const std::string& entryPath) {
    const std::string parent = platform::parentPath(entryPath);
    return parent.empty() ? entryPath : parent;
}

PurgeProjectGroup::TimePoint wholeSeconds(const std::timespec& time) {
    return PurgeProjectGroup::TimePoint(std::chrono::seconds(time.tv_sec));
}

// Bounds lastChange() to 2001 lstat calls: the path itself and this many names.
constexpr std::size_t kMaximumListedNames = 2000;

}  // namespace

std::string PurgeProjectGroup::name() const { return platform::lastComponent(projectPath); }

scan::CapacitySummary PurgeProjectGroup::capacity() const {
    std::vector<scan::ScanItem> items;
    for (const PurgePreviewEntry& entry : entries) {
        items.insert(items.end(), entry.accountingItems.begin(), entry.accountingItems.end());
    }
    return scan::CapacitySummary::aggregate(items);
}

std::int64_t PurgeProjectGroup::totalBytes() const {
    // This tests presence, not value: a known total of 0 is returned as it is and does not fall
    // back to the sum.
    if (const auto allocated = capacity().allocated.bytes()) return *allocated;
    std::int64_t sum = 0;
    for (const PurgePreviewEntry& entry : entries) sum += entry.byteCount;
    return sum;
}

std::optional<std::int64_t> PurgeProjectGroup::idleDays(TimePoint now) const {
    if (!lastChangedAt) return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *lastChangedAt).count();
    // For example, 200,000 seconds give 2 days, while a date 100,000 seconds ahead of `now` gives
    // -1, raised to 0.
    return std::max<std::int64_t>(seconds / 86'400, 0);
}

std::vector<PurgeProjectGroup> PurgeProjectGroup::grouping(const PurgePreviewReport& report,
                                                           const DateProvider& lastChanged) {
    // The map iterates by key, so the order of first appearance is kept here; each project enters
    // it once, which lets its entries be moved out of the map below.
    std::vector<std::string> order;
    std::map<std::string, std::vector<PurgePreviewEntry>> byProject;
    for (const PurgePreviewEntry& entry : report.entries) {
        const std::string project = projectPathOf(entry.path);
        auto [position, inserted] = byProject.try_emplace(project);
        if (inserted) order.push_back(project);
        position->second.push_back(entry);
    }
    std::vector<PurgeProjectGroup> groups;
    groups.reserve(order.size());
    for (const std::string& project : order) {
        PurgeProjectGroup group;
        group.id = project;
        group.projectPath = project;
        group.entries = std::move(byProject[project]);
        std::stable_sort(group.entries.begin(), group.entries.end(),
                         [](const PurgePreviewEntry& a, const PurgePreviewEntry& b) { return a.byteCount > b.byteCount; });
        for (const PurgePreviewEntry& entry : group.entries) {
            // Calling an empty std::function throws, so a missing provider simply leaves the group
            // without a date.
            const auto date = lastChanged ? lastChanged(entry.path) : std::nullopt;
            if (date && (!group.lastChangedAt || *date > *group.lastChangedAt)) group.lastChangedAt = date;
        }
        groups.push_back(std::move(group));
    }
    // totalBytes() copies and aggregates all of a group's items on every call, so it runs once per
    // group here and not in the comparator. The groups may move only after this sort, because the
    // comparator reads their paths.
    std::vector<std::pair<std::int64_t, std::size_t>> keys;
    for (std::size_t i = 0; i < groups.size(); ++i) keys.emplace_back(groups[i].totalBytes(), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return compareNamesStandard(groups[a.second].projectPath, groups[b.second].projectPath) < 0;
    });
    std::vector<PurgeProjectGroup> sorted;
    sorted.reserve(groups.size());
    for (const auto& key : keys) sorted.push_back(std::move(groups[key.second]));
    return sorted;
}

std::optional<PurgeProjectGroup::TimePoint> PurgeProjectGroup::lastChange(const std::string& path) {
    std::optional<TimePoint> latest;
    const auto consider = [&](const std::string& candidate) {
        const auto stat = platform::lstatPath(candidate);
        if (!stat.ok()) return;
        const TimePoint modified = wholeSeconds(stat.value().modified);
        if (!latest || modified > *latest) latest = modified;
    };
    // A folder's own time changes when names are added or removed; the times of its children also
    // catch files edited in place. If the listing fails, this time alone is the answer.
    consider(path);
    auto names = platform::listDirectoryNames(path);
    if (names.ok()) {
        const std::size_t count = std::min(names.value().size(), kMaximumListedNames);
        for (std::size_t i = 0; i < count; ++i) consider(path + "/" + names.value()[i]);
    }
    return latest;
}

}  // namespace sorvi::previews
