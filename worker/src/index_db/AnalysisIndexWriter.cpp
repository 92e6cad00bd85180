/*
 * Stores index rows through one prepared INSERT inside one SQLite transaction. open() connects,
 * begins the transaction and prepares the statement; insert() then binds and steps that statement
 * once per record, and commit() ends the transaction. A failed insert() and every commit() with an
 * open connection go through close(), which nulls both handles. From then on insert() returns
 * false and commit() returns nothing.
 */
#include "worker/src/index_db/AnalysisIndexWriter.h"

#include <limits>

#include <sqlite3.h>

namespace sorvi::worker {

AnalysisIndexWriter::~AnalysisIndexWriter() {
    close();
}

void AnalysisIndexWriter::close() noexcept {
    // The statement must go first: with one still prepared, sqlite3_close_v2 only marks the
    // connection for closing, and the transaction would stay open until the statement is
    // finalized.
    if (m_insert != nullptr) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }
    if (m_db != nullptr) {
        // Closing with a transaction still open rolls it back.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

std::unique_ptr<AnalysisIndexWriter> AnalysisIndexWriter::open(std::string_view indexPath) {
    if (indexPath.find('\0') != std::string_view::npos) return nullptr;
    std::unique_ptr<AnalysisIndexWriter> writer(new AnalysisIndexWriter());
    const std::string path(indexPath);
    // SQLite usually hands back a connection even when opening fails, so the early returns here
    // leave it to the destructor to close whatever m_db holds.
    if (sqlite3_open_v2(path.c_str(), &writer->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    for (const char* statement : {"PRAGMA synchronous=NORMAL", "PRAGMA cache_size=-8192", "PRAGMA cache_spill=ON",
                                  "BEGIN IMMEDIATE"}) {
        if (sqlite3_exec(writer->m_db, statement, nullptr, nullptr, nullptr) != SQLITE_OK) return nullptr;
    }
    static constexpr char kInsert[] =
        "INSERT OR REPLACE INTO entries(path, parent_path, name, size, is_directory, file_count, device, inode, mount) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v2(writer->m_db, kInsert, -1, &writer->m_insert, nullptr) != SQLITE_OK) return nullptr;
    return writer;
}

bool AnalysisIndexWriter::insert(const std::vector<AnalysisIndexRecord>& batch) {
    if (m_insert == nullptr) return false;
    const auto bindText = [&](int index, const std::string& text) {
        // SQLite takes the length as an int, so a longer text is refused before the cast could
        // change its length.
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
        return sqlite3_bind_text(m_insert, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    };
    // The walked record goes in as the bits of signed integers (the columns' type); unknown: NULL.
    const auto bindIdentity = [&](const WalkedAs& walked) {
        // The cast keeps all 64 bits: 18446744073709551615 is stored as -1, and casting back gives
        // the same number.
        const auto bindOptional = [&](int index, std::optional<std::uint64_t> value) {
            return value ? sqlite3_bind_int64(m_insert, index, static_cast<sqlite3_int64>(*value)) == SQLITE_OK
                         : sqlite3_bind_null(m_insert, index) == SQLITE_OK;
        };
        const bool known = walked.device != 0 || walked.inode != 0;
        return bindOptional(7, known ? std::optional(walked.device) : std::nullopt) &&
               bindOptional(8, known ? std::optional(walked.inode) : std::nullopt) &&
               bindOptional(9, known ? walked.mount : std::nullopt);
    };
    for (const auto& row : batch) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        sqlite3_reset(m_insert);
        // file_count is an unsigned count stored in a signed column; counts never reach 2^63.
        const bool bound = bindText(1, row.path) && bindText(2, row.parentPath) && bindText(3, row.name) &&
                           sqlite3_bind_int64(m_insert, 4, row.size) == SQLITE_OK &&
                           sqlite3_bind_int64(m_insert, 5, row.isDirectory ? 1 : 0) == SQLITE_OK &&
                           sqlite3_bind_int64(m_insert, 6, static_cast<sqlite3_int64>(row.fileCount)) == SQLITE_OK &&
                           bindIdentity(row.walkedAs);
        if (!bound || sqlite3_step(m_insert) != SQLITE_DONE) {
            close();
            return false;
        }
        ++m_inserted;
    }
    return true;
}

std::optional<std::uint64_t> AnalysisIndexWriter::commit() {
    if (m_db == nullptr) return std::nullopt;
    if (m_insert != nullptr) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }
    const bool ok = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // After a failed COMMIT this rolls back what is still open; m_inserted survives the close.
    close();
    if (!ok) return std::nullopt;
    return m_inserted;
}

}  // namespace sorvi::worker
