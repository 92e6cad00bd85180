#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/coding-agents/CursorChatFailure.h"

namespace sorvi::codingagents {

// The kind of data a key of the editor's key-value table holds, by the prefix before its first ":".
enum class CursorChatPart : std::uint8_t {
    Messages,           // bubbleId
    AgentContent,       // agentKv
    Checkpoints,        // checkpointId
    RequestContext,     // messageRequestContext
    CodeChanges,        // codeBlockDiff, codeBlockPartialInlineDiffFates, inlineDiff
    FileSnapshots,      // ofsContent
    ConversationState,  // composerData, composerVirtualRowHeights, composerRootWriterDiagnostic
    Other,              // every other prefix, and keys without ":"
};

inline constexpr std::array<CursorChatPart, 8> allCursorChatParts{
    CursorChatPart::Messages,       CursorChatPart::AgentContent,  CursorChatPart::Checkpoints,
    CursorChatPart::RequestContext, CursorChatPart::CodeChanges,   CursorChatPart::FileSnapshots,
    CursorChatPart::ConversationState, CursorChatPart::Other};

// "messages", "agentContent", … (the case names).
[[nodiscard]] std::string_view rawValue(CursorChatPart part);
[[nodiscard]] std::optional<CursorChatPart> cursorChatPartFromRaw(std::string_view raw);

// Bytes of the key-value table per conversation, per part and in total. A map holds an entry only
// for what received at least one key.
struct CursorChatSizes {
    std::map<std::string, std::int64_t> conversations;  // top-level id → bytes (its sub-agents' keys included)
    std::map<std::string, std::int64_t> messageCounts;  // top-level id → message keys
    std::map<CursorChatPart, std::int64_t> parts;
    std::int64_t orphanedBytes = 0;  // conversation keys whose conversation is not in the overview
    std::int64_t totalBytes = 0;

    friend bool operator==(const CursorChatSizes&, const CursorChatSizes&) = default;

    // The stored JSON form: {"conversations", "messageCounts", "parts", "orphanedBytes",
    // "totalBytes"}, parts keyed by their raw values.
    [[nodiscard]] std::string toJson() const;
    // All five keys are needed; a parts key that is no part, or a number out of range, refuses
    // the document. The message says what was wrong.
    [[nodiscard]] static platform::Result<CursorChatSizes, std::string> fromJson(std::string_view text);
};

}  // namespace sorvi::codingagents
