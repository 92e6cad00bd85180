/*
 * Checks the values a duplicate scan hands to its reader: the order of groups and members, the
 * totals, and the storage key that tells whether two copies occupy the same blocks. Groups are
 * built directly with chosen byte counts, so sorting and clamping are tested apart from the keep
 * policy. The key of a member feeds the count of distinct files and the test for partly shared
 * copies, so the later cases vary identity and storage evidence together.
 */
#include "core/app-previews/DuplicateScanReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvi::apppreviews {
namespace {

DuplicateFileMember copy(std::string path, std::int64_t bytes, std::optional<scan::FileIdentity> identity,
                         std::optional<scan::APFSStorageEvidence> storage = std::nullopt) {
    return DuplicateFileMember::make(std::move(path), bytes, std::nullopt, identity, storage);
}

// The reclaimable bytes are passed in, not worked out from the members, so a group's rank can be
// set freely. Members have no identity and therefore count as separate files. At least one copy is
// needed, because the first member becomes the kept path.
DuplicateGroup groupWith(std::string hash, std::int64_t bytes, int copies) {
    std::vector<DuplicateFileMember> members;
    for (int i = 0; i < copies; ++i) members.push_back(copy("/g/" + hash + std::to_string(i), 10, std::nullopt));
    return DuplicateGroup::make(hash, members, members.front().path, {}, bytes, DuplicateKeepReason::ShortestPath);
}

TEST(DuplicateScanReportTest, OrdersGroupsByReclaimableBytesStablyAndClampsCounters) {
    // The five counters get different negative numbers so that a mix-up between them would show.
    // The first two come back as given, the other three are raised to 0.
    const auto report = DuplicateScanReport::make(
        {"/r"}, {groupWith("c", 10, 2), groupWith("a", 30, 4), groupWith("b", 30, 1)}, -1, -2, -3, -4, -5, false, {});
    ASSERT_EQ(report.groups.size(), 3u);
    // Groups a and b tie at 30 bytes and stay in the order they were given, while c with 10 moves
    // from first to last.
    EXPECT_EQ(report.groups[0].id, "a");
    EXPECT_EQ(report.groups[1].id, "b");
    EXPECT_EQ(report.groups[2].id, "c");
    EXPECT_EQ(report.totalReclaimableBytes(), 70);
    // A group adds its copies without the kept one: 4 - 1 for a, 1 - 1 for b and 2 - 1 for c, in
    // all 4.
    EXPECT_EQ(report.duplicateFileCount(), 3 + 0 + 1);
    EXPECT_EQ(report.visitedFiles, -1);
    EXPECT_EQ(report.inaccessibleDirectoryCount, -2);
    EXPECT_EQ(report.changedFileCount, 0);
    EXPECT_EQ(report.contentBytesRead, 0);
    EXPECT_EQ(report.cloudOnlySkippedCount, 0);

    const auto empty = DuplicateScanReport::make({}, {}, 0, 0, 0, 0, 0, false, {});
    EXPECT_EQ(empty.totalReclaimableBytes(), 0);
    EXPECT_EQ(empty.duplicateFileCount(), 0);
}

TEST(DuplicateScanReportTest, MembersSortInFinderOrderAndCarryTheirStorageKeys) {
    // Finder order ignores case and reads digits as a number, so File9 comes before file10, where
    // plain byte order would put the 10 first. The negative reclaimable count of -9 is raised to
    // 0.
    const auto group = DuplicateGroup::make(
        "h",
        {copy("/d/file10", 5, std::nullopt), copy("/d/File9", 5, scan::FileIdentity{3, 4}),
         copy("/d/big", 9, scan::FileIdentity{3, 5}, scan::APFSStorageEvidence{77, std::nullopt})},
        "/d/big", {}, -9, DuplicateKeepReason::Newest);
    ASSERT_EQ(group.members.size(), 3u);
    EXPECT_EQ(group.members[0].path, "/d/big");
    EXPECT_EQ(group.members[1].path, "/d/File9");
    EXPECT_EQ(group.members[2].path, "/d/file10");
    EXPECT_EQ(group.reclaimableBytes, 0);
    // The key takes the strongest evidence at hand: clone ID with device, then inode with device,
    // then the path.
    EXPECT_EQ(group.members[0].storageIdentityKey(), "clone:3:77");
    EXPECT_EQ(group.members[1].storageIdentityKey(), "inode:3:4");
    EXPECT_EQ(group.members[2].storageIdentityKey(), "path:/d/file10");
    EXPECT_EQ(group.members[2].name(), "file10");

    // A clone ID without a file identity has no device to go with it, so the key falls back to the
    // path. The name drops the trailing slash, while the id keeps the path exactly as given.
    const auto negative = DuplicateFileMember::make("/x/", -5, std::nullopt, std::nullopt,
                                                    scan::APFSStorageEvidence{1, std::nullopt});
    EXPECT_EQ(negative.byteCount, 0);
    EXPECT_EQ(negative.id, "/x/");
    EXPECT_EQ(negative.name(), "x");
    EXPECT_EQ(negative.storageIdentityKey(), "path:/x/");
}

TEST(DuplicateScanReportTest, CountsIdentitiesAndSpotsPartiallySharedCopies) {
    const scan::FileIdentity inode{1, 2};
    const auto links = DuplicateGroup::make(
        "h", {copy("/a", 10, inode), copy("/b", 10, inode), copy("/c", 10, inode)}, "/a", {}, 0,
        DuplicateKeepReason::ShortestPath);
    EXPECT_EQ(links.copyCount(), 3);
    EXPECT_EQ(links.uniqueIdentityCount(), 1);

    // Copies a and b have different inodes but the same clone ID on one device, which makes them
    // one identity. With c that gives 2.
    const auto clones = DuplicateGroup::make("h",
                                             {copy("/a", 10, scan::FileIdentity{1, 2}, scan::APFSStorageEvidence{5, {}}),
                                              copy("/b", 10, scan::FileIdentity{1, 3}, scan::APFSStorageEvidence{5, {}}),
                                              copy("/c", 10, scan::FileIdentity{1, 4})},
                                             "/a", {}, 0, DuplicateKeepReason::ShortestPath);
    EXPECT_EQ(clones.uniqueIdentityCount(), 2);
    EXPECT_FALSE(clones.hasPartiallySharedCopies());

    struct Case {
        std::int64_t privateBytes;
        bool sharesKey;
        bool expected;
    };
    // Of 1000 bytes, 899 private ones make the copy partly shared and 900 do not. The third case
    // has 899 again, but both members carry clone ID 8, so they count as full clones instead.
    for (const Case c : {Case{899, false, true}, Case{900, false, false}, Case{899, true, false}}) {
        const scan::APFSStorageEvidence evidence{c.sharesKey ? std::optional<std::uint64_t>(8) : std::nullopt,
                                                 c.privateBytes};
        std::vector<DuplicateFileMember> members = {copy("/p", 1000, scan::FileIdentity{1, 10}, evidence),
                                                    copy("/q", 1000, scan::FileIdentity{1, 11})};
        // The second member needs the same clone ID as well, or the two keys would differ and the
        // row would repeat the first one.
        if (c.sharesKey) members[1].storage = scan::APFSStorageEvidence{8, std::nullopt};
        const auto group = DuplicateGroup::make("h", members, "/p", {}, 0, DuplicateKeepReason::ShortestPath);
        EXPECT_EQ(group.hasPartiallySharedCopies(), c.expected) << c.privateBytes << " shared " << c.sharesKey;
    }
}

}  // namespace
}  // namespace sorvi::apppreviews
