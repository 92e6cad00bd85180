#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/overview/rules/OverviewTheme.h"
#include "core/system-report/SystemReport.h"

namespace sorvi::overview {

using ProcessInfo = status::SystemReport::ProcessInfo;

// The process table's sort key; always highest first.
enum class ProcessUsageSort { Cpu, Memory };

// One column of the process table's header.
struct ProcessTableColumn {
    std::string title;
    double width = 0;  // 0: fills the remaining width
    std::optional<ProcessUsageSort> sortKey{};
};

// What the overview shows in its process table and asks before a forced quit.
struct ProcessTableRules {
    ProcessTableRules() = delete;

    // The model's own list when it is not empty, else the report's top processes, else none.
    [[nodiscard]] static const std::vector<ProcessInfo>& source(const std::vector<ProcessInfo>& processUsage,
                                                                const status::SystemReport* report);
    // Positions into `processes` in display order: by the key's value, highest first, a missing
    // (or non-finite) value counting as 0; equal values keep their order.
    [[nodiscard]] static std::vector<std::size_t> order(const std::vector<ProcessInfo>& processes, ProcessUsageSort sort);
    [[nodiscard]] static double sortValue(const ProcessInfo& process, ProcessUsageSort sort);

    [[nodiscard]] static std::vector<ProcessTableColumn> columns(Language language);

    // The row's name: its name when present and not empty, else "进程" / "Process".
    [[nodiscard]] static std::string displayName(const ProcessInfo& process, Language language);
    // The command when present and not empty; else "没有路径信息" / "No path information"
    // without a pid; else "PID " and the pid.
    [[nodiscard]] static std::string detailText(const ProcessInfo& process, Language language);
    // The pid in decimal, or "-".
    [[nodiscard]] static std::string pidText(const ProcessInfo& process);
    // The share's tint, or muted when absent.
    [[nodiscard]] static ThemeColor valueColor(std::optional<double> share);
    // Show in Finder is offered only for a command that is an absolute path.
    [[nodiscard]] static bool canReveal(const ProcessInfo& process);

    [[nodiscard]] static std::string emptyTitle(Language language);
    [[nodiscard]] static std::string emptySubtitle(Language language);

    // The table's search: whether the process's name, command or pid contains `query` (ASCII
    // letters compared without case; leading and trailing spaces of the query ignored). An
    // empty query matches every process.
    [[nodiscard]] static bool matchesSearch(const ProcessInfo& process, std::string_view query);
    [[nodiscard]] static std::string searchPlaceholder(Language language);
    // The body while a search matches no process.
    [[nodiscard]] static std::string noMatchTitle(Language language);
    [[nodiscard]] static std::string noMatchSubtitle(Language language);

    [[nodiscard]] static std::string confirmationTitle(Language language);
    // "将立即结束 <name>。未保存的内容会丢失。" / "<name> will be ended immediately. Any unsaved
    // work will be lost.", with "这个进程" / "this process" for a process without a name.
    [[nodiscard]] static std::string confirmationMessage(const ProcessInfo& process, Language language);
    [[nodiscard]] static std::string confirmButtonTitle(Language language);
    [[nodiscard]] static std::string cancelButtonTitle(Language language);
    [[nodiscard]] static std::string quitTitle(Language language);
    [[nodiscard]] static std::string forceQuitMenuTitle(Language language);
    [[nodiscard]] static std::string revealTitle(Language language);
};

}  // namespace sorvi::overview
