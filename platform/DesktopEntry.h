#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Result.h"

namespace sorvi::platform {

// A freedesktop.org desktop entry (".desktop" file: applications, autostart entries), read by
// GLib's key-file parser so that groups, escapes ("\s", "\n", "\\"), localised keys
// ("Name[zh_CN]") and booleans follow the desktop-entry rules exactly. This is the project's one
// reader of such files; callers never split lines themselves.
//
// A parsed entry is a value owned by one thread at a time (move-only: GLib's key file is not
// shared between threads). Lookups never fail outward: a missing group or key, or a value of
// the wrong type, is std::nullopt.
class DesktopEntry {
public:
    static constexpr std::string_view kMainGroup = "Desktop Entry";
    // Entries larger than this are refused (EFBIG): real ones are a few kilobytes.
    static constexpr std::size_t kMaxBytes = 256u * 1024u;

    DesktopEntry(DesktopEntry&&) noexcept;
    DesktopEntry& operator=(DesktopEntry&&) noexcept;
    ~DesktopEntry();

    // Parses the text of an entry; fails (operation "parse", EINVAL) on text that is not a key
    // file or on a file without the main group "[Desktop Entry]".
    [[nodiscard]] static Result<DesktopEntry> parse(std::string_view text);
    // Reads and parses the regular file at `path` (at most kMaxBytes). A final symbolic link is
    // refused unless `finalLink` is Follow; FIFOs and devices are never opened for reading.
    [[nodiscard]] static Result<DesktopEntry> readFile(const std::string& path, FinalLink finalLink = FinalLink::Refuse);

    [[nodiscard]] bool hasGroup(std::string_view group) const;
    [[nodiscard]] bool hasKey(std::string_view key, std::string_view group = kMainGroup) const;
    // The unescaped string value.
    [[nodiscard]] std::optional<std::string> string(std::string_view key, std::string_view group = kMainGroup) const;
    // The value localised for `locale` ("zh_CN" tries "Name[zh_CN]", then "Name[zh]", then
    // "Name"), by the desktop-entry matching rules.
    [[nodiscard]] std::optional<std::string> localeString(std::string_view key, std::string_view locale,
                                                          std::string_view group = kMainGroup) const;
    // "true" or "false"; anything else is std::nullopt.
    [[nodiscard]] std::optional<bool> boolean(std::string_view key, std::string_view group = kMainGroup) const;
    // The "Exec" value of the main group split into its arguments (splitDesktopExec).
    [[nodiscard]] std::optional<std::vector<std::string>> execArguments() const;
    // The program the "Exec" command runs (desktopExecProgram of its arguments).
    [[nodiscard]] std::optional<std::string> execProgram() const;

    // Changes for writing back: set a boolean key, remove a key (no error when it is absent).
    void setBoolean(std::string_view key, bool value, std::string_view group = kMainGroup);
    void removeKey(std::string_view key, std::string_view group = kMainGroup);
    // The entry as text, comments and the order of keys kept.
    [[nodiscard]] std::string text() const;

private:
    struct KeyFile;
    explicit DesktopEntry(std::unique_ptr<KeyFile> keyFile);
    std::unique_ptr<KeyFile> m_keyFile;
};

// Splits an (already unescaped) "Exec" value by the desktop-entry rules: arguments separated by
// spaces; an argument in double quotes may hold spaces, and inside quotes a backslash escapes
// '"', '`', '$' and '\'. Field codes ("%f", "%U", "%i", ...) standing alone are dropped, "%%"
// becomes "%". std::nullopt for an unclosed quote or an empty command.
[[nodiscard]] std::optional<std::vector<std::string>> splitDesktopExec(std::string_view exec);

// The program a command split by splitDesktopExec runs, as written there (a path or a bare name).
// A command that only hands its program on is looked through: "env" with its options and
// NAME=VALUE assignments ("env A=1 /opt/app" runs "/opt/app"), and a shell (sh, bash, dash, zsh,
// ksh, mksh) given a command string with -c, whose first simple command is read by the shell's
// quoting rules, past its assignments and an "exec" ("sh -c 'exec \"/opt/my app\" --x; true'"
// runs "/opt/my app"); a shell given a script runs the script. std::nullopt when the program is
// not known from the text alone: an option of env or of the shell this does not know, a word
// with an expansion ("$HOME/app", "`which app`"), a shell without command or script, or wrappers
// nested deeper than a few levels. Never "env" or a shell itself.
[[nodiscard]] std::optional<std::string> desktopExecProgram(const std::vector<std::string>& arguments);

}  // namespace sorvi::platform
