/*
 * Checks what the coding agents page says, counts and lets the user choose, from its text
 * functions through its figures to its live state. The text and figure tests call plain functions
 * on hand-built reports, with the window, time, method and language passed in. The state tests go
 * through a page struct that feeds a report to a fake engine, runs a scan, then hands the model to
 * the page state, so the report has to be in the model before the state reads it. Sizes and dates
 * are picked so that a sum tells which entries went into it.
 */
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/SizeText.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/coding-agents/CodingAgentsPageState.h"
#include "plugins/coding-agents/CodingAgentsPageTexts.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/tests/CodingAgentsFixture.h"

namespace sorvi::codingagentsfeature {
namespace {

using namespace testing;
using pluginkit::EngineScanOutcome;
using pluginkit::FakePluginContext;
using State = CodingAgentReport::Agent::State;
constexpr auto English = AppResolvedLanguage::English;
constexpr auto Chinese = AppResolvedLanguage::Chinese;
constexpr auto Permanent = CleanupDestination::Permanent;

// Builds an entry with a chosen detail, or none, for the note tests. Title and root path are fixed
// because those tests compare just the note.
CodingAgentEntry detailed(std::string id, std::string agent, Kind kind, Handling handling, std::vector<Member> members,
                          std::optional<LocalizedText> detail) {
    return CodingAgentEntry(std::move(id), std::move(agent), kind, {"条目", "Entry"}, std::move(detail),
                            std::move(members), "/home/u/.x", std::move(handling), std::nullopt, false);
}

// A member without a date. In a history entry it never counts as older than the window, so dated
// history members are built another way.
Member sized(std::string path, std::int64_t bytes) { return Member(std::move(path), bytes, std::nullopt); }

// Twelve history members, `old` of them 40 days old and the rest 3 days old.
std::vector<Member> history(int old) {
    std::vector<Member> members;
    // The old members come first, at indexes 0 to old - 1, which lets a test refuse old ones by
    // index. Ages of 40 and 3 days fall on different sides of a 7 or 30 day window and on the same
    // side of a 90 day one. At 10 bytes each, five old members make 50 bytes.
    for (int i = 0; i < 12; ++i) members.emplace_back("/h/s" + std::to_string(i), 10, daysBefore(i < old ? 40 : 3));
    return members;
}

// Uses one name for both languages, since agent names are not translated here. The total is given
// by hand and is independent of the entries' sizes.
CodingAgentReport::Agent agent(std::string id, std::string name, State state, std::int64_t total,
                               std::optional<Date> lastUsed = std::nullopt) {
    return CodingAgentReport::Agent(std::move(id), {name, name}, state, total, lastUsed);
}

// Two agents: claude with a cache (suggested), history (review, 5 of 12 old) and settings
// (kept); codex with a cache (suggested), an empty cache (suggested, nothing to clean) and logs
// (review).
CodingAgentReport twoAgents(Date at = scanDate()) {
    // The totals add up to 8000, while a 30 day window leaves 1000 + 50 + 500 + 200 = 1750 to
    // clean. The date is a parameter because the page state tells a new scan from a pruned report
    // by it.
    return CodingAgentReport(
        {agent("claude", "Claude Code", State::Running, 5000), agent("codex", "Codex", State::Installed, 3000)},
        {entry("claude-cache", "claude", Kind::Cache, Handling::suggested(), {sized("/h/c/a", 1000)}),
         entry("claude-history", "claude", Kind::History, Handling::review(), history(5)),
         entry("claude-settings", "claude", Kind::Personal, Handling::kept({"个人设置", "personal settings"}),
               {sized("/h/c/settings.json", 7)}),
         entry("codex-cache", "codex", Kind::Cache, Handling::suggested(), {sized("/h/x/cache", 500)}),
         entry("codex-empty", "codex", Kind::Temporary, Handling::suggested(), {}),
         entry("codex-logs", "codex", Kind::Log, Handling::review(), {sized("/h/x/log", 200)})},
        at, true);
}

// Waits by running the event loop, so work queued to this thread can finish the future. The 30000
// ms are an upper limit, not a delay. A failed assertion leaves this helper alone; the calling
// test is marked failed but runs on.
void settle(QFuture<void> future) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
}

// A model with a scanned report and a page state on it.
struct Page {
    // Members are built in this order and destroyed in reverse. The model takes the context and
    // the checks, so both come before it, and the state, which holds a pointer to the model, comes
    // last and goes first.
    FakePluginContext fake{CodingAgentsPlugin::metadata()};
    PlanningChecks planning;
    CodingAgentsModel model{fake.context(), planning.checks()};
    CodingAgentsPageState state;

    // Scans before the state gets its model, so the state finds a finished report and starts from
    // its default selection.
    explicit Page(CodingAgentReport scanned = twoAgents()) {
        rescan(std::move(scanned));
        state.setModel(&model);
    }
    // The outcome has to be set before the scan starts, as the scan takes its report from the fake
    // engine. On return the scan is done and the model holds the report.
    void rescan(CodingAgentReport scanned) {
        fake.engine().setOutcome(outcomeWith(std::move(scanned)), engine::ScanKind::codingAgents());
        settle(model.runScan());
    }
    // The chosen ids that count now. The raw selection may hold more, such as kept entries or
    // history that the window leaves out.
    std::set<std::string> effective() const { return state.figures().effectiveSelection; }
};

// Three suggested entries of 500'000 bytes make 1'500'000, two review entries of 100'000 make
// 200'000. The different counts and sizes show a swap between the two paragraphs.
TEST(CodingAgentsPageTexts, TheConfirmationNamesEachBucketsCountAndSizeByTheCleanupMethod) {
    std::vector<CodingAgentEntry> entries;
    for (int i = 0; i < 3; ++i) {
        entries.push_back(entry("s" + std::to_string(i), "claude", Kind::Cache, Handling::suggested(),
                                {sized("/h/s" + std::to_string(i), 500'000)}));
    }
    for (int i = 0; i < 2; ++i) {
        entries.push_back(entry("r" + std::to_string(i), "claude", Kind::Leftover, Handling::review(),
                                {sized("/h/r" + std::to_string(i), 100'000)}));
    }
    const CodingAgentReport scanned({agent("claude", "Claude Code", State::Installed, 2'000'000)}, entries, scanDate(),
                                    true);
    // The 30 day window has no effect on these entries: the leftovers carry no date and still
    // count in full, because age matters for history alone.
    const EntryFigures figures = CodingAgentsPage::entryFigures(scanned, 30);
    const std::set<std::string> all{"s0", "s1", "s2", "r0", "r1"};
    const std::string s = scan::SizeText::bytes(1'500'000);
    const std::string r = scan::SizeText::bytes(200'000);

    // The flag is false, so the suggested part is deleted for good, yet the review part still goes
    // to the Trash. Each bucket with a selection gets its own paragraph, and the check on running
    // agents closes the message once.
    EXPECT_EQ(CodingAgentsPageTexts::confirmationMessage(&scanned, all, figures, false, English),
              "3 items of caches, logs and the like (about " + s +
                  ") will be deleted permanently; the agents recreate them when needed.\n\n"
                  "2 items of history, leftovers and worktrees (about " + r +
                  ") will move to the Trash, where you can restore them.\n\n"
                  "Sorvi checks again that the agents aren't running before it cleans.");
    EXPECT_EQ(CodingAgentsPageTexts::confirmationMessage(&scanned, all, figures, false, Chinese),
              "缓存、日志等 3 项（约 " + s + "）会直接删除，用到时助手会重新生成。\n\n"
              "历史记录、残留和 worktree 2 项（约 " + r + "）会移到回收站，需要时还能找回。\n\n"
              "清理前会再确认助手没在运行。");
    // With the flag true the suggested part goes to the Trash too, and the words about agents
    // recreating the items drop out. The review paragraph is absent because nothing from that
    // bucket is chosen.
    EXPECT_EQ(CodingAgentsPageTexts::confirmationMessage(&scanned, {"s0"}, figures, true, English),
              "1 item of caches, logs and the like (about " + scan::SizeText::bytes(500'000) +
                  ") will move to the Trash.\n\nSorvi checks again that the agents aren't running before it cleans.");
    // A single review item has to change two places in the sentence: "1 item" at its start and
    // "restore it" at its end.
    EXPECT_EQ(CodingAgentsPageTexts::confirmationMessage(&scanned, {"r1"}, figures, true, English),
              "1 item of history, leftovers and worktrees (about " + scan::SizeText::bytes(100'000) +
                  ") will move to the Trash, where you can restore it.\n\n"
                  "Sorvi checks again that the agents aren't running before it cleans.");
    // Without a report there is nothing to confirm, so the message is empty even though ids are
    // passed.
    EXPECT_EQ(CodingAgentsPageTexts::confirmationMessage(nullptr, all, figures, true, English), "");
}

TEST(CodingAgentsPageTexts, NoteLinesCountOldHistoryOrNameTheKindDetailAndReason) {
    const Date now = scanDate();
    // Varies just the number of old sessions; the total stays at twelve.
    const auto historyWith = [](int old) {
        return entry("h", "claude", Kind::History, Handling::review(), history(old));
    };
    // Five members are 40 days old and seven are 3 days old, so a 30 day window gives 5 of 12. The
    // Chinese text puts the window first and the total last.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(historyWith(5), 30, now, Permanent, English), "5 of 12 older than 30 days");
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(historyWith(5), 30, now, Permanent, Chinese), "早于 30 天的 5 项，共 12 项");
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(historyWith(0), 30, now, Permanent, English), "None older than 30 days, 12 in all");
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(historyWith(0), 30, now, Permanent, Chinese), "没有早于 30 天的，共 12 项");
    // With a 90-day window the 40-day-old sessions are recent too.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(historyWith(5), 90, now, Permanent, English), "None older than 90 days, 12 in all");
    // Undated members never count as older.
    const CodingAgentEntry undated("h", "claude", Kind::History, {"条目", "Entry"}, std::nullopt,
                                   {Member("/h/u", 5, std::nullopt)}, "/h", Handling::review(), std::nullopt, false);
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(undated, 30, now, Permanent, English), "None older than 30 days, 1 in all");
    // The same entry with a window of one day, to get "1 day" in place of "days".
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(undated, 1, now, Permanent, English), "None older than 1 day, 1 in all");
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(undated, 1, now, Permanent, Chinese), "没有早于 1 天的，共 1 项");

    // Older members the road refuses stay in place (the locked note names them): neither count
    // holds them. Two old members on a disk without a Trash, a third refused by both roads; a
    // review entry goes to the Trash whatever the method, a suggested one by the method.
    const cleanup::RemovalRefusal noTrash{scan::NonDeletableRationale::NoTrashOnDisk,
                                          scan::ReceiptReasons::stored(scan::ReceiptReason::NoTrashOnDisk)};
    // Stands for a refusal that holds on both roads, unlike the missing Trash, which leaves
    // permanent deletion open.
    const cleanup::RemovalRefusal denied{scan::NonDeletableRationale::PermissionDenied, "permission denied"};
    // Indexes 0 to 4 are the old members, so the three refused below are all old ones; a refused
    // recent member would not test the older count.
    std::vector<Member> members = history(5);
    // The pair holds the Trash refusal first and the permanent one second, and an empty second
    // slot means that road is open. The marked member is returned, so it has to be stored back.
    members[0] = members[0].refusedBy({noTrash, std::nullopt});
    members[1] = members[1].refusedBy({noTrash, std::nullopt});
    members[2] = members[2].refusedBy({denied, denied});
    const auto partlyLocked = entry("h", "claude", Kind::History, Handling::review(), members);
    // A review entry takes the Trash road even with the permanent method, so all three refusals
    // apply: 5 - 3 = 2 older, 12 - 3 = 9 in all.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(partlyLocked, 30, now, Permanent, English), "2 of 9 older than 30 days");
    // The same members in a suggested entry follow the method. On the permanent road one refusal
    // is left, which gives 5 - 1 = 4 older of 12 - 1 = 11.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(entry("h", "claude", Kind::History, Handling::suggested(), members), 30,
                                              now, Permanent, English),
              "4 of 11 older than 30 days");
    // Changing the method to the Trash changes nothing for a review entry, since it was on that
    // road already.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(partlyLocked, 30, now, CleanupDestination::Trash, English),
              "2 of 9 older than 30 days");
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(partlyLocked, 30, now, CleanupDestination::Trash, Chinese),
              "早于 30 天的 2 项，共 9 项");
    // With a 90-day window none is older: none stays in place either.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(partlyLocked, 90, now, CleanupDestination::Trash, English),
              "None older than 90 days, 12 in all");
    // Every older member stays in place: the row is locked whole and its locked note says why.
    std::vector<Member> allOldLocked = history(1);
    allOldLocked[0] = allOldLocked[0].refusedBy({denied, denied});
    // The one old member is refused, so the note is empty although eleven recent members remain.
    // Saying "none older" would be untrue here.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(entry("h", "claude", Kind::History, Handling::review(), allOldLocked), 30,
                                              now, Permanent, Chinese),
              "");

    const LocalizedText detail{"3 个版本", "3 versions"};
    // For an entry that is not history, the note joins the text of its kind and its detail with a
    // middle dot.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(
                  detailed("c", "a", Kind::Cache, Handling::suggested(), {}, detail), 30, now, Permanent, English),
              "Rebuilt when needed · 3 versions");
    // This kind has no text of its own here and the entry has no detail, so the note is empty,
    // without a stray separator.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(
                  detailed("v", "a", Kind::OldVersion, Handling::suggested(), {}, std::nullopt), 30, now, Permanent,
                  English),
              "");
    // A kept entry shows its detail first and then the reason it is kept.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(
                  detailed("k", "a", Kind::Personal, Handling::kept({"个人设置", "personal settings"}), {}, detail),
                  30, now, Permanent, Chinese),
              "3 个版本 · 个人设置");
    // Being kept outweighs the kind: the cache text "Rebuilt when needed" does not appear, as the
    // entry will not be cleaned.
    EXPECT_EQ(CodingAgentsPageTexts::noteLine(
                  detailed("k", "a", Kind::Cache, Handling::kept({"个人设置", "personal settings"}), {}, std::nullopt),
                  30, now, Permanent, English),
              "personal settings");
}

TEST(CodingAgentsPageTexts, StateChipsActionBarHeadlineAndLastClean) {
    // One fixed moment serves as both the reference for the expected texts and the argument of the
    // calls, so time passing during the test cannot shift a result.
    const Date now = std::chrono::system_clock::now();
    const Date weekAgo = now - std::chrono::hours(24 * 7);
    // The expected relative time comes from the formatter itself, so this test checks how the page
    // builds its sentence and not how the formatter words a week.
    const std::string weekEnglish = scan::AppDateFormatting::relativeTime(
        weekAgo, now, scan::RelativeUnitsStyle::Short, scan::AppLanguagePreference::English, {});
    const std::string weekChinese = scan::AppDateFormatting::relativeTime(
        weekAgo, now, scan::RelativeUnitsStyle::Short, scan::AppLanguagePreference::Chinese, {});
    // An empty relative time would let the checks below pass without showing any time, so the test
    // stops here in that case.
    ASSERT_FALSE(weekEnglish.empty());

    struct Case {
        CodingAgentReport::Agent agent;
        std::string english;
        std::string chinese;
    };
    // An agent that is not installed appears with and without a last use, because the date part
    // has to vanish together with its separator when there is none.
    const Case cases[] = {
        {agent("a", "A", State::Running, 0), "Running", "正在运行"},
        {agent("a", "A", State::Installed, 0), "Installed", "已安装"},
        {agent("a", "A", State::NotInstalled, 0), "Not installed", "没有安装"},
        {agent("a", "A", State::NotInstalled, 0, weekAgo), "Not installed · last used " + weekEnglish,
         "没有安装 · 上次使用 " + weekChinese},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodingAgentsPageTexts::stateChip(c.agent, now, English), c.english);
        EXPECT_EQ(CodingAgentsPageTexts::stateChip(c.agent, now, Chinese), c.chinese);
    }

    EXPECT_EQ(CodingAgentsPageTexts::actionBarCount(1, English), "1 selected");
    EXPECT_EQ(CodingAgentsPageTexts::actionBarCount(1, Chinese), "已选 1 项");
    EXPECT_EQ(CodingAgentsPageTexts::actionBarBytes(1'500'000, English), "About " + scan::SizeText::bytes(1'500'000));
    EXPECT_EQ(CodingAgentsPageTexts::actionBarBytes(1'500'000, Chinese), "约 " + scan::SizeText::bytes(1'500'000));
    EXPECT_EQ(CodingAgentsPageTexts::headlineCaption(12, English), "12 coding agents use");
    EXPECT_EQ(CodingAgentsPageTexts::headlineCaption(12, Chinese), "12 个编程助手占用");

    // The time of the last clean is passed as seconds since the epoch in a double, not as a date.
    const double cleaned = std::chrono::duration<double>(weekAgo.time_since_epoch()).count();
    EXPECT_EQ(CodingAgentsPageTexts::lastCleanSummary(cleaned, 1'500'000, now, English),
              "Last cleaned " + weekEnglish + " · freed " + scan::SizeText::bytes(1'500'000));
    EXPECT_EQ(CodingAgentsPageTexts::lastCleanSummary(cleaned, 1'500'000, now, Chinese),
              "上次清理 " + weekChinese + " · 清出 " + scan::SizeText::bytes(1'500'000));
    // Zero or a negative time means no clean is on record, so there is no summary at all, whatever
    // the byte count says.
    EXPECT_FALSE(CodingAgentsPageTexts::lastCleanSummary(0, 1'500'000, now, English));
    EXPECT_FALSE(CodingAgentsPageTexts::lastCleanSummary(-5, 0, now, English));

    // Tiles and their spoken labels: "item" for exactly one, "items" otherwise.
    EXPECT_EQ(CodingAgentsPageTexts::tileUnit(1, English), "item");
    EXPECT_EQ(CodingAgentsPageTexts::tileUnit(0, English), "items");
    EXPECT_EQ(CodingAgentsPageTexts::tileUnit(1, Chinese), "项");
    EXPECT_EQ(CodingAgentsPageTexts::tileAccessibilityLabel(CodingAgentBucket::Review, 1, 0, English),
              "Needs Review, 1 item, " + scan::SizeText::bytes(0));
    EXPECT_EQ(CodingAgentsPageTexts::tileAccessibilityLabel(CodingAgentBucket::Review, 2, 0, English),
              "Needs Review, 2 items, " + scan::SizeText::bytes(0));
    // The bucket's Chinese name is taken from the name table, so this line checks the order and
    // the separators rather than the name.
    EXPECT_EQ(CodingAgentsPageTexts::tileAccessibilityLabel(CodingAgentBucket::Review, 1, 0, Chinese),
              CodingAgentsPageTexts::bucketName(CodingAgentBucket::Review).zh + ", 1 项, " + scan::SizeText::bytes(0));
    // The headline and the history note agree with their counts too.
    EXPECT_EQ(CodingAgentsPageTexts::headlineCaption(1, English), "1 coding agent uses");
    EXPECT_EQ(CodingAgentsPageTexts::headlineCaption(0, English), "0 coding agents use");
    EXPECT_EQ(CodingAgentsPageTexts::headlineCaption(1, Chinese), "1 个编程助手占用");
    // With nothing selected the tile shows no text instead of "0 selected".
    EXPECT_EQ(CodingAgentsPageTexts::tileSelected(0, English), "");
    EXPECT_EQ(CodingAgentsPageTexts::tileSelected(2, English), "2 selected");
    EXPECT_EQ(CodingAgentsPageTexts::tileSelected(2, Chinese), "已选 2");
}

TEST(CodingAgentsPage, FiguresFollowTheBucketFilterRetentionAndSelection) {
    const CodingAgentReport scanned = twoAgents();
    // The inputs point to the report and do not own it, so the report has to outlive them.
    PageInputs inputs{&scanned, 30, CodingAgentBucket::Suggested, scanned.defaultSelection(), std::nullopt};
    // The empty cache is suggested but has no member: not in the default selection.
    EXPECT_EQ(inputs.selection, (std::set<std::string>{"claude-cache", "codex-cache"}));
    // Adds one id that may count, one kept entry and one id the report does not know, to see the
    // last two filtered out of the figures.
    inputs.selection.insert({"claude-history", "claude-settings", "gone"});

    PageFigures page = CodingAgentsPage::pageFigures(inputs);
    // Kept and unknown ids never count; history counts its five old sessions.
    EXPECT_EQ(page.effectiveSelection, (std::set<std::string>{"claude-cache", "claude-history", "codex-cache"}));
    // The history adds 5 x 10 = 50 bytes for its old sessions, not 120 for all twelve.
    EXPECT_EQ(page.selectedBytes, 1000 + 50 + 500);
    // Cleanable is what could be chosen, so it adds the 200 bytes of logs that are not selected.
    EXPECT_EQ(page.cleanableBytes, 1000 + 50 + 500 + 200);
    // Starts from the agents' totals, 5000 + 3000, not from the sum of the entries, and takes off
    // the 1550 selected bytes.
    EXPECT_EQ(page.afterwardsBytes, 8000 - 1550);
    // The empty cache is counted as an entry although it adds no bytes and cannot be selected,
    // hence 3 entries but 2 selected.
    EXPECT_EQ(page.buckets[0].count, 3);
    EXPECT_EQ(page.buckets[0].bytes, 1500);
    EXPECT_EQ(page.buckets[0].selected, 2);
    EXPECT_EQ(page.buckets[1].selected, 1);
    EXPECT_EQ(page.buckets[2].bytes, 7);  // kept entries count every member
    // One value for each agent, in the report's order: 1000 + 50 for claude and 500 + 200 for
    // codex.
    EXPECT_EQ(page.agentCleanableBytes, (std::vector<std::int64_t>{1050, 700}));
    EXPECT_EQ(page.agentSelectedBytes, (std::vector<std::int64_t>{1050, 500}));
    EXPECT_EQ(page.shownIDs, (std::vector<std::string>{"claude-cache", "codex-cache", "codex-empty"}));
    ASSERT_EQ(page.groups.size(), 2U);
    // The second group is codex, with 500 bytes from its cache and 0 from the empty one.
    EXPECT_EQ(page.groups[1].bytes, 500);
    EXPECT_EQ(page.selectAll, SelectAllAction::DeselectAll);  // the empty cache cannot be chosen

    // A 90-day window leaves no history old enough: it stops counting but stays chosen.
    inputs.retentionDays = 90;
    page = CodingAgentsPage::pageFigures(inputs);
    EXPECT_FALSE(page.effectiveSelection.contains("claude-history"));
    EXPECT_EQ(page.buckets[1].selected, 0);
    EXPECT_TRUE(inputs.selection.contains("claude-history"));

    // Filtered to codex in the review bucket: tiles and list follow, the selection does not.
    inputs.retentionDays = 30;
    inputs.bucket = CodingAgentBucket::Review;
    inputs.agentFilter = "codex";
    page = CodingAgentsPage::pageFigures(inputs);
    // The tile counts follow the agent filter but not the bucket: codex has two suggested entries
    // and one under review while the review bucket is open.
    EXPECT_EQ(page.buckets[0].count, 2);
    EXPECT_EQ(page.buckets[1].count, 1);
    EXPECT_EQ(page.buckets[2].count, 0);
    EXPECT_EQ(page.shownIDs, (std::vector<std::string>{"codex-logs"}));
    EXPECT_EQ(page.selectAll, SelectAllAction::SelectAll);
    // Still three ids, two of them claude's, because the filter narrows the view and must not drop
    // choices the user cannot see.
    EXPECT_EQ(page.effectiveSelection.size(), 3U);
    EXPECT_TRUE(page.timelineEntries.empty());  // codex has no history
    inputs.agentFilter = "claude";
    // The timeline holds positions in the report's entry list, not ids; claude's history is the
    // second entry, so its position is 1.
    EXPECT_EQ(CodingAgentsPage::pageFigures(inputs).timelineEntries, (std::vector<std::size_t>{1}));

    // An agent without entries in the bucket: empty list, count 0, no select-all.
    inputs.bucket = CodingAgentBucket::Kept;
    inputs.agentFilter = "codex";
    page = CodingAgentsPage::pageFigures(inputs);
    EXPECT_TRUE(page.groups.empty());
    EXPECT_EQ(page.buckets[2].count, 0);
    EXPECT_EQ(page.selectAll, SelectAllAction::None);

    // More selected than the total: afterwards is 0.
    const CodingAgentReport small({agent("claude", "Claude Code", State::Installed, 10)},
                                  {entry("c", "claude", Kind::Cache, Handling::suggested(), {sized("/h/c", 900)})},
                                  scanDate(), true);
    // 10 - 900 would be negative, so the figure stops at 0.
    EXPECT_EQ(CodingAgentsPage::pageFigures({&small, 30, CodingAgentBucket::Suggested, {"c"}, std::nullopt})
                  .afterwardsBytes,
              0);
}

TEST(CodingAgentsPageState, SelectAllKeyboardToggleAndClearChangeOnlyWhatTheyMay) {
    Page page;
    CodingAgentsPageState& state = page.state;
    // The default selection already covers what can be chosen in the first bucket, so the button
    // offers the reverse action.
    EXPECT_EQ(state.selectAllTitle(), "Deselect All");
    state.setBucket(CodingAgentBucket::Review);
    EXPECT_EQ(state.selectAllTitle(), "Select All");
    // Adds the shown review entries to the selection; the suggested ones chosen in the other
    // bucket stay.
    state.selectAllShown();
    EXPECT_EQ(page.effective(), (std::set<std::string>{"claude-cache", "codex-cache", "claude-history", "codex-logs"}));
    EXPECT_EQ(state.selectAllTitle(), "Deselect All");
    state.selectAllShown();  // the review entries leave; the suggested ones stay
    EXPECT_EQ(page.effective(), (std::set<std::string>{"claude-cache", "codex-cache"}));

    state.toggle("claude-settings");  // kept
    state.toggle("codex-empty");      // nothing to clean
    state.toggle("nowhere");
    EXPECT_EQ(state.selectionSet(), (std::set<std::string>{"claude-cache", "codex-cache"}));
    state.toggle("codex-logs");
    // The review bucket is open while this suggested entry is toggled, so a toggle goes by id and
    // does not need the row to be shown.
    state.toggle("claude-cache");
    EXPECT_EQ(state.selectionSet(), (std::set<std::string>{"codex-cache", "codex-logs"}));
    EXPECT_EQ(state.actionBarCount(), "2 selected");
    EXPECT_EQ(state.actionBarBytes(), "About " + QString::fromStdString(scan::SizeText::bytes(700)));

    // Clear keeps an id that cannot be chosen now.
    state.setSelection({"codex-logs", "claude-settings"});
    state.clearSelection();
    EXPECT_EQ(state.selectionSet(), (std::set<std::string>{"claude-settings"}));
    // The kept id is still in the raw selection, but the count shown to the user leaves it out.
    EXPECT_EQ(state.selectedCount(), 0);
}

// Members a road refuses (a folder `sudo claude` left to root, refused by both roads; a disk
// without a Trash, refused by the Trash alone): the row shows them locked or staying in place
// for the road the chosen method takes, no Select All takes a locked row, no figure counts
// them, and the clean never asks for them. The locks follow a change of the method.
TEST(CodingAgentsPageState, WhatTheChosenRoadRefusesIsLockedLeftOutOfFiguresAndNeverCleaned) {
    using cleanup::RemovalRefusal;
    const RemovalRefusal denied{scan::NonDeletableRationale::PermissionDenied, "permission denied"};
    const RemovalRefusal noTrash{scan::NonDeletableRationale::NoTrashOnDisk,
                                 scan::ReceiptReasons::stored(scan::ReceiptReason::NoTrashOnDisk)};
    // Names the two roads by parameter, Trash first and permanent second, so the entries below can
    // be read without knowing the order of the pair.
    const auto refused = [](Member member, std::optional<RemovalRefusal> trash, std::optional<RemovalRefusal> permanent) {
        return member.refusedBy({std::move(trash), std::move(permanent)});
    };
    // The sizes 1000, 2000, 500, 10, 20, 40 and 80 differ, so a refused member that slipped into a
    // sum would show by its amount. All history is 40 days old, which leaves refusal as the one
    // reason for a member not to count.
    CodingAgentReport scanned(
        {agent("claude", "Claude Code", State::Installed, 9000)},
        {entry("claude-log", "claude", Kind::Log, Handling::suggested(),
               {sized("/h/c/debug/own.txt", 1000), refused(sized("/h/c/debug/root.txt", 2000), denied, denied)}),
         entry("claude-cache", "claude", Kind::Cache, Handling::suggested(),
               {refused(sized("/mnt/usb/c/cache.bin", 500), noTrash, std::nullopt)}),
         entry("claude-history", "claude", Kind::History, Handling::review(),
               {Member("/h/p/own/old.jsonl", 10, daysBefore(40)),
                refused(Member("/h/p/root/a.jsonl", 20, daysBefore(40)), denied, denied),
                refused(Member("/h/p/root/b.jsonl", 40, daysBefore(40)), denied, denied)}),
         entry("claude-rooted", "claude", Kind::History, Handling::review(),
               {refused(Member("/h/p/root2/c.jsonl", 80, daysBefore(40)), denied, denied)})},
        scanDate(), true);
    Page page(scanned);
    // The preference has to be set before the state refreshes, since the refresh is what makes the
    // state work with the new method.
    page.fake.cleanup().setPreferred(CleanupDestination::Permanent);
    CodingAgentsPageState& state = page.state;
    state.refreshMethod();
    // The state lists one bucket at a time, so this opens each in turn until the id turns up. It
    // leaves that bucket open, which means that checks after it must not rely on the bucket. An id
    // found nowhere gives an empty map, whose values read as false or empty.
    const auto row = [&](const std::string& id) {
        for (const auto bucket : kBuckets) {
            state.setBucket(bucket);
            for (const QVariant& value : state.rows()) {
                if (value.toMap().value("id").toString().toStdString() == id) return value.toMap();
            }
        }
        return QVariantMap();
    };
    // Select all works as a switch: in a bucket that is already fully chosen it would deselect, so
    // it is called just where it would select.
    const auto selectAllEverywhere = [&] {
        for (const auto bucket : kBuckets) {
            state.setBucket(bucket);
            if (state.figures().selectAll == SelectAllAction::SelectAll) state.selectAllShown();
        }
    };
    const std::string deniedText = denied.text().en;

    // Deleted for good: the disk without a Trash locks nothing; the root-owned folders do.
    EXPECT_EQ(state.entryFigures().displayedBytes, (std::vector<std::int64_t>{1000, 500, 10, 0}));
    // 1000 + 500 + 10 + 0: the refused 2000 of the log, 20 and 40 of the history and 80 of the
    // last entry are left out.
    EXPECT_EQ(state.figures().cleanableBytes, 1510);
    // Its single member is refused on both roads, so the whole row is locked, cannot be selected
    // and gives the bare reason as its note.
    EXPECT_TRUE(row("claude-rooted").value("locked").toBool());
    EXPECT_FALSE(row("claude-rooted").value("selectable").toBool());
    EXPECT_EQ(row("claude-rooted").value("lockedNote").toString().toStdString(), deniedText);
    // One member can still go, so the row stays open and the note names the path that stays
    // behind.
    EXPECT_FALSE(row("claude-log").value("locked").toBool());
    EXPECT_EQ(row("claude-log").value("lockedNote").toString().toStdString(),
              "Stays in place: /h/c/debug/root.txt. " + deniedText + ".");
    // With more than one member staying, the note gives their number instead of the paths.
    EXPECT_EQ(row("claude-history").value("lockedNote").toString().toStdString(), "2 items stay in place. " + deniedText + ".");
    // The row's count leaves them out as its size does.
    EXPECT_EQ(row("claude-history").value("note").toString().toStdString(), "1 of 1 older than 30 days");
    EXPECT_EQ(row("claude-rooted").value("note").toString().toStdString(), "");
    EXPECT_EQ(row("claude-cache").value("lockedNote").toString(), QString());
    // Changes the language on the live state to check that the locked notes are built again, then
    // goes back because the later checks expect English.
    state.setEnglish(false);
    EXPECT_EQ(row("claude-history").value("lockedNote").toString().toStdString(), "2 项保留原处。" + denied.text().zh + "。");
    EXPECT_EQ(row("claude-rooted").value("lockedNote").toString().toStdString(), denied.text().zh);
    state.setEnglish(true);
    selectAllEverywhere();
    // Toggling a locked row has no effect, so its id is missing from the selection below.
    state.toggle("claude-rooted");
    EXPECT_EQ(page.effective(), (std::set<std::string>{"claude-log", "claude-cache", "claude-history"}));
    EXPECT_EQ(state.figures().selectedBytes, 1510);

    // Moved to the Trash: the disk without a Trash locks the cache whole, and it leaves the selection.
    page.fake.cleanup().setPreferred(CleanupDestination::Trash);
    state.refreshMethod();
    // The second value, the cache, drops from 500 to 0 because its one member is refused by the
    // Trash. The others keep their amounts.
    EXPECT_EQ(state.entryFigures().displayedBytes, (std::vector<std::int64_t>{1000, 0, 10, 0}));
    EXPECT_TRUE(row("claude-cache").value("locked").toBool());
    EXPECT_EQ(row("claude-cache").value("lockedNote").toString().toStdString(), noTrash.text().en);
    // No one toggled the cache; changing the method alone takes it out of what counts, and the
    // selected bytes fall from 1510 to 1010.
    EXPECT_EQ(page.effective(), (std::set<std::string>{"claude-log", "claude-history"}));
    EXPECT_EQ(state.figures().selectedBytes, 1010);

    // The clean asks for what may go alone, on the road the method takes.
    settle(page.model.runClean(std::set<std::string>{"claude-log", "claude-cache", "claude-history", "claude-rooted"}));
    std::set<std::string> asked;
    // Collects the paths from both roads, so a refused path would show up whichever way it was
    // asked for.
    for (const auto& request : page.fake.cleanup().trashRequests()) asked.insert(request.paths.begin(), request.paths.end());
    for (const auto& [request, road] : page.fake.cleanup().deletions()) asked.insert(request.paths.begin(), request.paths.end());
    EXPECT_EQ(asked, (std::set<std::string>{"/h/c/debug/own.txt", "/h/p/own/old.jsonl"}));
}

TEST(CodingAgentsPageState, ANewReportResetsSelectionBucketAndFilterAndAPrunedOneNarrowsTheSelection) {
    Page page;
    CodingAgentsPageState& state = page.state;
    state.setSelection({"codex-logs", "claude-history", "codex-cache"});
    state.setBucket(CodingAgentBucket::Kept);
    state.setAgentFilter("codex");

    // The same scan without codex's logs (a clean pruned it): the rest stays chosen.
    const CodingAgentReport full = twoAgents();
    // Removing a path keeps the scan date, and that is how the state sees the same scan, pruned.
    // The logs entry loses its single member and its id leaves the selection, while bucket and
    // filter stay.
    page.rescan(full.removing({"/h/x/log"}));
    EXPECT_EQ(state.selectionSet(), (std::set<std::string>{"claude-history", "codex-cache"}));
    EXPECT_EQ(state.bucket(), CodingAgentBucket::Kept);
    EXPECT_EQ(state.agentFilter(), std::optional<std::string>("codex"));

    // A new scan, even after everything was deselected: default selection, first bucket, no filter.
    state.setSelection({});
    // A scan date one hour later makes this a new scan, although the entries are the same as
    // before.
    page.rescan(twoAgents(scanDate() + std::chrono::hours(1)));
    EXPECT_EQ(state.selectionSet(), (std::set<std::string>{"claude-cache", "codex-cache"}));
    EXPECT_EQ(state.bucket(), CodingAgentBucket::Suggested);
    EXPECT_FALSE(state.agentFilter());

    // A page made later keeps nothing of this one but starts from the default selection; a
    // second page with a chosen selection keeps it when the model is set.
    CodingAgentsPageState fresh;
    // The selection is set before there is a model, so no report can confirm the id yet; it still
    // has to survive the model being set.
    fresh.setSelection({"codex-logs"});
    fresh.setModel(&page.model);
    EXPECT_EQ(fresh.selectionSet(), (std::set<std::string>{"codex-logs"}));
}

TEST(CodingAgentsPageState, EachChangeRecomputesOnceAndASelectionLeavesTheRowsAlone) {
    Page page;
    CodingAgentsPageState& state = page.state;
    // The spies start after the page is set up, so the signals of the first scan are not counted.
    // The recompute count has no such start and is compared with its value here.
    QSignalSpy changed(&state, &CodingAgentsPageState::changed);
    QSignalSpy rows(&state, &CodingAgentsPageState::rowsChanged);
    const int before = state.recomputeCount();

    state.toggle("codex-logs");
    // A toggle changes the figures, so it sends the general signal, but the rows do not depend on
    // the selection and are left alone.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows.count(), 0);
    state.setBucket(CodingAgentBucket::Review);
    // This change is made on the model, not on the state, and still has to reach the state as a
    // single recompute.
    page.model.setRetentionDays(7);
    state.setAgentFilter("claude");
    state.setEnglish(false);
    // Toggle, bucket, retention, filter and language make five. The rows change four times, as the
    // toggle does not touch them.
    EXPECT_EQ(state.recomputeCount() - before, 5);
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(rows.count(), 4);
    state.setBucket(CodingAgentBucket::Review);  // no change, no work
    EXPECT_EQ(state.recomputeCount() - before, 5);

    // The review list of claude in Chinese: the group header, then its history row.
    const QVariantList list = state.rows();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toMap().value("chip").toString(), "正在运行");
    // Forty days is older than the new 7 day window and three days is not, so the count stays at
    // five.
    EXPECT_EQ(list[1].toMap().value("note").toString(), "早于 7 天的 5 项，共 12 项");
    EXPECT_EQ(state.shownIDs(), QStringList{"claude-history"});
}

TEST(CodingAgentsPageState, TheFreedAmountShowsAfterACleanThatFreedBytesAndLeavesWithTheTimer) {
    Page page;
    CodingAgentsPageState& state = page.state;
    // Shortens the display time so the test need not wait long. It is set before the clean, which
    // starts the display.
    state.setFreedMilliseconds(150);
    EXPECT_EQ(state.freedBytes(), 0);
    EXPECT_EQ(state.lastCleanSummary(), "");

    page.fake.settings().set(CodingAgentsModel::lastCleanedBytesKey, std::int64_t{0});
    // This entry has no members, so the clean runs but frees no bytes, and no freed amount may
    // appear.
    settle(page.model.runClean(std::set<std::string>{"codex-empty"}));  // frees nothing
    EXPECT_EQ(state.freedBytes(), 0);

    settle(page.model.runClean(std::set<std::string>{"codex-cache"}));
    // Stops here if the clean did not free the cache's 500 bytes, since the checks below all build
    // on that amount.
    ASSERT_EQ(page.model.lastCleanedBytes(), 500);
    EXPECT_EQ(state.freedBytes(), 500);
    // The sign in front is the Unicode minus sign U+2212, not the hyphen from the keyboard, so a
    // plain "-" would not match.
    EXPECT_EQ(state.freedText(), QStringLiteral("\u2212") + QString::fromStdString(scan::SizeText::bytes(500)));
    // The relative time in the middle depends on the clock, so just the start and the end of the
    // sentence are compared.
    EXPECT_TRUE(state.lastCleanSummary().startsWith("Last cleaned "));
    EXPECT_TRUE(state.lastCleanSummary().endsWith(" · freed " + QString::fromStdString(scan::SizeText::bytes(500))));
    // The cleaned entry left the report and the selection; the other stays chosen.
    EXPECT_EQ(state.selectionSet(), (std::set<std::string>{"claude-cache"}));
    // Waiting runs the event loop, without which the timer could not fire. The wait ends as soon
    // as the amount is back at 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.freedBytes() == 0; }, 30000));
}

}  // namespace
}  // namespace sorvi::codingagentsfeature
