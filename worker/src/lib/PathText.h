#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::worker {

// Path helpers over raw bytes (paths need not be valid UTF-8). They never touch the disk.

// `directory` joined with `name` by one separator ("/" + "x" gives "/x", "a/" + "x" gives "a/x").
[[nodiscard]] std::string joinPath(std::string_view directory, std::string_view name);

// The components as a path split yields them: a leading "/" is one component; empty
// components (repeated or trailing separators) and "." components other than a leading one
// are dropped. "/a//b/." gives {"/", "a", "b"}; "./a" gives {".", "a"}.
[[nodiscard]] std::vector<std::string_view> pathComponents(std::string_view path);
[[nodiscard]] std::size_t componentCount(std::string_view path);

// Component-wise comparisons: "/a/" equals "/a"; "/a/b" starts with "/a"; "/ab" does not.
[[nodiscard]] bool pathEquals(std::string_view a, std::string_view b);
[[nodiscard]] bool pathStartsWith(std::string_view path, std::string_view prefix);

// The last component when it is an ordinary name (not "/", ".", ".."), else the whole path.
[[nodiscard]] std::string_view displayName(std::string_view path);

// The parent path text ("" when there is none): "/a/b" -> "/a", "/a" -> "/", "/" -> "".
[[nodiscard]] std::string_view parentPathOf(std::string_view path);

// The extension of a file name: the text after the last ".", none for a name whose only "."
// is its first character or for ".."; empty when there is none.
[[nodiscard]] std::string_view extensionOf(std::string_view name);

// A name the scans treat as hidden: valid UTF-8 that starts with ".".
[[nodiscard]] bool isHiddenName(std::string_view name);

}  // namespace sorvi::worker
