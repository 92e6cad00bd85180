/*
 * Checks how a path's spelling decides whether it is a container root and which identifiers its
 * last component yields, then how the tree on disk decides what may be removed. The first test
 * creates nothing and judges literal paths; the other two build their fixtures in a temporary
 * directory. The container test depends on its order: a tree is first judged a husk, then one
 * added file turns that answer round.
 */
#include "core/cleanup/SandboxContainer.h"

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using sorvi::testing::TempDir;

TEST(SandboxContainerTest, RecognisesManagedRootsAndBundleIdentifiers) {
    struct Case {
        std::string path;
        bool managed;
    };
    // A root lies exactly one level below the containers folder, and the path is normalised before
    // the depth is judged: "Containers/x/../com.example.app/" reduces to
    // "Containers/com.example.app" and counts, while "/Data" below it is one level too deep. Case
    // matters, so "library" fails.
    const std::vector<Case> cases = {
        {"/Users/a/Library/Containers/com.example.app", true},
        {"/Users/a/Library/Group Containers/group.com.example", true},
        {"/Users/a/Library/Containers", false},
        {"/Users/a/Library/Containers/com.example.app/Data", false},
        {"/Users/a/Library/Containers/com.example.app/.", true},
        {"/Users/a/Library/Containers/x/../com.example.app/", true},
        {"/Users/a/library/Containers/com.example.app", false},
        {"/Library/Containers", false},
        {"/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AppSandboxContainer::isManagedRoot(c.path), c.managed) << c.path;

    const std::string base = "/Users/a/Library/Containers/";
    using Ids = std::vector<std::string>;
    // Ten letters or digits before the first dot count as a prefix: the whole name comes first,
    // then the name without it.
    EXPECT_EQ(AppSandboxContainer::bundleIdentifiers(base + "ABCDE12345.com.example.tool"),
              (Ids{"ABCDE12345.com.example.tool", "com.example.tool"}));
    EXPECT_EQ(AppSandboxContainer::bundleIdentifiers("/Users/a/Library/Group Containers/group.com.example"),
              (Ids{"group.com.example"}));
    // Nine characters are too few for a prefix, so only the whole name is returned.
    EXPECT_EQ(AppSandboxContainer::bundleIdentifiers(base + "ABCDE1234.com.example"), (Ids{"ABCDE1234.com.example"}));
    // With nothing after the dot the second identifier is an empty string, which callers must
    // expect.
    EXPECT_EQ(AppSandboxContainer::bundleIdentifiers(base + "ABCDE12345."), (Ids{"ABCDE12345.", ""}));
    // The length is right here, but the hyphen rules the prefix out.
    EXPECT_EQ(AppSandboxContainer::bundleIdentifiers(base + "ABCDE-2345.com.x"), (Ids{"ABCDE-2345.com.x"}));
    EXPECT_TRUE(AppSandboxContainer::bundleIdentifiers("/Users/a/Documents/ABCDE12345.x").empty());
}

TEST(SandboxContainerTest, ListsReclaimableChildrenAndJudgesContent) {
    TempDir home{"sorvi-containers"};
    const std::string container = home / "Library/Containers/com.example.app";
    home.writeFile("Library/Containers/com.example.app/.com.apple.containermanagerd.metadata.plist", "m");
    home.writeFile("Library/Containers/com.example.app/Data/Documents/doc.txt", "d");
    home.makeDir("Library/Containers/com.example.app/Data/Library");
    home.makeSymlink(home / "Desktop", "Library/Containers/com.example.app/Data/Desktop");
    home.makeSymlink(home / "elsewhere", "Library/Containers/com.example.app/Data/linked");
    home.writeFile("Library/Containers/com.example.app/tmp.log", "t");

    // Data is opened up and its children listed in its place, even the empty Library. The metadata
    // file and both links are left out. The comparison also fixes the order.
    EXPECT_EQ(AppSandboxContainer::reclaimableChildren(container),
              (std::vector<std::string>{container + "/Data/Documents", container + "/Data/Library",
                                        container + "/tmp.log"}));
    EXPECT_TRUE(AppSandboxContainer::hasReclaimableContent(container));
    EXPECT_FALSE(AppSandboxContainer::isHusk(container));
    // The parent folder is no managed root, so it yields nothing although it holds a container.
    EXPECT_TRUE(AppSandboxContainer::reclaimableChildren(home / "Library/Containers").empty());

    // Only bookkeeping files, empty folders, user folders, links and package insides: a husk.
    const std::string husk = home / "Library/Group Containers/group.husk";
    home.writeFile("Library/Group Containers/group.husk/.com.apple.containermanagerd.metadata.plist", "m");
    home.writeFile("Library/Group Containers/group.husk/com.apple.security.plist", "s");
    home.makeDir("Library/Group Containers/group.husk/Library/Caches");
    home.writeFile("Library/Group Containers/group.husk/Downloads/big.zip", "user file");
    home.writeFile("Library/Group Containers/group.husk/Tools/Helper.app/Contents/MacOS/helper", "bin");
    home.writeFile("outside/real.txt", "r");
    // The link's target holds a real file, so a search that followed links would find content and
    // the husk check would fail.
    home.makeSymlink(home / "outside", "Library/Group Containers/group.husk/link");
    EXPECT_FALSE(AppSandboxContainer::hasReclaimableContent(husk));
    EXPECT_TRUE(AppSandboxContainer::isHusk(husk));
    // A bookkeeping name counts only as a regular file; the same name as a folder is searched.
    home.writeFile("Library/Group Containers/group.husk/com.apple.security_common.plist/inner", "x");
    EXPECT_TRUE(AppSandboxContainer::hasReclaimableContent(husk));

    EXPECT_FALSE(AppSandboxContainer::hasReclaimableContent(home / "missing"));
    // The path has the shape of a root but nothing exists there, which gives an empty list.
    EXPECT_TRUE(AppSandboxContainer::reclaimableChildren(home / "Library/Containers/missing").empty());
}

TEST(SandboxContainerTest, RecognisesWrappedApplications) {
    TempDir root{"sorvi-wrapped"};
    root.makeDir("A.app/Wrapper");
    root.writeFile("B.app/WrappedBundle", "");
    root.makeDir("C.app/Contents");
    // The entry has the right name but its target is missing, so the name alone must not be
    // enough.
    root.makeSymlink(root / "nowhere", "D.app/Wrapper");
    EXPECT_TRUE(WrappedApplication::isIOSWrapper(root / "A.app"));
    EXPECT_TRUE(WrappedApplication::isIOSWrapper(root / "B.app"));
    EXPECT_FALSE(WrappedApplication::isIOSWrapper(root / "C.app"));
    EXPECT_FALSE(WrappedApplication::isIOSWrapper(root / "D.app"));
}

}  // namespace
}  // namespace sorvi::cleanup
