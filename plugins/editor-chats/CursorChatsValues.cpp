/*
 * Holds the rules behind the chat list and its deletion as functions over values passed in, with
 * no state between calls. For the list, the overview is filtered, searched and ordered. For a
 * deletion, marks become groups of ids, which can be merged with the groups of an unfinished
 * record, written out as JSON, read back under strict checks and narrowed to those the editor no
 * longer lists. Measured sizes are optional throughout, and their own JSON form ties them to a
 * database path and a time.
 */
#include "plugins/editor-chats/CursorChatsValues.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SizeText.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Sha256.h"
#include "platform/UnicodeCase.h"

namespace sorvi::editorchats {

namespace {

using platform::json::Json;

// 1 January 2001 00:00:00 UTC in seconds since 1970.
constexpr double referenceEpoch = 978'307'200.0;

// Folds only the text, so the query must come in folded already or a capital in it may never
// match. A missing text matches nothing, not even an empty query.
bool containsFolded(const std::optional<std::string>& text, const std::string& foldedQuery) {
    return text && platform::unicodeCaseFolded(*text).find(foldedQuery) != std::string::npos;
}

// A conversation without a measurement counts as 0 bytes, so it sorts last by size and adds
// nothing to a sum.
std::int64_t measured(const std::optional<CursorChatSizes>& sizes, const std::string& id) {
    if (!sizes) return 0;
    const auto found = sizes->conversations.find(id);
    return found == sizes->conversations.end() ? 0 : found->second;
}

}  // namespace

bool filterIncludes(ChatFilter filter, const CursorChatConversation& conversation, CursorChatTime now) {
    const auto olderThan = [&](std::int64_t seconds) {
        const auto date = conversation.date();
        if (!date) return true;
        // Compared as fractional seconds: half a second past 30 days already counts as older,
        // which whole seconds would hide.
        return std::chrono::duration<double>(now - *date).count() > static_cast<double>(seconds);
    };
    switch (filter) {
    case ChatFilter::All: return true;
    case ChatFilter::OlderThan30: return olderThan(thirtyDaysSeconds);
    case ChatFilter::OlderThan90: return olderThan(ninetyDaysSeconds);
    case ChatFilter::Archived: return conversation.isArchived;
    case ChatFilter::Unlisted: return conversation.listing == CursorChatListing::None;
    }
    return false;
}

std::string trimmedSearch(std::string_view text) {
    static constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    // Text made up of blanks alone becomes the empty query, which matchesSearch lets match
    // everything. Past this point a non-blank character exists, so the search for the last one
    // can't fail.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

bool matchesSearch(const CursorChatConversation& conversation, const std::string& foldedQuery) {
    if (foldedQuery.empty()) return true;
    // The title as the views show it now: an untitled one in the current language.
    return containsFolded(conversation.shownTitle(scan::AppLocalization::currentLanguage()), foldedQuery) ||
           containsFolded(conversation.project, foldedQuery) ||
           containsFolded(conversation.summary, foldedQuery);
}

std::vector<CursorChatConversation> shownConversations(const CursorChatOverview& overview,
                                                       const std::optional<CursorChatSizes>& sizes, ChatFilter filter,
                                                       ChatOrder order, std::string_view search, CursorChatTime now) {
    // Trimmed and folded once before the loop, as matchesSearch expects a folded query and would
    // otherwise need it redone for each conversation.
    const std::string query = platform::unicodeCaseFolded(trimmedSearch(search));
    std::vector<CursorChatConversation> shown;
    for (const CursorChatConversation& conversation : overview.conversations) {
        if (filterIncludes(filter, conversation, now) && matchesSearch(conversation, query)) shown.push_back(conversation);
    }
    // Asking for size order before anything is measured leaves the overview's order. The stable
    // sort also keeps that order among equal sizes, so unmeasured conversations, all at 0, don't
    // shuffle between calls.
    if (order == ChatOrder::Size && sizes) {
        std::stable_sort(shown.begin(), shown.end(), [&sizes](const CursorChatConversation& a, const CursorChatConversation& b) {
            return measured(sizes, a.id) > measured(sizes, b.id);
        });
    }
    return shown;
}

FilterSummary filterSummary(const CursorChatOverview* overview, const std::optional<CursorChatSizes>& sizes,
                            ChatFilter filter, CursorChatTime now) {
    FilterSummary summary;
    // Turns "not measured" into a real sum starting at 0. This happens before the overview check,
    // so sizes without an overview give 0 bytes, not none.
    if (sizes) summary.bytes = 0;
    if (overview == nullptr) return summary;
    for (const CursorChatConversation& conversation : overview->conversations) {
        if (!filterIncludes(filter, conversation, now)) continue;
        ++summary.count;
        if (summary.bytes) *summary.bytes += measured(sizes, conversation.id);
    }
    return summary;
}

std::set<std::string> toggledMark(std::set<std::string> marked, const CursorChatConversation& conversation) {
    if (!conversation.canBeDeleted()) return marked;
    // erase returns how many ids it removed: 1 means the mark was set and is now gone, 0 means it
    // wasn't there and is added.
    if (!marked.erase(conversation.id)) marked.insert(conversation.id);
    return marked;
}

// Only adds: marks on conversations that the filter or search currently hides stay as they were.
std::set<std::string> markedWithShown(std::set<std::string> marked, const std::vector<CursorChatConversation>& shown) {
    for (const CursorChatConversation& conversation : shown) {
        if (conversation.canBeDeleted()) marked.insert(conversation.id);
    }
    return marked;
}

// Keeps the ids found in both, so a mark can't outlive its conversation after the list is read
// again. It doesn't check again whether a conversation can be deleted; markedGroups does that.
std::set<std::string> marksStillHeld(const std::set<std::string>& marked, const CursorChatOverview& overview) {
    std::set<std::string> held;
    for (const CursorChatConversation& conversation : overview.conversations) {
        if (marked.contains(conversation.id)) held.insert(conversation.id);
    }
    return held;
}

std::optional<DeletionPlan::Blocker> DeletionPlan::blockerKind() const {
    if (isProtected) return Blocker::Protected;
    if (cursorIsRunning) return Blocker::EditorRunning;
    // Having exactly the needed bytes is enough; one byte less blocks.
    if (availableBytes < neededBytes) return Blocker::LowSpace;
    return std::nullopt;
}

std::optional<std::string> DeletionPlan::blocker() const {
    using scan::AppLocalization;
    const auto kind = blockerKind();
    if (!kind) return std::nullopt;
    switch (*kind) {
    case Blocker::Protected:
        return AppLocalization::currentText("Cursor 的文件夹在保护名单里，Sorvi 不会改动它。",
                                            "Cursor's folder is on the protection list, so Sorvi leaves it alone.");
    case Blocker::EditorRunning:
        return AppLocalization::currentText("Cursor 正在运行。先退出 Cursor 再删除。", "Cursor is running. Quit Cursor, then delete.");
    // Leaves the switch because this text needs the two sizes, which are worked out below for this
    // case alone.
    case Blocker::LowSpace: break;
    }
    const std::string needed = scan::SizeText::bytes(neededBytes);
    const std::string available = scan::SizeText::bytes(availableBytes);
    return AppLocalization::currentText("删除时要约 " + needed + " 空闲空间记录改动，现在只有 " + available + "。",
                                        "Deleting needs about " + needed + " free to record its changes; there's " + available + ".");
}

std::optional<MarkedGroups> markedGroups(const CursorChatOverview* overview, const std::optional<CursorChatSizes>& sizes,
                                         const std::set<std::string>& marked) {
    if (overview == nullptr || !sizes || marked.empty()) return std::nullopt;
    MarkedGroups result;
    for (const CursorChatConversation& conversation : overview->conversations) {
        // A mark can name a conversation that is gone or may not be deleted, and such marks are
        // passed over. If that happens to all of them, the result is present but has no groups,
        // which differs from the none returned above.
        if (!marked.contains(conversation.id) || !conversation.canBeDeleted()) continue;
        std::set<std::string> ids(conversation.subagentIDs.begin(), conversation.subagentIDs.end());
        // The group must hold its own id, since allIDs and narrowedGroups look only at the members
        // and decodeUnfinished refuses a group without it. Conversation a with sub-agents b and c
        // becomes a → {a, b, c}.
        ids.insert(conversation.id);
        result.groups[conversation.id] = std::move(ids);
        // Adds the entry under the conversation's own id only; the sub-agents' ids are not looked
        // up separately.
        result.bytes += measured(sizes, conversation.id);
    }
    return result;
}

ChatGroups mergedGroups(ChatGroups fresh, const ChatGroups& record) {
    // Indexing creates an empty set for an id that fresh lacks, so one insert covers both cases: a
    // → {a, b} merged with a → {a, c} and d → {d} gives a → {a, b, c} and d → {d}.
    for (const auto& [id, ids] : record) fresh[id].insert(ids.begin(), ids.end());
    return fresh;
}

std::set<std::string> allIDs(const ChatGroups& groups) {
    std::set<std::string> ids;
    for (const auto& [id, members] : groups) ids.insert(members.begin(), members.end());
    return ids;
}

bool isConversationID(std::string_view id) {
    // The length is counted in bytes, which equals characters here because the check below admits
    // ASCII alone. Explicit ranges are used instead of isalnum, whose answer depends on the
    // locale.
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string encodeUnfinished(const UnfinishedDeletion& record) {
    Json groups = Json::object();
    for (const auto& [id, ids] : record.groups) {
        Json members = Json::array();
        for (const std::string& member : ids) members.push_back(member);
        groups[id] = std::move(members);
    }
    const Json document = {{"databasePath", record.databasePath}, {"groups", std::move(groups)}};
    auto written = platform::json::writeCanonical(document);
    // A failed write gives an empty string, so a caller must check for that before storing the
    // record. Empty text is not valid JSON and would not decode again.
    return written ? std::move(written).value() : std::string();
}

// Stops at the first problem and returns its description, so a caller gets either a whole record
// or an error, never some of the groups.
platform::Result<UnfinishedDeletion, std::string> decodeUnfinished(std::string_view text) {
    auto parsed = platform::json::parseStrict(text);
    if (!parsed) return parsed.error().describe();
    if (!parsed->is_object()) return std::string("not an object");
    auto path = platform::json::readString(*parsed, "databasePath");
    if (!path) return path.error().describe();
    auto groups = platform::json::readObject(*parsed, "groups");
    if (!groups) return groups.error().describe();
    UnfinishedDeletion record;
    record.databasePath = std::move(*path);
    for (const auto& [id, members] : (*groups)->items()) {
        if (!members.is_array()) return "group " + id + " is not a list";
        if (!isConversationID(id)) return std::string("a group's id is not a conversation id");
        std::set<std::string> ids;
        for (const Json& member : members) {
            if (!member.is_string()) return "group " + id + " holds a value that is not a text";
            const auto& memberID = member.get_ref<const std::string&>();
            if (!isConversationID(memberID)) return "group " + id + " holds an id that is not a conversation id";
            ids.insert(memberID);
        }
        // Later steps read only the member sets, so a record keyed a but listing only b would lose
        // track of a.
        if (!ids.contains(id)) return "group " + id + " does not hold its own id";
        record.groups[id] = std::move(ids);
    }
    return record;
}

ChatGroups narrowedGroups(const ChatGroups& groups, const std::set<std::string>& stillListed, const CursorChatOverview* overview) {
    // Collects every id still in use: those passed in, plus the overview's conversations and their
    // sub-agents. Without an overview, only the passed ids count.
    std::set<std::string> live = stillListed;
    if (overview != nullptr) {
        for (const CursorChatConversation& conversation : overview->conversations) {
            live.insert(conversation.id);
            live.insert(conversation.subagentIDs.begin(), conversation.subagentIDs.end());
        }
    }
    ChatGroups remaining;
    for (const auto& [id, ids] : groups) {
        // One live member keeps the whole group out, not just that id. With a → {a, b} and b still
        // listed, a is dropped too, so the result never holds part of a group.
        const bool touchesLive = std::any_of(ids.begin(), ids.end(), [&live](const std::string& member) { return live.contains(member); });
        if (!touchesLive) remaining.emplace(id, ids);
    }
    return remaining;
}

// Moves the zero point from 1970 to 2001: the instant referenceEpoch itself gives 0, and earlier
// times give negative numbers. fromReferenceSeconds adds the same constant back, so the two must
// change together.
double referenceSeconds(CursorChatTime time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count() - referenceEpoch;
}

CursorChatTime fromReferenceSeconds(double seconds) {
    // The cast drops whatever is finer than the clock's own tick.
    return CursorChatTime(std::chrono::duration_cast<CursorChatTime::duration>(std::chrono::duration<double>(seconds + referenceEpoch)));
}

std::string encodeSavedSizes(const SavedSizes& saved) {
    // toJson returns text, so it is parsed first to be nested as an object; put in directly, it
    // would become a quoted string, which decodeSavedSizes refuses.
    auto sizes = platform::json::parseStrict(saved.sizes.toJson());
    if (!sizes) return {};
    const Json document = {{"databasePath", saved.databasePath}, {"measuredAt", referenceSeconds(saved.measuredAt)}, {"sizes", *sizes}};
    auto written = platform::json::writeCanonical(document);
    return written ? std::move(written).value() : std::string();
}

platform::Result<SavedSizes, std::string> decodeSavedSizes(std::string_view text) {
    auto parsed = platform::json::parseStrict(text);
    if (!parsed) return parsed.error().describe();
    if (!parsed->is_object()) return std::string("not an object");
    auto path = platform::json::readString(*parsed, "databasePath");
    if (!path) return path.error().describe();
    auto measuredAt = platform::json::readDouble(*parsed, "measuredAt");
    if (!measuredAt) return measuredAt.error().describe();
    // NaN or infinity names no point in time, and converting it to integer clock ticks would be
    // undefined.
    if (!std::isfinite(*measuredAt)) return std::string("measuredAt is not a date");
    auto sizesJson = platform::json::readObject(*parsed, "sizes");
    if (!sizesJson) return sizesJson.error().describe();
    // CursorChatSizes reads text, so the nested object is written out again and handed over, the
    // reverse of the step in encodeSavedSizes.
    auto sizesText = platform::json::writeCanonical(**sizesJson);
    if (!sizesText) return sizesText.error().describe();
    auto sizes = CursorChatSizes::fromJson(*sizesText);
    if (!sizes) return sizes.error();
    return SavedSizes{std::move(*path), fromReferenceSeconds(*measuredAt), std::move(*sizes)};
}

std::int64_t stageProgress(const CursorChatDeletionStage& stage) {
    // Takes the fraction across the whole run, not the current step's progress: 0.4567 becomes
    // 456.7 and then 456.
    return static_cast<std::int64_t>(stage.fraction() * 1000.0);
}

std::string unfinishedFileName(std::string_view databasePath) {
    // Sixteen hex digits keep 64 bits of the digest. The name depends only on the path's exact
    // bytes, so the path must be spelled the same way each time for the record to be found again.
    return "cursor-chat-deletion-" + platform::sha256Hex(databasePath).substr(0, 16) + ".json";
}

std::optional<std::string> readOwnFile(const std::string& path) {
    // The limit is 64 MiB, or 67,108,864 bytes. The reason for a failed read is dropped, and the
    // content isn't parsed here, so the text still has to go through one of the decoders.
    auto text = platform::readFileLimited(path, 64U << 20, platform::FinalLink::Refuse);
    if (!text) return std::nullopt;
    return std::move(*text);
}

}  // namespace sorvi::editorchats
