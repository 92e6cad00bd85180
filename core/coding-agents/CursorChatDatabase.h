#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <functional>
#include <optional>
#include <set>
#include <vector>
#include <string>

#include "core/coding-agents/CursorChatConversation.h"
#include "core/coding-agents/CursorChatDeletionFailure.h"
#include "core/coding-agents/CursorChatDeletionStage.h"
#include "core/coding-agents/CursorChatFailure.h"
#include "core/coding-agents/CursorChatMessage.h"
#include "core/coding-agents/CursorChatSizes.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::codingagents {

// The editor's global chat database and the folder of its per-workspace databases.
struct CursorChatLocation {
    std::string database;
    std::string workspaces;

    friend bool operator==(const CursorChatLocation&, const CursorChatLocation&) = default;
};

struct CursorChatDeletionResult {
    std::int64_t removedConversations = 0;  // ids passed in, found in the file or not
    std::int64_t removedItems = 0;          // key-value rows of their key ranges this call removed
    std::int64_t freedBytes = 0;            // disk bytes of the file and its log, before minus after, ≥ 0

    friend bool operator==(const CursorChatDeletionResult&, const CursorChatDeletionResult&) = default;
};

// What a deletion asks of its caller. Each is called on the calling thread, except onProgress,
// which is also called from worker and timer threads while the file is checked.
struct CursorChatDeletionHooks {
    // True while the editor or another program uses the file; asked before anything starts and
    // again right before free pages are released. Required: without it the file counts as in use.
    std::function<bool()> isInUse;
    // Free bytes on the database's volume; empty means CursorChatDatabase::volumeFreeSpace.
    std::function<std::int64_t(const std::string& database)> freeSpace;
    std::function<void(CursorChatDeletionStage)> onProgress;
};

// Reading and cleaning the conversations of the editor's chat database (`state.vscdb`). Every
// operation is synchronous, opens its own connections and keeps nothing between calls; it may be
// called from any thread. Within this process every access to the file goes through one gate:
// reads share it and a deletion holds it alone, because the deletion opens the file with a plain
// descriptor too, and closing that descriptor would drop the SQLite locks of any other connection
// of this process on the same file. Callbacks must therefore not call back into this type.
struct CursorChatDatabase {
    CursorChatDatabase() = delete;

    // The key prefixes of a conversation's own state rows ("<prefix>:<id>").
    static constexpr std::array<std::string_view, 3> conversationStatePrefixes{
        "composerData", "composerVirtualRowHeights", "composerRootWriterDiagnostic"};
    // The key prefixes whose rows of a conversation are "<prefix>:<id>" and "<prefix>:<id>:…".
    static constexpr std::array<std::string_view, 6> rangedKeyPrefixes{
        "bubbleId", "checkpointId", "messageRequestContext", "codeBlockDiff", "codeBlockPartialInlineDiffFates", "ofsContent"};

    // Where the editor's databases may lie in the home `layout` describes, in the layout's order
    // (on Linux the configuration folder first, then the data folder); empty when the platform
    // keeps no such data. No file access.
    [[nodiscard]] static std::vector<CursorChatLocation> candidateLocations(const platform::HomeLayout& layout);

    // The first of the candidate locations whose database file exists, else the first
    // candidate; nothing when the layout maps none.
    [[nodiscard]] static std::optional<CursorChatLocation> defaultLocation(const platform::HomeLayout& layout);

    // Every top-level conversation with its title, dates, project and sub-agents, newest first;
    // `workspaces` (optional) lends projects and the Project listing. CannotOpen,
    // UnsupportedLayout (a needed table is missing) or ReadFailed.
    [[nodiscard]] static platform::Result<CursorChatOverview, CursorChatFailure> overview(const std::string& database,
                                                                       const std::optional<std::string>& workspaces);

    // The ids of `ids` that still have a header row or a conversation-state row.
    [[nodiscard]] static platform::Result<std::set<std::string>, CursorChatFailure> listed(const std::set<std::string>& ids,
                                                                        const std::string& database);

    // Sums the value bytes of the key-value table per conversation of `overview`, per part and in
    // total, reading disjoint row-id ranges on `workers` threads (values below 1 count as 1).
    // `onProgress` gets fractions from worker threads, possibly at once; 1.0 once at the end.
    // Cancelled when `cancellation` is set (a read failure takes precedence); no partial sums.
    [[nodiscard]] static platform::Result<CursorChatSizes, CursorChatFailure> sizes(
        const std::string& database, const CursorChatOverview& overview, int workers,
        const scan::ScanCancellationToken* cancellation, const std::function<void(double)>& onProgress);

    // The first `limit` messages of conversation `id` (a sub-agent id works the same way), in
    // conversation order, and the number it has in all.
    [[nodiscard]] static platform::Result<CursorChatMessagePage, CursorChatFailure> messages(const std::string& id, const std::string& database,
                                                                          std::int64_t limit);

    // Removes the conversations `ids` (headers, state rows and their ranged rows) and hands the
    // freed pages back to the file system, in batches of several conversations, each one
    // transaction after a free-space check. Resumable: a call stopped part-way leaves a valid
    // database with every committed batch gone, and the same call again finishes the job. A
    // relative `database` is taken from the current folder.
    [[nodiscard]] static platform::Result<CursorChatDeletionResult, CursorChatDeletionError> deleteConversations(
        const std::string& database, const std::set<std::string>& ids, const CursorChatDeletionHooks& hooks);

    // Bytes available to an unprivileged user on the volume of the database's folder (a relative
    // path is taken from the current folder); 0 when it cannot be asked.
    [[nodiscard]] static std::int64_t volumeFreeSpace(const std::string& database);

    // `database` itself when absolute; a relative path joined to the current folder (unchanged
    // when the current folder cannot be read). Lexical: ".." and links stay as written.
    [[nodiscard]] static std::string absolutePath(const std::string& database);
};

}  // namespace sorvi::codingagents
