/*
 * Exercises a store that keeps the result of a folder walk in two forms: an SQLite file that
 * becomes current when a session finishes, and a live view held by the store object. A session is
 * begun for a root, takes rows through append or hands its staging file to another writer, and
 * must be finished before those rows count as the current index. The live view is fed by
 * resetLive, ingest and completeLive, in that order. Since snapshot can answer from either form,
 * some tests use a second store, or move the live root elsewhere, to pin down which one they are
 * checking. Forked children play the other processes that hold locks or die halfway through a
 * write.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <regex>

#include "core/worker-client/AnalysisIndexStore.h"
#include "core/worker-client/AnalysisListedIdentities.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"

namespace sorvi::workerclient {
namespace {

using std::chrono::seconds;
using Entry = AnalysisReport::Entry;

// The path must be absolute. The parent is everything before the last slash, but at least one
// character, so "/a/b" gets the parent "/a" while "/a" (slash at 0, raised to 1) gets "/" and not
// an empty string. The size and file count are taken as given, so a test may use totals that do
// not match the rows below the folder.
AnalysisIndexRecord dir(const std::string& path, std::int64_t size, std::int64_t files) {
    const auto slash = path.rfind('/');
    return AnalysisIndexRecord::make(path.substr(slash + 1), path, path.substr(0, std::max<std::size_t>(slash, 1)), size,
                                     true, files, {});
}

// Splits the path as dir() does. The empty last argument leaves the row without a walked identity,
// which is enough for tests that only compare names, paths and sizes.
AnalysisIndexRecord file(const std::string& path, std::int64_t size) {
    const auto slash = path.rfind('/');
    return AnalysisIndexRecord::make(path.substr(slash + 1), path, path.substr(0, std::max<std::size_t>(slash, 1)), size,
                                     false, 0, {});
}

// A child process that holds an exclusive flock on `path` until it is killed.
class ForeignLockHolder {
public:
    // The child never returns from this constructor, so it cannot run the rest of the test a
    // second time. It writes its byte only after flock has succeeded, which makes that byte the
    // proof that the lock is held.
    explicit ForeignLockHolder(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
            if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) (void)!::write(ready[1], "x", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        // Blocks until the child reports, so a caller that sees held() return true can start a
        // sweep at once without racing the child for the lock.
        m_held = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    // SIGKILL ends the endless pause, and the kernel releases the lock when the child's descriptor
    // closes; waitpid then reaps the child. The check on m_pid matters because it stays -1 when no
    // child was started, and kill with -1 would signal every process the user may signal.
    ~ForeignLockHolder() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    [[nodiscard]] bool held() const { return m_held; }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

// Member order counts here: m_folder is built from m_temp, and m_store from m_folder. The index
// folder lies several levels below the temporary one and does not exist at first, so the first
// session has to create it.
class AnalysisIndexStoreTest : public ::testing::Test {
protected:
    // Returns null after recording a failure, because a helper with a return value cannot use
    // ASSERT. Callers therefore check the pointer before they use it.
    std::unique_ptr<AnalysisIndexSession> begin(const std::string& root) {
        auto session = m_store.begin(root);
        EXPECT_TRUE(session.ok()) << (session.ok() ? "" : session.error().describe());
        return session.ok() ? std::move(session).value() : nullptr;
    }

    // Runs one whole session: begin, append, finish. An ASSERT that fails in here leaves only this
    // helper and not the calling test. Tests about age pass their own completion time instead of
    // sleeping.
    void writeIndex(const std::string& root, const std::vector<AnalysisIndexRecord>& records, bool partial = false,
                    std::chrono::system_clock::time_point at = std::chrono::system_clock::now()) {
        auto session = begin(root);
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->append(records).ok());
        // The totals are fixed at 100 bytes and 7 files whatever the rows say, so a test can tell
        // a root total taken from the report from one summed over rows.
        ASSERT_TRUE(session->finish(AnalysisReport{root, false, {}, {}, 100, 7}, partial, at).ok());
    }

    sorvi::testing::TempDir m_temp;
    std::string m_folder = m_temp / "cache/Sorvi/AnalysisIndex";
    AnalysisIndexStore m_store{m_folder};
};

TEST_F(AnalysisIndexStoreTest, FinishedSessionBecomesTheCurrentIndexAndAnswersQueries) {
    // The row for "/a/b/c" is appended twice, first with 10 bytes and then with 30. The later one
    // has to replace the earlier, which is why the folder is expected once, with size 30 and 3
    // files.
    writeIndex("/a/b/", {dir("/a/b/c", 10, 1), dir("/a/b/d", 50, 2), file("/a/b/d/big", 40),
                         file("/a/b/c/x", 10), dir("/a/b/c", 30, 3)});
    // A finished session leaves nothing but the index itself: its staging file, lock and any
    // journal must be gone.
    EXPECT_EQ(sorvi::testing::sortedNames(m_folder), std::vector<std::string>{"current.sqlite"});
    struct stat st {};
    ASSERT_EQ(::stat(m_folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Asks with a different spelling from the one given to begin; both "/a/b/" and "/a/b/./" have
    // to reduce to "/a/b".
    auto root = m_store.snapshot("/a/b/./");
    ASSERT_TRUE(root);
    EXPECT_EQ(*root, (AnalysisReport{"/a/b", false,
                                     {Entry{"d", "/a/b/d", 50, true}, Entry{"c", "/a/b/c", 30, true}},
                                     {Entry{"big", "/a/b/d/big", 40, false}, Entry{"x", "/a/b/c/x", 10, false}},
                                     100, 7}));
    // A subfolder's totals come from its own row, not from the root's 100 and 7.
    auto sub = m_store.snapshot("/a/b/c");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->totalSize, 30);
    EXPECT_EQ(sub->totalFiles, 3);
}

// The file is shared with the scanning worker, which inserts rows itself: its tables, indexes
// and the totals record must be exactly what both sides expect.
TEST_F(AnalysisIndexStoreTest, IndexFileHoldsTheSharedSchemaAndTheTotalsRecord) {
    // A quarter of a second is exact in binary, so 1'700'000'000'250 ms must come back from the
    // REAL column as 1'700'000'000.25 s with no rounding.
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'250));
    // Nanosecond counts of this size need an integer column. Neighbouring doubles are 256 apart
    // here, so the final digits would be lost if the value passed through a floating-point number.
    const scan::WalkStart walkStart{1'699'999'990'123'456'789};
    auto begun = m_store.begin("/a/./b/", walkStart);
    ASSERT_TRUE(begun.ok());
    auto session = std::move(begun).value();
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->append({dir("/a/b/c", 10, 1)}).ok());
    ASSERT_TRUE(session->finish(AnalysisReport{"/a/b", false, {}, {}, std::nullopt, 9}, true, at).ok());

    // Reads the file through SQLite directly, so a mistake shared by the store's own reader and
    // writer cannot hide.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_store.currentIndexPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::map<std::string, std::string> objects;
    sqlite3_stmt* statement = nullptr;
    // The automatic index behind the TEXT primary key has a null sql column and is left out, so
    // only objects made by an explicit CREATE are compared.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &statement, nullptr),
              SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        objects[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    }
    sqlite3_finalize(statement);
    // SQLite keeps the text of a CREATE statement as it was written, so a change of spacing or
    // column order alone makes this comparison fail.
    const std::map<std::string, std::string> expected{
        {"metadata",
         "CREATE TABLE metadata (root_path TEXT NOT NULL, total_size INTEGER NOT NULL DEFAULT 0, total_files INTEGER "
         "NOT NULL DEFAULT 0, partial INTEGER NOT NULL DEFAULT 0, completed_at REAL NOT NULL DEFAULT 0, walk_started_at "
         "INTEGER)"},
        {"entries",
         "CREATE TABLE entries (path TEXT PRIMARY KEY, parent_path TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT "
         "NULL, is_directory INTEGER NOT NULL, file_count INTEGER NOT NULL DEFAULT 0, "
         "device INTEGER, inode INTEGER, mount INTEGER)"},
        {"entries_parent_size", "CREATE INDEX entries_parent_size ON entries(parent_path, size DESC)"},
        {"entries_kind_size", "CREATE INDEX entries_kind_size ON entries(is_directory, size DESC)"},
    };
    EXPECT_EQ(objects, expected);

    // The aggregate folds the table into one result row, so the count in the first column is what
    // shows that metadata holds a single record.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT count(*), root_path, total_size, total_files, partial, typeof(completed_at), "
                                 "completed_at, walk_started_at FROM metadata",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "/a/b");
    EXPECT_EQ(sqlite3_column_int64(statement, 2), 0);  // the report had no total size
    EXPECT_EQ(sqlite3_column_int64(statement, 3), 9);
    EXPECT_EQ(sqlite3_column_int64(statement, 4), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 5)), "real");
    EXPECT_DOUBLE_EQ(sqlite3_column_double(statement, 6), 1'700'000'000.25);
    EXPECT_EQ(sqlite3_column_int64(statement, 7), walkStart.nanoseconds);
    sqlite3_finalize(statement);
    sqlite3_close(db);

    // Its reports carry the moment the walk began, which the live view keeps too.
    const auto report = m_store.snapshot("/a/b");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->walkStartedAt, walkStart);
    EXPECT_EQ(m_store.snapshot("/a/b/c")->walkStartedAt, walkStart);
}

// An index written before the walk's start, or the device and inode the walk read, or the mount
// it read them through, were kept lists its rows, and none of them can be removed: none is given
// an identity (without the mount, the row's object cannot be told from its look-alike on another
// file system behind the same device number).
TEST_F(AnalysisIndexStoreTest, AnIndexThatDoesNotKnowWhenItsWalkBeganOrWhatItReadGivesNoIdentity) {
    const sorvi::testing::TempDir folder{"sorvi-index-no-start"};
    // The file is empty so that its size on disk agrees with the 0 bytes recorded in the index row
    // below; identity is only expected for a file that still matches its row.
    folder.writeFile("big.bin", "");
    const std::string root = folder.path();
    const std::string file = folder / "big.bin";
    const auto status = platform::lstatPath(file).value();
    for (const char* older : {"UPDATE metadata SET walk_started_at = NULL",
                              "ALTER TABLE entries DROP COLUMN device; ALTER TABLE entries DROP COLUMN inode",
                              "ALTER TABLE entries DROP COLUMN mount"}) {
        SCOPED_TRACE(older);
        // Each pass writes a new index, because the statement run at the end of the previous pass
        // has altered the old one.
        writeIndex(root, {AnalysisIndexRecord::make("big.bin", file, root, 0, false, 0, scan::walkedIdentityOf(status))});
        // Moves the live view to another root, so the snapshots below have to come from the file
        // that is about to be altered.
        m_store.resetLive("/elsewhere");
        const auto known = withListedIdentities(*m_store.snapshot(root));
        ASSERT_EQ(known.largeFiles.size(), 1u);
        EXPECT_EQ(known.largeFiles[0].walkedAs, scan::walkedIdentityOf(status));
        EXPECT_TRUE(known.largeFiles[0].identity) << "an unchanged file of the bytes listed";

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(m_store.currentIndexPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        // The same query over the altered file: the row must survive the missing column or value,
        // and only the identity is withheld.
        const auto unknown = withListedIdentities(*m_store.snapshot(root));
        ASSERT_EQ(unknown.largeFiles.size(), 1u) << "still shown";
        EXPECT_EQ(unknown.largeFiles[0].path, file);
        EXPECT_FALSE(unknown.largeFiles[0].identity);
    }
}

TEST_F(AnalysisIndexStoreTest, JournalLeftByADeadWriterOfThePreviousIndexNeverReachesTheNewOne) {
    std::vector<AnalysisIndexRecord> old;
    // Enough rows to fill many database pages, so that deleting them all cannot fit in the tiny
    // page cache set below.
    for (int i = 0; i < 2000; ++i) old.push_back(dir("/a/old" + std::to_string(i), i, 1));
    writeIndex("/a", old);
    // A process that dies in the middle of a large removal leaves a hot journal, holding pages
    // of the old file, beside the index.
    const std::string current = m_store.currentIndexPath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        // The child opens a connection of its own, as an SQLite connection must not be carried
        // across a fork.
        if (sqlite3_open_v2(current.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(1);
        // With room for only two pages, SQLite has to write changed pages to the database before
        // any commit, and it must first save their old contents in the journal. Leaving through
        // _exit without commit or close then skips the rollback, and the journal stays behind.
        if (sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN IMMEDIATE; DELETE FROM entries;", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Makes sure the setup worked; without a journal on disk the rest of the test would pass
    // without proving anything.
    ASSERT_TRUE(platform::pathExists(current + "-journal"));

    // The new index takes the same name the journal belongs to. Were the journal still there, the
    // next process to open the index would play pages of "/a" back into it.
    writeIndex("/b", {dir("/b/new", 2, 1)});
    AnalysisIndexStore reader{m_folder};  // no live view: answers come from the file only
    const auto b = reader.snapshot("/b");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->entries, (std::vector<Entry>{Entry{"new", "/b/new", 2, true}}));
    reader.remove({"/b/gone"});  // a writer meets no journal to roll into the new file either
    EXPECT_EQ(reader.snapshot("/b")->entries.size(), 1u);
}

TEST_F(AnalysisIndexStoreTest, QueriesNeverMatchASiblingThatSharesANamePrefix) {
    // "/a/bc" starts with the characters of "/a/b" but is not below it, so a plain prefix match
    // would wrongly catch it and its file.
    writeIndex("/a", {dir("/a/b", 10, 1), file("/a/b/f", 2 << 20), dir("/a/bc", 20, 1), file("/a/bc/g", 3 << 20)});
    auto b = m_store.snapshot("/a/b");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->largeFiles.size(), 1u);
    EXPECT_EQ(b->largeFiles[0].path, "/a/b/f");

    m_store.remove({"/a/b"});
    auto a = m_store.snapshot("/a");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->entries.size(), 1u);
    EXPECT_EQ(a->entries[0].path, "/a/bc");
    ASSERT_EQ(a->largeFiles.size(), 1u);
    EXPECT_EQ(a->largeFiles[0].path, "/a/bc/g");
    // Only the removed folder's own row is taken off: 100 - 10 = 90 bytes and 7 - 1 = 6 files. The
    // 2 MiB file below it is not subtracted a second time.
    EXPECT_EQ(a->totalSize, 90);  // what the folder held left the totals
    EXPECT_EQ(a->totalFiles, 6);

    AnalysisIndexStore other{m_temp / "other"};
    // This session is never finished, so the second store has no index file and its answers come
    // from the live view.
    auto session = other.begin("/x/b");
    ASSERT_TRUE(session.ok());
    other.ingest({dir("/x/b/c", 1, 1)});
    EXPECT_FALSE(other.snapshot("/x/bc").has_value());
    EXPECT_TRUE(other.snapshot("/x/b").has_value());
    // The live view is pruned by whole components as well.
    other.ingest({dir("/x/b/cd", 2, 1), file("/x/b/c/f", 2 << 20), file("/x/b/cd/g", 3 << 20)});
    // The trailing slash must make no difference: "/x/b/c" and the file below it go, while
    // "/x/b/cd" stays.
    other.remove({"/x/b/c/"});
    auto pruned = other.snapshot("/x/b");
    ASSERT_TRUE(pruned);
    EXPECT_EQ(pruned->entries, (std::vector<Entry>{Entry{"cd", "/x/b/cd", 2, true}}));
    EXPECT_EQ(pruned->largeFiles, (std::vector<Entry>{Entry{"g", "/x/b/cd/g", 3 << 20, false}}));
    EXPECT_FALSE(other.snapshot("/x/b/c").has_value());
}

// The largest files below a folder are the files whose path starts with "folder/", byte for
// byte: never a sibling whose name continues with a byte sorting right after '/' ("big0",
// "a%b0") or just before it ("big.", "a%b-"), and '%' and '_' are plain characters. The
// index answers a large folder (the root, "big") by walking its size order and a small one
// by its path range; both, and the live view, give exactly the brute-force answer.
TEST_F(AnalysisIndexStoreTest, LargestFilesBelowAFolderAreExactlyItsOwnAtEveryDepth) {
    std::vector<std::string> files;
    // With the two loops below this puts 185 files under "/r/big", well over the 80 a report
    // lists, so the cut-off is tested along with the matching.
    for (int i = 0; i < 120; ++i) files.push_back("/r/big/f" + std::to_string(i));
    for (int i = 0; i < 60; ++i) files.push_back("/r/big/deep/g" + std::to_string(i));
    for (int i = 0; i < 5; ++i) files.push_back("/r/big/deep/leaf/h" + std::to_string(i));
    for (const char* path : {"/r/big0/z", "/r/big./y", "/r/big-/x", "/r/a%b/f1", "/r/a%b0/f2", "/r/a%b./f3",
                             "/r/a%b-/f4", "/r/a%b/0/f5", "/r/a%b/%/f6", "/r/a_c/f7", "/r/abc/f8", "/r/a_c/_/f9",
                             "/r/norow/x/f10"}) {
        files.emplace_back(path);
    }
    // Distinct sizes, in an order unrelated to the paths.
    std::vector<AnalysisIndexRecord> records;
    std::map<std::string, std::int64_t> filesBelow;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // 7919 and 1000 share no factor, so the remainders differ for any index below 1000, and
        // there are only 198 files. Index 1 gives 1 MiB + 919 KiB and index 2 gives 1 MiB + 838
        // KiB.
        records.push_back(file(files[i], (1 << 20) + static_cast<std::int64_t>((i * 7919) % 1000) * 1024));
        // Climbs from the file's folder towards the root. The slash at position 2 ends "/r", so
        // the loop stops there: "/r/big/deep/g0" counts for "/r/big/deep" and "/r/big" but not for
        // "/r".
        for (auto slash = files[i].rfind('/'); slash > 2; slash = files[i].rfind('/', slash - 1)) {
            ++filesBelow[files[i].substr(0, slash)];
        }
    }
    for (const auto& [folder, count] : filesBelow) {
        // "/r/norow" gets no row on purpose, although it is still queried below: a folder known
        // only through what lies under it must answer too.
        if (folder != "/r/norow") records.push_back(dir(folder, count << 20, count));
    }
    {
        auto session = begin("/r");
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->append(records).ok());
        ASSERT_TRUE(session->finish(AnalysisReport{"/r", false, {}, {}, 1 << 30, static_cast<std::int64_t>(files.size())},
                                    false, std::chrono::system_clock::now())
                        .ok());
    }
    // A store with a folder of its own and no finished session, so it can only answer from its
    // live view.
    AnalysisIndexStore live{m_temp / "live"};
    live.resetLive("/r");
    live.ingest(records);
    live.completeLive(1 << 30, static_cast<std::int64_t>(files.size()));

    const auto expected = [&](const std::string& folder) {
        std::vector<Entry> out;
        for (const auto& record : records) {
            if (!record.isDirectory && record.path.starts_with(folder + "/")) {
                out.push_back(Entry{record.name, record.path, record.size, false});
            }
        }
        // Sorting by size alone gives one definite order because no two files have the same size.
        std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.size > b.size; });
        if (out.size() > 80) out.resize(80);
        return out;
    };
    std::vector<std::string> folders{"/r"};
    for (const auto& [folder, count] : filesBelow) folders.push_back(folder);
    for (const auto& folder : folders) {
        const auto want = expected(folder);
        ASSERT_FALSE(want.empty()) << folder;
        const auto fromFile = m_store.snapshot(folder);
        ASSERT_TRUE(fromFile) << folder;
        EXPECT_EQ(fromFile->largeFiles, want) << folder;
        const auto fromLive = live.snapshot(folder);
        ASSERT_TRUE(fromLive) << folder;
        EXPECT_EQ(fromLive->largeFiles, want) << folder;
    }
    EXPECT_EQ(m_store.snapshot("/r/big")->largeFiles.size(), 80u);
    // These are f1, 0/f5 and %/f6. If '%' worked as a wildcard, the files of "a%b0", "a%b." and
    // "a%b-" would be counted as well.
    EXPECT_EQ(m_store.snapshot("/r/a%b")->largeFiles.size(), 3u);
    // Only f7 and _/f9; an underscore taken as a wildcard would add "/r/abc/f8".
    EXPECT_EQ(m_store.snapshot("/r/a_c")->largeFiles.size(), 2u);
    EXPECT_EQ(m_store.snapshot("/r/big/deep/leaf")->largeFiles.size(), 5u);
}

TEST_F(AnalysisIndexStoreTest, LiveViewAnswersWhileTheFileHasNothingForThePath) {
    writeIndex("/a", {dir("/a/b", 10, 1)});
    m_store.resetLive("/live");
    EXPECT_FALSE(m_store.snapshot("/live").has_value());  // not complete, no children
    m_store.ingest({dir("/live/x", 5, 1), file("/live/x/f", 2 << 20), dir("/live/y", 5, 1)});
    auto live = m_store.snapshot("/live");
    ASSERT_TRUE(live);
    // Children are enough for an answer, but the root's total stays 0 until completeLive supplies
    // it.
    EXPECT_EQ(live->totalSize, 0);
    EXPECT_EQ(live->entries.size(), 2u);
    EXPECT_EQ(live->entries[0].name, "x");  // equal sizes: by name
    // A negative file count is accepted and shown as 0.
    m_store.completeLive(12, -1);
    EXPECT_EQ(m_store.snapshot("/live")->totalFiles, 0);
    // The folder's own row says 5 bytes, and that wins over the 2 MiB file listed below it.
    EXPECT_EQ(m_store.snapshot("/live/x")->totalSize, 5);
    // The file's answer for its own root wins over the live root elsewhere.
    EXPECT_EQ(m_store.snapshot("/a")->entries.size(), 1u);
    EXPECT_FALSE(m_store.snapshot("/elsewhere").has_value());
}

// The live view holds each row once: a row ingested again replaces the earlier one in its
// folder's list, and removing a folder takes its rows and those below it, never a sibling
// that shares its name as a prefix, after which the view takes new rows as before.
TEST_F(AnalysisIndexStoreTest, LiveViewRowsAreReplacedAndRemovedWithEverythingBelowThem) {
    m_store.resetLive("/live");
    m_store.ingest({dir("/live/a", 5, 1), dir("/live/a/sub", 3, 1), file("/live/a/sub/big", 2 << 20),
                    dir("/live/ab", 4, 1), file("/live/ab/big", 3 << 20)});
    // Replaces the size and count of "/live/a" only; the rows ingested below it have to stay, as
    // the two large files checked further down show.
    m_store.ingest({dir("/live/a", 9, 2)});
    m_store.completeLive(13, 3);
    auto before = m_store.snapshot("/live");
    ASSERT_TRUE(before);
    ASSERT_EQ(before->entries.size(), 2u);
    EXPECT_EQ(before->entries[0], (Entry{"a", "/live/a", 9, true}));
    EXPECT_EQ(before->largeFiles.size(), 2u);
    EXPECT_EQ(m_store.snapshot("/live/a")->totalFiles, 2);

    m_store.remove({"/live/a"});
    auto after = m_store.snapshot("/live");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->entries.size(), 1u);
    EXPECT_EQ(after->entries[0], (Entry{"ab", "/live/ab", 4, true}));
    ASSERT_EQ(after->largeFiles.size(), 1u);
    EXPECT_EQ(after->largeFiles[0].path, "/live/ab/big");
    EXPECT_FALSE(m_store.snapshot("/live/a/sub").has_value());

    // The removed path is not remembered as gone, so the same folder can be listed again.
    m_store.ingest({dir("/live/a", 1, 1)});
    EXPECT_EQ(m_store.snapshot("/live")->entries.size(), 2u);
}

// What a removed path held leaves every folder above it and the root's totals, in the index
// file and in the live view alike, so a folder shown after a removal adds up.
TEST_F(AnalysisIndexStoreTest, ARemovedPathLeavesTheFoldersAboveItAndTheTotals) {
    constexpr std::int64_t MiB = 1 << 20;
    // The rows add up: "/r/a" (5 MiB, 3 files) and "/r/c" (1 MiB, 1 file) make the root's 6 MiB
    // and 4 files, which keeps each step below easy to check by hand.
    const std::vector<AnalysisIndexRecord> records{dir("/r/a", 5 * MiB, 3), dir("/r/a/b", 4 * MiB, 2),
                                                   file("/r/a/b/big", 3 * MiB), dir("/r/c", MiB, 1)};
    AnalysisIndexStore live{m_temp / "live"};
    live.resetLive("/r");
    live.ingest(records);
    live.completeLive(6 * MiB, 4);
    auto session = begin("/r");
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->append(records).ok());
    ASSERT_TRUE(session->finish(AnalysisReport{"/r", false, {}, {}, 6 * MiB, 4}, false, std::chrono::system_clock::now()).ok());

    for (AnalysisIndexStore* store : {&m_store, &live}) {
        SCOPED_TRACE(store == &live ? "live view" : "index file");
        // Takes 3 MiB and one file from each level above: b goes from 4 to 1 MiB, a from 5 to 2
        // and the root from 6 to 3.
        store->remove({"/r/a/b/big"});
        const auto root = store->snapshot("/r");
        ASSERT_TRUE(root);
        EXPECT_EQ(root->totalSize, 3 * MiB);
        EXPECT_EQ(root->totalFiles, 3);
        EXPECT_EQ(root->entries, (std::vector<Entry>{Entry{"a", "/r/a", 2 * MiB, true}, Entry{"c", "/r/c", MiB, true}}));
        const auto b = store->snapshot("/r/a/b");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->totalSize, MiB);
        EXPECT_EQ(b->totalFiles, 1);

        // The folder must leave with its reduced figures, 2 MiB and 2 files, giving 3 - 2 = 1 MiB
        // and 3 - 2 = 1 file. Subtracting its first size of 5 MiB would take the root below zero.
        store->remove({"/r/a"});
        EXPECT_EQ(store->snapshot("/r")->totalSize, MiB);
        EXPECT_EQ(store->snapshot("/r")->totalFiles, 1);
        store->remove({"/r/gone"});  // nothing held, nothing taken
        EXPECT_EQ(store->snapshot("/r")->totalSize, MiB);
    }
}

TEST_F(AnalysisIndexStoreTest, FileAndLiveViewOrderEqualSizesByNameIgnoringCase) {
    const auto records = [](const std::string& root) {
        // Rows are given as b before A, so keeping insertion order would fail.
        return std::vector<AnalysisIndexRecord>{dir(root + "/b", 5, 1), dir(root + "/A", 5, 1), dir(root + "/c", 7, 1),
                                                file(root + "/A/Z", 2 << 20), file(root + "/b/y", 2 << 20)};
    };
    const auto names = [](const std::vector<Entry>& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) out.push_back(*entry.name);
        return out;
    };
    writeIndex("/file", records("/file"));
    m_store.resetLive("/live");
    m_store.ingest(records("/live"));
    m_store.completeLive(1, 1);
    for (const std::string root : {"/file", "/live"}) {
        const auto answer = m_store.snapshot(root);
        ASSERT_TRUE(answer) << root;
        EXPECT_EQ(names(answer->entries), (std::vector<std::string>{"c", "A", "b"})) << root;
        // This pair is what shows that case is ignored: by bytes 'Z' sorts before 'y'. It also
        // shows that names are compared and not paths, since "A/Z" would come before "b/y".
        EXPECT_EQ(names(answer->largeFiles), (std::vector<std::string>{"y", "Z"})) << root;
    }
}

TEST_F(AnalysisIndexStoreTest, SubfolderWithoutItsOwnRowSumsWhatItLists) {
    // Neither row is for "/a/b" itself, so its totals can only be built from the two files: 2 + 3
    // = 5 MiB.
    writeIndex("/a", {file("/a/b/f1", 2 << 20), file("/a/b/f2", 3 << 20)});
    auto b = m_store.snapshot("/a/b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->totalSize, (2 << 20) + (3 << 20));
    EXPECT_EQ(b->totalFiles, 2);
}

TEST_F(AnalysisIndexStoreTest, RecentSnapshotNeedsAFreshCompleteIndexOfExactlyThatFolder) {
    const auto now = std::chrono::system_clock::now();
    writeIndex("/a", {dir("/a/b", 1, 1)}, false, now - seconds(600));
    // The age limit is inclusive: an index exactly 600 seconds old passes with a limit of 600 and
    // fails with 599.
    EXPECT_TRUE(m_store.recentSnapshot("/a", seconds(600), now).has_value());
    EXPECT_FALSE(m_store.recentSnapshot("/a", seconds(599), now).has_value());
    // The index covers "/a/b" as part of "/a", but only the root that was walked counts as
    // recently analysed.
    EXPECT_FALSE(m_store.recentSnapshot("/a/b", seconds(600), now).has_value());
    // Here the index is one second younger than now. Its age of -1 s is below the limit, so the
    // future has to be ruled out separately.
    EXPECT_FALSE(m_store.recentSnapshot("/a", seconds(600), now - seconds(601)).has_value());  // completed in the future
    // Age is no obstacle this time, so the refusal can only come from the partial mark.
    writeIndex("/a", {dir("/a/b", 1, 1)}, true, now);
    EXPECT_FALSE(m_store.recentSnapshot("/a", seconds(600), now).has_value());
}

TEST_F(AnalysisIndexStoreTest, SweepSparesStagingFilesWhoseLockIsHeldAndRemovesAbandonedOnes) {
    ASSERT_EQ(::mkdir((m_temp / "cache").c_str(), 0700), 0);
    auto first = begin("/r");  // creates the folder
    ASSERT_TRUE(first);
    const std::string owned = m_folder + "/staging-owned.sqlite";
    const std::string abandoned = m_folder + "/staging-abandoned.sqlite";
    // A side file whose database is already gone; the sweep has to find it without a matching
    // staging file.
    const std::string orphan = m_folder + "/staging-gone.sqlite-wal";
    for (const std::string& path : {owned, owned + "-journal", abandoned, abandoned + "-journal", abandoned + "-shm",
                                    abandoned + ".lock", orphan}) {
        m_temp.writeFile(path.substr(m_temp.path().size() + 1), "x");
    }
    // Creates the lock file as well as locking it, and has to come before the second begin, which
    // is what runs the sweep.
    ForeignLockHolder holder(owned + ".lock");
    ASSERT_TRUE(holder.held());

    auto second = begin("/r");
    ASSERT_TRUE(second);
    EXPECT_TRUE(platform::pathExists(owned));
    EXPECT_TRUE(platform::pathExists(owned + "-journal"));
    EXPECT_TRUE(platform::pathExists(owned + ".lock"));
    // A sweep started from the same process must also spare a session that is still open there.
    EXPECT_TRUE(platform::pathExists(first->stagingPath()));
    EXPECT_TRUE(platform::pathExists(first->stagingPath() + ".lock"));
    for (const std::string& path : {abandoned, abandoned + "-journal", abandoned + "-shm", abandoned + ".lock", orphan}) {
        EXPECT_FALSE(platform::pathExists(path)) << path;
    }
}

TEST_F(AnalysisIndexStoreTest, SessionStatesFollowTheirCallingOrder) {
    auto session = begin("/r");
    ASSERT_TRUE(session);
    const std::string staging = session->stagingPath();
    // Other processes' sweeps recognise staging files and their locks by these names.
    EXPECT_TRUE(std::regex_match(staging.substr(m_folder.size() + 1),
                                 std::regex("staging-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.sqlite")))
        << staging;
    struct stat lockStat {};
    ASSERT_EQ(::lstat((staging + ".lock").c_str(), &lockStat), 0);
    EXPECT_EQ(lockStat.st_mode & 0777, 0600u);
    // Handing off closes the session to further rows from this side, but it still has to be
    // finished for the staging file to become the index.
    auto handed = session->handOffRows();
    ASSERT_TRUE(handed.ok());
    EXPECT_EQ(*handed, staging);
    EXPECT_EQ(analysisIndexErrorOf(session->append({dir("/r/a", 1, 1)}).error()), AnalysisIndexError::SessionFinished);
    EXPECT_EQ(analysisIndexErrorOf(session->handOffRows().error()), AnalysisIndexError::SessionFinished);
    ASSERT_TRUE(session->finish(AnalysisReport{}, false, std::chrono::system_clock::now()).ok());
    // Appending nothing succeeds even after finish, unlike the append with a row that was refused
    // above.
    EXPECT_TRUE(session->append({}).ok());
    EXPECT_EQ(analysisIndexErrorOf(session->finish(AnalysisReport{}, false, {}).error()), AnalysisIndexError::SessionFinished);
    // Cancelling after finish must not take away the index that the session has already put in
    // place.
    session->cancel();
    EXPECT_TRUE(platform::pathExists(m_store.currentIndexPath()));

    auto dropped = begin("/r");
    ASSERT_TRUE(dropped);
    const std::string droppedStaging = dropped->stagingPath();
    // Destroying an unfinished session counts as giving it up, so its staging file and lock are
    // both cleaned away.
    dropped.reset();
    EXPECT_FALSE(platform::pathExists(droppedStaging));
    EXPECT_FALSE(platform::pathExists(droppedStaging + ".lock"));
}

TEST_F(AnalysisIndexStoreTest, RemoveAllMakesARunningSessionsFinishFailAndTheStoreRecovers) {
    auto session = begin("/r");
    ASSERT_TRUE(session);
    m_store.removeAll();
    EXPECT_FALSE(platform::pathExists(m_folder));
    // The staging file went with the folder, so there is nothing left to turn into an index and
    // finish has to report an error.
    EXPECT_FALSE(session->finish(AnalysisReport{}, false, std::chrono::system_clock::now()).ok());
    writeIndex("/r", {dir("/r/a", 1, 1)});
    EXPECT_TRUE(m_store.snapshot("/r").has_value());
}

TEST_F(AnalysisIndexStoreTest, SymbolicLinkOnTheWayToTheFolderIsRefused) {
    m_temp.makeDir("real");
    m_temp.makeSymlink(m_temp / "real", "link");
    // The link is in the middle of the path, not at its end, so checking the last component alone
    // would miss it.
    AnalysisIndexStore store{m_temp / "link/AnalysisIndex"};
    auto session = store.begin("/r");
    ASSERT_FALSE(session.ok());
    EXPECT_EQ(analysisIndexErrorOf(session.error()), AnalysisIndexError::UnsafeDirectory);
    // The refusal must come before anything is created behind the link.
    EXPECT_TRUE(sorvi::testing::sortedNames(m_temp / "real").empty());
}

}  // namespace
}  // namespace sorvi::workerclient
