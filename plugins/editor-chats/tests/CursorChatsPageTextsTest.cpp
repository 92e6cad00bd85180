/*
 * Pins the user-facing wording for deleting Cursor conversations and for continuing a deletion
 * that did not finish, in English and Chinese. The tests call the functions of
 * CursorChatsPageTexts with counts, byte sizes and deletion stages, and compare the returned
 * strings. The language is passed in as an argument here, so no test sets or shares any state and
 * they can run in any order. Most tests are tables: a local Case struct holds inputs beside
 * expected texts, and one loop checks the rows. A missing optional count means there is nothing to
 * confirm or to add.
 */
#include <gtest/gtest.h>

#include "plugins/editor-chats/CursorChatsPageTexts.h"

namespace sorvi::editorchats {
namespace {

namespace texts = CursorChatsPageTexts;
using scan::AppResolvedLanguage;
using Stage = CursorChatDeletionStage;
using texts::DeletionStep;
using texts::StepState;

constexpr auto zh = AppResolvedLanguage::Chinese;
constexpr auto en = AppResolvedLanguage::English;

// The message is built in two parts: a main text from the plan's count and size, then one extra
// paragraph when a count from last time is given. Keeping the main text in a variable shows that
// the record only appends and never rewords what comes before it.
TEST(CursorChatsPageTexts, TheDeleteConfirmationNamesThePlanAndOnlyWithARecordWhatIsLeftFromLastTime) {
    const std::string englishMain =
        "Delete 2 conversations, about 250 MB. They'll be gone from Cursor, and this can't be undone.\n\n"
        "Sorvi deletes them inside the database, checks that it's sound, then hands the freed room back. It can take "
        "from a few to ten-odd minutes and can't be stopped once started; don't open Cursor until it's done.";
    const std::string chineseMain =
        "删除 2 个对话，约 250 MB。它们会从 Cursor 里消失，删除后不能恢复。\n\n"
        "Sorvi 在数据库里删除，检查数据库完好后，把空出的地方还给系统。整个过程可能要几分钟到十几分钟，开始后不能停，"
        "期间不要打开 Cursor。";
    // Sizes are in decimal units: 250'000'000 bytes read as 250 MB.
    EXPECT_EQ(texts::deletionMessage(2, 250'000'000, std::nullopt, en), englishMain);
    EXPECT_EQ(texts::deletionMessage(2, 250'000'000, std::nullopt, zh), chineseMain);
    EXPECT_EQ(texts::deletionMessage(2, 250'000'000, 3, en),
              englishMain + "\n\nWhat's left of the 3 conversations from last time goes too.");
    EXPECT_EQ(texts::deletionMessage(2, 250'000'000, 3, zh), chineseMain + "\n\n上次没删完的 3 个对话也会一起删完。");
    // No plan at the moment the confirmation shows: no message, whatever else holds.
    EXPECT_EQ(texts::deletionMessage(std::nullopt, 250'000'000, 3, en), "");
    // The absent plan decides alone: neither a zero size nor the other language brings any text
    // back.
    EXPECT_EQ(texts::deletionMessage(std::nullopt, 0, std::nullopt, zh), "");
    // Counts are plain integers, without grouping.
    EXPECT_NE(texts::deletionMessage(12345, 0, std::nullopt, en).find("Delete 12345 conversations, about 0 KB."),
              std::string::npos);
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(CursorChatsPageTexts, EnglishCountsOfOneTakeTheSingular) {
    // The first three texts are compared as a start or an end of the message, because the rest of
    // the wording is pinned in full elsewhere. The last two are compared whole.
    struct Case {
        std::int64_t n;
        std::string deletion, leftOver, finish, deleting, deleted;
    };
    // Zero sits beside one and two because English uses the plural for it: a rule written as "less
    // than two" would pass for 1 and 2 but fail here. The row for 1 also changes the pronouns,
    // "They'll" to "It'll" and "them" to "it".
    for (const Case& c : {
             Case{0, "Delete 0 conversations, about 0 KB. They'll be gone from Cursor, and this can't be undone.\n\n"
                     "Sorvi deletes them inside the database",
                  "\n\nWhat's left of the 0 conversations from last time goes too.",
                  "Deletes what's left of the 0 conversations from last time, ", "Deleting 0 conversations",
                  "Deleted 0 conversations and freed 0 KB"},
             Case{1, "Delete 1 conversation, about 0 KB. It'll be gone from Cursor, and this can't be undone.\n\n"
                     "Sorvi deletes it inside the database",
                  "\n\nWhat's left of the 1 conversation from last time goes too.",
                  "Deletes what's left of the 1 conversation from last time, ", "Deleting 1 conversation",
                  "Deleted 1 conversation and freed 0 KB"},
             Case{2, "Delete 2 conversations, about 0 KB. They'll be gone from Cursor, and this can't be undone.\n\n"
                     "Sorvi deletes them inside the database",
                  "\n\nWhat's left of the 2 conversations from last time goes too.",
                  "Deletes what's left of the 2 conversations from last time, ", "Deleting 2 conversations",
                  "Deleted 2 conversations and freed 0 KB"},
         }) {
        // Chinese needs no column in the table: its wording is the same for each row, so the
        // digits are spliced into one fixed sentence.
        const std::string k = std::to_string(c.n);
        EXPECT_TRUE(texts::deletionMessage(c.n, 0, std::nullopt, en).starts_with(c.deletion)) << c.n;
        // The plan stays at 1 while the count from last time varies, so the two numbers must
        // choose singular or plural separately. With c.n at 2, one message speaks of 1
        // conversation first and ends with 2 conversations.
        EXPECT_TRUE(texts::deletionMessage(1, 0, c.n, en).ends_with(c.leftOver)) << c.n;
        EXPECT_TRUE(texts::finishMessage(c.n, en).starts_with(c.finish)) << c.n;
        EXPECT_EQ(texts::deletingTitle(c.n, en), c.deleting);
        EXPECT_EQ(texts::deletedLine(c.n, 0, en), c.deleted);
        // The plural pronoun stays even for a count of 1; Chinese has no separate form in these
        // texts.
        EXPECT_TRUE(texts::deletionMessage(c.n, 0, c.n, zh).starts_with("删除 " + k + " 个对话，约 0 KB。它们会从 Cursor 里消失"));
        EXPECT_TRUE(texts::deletionMessage(c.n, 0, c.n, zh).ends_with("上次没删完的 " + k + " 个对话也会一起删完。"));
        EXPECT_TRUE(texts::finishMessage(c.n, zh).starts_with("删完上次没删完的 " + k + " 个对话，"));
        EXPECT_EQ(texts::deletingTitle(c.n, zh), "正在删除 " + k + " 个对话");
        EXPECT_EQ(texts::deletedLine(c.n, 0, zh), "删除了 " + k + " 个对话，腾出了 0 KB");
    }
}

// This confirmation belongs to continuing an earlier deletion. It takes only the recorded count
// and mentions no size, unlike deletionMessage.
TEST(CursorChatsPageTexts, TheContinueConfirmationCountsTheRecordAndIsEmptyOnceItIsGone) {
    EXPECT_EQ(texts::finishMessage(4, en),
              "Deletes what's left of the 4 conversations from last time, checks that the database is sound, then hands "
              "the freed room back. It can take a few minutes and can't be stopped once started; don't open Cursor "
              "until it's done.");
    EXPECT_EQ(texts::finishMessage(4, zh),
              "删完上次没删完的 4 个对话，检查数据库完好后，把空出的地方还给系统。可能要几分钟，开始后不能停，期间不要打开 "
              "Cursor。");
    // Without a record there is nothing to continue, and an empty text stands for that in both
    // languages.
    EXPECT_EQ(texts::finishMessage(std::nullopt, en), "");
    EXPECT_EQ(texts::finishMessage(std::nullopt, zh), "");
}

TEST(CursorChatsPageTexts, TheSubtitleShortensTheHomeFolderAndAddsSizeAndCountOnceTheListIsRead) {
    // Both optionals are empty until the list has been read. Empty and zero differ: empty leaves
    // the figure out, while zero is a real result and is shown.
    struct Case {
        std::string database;
        std::string home;
        std::optional<std::int64_t> bytes;
        std::optional<std::int64_t> count;
        AppResolvedLanguage language;
        std::string expected;
    };
    const std::string db = "/home/ann/.config/Cursor/User/globalStorage/state.vscdb";
    // The second and third rows give the home folder without and with a trailing slash and expect
    // the same "~" path. The last row lies outside the home folder, so its path stays whole, and
    // its zeros appear as "0 KB" and "0 conversations".
    for (const Case& c : {
             Case{db, "/home/ann", std::nullopt, std::nullopt, en, "~/.config/Cursor/User/globalStorage/state.vscdb"},
             Case{db, "/home/ann", 1'500'000'000, 1, en,
                  "~/.config/Cursor/User/globalStorage/state.vscdb · 1.5 GB · 1 conversation"},
             Case{db, "/home/ann/", 1'500'000'000, 42, zh,
                  "~/.config/Cursor/User/globalStorage/state.vscdb · 1.5 GB · 42 个对话"},
             // Only whole components of the home folder are shortened.
             Case{db, "/home/an", std::nullopt, std::nullopt, en, db},
             Case{"/srv/state.vscdb", "/home/ann", 0, 0, en, "/srv/state.vscdb · 0 KB · 0 conversations"},
         }) {
        EXPECT_EQ(texts::subtitle(c.database, c.home, c.bytes, c.count, c.language), c.expected) << c.home;
    }
}

// A stage settles the state of all three steps at once: those before it are done, its own is
// current, those after it are pending. Only the current step has a detail text; the others must
// return an empty one.
TEST(CursorChatsPageTexts, TheStepsFollowTheStageWithADetailOnlyForTheCurrentOne) {
    // The arrays have one entry for each step, in the order of texts::deletionSteps, since the
    // loop below reads both with the same index.
    struct Case {
        Stage stage;
        std::array<StepState, 3> states;
        std::array<std::string, 3> english;
        std::array<std::string, 3> chinese;
    };
    const auto done = StepState::Done;
    const auto current = StepState::Current;
    const auto pending = StepState::Pending;
    // The percentages are of the step itself and are cut, not rounded: 0.999 reads 99% and 0.426
    // reads 42%, so a step does not claim 100% before it is there. Releasing has no percentage at
    // all.
    for (const Case& c : {
             Case{Stage::deleting(0.0), {current, pending, pending}, {"0% of this step", "", ""}, {"本步 0%", "", ""}},
             Case{Stage::deleting(0.999), {current, pending, pending}, {"99% of this step", "", ""}, {"本步 99%", "", ""}},
             Case{Stage::checking(0.426),
                  {done, current, pending},
                  {"", "About 42% · Reads the database through once; tens of GB take a few minutes", ""},
                  {"", "约 42% · 按顺序读一遍数据库，几十 GB 要几分钟", ""}},
             Case{Stage::releasing(),
                  {done, done, current},
                  {"", "", "Handing the room back to the system"},
                  {"", "", "把空出的地方还给系统"}},
         }) {
        // Using at() on the three-entry arrays makes a fourth step throw and fail the test instead
        // of reading past the end.
        for (std::size_t i = 0; i < texts::deletionSteps.size(); ++i) {
            const DeletionStep step = texts::deletionSteps.at(i);
            EXPECT_EQ(texts::stepState(step, c.stage), c.states.at(i)) << c.stage.fraction() << " step " << i;
            EXPECT_EQ(texts::stepDetail(step, c.stage, en), c.english.at(i)) << c.stage.fraction() << " step " << i;
            EXPECT_EQ(texts::stepDetail(step, c.stage, zh), c.chinese.at(i)) << c.stage.fraction() << " step " << i;
        }
    }
    // stepTitle hands back both languages together and leaves the choice to the caller, unlike
    // stepDetail, which takes the language.
    EXPECT_EQ(texts::stepTitle(DeletionStep::Delete).en, "Delete conversations");
    EXPECT_EQ(texts::stepTitle(DeletionStep::Check).zh, "检查数据库");
    EXPECT_EQ(texts::stepTitle(DeletionStep::Release).en, "Free the room");
}

TEST(CursorChatsPageTexts, TheProgressPanelsFiguresAndTheBarsSmallestFill) {
    EXPECT_EQ(texts::deletingTitle(2, en), "Deleting 2 conversations");
    EXPECT_EQ(texts::deletingTitle(2, zh), "正在删除 2 个对话");
    // Minutes are not carried into hours: 75 seconds read 1:15, and 3600 seconds read 60:00.
    EXPECT_EQ(texts::sizeAndTime(250'000'000, 75, en), "About 250 MB · 1:15 elapsed");
    EXPECT_EQ(texts::sizeAndTime(250'000'000, 3600, zh), "约 250 MB · 已用时 60:00");
    // A continued deletion knows no size: only the time.
    EXPECT_EQ(texts::sizeAndTime(0, 0, en), "0:00 elapsed");
    EXPECT_EQ(texts::sizeAndTime(0, 0, zh), "已用时 0:00");

    // The fill is the width times the fraction, with the fraction held between 0 and 1, and the
    // result is never less than 8.
    struct Case {
        double width;
        double fraction;
        double fill;
    };
    // Traced: 300 × 0.02 is 6, raised to 8; 300 × 0.5 is 150; 1.7 counts as 1 and gives 300; -0.3
    // counts as 0 and is raised to 8. In the last row the minimum wins over the width itself, so a
    // bar 4 wide still gets 8.
    for (const Case& c : {Case{300, 0.02, 8}, Case{300, 0.5, 150}, Case{300, 1.7, 300}, Case{300, -0.3, 8},
                          Case{4, 1.0, 8}}) {
        EXPECT_DOUBLE_EQ(texts::progressFillWidth(c.width, c.fraction), c.fill) << c.width << " " << c.fraction;
    }
}

TEST(CursorChatsPageTexts, TheOutcomeAndUnfinishedBannersInBothLanguages) {
    EXPECT_EQ(texts::deletedLine(2, 1'200'000, en), "Deleted 2 conversations and freed 1.2 MB");
    EXPECT_EQ(texts::deletedLine(2, 1'200'000, zh), "删除了 2 个对话，腾出了 1.2 MB");
    // A whole number of units has no decimals, "3 GB", while 1'200'000 bytes above keep one, "1.2
    // MB".
    EXPECT_EQ(texts::nowTakes(3'000'000'000, en), "Cursor's chat database now takes 3 GB.");
    EXPECT_EQ(texts::nowTakes(3'000'000'000, zh), "Cursor 的聊天数据库现在占 3 GB。");
    // For one conversation both the verb and the pronoun change ("is gone", "left of it"); from
    // two on they are "are gone" and "left of them".
    EXPECT_EQ(texts::unfinishedBody(1, en),
              "1 conversation is gone from Cursor, but what's left of it still takes room. Continuing deletes the "
              "rest and hands the room back.");
    EXPECT_EQ(texts::unfinishedBody(2, en),
              "2 conversations are gone from Cursor, but what's left of them still takes room. Continuing deletes the "
              "rest and hands the room back.");
    EXPECT_EQ(texts::unfinishedBody(5, zh),
              "5 个对话已经从 Cursor 里删掉，但剩下的数据还占着空间。继续删除会删完它们，再把空间还给系统。");
    EXPECT_EQ(texts::fixed("continueEllipsis").en, "Continue…");
    EXPECT_EQ(texts::fixed("continue").zh, "继续删除");
    // An unknown key gives empty texts instead of failing, so a mistyped key would show as a blank
    // label.
    EXPECT_EQ(texts::fixed("no such key").en, "");
}

}  // namespace
}  // namespace sorvi::editorchats
