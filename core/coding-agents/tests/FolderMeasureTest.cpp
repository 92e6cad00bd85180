/*
 * Builds small folder trees on disk and checks how FolderMeasure sizes them. Expected sizes are
 * read back with allocatedBytes instead of being taken from the lengths written, since a file
 * system hands out space in its own units. allocatedSizes splits files among several requested
 * paths, while measureFolder totals one folder and also reports a newest date and the folder it
 * walked. The member test works from tables filled by hand.
 */
#include "core/coding-agents/FolderMeasure.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    // The linked folder lives in a second temp directory, so a walk that followed a/link would add
    // the 200000-byte file to a and break the exact comparison.
    TempDir big("measure-big");
    big.writeFile("huge", std::string(200000, 'h'));
    dir.makeSymlink(big.path(), "a/link");

    const auto sizes = FolderMeasure::allocatedSizes(
        {dir / "a", dir / "a/b", dir / "x/log.txt", dir / "empty", dir / "missing"}, nullptr);
    // a/b/c/d/h lies under both a and a/b and goes to a/b alone, which leaves a with just a/g. The
    // empty folder and the missing path get no entry at all, not an entry of zero.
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
    // The first two cases differ only in request order, and blob moves from a to b with it. In the
    // third, a/sub comes first and takes blob, so a keeps a/own alone although it holds two more
    // of blob's names. The last shows a requested file claiming blob just as a folder does.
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
    // The token is cancelled before either walk starts, so nothing has been counted yet: no
    // entries and zero bytes.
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
    // Times are set after the last write, because writing a file moves its modification time.
    // .DS_Store gets the later date, so newest could not be three days old if that file took part.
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
    // One set of tables covers three outcomes: /a has a full row, /neg has its -5 raised to 0, and
    // /none, absent from the tables, falls back to 0 bytes and no date.
    const FolderMeasure::Tables tables{{{"/a", 12}, {"/neg", -5}}, {{"/a", when}}, {}};
    EXPECT_EQ(FolderMeasure::member("/a", tables, scan::WalkStart::now()), CodingAgentEntry::Member("/a", 12, when));
    EXPECT_EQ(FolderMeasure::member("/neg", tables, scan::WalkStart::now()).bytes(), 0);
    EXPECT_EQ(FolderMeasure::member("/none", tables, scan::WalkStart::now()), CodingAgentEntry::Member("/none", 0, std::nullopt));
}

// A folder's measuring records the folder it walked, as it read it; another folder put in its
// place between the read and the walk is not walked, and nothing is recorded.
TEST(FolderMeasureTest, AFolderIsRecordedAsTheWalkReadIt) {
    TempDir dir("measure-walked");
    dir.writeFile("cache/blob", std::string(4000, 'b'));
    // Read before measuring and apart from it, so the recorded identity is compared with an
    // independent look at the same folder.
    const auto status = platform::lstatPath(dir / "cache").value();
    const auto measured = FolderMeasure::measureFolder(dir / "cache", nullptr);
    ASSERT_TRUE(measured.walked);
    EXPECT_EQ(measured.walked->walkedAs, scan::walkedIdentityOf(status));
    EXPECT_EQ(measured.walked->isDirectory, true);
    EXPECT_FALSE(FolderMeasure::measureFolder(dir / "cache/blob", nullptr).walked);
    EXPECT_FALSE(FolderMeasure::measureFolder(dir / "missing", nullptr).walked);
}

}  // namespace
}  // namespace sorvi::codingagents
