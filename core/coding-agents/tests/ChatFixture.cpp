/*
 * Builds and inspects the SQLite databases that chat tests work on, and plays a second program
 * that has them open. FixtureDb fills tables and reads them back as text that can be compared.
 * EditorProcess forks a child with its own connection and drives it over two pipes, one line of
 * SQL out and one line of reply back, so locks act as they do between real programs. A setup step
 * that fails aborts the whole test process. The remaining helpers run code in a child, make
 * repeatable text, measure files and probe the file system.
 */
#include "core/coding-agents/tests/ChatFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "platform/WriteAll.h"

namespace sorvi::codingagents::testing {

namespace {

[[noreturn]] void fixtureAbort(const std::string& what) {
    std::fprintf(stderr, "fixture failure: %s\n", what.c_str());
    std::abort();
}

bool fixtureWriteAll(int fd, const std::string& text) { return platform::writeAll(fd, text, "editor pipe").ok(); }

// Reads byte by byte so nothing after the newline is taken from the pipe; a larger read would need
// a buffer kept between calls. End of file or a read error gives nullopt, and a line cut off by it
// is dropped.
std::optional<std::string> fixtureReadLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        line.push_back(c);
    }
}

}  // namespace

FixtureDb::FixtureDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        fixtureAbort("open " + path);
    }
    // Waits up to five seconds for a lock held by another connection, such as an EditorProcess,
    // before reporting busy.
    sqlite3_busy_timeout(m_db, 5000);
}

FixtureDb::~FixtureDb() { sqlite3_close_v2(m_db); }

void FixtureDb::createEditorTables() {
    // In the two key tables a second insert of the same key replaces the first row.
    // composerHeaders has no unique column, so repeated ids add rows.
    exec("CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
         "CREATE TABLE cursorDiskKV (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
         "CREATE TABLE composerHeaders (composerId TEXT, createdAt INTEGER, lastUpdatedAt INTEGER,"
         " isArchived INTEGER, isSubagent INTEGER, value TEXT)");
}

void FixtureDb::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        fixtureAbort(sql + ": " + message);
    }
}

// Needs the tables from createEditorTables. A failed prepare leaves the statement null, which
// makes sqlite3_step fail and so ends in the abort below.
void FixtureDb::put(const std::string& key, const std::string& value) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, "INSERT INTO cursorDiskKV (key, value) VALUES (?1, ?2)", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Bound as text with an explicit length, so the value is stored as TEXT even in the BLOB
    // column.
    sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) != SQLITE_DONE) fixtureAbort("put " + key + ": " + sqlite3_errmsg(m_db));
    sqlite3_finalize(statement);
}

// Stores a key that exists with a NULL value, which differs from a missing key and from an empty
// string.
void FixtureDb::putNull(const std::string& key) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, "INSERT INTO cursorDiskKV (key, value) VALUES (?1, NULL)", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) != SQLITE_DONE) fixtureAbort("putNull " + key);
    sqlite3_finalize(statement);
}

// The two flags come as isSubagent, isArchived here, but the columns are bound in the opposite
// order.
void FixtureDb::header(const std::string& id, std::int64_t createdAt, std::int64_t lastUpdatedAt, const std::string& value,
                       bool isSubagent, bool isArchived) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db,
                       "INSERT INTO composerHeaders (composerId, createdAt, lastUpdatedAt, isArchived, isSubagent, value)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, createdAt);
    sqlite3_bind_int64(statement, 3, lastUpdatedAt);
    sqlite3_bind_int(statement, 4, isArchived ? 1 : 0);
    sqlite3_bind_int(statement, 5, isSubagent ? 1 : 0);
    sqlite3_bind_text(statement, 6, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) != SQLITE_DONE) fixtureAbort("header " + id);
    sqlite3_finalize(statement);
}

std::int64_t FixtureDb::count(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fixtureAbort(sql);
    // Stays -1 when the query gives no row, so that can be told from a real count of 0.
    std::int64_t value = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// Turns a result into one string for comparing states: 0x1f ends each column and 0x1e each row. A
// row of "a" and NULL becomes a, 0x1f, <null>, 0x1f, 0x1e. SQL errors become part of the text
// instead of aborting.
std::string FixtureDb::dump(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return std::string("prepare: ") + sqlite3_errmsg(m_db);
    std::string out;
    int rc = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // The pointer is fetched before the length, so that the length belongs to the form
            // SQLite converted the value to. Numbers arrive as their text.
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
            out.append(bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))) : "<null>");
            out.push_back('\x1f');
        }
        out.push_back('\x1e');
    }
    if (rc != SQLITE_DONE) out += std::string("step: ") + sqlite3_errmsg(m_db);
    sqlite3_finalize(statement);
    return out;
}

// A sound database gives the single message "ok". Otherwise there is one message for each problem,
// up to 1000, and an SQL failure is added as a message too.
std::vector<std::string> FixtureDb::integrityCheck() {
    std::vector<std::string> messages;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check(1000)", -1, &statement, nullptr) != SQLITE_OK) {
        return {std::string("prepare: ") + sqlite3_errmsg(m_db)};
    }
    int rc = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        messages.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) messages.push_back(std::string("step: ") + sqlite3_errmsg(m_db));
    sqlite3_finalize(statement);
    return messages;
}

EditorProcess::EditorProcess(const std::string& database) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps programs started by other tests from inheriting the pipe ends, which
    // would hold the pipes open and hide the end of file.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) fixtureAbort("pipe");
    m_pid = ::fork();
    if (m_pid < 0) fixtureAbort("fork");
    if (m_pid == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        // Opened after the fork, because an SQLite connection must not be carried from one process
        // into another.
        sqlite3* db = nullptr;
        // Without the create flag the database has to exist already; otherwise the child exits
        // with 3.
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(3);
        // Ends at "quit" or when the parent closes its end. The connection lives through the whole
        // loop, so a transaction begun in one line stays open for the next.
        while (auto line = fixtureReadLine(toChild[0])) {
            if (*line == "quit") break;
            char* error = nullptr;
            const int rc = sqlite3_exec(db, line->c_str(), nullptr, nullptr, &error);
            std::string reply = rc == SQLITE_OK ? "ok" : std::string("error: ") + (error ? error : "?");
            sqlite3_free(error);
            if (!fixtureWriteAll(fromChild[1], reply + "\n")) break;
        }
        sqlite3_close_v2(db);
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_toChild = toChild[1];
    m_fromChild = fromChild[0];
}

// Closing the pipe ends the child's loop even if "quit" didn't arrive. The wait comes last, so the
// child and its locks are gone when the destructor returns.
EditorProcess::~EditorProcess() {
    (void)fixtureWriteAll(m_toChild, "quit\n");
    ::close(m_toChild);
    ::close(m_fromChild);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

// sql must be a single line: a newline inside would make two commands, and the second reply would
// be taken for the answer to the next call.
std::string EditorProcess::run(const std::string& sql) {
    if (!fixtureWriteAll(m_toChild, sql + "\n")) return "error: editor gone";
    return fixtureReadLine(m_fromChild).value_or("error: editor gone");
}

// Runs body in a forked copy, so it can crash or exit without ending the tests. The child leaves
// through _exit, which skips the exit handlers and buffered output it shares with the parent.
int runInChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) fixtureAbort("fork");
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, becomes
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Makes lower-case text that is the same for the same size and seed, so tests can rebuild a value
// instead of storing it. The unsigned arithmetic wraps by design.
std::string fixtureValue(std::size_t size, std::uint32_t seed) {
    std::string value;
    value.reserve(size);
    std::uint32_t state = seed * 2654435761u + 1;
    while (value.size() < size) {
        state = state * 1664525u + 1013904223u;
        // Uses the top byte, as the low bits of such a generator repeat soon. A top byte of 200
        // gives 200 % 26 = 18, the letter s.
        value.push_back(static_cast<char>('a' + (state >> 24) % 26));
    }
    return value;
}

FileSizes fileSizes(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    // The first number is the file's length, the second the space it takes on disk. st_blocks
    // counts units of 512 bytes whatever the file system's block size, so a punched hole lowers
    // only the second.
    return {static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_blocks) * 512};
}

// Sorts integrity messages: true for those with one of these fragments and for a plain "ok", false
// for everything else. "ok" must match whole, since it could occur inside other text.
bool isRecordLevelMessage(const std::string& message) {
    for (const char* fragment : {"out of order", "missing from index", "wrong # of entries in index", "NULL value in",
                                 "non-unique entry in index", "CHECK constraint failed", "malformed database schema"}) {
        if (message.find(fragment) != std::string::npos) return true;
    }
    return message == "ok";
}

// Tries it out in the given folder, because support depends on the file system there. The probe
// file is removed whether or not the punch worked.
bool canPunchHoles(const std::string& folder) {
    const std::string path = folder + "/punch-probe";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(65536, 'x');
    const bool written = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()) && ::fsync(fd) == 0;
    // Linux accepts hole punching only together with KEEP_SIZE, so the length stays at 65536 while
    // the blocks are freed.
    const bool punched = written && ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 65536) == 0;
    ::close(fd);
    ::unlink(path.c_str());
    return punched;
}

}  // namespace sorvi::codingagents::testing
