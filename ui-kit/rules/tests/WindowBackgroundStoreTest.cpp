/*
 * Runs the window background store against real files in a temporary folder. An import copies the
 * chosen picture into the store's folder under a fresh name, returns the path of the copy and
 * leaves one copy behind. The cases check that a failed import leaves the earlier copy in place
 * and that clearing spares files the store did not name. Expected results are read back from disk,
 * not taken from the store's answer alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"
#include "ui-kit/rules/WindowBackgroundStore.h"

namespace sorvi::kit {
namespace {

using sorvi::testing::readFileText;

// Lists all names in the folder, not just the store's copies, so a stray file changes the counts.
// A failed listing is recorded as a test failure and gives an empty list. Directory order is
// unspecified, hence the sort before names are compared by index.
std::vector<std::string> backgroundCopies(const std::string& folder) {
    auto names = platform::listDirectoryNames(folder);
    EXPECT_TRUE(names.ok()) << folder;
    auto list = names.ok() ? names.value() : std::vector<std::string>{};
    std::sort(list.begin(), list.end());
    return list;
}

TEST(WindowBackgroundStoreTest, NewChoiceReplacesOlderCopiesOnlyAfterItIsWritten) {
    testing::TempDir temp;
    temp.writeFile("Pictures/Sea.JPG", "first picture");
    temp.writeFile("Pictures/hill.png", "second picture");
    WindowBackgroundStore store(temp / "data/Backgrounds");

    const auto first = store.importWindowBackground(temp / "Pictures/Sea.JPG");
    ASSERT_TRUE(first.ok()) << first.error().describe();
    EXPECT_TRUE(first.value().ends_with(".jpg"));
    EXPECT_EQ(readFileText(first.value()), "first picture");

    const auto second = store.importWindowBackground(temp / "Pictures/hill.png");
    ASSERT_TRUE(second.ok());
    // The paths must differ even though both pictures go to the same folder: a new name lets the
    // second copy be written in full while the first still exists.
    EXPECT_NE(second.value(), first.value());
    EXPECT_EQ(backgroundCopies(temp / "data/Backgrounds").size(), 1u);
    EXPECT_EQ(readFileText(second.value()), "second picture");
    // The originals are never touched.
    EXPECT_EQ(readFileText(temp / "Pictures/Sea.JPG"), "first picture");
}

TEST(WindowBackgroundStoreTest, KeepsOneCopyWithLowerCaseExtensionAndLeavesOtherFiles) {
    testing::TempDir home;
    home.writeFile("Pictures/Sea.PNG", "png-bytes");
    home.writeFile("Pictures/noext", "raw-bytes");
    WindowBackgroundStore store(WindowBackgroundStore::defaultFolder(home / "data"));
    EXPECT_EQ(store.folder(), home / "data/Sorvi/WindowBackground");
    // Placed in the store's folder before the first import, so both imports have the chance to
    // delete it.
    home.writeFile("data/Sorvi/WindowBackground/notes.txt", "keep");

    auto first = store.importWindowBackground(home / "Pictures/Sea.PNG");
    ASSERT_TRUE(first) << first.error().describe();
    EXPECT_TRUE(first.value().ends_with(".png"));
    auto second = store.importWindowBackground(home / "Pictures/noext");
    ASSERT_TRUE(second) << second.error().describe();
    // A source without an extension gets .jpg, whatever its bytes are.
    EXPECT_TRUE(second.value().ends_with(".jpg"));

    const auto names = backgroundCopies(store.folder());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "notes.txt");
    // "wallpaper-" and the UUID in its canonical upper-case text.
    EXPECT_TRUE(names[1].starts_with("wallpaper-"));
    // 10 characters of prefix, 36 of UUID and 4 of extension make 50.
    EXPECT_EQ(names[1].size(), std::string("wallpaper-").size() + 36 + std::string(".jpg").size()) << names[1];
    const std::string uuid = names[1].substr(std::string("wallpaper-").size(), 36);
    // Counts lower-case letters alone, so the digits and hyphens of the UUID do not matter.
    EXPECT_EQ(std::count_if(uuid.begin(), uuid.end(), [](char c) { return c >= 'a' && c <= 'z'; }), 0) << names[1];
    EXPECT_EQ(readFileText(second.value()), "raw-bytes");
}

TEST(WindowBackgroundStoreTest, ChoosingTheCurrentCopyKeepsIt) {
    testing::TempDir temp;
    temp.writeFile("a.webp", "picture");
    WindowBackgroundStore store(temp / "Backgrounds");
    const auto copy = store.importWindowBackground(temp / "a.webp");
    ASSERT_TRUE(copy.ok());
    // The source is itself the stored copy. Treating it as an older copy to replace would delete
    // the picture just chosen, so the same path has to come back with the file intact.
    const auto again = store.importWindowBackground(copy.value());
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_EQ(again.value(), copy.value());
    EXPECT_EQ(readFileText(copy.value()), "picture");
    EXPECT_EQ(backgroundCopies(temp / "Backgrounds").size(), 1u);
}

TEST(WindowBackgroundStoreTest, FailedChoiceKeepsTheCurrentBackground) {
    testing::TempDir temp;
    temp.writeFile("a.png", "picture");
    // A directory with a picture's extension: its name looks right, so the import has to fail on
    // what it is.
    temp.makeDir("folder.png");
    WindowBackgroundStore store(temp / "Backgrounds");
    const auto copy = store.importWindowBackground(temp / "a.png");
    ASSERT_TRUE(copy.ok());

    const auto missing = store.importWindowBackground(temp / "gone.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_FALSE(store.importWindowBackground(temp / "folder.png").ok());
    // A relative path is refused as well; the stored copy must survive all three failures.
    EXPECT_FALSE(store.importWindowBackground("relative.png").ok());
    EXPECT_EQ(readFileText(copy.value()), "picture");
    EXPECT_EQ(backgroundCopies(temp / "Backgrounds").size(), 1u);

    // A file of another name in the folder is not one of ours and stays.
    temp.writeFile("Backgrounds/notes.txt", "mine");
    // Removes the copy imported above, which leaves notes.txt as the sole name in the folder.
    ASSERT_TRUE(store.removeStoredWallpapers().ok());
    EXPECT_EQ(backgroundCopies(temp / "Backgrounds"), std::vector<std::string>{"notes.txt"});
}

TEST(WindowBackgroundStoreTest, ClearingAMissingFolderSucceeds) {
    testing::TempDir home;
    WindowBackgroundStore store(home / "bg");
    EXPECT_TRUE(store.removeStoredWallpapers()) << "a missing folder is nothing to clear";
}

}  // namespace
}  // namespace sorvi::kit
