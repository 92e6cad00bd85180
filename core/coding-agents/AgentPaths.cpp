/*
 * Resolves home-relative names to places on disk, lists and matches folder entries, and compares
 * paths by their text. Patterns flow from locate, which picks a base, to expand, which goes down
 * one component at a time and drops links at each step. That is why the base is kept apart from
 * the relative part: only components below the base are checked for being links. The functions
 * keep no state, so each call sees the disk as it is at that moment.
 */
#include "core/coding-agents/AgentPaths.h"

#include <algorithm>

#include <fnmatch.h>

#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::AgentPaths {
namespace {

// lstat describes the link itself and not its target, so a link is refused even when its target
// exists. Links among the parent folders are not noticed here.
bool isLinkFreeEntry(const std::string& path) {
    auto stat = platform::lstatPath(path);
    return stat && !stat->isSymbolicLink();
}

// The pieces are views into `pattern`, which must outlive them. "a//b/" gives "a" and "b".
std::vector<std::string_view> splitPattern(std::string_view pattern) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= pattern.size()) {
        // Without a further slash, min turns npos into the text's end; `start` then passes the
        // size and the loop ends.
        const std::size_t slash = std::min(pattern.find('/', start), pattern.size());
        if (slash > start) pieces.push_back(pattern.substr(start, slash - start));
        start = slash + 1;
    }
    return pieces;
}

}  // namespace

std::vector<Location> locate(const platform::HomeLayout& layout, std::string_view relative) {
    const std::string& home = layout.home();
    std::vector<Location> locations;
    for (const auto& place : layout.locate(relative)) {
        // The size test keeps a home of "/" out of this branch, where skipping home.size() + 1
        // characters would cut into the name: "/a" would become empty. With home "/home/u",
        // "/home/u/x/logs" gives "x/logs".
        if (home.size() > 1 && AgentPaths::isStrictlyInside(place, home)) {
            locations.push_back({home, place.substr(home.size() + 1)});
        } else if (!place.empty() && place.front() == '/') {
            locations.push_back({"/", place.substr(1)});
        }
    }
    return locations;
}

std::vector<std::string> locatePaths(const platform::HomeLayout& layout, std::string_view relative) {
    std::vector<std::string> paths;
    for (const auto& place : layout.locate(relative)) {
        std::string path = platform::standardizePath(place);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<std::string> existingRoots(const CodingAgent& agent, const platform::HomeLayout& layout) {
    std::vector<std::string> roots;
    for (const auto& root : agent.roots) {
        for (auto& path : locatePaths(layout, root)) {
            if (isLinkFreeEntry(path)) roots.push_back(std::move(path));
        }
    }
    return roots;
}

std::vector<std::string> children(const std::string& folder) {
    auto names = platform::listDirectoryNames(folder);
    if (!names) return {};
    std::vector<std::string> result;
    for (const auto& name : *names) {
        if (name == ".DS_Store") continue;
        std::string joined = folder;
        joined.push_back('/');
        joined.append(name);
        const std::string path = platform::standardizePath(joined);
        if (!path.empty() && isLinkFreeEntry(path)) result.push_back(path);
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::string> expand(std::string_view pattern, const std::string& base) {
    std::vector<std::string> current{platform::standardizePath(base)};
    for (const std::string_view piece : splitPattern(pattern)) {
        const std::string component(piece);
        const bool wildcard = component.find_first_of("*?") != std::string::npos;
        std::vector<std::string> next;
        for (const auto& folder : current) {
            if (wildcard) {
                for (auto& entry : children(folder)) {
                    const std::string name = platform::lastComponent(entry);
                    // Only the entry's own name is matched, so "*" cannot reach across a slash.
                    if (::fnmatch(component.c_str(), name.c_str(), 0) == 0) next.push_back(std::move(entry));
                }
            } else {
                std::string candidate = folder;
                // A base of "/" already ends in a slash; a second one would give "//name".
                if (candidate.back() != '/') candidate.push_back('/');
                candidate.append(component);
                if (isLinkFreeEntry(candidate)) next.push_back(std::move(candidate));
            }
        }
        current = std::move(next);
        if (current.empty()) return {};
    }
    // Sorted parents do not guarantee sorted results: "/a" comes before "/a-b", yet "/a-b/x" comes
    // before "/a/x", since "-" sorts below "/".
    std::stable_sort(current.begin(), current.end());
    return current;
}

std::vector<std::string> expandInHome(std::string_view pattern, const platform::HomeLayout& layout) {
    std::vector<std::string> matches;
    for (const auto& location : locate(layout, pattern)) {
        for (auto& match : expand(location.relative, location.base)) matches.push_back(std::move(match));
    }
    std::stable_sort(matches.begin(), matches.end());
    return matches;
}

bool isStrictlyInside(std::string_view path, std::string_view folder) { return platform::isStrictlyWithin(path, folder); }

// Compares every pair, so the cost grows with the square of the input.
std::vector<std::string> outermost(const std::vector<std::string>& paths) {
    std::vector<std::string> result;
    for (const auto& path : paths) {
        const bool nested = std::any_of(paths.begin(), paths.end(), [&](const std::string& other) {
            return platform::isStrictlyWithin(path, other);
        });
        if (!nested) result.push_back(path);
    }
    return result;
}

// "/a/b/c" and "/a/d" start at "/a/b" and climb once to "/a". A path equal to the candidate is
// accepted too, so the result can be one of the inputs: "/a/b/c" and "/a/b" give "/a/b".
std::string commonFolder(const std::vector<std::string>& paths) {
    if (paths.empty()) return "/";
    std::string candidate = platform::parentPath(paths.front());
    if (candidate.empty()) candidate.assign(1, '/');
    for (std::size_t i = 1; i < paths.size(); ++i) {
        while (candidate != "/" && paths[i] != candidate && !isStrictlyInside(paths[i], candidate)) {
            candidate = platform::parentPath(candidate);
        }
    }
    return candidate;
}

}  // namespace sorvi::codingagents::AgentPaths
