/*
 * Builds throwaway SQLite files in the layout of the editor's chat storage, for tests to read. The
 * chat database gets its tables first, then rows inside explicit transactions, and last, if asked,
 * one extra write that stays in the write-ahead log. A workspace gets a folder with a small JSON
 * file and a database listing conversation ids. SQL goes through one wrapper that keeps its insert
 * statements prepared and ends the process on an error. Filler text comes from a running seed, so
 * the same input gives the same rows.
 */
#include "plugins/editor-chats/testing/ChatDatabaseGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include <sqlite3.h>

namespace sorvi::editorchats::testing {

namespace {

[[noreturn]] void generatorAbort(const std::string& what) {
    std::fprintf(stderr, "chat database generator: %s\n", what.c_str());
    std::abort();
}

class GeneratorDb {
public:
    explicit GeneratorDb(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            generatorAbort("cannot create " + path);
        }
    }
    GeneratorDb(const GeneratorDb&) = delete;
    GeneratorDb& operator=(const GeneratorDb&) = delete;
    // Statements go before the connection, because sqlite3_close refuses to close while one is
    // still alive. Those never prepared are null, which sqlite3_finalize accepts.
    ~GeneratorDb() {
        for (sqlite3_stmt* statement : {m_put, m_item, m_header}) sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before sqlite3_free releases it and
            // the copy is what gets printed.
            const std::string message = error != nullptr ? error : "?";
            sqlite3_free(error);
            generatorAbort(sql + ": " + message);
        }
    }

    // Prepares the insert on first use and keeps it for later rows. Any table other than
    // cursorDiskKV shares m_item, whose SQL is fixed by the first such call, so one GeneratorDb
    // can serve only one other table. The tables are declared UNIQUE ON CONFLICT REPLACE, so
    // putting a key twice leaves the later value.
    void put(const std::string& table, const std::string& key, const std::string& value) {
        sqlite3_stmt*& statement = table == "cursorDiskKV" ? m_put : m_item;
        if (statement == nullptr) {
            const std::string sql = "INSERT INTO " + table + " (key, value) VALUES (?1, ?2)";
            if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) generatorAbort(sql);
        }
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_DONE) generatorAbort("put " + key + ": " + sqlite3_errmsg(m_db));
        // A statement must be reset before new values can be bound to it for the next row.
        sqlite3_reset(statement);
    }

    // Takes dates and the archived flag from `c` but the id and value separately, so a sub-agent's
    // row can carry its parent's dates. The table has no unique key: a repeated id adds a second
    // row.
    void header(const GeneratedConversation& c, const std::string& id, const std::string& value, bool isSubagent) {
        if (m_header == nullptr) {
            const char* sql = "INSERT INTO composerHeaders (composerId, createdAt, lastUpdatedAt, isArchived, isSubagent, value)"
                              " VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
            if (sqlite3_prepare_v2(m_db, sql, -1, &m_header, nullptr) != SQLITE_OK) generatorAbort(sql);
        }
        sqlite3_bind_text(m_header, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_header, 2, c.createdAtMs);
        sqlite3_bind_int64(m_header, 3, c.lastUpdatedAtMs);
        sqlite3_bind_int(m_header, 4, c.archived ? 1 : 0);
        sqlite3_bind_int(m_header, 5, isSubagent ? 1 : 0);
        sqlite3_bind_text(m_header, 6, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_header) != SQLITE_DONE) generatorAbort("header " + id);
        sqlite3_reset(m_header);
    }

    [[nodiscard]] sqlite3* handle() const noexcept { return m_db; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_put = nullptr;
    sqlite3_stmt* m_item = nullptr;
    sqlite3_stmt* m_header = nullptr;
};

// A JSON string literal of plain ASCII text (the generator writes nothing else).
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Only quotes and backslashes are escaped, so a"b becomes "a\"b". Line breaks or other
        // control characters in the text would make the JSON invalid.
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Filler text of `size` bytes that differs from seed to seed, so pages do not repeat.
std::string fillerText(std::size_t size, std::uint32_t seed) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz     ";
    std::string text(size, ' ');
    // A xorshift generator stays at zero once it is there, and the text would then be all 'a'.
    // Adding 1 starts seed 0 at state 1 instead.
    std::uint32_t state = seed * 2654435761U + 1U;
    for (char& c : text) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = letters[state % (sizeof letters - 1)];
    }
    return text;
}

// The index is padded to six digits: message 12 becomes b000012 followed by the fixed tail, 35
// characters in all, which fits the buffer.
std::string bubbleID(int i) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "b%06d-0000-4000-8000-000000000000", i);
    return buffer;
}

// Writes the message rows while collecting their ids, then the state row that lists those ids in
// the same order. Even indexes are type 1 (user) and odd ones type 2, and the list and the row
// must agree on it. With no messages the list is [], yet the checkpoint and request context rows
// are still written under the id of message 0.
void writeConversationRows(GeneratorDb& db, const GeneratedConversation& c, const std::string& id, int messages,
                           std::uint32_t seed) {
    std::string headers = "[";
    for (int i = 0; i < messages; ++i) {
        const bool isUser = i % 2 == 0;
        if (i > 0) headers += ",";
        headers += R"({"bubbleId":")" + bubbleID(i) + R"(","type":)" + (isUser ? "1" : "2") + "}";
        // `messageBytes` sizes the filler alone; the lead-in words and the JSON around it come on
        // top, so a row is somewhat larger.
        const std::string text = (isUser ? "Question " : "Answer ") + std::to_string(i) + " of " + id + ": " +
                                 fillerText(c.messageBytes, seed + static_cast<std::uint32_t>(i));
        db.put("cursorDiskKV", "bubbleId:" + id + ":" + bubbleID(i),
               R"({"_v":3,"type":)" + std::string(isUser ? "1" : "2") + R"(,"text":)" + quoted(text) +
                   R"(,"createdAt":"2025-06-01T10:00:00.000Z"})");
    }
    headers += "]";
    db.put("cursorDiskKV", "composerData:" + id,
           R"({"composerId":)" + quoted(id) + R"(,"name":)" + quoted(c.title) + R"(,"createdAt":)" +
               std::to_string(c.createdAtMs) + R"(,"lastUpdatedAt":)" + std::to_string(c.lastUpdatedAtMs) +
               R"(,"fullConversationHeadersOnly":)" + headers + "}");
    db.put("cursorDiskKV", "checkpointId:" + id + ":" + bubbleID(0), R"({"files":[]})");
    db.put("cursorDiskKV", "messageRequestContext:" + id + ":" + bubbleID(0), R"({"terminalFiles":[]})");
}

}  // namespace

// The first eight digits are `n` itself, so different numbers give different ids: 1 gives
// 00000001-1a2b-4c3d-8e4f-000000001eef, as 7919 is 1eef in hexadecimal.
std::string generatedID(std::uint32_t n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-1a2b-4c3d-8e4f-%012x", n, n * 7919U);
    return buffer;
}

GeneratedConversation generatedConversation(std::string id, int messages, std::size_t messageBytes,
                                            std::int64_t lastUpdatedAtMs) {
    GeneratedConversation c;
    // The title has to be made before the id is moved away on the next statement.
    c.title = "Conversation " + id.substr(0, 8);
    c.id = std::move(id);
    c.messages = messages;
    c.messageBytes = messageBytes;
    c.createdAtMs = lastUpdatedAtMs - 3'600'000;
    c.lastUpdatedAtMs = lastUpdatedAtMs;
    return c;
}

void generateChatDatabase(const std::string& path, const GeneratedChatDatabase& spec) {
    if (std::filesystem::exists(path)) generatorAbort(path + " exists");
    GeneratorDb db(path);
    // The journal mode is set before BEGIN, since SQLite cannot switch to write-ahead logging
    // inside a transaction.
    if (spec.wal) db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = OFF");  // a fixture: nothing to keep through a crash
    db.exec("CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
            "CREATE TABLE cursorDiskKV (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
            "CREATE TABLE composerHeaders (composerId TEXT, createdAt INTEGER, lastUpdatedAt INTEGER,"
            " isArchived INTEGER, isSubagent INTEGER, value TEXT)");
    std::uint32_t seed = 1;
    db.exec("BEGIN");
    for (int i = 0; i < spec.otherRows; ++i) {
        db.put("ItemTable", "workbench.setting." + std::to_string(i), fillerText(200, seed++));
        db.put("cursorDiskKV", "agentKv:blob:" + std::to_string(i), fillerText(300, seed++));
    }
    db.put("ItemTable", "composer.composerData", R"({"allComposers":[]})");
    std::size_t written = 0;
    for (const GeneratedConversation& c : spec.conversations) {
        // An unlisted conversation gets no header row, nor do its sub-agents, but their state and
        // message rows are written all the same.
        if (c.listed) {
            std::string value = R"({"name":)" + quoted(c.title);
            if (!c.summary.empty()) value += R"(,"subtitle":)" + quoted(c.summary);
            db.header(c, c.id, value + "}", false);
        }
        writeConversationRows(db, c, c.id, c.messages, seed);
        // Moves past the seeds just used. With 40 other rows the seed arrives here as 81; ten
        // messages use 81 to 90 and the next conversation starts at 92.
        seed += static_cast<std::uint32_t>(c.messages) + 1;
        for (const std::string& sub : c.subagents) {
            if (c.listed) db.header(c, sub, R"({"subagentInfo":{"rootParentConversationId":)" + quoted(c.id) + "}}", true);
            // The copy lends the child its parent's dates and message size. Its own `subagents`
            // list is not followed, so nesting stops at one level.
            GeneratedConversation child = c;
            child.title = "Subagent of " + c.title;
            writeConversationRows(db, child, sub, c.subagentMessages, seed);
            seed += static_cast<std::uint32_t>(c.subagentMessages) + 1;
        }
        // Large databases go in transactions of bounded size.
        written += static_cast<std::size_t>(c.messages) * c.messageBytes;
        // The limit is 64 MiB, or 67,108,864 bytes, checked after a whole conversation and its
        // sub-agents, so none is split between transactions. At 10 messages of 400 bytes that
        // takes 16,778 conversations.
        if (written > 64U << 20) {
            db.exec("COMMIT");
            db.exec("BEGIN");
            written = 0;
        }
    }
    db.exec("COMMIT");
    if (spec.wal && spec.logFramesLeft) {
        // Moves the committed rows into the main file and empties the log, so that only the write
        // below is left in it.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // One more write left in the log: the editor's file as it is while the editor runs.
        int unused = 0;
        // Closing the last connection normally checkpoints and deletes the log. This turns that
        // off and so has to come before `db` is destroyed.
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &unused);
        db.put("ItemTable", "workbench.lastWrite", "{}");
    }
}

void generateWorkspace(const std::string& workspaces, const std::string& name, const std::string& folder,
                       const std::vector<std::string>& ids) {
    const std::string dir = workspaces + "/" + name;
    std::filesystem::create_directories(dir);
    {
        std::ofstream json(dir + "/workspace.json");
        json << R"({"folder":"file://)" << folder << R"("})";
        if (!json) generatorAbort("cannot write " + dir + "/workspace.json");
    }
    GeneratorDb db(dir + "/state.vscdb");
    db.exec("CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)");
    std::string all = R"({"allComposers":[)";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) all += ",";
        all += R"({"composerId":)" + quoted(ids[i]) + "}";
    }
    db.put("ItemTable", "composer.composerData", all + "]}");
    db.put("ItemTable", "workbench.panel", fillerText(100, 3));
}

}  // namespace sorvi::editorchats::testing
