/*
 * Decides what the process table displays: which list it reads, the row order, the cell texts and
 * tints, the search and the wording around a forced quit. source picks the list, order returns
 * positions into that same list, and the text methods then work on one process at a time. No state
 * is kept between calls, so the positions must be computed again whenever the list or the sort key
 * changes.
 */
#include "app/overview/rules/ProcessTableRules.h"

#include <algorithm>
#include <numeric>

#include "platform/TextFields.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::overview {

const std::vector<ProcessInfo>& ProcessTableRules::source(const std::vector<ProcessInfo>& processUsage,
                                                          const status::SystemReport* report) {
    static const std::vector<ProcessInfo> none;
    // Returns a reference to one of the inputs, not a copy, so the chosen list must outlive its
    // use. The static empty list exists so that there is something to refer to when no report is
    // given.
    if (!processUsage.empty()) return processUsage;
    return report ? report->topProcesses : none;
}

double ProcessTableRules::sortValue(const ProcessInfo& process, ProcessUsageSort sort) {
    // Mapping NaN to 0 matters to order as well: a NaN key would break the consistent ordering
    // that std::stable_sort requires.
    return finiteValue(sort == ProcessUsageSort::Cpu ? process.cpu : process.memory).value_or(0);
}

std::vector<std::size_t> ProcessTableRules::order(const std::vector<ProcessInfo>& processes, ProcessUsageSort sort) {
    std::vector<std::pair<double, std::size_t>> keyed(processes.size());
    // Each key is computed once and carried with its position, so the process records themselves
    // are never moved or copied. Shares of 3, absent and 8 become (3,0), (0,1), (8,2) and give the
    // order 2, 0, 1.
    for (std::size_t i = 0; i < processes.size(); ++i) keyed[i] = {sortValue(processes[i], sort), i};
    // Only the key is compared. Comparing whole pairs would order ties by descending position and
    // undo the stability.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> out(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) out[i] = keyed[i].second;
    return out;
}

std::vector<ProcessTableColumn> ProcessTableRules::columns(Language language) {
    // The fixed widths add up to 270, and the first column takes what remains. Columns without a
    // sort key are name, PID and the untitled last one.
    return {{pick(language, "进程", "Process"), 0, std::nullopt},
            {"PID", 70, std::nullopt},
            {"CPU", 86, ProcessUsageSort::Cpu},
            {pick(language, "内存", "Memory"), 86, ProcessUsageSort::Memory},
            {"", 28, std::nullopt}};
}

std::string ProcessTableRules::displayName(const ProcessInfo& process, Language language) {
    if (process.name && !process.name->empty()) return *process.name;
    return pick(language, "进程", "Process");
}

std::string ProcessTableRules::detailText(const ProcessInfo& process, Language language) {
    if (process.command && !process.command->empty()) return *process.command;
    if (!process.pid) return pick(language, "没有路径信息", "No path information");
    return "PID " + std::to_string(*process.pid);
}

std::string ProcessTableRules::pidText(const ProcessInfo& process) {
    return process.pid ? std::to_string(*process.pid) : "-";
}

ThemeColor ProcessTableRules::valueColor(std::optional<double> share) {
    const auto value = finiteValue(share);
    // Absent values must be caught before usageTint, whose comparisons all fail for NaN and would
    // tint it as success.
    return value ? usageTint(*value) : ThemeColor::Muted;
}

bool ProcessTableRules::canReveal(const ProcessInfo& process) {
    // The emptiness test has to come before front(), which is undefined on an empty string.
    return process.command && !process.command->empty() && process.command->front() == '/';
}

std::string ProcessTableRules::emptyTitle(Language language) { return pick(language, "还没有进程数据", "No Process Data Yet"); }

std::string ProcessTableRules::emptySubtitle(Language language) {
    return pick(language, "等待实时状态刷新后会显示进程占用。", "Process usage will appear after live status refreshes.");
}

bool ProcessTableRules::matchesSearch(const ProcessInfo& process, std::string_view query) {
    // Trimming only narrows the view, so the caller's text is untouched. Just spaces and tabs are
    // removed, and a query made of nothing else becomes empty and matches every process.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!query.empty() && blank(query.front())) query.remove_prefix(1);
    while (!query.empty() && blank(query.back())) query.remove_suffix(1);
    if (query.empty()) return true;
    if (process.name && platform::containsIgnoringAsciiCase(*process.name, query)) return true;
    if (process.command && platform::containsIgnoringAsciiCase(*process.command, query)) return true;
    // The pid is searched as decimal text, so a partial number matches too: "12" finds 512 and
    // 1204.
    return process.pid && platform::containsIgnoringAsciiCase(std::to_string(*process.pid), query);
}

std::string ProcessTableRules::searchPlaceholder(Language language) {
    return pick(language, "按名称、路径或 PID 搜索", "Search by name, path or PID");
}

std::string ProcessTableRules::noMatchTitle(Language language) { return pick(language, "没有匹配的进程", "No Matching Processes"); }

std::string ProcessTableRules::noMatchSubtitle(Language language) {
    return pick(language, "换一个名称、路径或 PID 再试。", "Try another name, path or PID.");
}

std::string ProcessTableRules::confirmationTitle(Language language) {
    return pick(language, "强制结束进程", "Force Quit Process");
}

std::string ProcessTableRules::confirmationMessage(const ProcessInfo& process, Language language) {
    const std::string name = process.name ? *process.name : pick(language, "这个进程", "this process");
    if (language == Language::Chinese) return "将立即结束 " + name + "。未保存的内容会丢失。";
    return name + " will be ended immediately. Any unsaved work will be lost.";
}

std::string ProcessTableRules::confirmButtonTitle(Language language) { return pick(language, "强制退出", "Force Quit"); }
std::string ProcessTableRules::cancelButtonTitle(Language language) { return pick(language, "取消", "Cancel"); }
std::string ProcessTableRules::quitTitle(Language language) { return pick(language, "退出", "Quit"); }
std::string ProcessTableRules::forceQuitMenuTitle(Language language) { return pick(language, "强制退出…", "Force Quit…"); }
// The kit's one reveal text, so the process menu and the review rows name the action alike.
std::string ProcessTableRules::revealTitle(Language language) {
    // The shared text is held by reference, and the result is a copy of one of its two strings.
    const scan::LocalizedText& text = kit::reviewText(kit::ReviewText::ShowInFileManager);
    return language == Language::English ? text.en : text.zh;
}

}  // namespace sorvi::overview
