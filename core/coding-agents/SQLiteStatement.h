#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/coding-agents/CursorChatFailure.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sorvi::codingagents {

// A value bound to a statement parameter: NULL, a 64-bit integer or a text (copied by SQLite).
using SqlArgument = std::variant<std::monostate, std::int64_t, std::string>;

// One prepared statement of a connection; finalized when the object goes away. Used by the
// thread that owns the connection only. Move-only.
class SQLiteStatement {
public:
    enum class Step : std::uint8_t { Row, Done };

    // Prepares `sql` and binds `arguments` to parameters 1, 2, … in order. ReadFailed with the
    // connection's message when preparing fails.
    [[nodiscard]] static platform::Result<SQLiteStatement, CursorChatFailure> prepare(sqlite3* connection, std::string_view sql,
                                                                   const std::vector<SqlArgument>& arguments = {});

    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;
    ~SQLiteStatement();

    // One step: a row, the end, or ReadFailed with the connection's message for any other result.
    [[nodiscard]] platform::Result<Step, CursorChatFailure> step();

    // Back to the start with `arguments` bound in place of the earlier ones, to run the statement
    // again without preparing it again. ReadFailed when binding fails.
    [[nodiscard]] platform::Result<CursorChatDone, CursorChatFailure> rebind(const std::vector<SqlArgument>& arguments);
    // Back to the start, ending a read left part-way (the bound arguments stay).
    void reset();

    [[nodiscard]] bool isNull(int column) const;
    // 0 for NULL.
    [[nodiscard]] std::int64_t int64(int column) const;
    // Nothing for NULL; other values as SQLite converts them to text.
    [[nodiscard]] std::optional<std::string> text(int column) const;

private:
    [[nodiscard]] platform::Result<CursorChatDone, CursorChatFailure> bind(const std::vector<SqlArgument>& arguments);

    SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement) : m_connection(connection), m_statement(statement) {}

    sqlite3* m_connection = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace sorvi::codingagents
