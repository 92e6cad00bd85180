/*
 * Wraps an SQLite connection with one owner and reports errors as CursorChatFailure values. Both
 * open functions go through sqliteFileOpenAttempt(), which also sets the busy timeout, and hand
 * the raw handle to an SQLiteFile that closes it. queryValue(), run() and hasTables() build on
 * prepare() and step the statement they get, passing on the first failure.
 */
#include "core/coding-agents/SQLiteFile.h"

#include <algorithm>
#include <set>

#include <sys/stat.h>
#include <utility>

#include <sqlite3.h>

namespace sorvi::codingagents {

namespace {

// sqlite3_open_v2 usually sets a handle even when it fails, so the failure branch closes it too;
// closing a null handle does nothing.
sqlite3* sqliteFileOpenAttempt(const std::string& name, int flags) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK || handle == nullptr) {
        sqlite3_close_v2(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, SQLiteFile::busyTimeoutMilliseconds);
    return handle;
}

}  // namespace

std::string SQLiteFile::readOnlyUri(std::string_view path, std::string_view query) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // An absolute path gets an empty authority ("file:///…"), so a path starting with "//" can
    // never be read as a host name.
    std::string uri = path.empty() || path.front() != '/' ? "file:" : "file://";
    for (const char c : path) {
        // As a signed char, a byte from 0x80 up would be negative and index hex out of bounds.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            // High half first: "?" is 0x3F and becomes "%3F".
            uri.push_back(hex[byte >> 4]);
            uri.push_back(hex[byte & 0x0F]);
        }
    }
    uri.push_back('?');
    uri.append(query);
    return uri;
}

platform::Result<SQLiteFile, CursorChatFailure> SQLiteFile::openReadOnly(const std::string& path) {
    // SQLite file names end at a NUL, so a path holding one could stand for a shorter path.
    if (path.find('\0') != std::string::npos) return CursorChatFailure::cannotOpen();
    // The order matters: "immutable=1" makes SQLite skip locking and change detection, so it is
    // tried only after the ordinary read-only way has failed.
    for (const std::string_view query : {std::string_view("mode=ro"), std::string_view("mode=ro&immutable=1")}) {
        sqlite3* handle = sqliteFileOpenAttempt(readOnlyUri(path, query), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
        if (handle == nullptr) continue;
        // Opening alone does not read the database. This query does, so a file that is no
        // database, or one whose lock files can't be made, shows up here and the next query string
        // gets its turn.
        if (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
            return SQLiteFile(handle);
        }
        sqlite3_close_v2(handle);
    }
    return CursorChatFailure::cannotOpen();
}

bool SQLiteFile::isPlainFile(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return false;
    std::string prefix;
    std::size_t start = 1;
    // Checks one longer prefix per round: for "/a/b", "/a" must be a directory and then "/a/b" a
    // regular file. lstat does not follow links, so a link is neither and is refused. A trailing
    // slash leaves an empty last name and is refused as well.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name(path.data() + start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        prefix = path.substr(0, end);
        struct stat status {};
        if (::lstat(prefix.c_str(), &status) != 0) return false;
        if (end == path.size()) return S_ISREG(status.st_mode);
        if (!S_ISDIR(status.st_mode)) return false;
        start = end + 1;
    }
    return false;
}

platform::Result<SQLiteFile, CursorChatFailure> SQLiteFile::openReadWrite(const std::string& path) {
    if (!isPlainFile(path)) return CursorChatFailure::cannotOpen();
    // No probing query here, unlike openReadOnly: content that is no database is noticed by the
    // first statement. Without SQLITE_OPEN_CREATE a missing file is an error.
    sqlite3* handle = sqliteFileOpenAttempt(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW);
    if (handle == nullptr) return CursorChatFailure::cannotOpen();
    return SQLiteFile(handle);
}

// The source is left with a null handle, which its destructor may close without effect; otherwise
// two objects would close one connection.
SQLiteFile::SQLiteFile(SQLiteFile&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

SQLiteFile& SQLiteFile::operator=(SQLiteFile&& other) noexcept {
    // Without this test a self-move would close the connection and then keep the closed handle.
    if (this != &other) {
        sqlite3_close_v2(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

// sqlite3_close_v2 puts off the real closing until the last statement is finalised, so a statement
// may outlive this object.
SQLiteFile::~SQLiteFile() { sqlite3_close_v2(m_handle); }

platform::Result<SQLiteStatement, CursorChatFailure> SQLiteFile::prepare(std::string_view sql, const std::vector<SqlArgument>& arguments) const {
    return SQLiteStatement::prepare(m_handle, sql, arguments);
}

platform::Result<CursorChatDone, CursorChatFailure> SQLiteFile::queryValue(std::string_view sql, const std::vector<SqlArgument>& arguments,
                                                        std::int64_t& value) const {
    auto statement = prepare(sql, arguments);
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    if (*step == SQLiteStatement::Step::Row) value = statement->int64(0);
    return CursorChatDone{};
}

platform::Result<CursorChatDone, CursorChatFailure> SQLiteFile::run(std::string_view sql, const std::vector<SqlArgument>& arguments) const {
    auto statement = prepare(sql, arguments);
    if (!statement) return statement.error();
    for (;;) {
        auto step = statement->step();
        if (!step) return step.error();
        if (*step == SQLiteStatement::Step::Done) return CursorChatDone{};
    }
}

platform::Result<bool, CursorChatFailure> SQLiteFile::hasTables(std::initializer_list<std::string_view> names) const {
    auto statement = prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!statement) return statement.error();
    // std::less<> lets find() take a string_view without building a string. The comparison is byte
    // for byte, so names must be given in the case the schema uses.
    std::set<std::string, std::less<>> found;
    for (;;) {
        auto step = statement->step();
        if (!step) return step.error();
        if (*step == SQLiteStatement::Step::Done) break;
        if (auto name = statement->text(0)) found.insert(std::move(*name));
    }
    for (const std::string_view name : names) {
        if (found.find(name) == found.end()) return false;
    }
    return true;
}

// SQLite keeps this count per connection and a SELECT leaves it alone, so read it before the next
// INSERT, UPDATE or DELETE.
std::int64_t SQLiteFile::changes() const { return sqlite3_changes64(m_handle); }

}  // namespace sorvi::codingagents
