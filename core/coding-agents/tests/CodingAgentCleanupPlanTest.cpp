/*
 * Tests how scan entries become a cleanup plan, with the live state of the machine replaced by
 * recorded answers. Each test builds entries by hand, fills the sets in RecordingChecks, and calls
 * make with a 30-day retention and a fixed reference time. The result is then compared as three
 * outcomes: paths to delete outright, paths for the trash, and skipped paths with a reason. The
 * log of questions also shows which checks were made at all, since a needless one costs time on a
 * real system.
 */
#include "core/coding-agents/CodingAgentCleanupPlan.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "core/coding-agents/tests/AgentTestSupport.h"

namespace sorvi::codingagents {
namespace {

using testsupport::daysBefore;
using testsupport::referenceNow;
using Kind = CodingAgentEntry::Kind;
using Handling = CodingAgentEntry::Handling;
using Member = CodingAgentEntry::Member;
using cleanup::CleanupItemReceipt;
using cleanup::CleanupItemResult;

// Builds an entry with a fixed id, title and agent. Because the agent is always "agent", a test
// marks it as running by passing {"agent"} to RecordingChecks::checks.
CodingAgentEntry entry(Kind kind, Handling handling, std::vector<Member> members, bool stop = false,
                       std::optional<std::string> repository = std::nullopt) {
    return {"id", "agent", kind, {"t", "t"}, std::nullopt, std::move(members), "/", std::move(handling), std::move(repository), stop};
}

}  // namespace
}  // namespace sorvi::codingagents

namespace sorvi::cleanup {
// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand in
// sorvi::cleanup, and the test namespace is closed and reopened around it. Without it a failed
// comparison would be hard to read.
void PrintTo(const CleanupItemReceipt& receipt, std::ostream* out) {
    *out << receipt.path << " (" << receipt.reason.value_or("-") << ")";
}
}  // namespace sorvi::cleanup

namespace sorvi::codingagents {
namespace {

CleanupItemReceipt skipped(const std::string& path, const char* reason) {
    return {path, CleanupItemResult::Skipped, std::string(reason)};
}

// Checks that record what they were asked.
struct RecordingChecks {
    // A path that isn't in this map has no live date, which is how a test represents a member that
    // has gone since the scan.
    std::map<std::string, Date> modified;
    // A path counts as clean only when listed, so a worktree a test forgets to list is treated as
    // having changes.
    std::set<std::string> clean;
    std::set<std::string> inUse;
    std::set<std::string> open;
    // One text per question, the kind of check followed by the path, in the order asked.
    std::vector<std::string> asked;

    // The callbacks capture this object by pointer, so it must outlive the returned checks. In
    // return, a test can change the sets between two plans and the same checks see the new
    // answers. anyOpen is left unset here, and the test that needs it assigns its own.
    CodingAgentCleanupPlan::Checks checks(std::set<std::string> running = {}) {
        return {std::move(running),
                [this](const std::string& p) -> std::optional<Date> {
                    asked.push_back("date " + p);
                    const auto found = modified.find(p);
                    return found == modified.end() ? std::nullopt : std::optional<Date>(found->second);
                },
                [this](const std::string& p) {
                    asked.push_back("clean " + p);
                    return clean.contains(p);
                },
                [this](const std::string& p) {
                    asked.push_back("use " + p);
                    return inUse.contains(p);
                },
                [this](const std::string& p) {
                    asked.push_back("open " + p);
                    return open.contains(p);
                },
                nullptr,
                nullptr};
    }
};

TEST(CodingAgentCleanupPlanTest, RunningAgentsHoldBackEntriesThatNeedThemStopped) {
    RecordingChecks live;
    const auto cache = [](bool stop) {
        return entry(Kind::Cache, Handling::suggested(), {Member("/c/1", 1, std::nullopt), Member("/c/2", 1, std::nullopt)}, stop);
    };
    // The kept entry shows the difference between kept and held back: /k is neither planned nor
    // given a receipt, while the cache gets one receipt for each member.
    const auto held = CodingAgentCleanupPlan::make({cache(true), entry(Kind::Cache, Handling::kept({"z", "e"}), {Member("/k", 1, std::nullopt)})},
                                                   30, referenceNow(), live.checks({"agent"}));
    EXPECT_TRUE(held.isEmpty());
    EXPECT_EQ(held.skipped, (std::vector<CleanupItemReceipt>{skipped("/c/1", "agent running"), skipped("/c/2", "agent running")}));

    // The agent still runs, but this entry doesn't need it stopped, so both paths go ahead.
    const auto planned = CodingAgentCleanupPlan::make({cache(false)}, 30, referenceNow(), live.checks({"agent"}));
    EXPECT_EQ(planned.regenerable, (std::vector<std::string>{"/c/1", "/c/2"}));
    EXPECT_TRUE(planned.skipped.empty());
    EXPECT_TRUE(live.asked.empty());  // no date or git question for a cache
    EXPECT_TRUE(CodingAgentCleanupPlan::make({}, 30, referenceNow(), live.checks()).isEmpty());
}

TEST(CodingAgentCleanupPlanTest, HistoryChangedSinceTheScanHoldsBackItsWholeSession) {
    const Date now = referenceNow();
    RecordingChecks live;
    // Live dates decide again against the 30 days, not against the scan. b.jsonl moved from 45 to
    // 40 days and still goes, a.jsonl at 10 days is held back, and c.tar.gz at exactly 30 days is
    // held back too, so the limit itself counts as recent.
    live.modified = {{"/s/a.jsonl", daysBefore(now, 10)}, {"/s/b.jsonl", daysBefore(now, 40)},
                     {"/s/c.tar.gz", daysBefore(now, 30)}};
    const auto history = entry(Kind::History, Handling::review(),
                               {Member("/s/a.jsonl", 1, daysBefore(now, 50)), Member("/s/a", 1, daysBefore(now, 50)),
                                Member("/s/b.jsonl", 1, daysBefore(now, 45)), Member("/s/recent", 1, daysBefore(now, 3)),
                                Member("/s/gone", 1, daysBefore(now, 60)), Member("/s/c.tar.gz", 1, daysBefore(now, 70)),
                                Member("/s/c.tar.bz2", 1, daysBefore(now, 70)), Member("/s/c.tar", 1, daysBefore(now, 70)),
                                Member("/s/c", 1, daysBefore(now, 70))});
    const auto plan = CodingAgentCleanupPlan::make({history}, 30, now, live.checks());
    // Only the last extension goes: c.tar.gz shares its unit with c.tar.bz2, not with c.tar or c.
    EXPECT_EQ(plan.toTrash, (std::vector<std::string>{"/s/b.jsonl", "/s/gone", "/s/c.tar", "/s/c"}));
    // /s/a has no live date of its own and is held back only because it shares the unit /s/a with
    // a.jsonl. /s/recent was within the retention at the scan already, so it appears in neither
    // list, while /s/gone stays planned without a live date.
    EXPECT_EQ(plan.skipped, (std::vector<CleanupItemReceipt>{skipped("/s/a.jsonl", "changed since scan"),
                                                             skipped("/s/a", "changed since scan"),
                                                             skipped("/s/c.tar.gz", "changed since scan"),
                                                             skipped("/s/c.tar.bz2", "changed since scan")}));
    EXPECT_TRUE(plan.regenerable.empty());
}

TEST(CodingAgentCleanupPlanTest, ASessionAnotherProcessHoldsOpenStaysWhole) {
    const Date now = referenceNow();
    RecordingChecks live;
    // Only the folder is open. Its a.jsonl must stay as well, or the session would be torn in two.
    live.open = {"/s/a"};
    const auto history = entry(Kind::History, Handling::review(),
                               {Member("/s/a.jsonl", 1, daysBefore(now, 50)), Member("/s/a", 1, daysBefore(now, 50)),
                                Member("/s/b.jsonl", 1, daysBefore(now, 45))});
    const auto plan = CodingAgentCleanupPlan::make({history}, 30, now, live.checks());
    EXPECT_EQ(plan.toTrash, (std::vector<std::string>{"/s/b.jsonl"}));
    EXPECT_EQ(plan.skipped, (std::vector<CleanupItemReceipt>{skipped("/s/a.jsonl", "in use"), skipped("/s/a", "in use")}));
}

TEST(CodingAgentCleanupPlanTest, OneLookAtTheProcessesForAllTheHistoryAndEachSessionOnlyWhenOneIsOpen) {
    const Date now = referenceNow();
    std::vector<Member> sessions;
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        paths.push_back("/p/s" + std::to_string(i) + ".jsonl");
        sessions.emplace_back(paths.back(), 1, daysBefore(now, 40));
    }
    sessions.emplace_back("/p/recent.jsonl", 1, daysBefore(now, 2));  // within the retention: not taken
    const auto history = entry(Kind::History, Handling::review(), sessions);
    const auto kept = entry(Kind::History, Handling::kept({"z", "e"}), {Member("/k/old.jsonl", 1, daysBefore(now, 90))});

    RecordingChecks live;
    std::vector<std::vector<std::string>> looks;
    auto checks = live.checks();
    // Keeps each batch it is given, so the test can see how often and with which paths it was
    // called, and answers from the same set as the single checks.
    checks.anyOpen = [&](const std::vector<std::string>& asked) {
        looks.push_back(asked);
        return std::any_of(asked.begin(), asked.end(), [&](const std::string& p) { return live.open.contains(p); });
    };
    const auto quiet = CodingAgentCleanupPlan::make({history, kept}, 30, now, checks);
    // One batch with exactly the 300 expired sessions: the recent one and the kept entry are
    // filtered out before the look.
    EXPECT_EQ(looks, std::vector<std::vector<std::string>>{paths});
    // A "no" for the whole batch settles it, so no session is asked about singly.
    EXPECT_EQ(std::count_if(live.asked.begin(), live.asked.end(), [](const std::string& q) { return q.starts_with("open "); }), 0);
    EXPECT_EQ(quiet.toTrash, paths);
    EXPECT_TRUE(quiet.skipped.empty());

    // One session open: each is asked about on its own, and only that one stays.
    live.open = {"/p/s7.jsonl"};
    // Clears the log so that the count below covers the second plan only. The looks are not
    // cleared, which is why their number becomes 2.
    live.asked.clear();
    const auto busy = CodingAgentCleanupPlan::make({history, kept}, 30, now, checks);
    EXPECT_EQ(looks.size(), 2U);
    // A "yes" for the batch doesn't say which session is open, so all 300 are asked about one by
    // one.
    EXPECT_EQ(std::count_if(live.asked.begin(), live.asked.end(), [](const std::string& q) { return q.starts_with("open "); }), 300);
    EXPECT_EQ(busy.skipped, (std::vector<CleanupItemReceipt>{skipped("/p/s7.jsonl", "in use")}));
    EXPECT_EQ(busy.toTrash.size(), 299U);

    // Doubt in the one look (it says open) falls back to the same per-session answers.
    checks.anyOpen = [](const std::vector<std::string>&) { return true; };
    // s7 is still in live.open, so the whole plan has to equal the previous one, receipts and
    // order included.
    EXPECT_EQ(CodingAgentCleanupPlan::make({history, kept}, 30, now, checks), busy);
}

TEST(CodingAgentCleanupPlanTest, WorktreesGoOnlyWhenFreeAndClean) {
    RecordingChecks live;
    // /w/busy is listed as clean on purpose, so that only its use can hold it back. /w/dirty is
    // missing here and fails the clean check.
    live.clean = {"/w/clean", "/w/busy", "/w/norepo"};
    live.inUse = {"/w/busy"};
    const auto plan = CodingAgentCleanupPlan::make(
        {entry(Kind::Worktree, Handling::review(), {Member("/w/clean", 1, std::nullopt)}, false, "/repo"),
         entry(Kind::Worktree, Handling::review(), {Member("/w/busy", 1, std::nullopt)}, false, "/repo"),
         entry(Kind::Worktree, Handling::review(), {Member("/w/dirty", 1, std::nullopt)}, false, "/repo"),
         entry(Kind::Worktree, Handling::review(), {Member("/w/norepo", 1, std::nullopt)}),
         entry(Kind::Worktree, Handling::suggested(), {Member("/w/clean", 1, std::nullopt)}, false, "/other")},
        30, referenceNow(), live.checks());
    // /w/norepo shows that a worktree without a known repository can still be trashed. It just
    // gets no entry in worktreeRepositories.
    EXPECT_EQ(plan.toTrash, (std::vector<std::string>{"/w/clean", "/w/norepo"}));
    // The same path was passed twice with different handling: review sends it to the trash,
    // suggested to the regenerable list.
    EXPECT_EQ(plan.regenerable, (std::vector<std::string>{"/w/clean"}));
    // The suggested entry names /other, which must not replace the repository recorded for the
    // trashed worktree.
    EXPECT_EQ(plan.worktreeRepositories, (std::map<std::string, std::string>{{"/w/clean", "/repo"}}));
    EXPECT_EQ(plan.skipped, (std::vector<CleanupItemReceipt>{skipped("/w/busy", "in use"),
                                                             skipped("/w/dirty", "uncommitted changes")}));
    // Use is checked first, and a worktree in use is never put to the clean check.
    EXPECT_EQ(std::count(live.asked.begin(), live.asked.end(), "clean /w/busy"), 0);

    // Without any check at all, every worktree is held back.
    const auto blind = CodingAgentCleanupPlan::make(
        {entry(Kind::Worktree, Handling::review(), {Member("/w/clean", 1, std::nullopt)})}, 30, referenceNow(), {});
    EXPECT_TRUE(blind.isEmpty());
    EXPECT_EQ(blind.skipped.size(), 1u);
}

TEST(CodingAgentCleanupPlanTest, UnitRemovesOnlyTheLastExtension) {
    EXPECT_EQ(CodingAgentCleanupPlan::unit("/a/b/s1.jsonl"), "/a/b/s1");
    EXPECT_EQ(CodingAgentCleanupPlan::unit("/a/b/x.tar.gz"), "/a/b/x.tar");
    // A dot in a folder name is no extension; only the last path component counts.
    EXPECT_EQ(CodingAgentCleanupPlan::unit("/a/b.d/name"), "/a/b.d/name");
    // A leading dot belongs to the name, so a dot file keeps its whole name as its unit.
    EXPECT_EQ(CodingAgentCleanupPlan::unit("/a/.env"), "/a/.env");
}

}  // namespace
}  // namespace sorvi::codingagents
