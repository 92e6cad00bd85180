#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace sorvi::platform {

// Lexical path handling. Every function here works on the bytes of the path only: it never
// touches the disk, never resolves symbolic links and never normalises Unicode (two spellings
// of one name are two different folders, as the file system sees them).

// The one standard form of an absolute path: repeated slashes collapse, "." components go,
// ".." removes the component before it ("/.." stays "/"), and there is no trailing slash
// except for the root itself. A path that is empty, relative (does not start with "/") or
// contains a NUL byte is not a usable path: the result is then the empty string, which no
// caller can mistake for a real location.
[[nodiscard]] std::string standardizePath(std::string_view path);

// True when `path` is `root` or lies below it, compared component by component on the
// standardised forms ("/a/bc" is not within "/a/b"). False when either is not a valid
// absolute path.
[[nodiscard]] bool isWithin(std::string_view path, std::string_view root);

// Like isWithin, but `path` equal to `root` does not count.
[[nodiscard]] bool isStrictlyWithin(std::string_view path, std::string_view root);

// True when `path` is a usable path already in the standard form (non-empty and
// standardizePath(path) == path), found without building that form.
[[nodiscard]] bool isStandardPath(std::string_view path) noexcept;

// isWithin for two paths known to be in the standard form (isStandardPath): the same answer,
// without checking or copying either, for callers that test one path against many folders.
[[nodiscard]] bool isWithinStandard(std::string_view standardPath, std::string_view standardRoot) noexcept;

// The last component of the standardised path ("/a/b/" -> "b"); "" for "/" and for an
// invalid path. For locating an entry in its parent folder.
[[nodiscard]] std::string lastComponent(std::string_view path);

// The last component of a path as written, for names shown or matched: trailing "/" are
// ignored ("/a/b/" -> "b"), a text without "/" is its own name ("ls"), the root names itself
// ("/" -> "/"), "" stays "". Lexical only: "." and ".." are not resolved. A view into `path`.
[[nodiscard]] std::string_view lastPathComponent(std::string_view path) noexcept;

// The standardised parent ("/a/b" -> "/a", "/a" -> "/"); "/" for "/"; "" for an invalid path.
[[nodiscard]] std::string parentPath(std::string_view path);

// Appends one component to a standardised base. Returns "" when the base is invalid or when
// `name` is not a single component (empty, ".", "..", or containing "/" or NUL), so that a
// name coming from outside can never climb out of `base`.
[[nodiscard]] std::string appendComponent(std::string_view base, std::string_view name);

// Strict UTF-8: no overlong forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view text) noexcept;

// Looks up one environment variable; std::nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The real process environment (getenv). Not thread-safe against concurrent setenv.
[[nodiscard]] Environment processEnvironment();

// The per-user base folders, resolved from the environment the way the freedesktop.org
// base-directory rules say: an XDG_* variable that is unset, empty or relative is ignored
// and its default below $HOME is used. All paths are standardised.
struct UserFolders {
    std::string home;
    std::string dataHome;    // $XDG_DATA_HOME or ~/.local/share
    std::string cacheHome;   // $XDG_CACHE_HOME or ~/.cache
    std::string configHome;  // $XDG_CONFIG_HOME or ~/.config
    // $XDG_STATE_HOME or ~/.local/state. Last and defaulted, so folders listed without it
    // stay valid; empty there means "~/.local/state" to its readers.
    std::string stateHome = {};

    // dataHome + "/Sorvi": where the application keeps its own files.
    [[nodiscard]] std::string applicationData() const;
    // cacheHome + "/Sorvi"
    [[nodiscard]] std::string caches() const;

    // Fails when $HOME is unset, empty or not absolute: without a home folder there is no
    // safe default for any of the others.
    [[nodiscard]] static Result<UserFolders> fromEnvironment(const Environment& environment);
};

}  // namespace sorvi::platform
