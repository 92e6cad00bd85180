#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/coding-agents/CursorChatDeletionStage.h"
#include "core/scan-model/AppLocalization.h"

// The texts and small figures of the editor chats sheet and its deletion panels, in both
// languages (Chinese first). No Qt. Numbers are plain decimal integers; sizes are size texts.
namespace sorvi::editorchats::CursorChatsPageTexts {

using codingagents::CursorChatDeletionStage;
using scan::AppResolvedLanguage;
using scan::LocalizedText;

// Fixed texts by key ("title", "done", "readOnlyNote", "couldNotRead", "loading",
// "deleteTitle", "cancel", "delete", "finishTitle", "continue", "unfinishedTitle", "dismiss",
// "continueEllipsis", "ok", "deletingNotice", "stepDelete", "stepCheck", "stepRelease",
// "releaseDetail"); an unknown key gives two empty texts.
[[nodiscard]] const LocalizedText& fixed(std::string_view key);

// The header's subtitle: the database path with the home folder as "~"; once the list is read
// also the file's size and "N 个对话" / "N conversations", joined by " · ".
[[nodiscard]] std::string subtitle(std::string_view database, std::string_view home,
                                   std::optional<std::int64_t> fileBytes, std::optional<std::int64_t> conversations,
                                   AppResolvedLanguage language);

// The delete confirmation's message: empty without a plan (`groups` none); the part about an
// unfinished record only with one (`unfinishedGroups`).
[[nodiscard]] std::string deletionMessage(std::optional<std::int64_t> groups, std::int64_t bytes,
                                          std::optional<std::int64_t> unfinishedGroups, AppResolvedLanguage language);
// The continue-deleting confirmation's message: empty without a record.
[[nodiscard]] std::string finishMessage(std::optional<std::int64_t> unfinishedGroups, AppResolvedLanguage language);

// The progress panel.
[[nodiscard]] std::string deletingTitle(std::int64_t conversations, AppResolvedLanguage language);
// "约 size · 已用时 t" / "About size · t elapsed"; only the time for a continued run (bytes < 1).
[[nodiscard]] std::string sizeAndTime(std::int64_t bytes, std::int64_t elapsedSeconds, AppResolvedLanguage language);

// The three steps, their state under a stage and the current step's detail line.
enum class DeletionStep : std::uint8_t { Delete = 0, Check = 1, Release = 2 };
inline constexpr std::array<DeletionStep, 3> deletionSteps{DeletionStep::Delete, DeletionStep::Check,
                                                           DeletionStep::Release};
enum class StepState : std::uint8_t { Done, Current, Pending };
[[nodiscard]] StepState stepState(DeletionStep step, const CursorChatDeletionStage& stage);
[[nodiscard]] const LocalizedText& stepTitle(DeletionStep step);
// Empty unless the step is the stage's current one.
[[nodiscard]] std::string stepDetail(DeletionStep step, const CursorChatDeletionStage& stage,
                                     AppResolvedLanguage language);
// The stage's own fraction as a whole percent, truncated toward zero.
[[nodiscard]] std::int64_t stepPercent(const CursorChatDeletionStage& stage);
// The width of a progress bar's fill: the clamped fraction of the width, at least 8.
[[nodiscard]] double progressFillWidth(double width, double fraction);

// The outcome banner.
[[nodiscard]] std::string deletedLine(std::int64_t conversations, std::int64_t freedBytes, AppResolvedLanguage language);
[[nodiscard]] std::string nowTakes(std::int64_t fileBytes, AppResolvedLanguage language);

// The unfinished banner's text.
[[nodiscard]] std::string unfinishedBody(std::int64_t groups, AppResolvedLanguage language);

}  // namespace sorvi::editorchats::CursorChatsPageTexts
