#include "core/coding-agents/FolderMeasure.h"

#include <gtest/gtest.h>

#include "core/coding-agents/tests/AgentTestSupport.h"
#include "core/scan-model/ScanCancellationToken.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::allocatedBytes;
using sorvi::testing::TempDir;

TEST(FolderMeasureTest, CountsEachFileTowardItsNearestRequestedPath) {
    TempDir dir("measure");
    dir.writeFile("a/g", std::string(5000, 'g'));
    dir.writeFile("a/b/f", std::string(9000, 'f'));
    dir.writeFile("a/b/c/d/h", std::string(3000, 'h'));
    dir.writeFile("x/log.txt", std::string(7000, 'l'));
    dir.makeDir("empty");
    TempDir big("measure-big");
    big.writeFile("huge", std::string(200000, 'h'));
    dir.makeSymlink(big.path(), "a/link");

    const auto sizes = FolderMeasure::allocatedSizes(
        {dir / "a", dir / "a/b", dir / "x/log.txt", dir / "empty", dir / "missing"}, nullptr);
    const FolderMeasure::Sizes expected = {
        {dir / "a", allocatedBytes(dir / "a/g")},
        {dir / "a/b", allocatedBytes(dir / "a/b/f") + allocatedBytes(dir / "a/b/c/d/h")},
        {dir / "x/log.txt", allocatedBytes(dir / "x/log.txt")},
    };
    EXPECT_EQ(sizes, expected);
}

TEST(FolderMeasureTest, CancelledWalkReturnsWhatWasCounted) {
    TempDir dir("measure-cancel");
    dir.writeFile("a/f", "x");
    scan::ScanCancellationToken token;
    token.cancel();
    EXPECT_TRUE(FolderMeasure::allocatedSizes({dir / "a"}, &token).empty());
    EXPECT_EQ(FolderMeasure::measureFolder(dir / "a", &token).bytes, 0);
}

TEST(FolderMeasureTest, FolderNewestIgnoresDsStoreButCountsItsBytes) {
    TempDir dir("measure-folder");
    const Date now = testsupport::referenceNow();
    dir.writeFile("f/old.txt", std::string(4000, 'o'));
    dir.writeFile("f/sub/.DS_Store", std::string(100, 'd'));
    TempDir big("measure-folder-big");
    big.writeFile("huge", std::string(100000, 'h'));
    dir.makeSymlink(big.path(), "f/link");
    testsupport::setModified(dir / "f/old.txt", testsupport::daysBefore(now, 3));
    testsupport::setModified(dir / "f/sub/.DS_Store", now);

    const auto measured = FolderMeasure::measureFolder(dir / "f", nullptr);
    EXPECT_EQ(measured.bytes, allocatedBytes(dir / "f/old.txt") + allocatedBytes(dir / "f/sub/.DS_Store"));
    EXPECT_EQ(measured.newest, testsupport::daysBefore(now, 3));

    dir.makeDir("empty");
    EXPECT_EQ(FolderMeasure::measureFolder(dir / "empty", nullptr).bytes, 0);
    EXPECT_FALSE(FolderMeasure::measureFolder(dir / "missing", nullptr).newest);
}

TEST(FolderMeasureTest, MemberReadsTheTables) {
    const Date when = testsupport::referenceNow();
    const FolderMeasure::Sizes sizes = {{"/a", 12}, {"/neg", -5}};
    const FolderMeasure::Dates dates = {{"/a", when}};
    EXPECT_EQ(FolderMeasure::member("/a", sizes, dates), CodingAgentEntry::Member("/a", 12, when));
    EXPECT_EQ(FolderMeasure::member("/neg", sizes, dates).bytes(), 0);
    EXPECT_EQ(FolderMeasure::member("/none", sizes, dates), CodingAgentEntry::Member("/none", 0, std::nullopt));
}

}  // namespace
}  // namespace sorvi::codingagents
