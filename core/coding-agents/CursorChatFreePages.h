#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "core/coding-agents/CursorChatDeletionFailure.h"
#include "core/coding-agents/CursorChatDeletionStage.h"

namespace sorvi::platform {
class RandomAccessFile;
}

namespace sorvi::codingagents {

// One range of a file to punch out.
struct CursorChatHole {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    friend bool operator==(const CursorChatHole&, const CursorChatHole&) = default;
};

// The last stage of a conversation deletion: hands the disk blocks under the chat database's
// free-list leaf pages back to the file system, leaving the file's length and every byte SQLite
// reads as live data unchanged. Every call blocks; the caller holds the process-wide chat
// database gate alone (CursorChatDatabase::deleteConversations does).
struct CursorChatFreePages {
    CursorChatFreePages() = delete;

    // Settles the write-ahead log: with a "-wal" file present, checkpoints it in TRUNCATE mode.
    // InUse when another connection keeps frames or locks; Failed for other SQLite errors.
    [[nodiscard]] static platform::Result<CursorChatDone, CursorChatDeletionError> checkpointLog(const std::string& database);

    // Takes SQLite's write lock, makes sure the log is empty, proves the file sound (the own
    // structure check, else SQLite's quick_check), asks `isInUse` once more and punches the free
    // pages. Returns the bytes released.
    [[nodiscard]] static platform::Result<std::int64_t, CursorChatDeletionError> release(
        const std::string& database, const std::function<bool()>& isInUse,
        const std::function<void(CursorChatDeletionStage)>& onProgress);

    // Walks the free list of the open database file and punches whole file-system blocks of its
    // leaf pages. VerificationFailed("free list") for an inconsistent list, before anything is
    // punched. Returns the allocated bytes released.
    [[nodiscard]] static platform::Result<std::int64_t, CursorChatDeletionError> punchFreePages(const platform::RandomAccessFile& file);

    // The holes for free-list leaves `leaves` (any order, no repeats): each run of consecutive
    // pages becomes one hole of the whole `blockSize` blocks inside it, in ascending order.
    [[nodiscard]] static std::vector<CursorChatHole> holes(std::vector<std::uint32_t> leaves, std::uint32_t pageSize,
                                                           std::uint64_t blockSize);

    // "rchar" of a /proc/<pid>/io text: the bytes the process has read; nothing when absent.
    [[nodiscard]] static std::optional<std::int64_t> bytesReadFromProcIo(std::string_view text);
};

}  // namespace sorvi::codingagents
