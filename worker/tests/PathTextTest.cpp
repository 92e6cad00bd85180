/*
 * Pins down how path strings are split, compared and joined as text alone: the paths are literals
 * and nothing is created on disk. Table rows print their path when they fail.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "worker/src/lib/PathText.h"

namespace sorvi::worker {
namespace {

TEST(PathTextTest, ComponentsFollowThePathSplitRules) {
    const struct {
        std::string path;
        std::vector<std::string_view> parts;
    } cases[] = {
        {"/", {"/"}},
        {"//", {"/"}},
        {"/a//b/", {"/", "a", "b"}},
        {"/a/./b/.", {"/", "a", "b"}},
        {"./a", {".", "a"}},
        {"a/../b", {"a", "..", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pathComponents(c.path), c.parts) << c.path;
    EXPECT_TRUE(pathEquals("/a/", "/a"));
    EXPECT_TRUE(pathStartsWith("/a/b", "/a"));
    // Prefixes match by whole components: /, ab does not begin with /, a, although the text /ab
    // does begin with /a.
    EXPECT_FALSE(pathStartsWith("/ab", "/a"));
}

TEST(PathTextTest, NamesParentsAndExtensions) {
    const struct {
        std::string path;
        std::string name;
        std::string parent;
    } cases[] = {
        {"/a/b", "b", "/a"}, {"/a", "a", "/"}, {"/", "/", ""}, {"/a/b/", "b", "/a"},
        {"/a/..", "/a/..", "/a"}, {"name", "name", ""},
    };
    // A path ending in .. is displayed whole, while its parent still just drops the last
    // component; the root has an empty parent.
    for (const auto& c : cases) {
        EXPECT_EQ(displayName(c.path), c.name) << c.path;
        EXPECT_EQ(parentPathOf(c.path), c.parent) << c.path;
    }
    EXPECT_EQ(extensionOf("Setup.DMG"), "DMG");
    EXPECT_EQ(extensionOf(".hidden"), "");
    EXPECT_EQ(extensionOf(".."), "");
    EXPECT_EQ(extensionOf("a.tar.gz"), "gz");
    EXPECT_EQ(joinPath("/", "x"), "/x");
    EXPECT_EQ(joinPath("/a/", "x"), "/a/x");
}

}  // namespace
}  // namespace sorvi::worker
