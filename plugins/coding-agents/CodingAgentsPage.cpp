/*
 * Computes the page's figures and selection changes as plain functions of a report, a retention
 * period, a cleanup method and a selection; nothing here keeps state. The work has two stages:
 * entryFigures walks the members of each entry, then pageFigures sums those results into totals,
 * tiles, groups and the Select All action. A changed selection, bucket or filter therefore needs
 * only the second stage. The stages meet by position, index i of each EntryFigures vector being
 * entry i of the report, so both must be given the same report. The selection functions return a
 * set instead of changing the caller's.
 */
#include "plugins/coding-agents/CodingAgentsPage.h"

#include <algorithm>
#include <unordered_map>

namespace sorvi::codingagentsfeature {

namespace {

// Marks an entry whose agent id is not among the report's agents. It is the largest size_t, so it
// must be tested for before it indexes a per-agent vector.
constexpr std::size_t kNoAgent = static_cast<std::size_t>(-1);

std::size_t indexOf(CodingAgentBucket bucket) noexcept { return static_cast<std::size_t>(bucket); }

}  // namespace

// Kept leaves the switch for the final return, so a handling outside the listed cases would also
// land in Kept, the bucket whose entries cannot be chosen.
CodingAgentBucket bucketOf(const CodingAgentEntry& entry) noexcept {
    switch (entry.handling().kind()) {
        case CodingAgentEntry::Handling::Case::Suggested: return CodingAgentBucket::Suggested;
        case CodingAgentEntry::Handling::Case::Review: return CodingAgentBucket::Review;
        case CodingAgentEntry::Handling::Case::Kept: break;
    }
    return CodingAgentBucket::Kept;
}

Date CodingAgentsPage::referenceTime(const CodingAgentReport* report, Date fallback) {
    return report != nullptr ? report->generatedAt() : fallback;
}

EntryFigures CodingAgentsPage::entryFigures(const CodingAgentReport& report, std::int64_t retentionDays,
                                            scan::CleanupDestination method) {
    // Ages count from the report's date, so the same report gives the same figures however long
    // the page stays open.
    const Date now = report.generatedAt();
    std::unordered_map<std::string, std::size_t> agentIndex;
    for (std::size_t i = 0; i < report.agents().size(); ++i) agentIndex.emplace(report.agents()[i].id(), i);

    EntryFigures figures;
    const auto& entries = report.entries();
    figures.displayedBytes.reserve(entries.size());
    figures.selectable.reserve(entries.size());
    figures.agentOf.reserve(entries.size());
    figures.locked.reserve(entries.size());
    for (const CodingAgentEntry& entry : entries) {
        const bool kept = entry.handling().isKept();
        // A kept entry counts whole. Any other starts at 0 and gains only the members that the
        // period returns and the road does not refuse: members of 100, 40 and 60 bytes with the 40
        // refused give 160 counted and 40 locked.
        std::int64_t counted = kept ? entry.totalBytes() : 0;
        LockedMembers locked;
        bool anyOffered = false;
        if (!kept) {
            for (const CodingAgentEntry::Member& member : entry.members(retentionDays, now)) {
                if (const auto& refusal = entry.refusalOf(member, method)) {
                    // The old count is 0 only at the first refused member, so path and refusal
                    // stay with that one while count and bytes go on growing.
                    if (locked.count++ == 0) {
                        locked.firstPath = member.path();
                        locked.refusal = refusal;
                    }
                    locked.bytes += member.bytes();
                    continue;
                }
                counted += member.bytes();
                anyOffered = true;
            }
        }
        figures.displayedBytes.push_back(counted);
        // Bytes are required too: an entry whose unrefused members are all empty files cannot be
        // chosen.
        figures.selectable.push_back(!kept && anyOffered && counted > 0);
        figures.locked.push_back(std::move(locked));
        const auto found = agentIndex.find(entry.agentID());
        figures.agentOf.push_back(found == agentIndex.end() ? kNoAgent : found->second);
    }
    return figures;
}

PageFigures CodingAgentsPage::pageFigures(const PageInputs& inputs) {
    if (inputs.report == nullptr) return pageFigures(inputs, EntryFigures{});
    return pageFigures(inputs, entryFigures(*inputs.report, inputs.retentionDays));
}

// Indexes figuresOfEntries without a bounds check, so it needs one element per entry of
// inputs.report.
PageFigures CodingAgentsPage::pageFigures(const PageInputs& inputs, const EntryFigures& figuresOfEntries) {
    PageFigures page;
    const CodingAgentReport* report = inputs.report;
    if (report == nullptr) return page;
    const auto& entries = report->entries();
    const std::size_t agentCount = report->agents().size();
    page.agentCleanableBytes.assign(agentCount, 0);
    page.agentSelectedBytes.assign(agentCount, 0);
    page.totalBytes = report->totalBytes();

    const auto passesFilter = [&](const CodingAgentEntry& entry) {
        return !inputs.agentFilter || entry.agentID() == *inputs.agentFilter;
    };
    // Entries of the current bucket that pass the filter, per agent, in report order.
    std::vector<std::vector<std::size_t>> shownByAgent(agentCount);
    // Totals, per-agent sums and the effective selection are gathered before the filter is
    // applied; timeline, tiles and groups come after it. Filtering by agent thus never changes
    // what a clean would take.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CodingAgentEntry& entry = entries[i];
        const std::int64_t bytes = figuresOfEntries.displayedBytes[i];
        const std::size_t agent = figuresOfEntries.agentOf[i];
        const bool kept = entry.handling().isKept();
        // The selection may hold ids that cannot be chosen now, for example after the method
        // changed. They are left out here but stay in the selection.
        const bool chosen = figuresOfEntries.selectable[i] && inputs.selection.contains(entry.id());
        if (!kept) page.cleanableBytes += bytes;
        if (chosen) {
            page.effectiveSelection.insert(entry.id());
            page.selectedBytes += bytes;
        }
        if (agent != kNoAgent) {
            if (!kept) page.agentCleanableBytes[agent] += bytes;
            if (chosen) page.agentSelectedBytes[agent] += bytes;
        }
        if (!passesFilter(entry)) continue;
        if (entry.kind() == CodingAgentEntry::Kind::History) page.timelineEntries.push_back(i);
        const CodingAgentBucket bucket = bucketOf(entry);
        BucketFigures& tile = page.buckets[indexOf(bucket)];
        tile.count += 1;
        tile.bytes += bytes;
        if (chosen) tile.selected += 1;
        if (bucket == inputs.bucket && agent != kNoAgent) shownByAgent[agent].push_back(i);
    }
    // A total of 500 with 120 selected leaves 380; the floor keeps the figure from going negative
    // if the selected bytes exceed the report's total.
    page.afterwardsBytes = std::max<std::int64_t>(0, page.totalBytes - page.selectedBytes);

    // Starts true and falls at the first selectable shown entry that is not selected. With nothing
    // selectable it stays true, which is why the action is set only when selectAllIDs has ids.
    bool everySelected = true;
    for (std::size_t agent = 0; agent < agentCount; ++agent) {
        if (shownByAgent[agent].empty()) continue;
        // Groups follow the report's agent order, and agents without shown entries get none. Each
        // index list is moved out once and not read again.
        AgentGroupFigures group{agent, std::move(shownByAgent[agent]), 0};
        for (const std::size_t i : group.entries) {
            group.bytes += figuresOfEntries.displayedBytes[i];
            page.shownIDs.push_back(entries[i].id());
            if (figuresOfEntries.selectable[i]) {
                page.selectAllIDs.push_back(entries[i].id());
                if (!inputs.selection.contains(entries[i].id())) everySelected = false;
            }
        }
        page.groups.push_back(std::move(group));
    }
    if (!page.selectAllIDs.empty()) {
        page.selectAll = everySelected ? SelectAllAction::DeselectAll : SelectAllAction::SelectAll;
    }
    return page;
}

// With the action None the selection comes back unchanged.
std::set<std::string> CodingAgentsPage::applySelectAll(std::set<std::string> selection, const PageFigures& figures) {
    for (const std::string& id : figures.selectAllIDs) {
        if (figures.selectAll == SelectAllAction::DeselectAll) {
            selection.erase(id);
        } else if (figures.selectAll == SelectAllAction::SelectAll) {
            selection.insert(id);
        }
    }
    return selection;
}

std::set<std::string> CodingAgentsPage::toggled(std::set<std::string> selection, const std::string& id,
                                                const CodingAgentReport* report, const EntryFigures& entries) {
    if (report == nullptr) return selection;
    const auto& list = report->entries();
    const auto found = std::find_if(list.begin(), list.end(), [&](const CodingAgentEntry& e) { return e.id() == id; });
    if (found == list.end()) return selection;
    const auto index = static_cast<std::size_t>(found - list.begin());
    // The size test covers figures shorter than the report's list, such as the empty ones used
    // before a report was taken in.
    if (index >= entries.selectable.size() || !entries.selectable[index]) return selection;
    // erase returns 0 when the id was absent, and only then is it inserted.
    if (!selection.erase(id)) selection.insert(id);
    return selection;
}

// Ids that are not selectable stay: {a, b} with only a selectable becomes {b}.
std::set<std::string> CodingAgentsPage::cleared(std::set<std::string> selection, const CodingAgentReport* report,
                                                const EntryFigures& entries) {
    if (report == nullptr) return selection;
    const auto& list = report->entries();
    for (std::size_t i = 0; i < list.size() && i < entries.selectable.size(); ++i) {
        if (entries.selectable[i]) selection.erase(list[i].id());
    }
    return selection;
}

// Without a report nothing is kept, so the result is empty.
std::set<std::string> CodingAgentsPage::narrowed(const std::set<std::string>& selection,
                                                 const CodingAgentReport* report) {
    std::set<std::string> kept;
    if (report == nullptr) return kept;
    for (const CodingAgentEntry& entry : report->entries()) {
        if (selection.contains(entry.id())) kept.insert(entry.id());
    }
    return kept;
}

}  // namespace sorvi::codingagentsfeature
