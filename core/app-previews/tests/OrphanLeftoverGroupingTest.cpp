/*
 * Pins how file names left in a library are judged and grouped by identifier. A table runs each
 * name through both the plausibility check and the key function, because a name gets a key even
 * when it is rejected. The second test passes whole paths to `make`, which has to filter by the
 * last path part, merge paths with equal keys and order the result.
 */
#include "core/app-previews/OrphanLeftoverGrouping.h"

#include <gtest/gtest.h>

namespace sorvi::apppreviews {
namespace {

TEST(OrphanLeftoverGroupingTest, PlausibleNamesAndTheirKeys) {
    struct Case {
        std::string name;
        bool plausible;
        std::string key;
    };
    // Expected keys are lower case and at most three dotted parts long: "com.example.editor.sync"
    // gives "com.example.editor". Empty parts are skipped, so "com.example.a..b" gives
    // "com.example.a". The pair "com.apple" and "com.applesauce.app" shows that the vendor is
    // compared as a whole part, not as a text prefix.
    const std::vector<Case> cases = {
        {"com.example.editor.plist", true, "com.example.editor"},
        {"com.example.editor.sync", true, "com.example.editor"},
        {"com.example.savedState", true, "com.example"},
        {"Com.Example.Tool", true, "com.example.tool"},
        {"com.apple.Safari", false, "com.apple.safari"},
        {"group.com.apple.notes", false, "group.com.apple"},
        {"com.apple", false, "com.apple"},
        {"com.applesauce.app", true, "com.applesauce.app"},
        {"ABCDE12345.com.example.shared", false, "abcde12345.com.example"},
        {"abcde12345.com.example.shared", true, "abcde12345.com.example"},
        {"ABCDEFGHIJ.com.example", true, "abcdefghij.com.example"},
        {"Preferences", false, "preferences"},
        {"x.plist", false, "x"},
        {"example.tool", true, "example.tool"},
        {"com.example.a..b", true, "com.example.a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrphanLeftoverGrouping::isPlausibleOrphanName(c.name), c.plausible) << c.name;
        EXPECT_EQ(OrphanLeftoverGrouping::groupingKey(c.name), c.key) << c.name;
    }
}

TEST(OrphanLeftoverGroupingTest, GroupsOrderedByKeyWithPathsOrderedWithin) {
    const auto groups = OrphanLeftoverGrouping::make({"/Users/u/Library/Preferences/com.x.y.plist",
                                                      "/Users/u/Library/Caches/com.b.x", "/Users/u/Library/Caches/com.x.y",
                                                      "/Users/u/Library/Caches/com.apple.Music", "/Users/u/Library/Logs/Logs",
                                                      "/Users/u/Library/Caches/com.a.y"});
    // Six paths become three groups: "com.apple.Music" and "Logs" are dropped, and the two
    // "com.x.y" paths share one key once ".plist" is gone.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].key, "com.a.y");
    EXPECT_EQ(groups[1].key, "com.b.x");
    EXPECT_EQ(groups[2], OrphanLeftoverGroup::make("com.x.y", "com.x.y",
                                                   {"/Users/u/Library/Caches/com.x.y",
                                                    "/Users/u/Library/Preferences/com.x.y.plist"}));
    EXPECT_EQ(groups[2].paths.front(), "/Users/u/Library/Caches/com.x.y");
    EXPECT_TRUE(OrphanLeftoverGrouping::make({"/a/Preferences", "/a/com.apple.x"}).empty());
}

}  // namespace
}  // namespace sorvi::apppreviews
