/*
 * Supplies the wording of the agent sessions sheet in Chinese and English. Constant texts come
 * back as a LocalizedText holding both languages, and the caller picks one with in(). Texts that
 * carry numbers, names or sizes are put together on each call for the language passed in and come
 * back as finished strings. The functions share no changing state, so they can be called in any
 * order. English counts go through EnglishCount for singular and plural, while the Chinese
 * branches join the plain number to a measure word.
 */
#include "plugins/coding-agents/AgentSessionsTexts.h"

#include <map>

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "plugins/coding-agents/AgentSessions.h"

namespace sorvi::codingagentsfeature {

using scan::EnglishCount;

namespace {

// Each two-way choice below rests on this test, so a language other than Chinese gets the English
// wording.
bool sessionsChinese(AppResolvedLanguage language) { return language == AppResolvedLanguage::Chinese; }

std::string sessionsSize(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

}  // namespace

// The returned reference stays valid until the program's static objects are destroyed, because
// both the table and the fallback are function-local statics. Keys are matched exactly, including
// case.
const LocalizedText& AgentSessionsTexts::fixed(const std::string& key) {
    static const std::map<std::string, LocalizedText> table{
        {"done", {"完成", "Done"}},
        {"notice",
         {"查看只读取，不改动。移到回收站的会话还能找回；扫描之后又用过的会话不会动。",
          "Looking only reads. Sessions moved to the Trash can be restored; ones used since the scan stay."}},
        {"all", {"全部", "All"}},
        {"confirmTitle", {"把这些会话移到回收站？", "Move These Sessions to the Trash?"}},
        {"cancel", {"取消", "Cancel"}},
        {"moveToTrash", {"移到回收站", "Move to Trash"}},
        {"usage", {"会话占用", "Sessions use"}},
        {"sessions", {"会话", "Sessions"}},
        {"selected", {"已选", "Selected"}},
        {"afterwards", {"清理后约", "Afterwards"}},
        {"byLastUse", {"按最后使用时间", "By last use"}},
        {"others", {"其他", "Others"}},
        {"filtered", {"当前筛选", "Filtered"}},
        {"sixMonths", {"半年及更早", "6+ months ago"}},
        {"threeMonths", {"3 个月前", "3 months ago"}},
        {"now", {"现在", "now"}},
        {"search", {"搜索标题或项目", "Search titles or projects"}},
        {"checkListed", {"勾选列表里的", "Check Listed"}},
        {"bySize", {"按大小", "By size"}},
        {"byDate", {"按时间", "By date"}},
        {"noSuchSessions", {"没有这样的会话", "No Such Sessions"}},
        {"tryAnother", {"换个筛选或搜索词试试。", "Try another filter or search."}},
        {"chooseSession", {"选一个会话", "Choose a Session"}},
        {"chooseSessionDetail",
         {"左边选一个会话，这里会显示它说了什么。", "Pick a session on the left to see what it says."}},
        {"readingMessages", {"正在读取消息…", "Reading messages…"}},
        {"noMessages", {"没有可显示的消息", "No Messages to Show"}},
        // Linux has no Finder: the user's file manager shows the session's files.
        {"noMessagesDetail",
         {"这个会话的格式 Sorvi 读不出文字，可以在文件管理器里查看。",
          "Sorvi can't read text from this session's format; you can look at it in the file manager."}},
        {"you", {"你", "You"}},
        {"clear", {"清空", "Clear"}},
        {"trashButton", {"移到回收站…", "Move to Trash…"}},
        {"moving", {"正在移动…", "Moving…"}},
        {"ok", {"好", "OK"}},
    };
    static const LocalizedText empty;
    // find() is used because the table is const and an unknown key must not throw, as at() would.
    // A mistyped key therefore shows up only as blank text in the sheet.
    const auto found = table.find(key);
    return found == table.end() ? empty : found->second;
}

const LocalizedText& AgentSessionsTexts::couldNotMove() {
    static const LocalizedText text{"没能移到回收站", "Couldn't be moved to the Trash"};
    return text;
}

const LocalizedText& AgentSessionsTexts::cleanupUnfinished() {
    static const LocalizedText text{"清理没能完成", "The cleanup didn't finish"};
    return text;
}

std::string AgentSessionsTexts::pageTitle(const std::string& agentName, const LocalizedText& entryTitle,
                                          AppResolvedLanguage language) {
    // The agent's name is used as given in both languages; only the entry title is resolved.
    return agentName + " · " + entryTitle.in(language);
}

std::string AgentSessionsTexts::olderThan(std::int64_t days, AppResolvedLanguage language) {
    // For 30 days the Chinese branch gives "早于 30 天". Both English noun forms are passed so that a
    // count of one can read correctly.
    return sessionsChinese(language) ? "早于 " + std::to_string(days) + " 天" : "Older than " + EnglishCount::text(days, "day", "days");
}

std::string AgentSessionsTexts::lastDays(std::int64_t days, AppResolvedLanguage language) {
    return sessionsChinese(language) ? "最近 " + std::to_string(days) + " 天" : "Last " + EnglishCount::text(days, "day", "days");
}

std::string AgentSessionsTexts::daysAgo(std::int64_t days, AppResolvedLanguage language) {
    return sessionsChinese(language) ? std::to_string(days) + " 天前" : EnglishCount::text(days, "day", "days") + " ago";
}

std::string AgentSessionsTexts::sessionCount(std::int64_t count, AppResolvedLanguage language) {
    // English returns the bare number, so the caption beside it has to name what is counted.
    return sessionsChinese(language) ? std::to_string(count) + " 个" : std::to_string(count);
}

std::string AgentSessionsTexts::readingTitles(double fraction, AppResolvedLanguage language) {
    // The cast drops the fraction instead of rounding: 0.999 gives 99, so "100%" appears only once
    // the fraction reaches 1. The value is not clamped here, which leaves the range to the caller.
    const auto percent = static_cast<std::int64_t>(fraction * 100.0);
    return (sessionsChinese(language) ? "正在读取标题 " : "Reading titles ") + std::to_string(percent) + "%";
}

std::string AgentSessionsTexts::listedLine(std::int64_t count, std::int64_t bytes, AppResolvedLanguage language) {
    // The count leads in both languages and only the middle piece differs: three sessions start
    // with "3 个 · " or "3 · ", then the size follows.
    return std::to_string(count) + (sessionsChinese(language) ? " 个 · " : " · ") + sessionsSize(bytes);
}

std::string AgentSessionsTexts::chosen(std::int64_t count, AppResolvedLanguage language) {
    return sessionsChinese(language) ? "已选 " + std::to_string(count) + " 个会话" : EnglishCount::text(count, "session", "sessions") + " chosen";
}

std::string AgentSessionsTexts::about(std::int64_t bytes, AppResolvedLanguage language) {
    return (sessionsChinese(language) ? "约 " : "About ") + sessionsSize(bytes);
}

std::string AgentSessionsTexts::lastUsed(const std::string& relative, AppResolvedLanguage language) {
    // The relative time is only appended, so it must already be worded in the same language.
    return (sessionsChinese(language) ? "最后使用 " : "Last used ") + relative;
}

std::string AgentSessionsTexts::showingFirst(std::int64_t count, AppResolvedLanguage language) {
    return sessionsChinese(language) ? "显示前 " + std::to_string(count) + " 条消息"
                             : "Showing the first " + EnglishCount::text(count, "message", "messages");
}

std::string AgentSessionsTexts::confirmation(std::int64_t count, std::int64_t bytes, const std::string& agentName,
                                             AppResolvedLanguage language) {
    // Chinese needs no agreement with the count, so one sentence shape serves one session or many.
    if (sessionsChinese(language)) {
        return std::to_string(count) + " 个会话，约 " + sessionsSize(bytes) + "。" + agentName +
               " 里就不能再继续或查看它们了，需要时可以从回收站找回。";
    }
    // The pronoun has to agree with the count twice, as subject ("It" or "They") and as object
    // ("it" or "them"). "can no longer" fits both, so the verb needs no choice.
    return EnglishCount::text(count, "session", "sessions") + ", about " + sessionsSize(bytes) + ". " +
           EnglishCount::noun(count, "It", "They") + " can no longer be resumed or viewed in " + agentName +
           "; you can restore " + EnglishCount::noun(count, "it", "them") + " from the Trash.";
}

std::string AgentSessionsTexts::resultHeadline(const SessionsResult& result, AppResolvedLanguage language) {
    // One moved session is enough for the success wording, even if others stayed; those are told
    // separately through stayedLine(). The byte figure is used only in this branch.
    if (result.moved > 0) {
        return sessionsChinese(language)
                   ? "移到回收站 " + std::to_string(result.moved) + " 个会话，约 " + sessionsSize(result.bytes)
                   : "Moved " + EnglishCount::text(result.moved, "session", "sessions") + " to the Trash, about " +
                         sessionsSize(result.bytes);
    }
    return sessionsChinese(language) ? "没有会话移到回收站" : "No sessions were moved to the Trash";
}

std::string AgentSessionsTexts::stayedLine(const std::string& title, std::int64_t count,
                                           AppResolvedLanguage language) {
    // The reason is placed after the count unchanged, so the caller passes it in the right
    // language. A count of 2 begins "2 stayed: " in English.
    return std::to_string(count) + (sessionsChinese(language) ? " 个没有动：" : " stayed: ") + title;
}

}  // namespace sorvi::codingagentsfeature
