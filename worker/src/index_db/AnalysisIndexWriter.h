#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worker/src/lib/DirectoryReader.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sorvi::worker {

// One row of the analysis index (texts are valid UTF-8), with the walked record (device, inode,
// mount) the walk read of the object it measured there (device and inode 0: not read).
struct AnalysisIndexRecord {
    std::string path;
    std::string parentPath;
    std::string name;
    std::int64_t size = 0;
    bool isDirectory = false;
    std::uint64_t fileCount = 0;
    WalkedAs walkedAs{};
};

// Inserts analysis rows into a staging index file that the application created, committed
// and closed beforehand. All rows go into one transaction, committed once at the end; a
// writer dropped without commit() abandons the transaction and leaves the file as it was
// handed over. Used by one thread only (the connection is opened without its own mutex).
class AnalysisIndexWriter {
public:
    ~AnalysisIndexWriter();
    AnalysisIndexWriter(const AnalysisIndexWriter&) = delete;
    AnalysisIndexWriter& operator=(const AnalysisIndexWriter&) = delete;

    // Opens the existing file read-write (never creates it), applies the settings
    // (synchronous=NORMAL, an 8 MiB cache, cache spilling) and begins an immediate
    // transaction without a busy timeout. Null when any step fails or the path holds NUL.
    [[nodiscard]] static std::unique_ptr<AnalysisIndexWriter> open(std::string_view indexPath);

    // Stores every row of the batch. False at the first row that cannot be bound or stored:
    // the writer is then closed (every row of the run is lost from the file) and must be
    // dropped.
    [[nodiscard]] bool insert(const std::vector<AnalysisIndexRecord>& batch);

    // Commits and closes. The count of rows stored on success.
    [[nodiscard]] std::optional<std::uint64_t> commit();

    [[nodiscard]] std::uint64_t insertedCount() const noexcept { return m_inserted; }

private:
    AnalysisIndexWriter() = default;
    void close() noexcept;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    std::uint64_t m_inserted = 0;
};

}  // namespace sorvi::worker
