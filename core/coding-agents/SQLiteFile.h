#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/coding-agents/CursorChatFailure.h"
#include "core/coding-agents/SQLiteStatement.h"

struct sqlite3;

namespace sorvi::codingagents {

// One connection to the editor's chat database, owned for one operation on one thread (opened
// without SQLite's own mutex) and closed with sqlite3_close_v2 when the object goes away. Every
// connection waits up to 3000 ms for a lock another program holds before a statement fails.
// Move-only.
class SQLiteFile {
public:
    static constexpr int busyTimeoutMilliseconds = 3000;

    // Read-only: first as the URI "file:<path>?mode=ro", then with "mode=ro&immutable=1" (for a
    // folder the editor keeps read-only, where SQLite cannot create its lock files). Each attempt
    // must also answer "SELECT count(*) FROM sqlite_master". The path is percent-encoded into the
    // URI byte by byte (everything but unreserved characters and "/"), so a "?", "#" or "%" in a
    // folder name can neither name another file nor add URI parameters. CannotOpen when both fail.
    [[nodiscard]] static platform::Result<SQLiteFile, CursorChatFailure> openReadOnly(const std::string& path);

    // Read-write by plain path, never creating the file, and only a regular file reached
    // without links (isPlainFile; SQLite itself refuses a link as the last component).
    // CannotOpen on failure.
    [[nodiscard]] static platform::Result<SQLiteFile, CursorChatFailure> openReadWrite(const std::string& path);

    // True when `path` is absolute, names a regular file, and no component of it is a link
    // (nor ".", ".." or an empty one): what a writer may open.
    [[nodiscard]] static bool isPlainFile(const std::string& path);

    // The URI of a read-only opening of `path` with the query `query` (exposed for tests).
    [[nodiscard]] static std::string readOnlyUri(std::string_view path, std::string_view query);

    SQLiteFile(SQLiteFile&& other) noexcept;
    SQLiteFile& operator=(SQLiteFile&& other) noexcept;
    SQLiteFile(const SQLiteFile&) = delete;
    SQLiteFile& operator=(const SQLiteFile&) = delete;
    ~SQLiteFile();

    [[nodiscard]] sqlite3* handle() const noexcept { return m_handle; }

    [[nodiscard]] platform::Result<SQLiteStatement, CursorChatFailure> prepare(std::string_view sql,
                                                            const std::vector<SqlArgument>& arguments = {}) const;

    // One step of `sql`: a row stores column 0 as a 64-bit integer (0 for NULL) into `value`; no
    // row leaves `value` as it was. ReadFailed for a failing prepare or step.
    [[nodiscard]] platform::Result<CursorChatDone, CursorChatFailure> queryValue(std::string_view sql, const std::vector<SqlArgument>& arguments,
                                                              std::int64_t& value) const;

    // Steps `sql` to its end, ignoring rows. ReadFailed for a failing prepare or step.
    [[nodiscard]] platform::Result<CursorChatDone, CursorChatFailure> run(std::string_view sql, const std::vector<SqlArgument>& arguments = {}) const;

    // True when every named table exists (an empty list is always met).
    [[nodiscard]] platform::Result<bool, CursorChatFailure> hasTables(std::initializer_list<std::string_view> names) const;

    // sqlite3_changes of the last statement.
    [[nodiscard]] std::int64_t changes() const;

private:
    explicit SQLiteFile(sqlite3* handle) : m_handle(handle) {}

    sqlite3* m_handle = nullptr;
};

}  // namespace sorvi::codingagents
