#pragma once

#include <cstdint>
#include <string>

#include "core/scan-model/AppLocalization.h"

// The editor chats' own texts, in both languages. No Qt.
namespace sorvi::editorchats::CursorChatsTexts {

// The deletion task as the host shows it.
[[nodiscard]] scan::LocalizedText deletionTaskTitle();
[[nodiscard]] scan::LocalizedText deletionTaskDetail();

// A run's failure after some conversations already left the editor's lists, in the language in force.
[[nodiscard]] std::string unfinishedFailure(const std::string& message);

// A deletion that did not start because its record for finishing an interrupted run could not
// be written, with the cause, in the language in force.
[[nodiscard]] std::string recordNotSaved(const std::string& cause);

// A fraction as a whole percent, rounded: 0.185 → "19%".
[[nodiscard]] std::string percent(double fraction);
// Elapsed seconds as minutes and seconds, minutes unbounded: 75 → "1:15", 3600 → "60:00".
[[nodiscard]] std::string elapsed(std::int64_t seconds);

}  // namespace sorvi::editorchats::CursorChatsTexts
