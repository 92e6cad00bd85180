#include "core/coding-agents/CursorChatDatabase.h"

#include "core/coding-agents/CursorChatAccessGate.h"
#include "platform/Paths.h"
#include "platform/VolumeSpaceProbe.h"

namespace sorvi::codingagents {

std::shared_mutex& CursorChatAccessGate::mutex() {
    static std::shared_mutex gate;
    return gate;
}

CursorChatLocation CursorChatDatabase::defaultLocation(const std::string& home) {
    // The editor keeps its user data under the XDG configuration folder on this platform.
    const std::string user = home + "/.config/Cursor/User";
    return {user + "/globalStorage/state.vscdb", user + "/workspaceStorage"};
}

std::int64_t CursorChatDatabase::volumeFreeSpace(const std::string& database) {
    const std::string folder = platform::parentPath(database);
    if (folder.empty()) return 0;
    auto space = platform::statVolumeSpace(folder);
    return space ? space->availableBytes : 0;
}

std::string_view rawValue(CursorChatListing listing) {
    switch (listing) {
    case CursorChatListing::Current: return "current";
    case CursorChatListing::Project: return "project";
    case CursorChatListing::None: return "none";
    }
    return {};
}

std::optional<CursorChatListing> cursorChatListingFromRaw(std::string_view raw) {
    for (const auto listing : {CursorChatListing::Current, CursorChatListing::Project, CursorChatListing::None}) {
        if (rawValue(listing) == raw) return listing;
    }
    return std::nullopt;
}

}  // namespace sorvi::codingagents
