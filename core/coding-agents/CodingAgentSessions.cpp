/*
 * Finds the transcript behind a session path, reads a capped head of it into JSON objects and
 * interprets these by their shape. Both summary and messages go through the same steps: transcript
 * picks the file, sessionsRecords loads it, and sessionsMessageOf recognises user, assistant and
 * tool-call records. Whatever does not parse or fit is passed over, so callers get an emptier
 * result instead of an error. No state is kept between calls.
 */
#include "core/coding-agents/CodingAgentSessions.h"

#include <algorithm>
#include <string_view>

#include "core/coding-agents/AgentText.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents {

namespace {

using platform::json::findMember;
using platform::json::findString;
using platform::json::Json;

// Lowercased extension without the dot: "A.JSONL" gives "jsonl". A name whose only dot comes
// first, such as ".json", has none.
std::string sessionsExtension(std::string_view path) {
    const std::string_view name = platform::lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return platform::asciiLowercased(name.substr(dot + 1));
}

bool sessionsIsTranscriptExtension(const std::string& extension) {
    return extension == "jsonl" || extension == "json" || extension == "ndjson";
}

// Loads at most `cap` bytes. A .json file is parsed as one document, any other as one JSON value
// per line.
std::vector<Json> sessionsRecords(const std::string& path, std::size_t cap) {
    std::vector<Json> records;
    const auto bytes = platform::readRegularFileHead(path, cap);
    if (!bytes || bytes->empty()) return records;
    // A file of exactly `cap` bytes also counts as cut, since the head alone cannot show whether
    // more follows.
    const bool filled = bytes->size() >= cap;
    if (sessionsExtension(path) == "json") {
        if (filled) return records;  // a cut document is not parsed
        auto document = platform::json::parseLenient(*bytes);
        if (!document) return records;
        if (document->is_array()) {
            // One element that is not an object rejects the whole array.
            for (const Json& element : *document) {
                if (!element.is_object()) return {};
            }
            for (Json& element : *document) records.push_back(std::move(element));
        } else if (document->is_object()) {
            // The document itself comes first, so a title or folder at its top is seen before its
            // messages.
            records.push_back(*document);
            const auto messages = document->find("messages");
            if (messages != document->end() && messages->is_array() &&
                std::all_of(messages->begin(), messages->end(), [](const Json& m) { return m.is_object(); })) {
                for (const Json& element : *messages) records.push_back(element);
            }
        }
        return records;
    }
    std::vector<std::string_view> lines = platform::splitNonEmpty(*bytes, "\n");
    // Dropped even if it happens to be complete; a first line longer than the cap therefore leaves
    // no records.
    if (filled && !lines.empty()) lines.pop_back();  // the last line may be cut
    for (const std::string_view line : lines) {
        auto parsed = platform::json::parseLenient(line);
        if (parsed && parsed->is_object()) records.push_back(std::move(parsed).value());
    }
    return records;
}

// Gives nothing for a blank first line, which lets summary go on to try a later record.
std::optional<std::string> sessionsShortText(std::string_view text) {
    std::string line = AgentText::trimmedHorizontal(AgentText::firstLine(text));
    if (line.empty()) return std::nullopt;
    return AgentText::shortened(line, 120);
}

// Carries either text or a tool name, never both.
struct SessionsMessage {
    bool isUser = false;
    std::string text;
    std::optional<std::string> toolName;
};

// Tries the nested "message" and "payload" objects before the record itself, and takes the first
// that has content and an accepted role. Gives nothing when none fits or the content holds neither
// text nor a named tool.
std::optional<SessionsMessage> sessionsMessageOf(const Json& record) {
    std::vector<const Json*> candidates;
    for (const char* key : {"message", "payload"}) {
        const Json* member = findMember(record, key);
        if (member != nullptr && member->is_object()) candidates.push_back(member);
    }
    candidates.push_back(&record);

    const Json* content = nullptr;
    std::string role;
    for (const Json* candidate : candidates) {
        // A named function call needs neither content nor role; one without a name is still tried
        // as an ordinary message.
        if (findString(*candidate, "type") == std::optional<std::string>("function_call")) {
            if (auto name = findString(*candidate, "name")) return SessionsMessage{false, {}, std::move(name)};
        }
        const Json* candidateContent = findMember(*candidate, "content");
        if (candidateContent == nullptr) continue;
        auto candidateRole = findString(*candidate, "role");
        // The role may stand outside the object with the content: in
        // {"type":"user","message":{"content":"hi"}} the message has none, the record has none
        // either, and the record's type supplies "user".
        if (!candidateRole) candidateRole = findString(record, "role");
        if (!candidateRole) candidateRole = findString(record, "type");
        if (!candidateRole) continue;
        // Any other role, such as "system", moves on to the next candidate.
        if (*candidateRole == "user" || *candidateRole == "assistant" || *candidateRole == "model") {
            content = candidateContent;
            role = *candidateRole;
            break;
        }
    }
    if (content == nullptr) return std::nullopt;

    std::optional<std::string> text;
    std::optional<std::string> tool;
    if (content->is_string()) {
        std::string trimmed = AgentText::trimmed(content->get<std::string>());
        if (!trimmed.empty()) text = std::move(trimmed);
    } else if (content->is_array() && std::all_of(content->begin(), content->end(), [](const Json& b) { return b.is_object(); })) {
        std::vector<std::string> parts;
        for (const Json& block : *content) {
            const auto type = findString(block, "type");
            const Json* typeMember = findMember(block, "type");
            const auto blockText = findString(block, "text");
            // A block without a type counts as text, but one that has a type must carry one of
            // these three names.
            const bool textType = typeMember == nullptr || (type && (*type == "text" || *type == "input_text" || *type == "output_text"));
            if (blockText && textType) {
                std::string trimmed = AgentText::trimmed(*blockText);
                if (!trimmed.empty()) parts.push_back(std::move(trimmed));
            } else if (!tool && type && (*type == "tool_use" || *type == "function_call" || *type == "tool_call")) {
                tool = findString(block, "name");
            }
        }
        if (!parts.empty()) {
            std::string joined = parts.front();
            for (std::size_t i = 1; i < parts.size(); ++i) joined += "\n\n" + parts[i];
            text = std::move(joined);
        }
    }
    // Text wins over a tool call: a "Looking" text block beside a "Read" tool block gives just the
    // text. A message with only a tool call is never the user's, whatever its role.
    if (text) return SessionsMessage{role == "user", std::move(*text), std::nullopt};
    if (tool) return SessionsMessage{false, {}, std::move(tool)};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CodingAgentSessions::transcript(const std::string& sessionPath) {
    // The status is that of the path itself, so a link is neither folder nor regular file and ends
    // in no transcript.
    const auto status = platform::lstatPath(sessionPath);
    if (!status) return std::nullopt;
    if (status->isDirectory()) {
        auto names = platform::listDirectoryNames(sessionPath);
        if (!names) return std::nullopt;
        std::vector<std::string> sorted = std::move(names).value();
        // Sorting together with the strict comparison below settles ties: with a.jsonl at 5 bytes
        // and b.jsonl and c.jsonl at 9, b.jsonl is chosen.
        std::sort(sorted.begin(), sorted.end());
        std::optional<std::string> best;
        // Starts below zero so that an empty file can still be chosen.
        std::int64_t bestSize = -1;
        for (const std::string& name : sorted) {
            if (name.empty() || name.front() == '.') continue;
            if (!sessionsIsTranscriptExtension(sessionsExtension(name))) continue;
            const std::string path = platform::appendComponent(platform::standardizePath(sessionPath), name);
            const auto entry = platform::lstatPath(path);
            if (!entry || !entry->isRegularFile()) continue;
            if (entry->logicalBytes > bestSize) {
                best = path;
                bestSize = entry->logicalBytes;
            }
        }
        return best;
    }
    if (status->isRegularFile() && sessionsIsTranscriptExtension(sessionsExtension(sessionPath))) return sessionPath;
    return std::nullopt;
}

// Goes through the records once, keeping the first usable title, folder and user prompt; the
// prompt serves only if no title turns up.
CodingAgentSessions::Summary CodingAgentSessions::summary(const std::string& sessionPath) {
    Summary result;
    const auto path = transcript(sessionPath);
    if (!path) return result;
    std::optional<std::string> firstPrompt;
    for (const Json& record : sessionsRecords(*path, summaryByteCap)) {
        if (!result.title) {
            auto title = findString(record, "title");
            // A record of type "summary" serves as a title when it has no "title" of its own.
            if (!title && findString(record, "type") == std::optional<std::string>("summary")) {
                title = findString(record, "summary");
            }
            if (title) result.title = sessionsShortText(*title);
        }
        if (!result.project) {
            auto cwd = findString(record, "cwd");
            // An empty folder counts as missing, so the payload's value is tried next.
            if (!cwd || cwd->empty()) {
                const Json* payload = findMember(record, "payload");
                cwd = payload != nullptr ? findString(*payload, "cwd") : std::nullopt;
            }
            if (cwd && !cwd->empty()) result.project = std::move(cwd);
        }
        if (!firstPrompt) {
            if (auto message = sessionsMessageOf(record); message && message->isUser) {
                auto shortText = sessionsShortText(message->text);
                // sessionsShortText gives nothing for an empty line, which front() depends on. A
                // prompt starting with "<" is skipped and the next user message is tried.
                if (shortText && shortText->front() != '<') firstPrompt = std::move(shortText);
            }
        }
        // A prompt alone does not end the search, because a real title further on takes
        // precedence.
        if (result.title && result.project) return result;
    }
    if (!result.title) result.title = firstPrompt;
    return result;
}

CodingAgentSessions::MessagePage CodingAgentSessions::messages(const std::string& sessionPath, std::int64_t limit) {
    MessagePage page;
    const auto path = transcript(sessionPath);
    if (!path) return page;
    const auto cap = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    for (const Json& record : sessionsRecords(*path, messagesByteCap)) {
        auto message = sessionsMessageOf(record);
        if (!message) continue;
        // Checked only once another message has been recognised, so hasMore is not set by trailing
        // records of other kinds. With a limit of 0, the first message gives an empty page with
        // hasMore set.
        if (page.messages.size() >= cap) {
            page.hasMore = true;
            return page;
        }
        page.messages.push_back({static_cast<std::int64_t>(page.messages.size()), message->isUser, std::move(message->text),
                                 std::move(message->toolName)});
    }
    // All messages read fit the limit, so only unread bytes can mean more. A single .json document
    // above the cap thus gives no messages but sets hasMore.
    const auto status = platform::lstatPath(*path);
    page.hasMore = status && status->logicalBytes > static_cast<std::int64_t>(messagesByteCap);
    return page;
}

}  // namespace sorvi::codingagents
