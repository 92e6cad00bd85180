/*
 * Reads the first messages of one conversation and counts them all. The order is settled first, as
 * a list of bubble ids taken from the conversation's own record or, when that yields none, rebuilt
 * from the message keys. The message rows are then fetched one by one by key, up to the limit. All
 * of it runs on one read-only connection under the shared gate.
 */
#include <algorithm>
#include <mutex>

#include "core/coding-agents/AgentText.h"
#include "core/coding-agents/CursorChatAccessGate.h"
#include "core/coding-agents/CursorChatDatabase.h"
#include "core/coding-agents/SQLiteFile.h"
#include "platform/Json.h"

namespace sorvi::codingagents {

namespace {

struct MessagesHeader {
    std::string bubbleId;
    bool isUser = false;
};

// A missing row, a NULL value, unreadable JSON or a value that is no array gives an empty list,
// not an error, and that empty list is what sends messages to the keys. SQLite failures alone are
// returned as errors.
platform::Result<std::vector<MessagesHeader>, CursorChatFailure> messagesFromRecord(const SQLiteFile& file, const std::string& id) {
    auto statement = file.prepare("SELECT json_extract(value, '$.fullConversationHeadersOnly') FROM cursorDiskKV WHERE key = ?1",
                                  {"composerData:" + id});
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    std::vector<MessagesHeader> headers;
    if (*step != SQLiteStatement::Step::Row) return headers;
    const auto text = statement->text(0);
    if (!text) return headers;
    auto parsed = platform::json::parseStrict(*text);
    if (!parsed || !parsed->is_array()) return headers;
    for (const auto& element : *parsed) {
        // One element that is no object voids the whole list, so the order is rebuilt from the
        // keys. An object without a text bubbleId is merely skipped below.
        if (!element.is_object()) return std::vector<MessagesHeader>{};
    }
    for (const auto& element : *parsed) {
        const auto bubble = element.find("bubbleId");
        if (bubble == element.end() || !bubble->is_string()) continue;
        const auto type = element.find("type");
        const bool isUser = type != element.end() && type->is_number_integer() && type->get<std::int64_t>() == 1;
        headers.push_back({bubble->get<std::string>(), isUser});
    }
    return headers;
}

// Rebuilds the conversation order from the message keys themselves, by their creation texts.
platform::Result<std::vector<MessagesHeader>, CursorChatFailure> messagesFromKeys(const SQLiteFile& file, const std::string& id) {
    // ';' is the byte after ':', so for id "c1" the interval "bubbleId:c1:" to "bubbleId:c1;"
    // takes in "bubbleId:c1:b7", and substr leaves "b7".
    auto statement = file.prepare(
        "SELECT substr(key, length(?1) + 1), json_extract(value, '$.type'), coalesce(json_extract(value, '$.createdAt'), '')\n"
        "FROM cursorDiskKV WHERE key > ?1 AND key < ?2",
        {"bubbleId:" + id + ":", "bubbleId:" + id + ";"});
    if (!statement) return statement.error();
    std::vector<std::pair<std::string, MessagesHeader>> rows;
    for (;;) {
        auto step = statement->step();
        if (!step) return step.error();
        if (*step == SQLiteStatement::Step::Done) break;
        auto bubble = statement->text(0);
        if (!bubble) continue;
        const bool isUser = !statement->isNull(1) && statement->int64(1) == 1;
        rows.push_back({statement->text(2).value_or(""), {std::move(*bubble), isUser}});
    }
    // Creation texts compare byte by byte. Rows without one carry "" and come first; equal texts
    // keep the order in which SQLite returned them.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MessagesHeader> headers;
    headers.reserve(rows.size());
    for (auto& row : rows) headers.push_back(std::move(row.second));
    return headers;
}

}  // namespace

platform::Result<CursorChatMessagePage, CursorChatFailure> CursorChatDatabase::messages(const std::string& id, const std::string& database,
                                                                     std::int64_t limit) {
    const std::shared_lock gate(CursorChatAccessGate::mutex());
    auto file = SQLiteFile::openReadOnly(database);
    if (!file) return file.error();
    auto headers = messagesFromRecord(*file, id);
    if (!headers) return headers.error();
    if (headers->empty()) {
        headers = messagesFromKeys(*file, id);
        if (!headers) return headers.error();
    }
    CursorChatMessagePage page;
    page.total = static_cast<std::int64_t>(headers->size());
    // A negative limit counts as 0 before the cast, which would otherwise make it huge. With 3
    // headers, a limit of 10 gives 3 and a limit of -5 gives 0, while total stays 3.
    const std::size_t count = std::min(headers->size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        const MessagesHeader& header = (*headers)[i];
        auto statement = file->prepare(
            "SELECT json_extract(value, '$.text'), json_extract(value, '$.createdAt'),\n"
            "       json_extract(value, '$.toolFormerData.name')\n"
            "FROM cursorDiskKV WHERE key = ?1",
            {"bubbleId:" + id + ":" + header.bubbleId});
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        // A listed id whose row is gone is passed over but still counted in total, so a page can
        // hold fewer messages than the limit even when total is larger.
        if (*step != SQLiteStatement::Step::Row) continue;
        CursorChatMessage message;
        message.id = header.bubbleId;
        message.isUser = header.isUser;
        message.text = AgentText::trimmed(statement->text(0).value_or(""));
        if (message.text.empty()) {
            message.toolName = statement->text(2);
            // A message without text is kept for its tool name; with neither there is nothing to
            // show and it is dropped.
            if (!message.toolName) continue;
        } else {
            message.text = AgentText::shortened(message.text, 4000);
        }
        if (const auto created = statement->text(1)) message.date = AgentText::internetDate(*created);
        page.messages.push_back(std::move(message));
    }
    return page;
}

}  // namespace sorvi::codingagents
