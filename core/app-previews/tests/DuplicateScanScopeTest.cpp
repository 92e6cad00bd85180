/*
 * Covers the choice of folders a duplicate scan may walk, in three steps: the list of roots is
 * brought into standard form and freed of overlaps, folders are ruled out by path, and a root is
 * checked on disk. The first two are tested with path strings that need not exist, the last with
 * real entries in a temporary folder.
 */
#include "core/app-previews/DuplicateScanScope.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

TEST(DuplicateScanScopeTest, NormalisesRootsWithoutDuplicatesOrNesting) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    // A root inside another is dropped, because its files would be met twice. Nesting goes by
    // whole path components, so Pictures2 survives next to Pictures. The result is not in plain
    // string order, which would put "/Users/a/x" before "/Volumes" and set10 before set9.
    const std::vector<Case> cases = {
        {{"/Users/a/Documents", "/Users/a", "/Users/a/"}, {"/Users/a"}},
        {{"/Users/a/Pictures2", "/Users/a/Pictures"}, {"/Users/a/Pictures", "/Users/a/Pictures2"}},
        {{"/Users/b", "/Users/a"}, {"/Users/a", "/Users/b"}},
        {{"/Users/a/x", "/Volumes"}, {"/Volumes", "/Users/a/x"}},
        {{"/Users/a/./x/../y", "/Users/a/y/z"}, {"/Users/a/y"}},
        {{"/data/set10", "/data/set9"}, {"/data/set9", "/data/set10"}},
        {{"/srv/x", "/"}, {"/"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DuplicateScanScope::make(c.given).roots, c.expected) << ::testing::PrintToString(c.given);
    }
}

TEST(DuplicateScanScopeTest, ExcludesSystemAndPackageFoldersByName) {
    struct Case {
        const char* path;
        bool excluded;
    };
    // Names such as .git or node_modules count at any depth shown here, but system folders count
    // from the root: "/bin" is excluded and "/home/a/bin" is not. "/home/a/../../usr/lib" becomes
    // "/usr/lib" and is excluded, while "/usr/../home/a" becomes "/home/a" and is not. A relative
    // path is not excluded even when its last part is .git.
    const std::vector<Case> cases = {
        {"/home/a/MyApp.app", true},
        {"/home/a/Photos Library.photoslibrary", true},
        {"/home/a/old.photoslibrary", true},
        {"/home/a/Kit.framework", true},
        {"/home/a/project/node_modules", true},
        {"/home/a/project/.git", true},
        {"/home/a/.cache", true},
        {"/home/a/Build/DerivedData", true},
        {"/binaries", true},
        {"/bin", true},
        {"/sbin/x", true},
        {"/usr/share", true},
        {"/System", true},
        {"/Library/Caches", true},
        {"/private/var", true},
        // Kernel file systems are told by their type when the walk meets them, never by
        // where they are: shares and removable drives are mounted below /run.
        {"/run/user/1000/gvfs/smb-share:server=nas,share=photos", false},
        {"/run/media/a/USB", false},
        {"/run/user/1000", false},
        {"/dev/shm", false},
        {"/home/a/bin", false},
        {"/home/a/proc", false},
        {"/home/a/run", false},
        {"/usrdata", false},
        {"/home/a/Pictures", false},
        {"/devices", false},
        // Paths not in standard form are judged by their standard form.
        {"/home/a//project/./node_modules/", true},
        {"/home/a/../../usr/lib", true},
        {"/usr/../home/a", false},
        {"relative/.git", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DuplicateScanScope::isExcludedDirectory(c.path), c.excluded) << c.path;
}

TEST(DuplicateScanScopeTest, OnlyRealReadableFoldersAreRoots) {
    const sorvi::testing::TempDir dir("sorvi-dup-scope");
    dir.makeDir("folder");
    dir.writeFile("file", "x");
    // The link leads to a folder that passes by itself, so its refusal below shows that the root
    // is judged without following links.
    dir.makeSymlink(dir / "folder", "link");
    EXPECT_TRUE(DuplicateScanScope::isReadableRoot(dir / "folder"));
    EXPECT_FALSE(DuplicateScanScope::isReadableRoot(dir / "file"));
    EXPECT_FALSE(DuplicateScanScope::isReadableRoot(dir / "missing"));
    EXPECT_FALSE(DuplicateScanScope::isReadableRoot(dir / "link"));
}

}  // namespace
}  // namespace sorvi::apppreviews
