#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/coding-agents/CodingAgentEntry.h"
#include "core/coding-agents/CodingAgentSessions.h"
#include "core/scan-model/AppLocalization.h"
#include "plugins/coding-agents/WeeklyTimeline.h"

// One agent's conversation sessions without the model: how an entry's members become sessions,
// which sessions a filter, a search and an order list, the figures, and what a move to the
// Trash leaves. Pure functions; thread-safe.
namespace sorvi::codingagentsfeature {

using codingagents::CodingAgentEntry;
using codingagents::CodingAgentSessions;
using codingagents::Date;
using cleanup::CleanupItemReceipt;
using scan::AppResolvedLanguage;
using scan::LocalizedText;

// Reading a session's transcript and naming skipped paths; the host hands the live ones.
struct SessionReaders {
    std::function<CodingAgentSessions::Summary(const std::string& path)> summary;
    std::function<CodingAgentSessions::MessagePage(const std::string& path, std::int64_t limit)> messages;
    // The reasons of skipped item receipts, grouped: one title (in the language in force) and
    // count per kind, in display order.
    std::function<std::vector<std::pair<std::string, std::int64_t>>(const std::vector<CleanupItemReceipt>&)> skipReasons;
};

// What a move of sessions to the Trash did: the chosen paths that moved, those the move found
// already gone, and the item receipts of the chosen paths.
struct SessionTrashOutcome {
    std::set<std::string> moved;
    std::vector<CleanupItemReceipt> receipts;
    std::set<std::string> gone{};
    friend bool operator==(const SessionTrashOutcome&, const SessionTrashOutcome&) = default;
};

// One session: the members that share a path without extension (a file abc.jsonl and a folder
// abc are one session).
struct AgentSession {
    std::string id;
    std::vector<CodingAgentEntry::Member> members;  // ascending by path, never empty
    std::optional<CodingAgentSessions::Summary> summary;

    [[nodiscard]] std::vector<std::string> paths() const;
    [[nodiscard]] std::int64_t bytes() const;
    // The latest last use of the members; nothing when none has one.
    [[nodiscard]] std::optional<Date> modified() const;
    // The transcript whose title and messages are read: the first path ending in .jsonl, .json
    // or .ndjson (any case), else the first path.
    [[nodiscard]] std::string primaryPath() const;
    // The summary's title, else the primary path's file name.
    [[nodiscard]] std::string title() const;
    // Why the Trash road (a move of sessions always goes there) refuses the session: the first
    // refusal among its members; none when it takes them all. A locked session is never marked.
    [[nodiscard]] std::optional<cleanup::RemovalRefusal> lock() const;

    friend bool operator==(const AgentSession&, const AgentSession&) = default;
};

enum class SessionFilter { All, Older, Recent };
enum class SessionOrder { Size, LastUse };

// The path without the extension of its last component (from the last dot of the last
// component on): b.jsonl gives b, b.tar.gz gives b.tar; a name without a dot comes back as is.
[[nodiscard]] std::string sessionKey(std::string_view path);

// The extension of a path's last component (after its last dot; empty without one), lower-cased.
[[nodiscard]] std::string sessionExtension(std::string_view path);

// The sessions of an entry's members, ascending by id.
[[nodiscard]] std::vector<AgentSession> groupSessions(const std::vector<CodingAgentEntry::Member>& members);

// Older: no last use, or used more than `retentionDays` days before the scan. A session used
// exactly that long ago, or after the scan, is recent.
[[nodiscard]] bool isOlder(const AgentSession& session, std::int64_t retentionDays, Date scannedAt);
[[nodiscard]] bool keeps(SessionFilter filter, const AgentSession& session, std::int64_t retentionDays, Date scannedAt);

// The search text without white space at either end matched case-insensitively in the title,
// the project or the primary file's name; an empty query matches everything.
[[nodiscard]] bool matches(const AgentSession& session, std::string_view query);

struct SessionQuery {
    SessionFilter filter = SessionFilter::All;
    SessionOrder order = SessionOrder::Size;
    std::string search;
    std::int64_t retentionDays = 30;
    Date scannedAt;
};

// The sessions the list shows, in order (stable: ties keep ascending id).
[[nodiscard]] std::vector<AgentSession> listedSessions(const std::vector<AgentSession>& sessions,
                                                       const SessionQuery& query);

struct SessionFigures {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    friend bool operator==(const SessionFigures&, const SessionFigures&) = default;
};
[[nodiscard]] SessionFigures figures(const std::vector<AgentSession>& sessions, SessionFilter filter,
                                     std::int64_t retentionDays, Date scannedAt);
[[nodiscard]] std::int64_t markedBytes(const std::vector<AgentSession>& sessions, const std::set<std::string>& marked);

// The sessions by week of last use before the scan: marked bytes, bytes of unmarked sessions the
// filter keeps (only for a filter other than "all"), and the rest.
[[nodiscard]] WeeklyBins sessionTimeline(const std::vector<AgentSession>& sessions, const std::set<std::string>& marked,
                                           SessionFilter filter, std::int64_t retentionDays, Date scannedAt);

// The (id, primary path) pairs of the sessions in consecutive groups of `size` (the last may be
// shorter); titles are read one group at a time.
using TitleGroup = std::vector<std::pair<std::string, std::string>>;
inline constexpr std::size_t kTitleGroupSize = 24;
[[nodiscard]] std::vector<TitleGroup> titleGroups(const std::vector<AgentSession>& sessions,
                                                  std::size_t size = kTitleGroupSize);

// How many messages of a session are loaded, and how many characters of a message are shown.
inline constexpr std::int64_t kMessageLimit = 200;
inline constexpr std::size_t kMessageCharacters = 4000;
// The text cut to its first 4,000 user-perceived characters followed by "…" when longer.
[[nodiscard]] std::string shownMessageText(std::string_view text);

// Why sessions stayed: a title in the language of the moment and how many sessions.
struct StayedReason {
    std::string title;
    std::int64_t count = 0;
    friend bool operator==(const StayedReason&, const StayedReason&) = default;
};

struct SessionsResult {
    std::int64_t moved = 0;
    std::int64_t bytes = 0;
    std::vector<StayedReason> stayed;
    friend bool operator==(const SessionsResult&, const SessionsResult&) = default;
};

// What a move to the Trash leaves.
struct TrashApplied {
    SessionsResult result;
    std::set<std::string> movedIDs;           // sessions all of whose paths moved or were gone
    std::vector<AgentSession> sessions;       // what remains: moved sessions gone, partly moved ones cut
};

// Applies a trash outcome to the current sessions. `chosen` are the sessions sent (as they were
// then). A session leaves when all its paths moved or were found already gone, and counts as
// moved (with the bytes of what moved) when any of them moved; a session that left only in part
// keeps only the members still there. Every chosen session that stayed counts in one reason: its
// first skipped receipt of a path still there (grouped by `skipReasons`), else "Couldn't be moved
// to the Trash" when one failed, else "The cleanup didn't finish".
[[nodiscard]] TrashApplied applyTrash(const std::vector<AgentSession>& current, const std::vector<AgentSession>& chosen,
                                      const SessionTrashOutcome& outcome, const SessionReaders& readers,
                                      AppResolvedLanguage language);

}  // namespace sorvi::codingagentsfeature
