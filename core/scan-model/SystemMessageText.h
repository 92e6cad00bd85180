#pragma once

#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::scan {

// A message that comes from the system or from the removal layer rather than from a text table:
// an errno text ("Permission denied"), a platform::Error description ("open /x: Permission
// denied", "resolve program flatpak: not found in the trusted folders") or a fixed reason of a
// receipt ("changed since scan"). Such messages are written in English; wherever one is shown
// (a receipt's example, a task's problem, an alert) it goes through here first.
//
// English keeps the message as it is. Chinese translates the operation and the reason it knows
// and keeps paths and names as they are; a reason it does not know stays whole behind "系统信息："
// so a reader sees why it is not in Chinese. A message already in Chinese (one of our own texts
// passed along) or without words stays as it is. Pure; thread-safe.
struct SystemMessageText {
    SystemMessageText() = delete;

    [[nodiscard]] static std::string in(std::string_view message, AppResolvedLanguage language);
    // The message in both languages.
    [[nodiscard]] static LocalizedText localized(std::string_view message);
};

}  // namespace sorvi::scan
