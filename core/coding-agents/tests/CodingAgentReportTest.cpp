/*
 * Checks the report that gathers agents and their entries: its order, its sums, what is selected
 * at first, what is left after a removal and how entries become scan items. An entry's kind
 * decides whether age matters, and its handling decides whether it is suggested, left for the user
 * to judge or kept. Ages are measured against a time handed in, not against the clock. Removing
 * paths gives a new report and leaves the old one as it was, so the tests can compare the two.
 */
#include "core/coding-agents/CodingAgentReport.h"

#include <gtest/gtest.h>

#include "core/coding-agents/tests/AgentTestSupport.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::codingagents {
namespace {

using Kind = CodingAgentEntry::Kind;
using Handling = CodingAgentEntry::Handling;
using Member = CodingAgentEntry::Member;
using State = CodingAgentReport::Agent::State;
using testsupport::daysBefore;
using testsupport::referenceNow;

// The same text fills both name fields, so the sorting test controls the English name with one
// argument.
CodingAgentReport::Agent agent(const std::string& id, const std::string& name, std::int64_t bytes) {
    return {id, {name, name}, State::Installed, bytes, std::nullopt};
}

// Title and root are fixed fillers; the tests vary identity, kind, handling and members.
CodingAgentEntry entry(const std::string& id, const std::string& agentID, Kind kind, Handling handling,
                       std::vector<Member> members) {
    return {id, agentID, kind, {"t", "t"}, std::nullopt, std::move(members), "/r", std::move(handling), std::nullopt, false};
}

// Largest first: e with 900. Then the three with 5 bytes by name without case, beta, beta, zed,
// where b stays before d because it came first. The name alpha does not help c, whose 1 byte puts
// it last.
TEST(CodingAgentReportTest, SortsAgentsByBytesThenFoldedEnglishNameKeepingTies) {
    const CodingAgentReport report({agent("a", "zed", 5), agent("b", "Beta", 5), agent("c", "alpha", 1),
                                    agent("d", "BETA", 5), agent("e", "Tiny", 900)},
                                   {}, referenceNow(), true);
    std::vector<std::string> order;
    for (const auto& a : report.agents()) order.push_back(a.id());
    EXPECT_EQ(order, (std::vector<std::string>{"e", "b", "d", "a", "c"}));
    EXPECT_EQ(report.totalBytes(), 916);
}

// A negative size would lower the sums, so agents and members both turn it into 0.
TEST(CodingAgentReportTest, ClampsNegativeBytesAndParsesOnlyExactRawValues) {
    EXPECT_EQ(agent("a", "A", -4).totalBytes(), 0);
    EXPECT_EQ(Member("/x", -1, std::nullopt).bytes(), 0);
    EXPECT_EQ(scan::fromRawValue<Kind>("workspaceState"), Kind::WorkspaceState);
    // The capital letter is enough to refuse the value; text that fits no value gives an empty
    // result, not a default.
    EXPECT_FALSE(scan::fromRawValue<Kind>("Cache"));
    EXPECT_EQ(scan::fromRawValue<State>("notInstalled"), State::NotInstalled);
    EXPECT_FALSE(scan::fromRawValue<State>("stopped"));
}

TEST(CodingAgentReportTest, HistoryCountsOnlyDatedMembersBeforeTheCutoff) {
    const Date now = referenceNow();
    const auto history = entry("h", "a", Kind::History, Handling::review(),
                               {Member("/old", 10, daysBefore(now, 31)), Member("/new", 20, daysBefore(now, 29)),
                                Member("/undated", 40, std::nullopt)});
    // With a cutoff of 30 days only the member 31 days old counts. The one of 29 days is too new,
    // and the undated one cannot be shown to be old.
    EXPECT_EQ(history.bytes(30, now), 10);
    // The total knows no cutoff: 10 + 20 + 40.
    EXPECT_EQ(history.totalBytes(), 70);
    // Zero and negative days both cut at `now`: one second before counts, exactly now does not.
    for (const int days : {0, -3}) {
        const auto edge = entry("h", "a", Kind::History, Handling::review(),
                                {Member("/a", 1, now - std::chrono::seconds(1)), Member("/b", 2, now)});
        EXPECT_EQ(edge.bytes(days, now), 1) << days;
    }
    // The member is dated now and still counts in full, since the cutoff applies to history and
    // not to a cache.
    const auto cache = entry("c", "a", Kind::Cache, Handling::suggested(), {Member("/c", 5, now)});
    EXPECT_EQ(cache.bytes(30, now), 5);
}

TEST(CodingAgentReportTest, SelectionAndCleanableBytesFollowTheHandling) {
    const Date now = referenceNow();
    const CodingAgentReport report(
        {agent("a", "A", 100)},
        {entry("s", "a", Kind::History, Handling::suggested(), {Member("/s", 3, now)}),
         entry("empty", "a", Kind::Cache, Handling::suggested(), {}),
         entry("r", "a", Kind::Cache, Handling::review(), {Member("/r", 5, std::nullopt)}),
         entry("k", "a", Kind::Cache, Handling::kept({"z", "e"}), {Member("/k", 7, std::nullopt)})},
        now, true);
    // Being suggested is not enough: the entry without members stays out. The entry s is in
    // although its only member is too new for the 30 day cutoff, so the selection does not depend
    // on age.
    EXPECT_EQ(report.defaultSelection(), (std::set<std::string>{"s"}));
    // The history adds 0 because its member is dated now, the cache under review adds 5, and the 7
    // kept bytes never count.
    EXPECT_EQ(report.cleanableBytes(30, now), 5);
    EXPECT_TRUE(report.entries("nobody").empty());
    EXPECT_EQ(report.entries("a").size(), 4u);
    // The reason for keeping is part of the comparison, down to the case of one letter.
    EXPECT_NE(Handling::kept({"z", "e"}), Handling::kept({"z", "E"}));
}

// The agent totals are figures of their own, not sums of the entries: big has 100 bytes while its
// members add up to 170. Removal therefore has to subtract from them and cope with going below
// zero.
TEST(CodingAgentReportTest, RemovingPathsDropsEmptiedEntriesAndShrinksAgents) {
    const Date now = referenceNow();
    const CodingAgentReport report(
        {agent("big", "Big", 100), agent("small", "Small", 60)},
        {entry("b1", "big", Kind::Cache, Handling::suggested(), {Member("/b/1", 50, now), Member("/b/2", 30, now)}),
         entry("b2", "big", Kind::Log, Handling::suggested(), {Member("/b/3", 90, now)}),
         entry("s1", "small", Kind::Log, Handling::suggested(), {Member("/s/1", 5, now)})},
        now, false);
    // An empty set and an unknown path both leave an equal report, with order and totals
    // untouched.
    EXPECT_EQ(report.removing({}), report);
    EXPECT_EQ(report.removing({"/nowhere"}), report);

    // The entry b1 keeps its second member, while b2 loses its only one and disappears, which
    // moves s1 up to index 1.
    const auto after = report.removing({"/b/1", "/b/3"});
    ASSERT_EQ(after.entries().size(), 2u);
    EXPECT_EQ(after.entries()[0].members(), (std::vector<Member>{Member("/b/2", 30, now)}));
    EXPECT_EQ(after.entries()[1].id(), "s1");
    // 100 - 140 clamps to 0 and the shrunk agent moves below the other one.
    ASSERT_EQ(after.agents().size(), 2u);
    EXPECT_EQ(after.agents()[0].id(), "small");
    EXPECT_EQ(after.agents()[1].id(), "big");
    EXPECT_EQ(after.agents()[1].totalBytes(), 0);
    // The git flag was false on the way in and has to survive the copy.
    EXPECT_FALSE(after.isGitAvailable());
}

TEST(CodingAgentReportTest, ScanItemsCarryTheVerdictAndAgeAgainstTheReportTime) {
    // Generated 40 days before the real clock: the items must not depend on the current time.
    const Date generated = std::chrono::system_clock::now() - std::chrono::hours(24 * 40);
    // The member /u/recent is 1 day old at report time but 41 days old by the real clock. If the
    // clock were used, the history under review would give it as a sixth item.
    const CodingAgentReport report(
        {agent("cursor", "Cursor", 1)},
        {entry("s", "cursor", Kind::Cache, Handling::suggested(), {Member("/u/cache", 8, std::nullopt)}),
         entry("r", "cursor", Kind::History, Handling::review(),
               {Member("/u/old", 3, daysBefore(generated, 31)), Member("/u/recent", 4, daysBefore(generated, 1)),
                Member("/u/undated", 5, std::nullopt)}),
         entry("k", "cursor", Kind::History, Handling::kept({"z", "e"}),
               {Member("/u/recent", 6, daysBefore(generated, 1)), Member("/u/undated", 7, std::nullopt)}),
         entry("w", "cursor", Kind::WorkspaceState, Handling::review(), {Member("/Users/u/x", 9, std::nullopt)})},
        generated, true);
    const auto items = report.scanItems(30);
    EXPECT_EQ(items, report.scanItems(30));
    // One cache member, one old history member, two kept members and one workspace state, in the
    // order of the entries.
    ASSERT_EQ(items.size(), 5u);

    EXPECT_EQ(items[0].path(), "/u/cache");
    // Suggested data that can be made again is deleted for good, while the history under review
    // further down goes to the trash, from where it can be brought back.
    EXPECT_EQ(items[0].deletionDisposition(),
              scan::DeletionDisposition::allowed(scan::DeletionMethod::Permanent, scan::DeletionRationale::RegenerableData));
    EXPECT_EQ(items[0].risk(), scan::DeletionRisk::Safe);
    // The size is a ceiling for what is gained and only an estimate of what is allocated. Logical
    // size, identity and link count stay empty, as a member carries just path, bytes and date.
    EXPECT_EQ(items[0].reclaimableBytes(), scan::ReclaimableBytes::upperBound(8));
    EXPECT_EQ(items[0].allocatedBytes(), scan::ByteMeasurement::estimated(8));
    EXPECT_EQ(items[0].logicalBytes(), scan::ByteMeasurement::unavailable());
    EXPECT_FALSE(items[0].fileIdentity());
    EXPECT_FALSE(items[0].hardLinkCount());
    EXPECT_EQ(items[0].source(), scan::ScanItemSource::codingAgentCleanup());
    EXPECT_EQ(items[0].kind(), scan::ScanItemKind::Other);

    EXPECT_EQ(items[1].path(), "/u/old");
    EXPECT_EQ(items[1].deletionDisposition(),
              scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected));
    EXPECT_EQ(items[1].risk(), scan::DeletionRisk::Review);

    // Kept entries show every member, dated or not, blocked and protected.
    EXPECT_EQ(items[2].path(), "/u/recent");
    EXPECT_EQ(items[3].path(), "/u/undated");
    EXPECT_EQ(items[3].deletionDisposition(), scan::DeletionDisposition::blocked(scan::NonDeletableRationale::SourcePolicy));
    EXPECT_EQ(items[3].risk(), scan::DeletionRisk::Protected);
    // Nothing can be gained from a blocked item, so its 7 bytes are not offered as reclaimable.
    EXPECT_EQ(items[3].reclaimableBytes(), scan::ReclaimableBytes::unavailable());

    // The number is the length of the part before the path: 14 for "coding-agents.", 6 for cursor,
    // 1 for the dot and 14 for workspaceState make 35. It marks where the path begins, since no
    // separator stands there.
    EXPECT_EQ(items[4].id().rawValue(), "35:coding-agents.cursor.workspaceState/Users/u/x");
}

TEST(CodingAgentReportTest, ScanItemIdentifierCountsUtf8Bytes) {
    // The list of agents is empty, and the entry still becomes an item: items are built from the
    // entries alone.
    const CodingAgentReport report(
        {}, {entry("e", "代理", Kind::Log, Handling::suggested(), {Member("/p", 1, std::nullopt)})}, referenceNow(), true);
    const auto items = report.scanItems(30);
    ASSERT_EQ(items.size(), 1u);
    // "coding-agents." (14) + 6 bytes + ".log" (4) = 24 bytes, though only 20 characters.
    EXPECT_EQ(items[0].id().rawValue(), "24:coding-agents.代理.log/p");
}

}  // namespace
}  // namespace sorvi::codingagents
