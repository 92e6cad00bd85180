#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/DuplicateGroup.h"
#include "core/app-previews/DuplicateScanReport.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/AppLocalization.h"

namespace sorvi::duplicates {

using apppreviews::DuplicateGroup;
using apppreviews::DuplicateScanReport;
using Selection = std::set<std::string>;

// The selection and regrouping rules of the Duplicates feature: which copies may be selected
// for the Trash (never a whole group), what a trash run leaves of the report. Pure; thread-safe.
struct DuplicatesRules {
    DuplicatesRules() = delete;

    static constexpr std::size_t kGroupPage = 20;

    // The default trash paths of every group whose keep decision is not ambiguous, in order.
    [[nodiscard]] static std::vector<std::string> defaultTrashSelection(const DuplicateScanReport* report);
    // The group identities in order (empty without a report).
    [[nodiscard]] static std::vector<std::string> groupIdentities(const DuplicateScanReport* report);

    // The kept copy: the keep path of a group whose decision is not ambiguous.
    [[nodiscard]] static bool isKeptCopy(const DuplicateGroup& group, std::string_view path);
    // Selectable: a default trash path, or already selected (so it can be deselected).
    [[nodiscard]] static bool isSelectable(const DuplicateGroup& group, std::string_view path, const Selection& selection);
    // Why a row cannot be selected; none when it can.
    [[nodiscard]] static std::optional<scan::LocalizedText> unselectableReason(const DuplicateGroup& group,
                                                                             std::string_view path,
                                                                             const Selection& selection);
    // The selection rule: a selected path is deselected; a default trash path is selected
    // unless that would select every member of the group; anything else changes nothing.
    [[nodiscard]] static Selection toggle(const DuplicateGroup& group, const std::string& path, Selection selection);
    // The Space key: the rule above in the first group (of all groups) with that member.
    [[nodiscard]] static Selection toggleInReport(const DuplicateScanReport* report, const std::string& path,
                                                  Selection selection);
    // After the user kept another copy: the shown group's members leave the selection and the
    // returned group's default trash paths join it.
    [[nodiscard]] static Selection afterKeep(const DuplicateGroup& shown, const DuplicateGroup& updated,
                                             Selection selection);
    // The selection narrowed to member paths of the report's groups.
    [[nodiscard]] static Selection narrowedToMembers(const DuplicateScanReport* report, const Selection& selection);

    // The limit after "Show more": 20 more, at most the number of groups; and how many more the
    // button offers (at most 20).
    [[nodiscard]] static std::size_t shownAfterMore(std::size_t limit, std::size_t groups);
    [[nodiscard]] static std::size_t moreOffered(std::size_t limit, std::size_t groups);

    // The trash request's estimate: per group, what removing its selected default trash paths
    // frees; an upper bound when above 0, else unavailable.
    [[nodiscard]] static scan::AggregateReclaimable estimate(const std::vector<DuplicateGroup>& groups,
                                                             const Selection& selection);
    // The selected paths that are members of the captured groups (the only ones sent), in the
    // given order without repeats, and the others.
    struct MemberSplit {
        std::vector<std::string> members;
        std::vector<std::string> others;
    };
    [[nodiscard]] static MemberSplit splitByMembership(const std::vector<DuplicateGroup>& groups,
                                                       const std::vector<std::string>& paths);

    // What a trash run leaves: groups without the removed paths, decided again (without preferred
    // roots) when their kept copy went, each keeping its id; groups under two members or offering
    // nothing to free are dropped.
    [[nodiscard]] static std::vector<DuplicateGroup> remainingGroups(const std::vector<DuplicateGroup>& groups,
                                                                     const std::set<std::string>& removed);
    // The report with `groups` in place of its own; every scan counter kept.
    [[nodiscard]] static DuplicateScanReport withGroups(const DuplicateScanReport& report,
                                                       std::vector<DuplicateGroup> groups);
};

}  // namespace sorvi::duplicates
