/*
 * Checks the plain values behind the Cursor conversations page: stage progress, what blocks a
 * deletion, filters, search and ordering, marks and the groups built from them, and the two JSON
 * records kept on disk. Marks become groups of conversation and sub-agent ids with markedGroups;
 * groups can be merged, written to a record with encodeUnfinished, read back and narrowed against
 * what is still alive. The functions tested take their inputs as arguments, including the current
 * time. The exception is the language of blockers and failure texts, which is ambient and
 * therefore set through a LanguageScope. Decoders are given broken records as well as good ones,
 * and must refuse them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Json.h"
#include "platform/testing/TempDir.h"
#include "plugins/editor-chats/CursorChatsTexts.h"
#include "plugins/editor-chats/CursorChatsValues.h"
#include "plugins/editor-chats/tests/EditorChatsTestSupport.h"

namespace sorvi::editorchats {
namespace {

using scan::AppLanguagePreference;
using testing::conversation;
using testing::LanguageScope;
using testing::secondsAfterEpoch;
using Stage = CursorChatDeletionStage;

// Returns the top-level keys as a sorted set, so tests do not depend on the order in which they
// were written. Text that does not parse, or is no object, gives an empty set, which then fails
// the comparison instead of crashing the test.
std::set<std::string> keysOf(const std::string& json) {
    auto parsed = platform::json::parseStrict(json);
    std::set<std::string> keys;
    if (parsed && parsed->is_object()) {
        for (const auto& [key, value] : parsed->items()) keys.insert(key);
    }
    return keys;
}

// stageProgress and fraction() both speak of the whole task, not of one step. That is why deleting
// at 0.0 already gives 20 of 1000, and checking at 1.0 stops at 950 to leave room for releasing at
// 970.
TEST(CursorChatsValues, StagesGiveTheTaskProgressInThousandthsAndThePercentShown) {
    struct Case {
        Stage stage;
        std::int64_t progress;
        std::string percent;
    };
    // The percent is rounded here, not cut: half of deleting is 185 thousandths, 18.5%, and reads
    // 19%.
    for (const Case& c : {Case{Stage::deleting(0.0), 20, "2%"}, Case{Stage::deleting(0.5), 185, "19%"},
                          Case{Stage::checking(0.5), 649, "65%"}, Case{Stage::checking(1.0), 950, "95%"},
                          Case{Stage::releasing(), 970, "97%"}}) {
        EXPECT_EQ(stageProgress(c.stage), c.progress) << c.stage.fraction();
        EXPECT_EQ(CursorChatsTexts::percent(c.stage.fraction()), c.percent) << c.stage.fraction();
    }
    EXPECT_EQ(CursorChatsTexts::elapsed(0), "0:00");
    EXPECT_EQ(CursorChatsTexts::elapsed(75), "1:15");
    EXPECT_EQ(CursorChatsTexts::elapsed(3600), "60:00");
    // A negative time, as after a clock change, is held at zero.
    EXPECT_EQ(CursorChatsTexts::elapsed(-4), "0:00");
}

TEST(CursorChatsValues, BlockersComeInOrderProtectionRunningEditorThenSpace) {
    // blocker() takes no language argument, so its text follows the language set through this
    // object.
    LanguageScope language;
    // The plan keeps its default groups, which are empty, and its default need of 1'000'000'000
    // bytes. The next lines move the available room across that limit by a single byte.
    DeletionPlan plan;
    plan.availableBytes = 1'000'000'000;
    EXPECT_EQ(plan.blocker(), std::nullopt) << "exactly the needed room is enough; empty groups are no blocker";
    plan.availableBytes = 999'999'999;
    ASSERT_TRUE(plan.blocker());
    EXPECT_EQ(plan.blockerKind(), DeletionPlan::Blocker::LowSpace);
    // The comparison uses exact bytes while the text rounds them: 999'999'999 bytes are too few,
    // yet they also read as "1 GB".
    EXPECT_EQ(*plan.blocker(), "Deleting needs about 1 GB free to record its changes; there's 1 GB.");
    plan.availableBytes = 250'000'000;
    EXPECT_EQ(*plan.blocker(), "Deleting needs about 1 GB free to record its changes; there's 250 MB.");
    language.set(AppLanguagePreference::Chinese);
    EXPECT_EQ(*plan.blocker(), "删除时要约 1 GB 空闲空间记录改动，现在只有 250 MB。");

    // Earlier conditions are left in place on purpose. Room is still short when the editor is
    // marked as running, and both still hold when protection is added, so each new text proves
    // which blocker comes first.
    plan.cursorIsRunning = true;
    EXPECT_EQ(*plan.blocker(), "Cursor 正在运行。先退出 Cursor 再删除。");
    language.set(AppLanguagePreference::English);
    EXPECT_EQ(*plan.blocker(), "Cursor is running. Quit Cursor, then delete.");
    plan.isProtected = true;
    EXPECT_EQ(*plan.blocker(), "Cursor's folder is on the protection list, so Sorvi leaves it alone.");
    language.set(AppLanguagePreference::Chinese);
    EXPECT_EQ(*plan.blocker(), "Cursor 的文件夹在保护名单里，Sorvi 不会改动它。");
}

TEST(CursorChatsValues, AgeFiltersCompareStrictlyAndTakeUndatedConversationsAsOld) {
    const CursorChatTime now = secondsAfterEpoch(1'800'000'000);
    // 30 days are 30 × 86'400 = 2'592'000 seconds. Exactly that age is not yet older than 30 days;
    // one second more is.
    const auto exactly30 = conversation("a", now - std::chrono::seconds(2'592'000));
    const auto past30 = conversation("b", now - std::chrono::seconds(2'592'001));
    const auto undated = conversation("c", std::nullopt);
    EXPECT_FALSE(filterIncludes(ChatFilter::OlderThan30, exactly30, now));
    EXPECT_TRUE(filterIncludes(ChatFilter::OlderThan30, past30, now));
    // With neither an update nor a creation date a conversation passes both age filters, so
    // undated ones are not hidden from somebody clearing out old ones.
    EXPECT_TRUE(filterIncludes(ChatFilter::OlderThan30, undated, now));
    EXPECT_FALSE(filterIncludes(ChatFilter::OlderThan90, past30, now));
    // The same one-second step past the limit for 90 days: 90 × 86'400 is 7'776'000.
    EXPECT_TRUE(filterIncludes(ChatFilter::OlderThan90, conversation("d", now - std::chrono::seconds(7'776'001)), now));
    EXPECT_TRUE(filterIncludes(ChatFilter::OlderThan90, undated, now));
    auto created = conversation("e", std::nullopt);
    created.createdAt = now - std::chrono::seconds(10);
    EXPECT_FALSE(filterIncludes(ChatFilter::OlderThan30, created, now)) << "the creation date stands in for the update";

    auto archived = conversation("f", now);
    archived.isArchived = true;
    EXPECT_TRUE(filterIncludes(ChatFilter::Archived, archived, now));
    EXPECT_FALSE(filterIncludes(ChatFilter::Archived, exactly30, now));
    // Only a conversation listed nowhere counts as unlisted. One that is listed by its project
    // does not.
    EXPECT_TRUE(filterIncludes(ChatFilter::Unlisted, conversation("g", now, CursorChatListing::None), now));
    EXPECT_FALSE(filterIncludes(ChatFilter::Unlisted, conversation("h", now, CursorChatListing::Project), now));
}

// Each of the three conversations can be found through a different field, so a hit also tells
// which field was searched.
TEST(CursorChatsValues, SearchIsTrimmedAndCaseFoldedOverTitleProjectAndSummary) {
    const CursorChatTime now = secondsAfterEpoch(1'800'000'000);
    CursorChatOverview overview;
    auto street = conversation("a", now);
    street.title = "Straße planning";
    auto project = conversation("b", now);
    project.project = "/home/u/ÉCOLE";
    auto summary = conversation("c", now);
    summary.summary = "Refactor the Parser";
    overview.conversations = {street, project, summary};
    // Collects the ids in the order shown. The three share one date and have no sizes, so the
    // search text alone decides the result.
    const auto ids = [&](std::string_view search) {
        std::vector<std::string> found;
        for (const auto& c : shownConversations(overview, std::nullopt, ChatFilter::All, ChatOrder::Date, search, now)) {
            found.push_back(c.id);
        }
        return found;
    };
    // Lower-casing would not be enough here: "ß" has to fold to "ss" for STRASSE to match Straße.
    // The spaces and the line break around the search are dropped first.
    EXPECT_EQ(ids("  STRASSE \n"), std::vector<std::string>{"a"});
    EXPECT_EQ(ids("école"), std::vector<std::string>{"b"});
    EXPECT_EQ(ids("parser"), std::vector<std::string>{"c"});
    // A search of nothing but white space is empty after trimming and keeps every conversation.
    EXPECT_EQ(ids(" \t"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(ids("nothing").empty());
}

TEST(CursorChatsValues, SizeOrderIsLargestFirstAndStableAndFiguresIgnoreTheSearch) {
    const CursorChatTime now = secondsAfterEpoch(1'800'000'000);
    CursorChatOverview overview;
    overview.conversations = {conversation("a", now), conversation("b", now), conversation("c", std::nullopt),
                              conversation("d", now)};
    CursorChatSizes sizes;
    // "b" and "d" tie at 50 to test stability, and "a" has no size at all. The expected order puts
    // "c" with 90 first, then "b" before "d" as in the overview, then "a" last.
    sizes.conversations = {{"b", 50}, {"d", 50}, {"c", 90}};
    std::vector<std::string> order;
    for (const auto& c : shownConversations(overview, sizes, ChatFilter::All, ChatOrder::Size, "", now)) order.push_back(c.id);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "d", "a"}));
    order.clear();
    for (const auto& c : shownConversations(overview, std::nullopt, ChatFilter::All, ChatOrder::Size, "", now)) order.push_back(c.id);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"})) << "no sizes: the overview's order";

    // Only the undated "c" passes the age filter, hence one conversation and its 90 bytes.
    EXPECT_EQ(filterSummary(&overview, sizes, ChatFilter::OlderThan30, now), (FilterSummary{1, 90}));
    // Without sizes the byte figure is absent, not zero, so a caller can tell "not measured" from
    // "nothing there". A missing overview with sizes present does give zero.
    EXPECT_EQ(filterSummary(&overview, std::nullopt, ChatFilter::All, now), (FilterSummary{4, std::nullopt}));
    EXPECT_EQ(filterSummary(nullptr, sizes, ChatFilter::All, now), (FilterSummary{0, 0}));
}

TEST(CursorChatsValues, MarksAndPlanGroupsLeaveProjectListedConversationsOut) {
    const CursorChatTime now = secondsAfterEpoch(1'800'000'000);
    // The three conversations cover the three cases that matter for marking: one with sub-agents,
    // one listed by a project, which cannot be marked, and one without a measured size.
    auto parent = conversation("p", now);
    parent.subagentIDs = {"s1", "s2"};
    const auto inProject = conversation("q", now, CursorChatListing::Project);
    const auto unmeasured = conversation("u", now, CursorChatListing::None);
    CursorChatOverview overview;
    overview.conversations = {parent, inProject, unmeasured};

    // Toggling a project-listed conversation does nothing, while toggling a marked one takes its
    // mark away.
    EXPECT_TRUE(toggledMark({}, inProject).empty());
    EXPECT_EQ(toggledMark({"p"}, parent), std::set<std::string>{});
    // Marking what is shown adds to the marks already held: "x" stays although it is not among the
    // shown ones, and "q" is passed over.
    EXPECT_EQ(markedWithShown({"x"}, overview.conversations), (std::set<std::string>{"p", "u", "x"}));
    // Marks whose conversation has left the overview are dropped, so they cannot reach a later
    // plan.
    EXPECT_EQ(marksStillHeld({"p", "x"}, overview), std::set<std::string>{"p"});

    CursorChatSizes sizes;
    sizes.conversations = {{"p", 700}, {"q", 300}};
    EXPECT_FALSE(markedGroups(&overview, std::nullopt, {"p"})) << "no plan before sizes";
    EXPECT_FALSE(markedGroups(&overview, sizes, {}));
    // "p" becomes a group with its own id and both sub-agents, "u" a group of one. "q" is left out
    // as project-listed and "gone" because the overview does not know it.
    const auto groups = markedGroups(&overview, sizes, {"p", "q", "u", "gone"});
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->groups, (ChatGroups{{"p", {"p", "s1", "s2"}}, {"u", {"u"}}}));
    EXPECT_EQ(groups->bytes, 700) << "the unmeasured conversation adds 0, the sub-agents nothing";
    // Marks that yield nothing to delete still give a result, with empty groups. No marks at all
    // gives none, as checked above.
    const auto onlyProject = markedGroups(&overview, sizes, {"q"});
    ASSERT_TRUE(onlyProject);
    EXPECT_TRUE(onlyProject->groups.empty());

    // Groups under the same key are joined id by id, so "p" ends up with both "s1" and "s9"; keys
    // found on one side alone are taken over as they are.
    EXPECT_EQ(mergedGroups({{"p", {"p", "s1"}}, {"u", {"u"}}}, {{"p", {"p", "s9"}}, {"r", {"r"}}}),
              (ChatGroups{{"p", {"p", "s1", "s9"}}, {"r", {"r"}}, {"u", {"u"}}}));
    // An id that stands in two groups is listed once.
    EXPECT_EQ(allIDs({{"p", {"p", "s1"}}, {"r", {"r", "s1"}}}), (std::set<std::string>{"p", "r", "s1"}));
}

TEST(CursorChatsValues, TheRecordHasExactlyItsTwoKeysAndRefusesWhatIsNoRecordOfConversations) {
    // The record maps each conversation to its full set of ids, its own included. Decoding relies
    // on that and refuses a group without its own key.
    const UnfinishedDeletion record{"/home/u/.config/Cursor/User/globalStorage/state.vscdb",
                                    {{"c-1", {"c-1", "sub_2"}}, {"c-3", {"c-3"}}}};
    const std::string text = encodeUnfinished(record);
    EXPECT_EQ(keysOf(text), (std::set<std::string>{"databasePath", "groups"}));
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
    EXPECT_EQ(decodeUnfinished(text).value(), record);
    // Decoding is lenient about an unknown key and a repeated id, which collapses in the set, but
    // strict about everything in the table below.
    EXPECT_EQ(decodeUnfinished(R"({"databasePath":"/d","groups":{"a":["a","b","a"]},"extra":1})").value(),
              (UnfinishedDeletion{"/d", {{"a", {"a", "b"}}}}));

    for (const char* refused : {
             R"({"groups":{"a":["a"]}})",                          // no path
             R"({"databasePath":"/d"})",                           // no groups
             R"({"databasePath":5,"groups":{}})",                  // path not a text
             R"({"databasePath":"/d","groups":[]})",               // groups not an object
             R"({"databasePath":"/d","groups":{"a":"a"}})",        // a group not a list
             R"({"databasePath":"/d","groups":{"a":["a",1]}})",    // an id not a text
             R"({"databasePath":"/d","groups":{"a":["b"]}})",      // a group without its own key
             R"({"databasePath":"/d","groups":{"a:b":["a:b"]}})",  // a key that widens a key range
             R"({"databasePath":"/d","groups":{"a":["a",""]}})",   // an empty id
             R"({"databasePath":"/d","groups":{"a":["a","../x"]}})",
             "not json"}) {
        // A refused record is an error, not an empty record: an empty one could be mistaken for
        // "nothing left to delete".
        EXPECT_FALSE(decodeUnfinished(refused).ok()) << refused;
    }
    EXPECT_TRUE(isConversationID("0f4c1d2e-1a2b-4c3d-8e4f-000000001f0f"));
    // The text is made of letters only, so it is the length of 129 that gets it refused.
    EXPECT_FALSE(isConversationID(std::string(129, 'a')));
}

// A group is dropped whole if its conversation is back or if any id in it belongs to a live one.
// Removing just the shared id would leave a group that no longer describes one conversation.
TEST(CursorChatsValues, RestoreNarrowingDropsEveryGroupThatTouchesALiveConversation) {
    const ChatGroups groups{{"gone", {"gone", "gone-sub"}}, {"still", {"still"}}, {"steal", {"steal", "live-sub"}},
                            {"other", {"other"}}};
    CursorChatOverview overview;
    auto live = conversation("live", std::nullopt);
    live.subagentIDs = {"live-sub"};
    overview.conversations = {live};
    // "still" goes because its id is in the given set. "steal" goes because it holds "live-sub",
    // which the overview lists under the live conversation. The other two touch neither.
    EXPECT_EQ(narrowedGroups(groups, {"still"}, &overview),
              (ChatGroups{{"gone", {"gone", "gone-sub"}}, {"other", {"other"}}}));
    // Without live ids and without an overview nothing is dropped; the set alone is enough to
    // empty the groups in the next check.
    EXPECT_EQ(narrowedGroups(groups, {}, nullptr), groups);
    EXPECT_TRUE(narrowedGroups(groups, {"gone", "still", "steal", "other"}, nullptr).empty());
}

TEST(CursorChatsValues, TheSizeCacheHasItsThreeKeysWithReferenceDateSeconds) {
    CursorChatSizes sizes;
    sizes.conversations = {{"a", 10}};
    sizes.messageCounts = {{"a", 2}};
    sizes.parts = {{codingagents::CursorChatPart::Messages, 10}};
    sizes.totalBytes = 10;
    // A time with half a second shows that the fraction survives writing and reading.
    const SavedSizes saved{"/db", fromReferenceSeconds(10.5), sizes};
    const std::string text = encodeSavedSizes(saved);
    EXPECT_EQ(keysOf(text), (std::set<std::string>{"databasePath", "measuredAt", "sizes"}));
    auto parsed = platform::json::parseStrict(text);
    ASSERT_TRUE(parsed);
    EXPECT_DOUBLE_EQ((*parsed)["measuredAt"].get<double>(), 10.5);
    // orphanedBytes was never set above but is written all the same: the sizes have a fixed set of
    // five keys.
    EXPECT_EQ(keysOf((*parsed)["sizes"].dump()),
              (std::set<std::string>{"conversations", "messageCounts", "parts", "orphanedBytes", "totalBytes"}));
    EXPECT_EQ(decodeSavedSizes(text).value(), saved);

    // Reference seconds count from a point 978'307'200 seconds after the epoch, so that moment is
    // 0 and the epoch itself is negative. Mixing up the two scales would shift a stored time by
    // this amount.
    EXPECT_DOUBLE_EQ(referenceSeconds(secondsAfterEpoch(978'307'200)), 0.0);
    EXPECT_DOUBLE_EQ(referenceSeconds(secondsAfterEpoch(0)), -978'307'200.0);
    EXPECT_EQ(fromReferenceSeconds(0.0), secondsAfterEpoch(978'307'200));
    // Incomplete records are refused instead of being filled with defaults: here the time of
    // measuring is missing, and in the next one most keys of the sizes.
    EXPECT_FALSE(decodeSavedSizes(R"({"databasePath":"/db","sizes":{}})").ok());
    EXPECT_FALSE(decodeSavedSizes(R"({"databasePath":"/db","measuredAt":1,"sizes":{"conversations":{}}})").ok());
}

TEST(CursorChatsValues, EachDatabaseHasItsOwnRecordAndRecordsAreReadOnlyAsRegularFiles) {
    // The name depends on the whole path, not just on the file name, which is the same in both. It
    // must also be repeatable, or a record could not be found again.
    EXPECT_NE(unfinishedFileName("/a/state.vscdb"), unfinishedFileName("/b/state.vscdb"));
    EXPECT_EQ(unfinishedFileName("/a/state.vscdb"), unfinishedFileName("/a/state.vscdb"));
    // rfind with position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(unfinishedFileName("/a/state.vscdb").rfind("cursor-chat-deletion-", 0), 0U);

    sorvi::testing::TempDir dir;
    dir.writeFile("record.json", "{}");
    dir.makeSymlink(dir / "record.json", "link.json");
    dir.makeDir("folder.json");
    EXPECT_EQ(readOwnFile(dir / "record.json"), "{}");
    // The link is refused although its target was just read without trouble: what counts is the
    // entry itself, not where it leads. A folder and a missing file give the same empty result.
    EXPECT_EQ(readOwnFile(dir / "link.json"), std::nullopt);
    EXPECT_EQ(readOwnFile(dir / "folder.json"), std::nullopt);
    EXPECT_EQ(readOwnFile(dir / "missing.json"), std::nullopt);
}

TEST(CursorChatsValues, TheTaskAndTheUnfinishedPrefixSpeakBothLanguages) {
    // unfinishedFailure takes no language and follows the one set here, whereas the titles return
    // both languages at once.
    LanguageScope language;
    EXPECT_EQ(CursorChatsTexts::deletionTaskTitle().en, "Deleting Cursor Conversations");
    EXPECT_EQ(CursorChatsTexts::deletionTaskTitle().zh, "正在删除 Cursor 的对话");
    EXPECT_EQ(CursorChatsTexts::deletionTaskDetail().en,
              "Deletes inside the database once it checks out, then checks it again and hands the freed room back.");
    EXPECT_EQ(CursorChatsTexts::unfinishedFailure("X"), "Some conversations are gone from Cursor, but deleting didn't finish: X");
    language.set(AppLanguagePreference::Chinese);
    // The reason is the system's: Chinese reads it in Chinese where it can.
    EXPECT_EQ(CursorChatsTexts::unfinishedFailure("Permission denied"), "有对话已经从 Cursor 里删掉，但删除没做完：没有权限");
}

}  // namespace
}  // namespace sorvi::editorchats
