/*
 * Connects the chat model's inputs to the real machine. The paths are worked out at once, while
 * the process check, free space and protection are handed over as callables that look things up
 * when they are called. The running check and the protection check share one home layout.
 */
#include "plugins/editor-chats/host/CursorChatsLive.h"

#include "core/cleanup/CleanupProtectionList.h"
#include "core/coding-agents/CodingAgentCatalog.h"
#include "core/coding-agents/CodingAgentEnvironment.h"
#include "core/coding-agents/CodingAgentProcesses.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/ProcReader.h"

namespace sorvi::editorchats {

namespace {

// The layout is found on first use and kept for the life of the process, so later changes to the
// environment have no effect. If none is found, a layout for an empty home is used, and callers
// can dereference the pointer without a check.
std::shared_ptr<const platform::HomeLayout> thisMachineLayout() {
    static const auto layout = [] {
        auto found = platform::HomeLayout::forThisMachine(platform::processEnvironment());
        return std::make_shared<const platform::HomeLayout>(found ? std::move(*found) : platform::HomeLayout::forHome(""));
    }();
    return layout;
}

}  // namespace

std::shared_ptr<const CursorChatsAccess> liveCursorChatsAccess() {
    using codingagents::CursorChatDatabase;
    auto access = std::make_shared<CursorChatsAccess>();
    access->overview = &CursorChatDatabase::overview;
    access->listed = &CursorChatDatabase::listed;
    access->sizes = &CursorChatDatabase::sizes;
    access->messages = &CursorChatDatabase::messages;
    access->deleteConversations = &CursorChatDatabase::deleteConversations;
    access->hasOpen = [](const std::vector<std::string>& paths) { return codingagents::CodingAgentProcesses::hasOpen(paths); };
    access->freeSpace = &CursorChatDatabase::volumeFreeSpace;
    return access;
}

bool isCursorRunningNow() {
    const platform::ProcReader proc;
    const auto paths = codingagents::CodingAgentEnvironment::runningProcessPaths(proc);
    return codingagents::runningAgents(codingagents::CodingAgentCatalog::all(), paths, *thisMachineLayout()).contains("cursor");
}

CursorChatsInputs liveCursorChatsInputs(const std::string& database, const std::string& storageDirectory) {
    CursorChatsInputs inputs;
    inputs.database = database;
    // …/User/globalStorage/state.vscdb → …/User/workspaceStorage
    inputs.workspaces = platform::parentPath(platform::parentPath(database)) + "/workspaceStorage";
    inputs.cacheFile = storageDirectory + "/" + std::string(sizeCacheFileName);
    // This name is made from the database path, while the cache file's name is fixed.
    inputs.unfinishedFile = storageDirectory + "/" + unfinishedFileName(database);
    inputs.access = liveCursorChatsAccess();
    inputs.isCursorRunning = &isCursorRunningNow;
    // The path is captured by value because the callable can outlive the caller's string.
    inputs.availableBytes = [database] { return codingagents::CursorChatDatabase::volumeFreeSpace(database); };
    // The protection list is asked for on every call, not once when the inputs are made.
    inputs.isProtected = [database] {
        return cleanup::CleanupProtectionList::current(thisMachineLayout()->home(), *thisMachineLayout()).blocksRemoval(database);
    };
    return inputs;
}

}  // namespace sorvi::editorchats
