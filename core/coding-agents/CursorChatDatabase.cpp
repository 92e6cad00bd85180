/*
 * Holds the process's one gate mutex, works out where the chat database may lie and asks how much
 * room its volume has. defaultLocation picks from what candidateLocations builds, and
 * volumeFreeSpace goes through absolutePath first so that a bare file name still has a folder to
 * ask about.
 */
#include "core/coding-agents/CursorChatDatabase.h"

#include <filesystem>

#include "core/coding-agents/CursorChatAccessGate.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"
#include "platform/VolumeSpaceProbe.h"

namespace sorvi::codingagents {

std::shared_mutex& CursorChatAccessGate::mutex() {
    // Built on the first call, which C++ makes thread-safe; every caller gets this same object.
    static std::shared_mutex gate;
    return gate;
}

std::vector<CursorChatLocation> CursorChatDatabase::candidateLocations(const platform::HomeLayout& layout) {
    std::vector<CursorChatLocation> candidates;
    for (const std::string& user : layout.locate("Library/Application Support/Cursor/User")) {
        candidates.push_back({user + "/globalStorage/state.vscdb", user + "/workspaceStorage"});
    }
    return candidates;
}

std::optional<CursorChatLocation> CursorChatDatabase::defaultLocation(const platform::HomeLayout& layout) {
    const auto candidates = candidateLocations(layout);
    if (candidates.empty()) return std::nullopt;
    for (const CursorChatLocation& candidate : candidates) {
        if (platform::pathExistsFollowingLinks(candidate.database)) return candidate;
    }
    // With no database on disk the caller still gets a path, so an empty optional means just that
    // the layout maps none.
    return candidates.front();
}

std::string CursorChatDatabase::absolutePath(const std::string& database) {
    // An empty path stays empty: joined, it would turn into the current folder.
    if (database.empty() || database.front() == '/') return database;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error) return database;
    return (current / database).string();
}

std::int64_t CursorChatDatabase::volumeFreeSpace(const std::string& database) {
    const std::string folder = platform::parentPath(absolutePath(database));
    if (folder.empty()) return 0;
    auto space = platform::statVolumeSpace(folder);
    return space ? space->availableBytes : 0;
}

}  // namespace sorvi::codingagents
