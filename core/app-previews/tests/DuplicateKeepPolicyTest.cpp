/*
 * Pins down how one file is picked to stay out of a set of identical copies, and what may then go
 * to the Trash. A table of member lists runs through both the full decision and the path-only
 * call, which have to agree on the kept path. Later cases pass a kept path on to the trash list
 * and the byte count, then rebuild a finished group around another copy. The members come from one
 * builder with a fixed device number, so the inode and the clone ID decide which copies share
 * storage.
 */
#include "core/app-previews/DuplicateKeepPolicy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace sorvi::apppreviews {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// 10:00:00 on some day, plus an offset.
Clock::time_point at(milliseconds offset) { return Clock::time_point(seconds(1'700'000'000)) + offset; }

// The device is fixed at 7, so two members with the same inode number stand for hard links of one
// file. The size defaults to 100 because identical copies have equal sizes and the decision cases
// do not turn on it.
DuplicateFileMember member(std::string path, std::optional<Clock::time_point> date, std::uint64_t inode,
                           std::optional<std::uint64_t> cloneID = std::nullopt, std::int64_t bytes = 100) {
    std::optional<scan::APFSStorageEvidence> storage;
    // Clone evidence is attached just when a clone ID is given, with the private byte count left
    // unknown. Without an ID the member has no storage evidence and is told apart by device and
    // inode.
    if (cloneID) storage = scan::APFSStorageEvidence{cloneID, std::nullopt};
    return DuplicateFileMember::make(std::move(path), bytes, date, scan::FileIdentity{7, inode}, storage);
}

struct DecisionCase {
    const char* name;
    std::vector<DuplicateFileMember> members;
    std::vector<std::string> preferredRoots;
    std::string keepPath;
    DuplicateKeepReason reason;
};

// The expected reason names the rule that separated the kept copy from the runner-up, not merely a
// rule the kept copy satisfies. A new rule in the policy therefore needs a row where it decides
// and a row where it ties and the next rule takes over.
TEST(DuplicateKeepPolicyTest, DecidesKeptCopyAndReasonAgainstTheRunnerUp) {
    // Dates at 700 ms and 200 ms lie in the same whole second, so the path length decides there.
    // In the character row "/a/éé" has 5 characters but 7 bytes against 6 of both for "/a/abc", so
    // counting bytes would pick the other file. In the clone row x and y share clone 9, which
    // makes z the runner-up, equal in date and length. With hard links alone nothing is left to
    // compare with, and the reason is the one a single member gets.
    const std::vector<DecisionCase> cases = {
        {"single member", {member("/a/x", at(milliseconds(0)), 1)}, {}, "/a/x", DuplicateKeepReason::ShortestPath},
        {"preferred root wins over newer copy",
         {member("/Users/a/Pictures2/x.jpg", at(seconds(50)), 1), member("/Users/a/Pictures/x.jpg", at(seconds(0)), 2)},
         {"/Users/a/Pictures/"},
         "/Users/a/Pictures/x.jpg",
         DuplicateKeepReason::PreferredRoot},
        {"newer whole second wins over shorter path",
         {member("/a/x", at(seconds(0)), 1), member("/a/longer", at(seconds(1)), 2)},
         {},
         "/a/longer",
         DuplicateKeepReason::Newest},
        {"same second: shorter path",
         {member("/a/longer", at(milliseconds(700)), 1), member("/a/x", at(milliseconds(200)), 2)},
         {},
         "/a/x",
         DuplicateKeepReason::ShortestPath},
        {"same second and length: string order, ambiguous",
         {member("/a/y", at(milliseconds(700)), 1), member("/a/x", at(milliseconds(200)), 2)},
         {},
         "/a/x",
         DuplicateKeepReason::Ambiguous},
        {"missing date loses to any dated copy",
         {member("/a/x", std::nullopt, 1), member("/a/longer", at(seconds(0)), 2)},
         {},
         "/a/longer",
         DuplicateKeepReason::Newest},
        {"length counts characters, not bytes",
         {member("/a/\xC3\xA9\xC3\xA9", at(seconds(0)), 1), member("/a/abc", at(seconds(0)), 2)},
         {},
         "/a/\xC3\xA9\xC3\xA9",
         DuplicateKeepReason::ShortestPath},
        {"clone of the kept copy is passed over for the runner-up",
         {member("/a/x", at(seconds(0)), 1, 9), member("/a/y", at(seconds(0)), 2, 9),
          member("/a/z", at(seconds(0)), 3, 10)},
         {},
         "/a/x",
         DuplicateKeepReason::Ambiguous},
        {"only hard links: no runner-up",
         {member("/a/x", at(seconds(0)), 1), member("/a/yy", at(seconds(5)), 1)},
         {},
         "/a/yy",
         DuplicateKeepReason::ShortestPath},
    };
    for (const DecisionCase& c : cases) {
        const auto decision = DuplicateKeepPolicy::keepDecision(c.members, c.preferredRoots);
        // The assertion ends the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(decision.has_value()) << c.name;
        EXPECT_EQ(decision->keepPath, c.keepPath) << c.name;
        EXPECT_EQ(decision->reason, c.reason) << c.name;
        EXPECT_EQ(DuplicateKeepPolicy::preferredKeepPath(c.members, c.preferredRoots), c.keepPath) << c.name;
    }
    // An empty member list has no copy to keep, so the result is empty rather than a decision with
    // an empty path.
    EXPECT_FALSE(DuplicateKeepPolicy::keepDecision({}, {}).has_value());
}

TEST(DuplicateKeepPolicyTest, NeverProposesCopiesSharingTheKeptStorageAndCountsSharedBytesOnce) {
    // A and B are hard links of one inode, C is an independent copy.
    const std::vector<DuplicateFileMember> members = {member("/h/A", at(seconds(0)), 1, std::nullopt, 40),
                                                      member("/h/B", at(seconds(0)), 1, std::nullopt, 40),
                                                      member("/h/C", at(seconds(0)), 2, std::nullopt, 40)};
    EXPECT_EQ(DuplicateKeepPolicy::defaultTrashPaths(members, "/h/A"), (std::vector<std::string>{"/h/C"}));
    // Once the independent copy C is kept, both names of the other inode are proposed together,
    // since removing one of them would free nothing.
    EXPECT_EQ(DuplicateKeepPolicy::defaultTrashPaths(members, "/h/C"), (std::vector<std::string>{"/h/A", "/h/B"}));
    // The 40 bytes of inode 1 come free when both of its names go, and they count once, not as 80.
    // With A alone in the list B still holds the blocks, so the result is 0.
    EXPECT_EQ(DuplicateKeepPolicy::reclaimableBytes(members, {"/h/A", "/h/B"}), 40);
    EXPECT_EQ(DuplicateKeepPolicy::reclaimableBytes(members, {"/h/A"}), 0);
    // A path listed twice counts once, and a path that belongs to no member adds nothing.
    EXPECT_EQ(DuplicateKeepPolicy::reclaimableBytes(members, {"/h/C", "/h/C", "/elsewhere"}), 40);
    EXPECT_EQ(DuplicateKeepPolicy::reclaimableBytes(members, {}), 0);

    // A kept path that is no member still leaves one copy: the last one found stays.
    const std::vector<DuplicateFileMember> three = {member("/z/3", at(seconds(0)), 3), member("/z/1", at(seconds(0)), 1),
                                                    member("/z/2", at(seconds(0)), 2)};
    // "/z/2" is last in the given list and stays. The other two come back in path order, 1 before
    // 3, although they were given as 3 and 1.
    EXPECT_EQ(DuplicateKeepPolicy::defaultTrashPaths(three, "/nowhere"), (std::vector<std::string>{"/z/1", "/z/3"}));
    EXPECT_TRUE(DuplicateKeepPolicy::defaultTrashPaths({three[0]}, "/nowhere").empty());
}

TEST(DuplicateKeepPolicyTest, KeepingAnotherCopyRecomputesTheGroup) {
    const std::vector<DuplicateFileMember> members = {member("/h/A", at(seconds(0)), 1, std::nullopt, 40),
                                                      member("/h/B", at(seconds(0)), 1, std::nullopt, 40),
                                                      member("/h/C", at(seconds(9)), 2, std::nullopt, 40)};
    const DuplicateGroup group = DuplicateKeepPolicy::group("ab", members, "/h/C", DuplicateKeepReason::Newest);
    EXPECT_EQ(group.id, "ab");
    EXPECT_EQ(group.defaultTrashPaths, (std::vector<std::string>{"/h/A", "/h/B"}));
    EXPECT_EQ(group.reclaimableBytes, 40);

    // With A kept, B becomes a second name of the kept storage and drops out of the trash list,
    // which leaves C. The kept copy itself and a path outside the group do not count as sharing.
    const DuplicateGroup keptA = group.keeping("/h/A");
    EXPECT_EQ(keptA.keepPath, "/h/A");
    EXPECT_EQ(keptA.defaultTrashPaths, (std::vector<std::string>{"/h/C"}));
    EXPECT_EQ(keptA.keepReason, DuplicateKeepReason::UserChosen);
    EXPECT_TRUE(keptA.sharesStorageWithKeptCopy("/h/B"));
    EXPECT_FALSE(keptA.sharesStorageWithKeptCopy("/h/A"));
    EXPECT_FALSE(keptA.sharesStorageWithKeptCopy("/h/elsewhere"));

    // Choosing the copy that is already kept leaves the trash list as it was but still records the
    // choice as the user's. A path that is no member gives back an equal group, with its old
    // reason.
    const DuplicateGroup same = group.keeping("/h/C");
    EXPECT_EQ(same.defaultTrashPaths, group.defaultTrashPaths);
    EXPECT_EQ(same.keepReason, DuplicateKeepReason::UserChosen);
    EXPECT_EQ(group.keeping("/h/elsewhere"), group);
}

}  // namespace
}  // namespace sorvi::apppreviews
