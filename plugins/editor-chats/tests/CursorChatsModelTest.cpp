/*
 * Drives the chats model against an in-memory database and checks what it reads and measures,
 * which marks turn into a deletion, and what becomes of the record file around a run. The fixture
 * primes the fake and builds inputs whose callbacks read the fixture's own fields; a test then
 * waits on the futures the model returns and compares the model's state with the fake's counters
 * and the files in a temporary folder. Models built within one test share that folder, so a later
 * one sees the size cache and the deletion record an earlier one left. Tests that delete marked
 * conversations load first, then mark, then delete.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/scan-model/ScanCancellationToken.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/testing/TempDir.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/editor-chats/CursorChatsModel.h"
#include "plugins/editor-chats/CursorChatsTexts.h"
#include "plugins/editor-chats/tests/EditorChatsTestSupport.h"

namespace sorvi::editorchats {
namespace {

using codingagents::CursorChatDeletionFailure;
using scan::AppLanguagePreference;
using testing::conversation;
using testing::LanguageScope;
using testing::settled;

pluginkit::PluginMetadata testMetadata() {
    pluginkit::PluginMetadata metadata;
    metadata.id = "codingAgents";
    return metadata;
}

// An in-memory database: the overview, sizes and listing it answers, and a deletion that does
// what the test primes. Counts every call; all of it thread-safe.
struct FakeDatabase {
    // Guards the overview, sizes, listed ids, deleted ids and recordDuringRun, which the callbacks
    // reach while the test thread goes on. It does not cover onDelete, so a test sets that before
    // it starts a run.
    std::mutex lock;
    CursorChatOverview overview;
    CursorChatSizes sizes;
    std::set<std::string> listedIDs;
    std::atomic<int> overviewCalls{0};
    std::atomic<int> sizesCalls{0};
    std::atomic<bool> holdSizes{false};  // sizes wait for the token
    std::atomic<int> deleteCalls{0};
    std::set<std::string> deletedIDs;
    std::optional<std::string> recordDuringRun;  // the record file as the deletion saw it
    std::string recordFile;
    std::function<platform::Result<CursorChatDeletionResult, CursorChatDeletionError>(const std::set<std::string>&)> onDelete;

    // The callbacks capture this, so the fake has to outlive every model built on it. Each call
    // makes a new access object, yet all of them feed the same counters; that is how a test can
    // tell whether a second model read or measured again. No callback looks at the path it is
    // given.
    std::shared_ptr<const CursorChatsAccess> access() {
        auto a = std::make_shared<CursorChatsAccess>();
        a->overview = [this](const std::string&, const std::optional<std::string>&) -> platform::Result<CursorChatOverview, CursorChatFailure> {
            ++overviewCalls;
            // The pause keeps the first read running long enough for a second load to be asked for
            // in the meantime. Without it the first could be over already and the overlap would go
            // untested.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::lock_guard guard(lock);
            return overview;
        };
        a->listed = [this](const std::set<std::string>& ids, const std::string&) -> platform::Result<std::set<std::string>, CursorChatFailure> {
            const std::lock_guard guard(lock);
            std::set<std::string> found;
            // Ids the editor no longer has are simply missing from the answer; that is not a
            // failure. Such gaps are what separates a conversation that is gone from one still
            // there when a record is narrowed.
            for (const auto& id : ids) {
                if (listedIDs.contains(id)) found.insert(id);
            }
            return found;
        };
        a->sizes = [this](const std::string&, const CursorChatOverview&, int workers, const scan::ScanCancellationToken* token,
                          const std::function<void(double)>& onProgress) -> platform::Result<CursorChatSizes, CursorChatFailure> {
            ++sizesCalls;
            EXPECT_EQ(workers, 8);
            // Half is reported before any waiting, so a held measuring still has progress to show.
            // While holdSizes is set, the loop below ends by a cancelled token or by clearing the
            // flag; with no token, only clearing it helps.
            if (onProgress) onProgress(0.5);
            while (holdSizes && !(token != nullptr && token->isCancelled())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Checked again after the loop, so a cancelled measuring yields the cancelled failure
            // and never hands out sizes, whether it was held or not.
            if (token != nullptr && token->isCancelled()) return CursorChatFailure::cancelled();
            const std::lock_guard guard(lock);
            return sizes;
        };
        a->messages = [](const std::string& id, const std::string&, std::int64_t limit) -> platform::Result<CursorChatMessagePage, CursorChatFailure> {
            EXPECT_EQ(limit, 100);
            CursorChatMessagePage page;
            // The text carries the id, which lets a test see whose messages arrived and not just
            // that some did.
            page.messages.push_back({"m-" + id, true, "hello " + id, std::nullopt, std::nullopt});
            page.total = 1;
            return page;
        };
        a->deleteConversations = [this](const std::string&, const std::set<std::string>& ids,
                                        const CursorChatDeletionHooks& hooks) -> platform::Result<CursorChatDeletionResult, CursorChatDeletionError> {
            ++deleteCalls;
            {
                // The record file is read before the in-use check and before anything is deleted,
                // so recordDuringRun shows what was on disk when the deletion began. It stays
                // empty if there was no file to read.
                const std::lock_guard guard(lock);
                deletedIDs = ids;
                recordDuringRun = readOwnFile(recordFile);
            }
            if (hooks.isInUse()) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
            if (hooks.onProgress) hooks.onProgress(CursorChatDeletionStage::checking(0.5));
            // Called after the guard above has been released: a primed deletion usually calls
            // forget, which takes the same mutex, and locking it twice on one thread would hang.
            // isInUse is called without a check and must be set, while onProgress may be empty.
            if (onDelete) return onDelete(ids);
            // The count is of ids, subagents included, so deleting a parent with one subagent
            // gives 2 here although the user marked one conversation.
            return CursorChatDeletionResult{static_cast<std::int64_t>(ids.size()), 10, 4096};
        };
        a->hasOpen = [](const std::vector<std::string>&) { return false; };
        a->freeSpace = [](const std::string&) { return std::int64_t{1} << 40; };
        return a;
    }

    // The editor forgets these conversations, as a deletion that got through them does.
    void forget(const std::set<std::string>& ids) {
        const std::lock_guard guard(lock);
        // Removes from both the overview and the listed ids, because the reload asks for both. A
        // subagent has no entry of its own in the overview, so for it only the second removal does
        // anything; unknown ids change nothing.
        std::erase_if(overview.conversations, [&ids](const CursorChatConversation& c) { return ids.contains(c.id); });
        for (const auto& id : ids) listedIDs.erase(id);
    }
};

// Models are locals of the tests and are destroyed before the fixture's members, which keeps the
// fake database, the context and the atomics alive for as long as a model can call them.
class CursorChatsModelTest : public ::testing::Test {
protected:
    // Three conversations cover the cases: a parent with a subagent, a plain one, and one listed
    // only under a project, which cannot be marked by toggling. The subagent is listed but has no
    // overview entry. Sizes are 5000 for the parent and 300 for the plain one, together 5300; the
    // project one has none. One test calls this again to refill what a deletion took, so it must
    // assign afresh and not append.
    void SetUp() override {
        auto parent = conversation("c-parent", std::chrono::system_clock::now());
        parent.subagentIDs = {"c-sub"};
        db.overview.databasePath = database;
        db.overview.conversations = {parent, conversation("c-two", std::nullopt), conversation("c-proj", std::nullopt, CursorChatListing::Project)};
        db.listedIDs = {"c-parent", "c-sub", "c-two", "c-proj"};
        db.sizes.conversations = {{"c-parent", 5000}, {"c-two", 300}};
        db.sizes.totalBytes = 5300;
        db.recordFile = storage / unfinishedFileName(database);
    }

    // The three callbacks read the atomics at the moment they are called, so a test can change the
    // conditions after the model is built. The size cache has one name for all paths, while the
    // record's name is derived from the database path.
    CursorChatsInputs inputs(const std::string& path) {
        CursorChatsInputs in;
        in.database = path;
        in.workspaces = "/nowhere/workspaceStorage";
        in.cacheFile = storage / "cursor-chat-sizes.json";
        in.unfinishedFile = storage / unfinishedFileName(path);
        in.access = db.access();
        in.isCursorRunning = [this] { return cursorRunning.load(); };
        in.availableBytes = [this] { return available.load(); };
        in.isProtected = [this] { return isProtected.load(); };
        return in;
    }

    std::unique_ptr<CursorChatsModel> makeModel(const std::string& path) {
        return std::make_unique<CursorChatsModel>(inputs(path), fake.context());
    }

    // Measuring is waited for after the load, since the load is what starts it. The assertion at
    // the end leaves only this helper when it fails; the calling test carries on.
    void loadAndMeasure(CursorChatsModel& model) {
        settled(model.load());
        settled(model.measurement());
        ASSERT_TRUE(model.sizes());
    }

    LanguageScope language;
    sorvi::testing::TempDir storage;
    // No file exists behind this path for the fake to open. It serves as a key: it names the
    // record file and is compared with the path stored inside the cache and the record.
    const std::string database = "/home/u/.config/Cursor/User/globalStorage/state.vscdb";
    FakeDatabase db;
    pluginkit::FakePluginContext fake{testMetadata()};
    std::atomic<bool> cursorRunning{false};
    std::atomic<std::int64_t> available{2'000'000'000};
    std::atomic<bool> isProtected{false};
};

TEST_F(CursorChatsModelTest, LoadReadsTheListOnceEvenWhenAskedAgainWhileItRuns) {
    auto model = makeModel(database);
    QFuture<void> first = model->load();
    QFuture<void> second = model->load();
    settled(first);
    settled(second);
    // Asked once more after the list has arrived: a finished load is not repeated either, so the
    // count stays at 1.
    settled(model->load());
    EXPECT_EQ(db.overviewCalls.load(), 1);
    ASSERT_TRUE(model->overview());
    EXPECT_EQ(model->selectedID(), "c-parent") << "the first shown conversation is selected";
    settled(model->messageLoad());
    ASSERT_EQ(model->messages().size(), 1U);
    EXPECT_EQ(model->messages()[0].text, "hello c-parent");
    settled(model->measurement());
    EXPECT_EQ(model->sizes(), db.sizes);
    EXPECT_EQ(db.sizesCalls.load(), 1);
}

// The first model leaves a cache file, the second takes it over without measuring, and the third,
// on another path, finds the same file but a different databasePath inside and measures itself.
// The call count therefore goes 1, 1, 2. The inner blocks end one model before the next begins.
TEST_F(CursorChatsModelTest, SizesComeFromTheCacheOfThisDatabaseAndOnlyThat) {
    {
        auto model = makeModel(database);
        loadAndMeasure(*model);
        const auto saved = decodeSavedSizes(sorvi::testing::readFileText(storage / "cursor-chat-sizes.json"));
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved->databasePath, database);
        EXPECT_EQ(saved->sizes, db.sizes);
    }
    {
        auto again = makeModel(database);
        settled(again->load());
        EXPECT_EQ(db.sizesCalls.load(), 1) << "a fresh model takes the cached sizes";
        EXPECT_EQ(again->sizes(), db.sizes);
        EXPECT_FALSE(again->measuring());
    }
    auto other = makeModel("/elsewhere/User/globalStorage/state.vscdb");
    settled(other->load());
    settled(other->measurement());
    EXPECT_EQ(db.sizesCalls.load(), 2) << "the cache of another database is not used";
}

TEST_F(CursorChatsModelTest, StoppingAMeasuringKeepsTheEarlierSizesAndShowsNoFailure) {
    auto model = makeModel(database);
    loadAndMeasure(*model);
    const auto earlier = model->sizes();
    // Set only after the first measuring is done, so there are earlier sizes to keep. The second
    // one then hangs at 0.5 until stopMeasuring cancels its token, and the cancelled failure that
    // comes back must not reach the user.
    db.holdSizes = true;
    model->measure();
    ASSERT_TRUE(model->measuring());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->measuring() == 0.5; }, 30000)) << "progress reaches the model";
    model->stopMeasuring();
    settled(model->measurement());
    EXPECT_FALSE(model->measuring());
    EXPECT_EQ(model->sizes(), earlier);
    EXPECT_EQ(model->failure(), std::nullopt);
}

TEST_F(CursorChatsModelTest, ARefusedDeletionShowsItsBlockerAndStartsNothing) {
    auto model = makeModel(database);
    loadAndMeasure(*model);
    model->toggle("c-two");
    struct Case {
        bool running;
        std::int64_t room;
        bool protectedList;
        std::string text;
    };
    // The room in the second case is one byte under the 1,000,000,000 that deleting asks for, so
    // it is refused although it rounds to "1 GB" in the text. In the third case the editor runs
    // and the folder is protected; the text shows that protection is named first.
    for (const Case& c : {Case{true, 2'000'000'000, false, "Cursor is running. Quit Cursor, then delete."},
                          Case{false, 999'999'999, false, "Deleting needs about 1 GB free to record its changes; there's 1 GB."},
                          Case{true, 2'000'000'000, true, "Cursor's folder is on the protection list, so Sorvi leaves it alone."}}) {
        cursorRunning = c.running;
        available = c.room;
        isProtected = c.protectedList;
        settled(model->deleteMarked());
        EXPECT_EQ(model->failure(), c.text);
    }
    cursorRunning = false;
    available = 2'000'000'000;
    isProtected = false;
    model->setMarked({});
    model->toggle("c-proj");
    EXPECT_TRUE(model->marked().empty()) << "a project-listed conversation is never marked";
    // setMarked takes the id without the filter that toggle applies, so this reaches the second
    // line of defence: the plan leaves the conversation out and ends up with no groups. With no
    // blocker and nothing to delete, deleteMarked returns without starting a task. The zero call
    // count below covers the three refusals above as well.
    model->setMarked({"c-proj"});
    const auto plan = model->deletionPlan();
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->groups.empty());
    EXPECT_EQ(plan->blocker(), std::nullopt);
    settled(model->deleteMarked());
    EXPECT_EQ(db.deleteCalls.load(), 0);
    EXPECT_TRUE(fake.tasks().startedSpecs().empty());
}

TEST_F(CursorChatsModelTest, ASuccessfulRunWritesTheRecordFirstThenClearsItAndMeasuresAgain) {
    auto model = makeModel(database);
    loadAndMeasure(*model);
    model->toggle("c-parent");
    model->toggle("c-two");
    db.onDelete = [this](const std::set<std::string>& ids) -> platform::Result<CursorChatDeletionResult, CursorChatDeletionError> {
        db.forget(ids);
        return CursorChatDeletionResult{static_cast<std::int64_t>(ids.size()), 20, 8192};
    };
    QFuture<void> run = model->deleteMarked();
    EXPECT_TRUE(model->deleting());
    ASSERT_TRUE(model->run());
    // Known as soon as deleteMarked returns, before the run ends. The count is of marked
    // conversations, 2, not of the 3 ids that go with the subagent, and the bytes are 5000 + 300
    // from the measured sizes.
    EXPECT_EQ(model->run()->conversations, 2);
    EXPECT_EQ(model->run()->bytes, 5300);
    settled(run);
    EXPECT_EQ(db.deletedIDs, (std::set<std::string>{"c-parent", "c-sub", "c-two"}));
    ASSERT_TRUE(db.recordDuringRun);
    // Each marked conversation is a group of its own id and its subagents. The grouping has to be
    // saved, since after a partial deletion the overview can no longer tell which subagents
    // belonged to a parent.
    EXPECT_EQ(decodeUnfinished(*db.recordDuringRun).value(),
              (UnfinishedDeletion{database, {{"c-parent", {"c-parent", "c-sub"}}, {"c-two", {"c-two"}}}}));
    ASSERT_EQ(fake.tasks().startedSpecs().size(), 1U);
    EXPECT_EQ(fake.tasks().startedSpecs()[0].title.en, "Deleting Cursor Conversations");
    EXPECT_FALSE(fake.tasks().startedSpecs()[0].canCancel);
    const auto& progress = fake.tasks().progressEvents();
    // Searched for and not read at a fixed place, because other progress may come before or after.
    // The fake reports a single stage, checking at 0.5, which has to show up as 649 of 1000.
    EXPECT_NE(std::find(progress.begin(), progress.end(), std::pair<std::int64_t, std::int64_t>{649, 1000}), progress.end());

    EXPECT_FALSE(model->deleting());
    EXPECT_FALSE(model->run());
    // The 2 comes from the run and not from the deletion's result, which counted 3 ids; the 8192
    // freed bytes do come from the result.
    EXPECT_EQ(model->lastDeletion(), (ChatDeletion{2, 8192}));
    EXPECT_TRUE(model->marked().empty());
    EXPECT_FALSE(std::filesystem::exists(db.recordFile));
    EXPECT_EQ(model->failure(), std::nullopt);
    EXPECT_EQ(db.overviewCalls.load(), 2) << "the list is read again";
    settled(model->measurement());
    EXPECT_EQ(db.sizesCalls.load(), 2) << "sizes are measured anew";
}

// The record is what lets an interrupted run be finished later: a deletion whose record cannot
// be written never starts, and says why.
TEST_F(CursorChatsModelTest, ARecordThatCannotBeWrittenStartsNoDeletionAndTellsTheCause) {
    // A file where the record's folder belongs: no user can write the record, root included.
    const std::string blocked = storage / "blocked";
    ASSERT_TRUE(platform::writeFileAtomically(blocked, "not a folder").ok());
    CursorChatsInputs in = inputs(database);
    // The record's folder is the plain file written above, so creating the record must fail. The
    // size cache keeps its normal place, which lets loading and measuring work and leaves the
    // record as the one thing that goes wrong.
    in.unfinishedFile = blocked + "/" + unfinishedFileName(database);
    auto model = std::make_unique<CursorChatsModel>(in, fake.context());
    loadAndMeasure(*model);
    model->toggle("c-two");
    settled(model->deleteMarked());

    EXPECT_EQ(db.deleteCalls.load(), 0) << "nothing in the database changed";
    EXPECT_TRUE(fake.tasks().startedSpecs().empty());
    EXPECT_FALSE(model->deleting());
    EXPECT_FALSE(model->run());
    ASSERT_TRUE(model->failure());
    const std::string lead = "Deleting didn't start: the record that lets an interrupted deletion be finished couldn't be saved: ";
    EXPECT_TRUE(model->failure()->starts_with(lead)) << *model->failure();
    EXPECT_NE(model->failure()->find(blocked), std::string::npos) << "the cause names where: " << *model->failure();
    EXPECT_EQ(model->marked(), (std::set<std::string>{"c-two"})) << "the marks stay for another try";
    language.set(AppLanguagePreference::Chinese);
    EXPECT_EQ(CursorChatsTexts::recordNotSaved("x"), "没有开始删除：无法保存用于续完中断删除的记录：x");
}

TEST_F(CursorChatsModelTest, OutcomesDecideTheRecordAndTheFailureShown) {
    struct Case {
        std::string name;
        std::optional<CursorChatDeletionFailure> failure;
        bool someGone;
        bool recordKept;
        std::string text;
    };
    const std::string lowSpace =
        "Less than 0.5 GB of disk space was left, so deleting stopped. It can go on once there's more room.";
    // A record stays when some conversations are gone and work on them is unfinished. It goes when
    // nothing was touched, as with inUse, and also after notReleased, where the conversations are
    // deleted and only the space was not returned. Even then the run counts as failed, so no last
    // deletion is shown.
    const std::vector<Case> cases{
        {"notReleased", CursorChatDeletionFailure::notReleased("punch"), true, false,
         "The conversations are deleted, but the freed room couldn't be handed back (punch). Cursor will reuse it for new conversations."},
        {"lowSpace midway", CursorChatDeletionFailure::lowSpace(), true, true,
         "Some conversations are gone from Cursor, but deleting didn't finish: " + lowSpace},
        {"inUse at once", CursorChatDeletionFailure::inUse(), false, false,
         "Cursor or another program is using this database. Quit Cursor first."},
        {"check failed after deleting", CursorChatDeletionFailure::verificationFailed("quick_check"), true, true,
         "Some conversations are gone from Cursor, but deleting didn't finish: A check failed (quick_check), so Sorvi stopped."},
    };
    for (const Case& c : cases) {
        // An earlier case may have removed c-two from the fake, so the list is primed again. The
        // record and the cache go too: a kept record would show up as unfinished in the next
        // model, and kept sizes would stand in for a new measuring.
        SetUp();
        std::filesystem::remove(db.recordFile);
        std::filesystem::remove(storage / "cursor-chat-sizes.json");
        auto model = makeModel(database);
        loadAndMeasure(*model);
        model->toggle("c-two");
        db.onDelete = [this, c](const std::set<std::string>& ids) -> platform::Result<CursorChatDeletionResult, CursorChatDeletionError> {
            if (c.someGone) db.forget(ids);
            return CursorChatDeletionError(*c.failure);
        };
        settled(model->deleteMarked());
        EXPECT_EQ(model->failure(), c.text) << c.name;
        EXPECT_EQ(std::filesystem::exists(db.recordFile), c.recordKept) << c.name;
        EXPECT_EQ(model->unfinished().has_value(), c.recordKept) << c.name;
        EXPECT_EQ(model->lastDeletion(), std::nullopt) << c.name;
        EXPECT_EQ(model->marked().empty(), c.someGone) << c.name << ": marks of conversations still listed stay";
        // The reload measures again; it ends before the next case primes the database anew.
        settled(model->measurement());
    }
}

TEST_F(CursorChatsModelTest, ABusyHostShowsItsMessageAndTheReloadDropsTheUntouchedRecord) {
    auto model = makeModel(database);
    loadAndMeasure(*model);
    model->toggle("c-two");
    // The task host refuses only after the record has been written, so this is the path on which a
    // record exists although the deletion callback was never reached.
    fake.tasks().setBlocked(true);
    settled(model->deleteMarked());
    EXPECT_EQ(model->failure(), "Another task is running.");
    EXPECT_EQ(db.deleteCalls.load(), 0);
    // The record outlived the refusal; the reload found every conversation still listed and
    // dropped it: no banner.
    EXPECT_FALSE(std::filesystem::exists(db.recordFile));
    EXPECT_EQ(model->unfinished(), std::nullopt);
}

TEST_F(CursorChatsModelTest, AFreshRunTakesAnUnfinishedRecordAlongAndAContinuationCountsNoBytes) {
    db.forget({"c-old"});
    // Narrowing works by group. c-two is still listed, so its whole group is dropped, including
    // c-x, which is not listed; c-old is gone, so its group stays with both ids.
    sorvi::testing::writeFileAt(db.recordFile, encodeUnfinished({database, {{"c-old", {"c-old", "c-old-sub"}}, {"c-two", {"c-two", "c-x"}}}}));
    auto model = makeModel(database);
    loadAndMeasure(*model);
    ASSERT_TRUE(model->unfinished()) << "c-two is still listed, so only c-old is left";
    EXPECT_EQ(model->unfinished()->groups, (ChatGroups{{"c-old", {"c-old", "c-old-sub"}}}));
    EXPECT_EQ(decodeUnfinished(sorvi::testing::readFileText(db.recordFile))->groups, model->unfinished()->groups)
        << "the narrowed record is written back";

    model->toggle("c-parent");
    QFuture<void> run = model->deleteMarked();
    ASSERT_TRUE(model->run());
    // One marked conversation plus the one left in the record makes 2. The leftover adds ids to
    // the deletion but no bytes, since a conversation that is gone from the list has no measured
    // size.
    EXPECT_EQ(model->run()->conversations, 2);
    EXPECT_EQ(model->run()->bytes, 5000) << "only the newly ticked conversation";
    settled(run);
    EXPECT_EQ(db.deletedIDs, (std::set<std::string>{"c-old", "c-old-sub", "c-parent", "c-sub"}));

    // The finished run cleared its record, so a new one is planted to test continuing without any
    // marks. deletedIDs is overwritten by each deletion, and the last check therefore sees this
    // run alone.
    sorvi::testing::writeFileAt(db.recordFile, encodeUnfinished({database, {{"c-old", {"c-old"}}}}));
    auto resumed = makeModel(database);
    settled(resumed->load());
    ASSERT_TRUE(resumed->unfinished());
    QFuture<void> continued = resumed->continueDeletion();
    ASSERT_TRUE(resumed->run());
    EXPECT_EQ(resumed->run()->bytes, 0);
    EXPECT_EQ(resumed->run()->conversations, 1);
    settled(continued);
    EXPECT_EQ(db.deletedIDs, std::set<std::string>{"c-old"});
    EXPECT_FALSE(resumed->unfinished());
}

TEST_F(CursorChatsModelTest, RecordsThatAreNotThisDatabasesAreLeftAlone) {
    const std::string otherRecord = storage / unfinishedFileName("/other/state.vscdb");
    sorvi::testing::writeFileAt(otherRecord, encodeUnfinished({"/other/state.vscdb", {{"c-old", {"c-old"}}}}));
    struct Case {
        std::string name;
        std::function<void()> plant;
        bool fileStays;
    };
    // A record is ignored, and its file kept, if it names another database, cannot be parsed, or
    // is reached through a link, even one to a well-formed record. The last case is this
    // database's own record with nothing left to finish, which the load removes.
    const std::vector<Case> cases{
        {"another database's path", [&] { sorvi::testing::writeFileAt(db.recordFile, encodeUnfinished({"/other/state.vscdb", {{"c-old", {"c-old"}}}})); }, true},
        {"not a record", [&] { sorvi::testing::writeFileAt(db.recordFile, "{\"groups\":"); }, true},
        {"a link to a record", [&] { ASSERT_EQ(::symlink(otherRecord.c_str(), db.recordFile.c_str()), 0); }, true},
        {"only live conversations", [&] { sorvi::testing::writeFileAt(db.recordFile, encodeUnfinished({database, {{"c-two", {"c-two"}}}})); }, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(db.recordFile);
        c.plant();
        auto model = makeModel(database);
        settled(model->load());
        EXPECT_FALSE(model->unfinished()) << c.name;
        // symlink_status looks at the link itself. A plain exists would follow it and report on
        // the other record instead.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(db.recordFile)), c.fileStays) << c.name;
        // With no accepted record there is nothing to continue, so the call must finish without a
        // deletion. The counter is shared by all cases, which is why the run after the loop
        // expects exactly 1.
        settled(model->continueDeletion());
        EXPECT_EQ(db.deleteCalls.load(), 0) << c.name;
    }

    // A run on this database never touches another database's record.
    auto model = makeModel(database);
    settled(model->load());
    settled(model->measurement());
    model->toggle("c-two");
    settled(model->deleteMarked());
    EXPECT_EQ(db.deleteCalls.load(), 1);
    EXPECT_EQ(decodeUnfinished(sorvi::testing::readFileText(otherRecord))->databasePath, "/other/state.vscdb");
}

TEST_F(CursorChatsModelTest, InUseAsksTheEditorFirstThenTheFilesAndDoubtCountsAsInUse) {
    std::vector<std::string> asked;
    const auto hasOpen = [&asked](const std::vector<std::string>& paths) {
        asked = paths;
        return false;
    };
    // The editor check answers yes, so the file check must not be asked and the path list stays
    // empty. Swapping the two would make this fail.
    EXPECT_TRUE(CursorChatsModel::isDatabaseInUse("/d/state.vscdb", [] { return true; }, hasOpen));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(CursorChatsModel::isDatabaseInUse("/d/state.vscdb", [] { return false; }, hasOpen));
    // The write-ahead log and shared-memory files that SQLite keeps beside a database are asked
    // about too, as a program may hold one of them open. Without a file check, below, the answer
    // is in use, so that a deletion is not started on a guess.
    EXPECT_EQ(asked, (std::vector<std::string>{"/d/state.vscdb", "/d/state.vscdb-wal", "/d/state.vscdb-shm"}));
    EXPECT_TRUE(CursorChatsModel::isDatabaseInUse("/d/state.vscdb", [] { return false; }, nullptr));
}

TEST_F(CursorChatsModelTest, ChangingTheSelectionLoadsOnlyTheNewestMessages) {
    auto model = makeModel(database);
    settled(model->load());
    model->setSelectedID("c-two");
    model->setSelectedID("c-proj");
    settled(model->messageLoad());
    // Gives a late answer for c-two time to arrive. If the model took it, it would replace the
    // messages of c-proj, and the check below would see the wrong text.
    QTest::qWait(50);
    ASSERT_EQ(model->messages().size(), 1U);
    EXPECT_EQ(model->messages()[0].text, "hello c-proj");
    model->setSelectedID(std::nullopt);
    EXPECT_TRUE(model->messages().empty());
    EXPECT_FALSE(model->isLoadingMessages());
}

}  // namespace
}  // namespace sorvi::editorchats
