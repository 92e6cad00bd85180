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
// This is the one style of a cause in every message, in both languages: a path below the home
// folder is written from it on ("~/.config/sorvi/x"), as every page names places; English keeps
// the rest of the message as it is. Chinese translates the operation and the reason it knows
// and keeps paths and names as they are; a reason it does not know stays whole behind "系统信息："
// so a reader sees why it is not in Chinese. A message already in Chinese (one of our own texts
// passed along) or without words stays as it is. A message that names the system's cause is
// never written with the raw description: it goes through here. Thread-safe.
struct SystemMessageText {
    SystemMessageText() = delete;

    [[nodiscard]] static std::string in(std::string_view message, AppResolvedLanguage language);
    // The message in both languages.
    [[nodiscard]] static LocalizedText localized(std::string_view message);

    // The home folder whose paths messages write as "~/…": the application sets the run's home
    // once at start; empty (the default) keeps every path whole. Tests set a fixture's home.
    static void setHomeFolder(std::string home);
    [[nodiscard]] static std::string homeFolder();
    // `message` with each path at or below `home` written from "~" on. A path that only begins
    // with the same letters ("/home/u2" for "/home/u") or holds the home further in
    // ("/mnt/home/u") is kept whole. Pure.
    [[nodiscard]] static std::string homeRelative(std::string_view message, std::string_view home);
    // A path as messages write it: from "~" on below the home folder, else whole.
    [[nodiscard]] static std::string place(std::string_view path);
};

}  // namespace sorvi::scan
