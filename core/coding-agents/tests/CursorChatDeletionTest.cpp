/*
 * Runs the deletion of conversations on real SQLite files: headers and state rows go first, the
 * remaining rows follow in batches of at most 5000, then the file is checked, and only after that
 * are free pages handed back as holes. The hooks for use, free space and progress let a test stop,
 * kill or overlap a run at a chosen point, because each is asked at a known step. Expected numbers
 * rest on the rows that buildChatDatabase writes, so a change there must be carried into
 * doomedRangedRows and the count queries. The last tests drive the free-page code and the stage
 * values directly.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/coding-agents/CursorChatDatabase.h"
#include "core/coding-agents/CodingAgentProcesses.h"
#include "core/coding-agents/CursorChatFreePages.h"
#include "core/coding-agents/SQLiteFile.h"
#include "core/coding-agents/tests/ChatFixture.h"
#include "core/scan-model/AppLocalization.h"
#include "platform/RandomAccessFile.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/ProcessBeside.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;
using testing::EditorProcess;
using testing::FixtureDb;
using Stage = CursorChatDeletionStage;

// Far above the 512,000,000 bytes that a deletion asks for, so the room hook never stops a run by
// accident.
constexpr std::int64_t plentyOfRoom = 1'000'000'000'000;
// The sub-agent is named next to its parent: the set handed to the deletion lists both ids, and
// both count as removed conversations.
const std::set<std::string> doomed{"gone", "sub"};
// Comes to 12,053, the number reported as removed items. The composerData and
// composerVirtualRowHeights rows and the headers are left out, as they go in the first step and
// aren't counted.
constexpr std::int64_t doomedRangedRows = 1 + 12000 + 1 + 1 + 50;  // bubbleId:gone, its bubbles, checkpoint, snapshot, sub's bubbles

using sorvi::testing::readFileText;

// The editor's database with a conversation to keep, one to delete with a sub-agent, and rows
// that look alike but belong to neither.
void buildChatDatabase(const std::string& path) {
    FixtureDb db(path);
    db.createEditorTables();
    // One transaction around all inserts; without it each of the more than 12,000 rows would be a
    // commit of its own.
    db.exec("BEGIN");
    db.header("keep", 1000, 2000, R"({"name":"keep"})");
    db.header("gone", 1000, 3000, R"({"name":"gone"})");
    db.header("sub", 1000, 3000, R"({"subagentInfo":{"rootParentConversationId":"gone"}})", true);
    db.put("composerData:keep", "{}");
    db.put("composerData:gone", "{}");
    db.put("composerVirtualRowHeights:gone", "{}");
    db.put("composerData:sub", "{}");
    for (int i = 0; i < 300; ++i) db.put("bubbleId:keep:" + std::to_string(i), testing::fixtureValue(2000, static_cast<std::uint32_t>(i)));
    // A key that ends with the id, with no colon after it. It belongs to the conversation too and
    // makes up the first 1 in doomedRangedRows.
    db.put("bubbleId:gone", "bare");
    for (int i = 0; i < 12000; ++i) db.put("bubbleId:gone:" + std::to_string(i), testing::fixtureValue(200, static_cast<std::uint32_t>(i)));
    db.put("checkpointId:gone:c1", "{}");
    db.put("ofsContent:gone:snap", testing::fixtureValue(10000, 7));
    for (int i = 0; i < 50; ++i) db.put("bubbleId:sub:" + std::to_string(i), testing::fixtureValue(300, static_cast<std::uint32_t>(i)));
    // Three near misses: a prefix that isn't deleted, an id that merely begins with "gone", and
    // another foreign prefix. keptRows lists these keys by name, so a deletion that reaches too
    // far changes its dump.
    db.put("agentKv:gone", "kept: not a conversation prefix");
    db.put("bubbleId:gonex:1", "kept: another id");
    db.put("inlineDiff:gone:1", "kept");
    db.exec("COMMIT");
}

// Dumps what must survive, for comparison before and after a deletion. AND binds tighter than OR,
// so the query reads as rows that mention neither id, plus the three look-alikes that the LIKE
// patterns would have left out.
std::string keptRows(const std::string& path) {
    FixtureDb db(path);
    return db.dump("SELECT key, value FROM cursorDiskKV WHERE key NOT LIKE '%gone%' AND key NOT LIKE '%sub%' OR key IN "
                   "('agentKv:gone', 'bubbleId:gonex:1', 'inlineDiff:gone:1') ORDER BY key") +
           db.dump("SELECT * FROM composerHeaders WHERE composerId = 'keep'");
}

// Counts the rows that doomedRangedRows stands for. The semicolon is the character right after the
// colon in ASCII, so the range up to 'bubbleId:gone;' takes the bare key and those starting with
// 'bubbleId:gone:', but not 'bubbleId:gonex:1', since x sorts later.
std::int64_t doomedRowsLeft(const std::string& path) {
    FixtureDb db(path);
    return db.count("SELECT count(*) FROM cursorDiskKV WHERE (key >= 'bubbleId:gone' AND key < 'bubbleId:gone;') OR "
                    "(key >= 'bubbleId:sub' AND key < 'bubbleId:sub;') OR key IN ('checkpointId:gone:c1', 'ofsContent:gone:snap')");
}

bool integrityOk(const std::string& path) {
    FixtureDb db(path);
    // SQLite answers a sound file with the single row "ok". Anything else, including several rows,
    // counts as damage.
    return db.integrityCheck() == std::vector<std::string>{"ok"};
}

class CursorChatDeletionTest : public ::testing::Test {
protected:
    // Fixes the language to English, because some tests compare message text. The sources are
    // shared by the whole process, so the former ones are kept and put back in TearDown.
    void SetUp() override {
        m_saved = scan::AppLocalization::standardSources();
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
        buildChatDatabase(m_database);
    }
    void TearDown() override { scan::AppLocalization::setStandardSources(m_saved); }

    // Hooks under which a deletion runs to its end: not in use, ample room, progress recorded.
    // Tests replace single hooks on the returned copy. The lambdas hold this, so they must not
    // outlive the fixture.
    CursorChatDeletionHooks hooks() {
        CursorChatDeletionHooks h;
        h.isInUse = [] { return false; };
        h.freeSpace = [this](const std::string&) {
            ++m_freeSpaceCalls;
            return plentyOfRoom;
        };
        h.onProgress = [this](Stage stage) {
            // The lock allows for progress that arrives on another thread. The tests read the
            // stages after the deletion has returned.
            const std::lock_guard lock(m_lock);
            m_stages.push_back(stage);
        };
        return h;
    }

    // Declared before m_database, whose initialiser uses it; members are built in this order.
    TempDir m_dir;
    const std::string m_database = m_dir / "state.vscdb";
    int m_freeSpaceCalls = 0;
    std::mutex m_lock;
    std::vector<Stage> m_stages;

private:
    scan::LanguageSources m_saved;
};

TEST_F(CursorChatDeletionTest, DeletesAConversationWithItsSubAgentRowsAndReleasesTheFreedPages) {
    // Taken before the deletion, as are the file sizes, since both serve as the reference for what
    // must not change.
    const std::string kept = keptRows(m_database);
    const auto before = testing::fileSizes(m_database);
    auto result = CursorChatDatabase::deleteConversations(m_database, doomed, hooks());
    ASSERT_TRUE(result.ok()) << errorDescription(result.error());
    EXPECT_EQ(result->removedConversations, 2);
    EXPECT_EQ(result->removedItems, doomedRangedRows);

    EXPECT_EQ(doomedRowsLeft(m_database), 0);
    EXPECT_EQ(CursorChatDatabase::listed({"keep", "gone", "sub"}, m_database).value(), std::set<std::string>{"keep"});
    EXPECT_EQ(keptRows(m_database), kept);
    EXPECT_TRUE(integrityOk(m_database));
    // One probe before opening, then one before every batch of at most 5000 rows: the 12,053
    // rows of both conversations take three.
    EXPECT_EQ(m_freeSpaceCalls, 1 + 3);

    const auto after = testing::fileSizes(m_database);
    EXPECT_EQ(after.size, before.size) << "the file keeps its length";
    // Not every file system can punch holes, so the figures on allocated bytes are checked only
    // where it works. The length must stay the same in either case.
    if (testing::canPunchHoles(m_dir.path())) {
        FixtureDb db(m_database);
        const std::int64_t freePages = db.count("PRAGMA freelist_count");
        // Guards the next comparison, which would say little with few free pages. The 12,000
        // values of 200 bytes alone fill more than 580 pages of 4096 bytes.
        ASSERT_GT(freePages, 500);
        // Ten pages of slack, because some free pages remain allocated: the trunk pages hold the
        // free list itself and can't be punched.
        EXPECT_LT(after.allocated, before.allocated - (freePages - 10) * 4096);
        EXPECT_EQ(result->freedBytes, before.allocated - after.allocated);
    }

    ASSERT_FALSE(m_stages.empty());
    EXPECT_EQ(m_stages.front(), Stage::deleting(0.0));
    // The deleting stage only moves forward and is full before the check starts.
    std::vector<double> deleting;
    for (const Stage& stage : m_stages) {
        if (stage.kind == Stage::Kind::Deleting) deleting.push_back(stage.progress);
    }
    EXPECT_TRUE(std::is_sorted(deleting.begin(), deleting.end()));
    // is_sorted would accept a run that stopped halfway, so the last value is checked as well.
    EXPECT_EQ(deleting.back(), 1.0);
    EXPECT_NE(std::find(m_stages.begin(), m_stages.end(), Stage::checking(0.0)), m_stages.end());
    EXPECT_NE(std::find(m_stages.begin(), m_stages.end(), Stage::checking(1.0)), m_stages.end()) << "the own check vouched for the file";
    EXPECT_EQ(m_stages.back(), Stage::releasing());
}

TEST_F(CursorChatDeletionTest, RefusesBeforeTouchingTheFileWhenInUseOrShortOfRoom) {
    const std::string original = readFileText(m_database);
    auto inUse = hooks();
    inUse.isInUse = [] { return true; };
    auto refused = CursorChatDatabase::deleteConversations(m_database, doomed, inUse);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CursorChatDeletionError(CursorChatDeletionFailure::inUse()));
    // Being in use is found out before the first progress call, so a refused deletion shows no
    // stage at all.
    EXPECT_TRUE(m_stages.empty());

    auto low = hooks();
    // One byte below the limit is refused, while exactly 512,000,000 passes further down.
    low.freeSpace = [](const std::string&) { return std::int64_t{511'999'999}; };
    auto lowSpace = CursorChatDatabase::deleteConversations(m_database, doomed, low);
    ASSERT_FALSE(lowSpace.ok());
    EXPECT_EQ(lowSpace.error(), CursorChatDeletionError(CursorChatDeletionFailure::lowSpace()));
    // Compares the bytes of the whole file after both refusals, which also rules out a
    // harmless-looking write to the header.
    EXPECT_EQ(readFileText(m_database), original);

    // Without a probe of its own the volume is asked; a folder that cannot be asked has no room.
    auto unaskable = hooks();
    unaskable.freeSpace = nullptr;
    EXPECT_EQ(CursorChatDatabase::deleteConversations(m_dir / "missing/state.vscdb", doomed, unaskable).error(),
              CursorChatDeletionError(CursorChatDeletionFailure::lowSpace()));
    EXPECT_EQ(CursorChatDatabase::volumeFreeSpace(m_dir / "missing/state.vscdb"), 0);

    auto justEnough = hooks();
    justEnough.freeSpace = [](const std::string&) { return std::int64_t{512'000'000}; };
    // With no ids the run still succeeds and reports zeros, so an empty selection isn't an error.
    auto done = CursorChatDatabase::deleteConversations(m_database, {}, justEnough);
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done->removedConversations, 0);
    EXPECT_EQ(done->removedItems, 0);
}

// A conversation whose id extends another's ("c01:x" for "c01") keeps every row of its own
// when the shorter one is deleted.
TEST_F(CursorChatDeletionTest, RowsAreChosenByTheirExactKeyFormNeverByAPrefixAnotherIdExtends) {
    const std::string database = m_dir / "prefix.vscdb";
    {
        // The block ends the fixture's connection before the deletion opens the same file.
        FixtureDb db(database);
        db.createEditorTables();
        db.exec("BEGIN");
        db.header("c01", 1, 1, "{}");
        db.header("c01:x", 1, 1, "{}");
        db.put("composerData:c01", "{}");
        db.put("composerData:c01:x", "{}");
        for (int i = 0; i < 5; ++i) db.put("bubbleId:c01:" + std::to_string(i), "own");
        for (int i = 0; i < 7; ++i) db.put("bubbleId:c01:x:" + std::to_string(i), "other");
        db.put("checkpointId:c01:x:c", "other");
        db.put("checkpointId:c01:c", "own");
        db.exec("COMMIT");
    }
    auto result = CursorChatDatabase::deleteConversations(database, {"c01"}, hooks());
    ASSERT_TRUE(result.ok()) << errorDescription(result.error());
    // Five bubbles and one checkpoint. The composerData row of c01 goes too but isn't part of this
    // count.
    EXPECT_EQ(result->removedItems, 6);
    FixtureDb db(database);
    EXPECT_EQ(db.count("SELECT count(*) FROM cursorDiskKV WHERE key LIKE 'bubbleId:c01:x:%'"), 7);
    // Read carelessly, this key is a checkpoint of c01 with the remainder "x:c". The further colon
    // shows that it belongs to the longer id.
    EXPECT_EQ(db.count("SELECT count(*) FROM cursorDiskKV WHERE key = 'checkpointId:c01:x:c'"), 1);
    EXPECT_EQ(db.count("SELECT count(*) FROM cursorDiskKV WHERE value = 'own'"), 0);
    EXPECT_EQ(db.count("SELECT count(*) FROM composerHeaders WHERE composerId = 'c01:x'"), 1);
}

// A batch that ends inside a conversation's range takes that conversation's rows only, though
// other conversations' rows lie between them in key order ("c01:x:…" among "c01:a…" and "c01:z…",
// "c01-x:…" and "c010" between "c01" and "c01:…"), and the next call takes the rest.
TEST_F(CursorChatDeletionTest, ABatchEndingInsideARangeTakesOnlyTheConversationsOwnRows) {
    const std::string database = m_dir / "interleaved.vscdb";
    const auto foreignRows = [&] {
        FixtureDb db(database);
        return db.count("SELECT count(*) FROM cursorDiskKV WHERE value = 'other'");
    };
    const auto ownRowsLeft = [&] {
        FixtureDb db(database);
        return db.count("SELECT count(*) FROM cursorDiskKV WHERE value = 'own'");
    };
    {
        FixtureDb db(database);
        db.createEditorTables();
        db.exec("BEGIN");
        // Only c01 has a header here. The rows of c01:x have none, so they must be spared by the
        // form of their keys and not by a look at which conversations exist.
        db.header("c01", 1, 1, "{}");
        db.put("bubbleId:c01", "own");
        // Even numbers go under "a" and odd ones under "z", 3000 each, so the foreign "x:" rows
        // lie between them in key order and a batch of 5000 has to step over them.
        for (int i = 0; i < 6000; ++i) db.put("bubbleId:c01:" + std::string(i % 2 == 0 ? "a" : "z") + std::to_string(i), "own");
        for (int i = 0; i < 100; ++i) db.put("bubbleId:c01:x:" + std::to_string(i), "other");
        // Keys that sort close to the range: "-" and "0" come before the colon in ASCII and ";"
        // right after it, and "c0" is a shorter id.
        for (const char* key : {"bubbleId:c01-x:1", "bubbleId:c010", "bubbleId:c010:1", "bubbleId:c01;", "bubbleId:c0"}) db.put(key, "other");
        db.exec("COMMIT");
    }
    // 100 rows of c01:x and the 5 neighbours. Checked first, so that the same number later means
    // something.
    ASSERT_EQ(foreignRows(), 105);
    auto stopping = hooks();
    int calls = 0;
    // The first call comes before opening and the second before the first batch. The third, before
    // the second batch, finds one byte of room and stops the run.
    stopping.freeSpace = [&calls](const std::string&) { return ++calls <= 2 ? plentyOfRoom : std::int64_t{1}; };
    auto stopped = CursorChatDatabase::deleteConversations(database, {"c01"}, stopping);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), CursorChatDeletionError(CursorChatDeletionFailure::lowSpace()));
    // The bare key and 6000 numbered rows, less one full batch, leave 1001 for the second call.
    EXPECT_EQ(ownRowsLeft(), 6001 - 5000);
    EXPECT_EQ(foreignRows(), 105);

    // The header of c01 went in the first call, yet its remaining rows are still found, because
    // they are searched by id and not through the header.
    auto finished = CursorChatDatabase::deleteConversations(database, {"c01"}, hooks());
    ASSERT_TRUE(finished.ok()) << errorDescription(finished.error());
    EXPECT_EQ(finished->removedItems, 1001);
    EXPECT_EQ(ownRowsLeft(), 0);
    EXPECT_EQ(foreignRows(), 105);
    EXPECT_TRUE(integrityOk(database));
}

// No in-use check given: the file counts as in use and is left as it was.
TEST_F(CursorChatDeletionTest, WithoutAnInUseCheckNothingIsTouched) {
    const std::string original = readFileText(m_database);
    auto unchecked = hooks();
    // An empty std::function throws when it is called, so the deletion has to test for it first,
    // and it must not take its absence as a no.
    unchecked.isInUse = nullptr;
    auto refused = CursorChatDatabase::deleteConversations(m_database, doomed, unchecked);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CursorChatDeletionError(CursorChatDeletionFailure::inUse()));
    EXPECT_EQ(readFileText(m_database), original);
}

// A writer opens only a regular file reached without links: a link as the database, or a
// linked folder on the way to it, is refused before anything changes.
TEST_F(CursorChatDeletionTest, ADatabaseReachedThroughALinkIsRefusedUnchanged) {
    const std::string link = m_dir / "link.vscdb";
    ASSERT_EQ(::symlink(m_database.c_str(), link.c_str()), 0);
    const std::string linkedFolder = m_dir / "linked";
    ASSERT_EQ(::symlink(m_dir.path().c_str(), linkedFolder.c_str()), 0);
    const std::string original = readFileText(m_database);
    // The first path is itself a link, the second a real file name behind a linked folder. The
    // database both lead to is compared after each attempt.
    for (const std::string& path : {link, linkedFolder + "/" + std::filesystem::path(m_database).filename().string()}) {
        EXPECT_FALSE(SQLiteFile::isPlainFile(path)) << path;
        auto refused = CursorChatDatabase::deleteConversations(path, doomed, hooks());
        ASSERT_FALSE(refused.ok()) << path;
        EXPECT_EQ(readFileText(m_database), original) << path;
    }
    // Besides links, a folder, a relative path and a path with ".." are turned down, the last one
    // although it leads to the same file. Only the direct absolute path is accepted.
    EXPECT_TRUE(SQLiteFile::isPlainFile(m_database));
    EXPECT_FALSE(SQLiteFile::isPlainFile(m_dir.path()));
    EXPECT_FALSE(SQLiteFile::isPlainFile("relative.vscdb"));
    EXPECT_FALSE(SQLiteFile::isPlainFile(m_dir / "../" + std::filesystem::path(m_dir.path()).filename().string() + "/state.vscdb"));
}

// A file whose check fails once the rows are gone reports the check's own failure, not lost
// room, and nothing is punched: the check comes before any release.
TEST_F(CursorChatDeletionTest, ACheckFailingAfterTheRowsWentIsReportedAsSuchAndReleasesNothing) {
    std::int64_t root = 0;
    std::int64_t pageSize = 0;
    {
        // An extra table that the deletion has no reason to read. Damage in it lets the rows be
        // removed normally and comes to light only in the check.
        FixtureDb db(m_database);
        db.exec("CREATE TABLE filler (value BLOB)");
        db.exec("BEGIN");
        for (int i = 0; i < 400; ++i) db.exec("INSERT INTO filler VALUES (randomblob(1500))");
        db.exec("COMMIT");
        // Page number and page size are read while the file is still sound, as they are needed to
        // find the byte to damage.
        root = db.count("SELECT rootpage FROM sqlite_master WHERE name = 'filler'");
        pageSize = db.count("PRAGMA page_size");
    }
    {
        // The table's root page gets a page type SQLite does not know.
        std::fstream file(m_database, std::ios::in | std::ios::out | std::ios::binary);
        // Pages are numbered from 1, so page n starts at (n - 1) times the page size. For a
        // table's root page the first byte there is its type.
        file.seekp((root - 1) * pageSize);
        file.put(static_cast<char>(0x55));
    }
    // Taken after the damage, so the comparison below sees nothing but what the deletion did.
    const auto before = testing::fileSizes(m_database);
    auto result = CursorChatDatabase::deleteConversations(m_database, doomed, hooks());
    ASSERT_FALSE(result.ok());
    // The error is a variant. get_if gives null for another alternative, and the next line then
    // ends the test before the pointer is used.
    const auto* failure = std::get_if<CursorChatDeletionFailure>(&result.error());
    ASSERT_NE(failure, nullptr) << errorDescription(result.error());
    EXPECT_EQ(failure->kind(), CursorChatDeletionFailure::Kind::VerificationFailed) << failure->errorDescription();
    // rfind with position 0 looks for the text at the very beginning, so a zero means that the
    // message starts with it.
    EXPECT_EQ(failure->errorDescription().rfind("A check failed (", 0), 0U) << failure->errorDescription();
    EXPECT_TRUE(CursorChatDatabase::listed(doomed, m_database).value().empty()) << "the rows were gone first";
    EXPECT_EQ(testing::fileSizes(m_database).allocated, before.allocated) << "nothing was punched";
    EXPECT_TRUE(std::none_of(m_stages.begin(), m_stages.end(), [](const Stage& s) { return s == Stage::releasing(); }));
}

TEST_F(CursorChatDeletionTest, ResumesAfterRunningOutOfRoomBetweenBatches) {
    auto failing = hooks();
    int calls = 0;
    // Room is there for the opening and two batches. The fourth question, before the third batch,
    // gets one byte as its answer.
    failing.freeSpace = [&calls](const std::string&) { return ++calls <= 3 ? plentyOfRoom : std::int64_t{1}; };
    auto stopped = CursorChatDatabase::deleteConversations(m_database, doomed, failing);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), CursorChatDeletionError(CursorChatDeletionFailure::lowSpace()));
    // Headers and state rows went together; two batches of 5000 are committed; the rest waits.
    EXPECT_TRUE(CursorChatDatabase::listed(doomed, m_database).value().empty());
    // 12,053 less 10,000 leaves 2053 rows, the exact number the second run must report.
    EXPECT_EQ(doomedRowsLeft(m_database), doomedRangedRows - 10000);
    EXPECT_TRUE(integrityOk(m_database));

    const std::string kept = keptRows(m_database);
    auto resumed = CursorChatDatabase::deleteConversations(m_database, doomed, hooks());
    ASSERT_TRUE(resumed.ok()) << errorDescription(resumed.error());
    // Counts the rows of this run alone, not those that the stopped run had already removed.
    EXPECT_EQ(resumed->removedItems, doomedRangedRows - 10000);
    EXPECT_EQ(doomedRowsLeft(m_database), 0);
    EXPECT_EQ(keptRows(m_database), kept);
    EXPECT_TRUE(integrityOk(m_database));
}

// Many small conversations share a batch: 600 conversations of 10 rows take two transactions
// (and two free-space checks), not one or more per conversation and key prefix. Running out of
// room after the first leaves its 5000 rows gone, the file sound, and the rest for a second call.
TEST_F(CursorChatDeletionTest, SmallConversationsShareBatchesAndStopCleanlyBetweenThem) {
    const std::string database = m_dir / "many.vscdb";
    std::set<std::string> ids;
    {
        FixtureDb db(database);
        db.createEditorTables();
        db.exec("BEGIN");
        db.header("keep", 1, 1, "{}");
        db.put("bubbleId:keep:1", "kept");
        for (int n = 0; n < 600; ++n) {
            // The ids run from c1000 to c1599. The fixed width lets one GLOB pattern cover them
            // all.
            const std::string id = "c" + std::to_string(1000 + n);
            ids.insert(id);
            db.header(id, 1, 1, "{}");
            db.put("composerData:" + id, "{}");
            // Eight bubbles, a checkpoint and a request context make the 10 counted rows of a
            // conversation, 6000 in all. The composerData row isn't among them.
            for (int i = 0; i < 8; ++i) db.put("bubbleId:" + id + ":" + std::to_string(i), testing::fixtureValue(100, static_cast<std::uint32_t>(i)));
            db.put("checkpointId:" + id + ":c", "{}");
            db.put("messageRequestContext:" + id + ":c", "{}");
        }
        db.exec("COMMIT");
    }
    const auto ownRowsLeft = [&] {
        FixtureDb db(database);
        // The pattern wants a colon after the id, so it skips keys like composerData:c1000 that
        // end there, and those of "keep".
        return db.count("SELECT count(*) FROM cursorDiskKV WHERE key GLOB '*:c1[0-9][0-9][0-9]:*'");
    };
    auto stopping = hooks();
    int calls = 0;
    stopping.freeSpace = [&calls](const std::string&) { return ++calls <= 2 ? plentyOfRoom : std::int64_t{1}; };
    auto stopped = CursorChatDatabase::deleteConversations(database, ids, stopping);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), CursorChatDeletionError(CursorChatDeletionFailure::lowSpace()));
    // Once before opening, once before the first batch and once more for the refusal. Batches per
    // conversation would have used up the two good answers long before 5000 rows were gone.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ownRowsLeft(), 6000 - 5000);
    EXPECT_TRUE(integrityOk(database));

    m_freeSpaceCalls = 0;
    auto finished = CursorChatDatabase::deleteConversations(database, ids, hooks());
    ASSERT_TRUE(finished.ok()) << errorDescription(finished.error());
    EXPECT_EQ(finished->removedItems, 1000);
    // The 1000 rows left fit into one batch, so there is one question before opening and one for
    // it.
    EXPECT_EQ(m_freeSpaceCalls, 1 + 1);
    EXPECT_EQ(ownRowsLeft(), 0);
    EXPECT_TRUE(integrityOk(database));
    FixtureDb db(database);
    EXPECT_EQ(db.count("SELECT count(*) FROM cursorDiskKV WHERE key = 'bubbleId:keep:1'"), 1);
    EXPECT_EQ(db.count("SELECT count(*) FROM composerHeaders"), 1);
}

// A database named relative to the current folder is deleted from and measured there, not
// taken for a volume without free space.
TEST_F(CursorChatDeletionTest, ARelativeDatabasePathIsTakenFromTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is remembered here and put back
    // before the first check that could end the test.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.path());
    // Asked while the relative name still resolves inside the temporary folder. A volume that
    // can't be asked would give 0.
    const std::int64_t free = CursorChatDatabase::volumeFreeSpace("state.vscdb");
    std::string asked;
    auto measured = hooks();
    measured.freeSpace = [&asked](const std::string& path) {
        asked = path;
        return plentyOfRoom;
    };
    auto result = CursorChatDatabase::deleteConversations("state.vscdb", doomed, measured);
    std::filesystem::current_path(saved);

    EXPECT_GT(free, 0);
    // The hook receives the absolute path, so a probe doesn't depend on the current folder.
    EXPECT_EQ(asked, m_database);
    ASSERT_TRUE(result.ok()) << errorDescription(result.error());
    EXPECT_EQ(result->removedItems, doomedRangedRows);
    EXPECT_EQ(doomedRowsLeft(m_database), 0);
}

TEST_F(CursorChatDeletionTest, ResumesAfterTheProcessDiesMidwayAndAfterTheEditorStartsBeforeRelease) {
    // A process killed between batches leaves a valid file with the committed batches gone.
    const int status = testing::runInChild([this] {
        auto dying = hooks();
        int calls = 0;
        dying.freeSpace = [&calls](const std::string&) {
            // _exit ends the process without destructors or flushing, much like a kill. The fourth
            // question comes after two committed batches.
            if (++calls == 4) ::_exit(9);
            return plentyOfRoom;
        };
        (void)CursorChatDatabase::deleteConversations(m_database, doomed, dying);
    });
    // The exit code 9 shows that the child stopped in the hook; a child that had finished its
    // deletion would end differently.
    ASSERT_EQ(status, 9);
    EXPECT_TRUE(integrityOk(m_database));
    EXPECT_EQ(doomedRowsLeft(m_database), doomedRangedRows - 10000);

    // The editor starting after the rows are gone stops the release: nothing is punched.
    auto editorStarts = hooks();
    int asked = 0;
    // The first question, at the start, gets a no and lets the rows go. The second, before the
    // release, gets a yes.
    editorStarts.isInUse = [&asked] { return ++asked > 1; };
    auto stopped = CursorChatDatabase::deleteConversations(m_database, doomed, editorStarts);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), CursorChatDeletionError(CursorChatDeletionFailure::inUse()));
    EXPECT_EQ(doomedRowsLeft(m_database), 0);
    const auto unreleased = testing::fileSizes(m_database);

    auto finished = CursorChatDatabase::deleteConversations(m_database, doomed, hooks());
    ASSERT_TRUE(finished.ok()) << errorDescription(finished.error());
    // No rows are left to remove, but the run still checks the file and hands back the pages that
    // the two broken-off runs had freed.
    EXPECT_EQ(finished->removedItems, 0);
    EXPECT_TRUE(integrityOk(m_database));
    if (testing::canPunchHoles(m_dir.path())) {
        EXPECT_LT(testing::fileSizes(m_database).allocated, unreleased.allocated);
    }
}

TEST_F(CursorChatDeletionTest, AnEditorHoldingTheWriteLockMakesItInUseAndNothingChanges) {
    EditorProcess editor(m_database);
    // BEGIN IMMEDIATE takes the write lock without changing anything. The hook still says that the
    // file isn't in use, so the refusal must come from the lock itself.
    ASSERT_EQ(editor.run("BEGIN IMMEDIATE"), "ok");
    const std::string original = readFileText(m_database);
    auto refused = CursorChatDatabase::deleteConversations(m_database, doomed, hooks());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CursorChatDeletionError(CursorChatDeletionFailure::inUse()));
    EXPECT_EQ(readFileText(m_database), original);
    ASSERT_EQ(editor.run("ROLLBACK"), "ok");

    // The editor's connection is still open but holds no lock any more, and that doesn't stand in
    // the way.
    auto done = CursorChatDatabase::deleteConversations(m_database, doomed, hooks());
    ASSERT_TRUE(done.ok()) << errorDescription(done.error());
    EXPECT_EQ(doomedRowsLeft(m_database), 0);
    EXPECT_EQ(editor.run("SELECT count(*) FROM cursorDiskKV"), "ok");
}

// An editor that opened its database and then made itself non-dumpable shows /proc nothing of
// its connection: the check still finds the database open, and not one row goes. Run as the
// unprivileged user, so that root's reach does not show the descriptors.
TEST_F(CursorChatDeletionTest, AnEditorThatHidItsDescriptorsMakesItInUseAndNothingChanges) {
    // A folder of its own instead of the fixture's, because it is handed over to the unprivileged
    // user.
    TempDir dir("chat-hidden-holder");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    // Runs in a child process, as the change of user would otherwise stay in force for the tests
    // that follow. The child answers with text: empty when the case held, "SKIP:" and a reason
    // when it can't be tried, and otherwise what went wrong.
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const std::string database = dir / "state.vscdb";
        // Built after the change of user, so the database belongs to the user who then deletes
        // from it.
        buildChatDatabase(database);
        const std::string original = readFileText(database);
        const sorvi::testing::ProcessBeside editor(sorvi::testing::ProcessBeside::Dumpable::No, database);
        if (editor.pid() < 0) return "the editor did not start";
        if (!editor.descriptorsClosedToUs()) return "SKIP:a non-dumpable process's descriptors are readable here";
        auto checked = hooks();
        // The real check replaces the stub. It asks for the log and shared-memory files too, which
        // a connection in WAL mode holds open next to the database.
        checked.isInUse = [&database] {
            return CodingAgentProcesses::hasOpen({database, database + "-wal", database + "-shm"});
        };
        // Findings are collected as text, since a failed expectation inside the child wouldn't
        // reach the test result of the parent.
        std::string failures;
        auto refused = CursorChatDatabase::deleteConversations(database, doomed, checked);
        if (refused.ok()) failures += "deleted under the hidden connection; ";
        if (doomedRowsLeft(database) != doomedRangedRows) failures += "rows went; ";
        if (readFileText(database) != original) failures += "the file changed; ";
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

TEST_F(CursorChatDeletionTest, SettlesTheEditorsLogFramesAndWaitsForItsReaders) {
    EditorProcess editor(m_database);
    ASSERT_EQ(editor.run("PRAGMA journal_mode = WAL"), "ok");
    // Without automatic checkpoints the inserted row stays in the log. The check on the -wal size
    // confirms this before the deletion has to deal with it.
    ASSERT_EQ(editor.run("PRAGMA wal_autocheckpoint = 0"), "ok");
    ASSERT_EQ(editor.run("INSERT INTO cursorDiskKV VALUES ('editor:new', 'written by the editor')"), "ok");
    ASSERT_GT(testing::fileSizes(m_database + "-wal").size, 0);

    // A reader in the middle of a transaction keeps the log from being emptied.
    ASSERT_EQ(editor.run("BEGIN; SELECT count(*) FROM cursorDiskKV"), "ok");
    auto refused = CursorChatDatabase::deleteConversations(m_database, doomed, hooks());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CursorChatDeletionError(CursorChatDeletionFailure::inUse()));
    // The refusal comes before the first row is touched, so all 12,053 are still there.
    EXPECT_EQ(doomedRowsLeft(m_database), doomedRangedRows);
    ASSERT_EQ(editor.run("COMMIT"), "ok");

    auto done = CursorChatDatabase::deleteConversations(m_database, doomed, hooks());
    ASSERT_TRUE(done.ok()) << errorDescription(done.error());
    // An empty log means that its frames were moved into the database, and the editor's row found
    // below shows that none was lost on the way.
    EXPECT_EQ(testing::fileSizes(m_database + "-wal").size, 0);
    EXPECT_EQ(doomedRowsLeft(m_database), 0);
    EXPECT_TRUE(integrityOk(m_database));
    FixtureDb db(m_database);
    EXPECT_EQ(db.count("SELECT count(*) FROM cursorDiskKV WHERE key = 'editor:new'"), 1);
    EXPECT_EQ(editor.run("INSERT INTO cursorDiskKV VALUES ('editor:after', 'x')"), "ok") << "the editor goes on working";
}

TEST_F(CursorChatDeletionTest, FallsBackToSqlitesQuickCheckWhenItsOwnCheckCannotVouch) {
    // The own check does not handle auto-vacuum files; SQLite's quick_check then decides.
    const std::string database = m_dir / "incremental.vscdb";
    {
        FixtureDb db(database);
        // Must come before the first table is created; on a database that already has tables the
        // setting wouldn't take effect without a VACUUM.
        db.exec("PRAGMA auto_vacuum = INCREMENTAL");
        db.createEditorTables();
        db.exec("BEGIN");
        db.header("gone", 1, 1, "{}");
        for (int i = 0; i < 3000; ++i) db.put("bubbleId:gone:" + std::to_string(i), testing::fixtureValue(300, static_cast<std::uint32_t>(i)));
        db.put("bubbleId:keep:1", "kept");
        db.exec("COMMIT");
    }
    auto result = CursorChatDatabase::deleteConversations(database, {"gone"}, hooks());
    ASSERT_TRUE(result.ok()) << errorDescription(result.error());
    EXPECT_EQ(result->removedItems, 3000);
    EXPECT_EQ(std::count(m_stages.begin(), m_stages.end(), Stage::checking(0.0)), 2) << "once for the stage, once for quick_check";
    // Full checking progress is reported when the own check vouches for the file, which it can't
    // here, so that stage must be missing.
    EXPECT_EQ(std::count(m_stages.begin(), m_stages.end(), Stage::checking(1.0)), 0);
    EXPECT_EQ(m_stages.back(), Stage::releasing());
    EXPECT_TRUE(integrityOk(database));
    FixtureDb db(database);
    EXPECT_EQ(db.count("SELECT count(*) FROM cursorDiskKV"), 1);
}

TEST_F(CursorChatDeletionTest, OtherReadsOfThisProcessWaitWhileTheFileIsOpenForRelease) {
    // The release opens the file with a plain descriptor too; closing it would drop the locks of
    // any other connection of this process, so reads wait for the deletion to end.
    std::atomic<bool> readFinished{false};
    // Starts as true, so the test fails if the second question is never asked and the hook doesn't
    // fill it in.
    bool finishedDuringRelease = true;
    std::thread reader;
    auto h = hooks();
    int asked = 0;
    h.isInUse = [&] {
        if (++asked == 2) {  // asked again right before the holes are punched
            reader = std::thread([&] {
                (void)CursorChatDatabase::listed({"keep"}, m_database);
                readFinished = true;
            });
            // Long enough for an unhindered reader to finish this small query. One that is held
            // back is still waiting when the flag is read.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            finishedDuringRelease = readFinished.load();
        }
        return false;
    };
    auto result = CursorChatDatabase::deleteConversations(m_database, doomed, h);
    ASSERT_TRUE(result.ok()) << errorDescription(result.error());
    ASSERT_TRUE(reader.joinable());
    // Joined after the deletion has returned. Joining inside the hook would wait forever, since
    // the reader in turn waits for the deletion to end.
    reader.join();
    EXPECT_FALSE(finishedDuringRelease);
    EXPECT_TRUE(readFinished.load());
}

TEST(CursorChatFreePagesTest, HolesCoverWholeBlocksOfEachRunOfLeaves) {
    using Hole = CursorChatHole;
    // Pages come unsorted. 5, 6 and 7 form one run from (5 - 1) * 4096 = 16384 with 3 * 4096 =
    // 12288 bytes, and page 9 stands alone at 32768.
    EXPECT_EQ(CursorChatFreePages::holes({9, 5, 7, 6}, 4096, 4096), (std::vector<Hole>{{16384, 12288}, {32768, 4096}}));
    // Pages 2 to 4 cover bytes 1024 to 4096, which contains no whole 4096-byte block, so there is
    // no hole.
    EXPECT_EQ(CursorChatFreePages::holes({2, 3, 4}, 1024, 4096), std::vector<Hole>{});
    // Pages 5 to 12 cover bytes 4096 to 12288, exactly two blocks, and give one hole.
    EXPECT_EQ(CursorChatFreePages::holes({5, 6, 7, 8, 9, 10, 11, 12}, 1024, 4096), (std::vector<Hole>{{4096, 8192}}));
    EXPECT_EQ(CursorChatFreePages::holes({}, 4096, 4096), std::vector<Hole>{});
    // Takes the number after "rchar:" and gives nothing when that line is absent, so a caller can
    // tell unknown from zero.
    EXPECT_EQ(CursorChatFreePages::bytesReadFromProcIo("rchar: 123\nwchar: 4\n"), 123);
    EXPECT_EQ(CursorChatFreePages::bytesReadFromProcIo("wchar: 4\n"), std::nullopt);
}

// Reads a big-endian number, the byte order SQLite uses in its files. The cast to unsigned char
// keeps bytes from 0x80 up from being extended with their sign.
std::uint32_t be32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void setBe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    // The shift runs through 24, 16, 8 and 0, so the highest byte is written first and be32At
    // reads the same number back.
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

TEST(CursorChatFreePagesTest, AnInconsistentFreeListIsRefusedBeforeAnythingIsPunched) {
    TempDir dir;
    const std::string path = dir / "free.vscdb";
    {
        FixtureDb db(path);
        // Set before the tables exist, so the file is laid out in pages of 1024 bytes, matching
        // the pageSize constant below.
        db.exec("PRAGMA page_size = 1024");
        db.createEditorTables();
        db.exec("BEGIN");
        for (int i = 0; i < 400; ++i) db.put("bubbleId:x:" + std::to_string(i), testing::fixtureValue(900, static_cast<std::uint32_t>(i)));
        db.exec("COMMIT");
        // Deleting without a VACUUM keeps the file's length and puts the emptied pages on the free
        // list that this test needs.
        db.exec("DELETE FROM cursorDiskKV");
    }
    const std::string base = readFileText(path);
    const std::size_t pageSize = 1024;
    const std::uint32_t pages = be32At(base, 28);
    // The file header holds the page count at byte 28, the first trunk page at 32 and the number
    // of free pages at 36. A trunk starts with the next trunk's number and its leaf count, and its
    // leaves follow from byte 8.
    const std::uint32_t trunk = be32At(base, 32);
    const std::size_t trunkAt = (trunk - 1) * pageSize;
    ASSERT_NE(trunk, 0u);
    // Two leaves are needed because the "leaf twice" case copies the first one into the second
    // slot.
    ASSERT_GE(be32At(base, trunkAt + 4), 2u);
    const std::uint32_t firstLeaf = be32At(base, trunkAt + 8);
    // Each fault changes a single number in a sound file. "trunk twice" makes the trunk its own
    // successor, an endless loop for a walk that doesn't remember pages. "too many leaves" writes
    // 1024 / 4 - 1 = 255, one more than the 254 that fit behind the two leading numbers.
    const std::vector<std::pair<const char*, std::function<void(std::string&)>>> faults{
        {"trunk 1", [](std::string& b) { setBe32(b, 32, 1); }},
        {"trunk beyond the file", [&](std::string& b) { setBe32(b, 32, pages + 1); }},
        {"trunk twice", [&](std::string& b) { setBe32(b, trunkAt, trunk); }},
        {"too many leaves", [&](std::string& b) { setBe32(b, trunkAt + 4, pageSize / 4 - 1); }},
        {"leaf 0", [&](std::string& b) { setBe32(b, trunkAt + 8, 0); }},
        {"leaf 1", [&](std::string& b) { setBe32(b, trunkAt + 8, 1); }},
        {"leaf twice", [&](std::string& b) { setBe32(b, trunkAt + 12, firstLeaf); }},
        {"leaf is a trunk", [&](std::string& b) { setBe32(b, trunkAt + 8, trunk); }},
        {"count off by one", [](std::string& b) { setBe32(b, 36, be32At(b, 36) + 1); }},
    };
    for (const auto& [name, fault] : faults) {
        std::string bytes = base;
        fault(bytes);
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
        // Measured after the file was written anew, so each fault starts with its own reference
        // value.
        const std::int64_t allocated = testing::fileSizes(path).allocated;
        auto file = platform::RandomAccessFile::open(path, platform::RandomAccessFile::Access::ReadWrite);
        ASSERT_TRUE(file.ok());
        auto punched = CursorChatFreePages::punchFreePages(*file);
        ASSERT_FALSE(punched.ok()) << name;
        EXPECT_EQ(punched.error(), CursorChatDeletionError(CursorChatDeletionFailure::verificationFailed("free list"))) << name;
        EXPECT_EQ(testing::fileSizes(path).allocated, allocated) << name << ": nothing punched";
        // A punched hole reads as zeros, so equal bytes confirm that no page was given away before
        // the fault was noticed.
        EXPECT_EQ(readFileText(path), bytes) << name;
    }

    std::string notDatabase = base;
    // Breaks the signature at the start of the file. This is reported with its own text, not as a
    // faulty free list.
    notDatabase[0] = 'X';
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << notDatabase; }
    auto file = platform::RandomAccessFile::open(path, platform::RandomAccessFile::Access::ReadWrite);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(CursorChatFreePages::punchFreePages(*file).error(),
              CursorChatDeletionError(CursorChatDeletionFailure::verificationFailed("not a database")));

    // The sound list is punched, and an empty list punches nothing.
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << base; }
    auto sound = platform::RandomAccessFile::open(path, platform::RandomAccessFile::Access::ReadWrite);
    ASSERT_TRUE(sound.ok());
    auto released = CursorChatFreePages::punchFreePages(*sound);
    ASSERT_TRUE(released.ok());
    if (testing::canPunchHoles(dir.path())) {
        EXPECT_GT(*released, 0);
    }
    {
        FixtureDb db(path);
        // The file passes the check although pages now read as zeros, because the contents of free
        // leaf pages carry no meaning.
        EXPECT_EQ(db.integrityCheck(), std::vector<std::string>{"ok"});
        // VACUUM rebuilds the file without free pages, which leaves the empty list for the last
        // case.
        db.exec("VACUUM");
    }
    auto empty = platform::RandomAccessFile::open(path, platform::RandomAccessFile::Access::ReadWrite);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(CursorChatFreePages::punchFreePages(*empty).value(), 0);
}

TEST(CursorChatDeletionStageTest, StagesMapOntoOneFractionAndFailuresSpeakTheChosenLanguage) {
    // The stages share one scale: deleting runs from 0.02 to 0.35, checking ends at 0.95 and
    // releasing stands at 0.97, so a progress bar moves forward from stage to stage.
    EXPECT_DOUBLE_EQ(Stage::releasing().fraction(), 0.97);
    EXPECT_DOUBLE_EQ(Stage::checking(1.0).fraction(), 0.95);
    EXPECT_DOUBLE_EQ(Stage::deleting(1.0).fraction(), 0.35);
    EXPECT_DOUBLE_EQ(Stage::deleting(0.0).fraction(), 0.02);
    EXPECT_EQ(CursorChatDeletionFailure::verificationFailed("a"), CursorChatDeletionFailure::verificationFailed("a"));
    // Two failures are equal when kind and detail both match; the next line has the same detail
    // with different kinds.
    EXPECT_NE(CursorChatDeletionFailure::verificationFailed("a"), CursorChatDeletionFailure::verificationFailed("b"));
    EXPECT_NE(CursorChatDeletionFailure::failed("a"), CursorChatDeletionFailure::notReleased("a"));

    const auto saved = scan::AppLocalization::standardSources();
    // Shared ownership, as the lambda stored in the global sources keeps its own copy of the
    // pointer and doesn't depend on this local variable.
    auto preference = std::make_shared<std::atomic<scan::AppLanguagePreference>>(scan::AppLanguagePreference::English);
    scan::AppLocalization::setStandardSources({[preference] { return preference->load(); }, [] { return std::vector<std::string>{}; }});
    const auto failure = CursorChatDeletionFailure::notReleased("free list");
    EXPECT_EQ(failure.errorDescription(),
              "The conversations are deleted, but the freed room couldn't be handed back (free list). Cursor will reuse it for new conversations.");
    preference->store(scan::AppLanguagePreference::Chinese);
    // The same failure object now speaks Chinese, so the text is chosen when it is asked for and
    // not when the failure is made.
    EXPECT_EQ(failure.errorDescription(), "对话已经删掉，但空出的地方没能还给系统（free list）。Cursor 以后存新对话时会用上这些地方。");
    EXPECT_EQ(CursorChatFailure::cannotOpen().errorDescription(), "打不开 Cursor 的聊天数据库。");
    scan::AppLocalization::setStandardSources(saved);
}

}  // namespace
}  // namespace sorvi::codingagents
