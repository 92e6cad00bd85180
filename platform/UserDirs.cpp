/*
 * Reads the user-dirs text from a configuration folder and turns such text into folder paths.
 * readUserDirsFile gives the text, or an empty string on failure. parseUserDirs splits text into
 * lines, looks each key up in a fixed table and hands the quoted part to userDirsValue, which
 * unquotes it and expands $HOME. The only state kept between calls is the set of refusals already
 * logged, guarded by a mutex.
 */
#include "platform/UserDirs.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace sorvi::platform {

namespace {

struct UserDirsKey {
    UserFolder folder;
    std::string_view key;  // the user-dirs variable
};

// Each row carries its own enum value, so the row order does not matter. A new folder needs both a
// higher kUserFolderCount and a row here: a row left out would be zero-initialised to Music with
// an empty key.
constexpr std::array<UserDirsKey, kUserFolderCount> kUserDirsKeys{{
    {UserFolder::Music, "XDG_MUSIC_DIR"},
    {UserFolder::Videos, "XDG_VIDEOS_DIR"},
    {UserFolder::Pictures, "XDG_PICTURES_DIR"},
    {UserFolder::Documents, "XDG_DOCUMENTS_DIR"},
    {UserFolder::Downloads, "XDG_DOWNLOAD_DIR"},
    {UserFolder::Desktop, "XDG_DESKTOP_DIR"},
    {UserFolder::Templates, "XDG_TEMPLATES_DIR"},
    {UserFolder::PublicShare, "XDG_PUBLICSHARE_DIR"},
}};

// The unescaped value of a user-dirs line's quoted text; std::nullopt when malformed.
std::optional<std::string> userDirsValue(std::string_view quoted, std::string_view home) {
    if (quoted.size() < 2 || quoted.front() != '"') return std::nullopt;
    std::string value;
    std::size_t i = 1;
    bool closed = false;
    for (; i < quoted.size(); ++i) {
        const char c = quoted[i];
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value: "a\"b" gives a"b.
        if (c == '\\' && i + 1 < quoted.size()) {
            value.push_back(quoted[++i]);
        } else if (c == '"') {
            closed = true;
            ++i;
            break;
        } else {
            value.push_back(c);
        }
    }
    if (!closed) return std::nullopt;
    while (i < quoted.size() && (quoted[i] == ' ' || quoted[i] == '\t')) ++i;
    // After the closing quote only blanks or a # comment may follow; other trailing text makes the
    // whole value malformed.
    if (i != quoted.size() && quoted[i] != '#') return std::nullopt;

    constexpr std::string_view kHome = "$HOME";
    std::string path;
    // $HOME counts only when it is the whole value or a slash follows. With home /home/u,
    // "$HOME/Musik" gives /home/u/Musik, while "$HOMER/x" is refused because it is not absolute
    // either.
    if (value.compare(0, kHome.size(), kHome) == 0 && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
        path = std::string(home) + value.substr(kHome.size());
    } else if (!value.empty() && value.front() == '/') {
        path = value;
    } else {
        return std::nullopt;
    }
    std::string standard = standardizePath(path);
    if (standard.empty()) return std::nullopt;
    return standard;
}

// True the first time this process is told of `what`: the same refusal (the same file, the same
// cause) is named once in the log however many parts of the run read the file.
bool firstTimeTold(const std::string& what) {
    static std::mutex guard;
    static std::set<std::string> told;
    const std::lock_guard lock(guard);
    // insert reports true in second only when the text was not in the set yet.
    return told.insert(what).second;
}

}  // namespace

std::vector<std::optional<std::string>> parseUserDirs(std::string_view text, std::string_view home) {
    std::vector<std::optional<std::string>> folders(kUserFolderCount);
    const std::string standardHome = standardizePath(home);
    // Without a usable home folder every entry stays empty, even for lines with absolute paths.
    if (standardHome.empty()) return folders;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // For a last line without a newline this moves start past the end of the text, which ends
        // the loop.
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // The key is not trimmed, so a blank before the equals sign keeps the line from matching.
        const std::string_view key = line.substr(0, equals);
        for (const UserDirsKey& name : kUserDirsKeys) {
            if (name.key != key) continue;
            // Of several lines for one folder the last well-formed one wins; a malformed line
            // leaves an earlier value in place.
            if (std::optional<std::string> value = userDirsValue(line.substr(equals + 1), standardHome)) {
                folders[static_cast<std::size_t>(name.folder)] = std::move(value);
            }
        }
    }
    return folders;
}

std::string readUserDirsFile(std::string_view configHome) {
    if (configHome.empty()) return {};
    const std::string path = appendComponent(configHome, "user-dirs.dirs");
    // A final link is followed (dotfile managers keep the file elsewhere); what it leads to must
    // still be a small regular file, opened without blocking.
    Result<std::string> text = readFileLimited(path, kUserDirsMaxBytes, FinalLink::Follow);
    if (text) return std::move(text).value();
    // A missing file is passed over silently; other failures are logged.
    if (text.error().code != ENOENT) {
        const std::string cause = text.error().describe();
        if (firstTimeTold(path + "\n" + cause)) {
            std::fprintf(stderr, "Sorvi: the user folders file is ignored (%s); the default folders are used\n",
                         cause.c_str());
        }
    }
    return {};
}

}  // namespace sorvi::platform
