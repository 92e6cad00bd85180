/*
 * Builds the wording for the charts and the cleanup section as Chinese and English pairs. Plain
 * labels are fixed literals. Texts with a number put its digits straight into the Chinese
 * sentence, whose noun does not change, and give EnglishCount both the singular and the plural
 * form. Byte counts go through one local helper, so both languages show the same size. The two
 * tables of the cleanup section are the only data that outlives a call.
 */
#include "plugins/coding-agents/CodingAgentsChartTexts.h"

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::codingagentsfeature {
namespace {

using scan::EnglishCount;

std::string size(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

}  // namespace

LocalizedText CodingAgentsChartTexts::byAgent() { return {"按助手", "By agent"}; }
LocalizedText CodingAgentsChartTexts::showAll() { return {"显示全部", "Show All"}; }
LocalizedText CodingAgentsChartTexts::legendStays() { return {"留着", "Stays"}; }
LocalizedText CodingAgentsChartTexts::legendCleanable() { return {"可清理", "Cleanable"}; }
LocalizedText CodingAgentsChartTexts::legendSelected() { return {"已选", "Selected"}; }

LocalizedText CodingAgentsChartTexts::moreAgents(std::size_t count, std::int64_t bytes) {
    const std::string n = std::to_string(count);
    return {"还有 " + n + " 个助手 · " + size(bytes), EnglishCount::text(count, "more agent", "more agents") + " · " + size(bytes)};
}

LocalizedText CodingAgentsChartTexts::showFewer() { return {"收起", "Show Fewer"}; }

// The three amounts are printed as passed; unlike strataBar, nothing here limits them to the
// total.
LocalizedText CodingAgentsChartTexts::rowHelp(std::int64_t total, std::int64_t cleanable, std::int64_t selected) {
    return {"占用 " + size(total) + " · 可清理 " + size(cleanable) + " · 已选 " + size(selected),
            size(total) + " used · " + size(cleanable) + " cleanable · " + size(selected) + " selected"};
}

LocalizedText CodingAgentsChartTexts::cleanOlderThan() { return {"历史记录只清理早于", "Clean history older than"}; }

LocalizedText CodingAgentsChartTexts::dayChoice(std::int64_t days) {
    return {std::to_string(days) + " 天", EnglishCount::text(days, "day", "days")};
}

LocalizedText CodingAgentsChartTexts::timelineSummary(std::int64_t count, std::int64_t bytes) {
    const std::string n = std::to_string(count);
    return {n + " 项 · " + size(bytes), EnglishCount::text(count, "item", "items") + " · " + size(bytes)};
}

// English appends "ago" after the counted noun, so the choice between singular and plural depends
// on the number alone.
LocalizedText CodingAgentsChartTexts::markerLabel(std::int64_t days) {
    return {std::to_string(days) + " 天前", EnglishCount::text(days, "day", "days") + " ago"};
}

// The "and earlier" wording matches the oldest timeline bin, which has no upper age:
// timelineBinIndex puts everything from 26 weeks on there.
LocalizedText CodingAgentsChartTexts::sixMonthsAgo() { return {"半年及更早", "6+ months ago"}; }
LocalizedText CodingAgentsChartTexts::threeMonthsAgo() { return {"3 个月前", "3 months ago"}; }
LocalizedText CodingAgentsChartTexts::oneMonthAgo() { return {"1 个月前", "1 month ago"}; }
LocalizedText CodingAgentsChartTexts::now() { return {"现在", "Now"}; }

LocalizedText CodingAgentsChartTexts::contractTitle() { return {"清理说明", "About This Cleanup"}; }

LocalizedText CodingAgentsChartTexts::contractSubtitle(std::size_t agentCount) {
    const std::string n = std::to_string(agentCount);
    return {"认得 " + n + " 个编程助手", "Knows " + EnglishCount::text(agentCount, "coding agent", "coding agents")};
}

const std::vector<CodingAgentsChartTexts::Column>& CodingAgentsChartTexts::contractColumns() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers need no copy. The initializers follow the field order of Column: heading,
    // symbol, lines. The lines are literals, not derived from the cleanup rules, so a change in
    // those rules has to be repeated here in both languages.
    static const std::vector<Column> columns{
        {{"建议清理", "Suggested"},
         "checkmark.circle",
         {{"缓存和临时文件", "Caches and temporary files"},
          {"一天以上的日志", "Logs older than a day"},
          {"旧版本和扩展的旧版本", "Old versions and old extension versions"}}},
        {{"需要复核", "Needs Review"},
         "eye",
         {{"早于所选天数的对话记录", "Conversations older than the days you choose"},
          {"已卸载助手留下的数据", "What uninstalled agents left"},
          {"没有改动的 worktree", "Worktrees without changes"}}},
        {{"不会清理", "Kept"},
         "lock",
         {{"设置、登录信息、记忆文件和技能", "Settings, sign-ins, memory files and skills"},
          {"正在运行的助手在用的文件", "Files a running agent uses"},
          {"应用自己管理的数据库", "Databases apps manage themselves"}}},
    };
    return columns;
}

const std::vector<CodingAgentsChartTexts::Promise>& CodingAgentsChartTexts::contractPromises() {
    // Same lifetime as the columns, but here the text comes before the symbol and there are no
    // lines.
    static const std::vector<Promise> promises{
        {{"先扫描再清理", "Scan before cleaning"}, "magnifyingglass"},
        {{"历史和残留移到回收站", "History and leftovers go to the Trash"}, "trash"},
        {{"删除方式可在设置中更改", "Deletion mode is configurable in Settings"}, "gearshape"},
    };
    return promises;
}

}  // namespace sorvi::codingagentsfeature
