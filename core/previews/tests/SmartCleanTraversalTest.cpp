/*
 * Tests how a set of scan roots is divided among owners, and how a walk over real files credits
 * what it finds to those roots. The partition tests use path strings alone. The traversal tests
 * build small trees in a temporary folder, scan them with an item limit, and look up each root's
 * summary by its path. Expected bytes are read back from the disk, so the tests assume nothing
 * about block sizes. Order matters in places: the sequence of the roots decides who gets a file
 * that two of them share.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "core/previews/LocalCleanExecutor.h"
#include "core/previews/ScanRootPartition.h"
#include "core/previews/SmartCleanTraversalPlan.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/AllocatedSize.h"
#include "platform/testing/TempDir.h"

namespace sorvi::previews {
namespace {

using Root = ScanRootPartition::Root;
using sorvi::testing::allocatedBytes;

TEST(ScanRootPartitionTest, KeepsFirstRootOfAPathAndFindsTraversalRoots) {
    // "/a/./" is the same location as "/a" once normalised, so only one root remains and the one
    // given first keeps its ID.
    const ScanRootPartition same({Root({"x"}, "/a"), Root({"y"}, "/a/./")});
    ASSERT_EQ(same.roots().size(), 1u);
    EXPECT_EQ(same.roots()[0].ownershipID.rawValue, "x");

    // /b/x needs no walk of its own because the walk of /b reaches it, so the walk starts at /a/y
    // and /b, in sorted order and not in the order given.
    const ScanRootPartition nested({Root({"b"}, "/b/x"), Root({"a"}, "/a/y"), Root({"top"}, "/b")});
    EXPECT_EQ(nested.traversalRoots(), (std::vector<std::string>{"/a/y", "/b"}));
    EXPECT_EQ(nested.excludedDescendants({"top"}), (std::vector<std::string>{"/b/x"}));
    EXPECT_TRUE(nested.excludedDescendants({"nobody"}).empty());

    // "/a/b" is a prefix of "/a/bc" as text but not as a folder. Containment has to stop at a path
    // separator, or /a/bc/x would be credited to root 1.
    const ScanRootPartition siblings({Root({"1"}, "/a/b"), Root({"2"}, "/a/bc")});
    EXPECT_EQ(siblings.traversalRoots().size(), 2u);
    EXPECT_EQ(siblings.owner("/a/bc/x")->ownershipID.rawValue, "2");
}

TEST(ScanRootPartitionTest, OwnerIsTheDeepestContainingRoot) {
    const ScanRootPartition chain({Root({"a"}, "/a"), Root({"ab"}, "/a/b"), Root({"abc"}, "/a/b/c")});
    EXPECT_EQ(chain.traversalRoots(), (std::vector<std::string>{"/a"}));
    // The exclusions list descendants at any depth, not only the nearest one: /a leaves out both
    // /a/b and /a/b/c.
    EXPECT_EQ(chain.excludedDescendants({"a"}), (std::vector<std::string>{"/a/b", "/a/b/c"}));
    EXPECT_EQ(chain.excludedDescendants({"ab"}), (std::vector<std::string>{"/a/b/c"}));
    EXPECT_TRUE(chain.excludedDescendants({"abc"}).empty());

    const ScanRootPartition two({Root({"a"}, "/a"), Root({"abc"}, "/a/b/c")});
    EXPECT_EQ(two.owner("/a/b/c/d")->ownershipID.rawValue, "abc");
    // No root stands at /a/b itself, so it falls to /a, the deepest root that contains it. The
    // root at /a/b/c lies below it and does not count.
    EXPECT_EQ(two.owner("/a/b")->ownershipID.rawValue, "a");
    // The path stands for /a/x, which again belongs to /a.
    EXPECT_EQ(two.owner("/a/b/../x")->ownershipID.rawValue, "a");
    EXPECT_FALSE(two.owner("/z").has_value());
}

class SmartCleanTraversalTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees files written by
    // another.
    testing::TempDir dir{"sorvi-traversal"};
};

// A folder the walk is told stays counts, with all it holds, apart from its location's figures;
// the question is never asked of a location, nor below a folder that stays, and a location
// inside such a folder keeps its own entries.
TEST_F(SmartCleanTraversalTest, FoldersThatStayCountApartFromTheirLocation) {
    dir.writeFile("A/own.bin", std::string(10000, 'o'));
    dir.writeFile("A/locked/kept.bin", std::string(20000, 'k'));
    dir.writeFile("A/locked/deeper/kept.bin", std::string(5000, 'k'));
    // N is a location of its own inside the folder that stays, so its file must not end up in
    // either of A's figures.
    dir.writeFile("A/locked/N/nested.bin", std::string(7000, 'n'));
    dir.writeFile("A/open/sub/free.bin", std::string(3000, 'f'));
    const std::string a = dir / "A";
    const std::string locked = dir / "A/locked";
    const std::string nested = dir / "A/locked/N";
    std::vector<std::string> asked;
    const SmartCleanTraversalPlan plan({a, nested}, 100);
    // The callback records each folder it is asked about and answers yes for `locked` alone.
    const auto result = plan.scan(nullptr, {}, [&](const std::string& folder) {
        asked.push_back(folder);
        return folder == locked;
    });
    // The order in which the walk meets folders is not what is tested, so the list is sorted
    // before comparing.
    std::sort(asked.begin(), asked.end());
    // A and N are missing because they are locations, and `deeper` is missing because `locked`
    // above it already stays.
    EXPECT_EQ(asked, (std::vector<std::string>{locked, dir / "A/open", dir / "A/open/sub"}));
    const auto& own = result.summariesByPath.at(a);
    EXPECT_EQ(own.allocatedBytes, allocatedBytes(dir / "A/own.bin") + allocatedBytes(dir / "A/open/sub/free.bin"));
    EXPECT_EQ(own.itemCount, 4) << "own.bin, open, sub, free.bin";
    EXPECT_EQ(own.stayingBytes, allocatedBytes(locked + "/kept.bin") + allocatedBytes(locked + "/deeper/kept.bin"));
    EXPECT_EQ(own.stayingItems, 4) << "locked, kept.bin, deeper, its kept.bin";
    EXPECT_EQ(result.stayingFoldersByPath.at(a), std::vector<std::string>{locked});
    EXPECT_EQ(result.summariesByPath.at(nested).allocatedBytes, allocatedBytes(nested + "/nested.bin"));
    EXPECT_FALSE(result.stayingFoldersByPath.contains(nested));
    // Asked nothing, the walk counts as before.
    const auto plain = plan.scan(nullptr, {});
    // Without the question, the bytes that stayed return to A's own figure. N's bytes are in
    // neither sum, since N is counted separately both times.
    EXPECT_EQ(plain.summariesByPath.at(a).allocatedBytes, own.allocatedBytes + own.stayingBytes);
    EXPECT_TRUE(plain.stayingFoldersByPath.empty());
}

TEST_F(SmartCleanTraversalTest, NestedRootsOwnTheirEntriesAndHardLinksCountOnce) {
    dir.writeFile("A/top.bin", std::string(10000, 'a'));
    dir.writeFile("A/B/inner.bin", std::string(30000, 'b'));
    dir.makeDir("A/empty");
    // The two names now lead to one object on disk, one directly under A and one under B, so its
    // blocks can be credited to just one of the roots.
    ASSERT_EQ(::link((dir / "A/B/inner.bin").c_str(), (dir / "A/link.bin").c_str()), 0);
    const std::int64_t top = allocatedBytes(dir / "A/top.bin");
    const std::int64_t inner = allocatedBytes(dir / "A/B/inner.bin");

    const auto forward = SmartCleanTraversalPlan({dir / "A", dir / "A/B"}, 100).scan(nullptr, {});
    const auto& a = forward.summariesByPath.at(dir / "A");
    const auto& b = forward.summariesByPath.at(dir / "A/B");
    EXPECT_EQ(a.itemCount, 3);  // top.bin, empty, link.bin; the folder B counts for nobody
    EXPECT_EQ(b.itemCount, 1);
    // The shared object goes to the earlier root in plan order.
    EXPECT_EQ(a.allocatedBytes, top + inner);
    EXPECT_EQ(b.allocatedBytes, 0);
    EXPECT_EQ(forward.excludedDescendantsByPath.at(dir / "A"), (std::vector<std::string>{dir / "A/B"}));
    // Five entries are visited while the roots count 3 + 1 = 4 items; the difference is the folder
    // B, which is seen but credited to no one.
    EXPECT_EQ(forward.scannedItems, 5);
    EXPECT_FALSE(forward.hasPartialCapacityEvidence());

    // With B listed first, the shared object's bytes move to B and A keeps only top.bin. Swapping
    // the roots therefore changes each share but not the sum.
    const auto backward = SmartCleanTraversalPlan({dir / "A/B", dir / "A"}, 100).scan(nullptr, {});
    EXPECT_EQ(backward.summariesByPath.at(dir / "A").allocatedBytes, top);
    EXPECT_EQ(backward.summariesByPath.at(dir / "A/B").allocatedBytes, inner);
}

TEST_F(SmartCleanTraversalTest, LinksFifosAndMissingRootsAreNotCounted) {
    dir.writeFile("real/file", "x");
    dir.makeDir("A");
    // The target holds a real file, so following this link would show up as an item in A.
    dir.makeSymlink(dir / "real", "A/link");
    ASSERT_EQ(::mkfifo((dir / "A/pipe").c_str(), 0600), 0);
    dir.makeSymlink(dir / "real", "linkedRoot");
    dir.makeSymlink(dir / "nowhere", "dangling");

    const auto result =
        SmartCleanTraversalPlan({dir / "A", dir / "linkedRoot", dir / "dangling", dir / "missing"}, 10)
            .scan(nullptr, {});
    const auto& a = result.summariesByPath.at(dir / "A");
    EXPECT_EQ(a.itemCount, 0);
    EXPECT_EQ(result.scannedItems, 1);  // the FIFO; the link is not scanned
    // A root that is a link to an existing folder is not entered and counts as one inaccessible
    // item. A dangling link or a missing path has nothing to measure and stays complete, so this
    // root is what makes the evidence partial.
    EXPECT_EQ(result.summariesByPath.at(dir / "linkedRoot").inaccessibleItemCount, 1);
    EXPECT_TRUE(result.summariesByPath.at(dir / "dangling").isComplete());
    EXPECT_TRUE(result.summariesByPath.at(dir / "missing").isComplete());
    EXPECT_TRUE(result.hasPartialCapacityEvidence());
}

TEST_F(SmartCleanTraversalTest, LimitTruncatesAndFileRootsAreMeasured) {
    for (int i = 0; i < 5; ++i) dir.writeFile("A/f" + std::to_string(i), "data");
    dir.writeFile("Logs/app.log", std::string(5000, 'l'));
    dir.writeFile("single.log", std::string(5000, 's'));

    int progressCalls = 0;
    // A limit of 0 still lets one item through: A holds five files, counts 1 and is marked
    // truncated.
    const auto result = SmartCleanTraversalPlan({dir / "A", dir / "single.log", dir / "Logs", dir / "Logs/app.log"}, 0)
                            .scan(nullptr, [&](const scan::ScanProgress&) { ++progressCalls; });
    EXPECT_EQ(progressCalls, 1);  // only the final report for so few entries
    const auto& a = result.summariesByPath.at(dir / "A");
    EXPECT_EQ(a.itemCount, 1);
    EXPECT_TRUE(a.isTruncated);
    EXPECT_FALSE(a.isComplete());
    EXPECT_EQ(result.summariesByPath.at(dir / "single.log").allocatedBytes, allocatedBytes(dir / "single.log"));
    EXPECT_EQ(result.summariesByPath.at(dir / "single.log").itemCount, 1);
    // A nested location that is a single file counts for itself, not for its folder.
    EXPECT_EQ(result.summariesByPath.at(dir / "Logs/app.log").allocatedBytes, allocatedBytes(dir / "Logs/app.log"));
    // The only file in Logs is a root itself, so nothing is left for the folder.
    EXPECT_EQ(result.summariesByPath.at(dir / "Logs").allocatedBytes, 0);
}

// The limit caps the items a location counts, not its bytes: the figure is what cleaning the
// location frees, every small file's blocks on disk counted, as the cleanup counts what it freed.
TEST_F(SmartCleanTraversalTest, BytesPastTheItemLimitStillCount) {
    // Dividing by 50 spreads the 300 files over six folders, d0 to d5. That makes 306 entries
    // below A, far more than the limit of 20.
    for (int i = 0; i < 300; ++i) dir.writeFile("A/d" + std::to_string(i / 50) + "/f" + std::to_string(i), "small");
    const auto result = SmartCleanTraversalPlan({dir / "A"}, 20).scan(nullptr, {});
    const auto& a = result.summariesByPath.at(dir / "A");
    EXPECT_TRUE(a.isTruncated);
    EXPECT_EQ(a.itemCount, 20);
    // The truncated scan is checked against two other measurements, the second with a limit that
    // 306 entries cannot reach.
    EXPECT_EQ(a.allocatedBytes, LocalCleanExecutor::measuredSize(dir / "A"));
    EXPECT_EQ(a.allocatedBytes, platform::measureAllocatedSize(dir / "A", {.itemLimit = 1'000'000}).bytes);
}

TEST_F(SmartCleanTraversalTest, ProgressEvery128AndCancellation) {
    // Empty files keep the byte figure at 0. With 130 of them, one report comes at 128 entries and
    // the last one closes the scan.
    for (int i = 0; i < 130; ++i) dir.writeFile("A/f" + std::to_string(i), "");
    std::vector<scan::ScanProgress> reports;
    const auto result =
        SmartCleanTraversalPlan({dir / "A"}, 1000).scan(nullptr, [&](const scan::ScanProgress& p) { reports.push_back(p); });
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].scannedItems(), 128);
    EXPECT_EQ(reports[0].scannedBytes(), 0);
    EXPECT_TRUE(reports[1].isComplete());
    EXPECT_EQ(result.scannedItems, 130);

    scan::ScanCancellationToken token;
    // The token is cancelled before the scan starts, so no entry is visited. A still gets a
    // summary, left at its default values, and the single report says cancelled and not complete.
    token.cancel();
    reports.clear();
    const auto cancelled = SmartCleanTraversalPlan({dir / "A"}, 1000)
                               .scan(&token, [&](const scan::ScanProgress& p) { reports.push_back(p); });
    EXPECT_TRUE(cancelled.isCancelled);
    EXPECT_EQ(cancelled.scannedItems, 0);
    EXPECT_EQ(cancelled.summariesByPath.at(dir / "A"), SmartCleanTraversalPlan::Summary{});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].isCancelled());
    EXPECT_FALSE(reports[0].isComplete());
    EXPECT_TRUE(cancelled.hasPartialCapacityEvidence());

    // IDs are numbered after repeats are dropped: "A/./" repeats A, so C becomes number 3 and not
    // 4. B and C need not exist, as this plan is never scanned.
    const SmartCleanTraversalPlan repeated({dir / "A", dir / "B", dir / "A/./", dir / "C"}, 5);
    ASSERT_EQ(repeated.partition().roots().size(), 3u);
    EXPECT_EQ(repeated.partition().roots()[2].ownershipID.rawValue, "smart-clean-3");
}

}  // namespace
}  // namespace sorvi::previews
