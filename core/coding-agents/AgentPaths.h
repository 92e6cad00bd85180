#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/coding-agents/CodingAgent.h"
#include "platform/HomeLayout.h"

// The path operations every coding-agent rule works with. Paths are absolute path strings.
// None of them writes or reports an error: a folder that cannot be read contributes nothing.
// Symbolic links are never followed or returned, and ".DS_Store" is never returned as an entry.
// All are synchronous, share no state and may run on several threads at once.
namespace sorvi::codingagents::AgentPaths {

// Where a location that the catalogue names relative to the home folder lives on this system,
// as the home layout says: each place is `base` + "/" + `relative`, where only `relative` may
// hold pattern components and is expanded (and link-checked) component by component. Places
// inside the home folder are expanded from the home folder, others from "/". No place: this
// system keeps no such data, which callers treat like a folder that does not exist. Every
// home-relative location of the module is resolved here and nowhere else.
struct Location {
    std::string base;
    std::string relative;
};
[[nodiscard]] std::vector<Location> locate(const platform::HomeLayout& layout, std::string_view relative);

// The places as plain paths (no pattern expansion), standardised.
[[nodiscard]] std::vector<std::string> locatePaths(const platform::HomeLayout& layout, std::string_view relative);

// The agent's root folders that exist and are not symbolic links, in the order of its roots.
[[nodiscard]] std::vector<std::string> existingRoots(const CodingAgent& agent, const platform::HomeLayout& layout);

// The entries of a folder (hidden ones included, ".DS_Store" and links left out), standardised
// and sorted by path. Empty for a missing folder, a file or an unreadable folder.
[[nodiscard]] std::vector<std::string> children(const std::string& folder);

// The existing paths matching a "/"-separated pattern below `base`: a component holding "*" or
// "?" is matched against folder entries with fnmatch (no flags, so a leading "." matches too);
// any other component is literal and must exist and not be a link. Empty pieces are ignored;
// the empty pattern gives the base. Sorted by path.
[[nodiscard]] std::vector<std::string> expand(std::string_view pattern, const std::string& base);

// expand() of a home-relative pattern at its places on this system (see locate), all matches
// sorted by path.
[[nodiscard]] std::vector<std::string> expandInHome(std::string_view pattern, const platform::HomeLayout& layout);

// The input without the paths that lie strictly inside another path of the input; order kept,
// equal paths both stay. Lexical only.
[[nodiscard]] std::vector<std::string> outermost(const std::vector<std::string>& paths);

// The deepest folder holding all the paths: "/" for none, else starting at the first path's
// parent and climbing until every further path lies inside it.
[[nodiscard]] std::string commonFolder(const std::vector<std::string>& paths);

// True when `path` lies strictly below `folder` ("/a/b" below "/a", not "/ab").
[[nodiscard]] bool isStrictlyInside(std::string_view path, std::string_view folder);

}  // namespace sorvi::codingagents::AgentPaths
