#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "plugins/coding-agents/CodingAgentsPage.h"

namespace sorvi::codingagentsfeature {

// Every text of the Coding Agents page, both languages (Chinese first). Sizes are size texts;
// numbers are decimal without grouping.
struct CodingAgentsPageTexts {
    CodingAgentsPageTexts() = delete;

    // The page's fixed texts by name: "pageTitle", "pageSubtitle", "notCleanedYet", "scanReadsOnly",
    // "progressTitle", "blockedAction", "protectionList", "cleanableTitle", "selectedTitle",
    // "afterwardsTitle", "clear", "cleanSelected", "confirmationTitle", "cancel", "clean",
    // "rowToggleHint".
    [[nodiscard]] static std::vector<std::pair<std::string, LocalizedText>> fixedTexts();

    [[nodiscard]] static const LocalizedText& bucketName(CodingAgentBucket bucket);
    [[nodiscard]] static std::string_view bucketSymbol(CodingAgentBucket bucket);
    [[nodiscard]] static const LocalizedText& bucketDescription(CodingAgentBucket bucket, bool movesToTrash);
    [[nodiscard]] static const LocalizedText& emptyTitle(CodingAgentBucket bucket);
    [[nodiscard]] static const LocalizedText& emptySubtitle(CodingAgentBucket bucket);
    [[nodiscard]] static const LocalizedText& selectAllTitle(SelectAllAction action);

    // "12 coding agents use" / "12 个编程助手占用".
    [[nodiscard]] static std::string headlineCaption(std::size_t agents, AppResolvedLanguage language);
    // "Last cleaned <relative> · freed <size>"; none while the date is 0 or less.
    [[nodiscard]] static std::optional<std::string> lastCleanSummary(double lastCleanDate, std::int64_t cleanedBytes,
                                                                     Date now, AppResolvedLanguage language);
    // The state chip of an agent; `now` is the time of drawing.
    [[nodiscard]] static std::string stateChip(const CodingAgentReport::Agent& agent, Date now,
                                               AppResolvedLanguage language);
    // "running" / "installed" / "notInstalled": which colours the chip and dot take.
    [[nodiscard]] static std::string_view stateName(CodingAgentReport::Agent::State state);

    [[nodiscard]] static std::string_view kindSymbol(CodingAgentEntry::Kind kind);
    [[nodiscard]] static std::optional<LocalizedText> kindNote(CodingAgentEntry::Kind kind);
    // The line under an entry's title (its kept reason, or its kind note and detail). A history
    // entry counts its members older than the retention period among all it holds, both counts
    // leaving out the older members the entry's road for `method` refuses (they stay in place,
    // and its locked note names them); when they are every older member, it says no count.
    [[nodiscard]] static std::string noteLine(const CodingAgentEntry& entry, std::int64_t retentionDays, Date now,
                                              scan::CleanupDestination method, AppResolvedLanguage language);
    // What a row says of the members its road refuses (`locked`): the refusal itself when it
    // refuses every member the row counts (`whole`); else "Stays in place: <path>. <reason>." for
    // one (its path shown from `home` as "~/…"), "<n> items stay in place. <reason>." for more;
    // "" for none.
    [[nodiscard]] static std::string lockedNote(const LockedMembers& locked, bool whole, const std::string& home,
                                                AppResolvedLanguage language);
    // The row's accessibility label: title, note line and size joined by ", ".
    [[nodiscard]] static std::string rowAccessibilityLabel(const CodingAgentEntry& entry, const std::string& noteLine,
                                                           std::int64_t bytes, AppResolvedLanguage language);

    // The tile's "3 selected" / "已选 3" (empty for 0), its unit and its accessibility label.
    [[nodiscard]] static std::string tileSelected(std::int64_t selected, AppResolvedLanguage language);
    [[nodiscard]] static std::string tileUnit(std::int64_t count, AppResolvedLanguage language);
    [[nodiscard]] static std::string tileAccessibilityLabel(CodingAgentBucket bucket, std::int64_t count,
                                                            std::int64_t bytes, AppResolvedLanguage language);

    // The action bar's "3 selected" / "已选 3 项" and "About 1.2 GB" / "约 1.2 GB".
    [[nodiscard]] static std::string actionBarCount(std::int64_t count, AppResolvedLanguage language);
    [[nodiscard]] static std::string actionBarBytes(std::int64_t bytes, AppResolvedLanguage language);

    // The confirmation's body: the suggested paragraph (by the cleanup method), the review
    // paragraph and the closing note, joined by blank lines; empty without a report.
    [[nodiscard]] static std::string confirmationMessage(const CodingAgentReport* report,
                                                         const std::set<std::string>& effectiveSelection,
                                                         const EntryFigures& entries, bool movesToTrash,
                                                         AppResolvedLanguage language);
};

}  // namespace sorvi::codingagentsfeature
