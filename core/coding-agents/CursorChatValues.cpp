/*
 * Turns the chat listing kinds, the data parts and the size totals into stored text and back, and
 * picks the title shown for a conversation. Each lookup from text tries the enum values against
 * rawValue, so the switch in rawValue is the one place where a name is spelled. toJson writes the
 * part names through it and fromJson reads them back through cursorChatPartFromRaw. A renamed case
 * therefore makes documents stored earlier with the old name unreadable.
 */
#include <map>
#include <optional>
#include <string>

#include "core/coding-agents/CursorChatConversation.h"
#include "core/coding-agents/CursorChatSizes.h"
#include "platform/Json.h"

// The chat database's value types that plugins name: raw values and the stored form of sizes.
namespace sorvi::codingagents {

// The text is built on the first call and lives until the program ends, so callers may keep the
// reference.
const scan::LocalizedText& untitledCursorChatTitle() {
    static const scan::LocalizedText text{"没有标题的对话", "Untitled conversation"};
    return text;
}

// The untitled flag decides, not an empty title: with the flag set, whatever title holds is
// ignored.
std::string CursorChatConversation::shownTitle(scan::AppResolvedLanguage language) const {
    return untitled ? untitledCursorChatTitle().in(language) : title;
}

std::string_view rawValue(CursorChatListing listing) {
    switch (listing) {
    case CursorChatListing::Current: return "current";
    case CursorChatListing::Project: return "project";
    case CursorChatListing::None: return "none";
    }
    // Reached only by a value that is none of the enumerators; such a value has no name.
    return {};
}

// The match is exact, so "Current" with a capital gives nothing.
std::optional<CursorChatListing> cursorChatListingFromRaw(std::string_view raw) {
    for (const auto listing : {CursorChatListing::Current, CursorChatListing::Project, CursorChatListing::None}) {
        if (rawValue(listing) == raw) return listing;
    }
    return std::nullopt;
}

std::string_view rawValue(CursorChatPart part) {
    switch (part) {
    case CursorChatPart::Messages: return "messages";
    case CursorChatPart::AgentContent: return "agentContent";
    case CursorChatPart::Checkpoints: return "checkpoints";
    case CursorChatPart::RequestContext: return "requestContext";
    case CursorChatPart::CodeChanges: return "codeChanges";
    case CursorChatPart::FileSnapshots: return "fileSnapshots";
    case CursorChatPart::ConversationState: return "conversationState";
    case CursorChatPart::Other: return "other";
    }
    return {};
}

std::optional<CursorChatPart> cursorChatPartFromRaw(std::string_view raw) {
    // A part added to the enum must also enter allCursorChatParts: otherwise toJson would still
    // write its name, but this loop would not find it and fromJson would refuse the whole
    // document.
    for (const CursorChatPart part : allCursorChatParts) {
        if (rawValue(part) == raw) return part;
    }
    return std::nullopt;
}

std::string CursorChatSizes::toJson() const {
    using platform::json::Json;
    Json partsJson = Json::object();
    for (const auto& [part, bytes] : parts) partsJson[std::string(rawValue(part))] = bytes;
    Json conversationsJson = Json::object();
    for (const auto& [id, bytes] : conversations) conversationsJson[id] = bytes;
    Json countsJson = Json::object();
    for (const auto& [id, count] : messageCounts) countsJson[id] = count;
    Json document = {{"conversations", conversationsJson}, {"messageCounts", countsJson}, {"parts", partsJson},
                     {"orphanedBytes", orphanedBytes}, {"totalBytes", totalBytes}};
    // Conversation ids come from the editor's file; one that is not UTF-8 cannot be written.
    auto written = platform::json::writeCanonical(document);
    // A failed write gives an empty string, so callers must check for that before storing the
    // result.
    return written ? std::move(written).value() : std::string();
}

// Stops at the first problem and returns its description. The sizes are handed out only once every
// field has been read, so a caller never sees a half-filled value.
platform::Result<CursorChatSizes, std::string> CursorChatSizes::fromJson(std::string_view text) {
    using platform::json::Json;
    auto parsed = platform::json::parseStrict(text);
    if (!parsed) return parsed.error().describe();
    const Json& document = *parsed;
    CursorChatSizes sizes;
    auto readMap = [&document](std::string_view key, std::map<std::string, std::int64_t>& into) -> std::optional<std::string> {
        auto object = platform::json::readObject(document, key);
        if (!object) return object.error().describe();
        for (const auto& [id, value] : (*object)->items()) {
            auto number = platform::json::readInt64(**object, id);
            if (!number) return number.error().describe();
            into[id] = *number;
        }
        return std::nullopt;
    };
    if (auto error = readMap("conversations", sizes.conversations)) return *error;
    if (auto error = readMap("messageCounts", sizes.messageCounts)) return *error;
    // Parts are read under their text keys first, because readMap fills string maps; the loop
    // below then turns each key into its enum value.
    std::map<std::string, std::int64_t> parts;
    if (auto error = readMap("parts", parts)) return *error;
    for (const auto& [raw, bytes] : parts) {
        const auto part = cursorChatPartFromRaw(raw);
        if (!part) return "unknown part \"" + raw + "\"";
        sizes.parts[*part] = bytes;
    }
    auto orphaned = platform::json::readInt64(document, "orphanedBytes");
    if (!orphaned) return orphaned.error().describe();
    auto total = platform::json::readInt64(document, "totalBytes");
    if (!total) return total.error().describe();
    sizes.orphanedBytes = *orphaned;
    sizes.totalBytes = *total;
    return sizes;
}

}  // namespace sorvi::codingagents
