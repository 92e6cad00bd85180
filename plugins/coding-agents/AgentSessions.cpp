/*
 * Turns the files and folders of one agent into sessions and works out what the page shows of
 * them. groupSessions joins members by their path without extension; keeps and matches then decide
 * which sessions are listed, and the same filter rule feeds the figures and the timeline. After a
 * move to the Trash, applyTrash compares the outcome with the sessions that were sent and returns
 * the result to show and the sessions that remain. No state is held between calls: sessions come
 * in by const reference and new values go out.
 */
#include "plugins/coding-agents/AgentSessions.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/coding-agents/AgentText.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/UnicodeCase.h"
#include "plugins/coding-agents/AgentSessionsTexts.h"

namespace sorvi::codingagentsfeature {

namespace {

// Expects the extension in lower case and without its dot, as sessionExtension returns it.
bool sessionIsTranscript(const std::string& extension) {
    return extension == "jsonl" || extension == "json" || extension == "ndjson";
}

// Negative when the last use lies after the scan, which isOlder then treats as recent.
double sessionAgeSeconds(Date modified, Date scannedAt) {
    return std::chrono::duration<double>(scannedAt - modified).count();
}

// Folds only the text. The query must come folded already, so that matches does it once for all
// the fields it searches.
bool sessionContainsFolded(std::string_view text, const std::string& foldedQuery) {
    return platform::unicodeCaseFolded(text).find(foldedQuery) != std::string::npos;
}

}  // namespace

std::vector<std::string> AgentSession::paths() const {
    std::vector<std::string> result;
    result.reserve(members.size());
    for (const auto& member : members) result.push_back(member.path());
    return result;
}

std::int64_t AgentSession::bytes() const {
    std::int64_t total = 0;
    for (const auto& member : members) total += member.bytes();
    return total;
}

std::optional<Date> AgentSession::modified() const {
    std::optional<Date> latest;
    for (const auto& member : members) {
        // Members without a date are passed over and don't hide the date of another.
        if (member.modified() && (!latest || *member.modified() > *latest)) latest = member.modified();
    }
    return latest;
}

// Members are ascending by path, so a folder abc comes before abc.jsonl. It has no transcript
// extension, and the file is chosen although it is second.
std::string AgentSession::primaryPath() const {
    for (const auto& member : members) {
        if (sessionIsTranscript(sessionExtension(member.path()))) return member.path();
    }
    return members.empty() ? std::string() : members.front().path();
}

std::optional<cleanup::RemovalRefusal> AgentSession::lock() const {
    for (const CodingAgentEntry::Member& member : members) {
        if (const auto& refusal = member.refusal(scan::CleanupDestination::Trash)) return refusal;
    }
    return std::nullopt;
}

std::string AgentSession::title() const {
    if (summary && summary->title) return *summary->title;
    return std::string(platform::lastPathComponent(primaryPath()));
}

std::string sessionKey(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    // A dot before the last component belongs to a folder name and doesn't count: /a.b/c has its
    // last dot at 2 and its name at 5, so the path comes back whole.
    if (dot == std::string_view::npos || dot < nameStart) return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string sessionExtension(std::string_view path) {
    const std::string_view name = platform::lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return platform::asciiLowercased(name.substr(dot + 1));
}

std::vector<AgentSession> groupSessions(const std::vector<CodingAgentEntry::Member>& members) {
    std::map<std::string, std::vector<CodingAgentEntry::Member>> groups;
    // Members such as s/abc.jsonl and s/abc both get the key s/abc and end up in one session,
    // whatever their order in the input.
    for (const auto& member : members) groups[sessionKey(member.path())].push_back(member);
    std::vector<AgentSession> sessions;
    sessions.reserve(groups.size());
    // The map iterates by ascending key, which gives the sessions their order by id. The ties in
    // listedSessions build on it.
    for (auto& [key, grouped] : groups) {
        std::stable_sort(grouped.begin(), grouped.end(),
                         [](const auto& a, const auto& b) { return a.path() < b.path(); });
        // The summary stays empty here, so title falls back to the file name until one is set.
        sessions.push_back(AgentSession{key, std::move(grouped), std::nullopt});
    }
    return sessions;
}

bool isOlder(const AgentSession& session, std::int64_t retentionDays, Date scannedAt) {
    const std::optional<Date> modified = session.modified();
    if (!modified) return true;
    // Strictly greater: with 30 days the limit is 2,592,000 seconds, and a session of exactly that
    // age is still recent.
    return sessionAgeSeconds(*modified, scannedAt) > static_cast<double>(retentionDays) * 86400.0;
}

// Older and Recent are exact opposites, so every session falls under one of them, including those
// without a date, which are older.
bool keeps(SessionFilter filter, const AgentSession& session, std::int64_t retentionDays, Date scannedAt) {
    switch (filter) {
        case SessionFilter::All: return true;
        case SessionFilter::Older: return isOlder(session, retentionDays, scannedAt);
        case SessionFilter::Recent: return !isOlder(session, retentionDays, scannedAt);
    }
    return true;
}

bool matches(const AgentSession& session, std::string_view query) {
    const std::string trimmed = scan::trimUnicode(query);
    if (trimmed.empty()) return true;
    const std::string needle = platform::unicodeCaseFolded(trimmed);
    const std::string primary = session.primaryPath();
    if (sessionContainsFolded(session.title(), needle)) return true;
    if (session.summary && session.summary->project && sessionContainsFolded(*session.summary->project, needle)) return true;
    // The file name is searched separately because the title may come from the summary and not
    // contain it.
    return sessionContainsFolded(platform::lastPathComponent(primary), needle);
}

std::vector<AgentSession> listedSessions(const std::vector<AgentSession>& sessions, const SessionQuery& query) {
    std::vector<AgentSession> listed;
    for (const AgentSession& session : sessions) {
        if (keeps(query.filter, session, query.retentionDays, query.scannedAt) && matches(session, query.search)) {
            listed.push_back(session);
        }
    }
    if (query.order == SessionOrder::Size) {
        std::stable_sort(listed.begin(), listed.end(),
                         [](const AgentSession& a, const AgentSession& b) { return a.bytes() > b.bytes(); });
    } else {
        std::stable_sort(listed.begin(), listed.end(), [](const AgentSession& a, const AgentSession& b) {
            // A session without a date takes the smallest one and so sorts to the end.
            return a.modified().value_or(Date::min()) > b.modified().value_or(Date::min());
        });
    }
    return listed;
}

SessionFigures figures(const std::vector<AgentSession>& sessions, SessionFilter filter, std::int64_t retentionDays,
                       Date scannedAt) {
    SessionFigures result;
    for (const AgentSession& session : sessions) {
        if (!keeps(filter, session, retentionDays, scannedAt)) continue;
        ++result.count;
        result.bytes += session.bytes();
    }
    return result;
}

std::int64_t markedBytes(const std::vector<AgentSession>& sessions, const std::set<std::string>& marked) {
    std::int64_t total = 0;
    for (const AgentSession& session : sessions) {
        // Goes through the sessions and not the marks, so a marked id that no longer has a session
        // adds nothing.
        if (marked.contains(session.id)) total += session.bytes();
    }
    return total;
}

WeeklyBins sessionTimeline(const std::vector<AgentSession>& sessions, const std::set<std::string>& marked,
                             SessionFilter filter, std::int64_t retentionDays, Date scannedAt) {
    WeeklyBins bins{};
    for (const AgentSession& session : sessions) {
        const std::optional<Date> modified = session.modified();
        const std::optional<double> age =
            modified ? std::optional<double>(sessionAgeSeconds(*modified, scannedAt)) : std::nullopt;
        WeeklyBin& bin = bins[static_cast<std::size_t>(weeklyBinIndex(age))];
        // A mark goes before the filter, and each session adds to just one of the three figures,
        // so together the bins hold the bytes of all sessions. With the filter All, unmarked
        // sessions go to the rest.
        if (marked.contains(session.id)) {
            bin.marked += session.bytes();
        } else if (filter != SessionFilter::All && keeps(filter, session, retentionDays, scannedAt)) {
            bin.shown += session.bytes();
        } else {
            bin.rest += session.bytes();
        }
    }
    return bins;
}

std::vector<TitleGroup> titleGroups(const std::vector<AgentSession>& sessions, std::size_t size) {
    std::vector<TitleGroup> groups;
    // With a size of 0 the comparison below would never see a full group after the first entry,
    // and everything would land in one group.
    if (size == 0) size = 1;
    for (const AgentSession& session : sessions) {
        // A new group is opened only when there is a session to put in it, so none is empty: 50
        // sessions at size 24 give 24, 24 and 2.
        if (groups.empty() || groups.back().size() == size) groups.emplace_back();
        groups.back().emplace_back(session.id, session.primaryPath());
    }
    return groups;
}

std::string shownMessageText(std::string_view text) {
    return codingagents::AgentText::shortened(text, kMessageCharacters);
}

// Works in two passes: the chosen sessions, as they were sent, give the counts and reasons, then
// the current sessions are cut down to what is still there.
TrashApplied applyTrash(const std::vector<AgentSession>& current, const std::vector<AgentSession>& chosen,
                        const SessionTrashOutcome& outcome, const SessionReaders& readers,
                        AppResolvedLanguage language) {
    TrashApplied applied;
    std::vector<CleanupItemReceipt> firstSkips;
    std::int64_t failed = 0;
    std::int64_t unfinished = 0;
    for (const AgentSession& session : chosen) {
        const std::vector<std::string> paths = session.paths();
        const bool left = std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
            return outcome.moved.contains(path) || outcome.gone.contains(path);
        });
        // Being gone is enough to leave the list but not to count as moved. If abc.jsonl moved
        // with 700 bytes and abc was already gone, the result is one session and 700 bytes; if
        // both were gone, the id is recorded and nothing is counted.
        if (left) {
            applied.movedIDs.insert(session.id);
            std::int64_t movedBytes = 0;
            bool anyMoved = false;
            for (const CodingAgentEntry::Member& member : session.members) {
                if (!outcome.moved.contains(member.path())) continue;
                anyMoved = true;
                movedBytes += member.bytes();
            }
            if (anyMoved) {
                ++applied.result.moved;
                applied.result.bytes += movedBytes;
            }
            continue;
        }
        const CleanupItemReceipt* skip = nullptr;
        bool hasFailure = false;
        for (const CleanupItemReceipt& receipt : outcome.receipts) {
            // Receipts of paths that are no longer there can't explain why the session stayed.
            if (receipt.result == cleanup::CleanupItemResult::Succeeded || outcome.gone.contains(receipt.path)) continue;
            if (std::find(paths.begin(), paths.end(), receipt.path) == paths.end()) continue;
            if (receipt.result == cleanup::CleanupItemResult::Skipped && skip == nullptr) skip = &receipt;
            if (receipt.result == cleanup::CleanupItemResult::Failed) hasFailure = true;
        }
        // One reason per session, in this order of precedence, so the counts add up to the
        // sessions that stayed. A session with both a skipped and a failed path counts as skipped.
        if (skip != nullptr) {
            firstSkips.push_back(*skip);
        } else if (hasFailure) {
            ++failed;
        } else {
            ++unfinished;
        }
    }
    if (!firstSkips.empty() && readers.skipReasons) {
        for (auto& [title, count] : readers.skipReasons(firstSkips)) applied.result.stayed.push_back({title, count});
    } else if (!firstSkips.empty()) {
        // Without a reader to name the reasons, the skipped sessions are counted as unfinished and
        // not lost from the total.
        unfinished += static_cast<std::int64_t>(firstSkips.size());
    }
    if (failed > 0) {
        applied.result.stayed.push_back({AgentSessionsTexts::couldNotMove().in(language), failed});
    }
    if (unfinished > 0) {
        applied.result.stayed.push_back({AgentSessionsTexts::cleanupUnfinished().in(language), unfinished});
    }

    // The current sessions: moved ones leave; the members that moved leave the others.
    for (const AgentSession& session : current) {
        if (applied.movedIDs.contains(session.id)) continue;
        AgentSession kept = session;
        std::erase_if(kept.members, [&](const CodingAgentEntry::Member& member) {
            return outcome.moved.contains(member.path()) || outcome.gone.contains(member.path());
        });
        // Reached when the current session holds fewer members than the one sent and all of them
        // have left. Its id joins the moved ones so that it leaves the list, while the counts from
        // the first pass stay as they are.
        if (kept.members.empty()) {
            applied.movedIDs.insert(session.id);
            continue;
        }
        applied.sessions.push_back(std::move(kept));
    }
    return applied;
}

}  // namespace sorvi::codingagentsfeature
