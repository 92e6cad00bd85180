#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/coding-agents/CursorChatDatabase.h"
#include "plugins/editor-chats/CursorChatsValues.h"
#include "platform/Result.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::editorchats {

using codingagents::CursorChatDeletionError;
using codingagents::CursorChatDeletionHooks;
using codingagents::CursorChatDeletionResult;
using codingagents::CursorChatFailure;
using codingagents::CursorChatMessagePage;

// The chat database's reader and cleaner as the host hands them to the editor chats model (the
// plugin links no code that opens the database). Every function blocks, may be called from any
// thread, and keeps nothing between calls.
struct CursorChatsAccess {
    std::function<platform::Result<CursorChatOverview, CursorChatFailure>(const std::string& database,
                                                                          const std::optional<std::string>& workspaces)>
        overview;
    std::function<platform::Result<std::set<std::string>, CursorChatFailure>(const std::set<std::string>& ids,
                                                                             const std::string& database)>
        listed;
    std::function<platform::Result<CursorChatSizes, CursorChatFailure>(
        const std::string& database, const CursorChatOverview& overview, int workers,
        const scan::ScanCancellationToken* cancellation, const std::function<void(double)>& onProgress)>
        sizes;
    std::function<platform::Result<CursorChatMessagePage, CursorChatFailure>(const std::string& id, const std::string& database,
                                                                             std::int64_t limit)>
        messages;
    std::function<platform::Result<CursorChatDeletionResult, CursorChatDeletionError>(
        const std::string& database, const std::set<std::string>& ids, const CursorChatDeletionHooks& hooks)>
        deleteConversations;
    // Whether another process holds one of the paths open; true when that cannot be told.
    std::function<bool(const std::vector<std::string>& paths)> hasOpen;
    // Free bytes of the database's volume as a deletion measures them between its batches
    // (statvfs in the host; tests put a provider of their own here).
    std::function<std::int64_t(const std::string& database)> freeSpace;
};

// What one model of one database is made with.
struct CursorChatsInputs {
    std::string database;    // …/User/globalStorage/state.vscdb
    std::string workspaces;  // …/User/workspaceStorage
    std::string cacheFile;   // <plugin storage>/cursor-chat-sizes.json
    std::string unfinishedFile;  // <plugin storage>/cursor-chat-deletion-<digest>.json
    std::shared_ptr<const CursorChatsAccess> access;
    // Callable from any thread: whether the editor runs.
    std::function<bool()> isCursorRunning;
    // Free bytes of the database's volume.
    std::function<std::int64_t()> availableBytes;
    // Whether the protection list covers the database (an unreadable list does).
    std::function<bool()> isProtected;
};

}  // namespace sorvi::editorchats
