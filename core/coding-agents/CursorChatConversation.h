#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::codingagents {

using CursorChatTime = std::chrono::system_clock::time_point;

// Where the editor lists a conversation: it has a header row (Current), only a workspace's
// conversation list names it (Project), or neither (None).
enum class CursorChatListing : std::uint8_t { Current, Project, None };

[[nodiscard]] std::string_view rawValue(CursorChatListing listing);
// Nothing for any text other than "current", "project" and "none".
[[nodiscard]] std::optional<CursorChatListing> cursorChatListingFromRaw(std::string_view raw);

// One top-level conversation of the editor's chat database.
struct CursorChatConversation {
    std::string id;
    std::string title;                   // trimmed; the untitled text when it has none
    std::optional<std::string> summary;  // trimmed; absent when empty
    std::optional<std::string> project;  // the workspace folder (or its stored location text)
    std::optional<CursorChatTime> createdAt;
    std::optional<CursorChatTime> lastUpdatedAt;
    bool isArchived = false;
    CursorChatListing listing = CursorChatListing::None;
    std::vector<std::string> subagentIDs;  // ascending
    // The database gave no title: `title` holds the untitled text in the language of the moment
    // the overview was read, and views show it in theirs (shownTitle).
    bool untitled = false;

    // What a view shows as the title in `language`.
    [[nodiscard]] std::string shownTitle(scan::AppResolvedLanguage language) const;
    // lastUpdatedAt when present, else createdAt.
    [[nodiscard]] std::optional<CursorChatTime> date() const { return lastUpdatedAt ? lastUpdatedAt : createdAt; }
    [[nodiscard]] bool isListed() const noexcept { return listing != CursorChatListing::None; }
    // A conversation only a workspace still names stays: deleting it would leave that list dangling.
    [[nodiscard]] bool canBeDeleted() const noexcept { return listing != CursorChatListing::Project; }

    friend bool operator==(const CursorChatConversation&, const CursorChatConversation&) = default;
};

// The title of a conversation that has none of its own.
[[nodiscard]] const scan::LocalizedText& untitledCursorChatTitle();

// Every top-level conversation of one database file, newest first.
struct CursorChatOverview {
    std::string databasePath;
    std::int64_t fileBytes = 0;  // allocated bytes of the file; 0 when it cannot be looked at
    std::vector<CursorChatConversation> conversations;

    friend bool operator==(const CursorChatOverview&, const CursorChatOverview&) = default;
};

}  // namespace sorvi::codingagents
