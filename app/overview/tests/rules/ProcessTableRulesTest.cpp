/*
 * Checks the rules behind the process table: which list it shows, in what order, the texts and
 * colours of a row, the force quit dialog and the search. The rules are called directly on
 * ProcessInfo values whose fields may be unset, so no real process is read or ended. Much of the
 * checking is about such gaps: a missing figure sorts as zero, and a missing name or path is
 * replaced by a fixed text.
 */
#include "app/overview/rules/ProcessTableRules.h"

#include <limits>

#include <gtest/gtest.h>

namespace sorvi::overview {
namespace {

TEST(ProcessTableRulesTest, OrdersHighestFirstStablyWithMissingAsZero) {
    const std::vector<ProcessInfo> processes{
        {.pid = 1, .name = "none"},
        {.pid = 2, .name = "a", .cpu = 12.5, .memory = 1},
        {.pid = 3, .name = "b", .cpu = 50, .memory = std::numeric_limits<double>::quiet_NaN()},
        {.pid = 4, .name = "c", .cpu = 12.5, .memory = 9},
        {.pid = 5, .name = "neg", .cpu = -1, .memory = 0},
    };
    // The result holds positions in the input, not pids. By cpu: 50 at position 2, the two 12.5 at
    // 1 and 3 in input order, the missing figure as 0 at position 0, then -1 at 4.
    EXPECT_EQ(ProcessTableRules::order(processes, ProcessUsageSort::Cpu), (std::vector<std::size_t>{2, 1, 3, 0, 4}));
    // After 9 and 1, the missing figure, the NaN and the real 0 all count as 0 and keep their
    // input order 0, 2, 4. Comparing a raw NaN would break the strict ordering a sort relies on.
    EXPECT_EQ(ProcessTableRules::order(processes, ProcessUsageSort::Memory), (std::vector<std::size_t>{3, 1, 0, 2, 4}));

    status::SystemReport report;
    report.topProcesses = {{.pid = 9}};
    // Comparing addresses shows that the report's own list is returned by reference, so the report
    // must outlive the result.
    EXPECT_EQ(&ProcessTableRules::source({}, &report), &report.topProcesses);
    EXPECT_EQ(ProcessTableRules::source(processes, &report).size(), 5u);
    EXPECT_TRUE(ProcessTableRules::source({}, nullptr).empty());
}

TEST(ProcessTableRulesTest, RowTextsAndActionsInBothLanguages) {
    const ProcessInfo anonymous{};
    EXPECT_EQ(ProcessTableRules::displayName(anonymous, Language::English), "Process");
    EXPECT_EQ(ProcessTableRules::displayName({.name = ""}, Language::Chinese), "进程");
    EXPECT_EQ(ProcessTableRules::detailText(anonymous, Language::English), "No path information");
    EXPECT_EQ(ProcessTableRules::detailText(anonymous, Language::Chinese), "没有路径信息");
    // An empty command counts as a missing one. The detail falls back from command to pid, then to
    // the fixed text checked above.
    EXPECT_EQ(ProcessTableRules::detailText({.pid = 42, .command = ""}, Language::English), "PID 42");
    EXPECT_EQ(ProcessTableRules::detailText({.pid = 42, .command = "/bin/sh"}, Language::English), "/bin/sh");
    EXPECT_EQ(ProcessTableRules::pidText(anonymous), "-");
    EXPECT_EQ(ProcessTableRules::pidText({.pid = 100}), "100");

    // A bare command name gives no location to show, so only the full path qualifies here.
    EXPECT_FALSE(ProcessTableRules::canReveal({.command = "sleep"}));
    EXPECT_FALSE(ProcessTableRules::canReveal({.command = ""}));
    EXPECT_TRUE(ProcessTableRules::canReveal({.command = "/usr/bin/sleep"}));
    // The reveal item reads as the review rows' reveal button does.
    EXPECT_EQ(ProcessTableRules::revealTitle(Language::English), "Show in File Manager");
    EXPECT_EQ(ProcessTableRules::revealTitle(Language::Chinese), "在文件管理器中显示");

    // Both thresholds are inclusive: 88.0 is already Danger and 70.0 already Amber, while a
    // missing share is Muted rather than counted as a low one.
    const std::vector<std::pair<std::optional<double>, ThemeColor>> colors{
        {88.0, ThemeColor::Danger}, {87.9, ThemeColor::Amber}, {70.0, ThemeColor::Amber},
        {69.9, ThemeColor::Success}, {std::nullopt, ThemeColor::Muted}};
    for (const auto& [share, color] : colors) EXPECT_EQ(ProcessTableRules::valueColor(share), color);

    const auto columns = ProcessTableRules::columns(Language::Chinese);
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].title, "进程");
    EXPECT_EQ(columns[3].title, "内存");
    EXPECT_EQ(columns[2].sortKey, ProcessUsageSort::Cpu);
    EXPECT_EQ(columns[1].width, 70);
}

TEST(ProcessTableRulesTest, ForceQuitConfirmation) {
    EXPECT_EQ(ProcessTableRules::confirmationTitle(Language::English), "Force Quit Process");
    EXPECT_EQ(ProcessTableRules::confirmationTitle(Language::Chinese), "强制结束进程");
    EXPECT_EQ(ProcessTableRules::confirmationMessage({.name = "Editor"}, Language::English),
              "Editor will be ended immediately. Any unsaved work will be lost.");
    EXPECT_EQ(ProcessTableRules::confirmationMessage({.name = "Editor"}, Language::Chinese), "将立即结束 Editor。未保存的内容会丢失。");
    // Inside the sentence a nameless process reads "this process", not the "Process" that
    // displayName gives for a table row.
    EXPECT_EQ(ProcessTableRules::confirmationMessage({}, Language::English),
              "this process will be ended immediately. Any unsaved work will be lost.");
    EXPECT_EQ(ProcessTableRules::confirmationMessage({}, Language::Chinese), "将立即结束 这个进程。未保存的内容会丢失。");
    EXPECT_EQ(ProcessTableRules::confirmButtonTitle(Language::Chinese), "强制退出");
    EXPECT_EQ(ProcessTableRules::cancelButtonTitle(Language::English), "Cancel");
    EXPECT_EQ(ProcessTableRules::forceQuitMenuTitle(Language::English), "Force Quit…");
}

TEST(ProcessTableRulesTest, SearchMatchesNameCommandOrPid) {
    const ProcessInfo editor{.pid = 4321, .name = "Code Helper", .command = "/opt/Code/code"};
    const ProcessInfo chinese{.pid = 77, .name = "微信"};
    const ProcessInfo bare{};
    struct Case {
        const ProcessInfo* process;
        const char* query;
        bool matches;
    };
    // The query is trimmed, compared without regard to case and looked for anywhere in the name,
    // command or pid. So " CODE " finds "Code Helper" and "432" finds pid 4321, but "54321" does
    // not, because the pid has to contain the query and not the reverse. A query of blanks matches
    // like an empty one, even for a process with no fields set.
    for (const Case& c : {Case{&editor, "", true}, Case{&editor, "   ", true}, Case{&editor, "helper", true},
                          Case{&editor, " CODE ", true}, Case{&editor, "/opt/code", true}, Case{&editor, "432", true},
                          Case{&editor, "4321 ", true}, Case{&editor, "54321", false}, Case{&editor, "helpers", false},
                          Case{&chinese, "微", true}, Case{&chinese, "77", true}, Case{&chinese, "qq", false},
                          Case{&bare, "x", false}, Case{&bare, "", true}}) {
        EXPECT_EQ(ProcessTableRules::matchesSearch(*c.process, c.query), c.matches) << c.query;
    }
    EXPECT_EQ(ProcessTableRules::searchPlaceholder(Language::English), "Search by name, path or PID");
    EXPECT_EQ(ProcessTableRules::noMatchTitle(Language::Chinese), "没有匹配的进程");
}

}  // namespace
}  // namespace sorvi::overview
