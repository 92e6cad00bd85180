#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"
#include "ui-kit/rules/WindowBackgroundStore.h"

namespace sorvi::kit {
namespace {

using sorvi::testing::readFileText;

std::vector<std::string> backgroundCopies(const std::string& folder) {
    auto names = platform::listDirectoryNames(folder);
    EXPECT_TRUE(names.ok());
    auto list = names.ok() ? names.value() : std::vector<std::string>{};
    std::sort(list.begin(), list.end());
    return list;
}

TEST(WindowBackgroundStoreTest, NewChoiceReplacesOlderCopiesOnlyAfterItIsWritten) {
    testing::TempDir temp;
    temp.writeFile("Pictures/Sea.JPG", "first picture");
    temp.writeFile("Pictures/hill.png", "second picture");
    WindowBackgroundStore store(temp / "data/Backgrounds");

    const auto first = store.choose(temp / "Pictures/Sea.JPG");
    ASSERT_TRUE(first.ok()) << first.error().describe();
    EXPECT_TRUE(first.value().ends_with(".jpg"));
    EXPECT_EQ(readFileText(first.value()), "first picture");

    const auto second = store.choose(temp / "Pictures/hill.png");
    ASSERT_TRUE(second.ok());
    EXPECT_NE(second.value(), first.value());
    EXPECT_EQ(backgroundCopies(temp / "data/Backgrounds").size(), 1u);
    EXPECT_EQ(readFileText(second.value()), "second picture");
    // The originals are never touched.
    EXPECT_EQ(readFileText(temp / "Pictures/Sea.JPG"), "first picture");
}

TEST(WindowBackgroundStoreTest, ChoosingTheCurrentCopyKeepsIt) {
    testing::TempDir temp;
    temp.writeFile("a.webp", "picture");
    WindowBackgroundStore store(temp / "Backgrounds");
    const auto copy = store.choose(temp / "a.webp");
    ASSERT_TRUE(copy.ok());
    const auto again = store.choose(copy.value());
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_EQ(again.value(), copy.value());
    EXPECT_EQ(readFileText(copy.value()), "picture");
}

TEST(WindowBackgroundStoreTest, FailedChoiceKeepsTheCurrentBackground) {
    testing::TempDir temp;
    temp.writeFile("a.png", "picture");
    temp.makeDir("folder.png");
    WindowBackgroundStore store(temp / "Backgrounds");
    const auto copy = store.choose(temp / "a.png");
    ASSERT_TRUE(copy.ok());

    const auto missing = store.choose(temp / "gone.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_FALSE(store.choose(temp / "folder.png").ok());
    EXPECT_FALSE(store.choose("relative.png").ok());
    EXPECT_EQ(readFileText(copy.value()), "picture");
    EXPECT_EQ(backgroundCopies(temp / "Backgrounds").size(), 1u);

    // A file of another name in the folder is not one of ours and stays.
    temp.writeFile("Backgrounds/notes.txt", "mine");
    ASSERT_TRUE(store.clear().ok());
    EXPECT_EQ(backgroundCopies(temp / "Backgrounds"), std::vector<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace sorvi::kit
