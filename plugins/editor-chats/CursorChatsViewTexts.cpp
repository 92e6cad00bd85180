/*
 * Supplies the page's wording in Chinese and English. Set phrases sit in static tables, reached by
 * a string key, by an enum value used as an index, or through a getter of their own, and come back
 * as references to two-language entries that the caller resolves. Phrases holding numbers, sizes
 * or dates are put together on each call and returned as new strings. The tables never change once
 * built, so the references stay valid until static objects are destroyed at exit.
 */
#include "plugins/editor-chats/CursorChatsViewTexts.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::editorchats {

namespace {

using Language = scan::AppResolvedLanguage;
using scan::EnglishCount;
using scan::LocalizedText;

// Any language other than Chinese gets English. Both arguments are fully built before the call, so
// neither may rely on being the wanted one.
std::string pick(Language language, std::string zh, std::string en) {
    return language == Language::Chinese ? std::move(zh) : std::move(en);
}

std::string number(std::int64_t value) { return std::to_string(value); }

// A repeated key would compile and keep just its first entry. Callers spell the keys as plain
// strings, such as "measureFirst" in deletionBarNote, so renaming one here alone turns their text
// empty instead of failing the build.
const std::map<std::string, LocalizedText>& fixedTexts() {
    static const std::map<std::string, LocalizedText> texts{
        // Overview
        {"usage", {"聊天数据库占用", "Chat database uses"}},
        {"conversations", {"对话", "Conversations"}},
        {"selected", {"已选", "Selected"}},
        {"afterwards", {"删除后约", "Afterwards"}},
        {"noFigure", {"—", "—"}},
        {"stop", {"停止", "Stop"}},
        {"measureAgain", {"重新统计", "Measure Again"}},
        {"measure", {"统计每个对话的大小", "Measure Each Conversation"}},
        {"measuringHelp", {"只读取，几十 GB 的数据库要几分钟。", "Read-only; tens of GB take a few minutes."}},
        {"explanation",
         {"统计好每个对话的大小后，这里会显示数据库里都是什么。统计之前也可以浏览和打开对话。",
          "Once each conversation is measured, this shows what fills the database. You can browse and open conversations meanwhile."}},
        {"byKind", {"按内容", "By kind"}},
        {"others", {"其他", "Others"}},
        {"filtered", {"当前筛选", "Filtered"}},
        {"sixMonths", {"半年及更早", "6+ months ago"}},
        {"threeMonths", {"3 个月前", "3 months ago"}},
        {"oneMonth", {"1 个月前", "1 month ago"}},
        {"now", {"现在", "Now"}},
        // List
        {"searchPrompt", {"搜索标题、项目或摘要", "Search titles, projects or summaries"}},
        {"checkListed", {"勾选列表里的", "Check Listed"}},
        {"bySize", {"按大小", "By size"}},
        {"byDate", {"按时间", "By date"}},
        {"noSuch", {"没有这样的对话", "No Such Conversations"}},
        {"noSuchText", {"换个筛选或搜索词试试。", "Try another filter or search."}},
        {"checkHelp", {"勾选后可以删除", "Check to delete"}},
        {"projectHelp",
         {"旧版本 Cursor 记在项目里的对话，请在 Cursor 里删除。", "An older Cursor version lists this in a project; delete it in Cursor."}},
        {"measuringRow", {"…", "…"}},
        {"archived", {"已归档", "Archived"}},
        {"notInCursor", {"Cursor 里看不到", "Not in Cursor"}},
        // Detail
        {"chooseTitle", {"选一个对话", "Choose a Conversation"}},
        {"chooseText", {"左边选一个对话，这里会显示它说了什么。", "Pick a conversation on the left to see what it says."}},
        {"reading", {"正在读取消息…", "Reading messages…"}},
        {"noMessages", {"没有可显示的消息", "No Messages to Show"}},
        {"noMessagesText",
         {"这个对话没有文字消息，内容可能在助手内容块里。",
          "This conversation has no text messages; its content may be in agent content blocks."}},
        {"you", {"你", "You"}},
        {"cursor", {"Cursor", "Cursor"}},
        // Deletion bar
        {"clear", {"清空", "Clear"}},
        {"delete", {"删除…", "Delete…"}},
        {"measureFirst", {"统计完大小后才能删除。", "Deleting starts once sizes are measured."}},
    };
    return texts;
}

// Indexed by CursorChatPart.
const std::array<LocalizedText, 8>& partTitles() {
    // The row position is the enum's numeric value, so rows and enumerators must be reordered
    // together; a mismatch compiles and shows the wrong title. A forgotten row would become an
    // empty text, not a build error.
    static const std::array<LocalizedText, 8> titles{{
        {"消息", "Messages"},
        {"助手内容块", "Agent content"},
        {"检查点", "Checkpoints"},
        {"请求上下文", "Request context"},
        {"代码改动", "Code changes"},
        {"文件快照", "File snapshots"},
        {"对话状态", "Conversation state"},
        {"其他", "Other"},
    }};
    return titles;
}

// Same row order as partTitles, so that a title and its help describe the same kind.
const std::array<LocalizedText, 8>& partHelps() {
    static const std::array<LocalizedText, 8> helps{{
        {"每条消息，连同附带的上下文和工具结果。", "Each message, with the context and tool results attached to it."},
        {"助手模式的消息和文件快照，按内容存放、几个对话可以共用，所以算不到某一个对话上。",
         "Agent mode's messages and file snapshots, stored by content and shared between conversations, so they can't be counted toward one."},
        {"用来撤销对话里文件改动的快照。", "Snapshots for undoing a conversation's file changes."},
        {"每次请求带上的上下文。", "Context sent with each request."},
        {"提出的代码改动和它们的结果。", "Proposed code changes and what became of them."},
        {"助手读写过的文件内容。", "File contents the agent read or wrote."},
        {"每个对话自己的设置、文件列表和界面状态。", "Each conversation's own settings, file lists and interface state."},
        {"Cursor 的其他设置和状态。", "Cursor's other settings and state."},
    }};
    return helps;
}

// Indexed by ChatFilter.
const std::array<LocalizedText, 5>& tileTitles() {
    static const std::array<LocalizedText, 5> titles{{
        {"全部", "All"},
        {"30 天没用", "Unused 30 days"},
        {"90 天没用", "Unused 90 days"},
        {"已归档", "Archived"},
        {"列表里看不到", "Unlisted"},
    }};
    return titles;
}

// Same order as tileTitles, but worded to stand in front of a count in caption(), as in "Unused
// for 30 days: 8".
const std::array<LocalizedText, 5>& captionTitles() {
    static const std::array<LocalizedText, 5> titles{{
        {"全部对话", "All conversations"},
        {"30 天没用过的", "Unused for 30 days"},
        {"90 天没用过的", "Unused for 90 days"},
        {"在 Cursor 里归档的", "Archived in Cursor"},
        {"Cursor 列表里已经看不到的", "No longer in Cursor's lists"},
    }};
    return titles;
}

}  // namespace

// A miss returns a static empty entry, so callers can chain .in(language) without a check or a
// dangling reference. Both fixedTexts() calls yield the same map, which makes comparing their
// iterators valid.
const LocalizedText& CursorChatsViewTexts::fixed(const std::string& key) {
    static const LocalizedText empty;
    const auto found = fixedTexts().find(key);
    return found == fixedTexts().end() ? empty : found->second;
}

// The keys come in the map's sorted order, not the order written in the table: "afterwards"
// precedes "usage". The list is filled once and shared by later calls.
const std::vector<std::string>& CursorChatsViewTexts::fixedKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all;
        for (const auto& [key, text] : fixedTexts()) all.push_back(key);
        return all;
    }();
    return keys;
}

// at() checks the bounds, so an enum value past the eighth row throws std::out_of_range instead of
// reading beyond the array.
const LocalizedText& CursorChatsViewTexts::partTitle(codingagents::CursorChatPart part) {
    return partTitles().at(static_cast<std::size_t>(part));
}

const LocalizedText& CursorChatsViewTexts::partHelp(codingagents::CursorChatPart part) {
    return partHelps().at(static_cast<std::size_t>(part));
}

// Leftover data has no CursorChatPart value, so its texts live outside the indexed tables;
// compositionParts uses them for the segment without a kind.
const LocalizedText& CursorChatsViewTexts::leftoverTitle() {
    static const LocalizedText text{"已删除对话的残留", "Left by deleted chats"};
    return text;
}

const LocalizedText& CursorChatsViewTexts::leftoverHelp() {
    static const LocalizedText text{"对话已经删除，但这些消息和检查点还在数据库里。",
                                    "The conversations are gone, but these messages and checkpoints are still stored."};
    return text;
}

const LocalizedText& CursorChatsViewTexts::tileTitle(ChatFilter filter) {
    return tileTitles().at(static_cast<std::size_t>(filter));
}

const LocalizedText& CursorChatsViewTexts::captionTitle(ChatFilter filter) {
    return captionTitles().at(static_cast<std::size_t>(filter));
}

std::string CursorChatsViewTexts::caption(ChatFilter filter, const FilterSummary& summary, Language language) {
    // The separator belongs to the size text, so a summary without bytes leaves no stray dot: a
    // count of 8 gives "All conversations: 8".
    const std::string size = summary.bytes ? " · " + scan::SizeText::bytes(*summary.bytes) : std::string();
    const std::string& title = captionTitle(filter).in(language);
    return pick(language, title + "：" + number(summary.count) + " 个" + size, title + ": " + number(summary.count) + size);
}

std::string CursorChatsViewTexts::conversationCount(std::int64_t count, Language language) {
    return pick(language, number(count) + " 个", number(count));
}

// Truncating holds 100% back until the fraction reaches 1: 0.999 shows 99%, where rounding would
// already show 100%.
std::string CursorChatsViewTexts::measuringProgress(double fraction, Language language) {
    const std::string percent = number(static_cast<std::int64_t>(std::trunc(fraction * 100.0))) + "%";
    return pick(language, "正在统计大小 " + percent, "Measuring " + percent);
}

std::string CursorChatsViewTexts::measured(const std::string& relative, Language language) {
    return pick(language, "统计于 " + relative, "Measured " + relative);
}

// Needs the same has-sizes state as chatTimeline, which weighs by bytes once sizes exist and by
// count before; otherwise the title names the wrong unit.
std::string CursorChatsViewTexts::timelineTitle(bool hasSizes, Language language) {
    if (hasSizes) return pick(language, "按最后使用时间", "By last use");
    return pick(language, "按最后使用时间（对话数）", "By last use (conversations)");
}

std::string CursorChatsViewTexts::daysAgo(int days, Language language) {
    return pick(language, std::to_string(days) + " 天前", EnglishCount::text(days, "day", "days") + " ago");
}

std::string CursorChatsViewTexts::subagents(std::int64_t count, Language language) {
    if (language == Language::Chinese) return number(count) + " 个子助手";
    return EnglishCount::text(count, "subagent", "subagents");
}

std::string CursorChatsViewTexts::rowMessages(std::int64_t count, Language language) {
    return pick(language, number(count) + " 条", EnglishCount::text(count, "msg", "msgs"));
}

std::string CursorChatsViewTexts::detailMessages(std::int64_t count, Language language) {
    return pick(language, number(count) + " 条消息", EnglishCount::text(count, "message", "messages"));
}

std::string CursorChatsViewTexts::lastUsed(const std::string& relative, Language language) {
    return pick(language, "最后使用 " + relative, "Last used " + relative);
}

std::string CursorChatsViewTexts::created(CursorChatTime date, Language language) {
    const icu::Locale locale(language == Language::Chinese ? "zh-Hans" : "en_US");
    // ICU calls do nothing when handed a failing status, so it must start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    // A skeleton names the fields wanted and leaves their order and punctuation to the locale. The
    // factory hands over ownership, hence the unique_ptr.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8("yMMMd"), locale, status));
    std::string text;
    // U_SUCCESS also accepts ICU's warning codes, such as a fallback to other locale data. If no
    // formatter results, text stays empty and the label is returned without a date.
    if (U_SUCCESS(status) && format) {
        // ICU takes a date as a double of milliseconds since the start of 1970 UTC, so the clock
        // behind CursorChatTime must count from that epoch. Anything finer than a millisecond is
        // dropped.
        const double milliseconds =
            static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
        icu::UnicodeString out;
        format->format(milliseconds, out);
        out.toUTF8String(text);
    }
    return pick(language, "创建于 " + text, "Created " + text);
}

// The English plural follows loaded, not total: 1 of 184 reads "Showing the first 1 message with
// text, of 184".
std::string CursorChatsViewTexts::showingFirst(std::int64_t loaded, std::int64_t total, Language language) {
    return pick(language, "显示前 " + number(loaded) + " 条有文字的消息，共 " + number(total) + " 条",
                "Showing the first " + EnglishCount::text(loaded, "message", "messages") + " with text, of " + number(total));
}

std::string CursorChatsViewTexts::chosen(std::int64_t count, Language language) {
    return pick(language, "已选 " + number(count) + " 个对话", EnglishCount::text(count, "conversation", "conversations") + " chosen");
}

std::string CursorChatsViewTexts::about(std::int64_t bytes, Language language) {
    return pick(language, "约 " + scan::SizeText::bytes(bytes), "About " + scan::SizeText::bytes(bytes));
}

// Takes no language: title and help must already be in the reader's language, as compositionParts
// delivers them.
std::string CursorChatsViewTexts::segmentHelp(const std::string& title, std::int64_t bytes, const std::string& help) {
    return title + " " + scan::SizeText::bytes(bytes) + " · " + help;
}

}  // namespace sorvi::editorchats
