#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // A cause that names the entry it concerns, as a removal stores it: the entry's whole path
    // and the reason ("/home/u/.cache/app/data.bin: Permission denied"), the reason being an
    // errno text, a receipt's fixed reason or another cause. Stored so, it reads in either
    // language through `in` (the path from "~" on, the reason translated) and the entry can be
    // named apart (entryCauseOf). A reason that already names its entry, or that concerns no
    // entry (the cleanup plan store's statements), is kept as it is.
    [[nodiscard]] static std::string entryCause(std::string_view path, std::string_view reason);
    // The cause of a folder of which `count` entries could not be removed, the first at `path`
    // for `reason`: "3 entries inside could not be removed; first: <entryCause>" ("1 entry …");
    // the entry's cause alone for a count below 1.
    [[nodiscard]] static std::string entriesInsideCause(std::int64_t count, std::string_view path,
                                                        std::string_view reason);
    struct EntryCause {
        std::string path;    // as stored: whole, or from "~" on
        std::string reason;  // as stored: read it through `in`
        // How many entries of a folder could not be removed, when the cause counts them; 0 when
        // it names one entry alone.
        std::int64_t entriesInside = 0;
    };
    // The system calls' names this rule writes in words in both languages ("unlinkat" reads
    // "remove" / "删除"): no line a person reads names one.
    [[nodiscard]] static std::vector<std::string_view> systemCallNames();

    // The entry a cause names and its reason; nothing for a cause that names no entry (an
    // errno text alone, a fixed reason, an operation's description).
    [[nodiscard]] static std::optional<EntryCause> entryCauseOf(std::string_view message);

    // The cause of a change to a file or folder the system refused, told by what a person can do
    // about it rather than by the step that failed. `message` is an operation's description
    // ("open lock file /home/u/.config/Sorvi/settings.json.lock: Permission denied"); a refusal
    // for want of permission reads "your account may not change ~/.config/Sorvi" (the folder of
    // the entry; "read" for a step that only reads), a read-only or full disk, a spent quota and
    // a folder where a file belongs are said so, in both languages. Any other cause reads as
    // `localized` gives it.
    [[nodiscard]] static LocalizedText refusedChange(std::string_view message);
};

}  // namespace sorvi::scan
