#pragma once

#include <optional>
#include <string>

#include "core/coding-agents/CursorChatConversation.h"

namespace sorvi::codingagents {

// One message (bubble) of a conversation, as shown.
struct CursorChatMessage {
    std::string id;                       // the bubble id
    bool isUser = false;                  // bubble type 1
    std::string text;                     // trimmed, at most 4000 characters plus "…"; empty for a tool call
    std::optional<std::string> toolName;  // only when the text is empty
    std::optional<CursorChatTime> date;

    friend bool operator==(const CursorChatMessage&, const CursorChatMessage&) = default;
};

// The first messages of a conversation and how many it has in all.
struct CursorChatMessagePage {
    std::vector<CursorChatMessage> messages;
    std::int64_t total = 0;

    friend bool operator==(const CursorChatMessagePage&, const CursorChatMessagePage&) = default;
};

}  // namespace sorvi::codingagents
