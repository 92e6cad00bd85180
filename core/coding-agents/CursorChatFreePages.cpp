/*
 * Gives the room of a SQLite database's free pages back to the file system without rewriting the
 * database. release first empties the write-ahead log into the main file, then opens a plain
 * descriptor and a connection, and holds the write lock while the file is checked and punched.
 * punchFreePages reads the free list straight from the file and validates all of it before
 * touching anything, and holes turns the page numbers into block-aligned ranges. The order
 * matters: pages may be punched only once the log is empty, the check has passed and the database
 * is not in use.
 */
#include "core/coding-agents/CursorChatFreePages.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include <sqlite3.h>

#include "core/coding-agents/SQLiteFile.h"
#include "core/coding-agents/SQLiteFileCheck.h"
#include "core/scan-model/AppLocalization.h"
#include "platform/ProcReader.h"
#include "platform/RandomAccessFile.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents {

namespace {

using FreePagesResult = platform::Result<std::int64_t, CursorChatDeletionError>;

constexpr int freePagesCheckWorkers = 8;

// Reads a big-endian number, the byte order of SQLite's file format: 00 00 01 02 gives 258. Each
// byte is widened before the shift so a high first byte can't reach a sign bit.
std::uint32_t freePagesBe32(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::int64_t freePagesProcessBytesRead() {
    auto text = platform::ProcReader().read("self/io");
    if (!text) return 0;
    return CursorChatFreePages::bytesReadFromProcIo(*text).value_or(0);
}

// Runs "PRAGMA quick_check" and returns its first row's text. While it runs, a timer reports
// once a second how far the process has read through the file; no report comes after return.
platform::Result<std::string, CursorChatFailure> freePagesQuickCheck(const SQLiteFile& database, std::int64_t fileSize,
                                                  const std::function<void(double)>& onProgress) {
    auto runCheck = [&database]() -> platform::Result<std::string, CursorChatFailure> {
        auto statement = database.prepare("PRAGMA quick_check");
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        // No row at all is not a pass, since the caller accepts nothing but "ok".
        if (*step == SQLiteStatement::Step::Done) return std::string();
        return statement->text(0).value_or("");
    };
    // Without a size or a listener there is nothing to report, so no timer thread is started.
    if (fileSize < 1 || !onProgress) return runCheck();

    // The counter covers the whole process since it started, so earlier reads are subtracted. With
    // a baseline of 400 and a file of 1000 bytes, a reading of 650 reports 0.25. Reads by other
    // threads count too, which makes this an estimate.
    const std::int64_t baseline = freePagesProcessBytesRead();
    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false;
    std::thread timer([&] {
        std::unique_lock guard(lock);
        auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // Waits for a fixed point in time rather than a second from now, so the reports don't
        // drift. It returns true only once stopped is set; a timeout runs the body.
        while (!wake.wait_until(guard, next, [&] { return stopped; })) {
            // Released while the counter is read, so a finished check isn't held up. That is why
            // stopped is tested again after relocking.
            guard.unlock();
            const std::int64_t readSoFar = freePagesProcessBytesRead() - baseline;
            guard.lock();
            if (stopped) break;
            // Runs with the lock held, which is what rules out a report after return. The callback
            // must not wait for the checking thread, as that thread may be waiting for this lock.
            onProgress(std::min(static_cast<double>(readSoFar) / static_cast<double>(fileSize), 0.99));
            next += std::chrono::seconds(1);
        }
    });
    auto result = runCheck();
    {
        const std::lock_guard guard(lock);
        stopped = true;
    }
    wake.notify_all();
    timer.join();
    return result;
}

// Ends the write transaction of `file` on every path; nothing was written through it.
class FreePagesRollback {
public:
    explicit FreePagesRollback(const SQLiteFile& file) : m_file(file) {}
    FreePagesRollback(const FreePagesRollback&) = delete;
    FreePagesRollback& operator=(const FreePagesRollback&) = delete;
    // The failure that left the transaction open is the one told; a rollback that fails too is
    // undone by SQLite when the connection closes.
    ~FreePagesRollback() { (void)m_file.run("ROLLBACK"); }

private:
    // The connection must outlive this object. In freePagesReleaseLocked it is declared first, so
    // the rollback runs before it closes.
    const SQLiteFile& m_file;
};

// Does the checking and punching inside one write transaction, so no other connection can change
// the free list between the two.
FreePagesResult freePagesReleaseLocked(const std::string& database, const platform::RandomAccessFile& file, std::int64_t fileSize,
                                      const std::function<bool()>& isInUse,
                                      const std::function<void(CursorChatDeletionStage)>& onProgress) {
    auto connection = SQLiteFile::openReadWrite(database);
    if (!connection) return CursorChatDeletionError(connection.error());
    // IMMEDIATE takes the write lock now instead of at the first write, which never comes here.
    if (!connection->run("BEGIN IMMEDIATE")) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
    const FreePagesRollback rollback(*connection);

    // With the write lock held, an empty log means the main file holds every committed page.
    if (auto log = platform::lstatPath(database + "-wal"); log && log->logicalBytes != 0) {
        // Someone wrote to the log after checkpointLog emptied it.
        return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
    }
    const auto verdict = SQLiteFileCheck::run(file, freePagesCheckWorkers, [&onProgress](double f) {
        if (onProgress) onProgress(CursorChatDeletionStage::checking(f));
    });
    // A verdict other than sound isn't final: SQLite's own check then decides, and progress goes
    // back to the start of the checking stage.
    if (!verdict.isSound()) {
        if (onProgress) onProgress(CursorChatDeletionStage::checking(0.0));
        auto text = freePagesQuickCheck(*connection, fileSize, [&onProgress](double f) {
            if (onProgress) onProgress(CursorChatDeletionStage::checking(f));
        });
        if (!text) return CursorChatDeletionError(text.error());
        if (*text != "ok") return CursorChatDeletionError(CursorChatDeletionFailure::verificationFailed("quick_check"));
    }
    // Asked after the checks, which can take long, so the answer is fresh when punching starts.
    // Stopping here leaves the file as it was.
    if (!isInUse || isInUse()) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());  // no check: in use
    if (onProgress) onProgress(CursorChatDeletionStage::releasing());
    return CursorChatFreePages::punchFreePages(file);
}

}  // namespace

// Moves the log's pages into the main file and cuts the log to zero length. Without a log file
// there is nothing to do.
platform::Result<CursorChatDone, CursorChatDeletionError> CursorChatFreePages::checkpointLog(const std::string& database) {
    if (!platform::lstatPath(database + "-wal")) return CursorChatDone{};
    auto connection = SQLiteFile::openReadWrite(database);
    if (!connection) {
        return CursorChatDeletionError(CursorChatDeletionFailure::failed(
            scan::AppLocalization::currentText("打不开数据库", "the database couldn't be opened")));
    }
    sqlite3* handle = connection->handle();
    // SQLite opens files lazily, so this read is the first to touch the database. A lock or an
    // unreadable file shows up here, before the checkpoint.
    const int probe = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (probe == SQLITE_BUSY || probe == SQLITE_LOCKED) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
    if (probe != SQLITE_OK) return CursorChatDeletionError(CursorChatDeletionFailure::failed(sqlite3_errmsg(handle)));
    int logFrames = 0;
    int checkpointed = 0;
    const int rc = sqlite3_wal_checkpoint_v2(handle, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
    if (rc != SQLITE_OK) return CursorChatDeletionError(CursorChatDeletionFailure::failed(sqlite3_errmsg(handle)));
    // The count is -1 when the database isn't in WAL mode. Otherwise 100 of 120 frames copied
    // means someone still needs the rest, which is told as in use.
    if (logFrames != -1 && checkpointed < logFrames) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
    return CursorChatDone{};
}

platform::Result<std::int64_t, CursorChatDeletionError> CursorChatFreePages::release(
    const std::string& database, const std::function<bool()>& isInUse,
    const std::function<void(CursorChatDeletionStage)>& onProgress) {
    // Has to come first, because freePagesReleaseLocked refuses to go on with a log that holds
    // anything.
    auto settled = checkpointLog(database);
    if (!settled) return settled.error();
    // Opened before the connection and closed after it (declaration order), so the descriptor's
    // close cannot drop the write lock while it is still needed.
    // Punched through a plain descriptor too: only the regular file the connection opened.
    if (!SQLiteFile::isPlainFile(database)) return CursorChatDeletionError(CursorChatDeletionFailure::failed("can't open the database file"));
    auto file = platform::RandomAccessFile::open(database, platform::RandomAccessFile::Access::ReadWrite);
    if (!file) return CursorChatDeletionError(CursorChatDeletionFailure::failed("can't open the database file"));
    const auto figures = file->figures();
    // An unknown size is passed as 0, which only turns off the timed progress of quick_check.
    return freePagesReleaseLocked(database, *file, figures ? figures->size : 0, isInUse, onProgress);
}

// Walks the chain of trunk pages, collects the leaf pages they list and punches only those. The
// whole list is validated first, since a wrong page number would wipe live data. Returns how many
// allocated bytes the file lost.
platform::Result<std::int64_t, CursorChatDeletionError> CursorChatFreePages::punchFreePages(const platform::RandomAccessFile& file) {
    const auto unreadable = [] { return CursorChatDeletionError(CursorChatDeletionFailure::failed("can't read the database file")); };
    const auto badList = [] { return CursorChatDeletionError(CursorChatDeletionFailure::verificationFailed("free list")); };
    std::uint8_t header[100];
    auto read = file.readAt(header, sizeof header, 0);
    if (!read || *read != sizeof header) return unreadable();
    if (std::memcmp(header, "SQLite format 3\0", 16) != 0) {
        return CursorChatDeletionError(CursorChatDeletionFailure::verificationFailed("not a database"));
    }
    const std::uint32_t rawPageSize = (std::uint32_t{header[16]} << 8) | header[17];
    // 65536 doesn't fit in two bytes, so the format stores it as 1. Bytes 10 00 in hex give 4096.
    const std::uint32_t pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return badList();
    const std::uint32_t pageCount = freePagesBe32(header + 28);
    const std::uint32_t freeCount = freePagesBe32(header + 36);

    // Trunk pages hold the list itself, so they are kept apart and never punched.
    std::set<std::uint32_t> trunks;
    std::vector<std::uint32_t> leaves;
    std::vector<std::uint8_t> trunk(pageSize);
    for (std::uint32_t t = freePagesBe32(header + 32); t != 0; t = freePagesBe32(trunk.data())) {
        // Page 1 holds the header and can't be free. A trunk seen twice means the chain loops,
        // which would otherwise never end.
        if (t == 1 || t > pageCount || !trunks.insert(t).second) return badList();
        // Pages are numbered from 1: with 4096-byte pages, page 3 starts at 8192. The product is
        // taken in 64 bits because files can exceed 4 GB.
        auto page = file.readAt(trunk.data(), pageSize, static_cast<std::int64_t>(std::uint64_t{t - 1} * pageSize));
        if (!page || *page != pageSize) return unreadable();
        const std::uint32_t count = freePagesBe32(trunk.data() + 4);
        // A trunk has room for its next pointer, its count and then leaf numbers, so 1022 for a
        // 4096-byte page. The limit also keeps the reads below inside the buffer.
        if (count > pageSize / 4 - 2) return badList();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t leaf = freePagesBe32(trunk.data() + 8 + 4 * std::size_t{i});
            if (leaf < 2 || leaf > pageCount) return badList();
            leaves.push_back(leaf);
        }
    }
    std::vector<std::uint32_t> sorted = leaves;
    std::sort(sorted.begin(), sorted.end());
    // A page listed twice, or as both leaf and trunk, means the list can't be relied on.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return badList();
    for (const std::uint32_t leaf : sorted) {
        if (trunks.count(leaf) != 0) return badList();
    }
    // The header's count includes trunks: 2 trunks and 30 leaves must match a count of 32.
    if (trunks.size() + sorted.size() != freeCount) return badList();

    const auto before = file.figures();
    std::uint64_t blockSize = 4096;
    if (auto size = file.fileSystemBlockSize(); size && *size != 0) blockSize = *size;
    for (const CursorChatHole& hole : holes(std::move(sorted), pageSize, blockSize)) {
        // Holes made before a failure stay; they lie only in pages the free list gave up.
        if (!file.punchHole(hole.offset, hole.length)) {
            return CursorChatDeletionError(CursorChatDeletionFailure::failed("the free room couldn't be released"));
        }
    }
    if (!file.sync()) return CursorChatDeletionError(CursorChatDeletionFailure::failed("can't sync the database file"));
    const auto after = file.figures();
    const std::int64_t beforeBytes = before ? before->allocatedBytes : 0;
    const std::int64_t afterBytes = after ? after->allocatedBytes : 0;
    // Kept at zero or above, for instance when the first figure couldn't be read and counts as 0.
    return std::max<std::int64_t>(0, beforeBytes - afterBytes);
}

// Joins neighbouring pages into runs and shrinks each run to whole blocks. Joining matters when
// pages are smaller than blocks: with 1024-byte pages and 4096-byte blocks a single page fills no
// block, but pages 3 to 9 cover 2048 to 9216 and give one hole at 4096, 4096 bytes long.
std::vector<CursorChatHole> CursorChatFreePages::holes(std::vector<std::uint32_t> leaves, std::uint32_t pageSize,
                                                       std::uint64_t blockSize) {
    std::sort(leaves.begin(), leaves.end());
    std::vector<CursorChatHole> result;
    if (blockSize == 0) return result;
    for (std::size_t i = 0; i < leaves.size();) {
        std::size_t j = i + 1;
        while (j < leaves.size() && leaves[j] == leaves[j - 1] + 1) ++j;
        const std::uint64_t start = std::uint64_t{leaves[i] - 1} * pageSize;
        const std::uint64_t end = (std::uint64_t{leaves[i] - 1} + (j - i)) * pageSize;
        // The start is rounded up and the end down, so a hole never reaches into a neighbouring
        // page that is in use.
        const std::uint64_t low = (start + blockSize - 1) / blockSize * blockSize;
        const std::uint64_t high = end / blockSize * blockSize;
        if (low < high) result.push_back({static_cast<std::int64_t>(low), static_cast<std::int64_t>(high - low)});
        i = j;
    }
    return result;
}

// Takes the number from the first "rchar:" line, so "rchar: 1234" gives 1234. A missing line or a
// value that doesn't parse gives nothing, which freePagesProcessBytesRead turns into 0.
std::optional<std::int64_t> CursorChatFreePages::bytesReadFromProcIo(std::string_view text) {
    for (const std::string_view line : platform::splitNonEmpty(text, "\n")) {
        if (line.substr(0, 6) != "rchar:") continue;
        std::string_view value = line.substr(6);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        std::int64_t bytes = 0;
        if (platform::parseWholeNumber(value, bytes)) return bytes;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace sorvi::codingagents
