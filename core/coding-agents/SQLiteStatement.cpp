/*
 * Wraps SQLite's prepare, bind, step and column calls so that one object owns the compiled
 * statement and errors in preparing, binding or stepping come back as readFailed values. A caller
 * prepares, steps, reads columns while the last step gave a Row, and may rebind to run the same
 * SQL again. The connection is only borrowed: it supplies the error messages and has to stay open
 * while the statement is in use.
 */
#include "core/coding-agents/SQLiteStatement.h"

#include <climits>
#include <utility>

#include <sqlite3.h>

namespace sorvi::codingagents {

platform::Result<SQLiteStatement, CursorChatFailure> SQLiteStatement::prepare(sqlite3* connection, std::string_view sql,
                                                           const std::vector<SqlArgument>& arguments) {
    // SQLite takes the length as an int, and a negative one means "read up to a NUL", which a
    // string_view need not have, so a size that does not fit is refused.
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) return CursorChatFailure::readFailed("statement too long");
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // Empty or comment-only SQL prepares with SQLITE_OK but yields no statement, so the pointer is
    // checked too.
    if (rc != SQLITE_OK || raw == nullptr) {
        // Copied first, because a later call on the connection may overwrite SQLite's message
        // buffer.
        std::string message = sqlite3_errmsg(connection);
        sqlite3_finalize(raw);
        return CursorChatFailure::readFailed(std::move(message));
    }
    // From here the object owns the raw statement, so a failed bind finalizes it on return.
    SQLiteStatement statement(connection, raw);
    if (auto bound = statement.bind(arguments); !bound) return bound.error();
    return statement;
}

platform::Result<CursorChatDone, CursorChatFailure> SQLiteStatement::bind(const std::vector<SqlArgument>& arguments) {
    int index = 1;
    for (const SqlArgument& argument : arguments) {
        int bound = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&argument)) {
            bound = sqlite3_bind_int64(m_statement, index, *number);
        } else if (const auto* text = std::get_if<std::string>(&argument)) {
            bound = sqlite3_bind_text64(m_statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            bound = sqlite3_bind_null(m_statement, index);
        }
        // One argument too many fails here with a range error; one too few goes unnoticed and
        // leaves that parameter NULL.
        if (bound != SQLITE_OK) return CursorChatFailure::readFailed(sqlite3_errmsg(m_connection));
        ++index;
    }
    return CursorChatDone{};
}

platform::Result<CursorChatDone, CursorChatFailure> SQLiteStatement::rebind(const std::vector<SqlArgument>& arguments) {
    // SQLite refuses to bind to a statement that is part-way through its rows, so the reset comes
    // first. A reset keeps the old values; clearing them makes parameters beyond a shorter list
    // NULL.
    reset();
    sqlite3_clear_bindings(m_statement);
    return bind(arguments);
}

// sqlite3_reset repeats the error of the last step, which that step already returned.
void SQLiteStatement::reset() { (void)sqlite3_reset(m_statement); }

// The source is left with a null statement, which sqlite3_finalize ignores, so its destructor does
// nothing.
SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr)), m_statement(std::exchange(other.m_statement, nullptr)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_connection = std::exchange(other.m_connection, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(m_statement); }

platform::Result<SQLiteStatement::Step, CursorChatFailure> SQLiteStatement::step() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) return Step::Done;
    return CursorChatFailure::readFailed(sqlite3_errmsg(m_connection));
}

bool SQLiteStatement::isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

std::int64_t SQLiteStatement::int64(int column) const { return sqlite3_column_int64(m_statement, column); }

std::optional<std::string> SQLiteStatement::text(int column) const {
    if (isNull(column)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // Asked for after the text, since fetching the text may convert the value and change its byte
    // count.
    const int length = sqlite3_column_bytes(m_statement, column);
    if (bytes == nullptr) return std::string();
    return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace sorvi::codingagents
