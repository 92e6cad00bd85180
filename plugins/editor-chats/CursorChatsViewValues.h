#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/coding-agents/CursorChatSizes.h"
#include "core/scan-model/AppLocalization.h"
#include "plugins/editor-chats/CursorChatsValues.h"
#include "plugins/editor-chats/WeeklyTimeline.h"
#include "ui-kit/rules/SpringCurve.h"

// What the views of the editor chats page show, worked out from the model's state without Qt:
// the overview's figures, the composition bar, the weekly timeline, the filter tiles, the list's
// rows, the detail's tags and messages and the deletion bar. Texts in the language passed.
namespace sorvi::editorchats {

using codingagents::CursorChatPart;
using scan::AppResolvedLanguage;

// ---- Overview ----

// The bytes of the marked conversations by their measured sizes (an id without one adds 0);
// 0 without sizes.
[[nodiscard]] std::int64_t markedBytes(const std::optional<CursorChatSizes>& sizes, const std::set<std::string>& marked);
// The file size minus the marked bytes, never below 0 (0 without an overview).
[[nodiscard]] std::int64_t bytesAfterwards(const CursorChatOverview* overview, const std::optional<CursorChatSizes>& sizes,
                                           const std::set<std::string>& marked);

// One segment of the composition bar.
struct CompositionPart {
    std::optional<CursorChatPart> kind;  // none for the part left by deleted conversations
    std::string title;
    std::int64_t bytes = 0;
    std::string help;
    [[nodiscard]] bool isLeftover() const noexcept { return !kind; }
    friend bool operator==(const CompositionPart&, const CompositionPart&) = default;
};
// The smallest size the bar shows.
inline constexpr std::int64_t compositionMinimumBytes = 1'000'000;
// The kinds of at least 1,000,000 bytes, largest first (equal sizes keep the kinds' order), then
// the leftover of deleted conversations when it is at least 1,000,000 bytes, whatever its size.
[[nodiscard]] std::vector<CompositionPart> compositionParts(const std::map<CursorChatPart, std::int64_t>& parts,
                                                            std::int64_t orphanedBytes, AppResolvedLanguage language);
// The accent's opacity for the part at `position`: 1, 0.72, 0.52, 0.38, 0.27, then 0.19.
[[nodiscard]] double compositionShade(std::size_t position) noexcept;
inline constexpr double compositionLeftoverOpacity = 0.75;
inline constexpr double compositionGap = 1.5;
// Each segment's width in a bar `width` wide: the width less the gaps, shared by bytes, at
// least 2 points each.
[[nodiscard]] std::vector<double> compositionWidths(const std::vector<CompositionPart>& parts, double width);

// The timeline's bins: every conversation by its week of last use, weighed by its measured size
// (0 without an entry) once sizes exist and as 1 before; marked first, then filtered (not under
// "all"), else the rest.
[[nodiscard]] WeeklyBins chatTimeline(const CursorChatOverview* overview, const std::optional<CursorChatSizes>& sizes,
                                      const std::set<std::string>& marked, ChatFilter filter, CursorChatTime now);
// How the overview moves when its figures change: changes of the marks, of the filter and of
// the database file's size each have their spring; when one change touches several, the file
// size's wins over the filter's, which wins over the marks'. Other changes (sizes measured, a
// search) show at once: none.
inline constexpr kit::SpringCurve marksSpring{0.35, 0.86};
inline constexpr kit::SpringCurve filterSpring{0.4, 0.86};
inline constexpr kit::SpringCurve fileSizeSpring{0.55, 0.88};
struct OverviewChange {
    bool marks = false;
    bool filter = false;
    std::optional<std::int64_t> fileBytesBefore;  // none without an overview
    std::optional<std::int64_t> fileBytesAfter;
};
[[nodiscard]] const kit::SpringCurve* overviewSpring(const OverviewChange& change) noexcept;

inline constexpr double timelineBarsHeight = 50;
inline constexpr double timelineFullBar = 40;
// The threshold marker's days for the age filters (none for the others).
[[nodiscard]] std::optional<int> thresholdDays(ChatFilter filter) noexcept;

// ---- Filters and list ----

struct ChatFilterTile {
    ChatFilter filter;
    std::string_view symbol;
};
// The five filters in tile order with their symbols.
[[nodiscard]] const std::vector<ChatFilterTile>& chatFilterTiles();

// The row's subtitle: project folder name, relative date, archived, not in the editor, sub-agents.
[[nodiscard]] std::string rowSubtitle(const CursorChatConversation& conversation, CursorChatTime now,
                                      AppResolvedLanguage language);
// Whether "Check Listed" has anything to tick: some shown conversation may be deleted.
[[nodiscard]] bool canMarkShown(const std::vector<CursorChatConversation>& shown);

// ---- Detail ----

// The most of a message the detail shows, in user-perceived characters.
inline constexpr std::size_t messageCharacterLimit = 4000;
// The message's text cut at 4,000 grapheme clusters, followed by "…" when cut.
[[nodiscard]] std::string shownMessageText(std::string_view text);
// The detail's tags in order: size, message count, last used, created, sub-agents, archived,
// not in the editor; each only when it applies.
[[nodiscard]] std::vector<std::string> detailTags(const CursorChatConversation& conversation,
                                                  const std::optional<CursorChatSizes>& sizes, CursorChatTime now,
                                                  AppResolvedLanguage language);

// ---- Deletion bar ----

// "Delete…" runs only with a plan that has groups, room enough, the editor closed and the
// database unprotected.
[[nodiscard]] bool deletionAllowed(const std::optional<DeletionPlan>& plan);
// The bar's note: the measuring request without sizes, else the plan's blocker, else none.
[[nodiscard]] std::optional<std::string> deletionBarNote(bool hasSizes, const std::optional<DeletionPlan>& plan,
                                                         AppResolvedLanguage language);

}  // namespace sorvi::editorchats
