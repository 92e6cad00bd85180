#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::platform {

// The folders every desktop names for the user's own files. `Videos` is the folder a Mac
// calls "Movies"; `PublicShare` is the shared "Public" folder; `Templates` (the file manager's
// new-document templates) has no Mac counterpart.
enum class UserFolder { Music, Videos, Pictures, Documents, Downloads, Desktop, Templates, PublicShare };
inline constexpr std::size_t kUserFolderCount = 8;

// The user folders named in a user-dirs file ("XDG_MUSIC_DIR=\"$HOME/Musik\""), standardised
// and indexed by UserFolder; an entry the text does not name (or names badly: not quoted, not
// "$HOME/..." or absolute) is std::nullopt. A value equal to the home folder is kept as is:
// the caller decides what a switched-off folder means.
[[nodiscard]] std::vector<std::optional<std::string>> parseUserDirs(std::string_view text, std::string_view home);

// The largest user-dirs file read: a real one holds about ten short lines.
inline constexpr std::size_t kUserDirsMaxBytes = 64 * 1024;

// The text of "<configHome>/user-dirs.dirs"; empty when the file is missing or unreadable. A final
// symbolic link is followed, but only a regular file of at most kUserDirsMaxBytes is read: a FIFO,
// a device (a link to /dev/zero) or a larger file is refused at once, without blocking, and the
// caller's defaults apply. A refusal is named in one line on standard error, once per process for
// the same file and cause, however many parts of the run read the file. Thread-safe.
[[nodiscard]] std::string readUserDirsFile(std::string_view configHome);

}  // namespace sorvi::platform
