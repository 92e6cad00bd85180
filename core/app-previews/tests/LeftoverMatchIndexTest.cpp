#include "core/app-previews/LeftoverMatchIndex.h"

#include <gtest/gtest.h>

#include "core/app-previews/UninstallHomeLayout.h"
#include "core/app-previews/tests/UninstallFixture.h"

namespace sorvi::apppreviews {
namespace {

UninstallApplicationCandidate leftoverCandidate(std::string path, std::string name, std::optional<std::string> bundleID) {
    return {std::move(path), "/Applications", std::move(name), std::move(bundleID), std::nullopt};
}

TEST(LeftoverMatchIndexTest, KeysOfAnItemName) {
    EXPECT_EQ(LeftoverMatchIndex::matchKeys("com.example.app.plist"),
              (std::vector<std::string>{"com.example.app.plist", "com.example.app", "com.example.app"}));
    EXPECT_EQ(LeftoverMatchIndex::matchKeys(" Com.Example.App.Agent "),
              (std::vector<std::string>{"com.example.app.agent", "com.example.app", "com.example.app.agent"}));
    EXPECT_EQ(LeftoverMatchIndex::matchKeys("example"), (std::vector<std::string>{"example"}));
    EXPECT_TRUE(LeftoverMatchIndex::matchKeys("  ").empty());
}

TEST(LeftoverMatchIndexTest, TiesItemsToOneApplicationByIdentifierThenName) {
    testing::UninstallFixture fx;
    const std::string lib = fx.home + "/Library";
    for (const char* item : {"Preferences/com.example.editor.plist", "Caches/com.example.editor/x",
                             "Saved Application State/com.example.editor.savedState/x", "Caches/com.example.editor.agent/x",
                             "Caches/com.example/x", "Caches/Twin/x", "Caches/editor/x", "Caches/Example Studio Data/x",
                             "Caches/examplestudio/x", "Caches/my-ab-data/x", "Caches/ab.cache/x", "Containers/com.example.full/Data/file",
                             "Containers/com.example.empty/.com.apple.containermanagerd.metadata.plist"}) {
        fx.dir.writeFile(std::string("home/Library/") + item, "x");
    }
    fx.dir.makeSymlink(fx.path("elsewhere"), "home/Library/Caches/com.example.editor.link");

    const std::vector<UninstallApplicationCandidate> apps = {
        leftoverCandidate("/Applications/Editor.app", "Editor", "com.example.editor"),
        leftoverCandidate("/Applications/Twin.app", "Twin", std::nullopt),
        leftoverCandidate("/Users/u/Applications/Twin.app", "Twin", std::nullopt),
        leftoverCandidate("/Applications/Other.app", "Other", "editor"),
        leftoverCandidate("/Applications/Studio.app", "Example Studio", std::nullopt),
        leftoverCandidate("/Applications/Ab.app", "ab", std::nullopt),
        leftoverCandidate("/Applications/Full.app", "Full", "com.example.full"),
        leftoverCandidate("/Applications/Empty.app", "Empty", "com.example.empty"),
        leftoverCandidate("/Applications/Nothing.app", "Nothing", "com.example.nothing"),
    };
    const auto index = LeftoverMatchIndex::build(apps, UninstallHomeLayout::designed(fx.home));

    EXPECT_EQ(index.matches("/Applications/Editor.app"),
              (std::vector<std::string>{lib + "/Caches/com.example.editor", lib + "/Caches/com.example.editor.agent",
                                        lib + "/Preferences/com.example.editor.plist",
                                        lib + "/Saved Application State/com.example.editor.savedState"}));
    // Identifier (priority 3) beats name (priority 2) for "editor".
    EXPECT_EQ(index.matches("/Applications/Other.app"), (std::vector<std::string>{lib + "/Caches/editor"}));
    // A whole-token match in the second pass; a run-together name is not a token.
    EXPECT_EQ(index.matches("/Applications/Studio.app"), (std::vector<std::string>{lib + "/Caches/Example Studio Data"}));
    EXPECT_EQ(index.matches("/Applications/Full.app/"), (std::vector<std::string>{lib + "/Containers/com.example.full"}));
    EXPECT_TRUE(index.matches("/Applications/Twin.app").empty());
    // A two-character key matches only by the first four tests ("ab." prefix), never as a token.
    EXPECT_EQ(index.matches("/Applications/Ab.app"), (std::vector<std::string>{lib + "/Caches/ab.cache"}));
    EXPECT_TRUE(index.matches("/Applications/Nothing.app").empty());
    EXPECT_TRUE(index.matchesByAppPath().contains("/Applications/Nothing.app"));
    EXPECT_TRUE(index.matches("/Applications/Unknown.app").empty());

    // Ties, two-part names, short keys and run-together names stay unmatched; links and empty
    // containers are never listed at all.
    EXPECT_EQ(index.unmatchedPaths(),
              (std::vector<std::string>{lib + "/Caches/Twin", lib + "/Caches/com.example", lib + "/Caches/examplestudio",
                                        lib + "/Caches/my-ab-data"}));
}

}  // namespace
}  // namespace sorvi::apppreviews
