/*
 * Keeps the rows of a folder walk in an SQLite index on disk and in a live view in memory, and
 * answers what lies in one folder from either. begin clears the live view and opens a locked
 * staging file; the session's append fills it, and finish adds indexes and totals and renames it
 * to current.sqlite, while cancel discards it. ingest and completeLive fill the live view. One
 * store mutex, shared with the sessions through State, covers the live view and this process's
 * reads, edits and replacement of the current index.
 */
#include "core/worker-client/AnalysisIndexStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string_view>

#include "core/worker-client/WalkedRecord.h"
#include "platform/Random.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::workerclient {

namespace {

// Caps the child list and the large-file list separately, so one report holds up to 160 entries.
// fileAnswer also uses it to estimate how many rows a query plan reads.
constexpr int kQueryLimit = 80;
constexpr int kBeginAttempts = 8;

// Indexed by the numeric value of AnalysisIndexError, so the order has to follow the enumerators.
// analysisIndexErrorOf searches the same table in the other direction.
constexpr const char* kErrorNames[] = {"openFailed", "writeFailed", "sessionFinished", "unsafeDirectory"};

// The slash keeps siblings apart: "/a/" does not match "/ab", which the bare "/a" would. The root
// already ends in a slash and stays "/", since "//" would match no stored path.
std::string directoryPrefix(const std::string& path) { return path.ends_with('/') ? path : path + "/"; }

// The first path past every path that starts with `prefix` (which ends with '/'): paths compare
// bytewise and '0' is the byte after '/', so the paths below a folder are [folder/, folder0).
std::string pastPrefix(const std::string& prefix) {
    std::string past = prefix;
    // "/a/b/" becomes "/a/b0". "/a/b/c" falls between the two, while "/a/b-x" sorts before the
    // range and "/a/b0" itself lies just outside it.
    past.back() = static_cast<char>('/' + 1);
    return past;
}

bool sameFile(int fd, const std::string& path) {
    // Compares the open file with whatever the name refers to now. lstat looks at the name itself,
    // so a symbolic link put in its place does not pass for its target; a name that is gone, or a
    // failed call, counts as a mismatch.
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Removes the database and the side files SQLite may have left next to it; a missing one is
// ignored. The lock file is left out on purpose: callers release it afterwards, so the lock still
// covers the files while they are being deleted.
void removeStagingFiles(const std::string& staging) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        (void)::unlink((staging + suffix).c_str());
    }
}

// Outcome of trying to claim the lock file of an abandoned staging file.
enum class Claim { NoLockFile, Owned, Free };

// Opens `lockPath` without creating it and tries its lock. A free lock is held (in `fd`) only
// while its identity still matches the path, so a session that is starting is never robbed.
Claim claimLock(const std::string& lockPath, int& fd) {
    fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Only a missing lock file shows that nobody holds it. Any other failure, such as a link
        // refused by O_NOFOLLOW or a denied permission, is read as owned, which leaves the staging
        // file alone.
        return errno == ENOENT ? Claim::NoLockFile : Claim::Owned;
    }
    // The lock is taken first and the identity compared second: between open and flock another
    // process may have unlinked the file, and a lock on a nameless file protects nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, lockPath)) {
        ::close(fd);
        fd = -1;
        return Claim::Owned;
    }
    return Claim::Free;
}

// Works in two passes over one listing. The first deletes staging databases whose session has
// ended, the second deletes side and lock files whose database no longer exists. A held lock stops
// both, and since flock works between processes, sessions of other processes are respected too.
void sweepAbandonedStagingFiles(const std::string& directory) {
    // A folder that cannot be listed gives no names, and the sweep then does nothing.
    const std::vector<std::string> names =
        platform::listDirectoryNames(directory, /*followLink=*/true).valueOr(std::vector<std::string>{});
    for (const std::string& name : names) {
        if (!name.starts_with("staging-") || !name.ends_with(".sqlite")) continue;
        const std::string staging = directory + "/" + name;
        int fd = -1;
        const Claim claim = claimLock(staging + ".lock", fd);
        if (claim == Claim::Owned) continue;
        removeStagingFiles(staging);
        // The lock file is unlinked while its lock is still held. A process that had already
        // opened it can then lock only a nameless file, which its sameFile check detects.
        if (claim == Claim::Free) {
            (void)::unlink((staging + ".lock").c_str());
            ::close(fd);
        }
    }
    for (const std::string& name : names) {
        if (name.ends_with(".sqlite")) continue;
        const std::string item = directory + "/" + name;
        std::string base = item;
        // "staging-x.sqlite-wal" and "staging-x.sqlite.lock" both lead back to "staging-x.sqlite".
        // A file with none of these endings remains its own base, is found to exist and is
        // skipped.
        for (std::string_view suffix : {"-journal", "-wal", "-shm", ".lock"}) {
            if (base.ends_with(suffix)) base.resize(base.size() - suffix.size());
        }
        if (platform::pathExists(base)) continue;
        int fd = -1;
        // A session creates its lock file before its database, so a lock without a database may
        // belong to one that is just starting. The claim tells that case from a leftover.
        const Claim claim = claimLock(base + ".lock", fd);
        if (claim == Claim::Owned) continue;
        (void)::unlink(item.c_str());
        if (fd >= 0) ::close(fd);
    }
}

// Accepts a null handle and reports it as failure, so callers can chain calls with && and need no
// separate check for a missing connection.
bool exec(sqlite3* db, const char* sql) {
    return db != nullptr && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Owns one prepared statement. A failed prepare, for instance because a column does not exist,
// leaves it null, and the boolean test has to come before binding or stepping. Callers also use
// that test to find out what an older index supports.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    Statement(sqlite3* db, const std::string& sql) : Statement(db, sql.c_str()) {}
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }
    void bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as the
        // result of pastPrefix may be bound.
        sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(m_statement, index, value); }
    void reset() {
        // sqlite3_reset alone keeps the old bindings. Clearing them sets each parameter to NULL,
        // which append relies on: a record without a known identity binds nothing to the last
        // three parameters and would otherwise inherit those of the row before it.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    std::optional<std::string> text(int column) const {
        const auto* bytes = sqlite3_column_text(m_statement, column);
        // NULL becomes nullopt, while empty text stays an empty string. The byte count is asked
        // for after the text, so it is the length of the UTF-8 form just fetched.
        if (bytes == nullptr) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Closes its handle at scope end. A null handle is accepted, and sqlite3_close_v2 puts the real
// closing off until remaining statements are finalized.
struct Database {
    sqlite3* db = nullptr;
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() { sqlite3_close_v2(db); }
};

// Opens an existing index file; nothing when it cannot be opened.
bool openExisting(Database& database, const std::string& path, int flags) {
    if (::access(path.c_str(), R_OK) != 0) return false;
    // SQLite usually hands out a handle even when opening fails, and that handle has to be closed
    // as well. It is then set to null, so the destructor does not close it twice.
    if (sqlite3_open_v2(path.c_str(), &database.db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(database.db);
        database.db = nullptr;
        return false;
    }
    return true;
}

// The columns readEntries reads. An index written before the walk's device and inode were kept
// has no such columns, nor one written before the walk's mount was: its entries read without
// them, shown but never removed (WalkedRecordMembers::identity, scan::identitySinceWalk).
std::string entryColumns(sqlite3* db) {
    // Preparing is enough for the test, because SQLite resolves column names at that point and
    // fails on an unknown one; the probe is not stepped and reads no row.
    const auto has = [db](const char* query) {
        sqlite3_stmt* probe = nullptr;
        const bool found = sqlite3_prepare_v2(db, query, -1, &probe, nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
        return found;
    };
    // Each variant yields seven columns in the same order, with NULL in place of the absent ones,
    // so readEntries can use fixed column numbers for old and new indexes.
    if (!has("SELECT device, inode FROM entries LIMIT 0")) return "name, path, size, is_directory, NULL, NULL, NULL";
    if (!has("SELECT mount FROM entries LIMIT 0")) return "name, path, size, is_directory, device, inode, NULL";
    return "name, path, size, is_directory, device, inode, mount";
}

// The walked record (device, inode, mount) stored as the bits of signed integers; NULL: absent.
scan::WalkedIdentity walkedAsAt(const Statement& statement, int column) {
    const auto member = [&](int at) -> std::optional<std::uint64_t> {
        if (sqlite3_column_type(statement.get(), at) == SQLITE_NULL) return std::nullopt;
        // The cast keeps all 64 bits: an inode of 2^64 - 1 is stored as -1 and comes back as 2^64
        // - 1.
        return static_cast<std::uint64_t>(sqlite3_column_int64(statement.get(), at));
    };
    return WalkedRecordMembers{member(column), member(column + 1), member(column + 2)}.identity();
}

// Expects the columns in the order of entryColumns. An unprepared statement gives an empty list, a
// row without a name or path is skipped, and stepping stops at the first result that is not a row.
std::vector<AnalysisReport::Entry> readEntries(Statement& statement) {
    std::vector<AnalysisReport::Entry> entries;
    if (!statement) return entries;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        auto name = statement.text(0);
        auto path = statement.text(1);
        if (!name || !path) continue;
        entries.push_back({std::move(name), std::move(path), sqlite3_column_int64(statement.get(), 2),
                           sqlite3_column_int64(statement.get(), 3) == 1, walkedAsAt(statement, 4)});
    }
    return entries;
}

}  // namespace

platform::Error makeAnalysisIndexError(AnalysisIndexError error) {
    platform::Error out;
    out.operation = kErrorNames[static_cast<int>(error)];
    return out;
}

std::optional<AnalysisIndexError> analysisIndexErrorOf(const platform::Error& error) {
    for (int i = 0; i < 4; ++i) {
        // The code has to be 0 as well, so a system failure with an errno is not taken for an
        // index error even if its operation text matches.
        if (error.code == 0 && error.operation == kErrorNames[i]) return static_cast<AnalysisIndexError>(i);
    }
    return std::nullopt;
}

// What the copies of a store and its sessions share. The shared pointer keeps it alive for a
// session that outlives its store. fileAnswer, liveAnswer and resetLiveLocked do not lock, so
// their callers must hold the mutex.
struct AnalysisIndexStore::State {
    explicit State(std::string folder) : directory(std::move(folder)) {
        // The C/POSIX locale maps to ICU's en_US_POSIX, whose collation orders every capital
        // before every small letter at the primary level, so no strength makes it ignore case;
        // the root collation stands in for it.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(locale, status));
        // Without a collator the store still works: nameBefore then compares names by bytes.
        if (U_FAILURE(status)) {
            collator.reset();
        } else {
            // Secondary strength ignores case but not accents: "Resume" and "resume" compare
            // equal, while "résumé" differs from both.
            collator->setStrength(icu::Collator::SECONDARY);
        }
    }

    // Name order for equal sizes in the live view: locale-aware and case-insensitive.
    bool nameBefore(const std::string& a, const std::string& b) const {
        if (collator) {
            UErrorCode status = U_ZERO_ERROR;
            const auto result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
            // Names the collator calls equal fall through to the byte comparison. "A" and "a" thus
            // get a fixed order, "A" first, and rows of equal size do not change places between
            // two answers.
            if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS;
        }
        return a < b;
    }

    void resetLiveLocked(std::string root, std::optional<scan::WalkStart> walkStart) {
        liveRootPath = std::move(root);
        liveWalkStart = walkStart;
        liveCompleted = false;
        liveTotalSize = 0;
        liveTotalFiles = 0;
        // Cleared before liveByPath, because its inner keys are views into the paths stored there
        // and its values point at those rows.
        liveChildren.clear();
        liveByPath.clear();
    }

    std::optional<AnalysisReport> fileAnswer(const std::string& path) const;
    std::optional<AnalysisReport> liveAnswer(const std::string& path) const;
    std::string currentPath() const { return directory + "/current.sqlite"; }

    const std::string directory;
    std::unique_ptr<icu::Collator> collator;
    mutable std::mutex mutex;
    std::optional<std::string> liveRootPath;
    std::optional<scan::WalkStart> liveWalkStart;
    bool liveCompleted = false;
    std::int64_t liveTotalSize = 0;
    std::int64_t liveTotalFiles = 0;
    // The live view holds each row once, by path; the rows of a folder are found through
    // `liveChildren`, which points at them (its keys are views of the paths held here, so its
    // entries go before the rows they point at).
    struct LiveRow {
        std::string name;
        std::int64_t size = 0;
        std::int64_t fileCount = 0;
        bool isDirectory = false;
        scan::WalkedIdentity walkedAs{};
    };
    using LiveNode = std::pair<const std::string, LiveRow>;
    // A std::map keeps its nodes in place when others are inserted or erased, and the pointers and
    // views in liveChildren depend on that. Its byte order also puts the paths below one folder
    // next to each other, which liveAnswer uses.
    std::map<std::string, LiveRow> liveByPath;
    // Outer key: the parent path. Inner key: the child's path, so a child ingested again under the
    // same parent replaces its entry instead of being listed twice.
    std::map<std::string, std::map<std::string_view, const LiveNode*>> liveChildren;
};

// Owns the staging database handle. Closing it with a transaction still open rolls that
// transaction back. sqlite3_close_v2 matters in finish, where a failure closes the connection
// while the update statement still exists.
struct AnalysisIndexSession::Connection {
    sqlite3* db = nullptr;
    explicit Connection(sqlite3* handle) : db(handle) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db); }
};

// The staging file's lock: an exclusive flock held for the session's life. Releasing unlinks
// the lock file; destruction without release only closes it.
struct AnalysisIndexSession::StagingLock {
    std::string path;
    int descriptor = -1;
    StagingLock(std::string lockPath, int fd) : path(std::move(lockPath)), descriptor(fd) {}
    StagingLock(const StagingLock&) = delete;
    StagingLock& operator=(const StagingLock&) = delete;
    ~StagingLock() {
        if (descriptor >= 0) ::close(descriptor);
    }
    void release() {
        // A second call does nothing. The name goes before the descriptor is closed, so no other
        // process can take the lock under a name that is about to vanish.
        if (descriptor < 0) return;
        (void)::unlink(path.c_str());
        ::close(descriptor);
        descriptor = -1;
    }
};

AnalysisIndexStore::AnalysisIndexStore(std::string directory)
    : m_state(std::make_shared<State>(platform::standardizePath(directory))) {}

AnalysisIndexStore AnalysisIndexStore::live() {
    // Built once, on first use. The caller gets a copy that points at the same State, so users of
    // live() within the process share one live view and one mutex.
    static const AnalysisIndexStore store = [] {
        auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
        // Without a home folder there is no private place: the store stays unusable (begin fails).
        return AnalysisIndexStore(folders ? folders->caches() + "/AnalysisIndex" : std::string());
    }();
    return store;
}

const std::string& AnalysisIndexStore::directory() const { return m_state->directory; }

std::string AnalysisIndexStore::currentIndexPath() const { return m_state->currentPath(); }

platform::Result<std::unique_ptr<AnalysisIndexSession>> AnalysisIndexStore::begin(std::string_view rootPath,
                                                                                std::optional<scan::WalkStart> walkStart) {
    State& state = *m_state;
    // Settled once at the start, so the live view, the metadata row and the session carry the same
    // walk start.
    const scan::WalkStart started = walkStart ? *walkStart : scan::WalkStart::now();
    if (state.directory.empty()) {
        return platform::Error{EINVAL, "analysis index", "", "no private caches folder"};
    }
    if (auto prepared = platform::ensurePrivateDirectory(state.directory); !prepared) {
        // ELOOP, the error for a symbolic link where a folder is expected, gets its own index
        // error; other failures pass through with their code.
        if (prepared.error().code == ELOOP) return makeAnalysisIndexError(AnalysisIndexError::UnsafeDirectory);
        return prepared.error();
    }
    sweepAbandonedStagingFiles(state.directory);
    const std::string root = standardizedIndexPath(rootPath);
    {
        // The mutex is held for the reset alone. The live view now belongs to the new root, even
        // if a later step of begin fails and no session comes of it.
        std::lock_guard guard(state.mutex);
        state.resetLiveLocked(root, started);
    }

    std::string staging;
    std::unique_ptr<AnalysisIndexSession::StagingLock> lock;
    // The lock is taken before the database is created, so a sweep elsewhere cannot find the new
    // staging file without a held lock. Each attempt uses a fresh UUID; a failure to open the lock
    // file ends the loop at once, since another name would not help.
    for (int attempt = 0; attempt < kBeginAttempts && !lock; ++attempt) {
        staging = state.directory + "/staging-" + platform::makeUuid(platform::UuidLetters::Lower) + ".sqlite";
        const std::string lockPath = staging + ".lock";
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return makeAnalysisIndexError(AnalysisIndexError::OpenFailed);
        // A sweep in another process may have removed the file between our open and our lock;
        // then we hold a lock on nothing and try again under a new name.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, lockPath)) {
            ::close(fd);
            continue;
        }
        lock = std::make_unique<AnalysisIndexSession::StagingLock>(lockPath, fd);
    }
    if (!lock) return makeAnalysisIndexError(AnalysisIndexError::OpenFailed);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(staging.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        removeStagingFiles(staging);
        lock->release();
        return makeAnalysisIndexError(AnalysisIndexError::OpenFailed);
    }
    auto connection = std::make_unique<AnalysisIndexSession::Connection>(db);
    // The negative cache size is in KiB, so the cache takes about 8 MiB. Spilling lets changed
    // pages go to disk before the commit, which bounds memory during one large transaction.
    // synchronous is set first because SQLite refuses to change it inside a transaction. The
    // transaction begun last stays open when begin returns.
    bool ok = exec(db, "PRAGMA synchronous=NORMAL") && exec(db, "PRAGMA cache_size=-8192") &&
              exec(db, "PRAGMA cache_spill=ON") &&
              exec(db,
                   "CREATE TABLE metadata (root_path TEXT NOT NULL, total_size INTEGER NOT NULL DEFAULT 0, "
                   "total_files INTEGER NOT NULL DEFAULT 0, partial INTEGER NOT NULL DEFAULT 0, completed_at REAL "
                   "NOT NULL DEFAULT 0, walk_started_at INTEGER)") &&
              exec(db,
                   "CREATE TABLE entries (path TEXT PRIMARY KEY, parent_path TEXT NOT NULL, name TEXT NOT NULL, "
                   "size INTEGER NOT NULL, is_directory INTEGER NOT NULL, file_count INTEGER NOT NULL DEFAULT 0, "
                   "device INTEGER, inode INTEGER, mount INTEGER)") &&
              exec(db, "BEGIN IMMEDIATE");
    if (ok) {
        // Writes the single metadata row; finish later updates it without a WHERE clause, and
        // readers fetch it with LIMIT 1. The inner scope finalizes the statement before a failure
        // closes the connection.
        Statement insert(db, "INSERT INTO metadata(root_path, walk_started_at) VALUES (?, ?)");
        ok = static_cast<bool>(insert);
        if (ok) {
            insert.bind(1, root);
            insert.bind(2, started.nanoseconds);
            ok = sqlite3_step(insert.get()) == SQLITE_DONE;
        }
    }
    if (!ok) {
        // The order counts: close the connection, delete its files, then give up the lock.
        // Releasing the lock earlier would leave the files looking abandoned while still in use.
        connection.reset();
        removeStagingFiles(staging);
        lock->release();
        return makeAnalysisIndexError(AnalysisIndexError::WriteFailed);
    }
    return std::unique_ptr<AnalysisIndexSession>(
        new AnalysisIndexSession(m_state, root, staging, started, std::move(lock), std::move(connection)));
}

scan::WalkStart AnalysisIndexStore::resetLive(std::string_view rootPath, std::optional<scan::WalkStart> walkStart) {
    const scan::WalkStart started = walkStart ? *walkStart : scan::WalkStart::now();
    std::lock_guard guard(m_state->mutex);
    m_state->resetLiveLocked(standardizedIndexPath(rootPath), started);
    return started;
}

void AnalysisIndexStore::ingest(const std::vector<AnalysisIndexRecord>& records) {
    if (records.empty()) return;
    std::lock_guard guard(m_state->mutex);
    for (const auto& record : records) {
        // For a path already present, the node and its key stay and only the values change, so
        // pointers held in liveChildren remain valid and show the new values.
        const auto row = m_state->liveByPath
                             .insert_or_assign(record.path, State::LiveRow{record.name, record.size, record.fileCount,
                                                                           record.isDirectory, record.walkedAs})
                             .first;
        // The key must be a view of the path stored in the map. A view of record.path would dangle
        // once the caller's records are gone.
        m_state->liveChildren[record.parentPath].insert_or_assign(std::string_view(row->first), &*row);
    }
}

void AnalysisIndexStore::completeLive(std::int64_t totalSize, std::int64_t totalFiles) {
    std::lock_guard guard(m_state->mutex);
    // Tells an empty root from one whose rows have not arrived yet: from here on liveAnswer
    // reports the root even without children.
    m_state->liveCompleted = true;
    m_state->liveTotalSize = std::max<std::int64_t>(totalSize, 0);
    m_state->liveTotalFiles = std::max<std::int64_t>(totalFiles, 0);
}

std::optional<AnalysisReport> AnalysisIndexStore::State::fileAnswer(const std::string& path) const {
    // A new connection for each answer, since finish may have replaced the file since the last
    // one.
    Database database;
    if (!openExisting(database, currentPath(), SQLITE_OPEN_READONLY)) return std::nullopt;
    Statement metadata(database.db, "SELECT root_path, total_size, total_files FROM metadata LIMIT 1");
    // The statement stays on this row until the function ends; the totals are read from it further
    // down.
    if (!metadata || sqlite3_step(metadata.get()) != SQLITE_ROW) return std::nullopt;
    const auto root = metadata.text(0);
    // A path outside the indexed root has no answer here, which leaves snapshot to try the live
    // view.
    if (!root || !platform::isWithin(path, *root)) return std::nullopt;

    const std::string columns = entryColumns(database.db);
    // NOCASE folds only the ASCII letters, so names of equally large rows may come in another
    // order here than in the live view, which uses the locale.
    Statement children(database.db, "SELECT " + columns +
                                        " FROM entries WHERE parent_path = ? ORDER BY size DESC, name COLLATE NOCASE LIMIT ?");
    if (children) {
        children.bind(1, path);
        children.bind(2, std::int64_t{kQueryLimit});
    }
    auto entries = readEntries(children);

    std::int64_t totalSize = 0;
    std::int64_t totalFiles = 0;
    // The root takes its totals from the metadata row, any other folder from its own row. A path
    // with neither stays not found and is settled after both lists are read.
    bool found = path == *root;
    if (found) {
        totalSize = sqlite3_column_int64(metadata.get(), 1);
        totalFiles = sqlite3_column_int64(metadata.get(), 2);
    } else {
        Statement directoryRow(database.db, "SELECT size, file_count FROM entries WHERE path = ? AND is_directory = 1");
        if (directoryRow) {
            directoryRow.bind(1, path);
            if (sqlite3_step(directoryRow.get()) == SQLITE_ROW) {
                found = true;
                totalSize = sqlite3_column_int64(directoryRow.get(), 0);
                totalFiles = sqlite3_column_int64(directoryRow.get(), 1);
            }
        }
    }

    // The files below the folder are the rows whose path lies in [folder/, folder0). Two plans
    // give the same rows: walking the index's size order until enough of them fall in the range
    // reads about kQueryLimit * allFiles / folderFiles rows; sorting the range reads folderFiles
    // rows. A large folder (the root, a top folder) takes the walk, any other folder the range;
    // the unary plus keeps SQLite from using the index the chosen plan does not want.
    const std::string prefix = directoryPrefix(path);
    const std::int64_t allFiles = sqlite3_column_int64(metadata.get(), 2);
    // With 1,000,000 files in all, the switch lies at 8,945 files in the folder, since 8,945
    // squared just exceeds 80 * 1,000,000. A folder of 10,000 files would read about 8,000 rows by
    // the walk against 10,000 by the range; one of 5,000 about 16,000 against 5,000. The products
    // are doubles because squaring a large count could overflow 64 bits.
    const bool walkSizeOrder = found && totalFiles > 0 && allFiles > 0 &&
                               static_cast<double>(totalFiles) * static_cast<double>(totalFiles) >=
                                   static_cast<double>(kQueryLimit) * static_cast<double>(allFiles);
    // The walk follows the entries_kind_size index that finish creates; the range uses the index
    // SQLite keeps for the primary key, path. Both queries take the same three parameters, so the
    // binding below serves either.
    Statement files(database.db,
                    "SELECT " + columns +
                        (walkSizeOrder ? " FROM entries WHERE is_directory = 0 AND "
                                         "+path >= ? AND +path < ? ORDER BY size DESC, name COLLATE NOCASE LIMIT ?"
                                       : " FROM entries WHERE +is_directory = 0 AND "
                                         "path >= ? AND path < ? ORDER BY size DESC, name COLLATE NOCASE LIMIT ?"));
    if (files) {
        files.bind(1, prefix);
        files.bind(2, pastPrefix(prefix));
        files.bind(3, std::int64_t{kQueryLimit});
    }
    auto largeFiles = readEntries(files);

    if (!found) {
        // No row for the path and nothing below it means the folder is unknown. A known folder
        // that is empty gets a report with empty lists instead.
        if (entries.empty() && largeFiles.empty()) return std::nullopt;
        // With no stored totals, they are derived from the rows listed: children of 5 MiB and 3
        // MiB give 8 MiB, and the file count is the number of large files found, at most 80.
        for (const auto& entry : entries) totalSize += entry.size.value_or(0);
        totalFiles = static_cast<std::int64_t>(largeFiles.size());
    }
    AnalysisReport report{path, false, std::move(entries), std::move(largeFiles), totalSize, totalFiles};
    // An index written before its walk's start was kept has none: its entries can be shown, never removed.
    Statement started(database.db, "SELECT walk_started_at FROM metadata WHERE walk_started_at IS NOT NULL LIMIT 1");
    // If the column does not exist the prepare fails, and if it is NULL no row comes back; in both
    // cases walkStartedAt is left unset.
    if (started && sqlite3_step(started.get()) == SQLITE_ROW) {
        report.walkStartedAt = scan::WalkStart{sqlite3_column_int64(started.get(), 0)};
    }
    return report;
}

std::optional<AnalysisReport> AnalysisIndexStore::State::liveAnswer(const std::string& path) const {
    // There is no root before the first walk or after removeAll, and then there is no answer.
    if (!liveRootPath || !platform::isWithin(path, *liveRootPath)) return std::nullopt;
    const auto order = [&](const LiveNode* a, const LiveNode* b) {
        if (a->second.size != b->second.size) return a->second.size > b->second.size;
        return nameBefore(a->second.name, b->second.name);
    };
    const auto firstEntries = [&](std::vector<const LiveNode*> records) {
        // Sorted before the cut, so the rows kept are the largest ones, not the first ones by
        // path.
        std::sort(records.begin(), records.end(), order);
        if (records.size() > static_cast<std::size_t>(kQueryLimit)) records.resize(kQueryLimit);
        std::vector<AnalysisReport::Entry> out;
        out.reserve(records.size());
        for (const LiveNode* record : records) {
            out.push_back({record->second.name, record->first, record->second.size, record->second.isDirectory,
                           record->second.walkedAs});
        }
        return out;
    };
    std::vector<const LiveNode*> children;
    if (const auto it = liveChildren.find(path); it != liveChildren.end()) {
        for (const auto& [childPath, record] : it->second) children.push_back(record);
    }
    std::vector<const LiveNode*> files;
    const std::string prefix = directoryPrefix(path);
    // lower_bound lands on the first path at or after "/a/", and those below the folder follow
    // without a gap. The loop can stop at the first path without the prefix, such as "/a0". The
    // folder "/a" itself sorts earlier and is not visited.
    for (auto it = liveByPath.lower_bound(prefix); it != liveByPath.end() && it->first.starts_with(prefix); ++it) {
        if (!it->second.isDirectory) files.push_back(&*it);
    }
    auto entries = firstEntries(std::move(children));
    auto largeFiles = firstEntries(std::move(files));

    std::int64_t totalSize = 0;
    std::int64_t totalFiles = 0;
    if (path == *liveRootPath) {
        // While the walk runs, a root without children yet gives no answer. Once children exist it
        // is answered, but with totals of 0 until completeLive sets them.
        if (!liveCompleted && entries.empty()) return std::nullopt;
        totalSize = liveTotalSize;
        totalFiles = liveTotalFiles;
    } else if (const auto it = liveByPath.find(path); it != liveByPath.end() && it->second.isDirectory) {
        totalSize = it->second.size;
        totalFiles = it->second.fileCount;
    } else {
        // A folder whose own row is not in the view, perhaps because its children were ingested
        // first, is described by what is known below it, in the same way as in fileAnswer.
        if (entries.empty() && largeFiles.empty()) return std::nullopt;
        for (const auto& entry : entries) totalSize += entry.size.value_or(0);
        totalFiles = static_cast<std::int64_t>(largeFiles.size());
    }
    AnalysisReport report{path, false, std::move(entries), std::move(largeFiles), totalSize, totalFiles};
    report.walkStartedAt = liveWalkStart;
    return report;
}

std::optional<AnalysisReport> AnalysisIndexStore::snapshot(std::string_view path) const {
    const std::string standardized = standardizedIndexPath(path);
    if (standardized.empty()) return std::nullopt;
    // Held over both lookups, so neither a promotion nor a removal in this process can come
    // between the file's answer and the live one.
    std::lock_guard guard(m_state->mutex);
    auto fromFile = m_state->fileAnswer(standardized);
    // The file wins whenever it lists children, even while a newer walk fills the live view. If it
    // knows the folder but lists none, a live answer with children is preferred, then the file's
    // empty one. If it does not know the folder, the live answer is returned whatever it holds.
    if (fromFile && !fromFile->entries.empty()) return fromFile;
    auto fromLive = m_state->liveAnswer(standardized);
    if (!fromFile) return fromLive;
    if (fromLive && !fromLive->entries.empty()) return fromLive;
    return fromFile;
}

std::optional<std::pair<AnalysisReport, std::chrono::system_clock::time_point>> AnalysisIndexStore::recentSnapshot(
    std::string_view path, std::chrono::seconds maxAge, std::chrono::system_clock::time_point now) const {
    const std::string standardized = standardizedIndexPath(path);
    if (standardized.empty()) return std::nullopt;
    std::lock_guard guard(m_state->mutex);
    double completedAt = 0;
    {
        // The scope closes this connection before fileAnswer opens its own. The mutex stays
        // locked, so finish in this process cannot swap the index in between.
        Database database;
        if (!openExisting(database, m_state->currentPath(), SQLITE_OPEN_READONLY)) return std::nullopt;
        Statement metadata(database.db, "SELECT root_path, partial, completed_at FROM metadata LIMIT 1");
        if (!metadata || sqlite3_step(metadata.get()) != SQLITE_ROW) return std::nullopt;
        // Only the root of the finished walk qualifies; a folder further down gets nothing,
        // although snapshot would answer for it. A partial walk is refused next for the same
        // purpose: the result stands for a whole, finished scan.
        if (metadata.text(0) != standardized) return std::nullopt;
        if (sqlite3_column_int64(metadata.get(), 1) != 0) return std::nullopt;
        completedAt = sqlite3_column_double(metadata.get(), 2);
    }
    const auto completed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(completedAt)));
    // The completion time is stored as a double: compare ages to the microsecond, so that an age
    // of exactly maxAge is not lost to rounding.
    const auto age = std::chrono::round<std::chrono::microseconds>(now - completed);
    // A negative age means the index was completed later than now, for example after the clock was
    // set back, and is refused. With a maxAge of 60 s, an age of exactly 60 s passes and one a
    // microsecond longer does not.
    if (age < std::chrono::microseconds::zero() || age > maxAge) return std::nullopt;
    auto report = m_state->fileAnswer(standardized);
    if (!report || report->entries.empty()) return std::nullopt;
    return std::make_pair(std::move(*report), completed);
}

void AnalysisIndexStore::remove(const std::set<std::string>& paths) {
    if (paths.empty()) return;
    State& state = *m_state;
    std::lock_guard guard(state.mutex);
    // Declared before the statements, so on any way out they are finalized first and the database
    // is closed last.
    Database database;
    std::optional<Statement> remove;
    std::optional<Statement> removed;
    std::optional<Statement> shrinkFolder;
    std::optional<Statement> shrinkTotals;
    // Without a usable index file the statements stay empty, and only the live view is changed.
    if (openExisting(database, state.currentPath(), SQLITE_OPEN_READWRITE)) {
        // A path range, so the path index finds the rows below a folder.
        remove.emplace(database.db, "DELETE FROM entries WHERE path = ? OR (path >= ? AND path < ?)");
        removed.emplace(database.db, "SELECT size, is_directory, file_count FROM entries WHERE path = ?");
        shrinkFolder.emplace(database.db,
                             "UPDATE entries SET size = MAX(0, size - ?), file_count = MAX(0, file_count - ?) "
                             "WHERE path = ? AND is_directory = 1");
        shrinkTotals.emplace(database.db,
                             "UPDATE metadata SET total_size = MAX(0, total_size - ?), total_files = MAX(0, total_files - ?) "
                             "WHERE root_path = ?");
        (void)exec(database.db, "BEGIN IMMEDIATE");
    }
    // The folders above `path`, nearest first, up to the root of the disk.
    const auto foldersAbove = [](const std::string& path) {
        std::vector<std::string> folders;
        // "/a/b/c" gives "/a/b", "/a" and "/". The root has nothing above it and gives an empty
        // list, and a path without any slash ends the loop at once.
        for (std::string folder = path; folder != "/";) {
            const auto slash = folder.rfind('/');
            if (slash == std::string::npos) break;
            folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
            folders.push_back(folder);
        }
        return folders;
    };
    for (const std::string& given : paths) {
        const std::string path = standardizedIndexPath(given);
        if (path.empty()) continue;
        const std::string prefix = directoryPrefix(path);
        if (remove && *remove) {
            // What the path held leaves the size and file count of every folder above it and
            // the totals of the root it lies in, so a folder shown again adds up.
            if (removed && *removed && shrinkFolder && *shrinkFolder && shrinkTotals && *shrinkTotals) {
                // The row has to be read before the DELETE below. If both "/a" and "/a/b" are
                // given, nothing is subtracted twice: once "/a" is deleted the row of "/a/b" is
                // gone too, and in the other order "/a" has already shrunk. A path without a row
                // of its own changes no totals.
                removed->reset();
                removed->bind(1, path);
                if (sqlite3_step(removed->get()) == SQLITE_ROW) {
                    const std::int64_t bytes = sqlite3_column_int64(removed->get(), 0);
                    // The stored file count of a file is 0, so a file counts as 1 here; a folder
                    // takes away the count of everything below it.
                    const std::int64_t files =
                        sqlite3_column_int64(removed->get(), 1) != 0 ? sqlite3_column_int64(removed->get(), 2) : 1;
                    for (const std::string& folder : foldersAbove(path)) {
                        shrinkFolder->reset();
                        shrinkFolder->bind(1, bytes);
                        shrinkFolder->bind(2, files);
                        shrinkFolder->bind(3, folder);
                        (void)sqlite3_step(shrinkFolder->get());
                        // Run for each folder above, but it matches only where that folder is the
                        // index root. Removing a 5 MiB file "/r/d/f" under the root "/r" takes 5
                        // MiB and one file from the row of "/r/d" and from the totals of "/r"; "/"
                        // matches nothing.
                        shrinkTotals->reset();
                        shrinkTotals->bind(1, bytes);
                        shrinkTotals->bind(2, files);
                        shrinkTotals->bind(3, folder);
                        (void)sqlite3_step(shrinkTotals->get());
                    }
                }
            }
            remove->reset();
            remove->bind(1, path);
            remove->bind(2, prefix);
            remove->bind(3, pastPrefix(prefix));
            (void)sqlite3_step(remove->get());
        }
        // The same subtraction for the live view, with the live row's own numbers: the view may
        // come from another walk than the file, so sizes can differ between the two.
        if (const auto row = state.liveByPath.find(path); row != state.liveByPath.end()) {
            const std::int64_t bytes = row->second.size;
            const std::int64_t files = row->second.isDirectory ? row->second.fileCount : 1;
            for (const std::string& folder : foldersAbove(path)) {
                if (const auto above = state.liveByPath.find(folder); above != state.liveByPath.end()) {
                    above->second.size = std::max<std::int64_t>(0, above->second.size - bytes);
                    above->second.fileCount = std::max<std::int64_t>(0, above->second.fileCount - files);
                }
                // The root's totals are kept apart from the rows, so they are reduced even when
                // the root has no row of its own.
                if (state.liveRootPath && folder == *state.liveRootPath) {
                    state.liveTotalSize = std::max<std::int64_t>(0, state.liveTotalSize - bytes);
                    state.liveTotalFiles = std::max<std::int64_t>(0, state.liveTotalFiles - files);
                }
            }
        }
        const auto gone = [&](std::string_view key) { return key == path || key.starts_with(prefix); };
        // The folder lists go first: their keys are views of the rows' paths.
        std::erase_if(state.liveChildren, [&](const auto& item) { return gone(item.first); });
        // The erase above dropped the lists of removed folders. The removed path itself still
        // stands in the list of its surviving parent and has to leave it before its row is erased.
        for (auto& [parent, children] : state.liveChildren) {
            std::erase_if(children, [&](const auto& item) { return gone(item.first); });
        }
        std::erase_if(state.liveByPath, [&](const auto& item) { return gone(item.first); });
    }
    // Finalized before the commit: the SELECT may still stand on a row, and an unfinished read
    // would keep its lock on the database after the COMMIT.
    remove.reset();
    removed.reset();
    shrinkFolder.reset();
    shrinkTotals.reset();
    if (database.db != nullptr) (void)exec(database.db, "COMMIT");
}

void AnalysisIndexStore::removeAll() {
    State& state = *m_state;
    std::lock_guard guard(state.mutex);
    state.resetLiveLocked({}, std::nullopt);
    // The reset stored an empty string as the root; dropping it makes liveAnswer report that there
    // is no live view at all.
    state.liveRootPath.reset();
    if (state.directory.empty()) return;
    // The folder holds only our flat index, staging and lock files; nothing in it is followed.
    const int fd = ::open(state.directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (auto names = platform::listDirectoryNamesAt(fd, state.directory)) {
        // Names are removed relative to the open folder, so the deletion stays in that folder even
        // if its path is replaced meanwhile. With flag 0 subfolders are not removed; if anything
        // remains, rmdir fails and the folder stays.
        for (const std::string& name : *names) (void)::unlinkat(fd, name.c_str(), 0);
    }
    ::close(fd);
    (void)::rmdir(state.directory.c_str());
}

AnalysisIndexSession::AnalysisIndexSession(std::shared_ptr<AnalysisIndexStore::State> store, std::string rootPath,
                                           std::string stagingPath, scan::WalkStart walkStartedAt,
                                           std::unique_ptr<StagingLock> lock, std::unique_ptr<Connection> connection)
    : m_store(std::move(store)),
      m_rootPath(std::move(rootPath)),
      m_stagingPath(std::move(stagingPath)),
      m_walkStartedAt(walkStartedAt),
      m_connection(std::move(connection)),
      m_lock(std::move(lock)) {}

// Does nothing after a finish or an earlier cancel. Otherwise a session that is simply dropped
// takes its staging files and its lock with it.
AnalysisIndexSession::~AnalysisIndexSession() { cancel(); }

platform::Status AnalysisIndexSession::append(const std::vector<AnalysisIndexRecord>& records) {
    // Checked before the state, so an empty batch succeeds even on a session that has ended.
    if (records.empty()) return {};
    std::lock_guard guard(m_mutex);
    if (m_finished || m_handedOff) return makeAnalysisIndexError(AnalysisIndexError::SessionFinished);
    sqlite3* db = m_connection ? m_connection->db : nullptr;
    // One transaction spans many batches and is committed by handOffRows or finish. A commit for
    // each batch would make SQLite write to disk far more often.
    if (!m_inTransaction) {
        if (!exec(db, "BEGIN IMMEDIATE")) return makeAnalysisIndexError(AnalysisIndexError::WriteFailed);
        m_inTransaction = true;
    }
    // path is the primary key, so a later record for the same path replaces the earlier one, as
    // ingest does in the live view.
    Statement insert(db,
                     "INSERT OR REPLACE INTO entries(path, parent_path, name, size, is_directory, file_count, device, "
                     "inode, mount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert) return makeAnalysisIndexError(AnalysisIndexError::WriteFailed);
    for (const auto& record : records) {
        insert.reset();
        insert.bind(1, record.path);
        insert.bind(2, record.parentPath);
        insert.bind(3, record.name);
        insert.bind(4, record.size);
        insert.bind(5, std::int64_t{record.isDirectory ? 1 : 0});
        insert.bind(6, record.fileCount);
        // The walked record as the bits of signed integers (the columns' type); unknown: NULL.
        if (record.walkedAs.object != scan::FileIdentity{}) {
            insert.bind(7, static_cast<std::int64_t>(record.walkedAs.object.device));
            insert.bind(8, static_cast<std::int64_t>(record.walkedAs.object.inode));
            // Bound separately, because the mount may be unknown while device and inode are known;
            // the column then stays NULL.
            if (record.walkedAs.mount) insert.bind(9, static_cast<std::int64_t>(*record.walkedAs.mount));
        }
        // The session is not ended by a failed row: the transaction stays open, and the caller
        // still has to finish or cancel.
        if (sqlite3_step(insert.get()) != SQLITE_DONE) return makeAnalysisIndexError(AnalysisIndexError::WriteFailed);
    }
    return {};
}

// Commits the rows and closes the connection, so the staging file can be opened through the
// returned path. The session keeps the lock, which protects the file from sweeps, and append is
// refused from then on. finish reopens the file to complete it.
platform::Result<std::string> AnalysisIndexSession::handOffRows() {
    std::lock_guard guard(m_mutex);
    if (m_finished || m_handedOff) return makeAnalysisIndexError(AnalysisIndexError::SessionFinished);
    if (m_inTransaction) {
        if (!m_connection || !exec(m_connection->db, "COMMIT")) {
            return makeAnalysisIndexError(AnalysisIndexError::WriteFailed);
        }
        m_inTransaction = false;
    }
    m_connection.reset();
    m_handedOff = true;
    return m_stagingPath;
}

// Expects m_mutex to be held. It ends the transaction and the connection but deletes nothing;
// callers remove the files and release the lock afterwards, once no handle of this session is
// open.
void AnalysisIndexSession::failAndCleanUp() {
    if (m_connection) (void)exec(m_connection->db, "ROLLBACK");
    m_connection.reset();
    m_inTransaction = false;
    m_finished = true;
}

platform::Status AnalysisIndexSession::finish(const AnalysisReport& report, bool partial,
                                              std::chrono::system_clock::time_point completedAt) {
    {
        // A unique_lock, because fail has to unlock before it deletes files, and the normal path
        // leaves the scope before it takes the store's mutex.
        std::unique_lock guard(m_mutex);
        if (m_finished) return makeAnalysisIndexError(AnalysisIndexError::SessionFinished);
        const auto fail = [&](AnalysisIndexError error) -> platform::Status {
            failAndCleanUp();
            guard.unlock();
            removeStagingFiles(m_stagingPath);
            m_lock->release();
            return makeAnalysisIndexError(error);
        };
        // After a hand-off the file is opened again without the create flag, so a staging file
        // that has disappeared is an error and not an empty database. The cache settings belong to
        // a connection, not to the file, and have to be repeated.
        if (m_handedOff && !m_connection) {
            if (::access(m_stagingPath.c_str(), F_OK) != 0) return fail(AnalysisIndexError::OpenFailed);
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(m_stagingPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
                SQLITE_OK) {
                sqlite3_close_v2(db);
                return fail(AnalysisIndexError::OpenFailed);
            }
            m_connection = std::make_unique<Connection>(db);
            if (!exec(db, "PRAGMA cache_size=-8192") || !exec(db, "PRAGMA cache_spill=ON")) {
                return fail(AnalysisIndexError::WriteFailed);
            }
        }
        sqlite3* db = m_connection ? m_connection->db : nullptr;
        if (!m_inTransaction) {
            if (!exec(db, "BEGIN IMMEDIATE")) return fail(AnalysisIndexError::WriteFailed);
            m_inTransaction = true;
        }
        // Built after the rows are in, which costs less than updating the indexes on every insert.
        // The first serves the child list of fileAnswer, the second its walk in size order; path
        // is covered by the primary key.
        if (!exec(db, "CREATE INDEX entries_parent_size ON entries(parent_path, size DESC)") ||
            !exec(db, "CREATE INDEX entries_kind_size ON entries(is_directory, size DESC)")) {
            return fail(AnalysisIndexError::WriteFailed);
        }
        Statement update(db, "UPDATE metadata SET total_size = ?, total_files = ?, partial = ?, completed_at = ?");
        if (!update) return fail(AnalysisIndexError::WriteFailed);
        update.bind(1, report.totalSize.value_or(0));
        update.bind(2, report.totalFiles.value_or(0));
        // A partial index is promoted like a complete one and snapshot answers from it, but
        // recentSnapshot refuses it.
        update.bind(3, std::int64_t{partial ? 1 : 0});
        // Stored as seconds since the clock's epoch, with a fraction; recentSnapshot converts it
        // back to a time point.
        update.bind(4, std::chrono::duration<double>(completedAt.time_since_epoch()).count());
        const bool updated = sqlite3_step(update.get()) == SQLITE_DONE;
        if (!updated) return fail(AnalysisIndexError::WriteFailed);
        if (!exec(db, "COMMIT")) return fail(AnalysisIndexError::WriteFailed);
        m_inTransaction = false;
        // Closed before the rename, so SQLite is done with the file under its old name. Setting
        // m_finished makes a later cancel do nothing, and therefore a failed rename has to clean
        // up for itself below.
        m_connection.reset();
        m_finished = true;
    }
    // Promote: one rename replaces the previous index, so readers see the old or the new file.
    // Side files of the previous index go first: a journal left by a writer that died would
    // otherwise be rolled back into the new file, mixing old pages into it.
    int renameError = 0;
    {
        // Readers and remove open the current index under this mutex, so in this process none of
        // them has it open during the swap.
        std::lock_guard storeGuard(m_store->mutex);
        const std::string current = m_store->currentPath();
        for (const char* suffix : {"-journal", "-wal", "-shm"}) (void)::unlink((current + suffix).c_str());
        // errno is saved at once, since the clean-up calls that follow may overwrite it.
        if (::rename(m_stagingPath.c_str(), current.c_str()) != 0) renameError = errno;
    }
    if (renameError != 0) {
        removeStagingFiles(m_stagingPath);
        m_lock->release();
        return platform::Error::fromErrno(renameError, "rename", m_stagingPath);
    }
    // The staging name no longer exists, so the lock file is all that remains of it. Being held
    // until now, it was left alone by sweeps during the rename.
    m_lock->release();
    return {};
}

void AnalysisIndexSession::cancel() {
    {
        std::lock_guard guard(m_mutex);
        // Makes cancel repeatable: after a finish, a failed finish or an earlier cancel the files
        // are already dealt with.
        if (m_finished) return;
        failAndCleanUp();
    }
    // Done after the connection is closed and before the lock is given up, in the same order as
    // the failure paths of begin and finish. It also discards rows written to a staging file that
    // was handed off.
    removeStagingFiles(m_stagingPath);
    m_lock->release();
}

}  // namespace sorvi::workerclient
