/*
 * Runs the background store against real files in a temporary directory, checking that an import
 * replaces the previous copy and touches nothing else in the folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/model/rules/WindowBackgroundStore.h"
#include "platform/AtomicFile.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

std::vector<std::string> sortedNames(const std::string& folder) {
    auto names = platform::listDirectoryNames(folder);
    // A failed listing is recorded without stopping the caller, which then gets an empty list, so
    // an emptiness check alone would not reveal it.
    EXPECT_TRUE(names) << folder;
    std::vector<std::string> out = names ? names.value() : std::vector<std::string>{};
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WindowBackgroundStoreTest, KeepsOneCopyWithLowerCaseExtensionAndLeavesOtherFiles) {
    testing::TempDir home;
    home.writeFile("Pictures/Sea.PNG", "png-bytes");
    home.writeFile("Pictures/noext", "raw-bytes");
    const WindowBackgroundStore store(WindowBackgroundStore::defaultFolder(home / "data"));
    // Spells out the default folder under "data", so the later listing also pins that path.
    home.writeFile("data/Sorvi/WindowBackground/notes.txt", "keep");

    auto first = store.importPicture(home / "Pictures/Sea.PNG");
    ASSERT_TRUE(first) << first.error().describe();
    EXPECT_TRUE(first.value().ends_with(".png"));
    auto second = store.importPicture(home / "Pictures/noext");
    ASSERT_TRUE(second) << second.error().describe();
    EXPECT_TRUE(second.value().ends_with(".jpg"));

    const auto names = sortedNames(store.folder());
    // Two imports plus the note would give three names if the first copy stayed; the assertion
    // also guards the indexing below, where "notes.txt" sorts before "wallpaper-".
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "notes.txt");
    EXPECT_TRUE(names[1].starts_with("wallpaper-"));
    EXPECT_EQ(platform::readFileLimited(second.value(), 100).value(), "raw-bytes");
}

TEST(WindowBackgroundStoreTest, ImportingTheStoredCopyFailsAndClearingAMissingFolderSucceeds) {
    testing::TempDir home;
    home.writeFile("a.jpg", "x");
    const WindowBackgroundStore store(home / "bg");
    // Must come before the import, while "bg" does not exist yet.
    EXPECT_TRUE(store.removeStoredWallpapers()) << "a missing folder is nothing to clear";
    auto copy = store.importPicture(home / "a.jpg");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(store.importPicture(copy.value())) << "the old copy is removed before it can be read";
    // The failed import still costs the stored copy: the folder remains listable but holds
    // nothing.
    EXPECT_TRUE(sortedNames(store.folder()).empty());
}

}  // namespace
}  // namespace sorvi::appmodel
