#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvi::codingagents {

// Reads coding agents' session transcripts (JSON lines, or one JSON document) for the session
// viewer, without knowing which agent wrote them. Only reads; never fails: what cannot be read
// gives fewer records. Each call opens and closes its own file; any thread; blocking.
struct CodingAgentSessions {
    CodingAgentSessions() = delete;

    struct Summary {
        std::optional<std::string> title;    // at most 120 characters plus "…"
        std::optional<std::string> project;  // the working folder the transcript records
        friend bool operator==(const Summary&, const Summary&) = default;
    };

    struct Message {
        std::int64_t id = 0;  // position in the returned list
        bool isUser = false;
        std::string text;                     // empty for a tool call
        std::optional<std::string> toolName;  // only for a message that is just a tool call
        friend bool operator==(const Message&, const Message&) = default;
    };

    struct MessagePage {
        std::vector<Message> messages;
        bool hasMore = false;
        friend bool operator==(const MessagePage&, const MessagePage&) = default;
    };

    // Bytes read for a summary and for the message list.
    static constexpr std::size_t summaryByteCap = 262144;
    static constexpr std::size_t messagesByteCap = 8388608;

    // The transcript file of a session path: the path itself when it is a .jsonl, .json or
    // .ndjson file (any case), or for a folder its largest such regular, visible file (the first
    // in name order among equals). Symbolic links are never followed. Nothing otherwise.
    [[nodiscard]] static std::optional<std::string> transcript(const std::string& sessionPath);

    // The session's title (its own, else its first user prompt that does not start with "<") and
    // project folder, from the first 256 KiB of the transcript.
    [[nodiscard]] static Summary summary(const std::string& sessionPath);

    // The first `limit` messages (from the first 8 MiB of the transcript) and whether there are
    // more. A negative limit counts as 0.
    [[nodiscard]] static MessagePage messages(const std::string& sessionPath, std::int64_t limit);
};

}  // namespace sorvi::codingagents
