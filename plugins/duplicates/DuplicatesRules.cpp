/*
 * Decides which copies of a duplicate report may be chosen for the Trash, how much space they may
 * free and which groups remain afterwards. The functions keep no state: a selection comes in as a
 * set of paths and the new one is returned. It starts from the default selection, changes through
 * toggling or a new kept copy, and is narrowed when the report changes. Each group's default trash
 * paths are the shared basis for what can be added and what counts towards the estimate.
 */
#include "plugins/duplicates/DuplicatesRules.h"

#include <algorithm>
#include <unordered_set>

#include "core/app-previews/DuplicateKeepPolicy.h"
#include "core/cleanup/RemovalPreCheck.h"

namespace sorvi::duplicates {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view path) {
    return std::find(list.begin(), list.end(), path) != list.end();
}

}  // namespace

std::vector<std::string> DuplicatesRules::defaultTrashSelection(const DuplicateScanReport* report) {
    std::vector<std::string> out;
    if (report == nullptr) return out;
    for (const auto& group : report->groups) {
        // An ambiguous group adds nothing, so none of its copies is preselected before the user
        // picks the one to keep.
        if (group.isAmbiguous()) continue;
        out.insert(out.end(), group.defaultTrashPaths.begin(), group.defaultTrashPaths.end());
    }
    return out;
}

// Lists the ids in report order, so a reordering also counts as a difference when two lists are
// compared. No report and a report without groups both give an empty list.
std::vector<std::string> DuplicatesRules::groupIdentities(const DuplicateScanReport* report) {
    std::vector<std::string> out;
    if (report != nullptr) {
        for (const auto& group : report->groups) out.push_back(group.id);
    }
    return out;
}

bool DuplicatesRules::isKeptCopy(const DuplicateGroup& group, std::string_view path) {
    // An ambiguous group can have a keepPath too, but it is not settled yet, so no member counts
    // as kept there.
    return path == group.keepPath && !group.isAmbiguous();
}

namespace {

// The refusal of the member at `path` whose removal the road refuses, none for any other.
std::optional<cleanup::RemovalRefusal> refusalOfMember(const DuplicateGroup& group, std::string_view path) {
    for (const auto& member : group.members) {
        if (member.path == path && member.removalRefusal) return cleanup::RemovalRefusal::of(group.memberScanItem(member));
    }
    return std::nullopt;
}

}  // namespace

bool DuplicatesRules::isSelectable(const DuplicateGroup& group, std::string_view path, const Selection& selection) {
    if (refusalOfMember(group, path)) return false;  // locked: it stays whatever is chosen
    // A path that is already selected stays selectable even outside the default trash paths;
    // otherwise the user could not take it out again.
    return contains(group.defaultTrashPaths, path) || selection.contains(std::string(path));
}

std::optional<scan::LocalizedText> DuplicatesRules::unselectableReason(const DuplicateGroup& group, std::string_view path,
                                                                     const Selection& selection) {
    // The refusal comes first because isSelectable() is also false for a locked member, and the
    // texts further down would then give the wrong reason.
    if (const auto refusal = refusalOfMember(group, path)) return refusal->text();
    if (isSelectable(group, path, selection)) return std::nullopt;
    // What arrives here is neither locked, selected nor a default trash path. If it is not the
    // kept copy either, it shares its data with that copy.
    if (path != group.keepPath) {
        return scan::LocalizedText{"和保留的那份是同一份数据（硬链接或共用数据块的克隆），删掉不会释放空间",
                                   "Same data as the kept copy (a hard link or a clone sharing its blocks); removing it "
                                   "frees no space"};
    }
    if (group.isAmbiguous()) return scan::LocalizedText{"先选择这组要保留哪一份", "Choose which copy to keep first"};
    return scan::LocalizedText{"这是保留的一份，每组至少保留一份", "This is the kept copy; every group keeps at least one"};
}

// Deselecting works for any path, while adding needs a default trash path.
Selection DuplicatesRules::toggle(const DuplicateGroup& group, const std::string& path, Selection selection) {
    if (selection.erase(path) > 0) return selection;
    if (!contains(group.defaultTrashPaths, path)) return selection;
    selection.insert(path);
    // Counted after the insertion and only within this group, since the selection spans the whole
    // report. With three members and two already selected, adding the third gives 3 >= 3 and is
    // undone, so one copy stays unselected.
    const auto selectedMembers = std::count_if(group.members.begin(), group.members.end(),
                                               [&](const auto& member) { return selection.contains(member.path); });
    if (selectedMembers >= static_cast<std::ptrdiff_t>(group.members.size())) selection.erase(path);
    return selection;
}

// The first group holding the path decides; a path outside the report leaves the selection as it
// was.
Selection DuplicatesRules::toggleInReport(const DuplicateScanReport* report, const std::string& path, Selection selection) {
    if (report == nullptr) return selection;
    for (const auto& group : report->groups) {
        const bool member = std::any_of(group.members.begin(), group.members.end(),
                                        [&](const auto& m) { return m.path == path; });
        if (member) return toggle(group, path, std::move(selection));
    }
    return selection;
}

// Clears the whole group before adding the new defaults, so the newly kept copy cannot stay
// selected. With a, b, c keeping a and b, c selected, keeping b leaves a and c if those are the
// new defaults. Copies the user had deselected in this group are selected again; other groups are
// untouched.
Selection DuplicatesRules::afterKeep(const DuplicateGroup& shown, const DuplicateGroup& updated, Selection selection) {
    for (const auto& member : shown.members) selection.erase(member.path);
    selection.insert(updated.defaultTrashPaths.begin(), updated.defaultTrashPaths.end());
    return selection;
}

// Drops paths that are no longer members of any group; without a report nothing stays selected.
Selection DuplicatesRules::narrowedToMembers(const DuplicateScanReport* report, const Selection& selection) {
    Selection out;
    if (report == nullptr) return out;
    for (const auto& group : report->groups) {
        for (const auto& member : group.members) {
            if (selection.contains(member.path)) out.insert(member.path);
        }
    }
    return out;
}

std::size_t DuplicatesRules::shownAfterMore(std::size_t limit, std::size_t groups) {
    return std::min(limit + kGroupPage, groups);
}

std::size_t DuplicatesRules::moreOffered(std::size_t limit, std::size_t groups) {
    // The comparison must precede the subtraction because the sizes are unsigned: with limit 30
    // and 20 groups, groups - limit would wrap to a huge number.
    return limit >= groups ? 0 : std::min(groups - limit, kGroupPage);
}

scan::AggregateReclaimable DuplicatesRules::estimate(const std::vector<DuplicateGroup>& groups, const Selection& selection) {
    std::int64_t sum = 0;
    for (const auto& group : groups) {
        std::vector<std::string> chosen;
        // Selected paths outside the default trash paths add nothing to the sum. Each group is
        // computed on its own, with all its members at hand to judge what the chosen ones free.
        for (const auto& path : group.defaultTrashPaths) {
            if (selection.contains(path)) chosen.push_back(path);
        }
        sum += apppreviews::DuplicateKeepPolicy::reclaimableBytes(group.members, chosen);
    }
    // The sum is stated as an upper bound, and zero becomes "unavailable" instead of a promise of
    // 0 bytes.
    return sum > 0 ? scan::AggregateReclaimable::upperBound(sum) : scan::AggregateReclaimable::unavailable();
}

DuplicatesRules::MemberSplit DuplicatesRules::splitByMembership(const std::vector<DuplicateGroup>& groups,
                                                                const std::vector<std::string>& paths) {
    std::unordered_set<std::string> members;
    for (const auto& group : groups) {
        for (const auto& member : group.members) members.insert(member.path);
    }
    MemberSplit out;
    std::unordered_set<std::string> seen;
    for (const auto& path : paths) {
        // Repeated paths count once, at their first position: b, x, b with only b a member gives
        // members b and others x.
        if (!seen.insert(path).second) continue;
        (members.contains(path) ? out.members : out.others).push_back(path);
    }
    return out;
}

// Rebuilds the groups from the members left after a removal, keeping their order, so the page can
// go on without a new scan.
std::vector<DuplicateGroup> DuplicatesRules::remainingGroups(const std::vector<DuplicateGroup>& groups,
                                                             const std::set<std::string>& removed) {
    using apppreviews::DuplicateKeepPolicy;
    std::vector<DuplicateGroup> out;
    for (const auto& group : groups) {
        std::vector<apppreviews::DuplicateFileMember> members;
        for (const auto& member : group.members) {
            if (!removed.contains(member.path)) members.push_back(member);
        }
        // A single remaining copy has no duplicate any more.
        if (members.size() < 2) continue;
        // Must be determined before members is moved into the new group below.
        const bool keptStays = std::any_of(members.begin(), members.end(),
                                           [&](const auto& m) { return m.path == group.keepPath; });
        DuplicateGroup next;
        if (keptStays) {
            // Passing the old path and reason on preserves the earlier choice of kept copy,
            // including one made by the user.
            next = DuplicateKeepPolicy::group(group.contentHash, std::move(members), group.keepPath, group.keepReason);
        } else {
            // The kept copy itself is gone, so a new one is chosen among the rest; without a
            // decision the group is dropped.
            const auto decision = DuplicateKeepPolicy::keepDecision(members, {});
            if (!decision) continue;
            next = DuplicateKeepPolicy::group(group.contentHash, std::move(members), decision->keepPath, decision->reason);
        }
        next.id = group.id;  // the same group in the page's lists, whichever copies went
        // A group with nothing left to move to the Trash is not shown again.
        if (!next.defaultTrashPaths.empty()) out.push_back(std::move(next));
    }
    return out;
}

// Works on a copy: the other figures, such as the number of visited files, stay as the scan
// reported them.
DuplicateScanReport DuplicatesRules::withGroups(const DuplicateScanReport& report, std::vector<DuplicateGroup> groups) {
    DuplicateScanReport out = report;
    out.groups = std::move(groups);
    return out;
}

}  // namespace sorvi::duplicates
