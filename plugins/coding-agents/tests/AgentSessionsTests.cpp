/*
 * Checks how session files are grouped, filtered, searched, ordered and summed, what the list
 * becomes after a move to the Trash, the English and Chinese wording, and the bins and bar
 * geometry of the weekly timeline. The helpers build sessions through groupSessions itself, so a
 * change to grouping shows up in the session tests as well. Dates are set relative to the
 * fixture's scan date. Expected texts take their sizes from SizeText, so only the wording around a
 * size is tested here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/scan-model/SizeText.h"
#include "plugins/coding-agents/AgentSessions.h"
#include "plugins/coding-agents/AgentSessionsTexts.h"
#include "plugins/coding-agents/WeeklyTimeline.h"
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"
#include "plugins/coding-agents/tests/CodingAgentsFixture.h"

namespace sorvi::codingagentsfeature {
namespace {

using namespace testing;
using cleanup::CleanupItemResult;
using std::chrono::seconds;

constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;
constexpr std::int64_t MB = 1'000'000;

Member member(std::string path, std::int64_t bytes, std::optional<Date> modified = std::nullopt) {
    return Member(std::move(path), bytes, modified);
}

// Builds one session from one file. A single member gives a single group, which is what front()
// relies on; the summary is added afterwards because grouping sees only path, size and date.
AgentSession session(std::string path, std::int64_t bytes, std::optional<Date> modified,
                     std::optional<CodingAgentSessions::Summary> summary = std::nullopt) {
    std::vector<AgentSession> made = groupSessions({member(std::move(path), bytes, modified)});
    made.front().summary = std::move(summary);
    return made.front();
}

// Reduces a list to its ids in order, so one comparison checks both which sessions are present and
// how they are sorted.
std::vector<std::string> ids(const std::vector<AgentSession>& sessions) {
    std::vector<std::string> result;
    for (const auto& s : sessions) result.push_back(s.id);
    return result;
}

// Files belong together when their paths match after the last extension is dropped, so s1 and
// s1.jsonl are one session, while s3.tar.gz has the key s3.tar. The members are given out of order
// to show that sessions come back by ascending id and paths sorted within each session.
TEST(AgentSessions, MembersWithOnePathWithoutExtensionFormOneSession) {
    const std::vector<AgentSession> sessions = groupSessions({
        member("/h/s2.jsonl", 10, daysBefore(1)),
        member("/h/s1.jsonl", 2 * MB, daysBefore(3)),
        member("/h/s3.tar.gz", 5),
        member("/h/s1", 1 * MB, daysBefore(5)),
        member("/h/s2.json", 10, daysBefore(2)),
        member("/h/dir.d/s4", 7),  // a dot in a folder name is no extension
    });
    ASSERT_EQ(ids(sessions), (std::vector<std::string>{"/h/dir.d/s4", "/h/s1", "/h/s2", "/h/s3.tar"}));
    const AgentSession& s1 = sessions[1];
    EXPECT_EQ(s1.paths(), (std::vector<std::string>{"/h/s1", "/h/s1.jsonl"}));
    // The session sums its files: 1 MB for s1 and 2 MB for s1.jsonl.
    EXPECT_EQ(s1.bytes(), 3 * MB);
    EXPECT_EQ(s1.modified(), daysBefore(3));  // the latest of day 3 and day 5 back
    // The transcript is preferred to the plain file, although "/h/s1" sorts first among the paths.
    EXPECT_EQ(s1.primaryPath(), "/h/s1.jsonl");
    EXPECT_EQ(s1.title(), "s1.jsonl");
    EXPECT_EQ(sessions[2].primaryPath(), "/h/s2.json");  // sorts before s2.jsonl
    EXPECT_EQ(sessions[3].primaryPath(), "/h/s3.tar.gz");  // no transcript: the first path
    EXPECT_FALSE(sessions[3].modified());
    // An upper-case extension is recognised too: the key keeps the case of the file name, while
    // the extension is returned in lower case.
    EXPECT_EQ(sessionKey("/h/S.JSONL"), "/h/S");
    EXPECT_EQ(sessionExtension("/h/S.JSONL"), "jsonl");
}

// A session is older only when its age exceeds the retention. At 30 days exactly it is still
// recent, and one second more makes it older; a session without a date counts as older, and one
// dated after the scan as recent. Retention 0 follows the same rule, so a session used at the scan
// itself is recent.
TEST(AgentSessions, OlderAndRecentSplitAtExactlyTheRetention) {
    const Date scan = scanDate();
    struct Case {
        std::optional<Date> modified;
        std::int64_t retention;
        bool older;
    } cases[] = {
        {scan - std::chrono::hours(24 * 30), 30, false},
        {scan - std::chrono::hours(24 * 30) - seconds(1), 30, true},
        {std::nullopt, 30, true},
        {scan + std::chrono::hours(1), 30, false},  // used after the scan
        {scan, 0, false},
        {scan - seconds(1), 0, true},
    };
    for (const auto& c : cases) {
        const AgentSession s = session("/h/a.jsonl", 1, c.modified);
        // Older and Recent must stay exact opposites, so that each session falls under one of them
        // and the two filters together cover the whole list.
        EXPECT_EQ(isOlder(s, c.retention, scan), c.older);
        EXPECT_EQ(keeps(SessionFilter::Older, s, c.retention, scan), c.older);
        EXPECT_EQ(keeps(SessionFilter::Recent, s, c.retention, scan), !c.older);
        EXPECT_TRUE(keeps(SessionFilter::All, s, c.retention, scan));
    }
}

// The four sessions share sizes and dates on purpose: a, c and d all have 5 bytes, b and d are
// both two days old, and c has no date. Ties therefore decide much of the expected order.
TEST(AgentSessions, TheListFiltersSearchesAndOrdersStably) {
    std::vector<AgentSession> sessions = {
        session("/h/a.jsonl", 5, daysBefore(40), CodingAgentSessions::Summary{"Fix the build", "/w/proj-x"}),
        session("/h/b.jsonl", 9, daysBefore(2)),
        session("/h/c.jsonl", 5, std::nullopt, CodingAgentSessions::Summary{std::nullopt, "/w/other"}),
        session("/h/d.jsonl", 5, daysBefore(2)),
    };
    SessionQuery query{SessionFilter::All, SessionOrder::Size, "", 30, scanDate()};
    // Size sorts the largest first, so b with 9 bytes leads, and the three of 5 bytes follow by
    // ascending id.
    EXPECT_EQ(ids(listedSessions(sessions, query)), (std::vector<std::string>{"/h/b", "/h/a", "/h/c", "/h/d"}));
    query.order = SessionOrder::LastUse;  // equal dates keep ascending id; undated last
    EXPECT_EQ(ids(listedSessions(sessions, query)), (std::vector<std::string>{"/h/b", "/h/d", "/h/a", "/h/c"}));
    // A search is trimmed before use, so one of white space alone hides nothing.
    query.search = " \n\t ";
    EXPECT_EQ(listedSessions(sessions, query).size(), 4u);
    // Matching ignores case and also looks at the project folder: "PROJ" is found in "/w/proj-x",
    // not in the title.
    query.search = "PROJ";
    EXPECT_EQ(ids(listedSessions(sessions, query)), (std::vector<std::string>{"/h/a"}));
    query.search = "  build ";
    EXPECT_EQ(ids(listedSessions(sessions, query)), (std::vector<std::string>{"/h/a"}));
    query.search = "C.JSON";  // the file name of a session without a title
    EXPECT_EQ(ids(listedSessions(sessions, query)), (std::vector<std::string>{"/h/c"}));
    // At 30 days a (40 days old) and c (undated) are older, which leaves b and d as recent. The
    // figures below follow from this: 5 + 5 = 10 bytes older and 9 + 5 = 14 bytes recent.
    query = {SessionFilter::Older, SessionOrder::Size, "", 30, scanDate()};
    EXPECT_EQ(ids(listedSessions(sessions, query)), (std::vector<std::string>{"/h/a", "/h/c"}));
    EXPECT_EQ(figures(sessions, SessionFilter::Older, 30, scanDate()), (SessionFigures{2, 10}));
    EXPECT_EQ(figures(sessions, SessionFilter::Recent, 30, scanDate()), (SessionFigures{2, 14}));
    // An id that is no longer in the list adds nothing, so only the 9 bytes of b count.
    EXPECT_EQ(markedBytes(sessions, {"/h/b", "/h/gone"}), 9);
}

// Fifty sessions split into groups of 24, 24 and 2: the last group holds the remainder and is not
// padded. No sessions give no groups.
TEST(AgentSessions, TitlesAreReadInGroupsOf24) {
    std::vector<Member> members;
    // Numbering from 100 gives each name three digits, so the order by text equals the order by
    // number and s100 comes first.
    for (int i = 0; i < 50; ++i) members.push_back(member("/h/s" + std::to_string(100 + i) + ".jsonl", 1));
    const std::vector<TitleGroup> groups = titleGroups(groupSessions(members));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].size(), 24u);
    EXPECT_EQ(groups[2].size(), 2u);
    // Each pair holds the session's id and then the path of its transcript.
    EXPECT_EQ(groups[0].front(), (std::pair<std::string, std::string>{"/h/s100", "/h/s100.jsonl"}));
    EXPECT_TRUE(titleGroups({}).empty());
}

// The limit is inclusive: 4000 characters pass unchanged, and the 4001st is replaced by an
// ellipsis, which comes on top of the 4000.
TEST(AgentSessions, MessagesAreCutAt4000UserPerceivedCharacters) {
    EXPECT_EQ(shownMessageText(std::string(4000, 'a')), std::string(4000, 'a'));
    EXPECT_EQ(shownMessageText(std::string(4001, 'a')), std::string(4000, 'a') + "…");
    // "é" written as e and a combining accent: two code points, one character.
    std::string composed;
    // These 4001 characters are 8002 code points. A cut by code points would stop after 2000 of
    // them, and one at an odd place would part a letter from its accent.
    for (int i = 0; i < 4001; ++i) composed += "e\u0301";
    std::string expected;
    for (int i = 0; i < 4000; ++i) expected += "e\u0301";
    EXPECT_EQ(shownMessageText(composed), expected + "…");
    std::string exactly;
    for (int i = 0; i < 4000; ++i) exactly += "e\u0301";
    // 8000 code points still count as 4000 characters, so nothing is cut and no ellipsis is added.
    EXPECT_EQ(shownMessageText(exactly), exactly);
}

// Four files make three sessions, in this order: s1 with two files and 3 MB, s2 with 4 MB and s3
// with 8 MB. The tests pick them by index, so a new member that sorts earlier would shift what
// they choose.
class AgentSessionsTrash : public ::testing::Test {
protected:
    std::vector<AgentSession> sessions = groupSessions({
        member("/h/s1.jsonl", 2 * MB, daysBefore(3)),
        member("/h/s1", 1 * MB, daysBefore(5)),
        member("/h/s2.jsonl", 4 * MB, daysBefore(40)),
        member("/h/s3.jsonl", 8 * MB, daysBefore(200)),
    });
    SessionReaders readers = features::codingAgentsSessionReaders();
};

// The outcome lists the moved paths first and the results per item second. Both files of s1 and
// the one file of s2 were moved, so two sessions count as moved with 3 + 4 = 7 MB, and s3 alone
// remains.
TEST_F(AgentSessionsTrash, AllMovedLeaveTheListWithTheirCountAndBytes) {
    const TrashApplied applied =
        applyTrash(sessions, {sessions[0], sessions[1]}, {{"/h/s1", "/h/s1.jsonl", "/h/s2.jsonl"}, {}}, readers, kEnglish);
    EXPECT_EQ(applied.result, (SessionsResult{2, 7 * MB, {}}));
    EXPECT_EQ(applied.movedIDs, (std::set<std::string>{"/h/s1", "/h/s2"}));
    EXPECT_EQ(ids(applied.sessions), (std::vector<std::string>{"/h/s3"}));
    EXPECT_EQ(AgentSessionsTexts::resultHeadline(applied.result, kEnglish),
              "Moved 2 sessions to the Trash, about " + scan::SizeText::bytes(7 * MB));
    EXPECT_EQ(AgentSessionsTexts::resultHeadline(applied.result, kChinese),
              "移到回收站 2 个会话，约 " + scan::SizeText::bytes(7 * MB));
}

// Of the two files of s1 only the transcript was moved. The session then counts as stayed, not as
// moved, and its id is missing from movedIDs; what is left is the file of 1 MB last changed five
// days back, so size and date are worked out again.
TEST_F(AgentSessionsTrash, APartlyMovedSessionKeepsOnlyWhatStayed) {
    for (const auto language : {kEnglish, kChinese}) {
        // The application's language preference is set to match the language argument in each
        // round, and the scope restricts it to that round.
        ScopedLanguage scoped(language == kEnglish ? scan::AppLanguagePreference::English
                                                   : scan::AppLanguagePreference::Chinese);
        const TrashApplied applied = applyTrash(
            sessions, {sessions[0]},
            {{"/h/s1.jsonl"}, {{"/h/s1.jsonl", CleanupItemResult::Succeeded, std::nullopt},
                               {"/h/s1", CleanupItemResult::Skipped, "changed since scan"}}},
            readers, language);
        EXPECT_EQ(applied.result.moved, 0);
        ASSERT_EQ(applied.result.stayed.size(), 1u);
        const StayedReason& reason = applied.result.stayed.front();
        EXPECT_EQ(AgentSessionsTexts::resultHeadline(applied.result, language),
                  language == kEnglish ? "No sessions were moved to the Trash" : "没有会话移到回收站");
        EXPECT_EQ(AgentSessionsTexts::stayedLine(reason.title, reason.count, language),
                  language == kEnglish ? "1 stayed: Changed since scan" : "1 个没有动：扫描后有变化");
        // No session leaves the list: s1 is shortened in place and still comes first.
        ASSERT_EQ(applied.sessions.size(), 3u);
        const AgentSession& kept = applied.sessions.front();
        EXPECT_EQ(kept.id, "/h/s1");
        EXPECT_EQ(kept.paths(), (std::vector<std::string>{"/h/s1"}));
        EXPECT_EQ(kept.bytes(), 1 * MB);
        EXPECT_EQ(kept.modified(), daysBefore(5));
        EXPECT_TRUE(applied.movedIDs.empty());
    }
}

// Nothing is moved in these cases, so each chosen session must be counted under exactly one
// reason, and the counts add up to three. An empty outcome puts all three under the unfinished
// cleanup. In the last case s1 has one failed and one skipped file and is counted once, under the
// skip's reason, while s3 has no result at all and counts as unfinished.
TEST_F(AgentSessionsTrash, EveryStayedSessionHasAReason) {
    ScopedLanguage english(scan::AppLanguagePreference::English);
    struct Case {
        SessionTrashOutcome outcome;
        std::vector<StayedReason> stayed;
    } cases[] = {
        {{}, {{"The cleanup didn't finish", 3}}},
        {{{}, {{"/h/s1.jsonl", CleanupItemResult::Skipped, "agent running"},
               {"/h/s2.jsonl", CleanupItemResult::Skipped, "protection list unreadable"},
               {"/h/s3.jsonl", CleanupItemResult::Skipped, "uncommitted changes"}}},
         {{"Protection list can't be read", 1}, {"Still in use", 1}, {"Uncommitted changes", 1}}},
        {{{}, {{"/h/s1", CleanupItemResult::Failed, "io"},
               {"/h/s1.jsonl", CleanupItemResult::Skipped, "in use"},
               {"/h/s2.jsonl", CleanupItemResult::Failed, "io"}}},
         {{"Still in use", 1}, {"Couldn't be moved to the Trash", 1}, {"The cleanup didn't finish", 1}}},
    };
    for (const auto& c : cases) {
        const TrashApplied applied = applyTrash(sessions, sessions, c.outcome, readers, kEnglish);
        // Vectors compare in order, so the sequence of the reasons is checked along with their
        // counts.
        EXPECT_EQ(applied.result.stayed, c.stayed);
        // With no path moved, the list must come back equal to the one passed in.
        EXPECT_EQ(applied.sessions, sessions);
    }
    ScopedLanguage chinese(scan::AppLanguagePreference::Chinese);
    EXPECT_EQ(applyTrash(sessions, {sessions[0]}, {}, readers, kChinese).result.stayed,
              (std::vector<StayedReason>{{"清理没能完成", 1}}));
}

// Each row pairs a produced text with the expected one. Counts stand bare in English ("12") but
// take a measure word in Chinese ("12 个"). Progress is rounded down, so 0.999 reads 99% and a full
// 100% does not appear early.
TEST(AgentSessionsTexts, FiguresCountsSizesAndFactsInBothLanguages) {
    const std::string zero = scan::SizeText::bytes(0);
    const std::string mb = scan::SizeText::bytes(3 * MB);
    struct Case {
        std::string got;
        std::string expected;
    } cases[] = {
        {AgentSessionsTexts::listedLine(0, 0, kEnglish), "0 · " + zero},
        {AgentSessionsTexts::listedLine(2, 3 * MB, kChinese), "2 个 · " + mb},
        {AgentSessionsTexts::sessionCount(0, kChinese), "0 个"},
        {AgentSessionsTexts::sessionCount(12, kEnglish), "12"},
        {AgentSessionsTexts::chosen(3, kEnglish), "3 sessions chosen"},
        {AgentSessionsTexts::chosen(3, kChinese), "已选 3 个会话"},
        {AgentSessionsTexts::about(3 * MB, kEnglish), "About " + mb},
        {AgentSessionsTexts::about(3 * MB, kChinese), "约 " + mb},
        {AgentSessionsTexts::lastUsed("2 days ago", kEnglish), "Last used 2 days ago"},
        {AgentSessionsTexts::lastUsed("2天前", kChinese), "最后使用 2天前"},
        {AgentSessionsTexts::daysAgo(30, kEnglish), "30 days ago"},
        {AgentSessionsTexts::daysAgo(30, kChinese), "30 天前"},
        {AgentSessionsTexts::olderThan(7, kEnglish), "Older than 7 days"},
        {AgentSessionsTexts::lastDays(90, kChinese), "最近 90 天"},
        {AgentSessionsTexts::readingTitles(0.999, kEnglish), "Reading titles 99%"},
        {AgentSessionsTexts::readingTitles(0, kChinese), "正在读取标题 0%"},
        {AgentSessionsTexts::showingFirst(200, kEnglish), "Showing the first 200 messages"},
        {AgentSessionsTexts::confirmation(2, 3 * MB, "Claude Code", kEnglish),
         "2 sessions, about " + mb + ". They can no longer be resumed or viewed in Claude Code; you can restore them "
                                     "from the Trash."},
        {AgentSessionsTexts::confirmation(2, 3 * MB, "Claude Code", kChinese),
         "2 个会话，约 " + mb + "。Claude Code 里就不能再继续或查看它们了，需要时可以从回收站找回。"},
        {AgentSessionsTexts::pageTitle("Codex", {"会话记录", "Sessions"}, kEnglish), "Codex · Sessions"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(AgentSessionsTexts, EnglishCountsOfOneTakeTheSingular) {
    const std::string mb = scan::SizeText::bytes(3 * MB);
    // Zero takes the plural like two, so only exactly one differs. In the confirmation the
    // pronouns change along with the noun: "They" and "them" become "It" and "it".
    struct Case {
        std::string got;
        std::string expected;
    } cases[] = {
        {AgentSessionsTexts::olderThan(0, kEnglish), "Older than 0 days"},
        {AgentSessionsTexts::olderThan(1, kEnglish), "Older than 1 day"},
        {AgentSessionsTexts::olderThan(2, kEnglish), "Older than 2 days"},
        {AgentSessionsTexts::olderThan(1, kChinese), "早于 1 天"},
        {AgentSessionsTexts::lastDays(0, kEnglish), "Last 0 days"},
        {AgentSessionsTexts::lastDays(1, kEnglish), "Last 1 day"},
        {AgentSessionsTexts::lastDays(2, kEnglish), "Last 2 days"},
        {AgentSessionsTexts::lastDays(1, kChinese), "最近 1 天"},
        {AgentSessionsTexts::daysAgo(0, kEnglish), "0 days ago"},
        {AgentSessionsTexts::daysAgo(1, kEnglish), "1 day ago"},
        {AgentSessionsTexts::daysAgo(2, kEnglish), "2 days ago"},
        {AgentSessionsTexts::daysAgo(1, kChinese), "1 天前"},
        {AgentSessionsTexts::chosen(0, kEnglish), "0 sessions chosen"},
        {AgentSessionsTexts::chosen(1, kEnglish), "1 session chosen"},
        {AgentSessionsTexts::chosen(2, kEnglish), "2 sessions chosen"},
        {AgentSessionsTexts::chosen(1, kChinese), "已选 1 个会话"},
        {AgentSessionsTexts::showingFirst(0, kEnglish), "Showing the first 0 messages"},
        {AgentSessionsTexts::showingFirst(1, kEnglish), "Showing the first 1 message"},
        {AgentSessionsTexts::showingFirst(2, kEnglish), "Showing the first 2 messages"},
        {AgentSessionsTexts::showingFirst(1, kChinese), "显示前 1 条消息"},
        {AgentSessionsTexts::confirmation(0, 3 * MB, "Codex", kEnglish),
         "0 sessions, about " + mb + ". They can no longer be resumed or viewed in Codex; you can restore them from the Trash."},
        {AgentSessionsTexts::confirmation(1, 3 * MB, "Codex", kEnglish),
         "1 session, about " + mb + ". It can no longer be resumed or viewed in Codex; you can restore it from the Trash."},
        {AgentSessionsTexts::confirmation(1, 3 * MB, "Codex", kChinese),
         "1 个会话，约 " + mb + "。Codex 里就不能再继续或查看它们了，需要时可以从回收站找回。"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// The timeline has 27 bins of seven days, oldest first, so index 26 is the current week: 6 days
// back is still 26, 7 days gives 25, and 182 days (26 weeks) gives 0. Older and undated sessions
// are held in bin 0, and dates after the scan in bin 26.
TEST(WeeklyTimeline, BinsBarsAndTheRetentionMarker) {
    const double day = 86400;
    EXPECT_EQ(weeklyBinIndex(6 * day), 26);
    EXPECT_EQ(weeklyBinIndex(7 * day), 25);
    EXPECT_EQ(weeklyBinIndex(182 * day), 0);
    EXPECT_EQ(weeklyBinIndex(400 * day), 0);
    EXPECT_EQ(weeklyBinIndex(std::nullopt), 0);
    EXPECT_EQ(weeklyBinIndex(-3 * day), 26);

    // The bar's whole height follows the square root of its share of the scale, but the marked
    // part is a plain share of that height: 100 of 400 bytes gives 52 / 4 = 13.
    const WeeklyBin full{100, 0, 300};
    EXPECT_DOUBLE_EQ(weeklyBar(full, 400, 52).height(), 52);
    EXPECT_DOUBLE_EQ(weeklyBar(full, 400, 52).marked, 13);
    EXPECT_DOUBLE_EQ(weeklyBar({0, 100, 0}, 400, 52).height(), 26);  // the square root of a quarter
    // By the square root this bar would be 0.052 high; a bin with any bytes is raised to 3 so it
    // can be seen, while an empty bin stays at 0.
    EXPECT_DOUBLE_EQ(weeklyBar({0, 0, 1}, 1'000'000, 52).height(), 3);
    EXPECT_DOUBLE_EQ(weeklyBar({}, 400, 52).height(), 0);
    // Empty bins give a scale of 1 rather than 0, which keeps a division by the scale defined.
    EXPECT_EQ(weeklyScale(WeeklyBins{}), 1);

    // At a width of 270 each week is 10 wide, so 30 days lies about 42.86 left of the right edge,
    // at about 227.14.
    EXPECT_DOUBLE_EQ(weeklyDaysX(270, 30), 270 - 10 * 30 / 7.0);
    EXPECT_LT(weeklyDaysX(270, 190), 0);  // past 189 days the marker leaves the bars
    EXPECT_DOUBLE_EQ(weeklyBarInset(270), 1.4);
    EXPECT_DOUBLE_EQ(weeklyBarInset(27), 0.5);
}

// A bin holds the marked bytes first, then the unmarked bytes the filter singles out, then the
// other unmarked bytes. Marking d at 40 days back puts its 80 bytes in bin 26 - 5 = 21, because 40
// / 7 rounds down to 5.
TEST(WeeklyTimeline, SessionsFallIntoBinsByMarkAndFilter) {
    const std::vector<AgentSession> sessions = {
        session("/h/a.jsonl", 10, std::nullopt),
        session("/h/b.jsonl", 20, daysBefore(3)),
        session("/h/c.jsonl", 40, scanDate() + std::chrono::hours(5)),
        session("/h/d.jsonl", 80, daysBefore(40)),
    };
    WeeklyBins bins = sessionTimeline(sessions, {"/h/d"}, SessionFilter::Older, 30, scanDate());
    EXPECT_EQ(bins[0], (WeeklyBin{0, 10, 0}));  // undated: filtered under "older"
    // b and c are both recent and so not singled out under Older: 20 + 40 = 60 bytes. The one
    // dated after the scan shares the newest bin.
    EXPECT_EQ(bins[26], (WeeklyBin{0, 0, 60}));
    EXPECT_EQ(bins[26 - 5], (WeeklyBin{80, 0, 0}));  // marked, whatever the filter
    bins = sessionTimeline(sessions, {}, SessionFilter::All, 30, scanDate());
    // The filter All singles nothing out, so this field stays 0 in each bin.
    for (const WeeklyBin& bin : bins) EXPECT_EQ(bin.shown, 0);
    bins = sessionTimeline(sessions, {}, SessionFilter::Recent, 30, scanDate());
    // Under Recent the two parts change places: the undated 10 bytes move to the last field, and
    // the 60 recent bytes to the middle one.
    EXPECT_EQ(bins[0], (WeeklyBin{0, 0, 10}));
    EXPECT_EQ(bins[26], (WeeklyBin{0, 60, 0}));
}

}  // namespace
}  // namespace sorvi::codingagentsfeature
