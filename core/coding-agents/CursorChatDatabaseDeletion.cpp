#include <algorithm>
#include <mutex>

#include "core/coding-agents/CursorChatAccessGate.h"
#include "core/coding-agents/CursorChatDatabase.h"
#include "core/coding-agents/CursorChatFreePages.h"
#include "core/coding-agents/SQLiteFile.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents {

namespace {

constexpr std::int64_t deletionFreeSpaceFloor = 511999999;  // at most this many free bytes stops
constexpr std::int64_t deletionBatchRows = 5000;
constexpr std::int64_t deletionLogLimit = 256000000;
constexpr std::size_t deletionHeaderGroup = 500;  // ids bound to one statement, well below SQLite's limit

// The rows of one conversation under one prefix: "prefix:id" and "prefix:id:<part>" where the
// part holds no ':'. The key interval alone would also take the rows of a conversation whose id
// extends this one ("c01:x" for "c01"), so every statement adds the exact-form condition.
struct DeletionKeyRange {
    std::string exact;  // prefix:id
    std::string lower;  // prefix:id:   (inclusive)
    std::string upper;  // prefix:id;   (exclusive; ';' follows ':')
};

// Appended to a condition on `key >= lower AND key < upper` with `lower` bound to ?N.
std::string ownRowCondition(int lowerParameter) {
    return " AND instr(substr(key, length(?" + std::to_string(lowerParameter) + ") + 1), ':') = 0";
}

std::int64_t deletionDiskBytes(const std::string& database) {
    // SQLite follows a link to the database, and keeps its log beside the file it reached:
    // measure that file, not the link.
    std::string file = platform::SafeFs::resolvedPath(database);
    if (file.empty()) file = database;
    std::int64_t bytes = 0;
    for (const std::string& path : {file, file + "-wal"}) {
        if (auto status = platform::lstatPath(path)) bytes += status->allocatedBytes;
    }
    return bytes;
}


// Runs a prepared statement again with `arguments`, to its end.
platform::Result<CursorChatDone, CursorChatFailure> runStatement(SQLiteStatement& statement, const std::vector<SqlArgument>& arguments) {
    if (auto bound = statement.rebind(arguments); !bound) return bound.error();
    for (;;) {
        auto step = statement.step();
        if (!step) return step.error();
        if (*step == SQLiteStatement::Step::Done) return CursorChatDone{};
    }
}

// Headers and state rows of every id in one transaction: they disappear together or not at all.
platform::Result<CursorChatDone, CursorChatDeletionError> deletionHeaders(const SQLiteFile& file, const std::set<std::string>& ids) {
    if (!file.run("BEGIN IMMEDIATE")) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
    auto inTransaction = [&]() -> platform::Result<CursorChatDone, CursorChatFailure> {
        // The header table has no index on the id: one statement per group of ids reads it once
        // for the whole group, not once for every id.
        std::vector<SqlArgument> group;
        const auto deleteGroup = [&]() -> platform::Result<CursorChatDone, CursorChatFailure> {
            if (group.empty()) return CursorChatDone{};
            std::string sql = "DELETE FROM composerHeaders WHERE composerId IN (?";
            for (std::size_t i = 1; i < group.size(); ++i) sql += ",?";
            auto done = file.run(sql + ")", group);
            group.clear();
            return done;
        };
        auto state = file.prepare("DELETE FROM cursorDiskKV WHERE key = ?1");
        if (!state) return state.error();
        for (const std::string& id : ids) {
            group.emplace_back(id);
            if (group.size() == deletionHeaderGroup) {
                if (auto done = deleteGroup(); !done) return done.error();
            }
            for (const std::string_view prefix : CursorChatDatabase::conversationStatePrefixes) {
                if (auto done = runStatement(*state, {std::string(prefix) + ":" + id}); !done) return done.error();
            }
        }
        if (auto done = deleteGroup(); !done) return done.error();
        return file.run("COMMIT");
    };
    if (auto done = inTransaction(); !done) {
        // The failure returned below is told; SQLite rolls back on close should this fail too.
        (void)file.run("ROLLBACK");
        return CursorChatDeletionError(done.error());
    }
    return CursorChatDone{};
}

// The rows of every range, in batches: each batch is one transaction of at most
// deletionBatchRows rows, taken from as many ranges (and conversations) as it holds, and free
// space is asked once before each. A stop between batches leaves every committed batch gone.
platform::Result<std::int64_t, CursorChatDeletionError> deletionRows(const std::set<std::string>& ids, const std::string& database,
                                                                     const std::function<std::int64_t(const std::string&)>& freeSpace,
                                                                     const std::function<void(CursorChatDeletionStage)>& onProgress) {
    const auto enoughRoom = [&] { return freeSpace(database) > deletionFreeSpaceFloor; };
    if (!enoughRoom()) return CursorChatDeletionError(CursorChatDeletionFailure::lowSpace());
    auto file = SQLiteFile::openReadWrite(database);
    if (!file) return CursorChatDeletionError(file.error());
    if (auto done = file->run("PRAGMA secure_delete = OFF"); !done) return CursorChatDeletionError(done.error());

    // In key order, so that consecutive statements read neighbouring pages. Prefixes in order
    // and ids in order (a std::set iterates in ascending byte order) give key order already
    // unless one prefix begins another; only then is the list sorted.
    auto prefixes = CursorChatDatabase::rangedKeyPrefixes;
    std::sort(prefixes.begin(), prefixes.end());
    std::vector<DeletionKeyRange> ranges;
    ranges.reserve(prefixes.size() * ids.size());
    for (const std::string_view prefix : prefixes) {
        for (const std::string& id : ids) {
            std::string exact = std::string(prefix) + ":" + id;
            std::string lower = exact + ":";
            std::string upper = exact + ";";
            ranges.push_back({std::move(exact), std::move(lower), std::move(upper)});
        }
    }
    const auto byKey = [](const DeletionKeyRange& a, const DeletionKeyRange& b) { return a.exact < b.exact; };
    if (!std::is_sorted(ranges.begin(), ranges.end(), byKey)) std::sort(ranges.begin(), ranges.end(), byKey);

    // The rows of a range: the exact key and the own rows of the interval, found in one walk of
    // the key index from the exact key to the range's end (keys between them, "prefix:id0" of a
    // longer id, are walked but never counted).
    const std::string own = "(key = ?1 OR (key >= ?2" + ownRowCondition(2) + "))";
    auto counting = file->prepare("SELECT count(*) FROM cursorDiskKV WHERE key >= ?1 AND key < ?3 AND " + own);
    if (!counting) return CursorChatDeletionError(counting.error());
    const auto rowsOf = [&](const DeletionKeyRange& range) -> platform::Result<std::int64_t, CursorChatFailure> {
        if (auto bound = counting->rebind({range.exact, range.lower, range.upper}); !bound) return bound.error();
        auto step = counting->step();
        if (!step) return step.error();
        const std::int64_t rows = *step == SQLiteStatement::Step::Row ? counting->int64(0) : 0;
        counting->reset();  // no read left open across the writes
        return rows;
    };
    // One read transaction for all the counts: each statement on its own would take and drop
    // the database's locks again.
    const auto rowsLeft = [&]() -> platform::Result<std::int64_t, CursorChatFailure> {
        if (auto begun = file->run("BEGIN"); !begun) return begun.error();
        std::int64_t rows = 0;
        for (const DeletionKeyRange& range : ranges) {
            auto count = rowsOf(range);
            if (!count) {
                // The failure returned below is told; SQLite rolls back on close should this fail too.
                // The failure returned below is told; SQLite rolls back on close should this fail too.
            (void)file->run("ROLLBACK");
                return count.error();
            }
            rows += *count;
        }
        if (auto ended = file->run("COMMIT"); !ended) return ended.error();
        return rows;
    };
    if (auto headers = deletionHeaders(*file, ids); !headers) return headers.error();

    // The rows of a range deleted in one statement and the same walk as the count: every range
    // costs one statement, and one that is empty (most prefixes of most conversations) only a
    // look into the index. A batch takes at most ?4 rows: the walk stops before the first own
    // row past them (keys are unique). Bounding the walk so, rather than with "rowid IN (SELECT
    // … LIMIT)", spares SQLite a temporary table per statement, whose pages it allocated and
    // freed every time.
    auto rangeDelete = file->prepare("DELETE FROM cursorDiskKV WHERE key >= ?1 AND key < ifnull(\n"
                                     "(SELECT key FROM cursorDiskKV WHERE key >= ?1 AND key < ?3 AND " + own +
                                     " ORDER BY key LIMIT 1 OFFSET ?4), ?3)\nAND " + own);
    if (!rangeDelete) return CursorChatDeletionError(rangeDelete.error());

    // Progress counts ranges, not rows: counting every range's rows first would cost as much as
    // the final count below, for a finer bar only.
    std::int64_t removed = 0;
    std::size_t next = 0;
    while (next < ranges.size()) {
        if (!enoughRoom()) return CursorChatDeletionError(CursorChatDeletionFailure::lowSpace());
        if (!file->run("BEGIN IMMEDIATE")) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
        std::int64_t inBatch = 0;
        auto batch = [&]() -> platform::Result<CursorChatDone, CursorChatFailure> {
            while (next < ranges.size() && inBatch < deletionBatchRows) {
                const DeletionKeyRange& range = ranges[next];
                const std::int64_t room = deletionBatchRows - inBatch;
                if (auto done = runStatement(*rangeDelete, {range.exact, range.lower, range.upper, room}); !done) return done.error();
                const std::int64_t part = file->changes();
                inBatch += part;
                if (part < room) ++next;  // the range is empty now; else it goes on in the next batch
            }
            return file->run("COMMIT");
        };
        if (auto done = batch(); !done) {
            (void)file->run("ROLLBACK");
            return CursorChatDeletionError(done.error());
        }
        removed += inBatch;
        if (auto log = platform::lstatPath(database + "-wal"); log && log->logicalBytes > deletionLogLimit) {
            if (auto done = file->run("PRAGMA wal_checkpoint(TRUNCATE)"); !done) return CursorChatDeletionError(done.error());
        }
        if (onProgress) {
            onProgress(CursorChatDeletionStage::deleting(static_cast<double>(next) / static_cast<double>(ranges.size())));
        }
    }

    auto left = rowsLeft();
    if (!left) return CursorChatDeletionError(left.error());
    if (*left != 0) {
        for (const DeletionKeyRange& range : ranges) {
            auto rows = rowsOf(range);
            if (rows && *rows != 0) {
                return CursorChatDeletionError(
                    CursorChatDeletionFailure::verificationFailed(std::to_string(*rows) + " items left of " + range.exact));
            }
        }
        return CursorChatDeletionError(CursorChatDeletionFailure::verificationFailed(std::to_string(*left) + " items left"));
    }
    return removed;
}

CursorChatDeletionError deletionReleaseError(const CursorChatDeletionError& error) {
    if (const auto* failure = std::get_if<CursorChatDeletionFailure>(&error)) {
        switch (failure->kind()) {
        case CursorChatDeletionFailure::Kind::Failed:
            return CursorChatDeletionFailure::notReleased(failure->detail());
        // A file that fails its check after the rows went is a fault of its own, not lost room:
        // it is reported as the check's failure, and nothing was punched (the check comes first).
        case CursorChatDeletionFailure::Kind::VerificationFailed:
        case CursorChatDeletionFailure::Kind::InUse:
            return *failure;
        default:
            break;
        }
    }
    return CursorChatDeletionFailure::notReleased(errorDescription(error));
}

}  // namespace

platform::Result<CursorChatDeletionResult, CursorChatDeletionError> CursorChatDatabase::deleteConversations(
    const std::string& given, const std::set<std::string>& ids, const CursorChatDeletionHooks& hooks) {
    // The writer opens absolute paths only, and the free space is asked of the file's own folder.
    const std::string database = absolutePath(given);
    // Without a way to ask, the file counts as in use.
    if (!hooks.isInUse || hooks.isInUse()) return CursorChatDeletionError(CursorChatDeletionFailure::inUse());
    const std::unique_lock gate(CursorChatAccessGate::mutex());
    const std::int64_t before = deletionDiskBytes(database);
    if (hooks.onProgress) hooks.onProgress(CursorChatDeletionStage::deleting(0.0));
    if (auto settled = CursorChatFreePages::checkpointLog(database); !settled) return settled.error();
    const std::function<std::int64_t(const std::string&)> freeSpace =
        hooks.freeSpace ? hooks.freeSpace : [](const std::string& path) { return volumeFreeSpace(path); };
    auto removedItems = deletionRows(ids, database, freeSpace, hooks.onProgress);
    if (!removedItems) return removedItems.error();
    if (hooks.onProgress) hooks.onProgress(CursorChatDeletionStage::checking(0.0));
    if (auto released = CursorChatFreePages::release(database, hooks.isInUse, hooks.onProgress); !released) {
        return deletionReleaseError(released.error());
    }
    const std::int64_t after = deletionDiskBytes(database);
    return CursorChatDeletionResult{static_cast<std::int64_t>(ids.size()), *removedItems, std::max<std::int64_t>(0, before - after)};
}

}  // namespace sorvi::codingagents
