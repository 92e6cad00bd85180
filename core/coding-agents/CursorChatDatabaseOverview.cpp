/*
 * Builds the list of top-level conversations and answers which ids are still present. For the
 * overview, rows of the chat database become records in a map keyed by id: header rows first, then
 * state rows that have no header. The per-workspace databases then lend projects and the Project
 * listing, sub-agents are attached to their parents, and what remains is turned into sorted
 * conversations. Those steps must run in this order, since each relies on the map the one before
 * has filled. Trouble in the chat database fails the call, while trouble in a workspace just
 * leaves its details out.
 */
#include <algorithm>
#include <map>
#include <mutex>

#include "core/coding-agents/AgentText.h"
#include "core/coding-agents/CursorChatAccessGate.h"
#include "core/coding-agents/CursorChatDatabase.h"
#include "core/coding-agents/SQLiteFile.h"
#include "core/scan-model/AppLocalization.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents {

namespace {

using platform::json::findMember;
using platform::json::findString;
using platform::json::Json;

// What is gathered about one id before it is known whether it is a conversation of its own or a
// sub-agent. Texts are kept as stored and trimmed later, in overviewConversations.
struct OverviewRecord {
    std::optional<std::string> title;
    std::optional<std::string> summary;
    std::optional<std::string> project;
    std::optional<CursorChatTime> createdAt;
    std::optional<CursorChatTime> lastUpdatedAt;
    bool isArchived = false;
    // Stays None for a record read from a state row alone, unless a workspace names it.
    CursorChatListing listing = CursorChatListing::None;
    // Set when the row names a parent; whether the record is folded under it is decided by
    // overviewIsFolded, once all records are read.
    std::optional<std::string> parent;
    std::vector<std::string> children;
};

// Milliseconds since 1970 as a date: values below 1 are no date, and so are values the clock
// cannot hold (beyond some 290 years from 1970).
std::optional<CursorChatTime> overviewMillisecondsDate(std::int64_t milliseconds) {
    // The clock's ticks may be finer than milliseconds, and converting a larger count would
    // overflow. With 64-bit nanosecond ticks the bound is 9223372036854 ms.
    constexpr std::int64_t largest = std::chrono::duration_cast<std::chrono::milliseconds>(CursorChatTime::duration::max()).count();
    if (milliseconds < 1 || milliseconds > largest) return std::nullopt;
    return CursorChatTime(std::chrono::duration_cast<CursorChatTime::duration>(std::chrono::milliseconds(milliseconds)));
}

std::optional<CursorChatTime> overviewColumnDate(const SQLiteStatement& statement, int column) {
    if (statement.isNull(column)) return std::nullopt;
    return overviewMillisecondsDate(statement.int64(column));
}

// Absent text, unreadable JSON and JSON that is no object all become an empty object, so that
// callers look members up without a check of their own and simply find none.
Json overviewObject(const std::optional<std::string>& text) {
    if (!text) return Json::object();
    auto parsed = platform::json::parseStrict(*text);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(parsed).value();
}

// A stored workspace location as the folder it names: a file URL gives its decoded path, any
// other URL the text as stored, a text that is no URL nothing.
std::optional<std::string> overviewWorkspaceLocation(const std::string& stored) {
    // The text before the first ':' must form a URL scheme: a letter, then letters, digits, '+',
    // '-' or '.'. "/home/u" has no colon and gives nothing.
    const auto colon = stored.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = stored[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return std::nullopt;
    }
    for (const char c : stored) {
        // A URL carries these characters percent-encoded, so a raw one marks plain text: "C:\work"
        // passes the scheme test with "C" and is turned away here for its backslash. The cast
        // keeps bytes from 0x80 up from counting as negative, and so as control characters, where
        // char is signed.
        if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}') {
            return std::nullopt;
        }
    }
    if (platform::asciiLowercased(stored.substr(0, colon)) != "file") return stored;
    std::string_view rest = std::string_view(stored).substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
    // Query and fragment are cut before decoding, so a folder name holding an encoded '#' ("%23")
    // stays whole.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        auto hexValue = [](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
        };
        // Both digits must lie inside the text: in "/a%2" the '%' is at index 2 and the size is 4,
        // so 2 + 2 >= 4 gives nothing. In "/a%20b" the digits 2 and 0 make 2 * 16 + 0 = 32, a
        // space, and the index moves past them.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexValue(rest[i + 1]);
        const int low = hexValue(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // "%00" decodes to a zero byte, at which C file calls would end the path.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

// The conversation ids a workspace's own database lists, with the workspace's folder.
void overviewReadWorkspace(const std::string& folder, std::vector<std::pair<std::string, std::optional<std::string>>>& pairs) {
    const std::string databasePath = folder + "/state.vscdb";
    if (!platform::pathExistsFollowingLinks(databasePath)) return;
    auto file = SQLiteFile::openReadOnly(databasePath);
    if (!file) return;
    std::vector<std::string> ids;
    {
        auto statement = file->prepare("SELECT value FROM ItemTable WHERE key = 'composer.composerData'");
        if (!statement) return;
        auto step = statement->step();
        if (!step || *step != SQLiteStatement::Step::Row) return;
        const Json data = overviewObject(statement->text(0));
        // `all` points into `data`, which therefore has to live until the ids are copied out
        // below.
        const Json* all = findMember(data, "allComposers");
        if (all == nullptr || !all->is_array()) return;
        for (const Json& element : *all) {
            if (!element.is_object()) return;  // must be a list of objects
        }
        for (const Json& element : *all) {
            if (auto id = findString(element, "composerId")) ids.push_back(std::move(*id));
        }
    }
    if (ids.empty()) return;
    std::optional<std::string> project;
    // The project is optional: if this file gives none, the ids are still handed on, because being
    // named here is enough for the Project listing.
    if (auto text = platform::readFileLimited(folder + "/workspace.json", 1u << 20)) {
        if (auto parsed = platform::json::parseStrict(*text); parsed && parsed->is_object()) {
            const Json* value = findMember(*parsed, "folder");
            // "workspace" is consulted when there is no "folder" member at all; a "folder" that is
            // not text does not fall through to it.
            if (value == nullptr) value = findMember(*parsed, "workspace");
            if (value != nullptr && value->is_string()) project = overviewWorkspaceLocation(value->get<std::string>());
        }
    }
    for (auto& id : ids) pairs.emplace_back(std::move(id), project);
}



// Fills the map in two passes over one connection. The tables are checked first so that a missing
// one is told as UnsupportedLayout and not as a failed statement. An error midway leaves the map
// partly filled, and the caller discards it.
platform::Result<CursorChatDone, CursorChatFailure> overviewReadRecords(const SQLiteFile& file, std::map<std::string, OverviewRecord>& records) {
    auto tables = file.hasTables({"composerHeaders", "cursorDiskKV"});
    if (!tables) return tables.error();
    if (!*tables) return CursorChatFailure::unsupportedLayout();
    {
        auto statement = file.prepare("SELECT composerId, createdAt, lastUpdatedAt, isArchived, isSubagent, value FROM composerHeaders");
        if (!statement) return statement.error();
        for (;;) {
            auto step = statement->step();
            if (!step) return step.error();
            if (*step == SQLiteStatement::Step::Done) break;
            auto id = statement->text(0);
            if (!id) continue;
            const Json value = overviewObject(statement->text(5));
            OverviewRecord record;
            record.title = findString(value, "name");
            record.summary = findString(value, "subtitle");
            if (const Json* workspace = findMember(value, "workspaceIdentifier"); workspace && workspace->is_object()) {
                if (const Json* uri = findMember(*workspace, "uri"); uri && uri->is_object()) {
                    record.project = findString(*uri, "fsPath");
                }
            }
            record.createdAt = overviewColumnDate(*statement, 1);
            record.lastUpdatedAt = overviewColumnDate(*statement, 2);
            record.isArchived = !statement->isNull(3) && statement->int64(3) == 1;
            // A parent is taken from rows flagged as sub-agents alone; a header without the flag
            // stays top-level whatever its JSON says.
            if (!statement->isNull(4) && statement->int64(4) == 1) {
                if (const Json* info = findMember(value, "subagentInfo"); info && info->is_object()) {
                    record.parent = findString(*info, "rootParentConversationId");
                    // The direct parent is second choice. If C runs under B and B under A, folding
                    // C into B would hide it, since B is itself folded and gets no entry.
                    if (!record.parent) record.parent = findString(*info, "parentComposerId");
                }
            }
            // Final for this record: overviewFinish raises None to Project but leaves Current
            // alone.
            record.listing = CursorChatListing::Current;
            records[std::move(*id)] = std::move(record);
        }
    }
    {
        // The NULL filter keeps one header row without an id from emptying NOT IN for every key.
        auto statement = file.prepare(
            "SELECT substr(key, 14), json_extract(value, '$.name'), json_extract(value, '$.createdAt'),\n"
            "       json_extract(value, '$.lastUpdatedAt'),\n"
            "       coalesce(json_extract(value, '$.subagentInfo.rootParentConversationId'),\n"
            "                json_extract(value, '$.subagentInfo.parentComposerId'))\n"
            "FROM cursorDiskKV\n"
            "WHERE key >= 'composerData:' AND key < 'composerData;'\n"
            "  AND substr(key, 14) NOT IN (SELECT composerId FROM composerHeaders WHERE composerId IS NOT NULL)");
        if (!statement) return statement.error();
        for (;;) {
            auto step = statement->step();
            if (!step) return step.error();
            if (*step == SQLiteStatement::Step::Done) break;
            // "composerData:" is 13 characters long, so the id starts at the 14th, where substr
            // begins.
            auto id = statement->text(0);
            if (!id) continue;
            // Summary, project and archive flag are not read from state rows. They keep their
            // defaults, though a workspace may still supply the project.
            OverviewRecord record;
            record.title = statement->text(1);
            record.createdAt = overviewColumnDate(*statement, 2);
            record.lastUpdatedAt = overviewColumnDate(*statement, 3);
            record.parent = statement->text(4);
            records[std::move(*id)] = std::move(record);
        }
    }
    return CursorChatDone{};
}

// A sub-agent folds into its parent when that parent has a record. One whose parent is gone, or
// that names itself, is shown as a conversation, since nothing else would lead to it.
// overviewFinish and overviewConversations both ask here, so a record placed among a parent's
// children is not listed a second time.
bool overviewIsFolded(const std::map<std::string, OverviewRecord>& records, const std::string& id, const OverviewRecord& record) {
    return record.parent && *record.parent != id && records.count(*record.parent) != 0;
}

void overviewFinish(std::map<std::string, OverviewRecord>& records, const std::optional<std::string>& workspaces) {
    if (workspaces) {
        if (auto names = platform::listDirectoryNames(*workspaces, true)) {
            std::vector<std::string> sorted = std::move(names).value();
            // Where several workspaces name the same id, the first one with a project wins;
            // sorting makes that choice independent of the order in which the folder is read.
            std::sort(sorted.begin(), sorted.end());
            std::vector<std::pair<std::string, std::optional<std::string>>> pairs;
            for (const std::string& name : sorted) {
                const std::string folder = platform::appendComponent(platform::standardizePath(*workspaces), name);
                if (!folder.empty()) overviewReadWorkspace(folder, pairs);
            }
            for (auto& [id, project] : pairs) {
                const auto found = records.find(id);
                // A workspace may name ids the chat database no longer holds; they do not become
                // conversations.
                if (found == records.end()) continue;
                if (found->second.listing == CursorChatListing::None) found->second.listing = CursorChatListing::Project;
                // The project from the header goes before the workspace's. A pair without a
                // project leaves the field empty for a later pair to fill.
                if (!found->second.project) found->second.project = project;
            }
        }
    }

    for (auto& [id, record] : records) {
        // overviewIsFolded has just found the parent in the map, so operator[] inserts nothing
        // while the loop walks it.
        if (overviewIsFolded(records, id, record)) records[*record.parent].children.push_back(id);
    }
}

CursorChatOverview overviewConversations(const std::string& database, const std::map<std::string, OverviewRecord>& records) {
    CursorChatOverview result;
    result.databasePath = database;
    for (const auto& [id, record] : records) {
        if (overviewIsFolded(records, id, record)) continue;
        CursorChatConversation conversation;
        conversation.id = id;
        const std::string title = record.title ? AgentText::trimmed(*record.title) : std::string();
        // Judged after trimming, so a title of blanks counts as untitled too.
        conversation.untitled = title.empty();
        conversation.title =
            conversation.untitled ? untitledCursorChatTitle().in(scan::AppLocalization::currentLanguage()) : title;
        if (record.summary) {
            std::string summary = AgentText::trimmed(*record.summary);
            if (!summary.empty()) conversation.summary = std::move(summary);
        }
        conversation.project = record.project;
        conversation.createdAt = record.createdAt;
        conversation.lastUpdatedAt = record.lastUpdatedAt;
        conversation.isArchived = record.isArchived;
        conversation.listing = record.listing;
        conversation.subagentIDs = record.children;
        std::sort(conversation.subagentIDs.begin(), conversation.subagentIDs.end());
        result.conversations.push_back(std::move(conversation));
    }
    // Newest first; undated ones last; equal dates keep the id order.
    std::stable_sort(result.conversations.begin(), result.conversations.end(),
                     [](const CursorChatConversation& a, const CursorChatConversation& b) {
                         const auto da = a.date();
                         const auto db = b.date();
                         // If just one date is missing, the dated conversation goes first. If both
                         // are, neither goes before the other, which keeps the ordering
                         // consistent, as the sort requires.
                         if (!da || !db) return da.has_value() && !db.has_value();
                         return *da > *db;
                     });
    if (auto status = platform::lstatPath(database)) result.fileBytes = status->allocatedBytes;
    return result;
}

}  // namespace

platform::Result<CursorChatOverview, CursorChatFailure> CursorChatDatabase::overview(const std::string& database,
                                                                  const std::optional<std::string>& workspaces) {
    // Held to the end, through the workspace reads and the size lookup, so no deletion in this
    // process can change the file between the rows and fileBytes.
    const std::shared_lock gate(CursorChatAccessGate::mutex());
    std::map<std::string, OverviewRecord> records;
    {
        // The inner scope closes the chat database before the workspace databases are opened one
        // after another.
        auto file = SQLiteFile::openReadOnly(database);
        if (!file) return file.error();
        auto read = overviewReadRecords(*file, records);
        if (!read) return read.error();
    }
    overviewFinish(records, workspaces);
    return overviewConversations(database, records);
}

// Asks for the header first and tries the state keys when there is none, stopping at the first
// hit. A failed query fails the whole call, so a caller does not mistake an unread id for a
// deleted one.
platform::Result<std::set<std::string>, CursorChatFailure> CursorChatDatabase::listed(const std::set<std::string>& ids, const std::string& database) {
    const std::shared_lock gate(CursorChatAccessGate::mutex());
    auto file = SQLiteFile::openReadOnly(database);
    if (!file) return file.error();
    std::set<std::string> result;
    for (const std::string& id : ids) {
        std::int64_t count = 0;
        auto header = file->queryValue("SELECT count(*) FROM composerHeaders WHERE composerId = ?1", {id}, count);
        if (!header) return header.error();
        if (count >= 1) {
            result.insert(id);
            continue;
        }
        // Ranged rows such as messages are not looked at: an id with nothing but "bubbleId" rows
        // left does not count as listed.
        for (const std::string_view prefix : conversationStatePrefixes) {
            count = 0;
            auto state = file->queryValue("SELECT count(*) FROM cursorDiskKV WHERE key = ?1", {std::string(prefix) + ":" + id}, count);
            if (!state) return state.error();
            if (count >= 1) {
                result.insert(id);
                break;
            }
        }
    }
    return result;
}

}  // namespace sorvi::codingagents
