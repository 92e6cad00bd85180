#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/coding-agents/CursorChatConversation.h"
#include "core/coding-agents/CursorChatDeletionStage.h"
#include "core/coding-agents/CursorChatSizes.h"
#include "platform/Result.h"

// The editor chats' rules without the model: filters, search, order, marks, the deletion plan
// and its blockers, the unfinished-deletion record and the size cache. No Qt, no file access
// beyond the two record files' own readers and writers.
namespace sorvi::editorchats {

using codingagents::CursorChatConversation;
using codingagents::CursorChatDeletionStage;
using codingagents::CursorChatListing;
using codingagents::CursorChatOverview;
using codingagents::CursorChatSizes;
using codingagents::CursorChatTime;

// One conversation to delete: its id → that id with every sub-agent id.
using ChatGroups = std::map<std::string, std::set<std::string>>;

enum class ChatFilter : std::uint8_t { All, OlderThan30, OlderThan90, Archived, Unlisted };
enum class ChatOrder : std::uint8_t { Size, Date };

inline constexpr std::int64_t thirtyDaysSeconds = 2'592'000;
inline constexpr std::int64_t ninetyDaysSeconds = 7'776'000;

// The filter's predicate: the age filters take an undated conversation as old and compare
// strictly (exactly 30 days old is not older than 30 days).
[[nodiscard]] bool filterIncludes(ChatFilter filter, const CursorChatConversation& conversation, CursorChatTime now);

// The search text with blanks and line breaks trimmed from both ends.
[[nodiscard]] std::string trimmedSearch(std::string_view text);
// Whether the title, project or summary holds `foldedQuery` but for case: the query is already
// folded (platform::unicodeCaseFolded, so "STRASSE" finds "straße"); empty matches all.
[[nodiscard]] bool matchesSearch(const CursorChatConversation& conversation, const std::string& foldedQuery);

// The conversations the list shows, in list order: those the filter includes and the search
// matches; by measured bytes, largest first (stable), with order Size and sizes at hand, else
// in the overview's own order.
[[nodiscard]] std::vector<CursorChatConversation> shownConversations(const CursorChatOverview& overview,
                                                                    const std::optional<CursorChatSizes>& sizes,
                                                                    ChatFilter filter, ChatOrder order,
                                                                    std::string_view search, CursorChatTime now);

struct FilterSummary {
    int count = 0;
    std::optional<std::int64_t> bytes;  // none while nothing is measured
    friend bool operator==(const FilterSummary&, const FilterSummary&) = default;
};
// Over all of the overview's conversations (the search plays no part).
[[nodiscard]] FilterSummary filterSummary(const CursorChatOverview* overview, const std::optional<CursorChatSizes>& sizes,
                                          ChatFilter filter, CursorChatTime now);

// Marks: a conversation only a workspace's list names is never marked.
[[nodiscard]] std::set<std::string> toggledMark(std::set<std::string> marked, const CursorChatConversation& conversation);
[[nodiscard]] std::set<std::string> markedWithShown(std::set<std::string> marked, const std::vector<CursorChatConversation>& shown);
// The marks whose conversation the overview still holds.
[[nodiscard]] std::set<std::string> marksStillHeld(const std::set<std::string>& marked, const CursorChatOverview& overview);

// Free space a deletion needs to record its changes.
inline constexpr std::int64_t deletionNeededBytes = 1'000'000'000;

struct DeletionPlan {
    ChatGroups groups;
    std::int64_t bytes = 0;
    std::int64_t neededBytes = deletionNeededBytes;
    std::int64_t availableBytes = 0;
    bool cursorIsRunning = false;
    bool isProtected = false;

    enum class Blocker : std::uint8_t { Protected, EditorRunning, LowSpace };
    // First match wins: protection, the running editor, too little room. Empty groups are none.
    [[nodiscard]] std::optional<Blocker> blockerKind() const;
    // The blocker's text in the language in force.
    [[nodiscard]] std::optional<std::string> blocker() const;

    friend bool operator==(const DeletionPlan&, const DeletionPlan&) = default;
};

// The groups and measured bytes of the marked conversations that may be deleted, walked in
// overview order; none without an overview, sizes or marks.
struct MarkedGroups {
    ChatGroups groups;
    std::int64_t bytes = 0;
};
[[nodiscard]] std::optional<MarkedGroups> markedGroups(const CursorChatOverview* overview,
                                                       const std::optional<CursorChatSizes>& sizes,
                                                       const std::set<std::string>& marked);

// `fresh` with the record's groups added; an id in both gets the union of its sets.
[[nodiscard]] ChatGroups mergedGroups(ChatGroups fresh, const ChatGroups& record);
// Every id of every group, once.
[[nodiscard]] std::set<std::string> allIDs(const ChatGroups& groups);

// The figures of a running deletion and the outcome of a finished one.
struct ChatRun {
    int conversations = 0;
    std::int64_t bytes = 0;
    CursorChatTime startedAt{};
    friend bool operator==(const ChatRun&, const ChatRun&) = default;
};
struct ChatDeletion {
    int conversations = 0;
    std::int64_t freedBytes = 0;
    friend bool operator==(const ChatDeletion&, const ChatDeletion&) = default;
};

// A deletion that did not finish, as recorded before it started.
struct UnfinishedDeletion {
    std::string databasePath;
    ChatGroups groups;
    friend bool operator==(const UnfinishedDeletion&, const UnfinishedDeletion&) = default;
};

// The form of the editor's conversation ids: 1 to 128 letters, digits, "-" or "_". Anything
// else (a ":" that would widen a key range, an empty id, a path) is no id of the database.
[[nodiscard]] bool isConversationID(std::string_view id);

// {"databasePath": …, "groups": {id: [ids…]}}, compact.
[[nodiscard]] std::string encodeUnfinished(const UnfinishedDeletion& record);
// Both keys with their types are needed; other keys are ignored and a repeated id counts once.
// Refused besides: a group without its own key among its ids, and any id not of the form above.
[[nodiscard]] platform::Result<UnfinishedDeletion, std::string> decodeUnfinished(std::string_view text);

// The record's groups without those the editor still holds: a group any of whose ids is still
// listed, or is a sub-agent of a conversation of the overview, stays out.
[[nodiscard]] ChatGroups narrowedGroups(const ChatGroups& groups, const std::set<std::string>& stillListed,
                                        const CursorChatOverview* overview);

// The size cache: the database it belongs to, when it was measured and the sizes.
struct SavedSizes {
    std::string databasePath;
    CursorChatTime measuredAt{};
    CursorChatSizes sizes;
    friend bool operator==(const SavedSizes&, const SavedSizes&) = default;
};
// {"databasePath", "measuredAt" (seconds since 1 January 2001 UTC, with fraction), "sizes"}.
[[nodiscard]] std::string encodeSavedSizes(const SavedSizes& saved);
[[nodiscard]] platform::Result<SavedSizes, std::string> decodeSavedSizes(std::string_view text);
// Seconds since 1 January 2001 00:00:00 UTC, and back.
[[nodiscard]] double referenceSeconds(CursorChatTime time);
[[nodiscard]] CursorChatTime fromReferenceSeconds(double seconds);

// The task handle's progress for a stage: the overall fraction in thousandths, truncated.
[[nodiscard]] std::int64_t stageProgress(const CursorChatDeletionStage& stage);

// The file names in the plugin's storage folder: one size cache, and one resume record per
// database (named by a digest of its path), so a run on one database never touches another's.
inline constexpr std::string_view sizeCacheFileName = "cursor-chat-sizes.json";
[[nodiscard]] std::string unfinishedFileName(std::string_view databasePath);

// Reads a record file: only a regular file, never through a link; nothing when missing,
// unreadable or not a record.
[[nodiscard]] std::optional<std::string> readOwnFile(const std::string& path);

}  // namespace sorvi::editorchats
