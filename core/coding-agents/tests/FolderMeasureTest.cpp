#include "core/coding-agents/FolderMeasure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/coding-agents/tests/AgentTestSupport.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/TreeWalker.h"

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

// A file with several names counts once: in a folder's measure, and in the request's sizes
// toward the first requested path holding one of its names, as the worker's summaries count it.
TEST(FolderMeasureTest, HardLinkedFileCountsOnce) {
    TempDir dir("measure-links");
    dir.writeFile("a/blob", std::string(40000, 'b'));
    dir.writeFile("a/own", std::string(5000, 'o'));
    dir.writeFile("b/own", std::string(7000, 'p'));
    dir.makeDir("a/sub");
    std::filesystem::create_hard_link(dir / "a/blob", dir / "a/blob-again");
    std::filesystem::create_hard_link(dir / "a/blob", dir / "a/sub/blob");
    std::filesystem::create_hard_link(dir / "a/blob", dir / "b/blob");
    std::filesystem::create_hard_link(dir / "a/blob", dir / "c-blob");
    const std::int64_t blob = allocatedBytes(dir / "a/blob");
    const std::int64_t a = allocatedBytes(dir / "a/own");
    const std::int64_t b = allocatedBytes(dir / "b/own");

    EXPECT_EQ(FolderMeasure::measureFolder(dir / "a", nullptr).bytes, blob + a);
    EXPECT_EQ(FolderMeasure::measureFolder(dir.path(), nullptr).bytes, blob + a + b);

    struct Case {
        std::vector<std::string> paths;
        FolderMeasure::Sizes expected;
    };
    const std::vector<Case> cases = {
        {{dir / "a", dir / "b"}, {{dir / "a", blob + a}, {dir / "b", b}}},
        {{dir / "b", dir / "a"}, {{dir / "a", a}, {dir / "b", blob + b}}},
        {{dir / "a/sub", dir / "a"}, {{dir / "a", a}, {dir / "a/sub", blob}}},
        {{dir / "c-blob", dir / "b"}, {{dir / "c-blob", blob}, {dir / "b", b}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderMeasure::allocatedSizes(c.paths, nullptr), c.expected) << c.paths[0];
    }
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
    EXPECT_EQ(FolderMeasure::member("/a", sizes, dates, scan::WalkStart::now(), {}), CodingAgentEntry::Member("/a", 12, when));
    EXPECT_EQ(FolderMeasure::member("/neg", sizes, dates, scan::WalkStart::now(), {}).bytes(), 0);
    EXPECT_EQ(FolderMeasure::member("/none", sizes, dates, scan::WalkStart::now(), {}), CodingAgentEntry::Member("/none", 0, std::nullopt));
}

// Members measured, then replaced before their identities are read: a folder put in another's
// place, a file of another size, a file of the same size and times. None keeps an identity (none
// is ever removed); what was left alone keeps its own.
TEST(FolderMeasureTest, AMemberReplacedAfterTheMeasuringKeepsNoIdentity) {
    TempDir dir("measure-replaced");
    dir.writeFile("agent/cache/blob", std::string(40000, 'b'));
    dir.writeFile("agent/logs/run.log", std::string(3000, 'l'));
    dir.writeFile("agent/debug.txt", std::string(9000, 'd'));
    dir.writeFile("agent/same.txt", std::string(9000, 's'));
    dir.writeFile("agent/kept.txt", std::string(9000, 'k'));
    const std::vector<std::string> paths = {dir / "agent/cache", dir / "agent/logs", dir / "agent/debug.txt",
                                            dir / "agent/same.txt", dir / "agent/kept.txt"};
    const scan::WalkStart start = scan::WalkStart::now();
    const auto sizes = FolderMeasure::allocatedSizes(paths, nullptr);
    // The device and inode of each member as the measuring saw it.
    std::map<std::string, scan::FileIdentity> walkedAs;
    for (const auto& path : paths) {
        const auto status = platform::lstatPath(path).value();
        walkedAs[path] = {status.device, status.inode};
    }

    std::filesystem::rename(dir / "agent/logs", dir / "logs-aside");
    dir.writeFile("agent/logs/other.log", std::string(3000, 'o'));
    std::filesystem::remove(dir / "agent/debug.txt");
    dir.writeFile("agent/debug.txt", "short");
    const auto times = std::filesystem::last_write_time(dir / "agent/same.txt");
    std::filesystem::remove(dir / "agent/same.txt");
    dir.writeFile("agent/same.txt", std::string(9000, 'n'));
    std::filesystem::last_write_time(dir / "agent/same.txt", times);

    for (const char* replaced : {"agent/logs", "agent/debug.txt", "agent/same.txt"}) {
        EXPECT_FALSE(FolderMeasure::member(dir / replaced, sizes, {}, start, walkedAs.at(dir / replaced)).identity()) << replaced;
    }
    for (const char* kept : {"agent/cache", "agent/kept.txt"}) {
        EXPECT_TRUE(FolderMeasure::member(dir / kept, sizes, {}, start, walkedAs.at(dir / kept)).identity()) << kept;
    }
}

}  // namespace
}  // namespace sorvi::codingagents
