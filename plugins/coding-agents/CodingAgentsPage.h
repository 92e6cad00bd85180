#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentEntry.h"
#include "core/coding-agents/CodingAgentReport.h"
#include "core/scan-model/CleanupDestination.h"

namespace sorvi::codingagentsfeature {

using codingagents::CodingAgentEntry;
using codingagents::CodingAgentReport;
using codingagents::Date;
using scan::AppResolvedLanguage;
using scan::LocalizedText;

// The three buckets of the page, in tile order; each lists the entries of the handling of the
// same name.
enum class CodingAgentBucket { Suggested, Review, Kept };
inline constexpr std::array<CodingAgentBucket, 3> kBuckets{CodingAgentBucket::Suggested, CodingAgentBucket::Review,
                                                           CodingAgentBucket::Kept};

[[nodiscard]] CodingAgentBucket bucketOf(const CodingAgentEntry& entry) noexcept;

// What the page's figures are computed from.
struct PageInputs {
    const CodingAgentReport* report = nullptr;
    std::int64_t retentionDays = 30;
    CodingAgentBucket bucket = CodingAgentBucket::Suggested;
    std::set<std::string> selection;
    std::optional<std::string> agentFilter;
    // The cleanup method the person chose: the road of suggested entries, whose locks follow it.
    scan::CleanupDestination method = scan::CleanupDestination::Permanent;
};

// The members of an entry its road refuses (CodingAgentEntry::refusalOf), among those it counts:
// how many, what they hold (shown on a row locked whole, counted in no figure), the first of them
// and its refusal. Empty: none.
struct LockedMembers {
    std::size_t count = 0;
    std::int64_t bytes = 0;
    std::string firstPath;
    std::optional<cleanup::RemovalRefusal> refusal;
};

// Per entry of the report (report order): its size as the page counts it (a member its road
// refuses left out), whether it can be chosen (not when its road refuses every member it counts)
// and the members its road refuses. Depends on the report, the retention period and the method.
struct EntryFigures {
    std::vector<std::int64_t> displayedBytes;
    std::vector<bool> selectable;
    std::vector<LockedMembers> locked;
    std::vector<std::size_t> agentOf;  // index into the report's agents, or npos
};

struct BucketFigures {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    std::int64_t selected = 0;
};

// One agent's entries shown in the current bucket (indices into the report).
struct AgentGroupFigures {
    std::size_t agent = 0;
    std::vector<std::size_t> entries;
    std::int64_t bytes = 0;
};

enum class SelectAllAction { None, SelectAll, DeselectAll };

// Everything the page shows that follows from its inputs, computed once per change.
struct PageFigures {
    std::set<std::string> effectiveSelection;
    std::int64_t selectedBytes = 0;
    std::int64_t cleanableBytes = 0;
    std::int64_t totalBytes = 0;
    std::int64_t afterwardsBytes = 0;
    std::array<BucketFigures, 3> buckets{};
    std::vector<AgentGroupFigures> groups;
    std::vector<std::string> shownIDs;  // the rows of the current bucket, in display order
    std::vector<std::string> selectAllIDs;  // the selectable shown entries
    SelectAllAction selectAll = SelectAllAction::None;
    std::vector<std::int64_t> agentCleanableBytes;  // per report agent
    std::vector<std::int64_t> agentSelectedBytes;   // per report agent
    std::vector<std::size_t> timelineEntries;       // history entries of every bucket that pass the filter
};

struct CodingAgentsPage {
    CodingAgentsPage() = delete;

    // The reference time of ages: the report's date, else `fallback` (the current time).
    [[nodiscard]] static Date referenceTime(const CodingAgentReport* report, Date fallback);
    [[nodiscard]] static EntryFigures entryFigures(
        const CodingAgentReport& report, std::int64_t retentionDays,
        scan::CleanupDestination method = scan::CleanupDestination::Permanent);
    // Everything else, from the entry figures of the same report and period.
    [[nodiscard]] static PageFigures pageFigures(const PageInputs& inputs, const EntryFigures& entries);
    [[nodiscard]] static PageFigures pageFigures(const PageInputs& inputs);

    // Select All adds every id of the set, Deselect All removes them; other ids stay.
    [[nodiscard]] static std::set<std::string> applySelectAll(std::set<std::string> selection,
                                                              const PageFigures& figures);
    // The keyboard toggle: only an entry of the report that can be chosen flips.
    [[nodiscard]] static std::set<std::string> toggled(std::set<std::string> selection, const std::string& id,
                                                       const CodingAgentReport* report, const EntryFigures& entries);
    // The action bar's Clear: every selectable id of the report leaves the selection.
    [[nodiscard]] static std::set<std::string> cleared(std::set<std::string> selection,
                                                       const CodingAgentReport* report, const EntryFigures& entries);
    // The selection kept when the report's entries change: only ids still in the report.
    [[nodiscard]] static std::set<std::string> narrowed(const std::set<std::string>& selection,
                                                        const CodingAgentReport* report);
};

}  // namespace sorvi::codingagentsfeature
