/*
 * Exercises a writer that stores batches of rows into a SQLite file from its own thread, and
 * checks the outcome by opening the file again. Tagged batches go in through submit, finish waits
 * for the queued work, and failed and takeRejected then tell what could not be stored. Rows reach
 * the file for good only through commit, so a run that fails or is dropped before it must leave
 * the table empty.
 */
#include <string>
#include <vector>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"
#include "worker/src/index_db/IndexWriterThread.h"

namespace sorvi::worker {
namespace {

using sorvi::testing::TempDir;

// A staging file as the application hands it over; rows named "bad" violate a constraint.
std::string makeStagingFile(const TempDir& dir) {
    const std::string path = dir / "staging.sqlite";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE entries (path TEXT PRIMARY KEY, parent_path TEXT NOT NULL, name TEXT NOT NULL, "
                           "size INTEGER NOT NULL, is_directory INTEGER NOT NULL, file_count INTEGER NOT NULL DEFAULT 0, "
                           "device INTEGER, inode INTEGER, mount INTEGER, CHECK (name <> 'bad'))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return path;
}

// Starts at -1 so that a file that cannot be opened or queried is not mistaken for an empty table,
// which gives 0.
long long indexRowCount(const std::string& path) {
    sqlite3* db = nullptr;
    long long count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM entries", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int64(stmt, 0);
        }
        // The statement has to go first, because sqlite3_close refuses a connection that still has
        // an unfinalized statement.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

// `count` rows named after `prefix`; the row at `badAt` (if any) is refused by the file.
std::vector<AnalysisIndexRecord> batchOf(const std::string& prefix, int count, int badAt = -1) {
    std::vector<AnalysisIndexRecord> batch;
    for (int i = 0; i < count; ++i) {
        // Just the name turns bad. The path keeps its number and stays unique, so the CHECK on
        // name is what refuses the row, not the primary key.
        const std::string name = i == badAt ? "bad" : prefix + std::to_string(i);
        batch.push_back(AnalysisIndexRecord{"/r/" + prefix + std::to_string(i), "/r", name, i, true, 1});
    }
    return batch;
}

TEST(IndexWriterThreadTest, StoresEveryBatchInOrderAndCommitsOnce) {
    TempDir dir;
    const std::string path = makeStagingFile(dir);
    IndexWriterThread writer(AnalysisIndexWriter::open(path));
    // More batches than the queue holds, so the caller also waits for room.
    for (int i = 0; i < 40; ++i) writer.submit(batchOf("b" + std::to_string(i) + "-", 256), i % 2);
    writer.finish();
    EXPECT_FALSE(writer.failed());
    EXPECT_TRUE(writer.takeRejected().empty());
    writer.submit(batchOf("late", 3), 0);  // after finish: stored on the caller's thread
    const auto committed = writer.commit();
    ASSERT_TRUE(committed.has_value());
    // 40 batches of 256 rows are 10240, and the three late ones make 10243, so rows stored after
    // finish belong to the same commit.
    EXPECT_EQ(*committed, 40u * 256u + 3u);
    EXPECT_EQ(indexRowCount(path), 40 * 256 + 3);
}

TEST(IndexWriterThreadTest, FailedBatchAndEveryLaterOneComeBackInOrderAndNothingIsKept) {
    TempDir dir;
    const std::string path = makeStagingFile(dir);
    IndexWriterThread writer(AnalysisIndexWriter::open(path));
    writer.submit(batchOf("a", 10), 0);
    writer.submit(batchOf("b", 10, 4), 1);  // fails at its fifth row
    writer.submit(batchOf("c", 5), 0);
    writer.submit(batchOf("d", 7), 1);
    writer.finish();
    EXPECT_TRUE(writer.failed());
    const auto rejected = writer.takeRejected();
    ASSERT_EQ(rejected.size(), 3u);
    // Batch a was stored and does not come back. Batch b is still recognised by its first path,
    // since only its row at index 4 is bad, and the tags show that each batch kept its own.
    const std::vector<std::pair<std::string, int>> expected{{"/r/b0", 1}, {"/r/c0", 0}, {"/r/d0", 1}};
    for (std::size_t i = 0; i < rejected.size(); ++i) {
        // Calling front on an empty vector is undefined, so this must stop the test and not merely
        // record a failure.
        ASSERT_FALSE(rejected[i].batch.empty());
        EXPECT_EQ(rejected[i].batch.front().path, expected[i].first) << i;
        EXPECT_EQ(rejected[i].tag, expected[i].second) << i;
    }
    EXPECT_EQ(rejected[0].batch.size(), 10u) << "the whole failing batch comes back";
    EXPECT_TRUE(writer.takeRejected().empty());
    EXPECT_FALSE(writer.commit().has_value());
    EXPECT_EQ(indexRowCount(path), 0) << "the abandoned transaction leaves the file as handed over";
}

TEST(IndexWriterThreadTest, DroppedWithoutCommitLeavesTheFileAsHandedOver) {
    TempDir dir;
    const std::string path = makeStagingFile(dir);
    {
        // The inner block ends the writer's life before the rows are counted. Neither finish nor
        // commit is called, so the destructor alone has to deal with the 500 submitted rows.
        IndexWriterThread writer(AnalysisIndexWriter::open(path));
        for (int i = 0; i < 5; ++i) writer.submit(batchOf("x" + std::to_string(i) + "-", 100), 0);
    }
    EXPECT_EQ(indexRowCount(path), 0);
}

}  // namespace
}  // namespace sorvi::worker
