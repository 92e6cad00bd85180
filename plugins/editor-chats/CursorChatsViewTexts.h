#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/coding-agents/CursorChatConversation.h"
#include "core/coding-agents/CursorChatSizes.h"
#include "core/scan-model/AppLocalization.h"
#include "plugins/editor-chats/CursorChatsValues.h"

// The texts of the editor chats page's overview, filters, list, detail and deletion bar, in both
// languages (Chinese first). Numbers are plain decimal integers, sizes size texts. No Qt.
namespace sorvi::editorchats {

struct CursorChatsViewTexts {
    CursorChatsViewTexts() = delete;
    using Language = scan::AppResolvedLanguage;

    // Fixed texts by key ("usage", "measure", "checkListed", …); an unknown key gives "".
    [[nodiscard]] static const scan::LocalizedText& fixed(const std::string& key);
    // Every key of the fixed texts, for the views to read them all at once.
    [[nodiscard]] static const std::vector<std::string>& fixedKeys();

    // A kind of stored data and the leftover of deleted conversations: title and help.
    [[nodiscard]] static const scan::LocalizedText& partTitle(codingagents::CursorChatPart part);
    [[nodiscard]] static const scan::LocalizedText& partHelp(codingagents::CursorChatPart part);
    [[nodiscard]] static const scan::LocalizedText& leftoverTitle();
    [[nodiscard]] static const scan::LocalizedText& leftoverHelp();

    // A filter's tile title and the list caption's longer title.
    [[nodiscard]] static const scan::LocalizedText& tileTitle(ChatFilter filter);
    [[nodiscard]] static const scan::LocalizedText& captionTitle(ChatFilter filter);
    // "全部对话：8 个 · 640 MB" / "All conversations: 8 · 640 MB" (no size part without bytes).
    [[nodiscard]] static std::string caption(ChatFilter filter, const FilterSummary& summary, Language language);

    // The overview's count: "8 个" / "8".
    [[nodiscard]] static std::string conversationCount(std::int64_t count, Language language);
    // "正在统计大小 42%" / "Measuring 42%", the percentage truncated.
    [[nodiscard]] static std::string measuringProgress(double fraction, Language language);
    // "统计于 <relative>" / "Measured <relative>".
    [[nodiscard]] static std::string measured(const std::string& relative, Language language);
    // The timeline's title, counting conversations while nothing is measured.
    [[nodiscard]] static std::string timelineTitle(bool hasSizes, Language language);
    // "30 天前" / "30 days ago".
    [[nodiscard]] static std::string daysAgo(int days, Language language);
    // "3 个子助手" / "1 subagent", "3 subagents".
    [[nodiscard]] static std::string subagents(std::int64_t count, Language language);
    // The row's count line "184 条" / "184 msgs" and the detail's tag "184 条消息" / "184 messages".
    [[nodiscard]] static std::string rowMessages(std::int64_t count, Language language);
    [[nodiscard]] static std::string detailMessages(std::int64_t count, Language language);
    // "最后使用 <relative>" / "Last used <relative>".
    [[nodiscard]] static std::string lastUsed(const std::string& relative, Language language);
    // "创建于 <date>" / "Created <date>", the date with year, abbreviated month and day in the
    // language's locale (zh-Hans, en_US) and the system's time zone.
    [[nodiscard]] static std::string created(CursorChatTime date, Language language);
    // "显示前 4 条有文字的消息，共 184 条" / "Showing the first 4 messages with text, of 184".
    [[nodiscard]] static std::string showingFirst(std::int64_t loaded, std::int64_t total, Language language);
    // The bar: "已选 2 个对话" / "2 conversations chosen", and "约 268 MB" / "About 268 MB".
    [[nodiscard]] static std::string chosen(std::int64_t count, Language language);
    [[nodiscard]] static std::string about(std::int64_t bytes, Language language);
    // A composition segment's tooltip: "<title> <size> · <help>".
    [[nodiscard]] static std::string segmentHelp(const std::string& title, std::int64_t bytes, const std::string& help);
};

}  // namespace sorvi::editorchats
