#include "core/cleanup/AllowedRootIndex.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Paths.h"

namespace sorvi::cleanup {
namespace {

using namespace std::string_literals;

// What a pass over the roots in their order answers: the first root the path is within and
// `accept` takes.
std::optional<std::size_t> linearFirst(const std::vector<std::string>& roots, std::string_view path,
                                       const std::function<bool(std::size_t)>& accept = {}) {
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (platform::isWithin(path, roots[i]) && (!accept || accept(i))) return i;
    }
    return std::nullopt;
}

TEST(AllowedRootIndexTest, FindsTheRootAPassInOrderFinds) {
    struct Case {
        std::vector<std::string> roots;
        std::string path;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        // Component by component: a sibling whose name starts with the root's is not inside it.
        {{"/a/b"}, "/a/bc", std::nullopt},
        {{"/a/b"}, "/a/bc/d", std::nullopt},
        {{"/a/bc", "/a/b"}, "/a/b/c", 1},
        {{"/a/b"}, "/a/b", 0},
        {{"/a/b"}, "/a", std::nullopt},
        // Nested roots: the first in the list's order, outer or inner.
        {{"/a", "/a/b"}, "/a/b/c", 0},
        {{"/a/b", "/a"}, "/a/b/c", 0},
        {{"/a/b/c", "/x", "/a"}, "/a/b/c/d", 0},
        {{"/x", "/a", "/a/b/c"}, "/a/b/c/d", 1},
        // Spellings: trailing and repeated slashes, "." and "..", in roots and paths alike.
        {{"/a/b/"}, "/a/b/c", 0},
        {{"/a//b"}, "/a/b/c", 0},
        {{"/a/./x/../b"}, "/a/b", 0},
        {{"/a/b"}, "/a/b/", 0},
        {{"/a/b"}, "//a///b/c/", 0},
        {{"/a/b"}, "/a/b/../bc", std::nullopt},
        {{"/z", "/a/b/", "/a/b"}, "/a/b/c", 1},
        // The root of the file system holds every absolute path.
        {{"/a/b", "/"}, "/q", 1},
        {{"/a/b", "/"}, "/a/b/c", 0},
        {{"/"}, "/", 0},
        // Names that are not UTF-8 are bytes like any other.
        {{"/h/\xff\xfe"}, "/h/\xff\xfe/x", 0},
        {{"/h/\xff"}, "/h/\xff\xfe", std::nullopt},
        {{"/h/\xc3"}, "/h/\xc3\xa9/x", std::nullopt},
        // Not valid absolute paths: they match nothing, and nothing lies in them.
        {{"a/b", "", "/a"}, "/a/b", 2},
        {{"/a"}, "a/b", std::nullopt},
        {{"/a"}, "", std::nullopt},
        {{"/a"}, "/a/b\0c"s, std::nullopt},
        {{"/a\0b"s, "/a"}, "/a/b", 1},
        {{}, "/a", std::nullopt},
    };
    for (const Case& c : cases) {
        const AllowedRootIndex index(c.roots);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(linearFirst(c.roots, c.path), c.expected);
        EXPECT_EQ(index.first(c.path), c.expected);
    }
}

// Every path of up to four components over names chosen to collide (a name and one it
// starts, ".", "..", non-UTF-8 bytes), with and without a trailing slash, against nested,
// repeated and sibling roots in two orders: the index answers as the pass in order, with and
// without a condition on the root (the one removals are grouped by: strictly below it).
TEST(AllowedRootIndexTest, AgreesWithThePassInOrderOnEveryPathOfASmallAlphabet) {
    const std::vector<std::string> names = {"a", "ab", "b", ".", "..", "\xff"};
    std::vector<std::string> paths = {"/", "", "//"};
    std::vector<std::string> layer = {""};
    for (int depth = 1; depth <= 4; ++depth) {
        std::vector<std::string> next;
        for (const std::string& base : layer) {
            for (const std::string& name : names) next.push_back(base + "/" + name);
        }
        for (const std::string& path : next) {
            paths.push_back(path);
            paths.push_back(path + "/");
        }
        layer = std::move(next);
    }
    std::vector<std::string> roots = {"/a/ab", "/a", "/a/ab/", "/ab", "/a/a/a", "/\xff/a", "/b/..", "//a//b", "/a/b/a"};
    for (int order = 0; order < 2; ++order) {
        const AllowedRootIndex index(roots);
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            ASSERT_EQ(index.first(path), linearFirst(roots, path));
            const auto strictlyBelow = [&](std::size_t i) { return path.size() > roots[i].size() + 1; };
            ASSERT_EQ(index.firstWhere(path, strictlyBelow), linearFirst(roots, path, strictlyBelow));
        }
        std::reverse(roots.begin(), roots.end());
        roots.push_back("/");
    }
}

}  // namespace
}  // namespace sorvi::cleanup
