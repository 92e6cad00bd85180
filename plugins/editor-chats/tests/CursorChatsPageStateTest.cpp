/*
 * Checks what the page state shows while a real model works on the sample database: which view
 * fills the page, the subtitle, the progress steps, the outcome and the banner for an unfinished
 * deletion. The fixture connects the sample database to a model and the model to the state; tests
 * then act on either of them and read the state's strings back. The sample database can hold a
 * read or a deletion at a known point, so that passing states can be looked at before they are
 * gone.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <fstream>

#include "platform/testing/TempDir.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/editor-chats/CursorChatsModel.h"
#include "plugins/editor-chats/CursorChatsPageState.h"
#include "plugins/editor-chats/testing/SampleChats.h"
#include "plugins/editor-chats/tests/EditorChatsTestSupport.h"

namespace sorvi::editorchats {
namespace {

using samples::SampleChatsDatabase;
using scan::AppLanguagePreference;
using testing::LanguageScope;
using testing::settled;

// Joins the states in step order, so one comparison covers all of them, for instance "done current
// pending".
QString stepStates(const CursorChatsPageState& state) {
    QStringList states;
    for (const QVariant& step : state.steps()) states << step.toMap().value(QStringLiteral("state")).toString();
    return states.join(QLatin1Char(' '));
}

class CursorChatsPageStateTest : public ::testing::Test {
protected:
    // The context comes before the model that uses it, and the model before the state that is
    // given a bare pointer to it. The members are declared in the same order, so the state is
    // destroyed first and never outlives its model. The home folder is what lets paths be shown
    // with a tilde.
    CursorChatsPageStateTest() {
        pluginkit::PluginMetadata metadata;
        metadata.id = "codingAgents";
        fake = std::make_unique<pluginkit::FakePluginContext>(metadata, temp.path());
        model = std::make_unique<CursorChatsModel>(db->inputs(temp.path()), fake->context());
        state.setHome(QStringLiteral("/home/ann"));
        state.setModel(model.get());
    }

    void loadAndMeasure() {
        settled(model->load());
        settled(model->measurement());
        ASSERT_TRUE(model->sizes());
    }

    // Runs the Qt event loop while it waits, up to 30 seconds, so that queued changes from the
    // model can reach the state. A blocking wait would keep them from arriving.
    void wait(const std::function<bool()>& condition) {
        EXPECT_TRUE(QTest::qWaitFor(condition, 30000)) << "the state never came";
    }

    LanguageScope language;
    sorvi::testing::TempDir temp;
    std::shared_ptr<SampleChatsDatabase> db = std::make_shared<SampleChatsDatabase>(std::chrono::system_clock::now());
    std::unique_ptr<pluginkit::FakePluginContext> fake;
    std::unique_ptr<CursorChatsModel> model;
    CursorChatsPageState state;
};

TEST_F(CursorChatsPageStateTest, ThePageLoadsIntoTheMainViewAndTheSubtitleGainsSizeAndCount) {
    // Holding the read keeps the page in its loading view for the checks that follow; otherwise
    // the list might arrive first. At that point the subtitle has only the path.
    db->holdOverview(true);
    QSignalSpy changes(&state, &CursorChatsPageState::changed);
    state.load();
    EXPECT_EQ(state.content(), QStringLiteral("loading"));
    EXPECT_EQ(state.subtitle(), QStringLiteral("~/.config/Cursor/User/globalStorage/state.vscdb"));
    db->holdOverview(false);
    wait([&] { return state.content() == QStringLiteral("main"); });
    EXPECT_GT(changes.count(), 0);
    EXPECT_EQ(state.subtitle(), QStringLiteral("~/.config/Cursor/User/globalStorage/state.vscdb · 3.18 GB · 11 conversations"));
    // Switching the language changes the text at once, with no new load; the size and count stay
    // as they were.
    state.setEnglish(false);
    EXPECT_EQ(state.subtitle(), QStringLiteral("~/.config/Cursor/User/globalStorage/state.vscdb · 3.18 GB · 11 个对话"));
    EXPECT_EQ(state.texts().title, QStringLiteral("Cursor 聊天记录"));
}

TEST_F(CursorChatsPageStateTest, AReadErrorBeforeAnyListFillsThePageAndLaterFailuresOnlyAddTheNotice) {
    db->failOverview = true;
    settled(model->load());
    EXPECT_EQ(state.content(), QStringLiteral("failure"));
    EXPECT_FALSE(state.failure().isEmpty());
    EXPECT_EQ(state.subtitle(), QStringLiteral("~/.config/Cursor/User/globalStorage/state.vscdb")) << "only the path";
    // Reopening retries: the failure goes and the list comes.
    db->failOverview = false;
    loadAndMeasure();
    EXPECT_EQ(state.content(), QStringLiteral("main"));
    EXPECT_FALSE(state.showsNotice());
    // A refused deletion leaves its blocker as the notice above the main view.
    db->cursorRunning = true;
    model->setMarked({"a1f3c2"});
    settled(model->deleteMarked());
    EXPECT_EQ(state.content(), QStringLiteral("main"));
    EXPECT_TRUE(state.showsNotice());
    EXPECT_EQ(state.failure(), QStringLiteral("Cursor is running. Quit Cursor, then delete."));
}

TEST_F(CursorChatsPageStateTest, ADeletionRunsThroughItsStepsHidingTheBarAndEndsInTheOutcome) {
    loadAndMeasure();
    EXPECT_FALSE(state.showsDeletionBar());
    model->setMarked({"a1f3c2", "b7d9e4"});
    EXPECT_TRUE(state.showsDeletionBar());
    EXPECT_EQ(state.deletionMessage().left(38), QStringLiteral("Delete 2 conversations, about 680 MB. "));

    const auto start = std::chrono::system_clock::now();
    auto now = start;
    // The clock reads now by reference, so moving that variable moves the page's time without
    // waiting for it.
    state.setClock([&now] { return now; });
    db->holdDeletion(true);
    state.deleteMarked();
    wait([&] { return state.showsProgress(); });
    EXPECT_FALSE(state.showsDeletionBar()) << "hidden while deleting, marks or not";
    EXPECT_EQ(state.deletingTitle(), QStringLiteral("Deleting 2 conversations"));
    EXPECT_EQ(state.percent(), QStringLiteral("2%"));
    EXPECT_EQ(stepStates(state), QStringLiteral("current pending pending"));

    // The elapsed time counts from the run's start and ticks on its own while the panel shows
    // (the run is held: nothing else changes meanwhile).
    wait([&] { return db->reportedStages() == 1; });
    // Set from the run's own start and not from the test's, so the time spent waiting above does
    // not count: 75 seconds must read 1:15, and one more 1:16.
    now = model->run()->startedAt + std::chrono::seconds(75);
    EXPECT_EQ(state.sizeAndTime(), QStringLiteral("About 680 MB · 1:15 elapsed"));
    QSignalSpy ticks(&state, &CursorChatsPageState::clockChanged);
    EXPECT_TRUE(ticks.wait(3000));
    now += std::chrono::seconds(1);
    EXPECT_EQ(state.sizeAndTime(), QStringLiteral("About 680 MB · 1:16 elapsed"));

    struct Step {
        int reported;
        QString states;
        QString percent;
    };
    // Each advance lets the held deletion go on to its next report. 22% still belongs to the first
    // step, 35% and 68% to the second, 97% to the third.
    for (const Step& step : {Step{1, "current pending pending", "2%"}, Step{2, "current pending pending", "22%"},
                             Step{3, "done current pending", "35%"}, Step{4, "done current pending", "68%"},
                             Step{5, "done done current", "97%"}}) {
        // Both conditions are needed: the database may have counted a report before the state has
        // received it, and the percentage would then still be the previous one.
        wait([&] { return db->reportedStages() == step.reported && state.percent() == step.percent; });
        EXPECT_EQ(stepStates(state), step.states) << step.reported;
        db->advance();
    }
    wait([&] { return state.showsOutcome() && state.content() == QStringLiteral("main"); });
    EXPECT_FALSE(state.showsProgress());
    EXPECT_FALSE(state.showsDeletionBar()) << "the marks went with the conversations";
    EXPECT_EQ(state.deletedLine(), QStringLiteral("Deleted 2 conversations and freed 680 MB"));
    // The size before was 3.18 GB and 680 MB were freed, which leaves 2.5 GB.
    EXPECT_EQ(state.nowTakes(), QStringLiteral("Cursor's chat database now takes 2.5 GB."));
    state.dismissOutcome();
    EXPECT_FALSE(state.showsOutcome());
}

TEST_F(CursorChatsPageStateTest, TheUnfinishedBannerHasItsOwnPlanAndDismissOnlyForgetsTheRecord) {
    // The record must lie where the model's inputs look for it and be written before the load,
    // which is when it is read. It has two groups with three ids; the texts count the groups, so
    // they speak of 2 conversations.
    const std::string record = temp.path() + "/" + unfinishedFileName(db->database());
    {
        std::ofstream out(record);
        out << R"({"databasePath":")" << db->database() << R"(","groups":{"gone1":["gone1"],"gone2":["gone2","gone2-s"]}})";
    }
    loadAndMeasure();
    wait([&] { return state.showsUnfinished(); });
    EXPECT_EQ(state.unfinishedBody().left(40), QStringLiteral("2 conversations are gone from Cursor, bu"));
    EXPECT_TRUE(state.canContinue());
    EXPECT_EQ(state.unfinishedBlocker(), QString());
    EXPECT_TRUE(state.finishMessage().startsWith(QStringLiteral("Deletes what's left of the 2 conversations")));
    model->setMarked({"c2e8f1"});
    EXPECT_TRUE(state.deletionMessage().endsWith(QStringLiteral("\n\nWhat's left of the 2 conversations from last time goes too.")));

    // The blocker follows the current conditions: changing a flag is enough, with no reload. The
    // free space below is one byte short of 1 GB.
    db->cursorRunning = true;
    EXPECT_FALSE(state.canContinue());
    EXPECT_EQ(state.unfinishedBlocker(), QStringLiteral("Cursor is running. Quit Cursor, then delete."));
    db->cursorRunning = false;
    db->availableBytes = 999'999'999;
    EXPECT_FALSE(state.canContinue());
    EXPECT_FALSE(state.unfinishedBlocker().isEmpty());

    // Removes the file and the banner, and the sentence about last time leaves the deletion
    // message, while c2e8f1 stays marked.
    state.clearUnfinished();
    EXPECT_FALSE(state.showsUnfinished());
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_EQ(state.finishMessage(), QString());
    EXPECT_FALSE(state.deletionMessage().contains(QStringLiteral("last time")));
    EXPECT_EQ(model->overview()->conversations.size(), 11U) << "dismissing deletes nothing";
}

}  // namespace
}  // namespace sorvi::editorchats
