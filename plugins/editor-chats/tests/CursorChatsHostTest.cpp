// The editor chats model on the host's own task service and the live database code, over a
// database the generator wrote into a temporary home: what a deletion leaves in the file, and
// how low space, a process holding the file, a killed run and a planted record end.
#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/coding-agents/CursorChatDatabase.h"
#include "platform/AtomicFile.h"
#include "platform/HomeLayout.h"
#include "platform/Sha256.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/TaskCoordinator.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/editor-chats/CursorChatsModel.h"
#include "plugins/editor-chats/host/CursorChatsLive.h"
#include "plugins/editor-chats/testing/ChatDatabaseGenerator.h"
#include "plugins/editor-chats/tests/EditorChatsTestSupport.h"

namespace sorvi::editorchats {
namespace {

using codingagents::CursorChatDatabase;
using scan::AppLanguagePreference;
using testing::LanguageScope;
using testing::settled;
namespace gen = editorchats::testing;

// 2 to the 40th, about 1.1 trillion bytes, far above the half gigabyte at which a deletion stops.
// The shift is done in 64 bits because a 32-bit int would overflow.
constexpr std::int64_t plentyOfRoom = std::int64_t{1} << 40;

// What the sqlite3 shell prints for `sql` on `database`, opened read-only.
std::string shell(const std::string& database, const std::string& sql) {
    // Read-only, so looking at the file cannot change what the tests compare, and with up to 20
    // seconds of waiting for a lock. A failed run is recorded by the expectations, but the test
    // goes on with whatever was printed.
    QProcess process;
    process.start("sqlite3", {"-readonly", "-cmd", ".timeout 20000", QString::fromStdString(database), QString::fromStdString(sql)});
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// Covers the raw bytes, so even a rewrite that leaves all rows equal would show.
std::string fileHash(const std::string& path) { return platform::sha256Hex(sorvi::testing::readFileText(path)); }

// Each test gets a freshly generated database with two conversations to delete and five to keep,
// plus fingerprints of what must survive. The model runs on live inputs in which a few functions
// are replaced, to steer free space and the running editor and to record the workers' priority.
class CursorChatsOnTheHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The editor's folders in a home of our own, found the way the application finds them.
        const auto location = CursorChatDatabase::defaultLocation(platform::HomeLayout::forHome(home.path()));
        ASSERT_TRUE(location);
        ASSERT_EQ(location->database, home / ".config/Cursor/User/globalStorage/state.vscdb");
        database = location->database;
        workspaces = location->workspaces;
        std::filesystem::create_directories(std::filesystem::path(database).parent_path());

        gen::GeneratedChatDatabase spec;
        // The two doomed conversations are far larger than the rest, 6000 and 4000 against 60 and
        // 10, so that a run stopped after its first batch still has rows left to delete.
        auto a = gen::generatedConversation(doomedA, 6000, 300, 1'760'000'000'000);
        // 101 lies outside the 1 to 7 used for conversations, so the sub-agent's rows can be
        // counted on their own.
        a.subagents = {gen::generatedID(101)};
        a.subagentMessages = 300;
        auto b = gen::generatedConversation(doomedB, 4000, 300, 1'750'000'000'000);
        spec.conversations = {a, b};
        for (std::uint32_t n = 3; n <= 6; ++n) {
            spec.conversations.push_back(gen::generatedConversation(gen::generatedID(n), 60, 500, 1'740'000'000'000 + n));
        }
        auto projectOnly = gen::generatedConversation(gen::generatedID(7), 10, 200, 1'730'000'000'000);
        // Left out of the listing but named by the workspace below; it still counts as one of the
        // seven conversations in the overview.
        projectOnly.listed = false;
        spec.conversations.push_back(projectOnly);
        gen::generateChatDatabase(database, spec);
        gen::generateWorkspace(workspaces, "ws1", home / "project", {gen::generatedID(7), gen::generatedID(3)});
        ASSERT_TRUE(std::filesystem::exists(database + "-wal")) << "the editor's file runs with its log";

        // Both fingerprints are taken once the files are complete and before any model exists, so
        // later differences come from the code under test.
        keptBefore = keptRows();
        workspaceBefore = fileHash(workspaces + "/ws1/state.vscdb");
        coordinator = std::make_unique<pluginhost::TaskCoordinator>(
            [](const pluginkit::PluginID&) { return std::optional<std::string>("Coding Agents"); },
            [](const pluginkit::TaskFailure::Kind&) {});
        pluginkit::PluginServices services = fake.services();
        // Swaps the fake task service for the coordinator's, so loading, measuring and deleting
        // run as real tasks. This must come before the services are moved into the context.
        services.tasks = coordinator->tasks(pluginkit::PluginID("codingAgents"));
        pluginkit::PluginMetadata metadata;
        metadata.id = "codingAgents";
        context = std::make_shared<pluginkit::PluginContext>(metadata, std::move(services));
    }

    // The live inputs with the editor not running, and the volume's free space from `room`.
    CursorChatsInputs inputs() {
        CursorChatsInputs in = liveCursorChatsInputs(database, storage.path());
        // The live access is copied and the copy changed, so every function not replaced here
        // stays the live one.
        auto access = std::make_shared<CursorChatsAccess>(*in.access);
        access->freeSpace = [this](const std::string&) {
            // With lowAfterCall at 2, calls 1 and 2 report plenty and call 3 onwards reports 100
            // MB; at 0 the space is never low. The counter is not reset between runs.
            const int call = ++freeSpaceCalls;
            return lowAfterCall > 0 && call > lowAfterCall ? std::int64_t{100'000'000} : plentyOfRoom;
        };
        // Taken out before the member is overwritten, so the wrapper calls the live function and
        // not itself.
        auto liveSizes = access->sizes;
        access->sizes = [this, liveSizes](const std::string& db, const CursorChatOverview& overview, int workers,
                                          const scan::ScanCancellationToken* token, const std::function<void(double)>& onProgress) {
            return liveSizes(db, overview, workers, token, [this, onProgress](double fraction) {
                {
                    const std::lock_guard guard(niceLock);
                    // On Linux the id 0 asks for the calling thread's own niceness, so the reading
                    // has to be made inside the callback, on the thread that reports. The lock is
                    // there because several workers may report at once.
                    workerNiceness.push_back(::getpriority(PRIO_PROCESS, 0));
                }
                if (onProgress) onProgress(fraction);
            });
        };
        in.access = access;
        in.isCursorRunning = [] { return false; };
        in.availableBytes = [] { return plentyOfRoom; };
        return in;
    }

    // Waits for the list and then for the sizes, so that a test can read both from the returned
    // model without waiting itself.
    std::unique_ptr<CursorChatsModel> loadedModel() {
        auto model = std::make_unique<CursorChatsModel>(inputs(), context);
        settled(model->load());
        settled(model->measurement());
        EXPECT_TRUE(model->sizes());
        return model;
    }

    // One hash over everything a deletion must leave alone: the rows and headers of conversations
    // 3 to 7, the ItemTable and the agentKv rows. Values go through hex() so that binary content
    // prints intact, and the ordering keeps the hash independent of where rows lie in the file.
    std::string keptRows() {
        std::string rows;
        for (std::uint32_t n = 3; n <= 7; ++n) {
            const std::string id = gen::generatedID(n);
            rows += shell(database, "SELECT key, hex(value) FROM cursorDiskKV WHERE key LIKE '%" + id + "%' ORDER BY key;"
                                    "SELECT * FROM composerHeaders WHERE composerId = '" + id + "';");
        }
        rows += shell(database, "SELECT key, hex(value) FROM ItemTable ORDER BY key;"
                                "SELECT key, hex(value) FROM cursorDiskKV WHERE key LIKE 'agentKv:%' ORDER BY key;");
        return platform::sha256Hex(rows);
    }

    // Counts keys in which the id follows a colon, whatever prefix or suffix they have. The header
    // table is not counted. The newline the shell prints after the number is ignored by stoll.
    std::int64_t rowsOf(const std::string& id) {
        return std::stoll(shell(database, "SELECT count(*) FROM cursorDiskKV WHERE key LIKE '%:" + id + "%';"));
    }

    void expectSoundWithTheDoomedGone() {
        EXPECT_EQ(shell(database, "PRAGMA integrity_check;"), "ok\n");
        EXPECT_EQ(rowsOf(doomedA), 0);
        EXPECT_EQ(rowsOf(doomedB), 0);
        EXPECT_EQ(rowsOf(gen::generatedID(101)), 0) << "the sub-agent's rows went with its conversation";
        EXPECT_EQ(keptRows(), keptBefore) << "every other row is as it was";
        EXPECT_EQ(fileHash(workspaces + "/ws1/state.vscdb"), workspaceBefore);
    }

    std::string recordFile() const { return storage / unfinishedFileName(database); }

    LanguageScope language;
    // Members are destroyed in reverse order, so both folders outlive the coordinator and the
    // context declared further down.
    sorvi::testing::TempDir home{"sorvi-chats-home"};
    sorvi::testing::TempDir storage{"sorvi-chats-storage"};
    std::string database;
    std::string workspaces;
    const std::string doomedA = gen::generatedID(1);
    const std::string doomedB = gen::generatedID(2);
    std::string keptBefore;
    std::string workspaceBefore;
    // Atomic because the deletion asks for free space from its own task.
    std::atomic<int> freeSpaceCalls{0};
    int lowAfterCall = 0;
    std::mutex niceLock;
    std::vector<int> workerNiceness;
    pluginkit::FakePluginContext fake{pluginkit::PluginMetadata{}};
    std::unique_ptr<pluginhost::TaskCoordinator> coordinator;
    std::shared_ptr<pluginkit::PluginContext> context;
};

TEST_F(CursorChatsOnTheHost, DeletingTwoConversationsLeavesASoundFileAndEverythingElseAsItWas) {
    auto model = loadedModel();
    // Two doomed, four listed and one project-only conversation; the sub-agent is not counted as
    // one of its own.
    ASSERT_EQ(model->overview()->conversations.size(), 7U);
    {
        const std::lock_guard guard(niceLock);
        ASSERT_FALSE(workerNiceness.empty());
        for (const int nice : workerNiceness) EXPECT_GE(nice, 10) << "the measuring workers run at low priority";
    }
    // 6000 times 300 is 1,800,000 bytes of message text at the least; keys and the sub-agent come
    // on top.
    EXPECT_GT(model->sizes()->conversations.at(doomedA), 6000 * 300);
    model->toggle(doomedA);
    model->toggle(doomedB);
    settled(model->deleteMarked(), 120000);
    // The sizes are measured again after a deletion, so the test waits for that too before looking
    // at the model and the file.
    settled(model->measurement());
    EXPECT_EQ(model->failure(), std::nullopt);
    ASSERT_TRUE(model->lastDeletion());
    // The sub-agent goes with its parent and does not raise this to 3.
    EXPECT_EQ(model->lastDeletion()->conversations, 2);
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
    EXPECT_FALSE(model->unfinished());
    EXPECT_EQ(model->overview()->conversations.size(), 5U);
    expectSoundWithTheDoomedGone();
}

TEST_F(CursorChatsOnTheHost, LowSpaceAfterTheFirstBatchStopsWithTheBannerAndContinueFinishes) {
    // Set before the model is made, since the failure text below is compared word for word in
    // Chinese.
    language.set(AppLanguagePreference::Chinese);
    auto model = loadedModel();
    model->toggle(doomedA);
    model->toggle(doomedB);
    // The third look, before the second batch, then finds 100 MB. The counter starts with the
    // fixture, so an added look during loading would move the stop earlier.
    lowAfterCall = 2;  // one look before opening, one before the first batch
    settled(model->deleteMarked(), 120000);
    settled(model->measurement());
    EXPECT_EQ(model->failure(), "有对话已经从 Cursor 里删掉，但删除没做完：磁盘可用空间不到 0.5 GB，删除先停了下来。空出一些空间后可以继续。");
    ASSERT_TRUE(model->unfinished()) << "the banner offers to continue";
    EXPECT_EQ(model->unfinished()->groups.size(), 2U);
    // Neither zero nor all 10,000: the run got through a batch and then stopped, and the file must
    // be sound in that half-done state as well.
    const std::int64_t left = rowsOf(doomedA) + rowsOf(doomedB);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 6000 + 4000) << "the first batch is gone";
    EXPECT_EQ(shell(database, "PRAGMA integrity_check;"), "ok\n");

    // Turns the low answer off, so the same model can finish from its record.
    lowAfterCall = 0;
    settled(model->continueDeletion(), 120000);
    settled(model->measurement());
    EXPECT_EQ(model->failure(), std::nullopt);
    EXPECT_FALSE(model->unfinished());
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
    expectSoundWithTheDoomedGone();
}

TEST_F(CursorChatsOnTheHost, AChildHoldingTheFileOpenGivesTheInUseTextAndLeavesTheFileAlone) {
    auto model = loadedModel();
    model->toggle(doomedA);
    int ready[2];
    // The child reports over this pipe once it has tried to open the file; without it the deletion
    // could start before the file is held.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // After a fork from a process with several threads, the child keeps to plain system calls,
    // because a lock held by another thread would stay locked here forever. It then pauses, which
    // keeps the descriptor open until it is killed.
    if (child == 0) {
        const int fd = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
        const char byte = fd >= 0 ? 'y' : 'n';
        (void)::write(ready[1], &byte, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    // Stays 0 unless the child writes, and 'n' means its open failed; in both cases the test ends
    // here instead of passing for the wrong reason.
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(byte, 'y');
    const std::string before = fileHash(database);
    // The log is hashed too, because in this mode a write lands there first and the main file
    // alone could look untouched.
    const std::string logBefore = fileHash(database + "-wal");
    settled(model->deleteMarked(), 120000);
    settled(model->measurement());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(model->failure(), "Cursor or another program is using this database. Quit Cursor first.");
    EXPECT_EQ(fileHash(database), before);
    EXPECT_EQ(fileHash(database + "-wal"), logBefore);
    EXPECT_FALSE(model->unfinished()) << "nothing left the lists";
    // Still above 6000, since a conversation has more rows than its messages.
    EXPECT_GT(rowsOf(doomedA), 6000);
}

TEST_F(CursorChatsOnTheHost, ARunKilledAfterItsFirstBatchLeavesExactlyItsConversationsToContinue) {
    // Each group maps a conversation to every id that goes with it, itself included, so the first
    // one carries the sub-agent.
    const ChatGroups groups{{doomedA, {doomedA, gen::generatedID(101)}}, {doomedB, {doomedB}}};
    const std::string record = recordFile();
    const std::string path = database;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through a signal or _exit, so it does not run the parent's destructors or
    // the remaining tests. Code 3 means the record could not be written and 4 that the run ended
    // without being killed.
    if (child == 0) {
        // The run as the model makes it: the record first, then the deletion, killed once a
        // batch is committed.
        std::filesystem::create_directories(std::filesystem::path(record).parent_path());
        if (!platform::writeFileAtomically(record, encodeUnfinished({path, groups}))) ::_exit(3);
        int calls = 0;
        CursorChatDeletionHooks hooks;
        hooks.isInUse = [] { return false; };
        hooks.freeSpace = [&calls](const std::string&) {
            // The looks come before opening, before the first batch and before the second, so the
            // third one strikes with exactly one batch committed. SIGKILL cannot be caught, so
            // nothing gets a chance to tidy up.
            if (++calls == 3) ::raise(SIGKILL);
            return plentyOfRoom;
        };
        (void)CursorChatDatabase::deleteConversations(path, allIDs(groups), hooks);
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit with 3 or 4 fails here and shows the raw status.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_LT(rowsOf(doomedA), 6000) << "one batch was committed";

    // A new model that has only the record file to learn from, as after a restart of the
    // application.
    auto model = loadedModel();
    ASSERT_TRUE(model->unfinished());
    EXPECT_EQ(model->unfinished()->groups, groups);
    // Seven less two, although many of their rows are still in the file: the conversations leave
    // the list ahead of their content.
    EXPECT_EQ(model->overview()->conversations.size(), 5U) << "the editor no longer lists them";
    settled(model->continueDeletion(), 120000);
    settled(model->measurement());
    EXPECT_EQ(model->failure(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(record));
    expectSoundWithTheDoomedGone();
}

TEST_F(CursorChatsOnTheHost, APlantedRecordNamingALiveConversationDeletesNothingOfIt) {
    // One of the conversations the fixture keeps, so the database still lists it.
    const std::string live = gen::generatedID(4);
    const std::int64_t liveRows = rowsOf(live);
    ASSERT_GT(liveRows, 0);
    std::filesystem::create_directories(storage.path());
    // The first group names the live conversation outright, the second tucks it in as a member
    // under another id, so checking the group keys alone would not be enough.
    ASSERT_TRUE(platform::writeFileAtomically(
        recordFile(), encodeUnfinished({database, {{live, {live}}, {"0badc0de-0000-4000-8000-000000000000", {"0badc0de-0000-4000-8000-000000000000", live}}}})));
    auto model = loadedModel();
    EXPECT_FALSE(model->unfinished());
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
    // Called although nothing is unfinished, to show that the dropped record cannot be carried out
    // afterwards.
    settled(model->continueDeletion(), 120000);
    settled(model->measurement());
    EXPECT_EQ(rowsOf(live), liveRows);
    EXPECT_EQ(keptRows(), keptBefore);
}

TEST(CursorChatsRunningEditor, TheEditorRunsWhenAProcessOfItsNameRuns) {
    // With such a process already there, the last expectation could not hold after our own one is
    // killed.
    if (isCursorRunningNow()) GTEST_SKIP() << "an editor of that name already runs here";
    sorvi::testing::TempDir dir;
    const std::string program = dir / "cursor";
    // A copy of sleep under the editor's name gives a harmless process that the search by name
    // finds; it ends by itself after 30 seconds if the test breaks off.
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    QProcess editor;
    editor.start(QString::fromStdString(program), {"30"});
    ASSERT_TRUE(editor.waitForStarted());
    // Asks repeatedly for up to 30 seconds, since a started process need not be found at the first
    // look.
    EXPECT_TRUE(QTest::qWaitFor([] { return isCursorRunningNow(); }, 30000));
    editor.kill();
    // Also collects the ended process; until then it would stay in the process table under its
    // name and could still be found.
    editor.waitForFinished();
    EXPECT_FALSE(isCursorRunningNow());
}

}  // namespace
}  // namespace sorvi::editorchats
