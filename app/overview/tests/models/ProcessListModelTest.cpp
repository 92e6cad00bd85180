#include "app/overview/models/ProcessListModel.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "core/system-status/ProcessControl.h"
#include "platform/ProcessTable.h"
#include "platform/testing/FakeProcessTable.h"

namespace sorvi::overview {
namespace {

using Role = ProcessListModel::Role;

// Every structural signal the model sends, in order, so a test can tell moves from resets.
struct SignalLog {
    std::vector<std::string> events;
    explicit SignalLog(ProcessListModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            events.push_back("insert " + std::to_string(first) + "-" + std::to_string(last));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            events.push_back("remove " + std::to_string(first) + "-" + std::to_string(last));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
            events.push_back("move " + std::to_string(first) + ">" + std::to_string(to));
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
            events.push_back("change " + std::to_string(a.row()) + "-" + std::to_string(b.row()));
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { events.push_back("reset"); });
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

std::vector<std::string> shownNames(const ProcessListModel& model) {
    std::vector<std::string> names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.push_back(model.data(model.index(row), static_cast<int>(Role::Name)).toString().toStdString());
    return names;
}

ProcessInfo proc(std::int64_t pid, std::string name, double cpu, double memory = 0) {
    return ProcessInfo{.pid = pid, .name = std::move(name), .cpu = cpu, .memory = memory};
}

TEST(ProcessListModelTest, RefreshesByRowChangesNeverByReset) {
    ProcessListModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalLog log(model);

    model.update({proc(1001, "a", 30), proc(1002, "b", 20), proc(1003, "c", 10)});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"insert 0-2"}));
    const QPersistentModelIndex rowOfC = model.index(2);

    // Same order, one figure changed: one dataChanged, nothing else.
    model.update({proc(1001, "a", 30), proc(1002, "b", 21), proc(1003, "c", 10)});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"change 1-1"}));

    // c jumps to the top: one move, not a cascade of moves.
    model.update({proc(1003, "c", 90), proc(1001, "a", 30), proc(1002, "b", 21)});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"move 2>0", "change 0-0"}));
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(rowOfC.row(), 0);  // a view's state follows the process

    // a leaves, d arrives between c and b.
    model.update({proc(1003, "c", 90), proc(1004, "d", 25), proc(1002, "b", 21)});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"remove 1-1", "insert 1-1"}));
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"c", "d", "b"}));

    model.update({});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"remove 0-2"}));
}

TEST(ProcessListModelTest, RecordsWithoutPidAndRecycledPidsGetRowsOfTheirOwn) {
    ProcessListModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalLog log(model);

    const ProcessInfo worker{.name = "worker", .cpu = 5};
    model.update({worker, worker, proc(2000, "x", 1)}, {{2000, 111}});
    log.take();
    // Same names in the same positions: the rows are the same rows.
    model.update({worker, ProcessInfo{.name = "worker", .cpu = 4}, proc(2000, "x", 1)}, {{2000, 111}});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"change 1-1"}));

    // Pid 2000 now belongs to a process that started later: a new row, not an update.
    model.update({worker, ProcessInfo{.name = "worker", .cpu = 4}, proc(2000, "x", 1)}, {{2000, 222}});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"remove 2-2", "insert 2-2"}));
    EXPECT_EQ(model.startTicks(2), 222u);
    EXPECT_EQ(model.data(model.index(0), static_cast<int>(Role::Detail)).toString(), "No path information");
    EXPECT_EQ(model.data(model.index(0), static_cast<int>(Role::PidText)).toString(), "-");

    // A report that names one pid twice still shows both records.
    model.update({proc(3000, "twin", 2), proc(3000, "twin", 1)});
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(ProcessListModelTest, SortKeyHeadersAndLanguage) {
    ProcessListModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalLog log(model);
    model.update({proc(1001, "a", 30, 1), proc(1002, "b", 20, 50), ProcessInfo{.pid = 1003, .name = "c", .cpu = 25}});
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(model.isSortColumn(2));
    EXPECT_FALSE(model.isSortColumn(3));
    log.take();

    model.pressColumn(1);  // the PID column does not sort
    EXPECT_EQ(model.sort(), ProcessListModel::SortKey::Cpu);
    model.pressColumn(3);  // c has no memory figure: counts as 0
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"b", "a", "c"}));
    for (const auto& event : log.take()) EXPECT_EQ(event.rfind("move", 0), 0u) << event;
    EXPECT_TRUE(model.isSortColumn(3));
    model.pressColumn(3);  // pressing the selected header again changes nothing
    EXPECT_TRUE(log.take().empty());

    EXPECT_EQ(model.columnTitle(3), "Memory");
    EXPECT_EQ(model.data(model.index(2), static_cast<int>(Role::MemoryText)).toString(), "Unknown");
    model.setLanguage(Language::Chinese);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"change 0-2"}));
    EXPECT_EQ(model.columnTitle(3), "内存");
    EXPECT_EQ(model.data(model.index(2), static_cast<int>(Role::MemoryText)).toString(), "未知");
    EXPECT_EQ(model.data(model.index(0), static_cast<int>(Role::MemoryTint)).toInt(), static_cast<int>(ThemeColor::Success));
}

TEST(ProcessListModelTest, RandomRefreshesKeepRowsAndPersistentIndexesConsistent) {
    ProcessListModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalLog log(model);
    std::mt19937 random(20261214);
    std::vector<ProcessInfo> processes;
    for (int i = 0; i < 60; ++i) processes.push_back(proc(1000 + i, "p" + std::to_string(i), i % 7, i % 5));
    processes.push_back(ProcessInfo{.name = "kthread", .cpu = 1});  // records without a pid, keyed by name
    processes.push_back(ProcessInfo{.name = "kthread", .cpu = 3});
    std::int64_t nextPid = 5000;
    for (int round = 0; round < 200; ++round) {
        if (round % 25 == 24) {
            model.setSort(model.sort() == ProcessListModel::SortKey::Cpu ? ProcessListModel::SortKey::Memory
                                                                         : ProcessListModel::SortKey::Cpu);
        }
        model.update(processes);
        ASSERT_EQ(static_cast<std::size_t>(model.rowCount()), processes.size());
        const auto order = ProcessTableRules::order(
            processes, model.sort() == ProcessListModel::SortKey::Cpu ? ProcessUsageSort::Cpu : ProcessUsageSort::Memory);
        for (std::size_t row = 0; row < order.size(); ++row) {
            ASSERT_EQ(model.process(static_cast<int>(row)).pid, processes[order[row]].pid) << "round " << round;
        }
        // Track one row across the next refresh.
        const int tracked = static_cast<int>(random() % processes.size());
        const auto trackedPid = model.process(tracked).pid;
        const QPersistentModelIndex index = model.index(tracked);

        for (auto& p : processes) {
            if (random() % 4 == 0) p.cpu = static_cast<double>(random() % 20);
            if (random() % 8 == 0) p.memory = static_cast<double>(random() % 10);
        }
        if (random() % 2 == 0 && processes.size() > 10) processes.erase(processes.begin() + static_cast<long>(random() % processes.size()));
        if (random() % 2 == 0) processes.push_back(proc(nextPid++, "new", static_cast<double>(random() % 20)));
        model.update(processes);
        const bool stillListed = std::any_of(processes.begin(), processes.end(), [&](const auto& p) { return p.pid == trackedPid; });
        if (stillListed) {
            ASSERT_TRUE(index.isValid());
            EXPECT_EQ(model.process(index.row()).pid, trackedPid);
        } else {
            EXPECT_FALSE(index.isValid());
        }
    }
    for (const auto& event : log.take()) ASSERT_NE(event, "reset");
}

// While the order is held a refresh moves no row: figures change in place, ended processes
// leave and new ones join at the end; releasing the hold sorts again.
TEST(ProcessListModelTest, AHeldOrderKeepsTheRowsInPlaceUntilReleased) {
    ProcessListModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalLog log(model);
    model.update({proc(1001, "a", 30), proc(1002, "b", 20), proc(1003, "c", 10)});
    log.take();

    model.setOrderHeld(true);
    model.update({proc(1003, "c", 90), proc(1004, "d", 50), proc(1002, "b", 25)});
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"b", "c", "d"}));
    for (const auto& event : log.take()) EXPECT_EQ(event.rfind("move", 0), std::string::npos) << event;
    EXPECT_EQ(model.data(model.index(1), static_cast<int>(Role::CpuText)).toString(), QStringLiteral("90.0%"));

    // The sort key is the person's own choice: it sorts at once, and the new order is held.
    model.setSort(ProcessListModel::SortKey::Memory);
    model.setSort(ProcessListModel::SortKey::Cpu);
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"c", "d", "b"}));
    model.update({proc(1003, "c", 1), proc(1004, "d", 2), proc(1002, "b", 3)});
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"c", "d", "b"}));

    model.setOrderHeld(false);
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"b", "d", "c"}));
    model.update({proc(1003, "c", 9), proc(1004, "d", 2), proc(1002, "b", 3)});
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"c", "b", "d"}));
}

// The search keeps the processes whose name, command or pid contains the text, over every
// delivered process; the rows keep their sort and the next refresh is searched too.
TEST(ProcessListModelTest, TheSearchListsMatchingProcessesOfEveryDeliveredOne) {
    ProcessListModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<ProcessInfo> processes;
    for (int i = 0; i < 400; ++i) processes.push_back(proc(2000 + i, "worker-" + std::to_string(i), i % 13));
    processes.push_back(ProcessInfo{.pid = 9001, .name = "Firefox", .command = "/usr/lib/firefox/firefox", .cpu = 0.5});
    processes.push_back(ProcessInfo{.pid = 9002, .name = "Web Content", .command = "/usr/lib/firefox/firefox", .cpu = 4});
    model.update(processes);
    EXPECT_EQ(model.rowCount(), 402);
    EXPECT_EQ(model.deliveredCount(), 402);

    model.setSearchText(QStringLiteral("  FIREFOX "));  // by name or command, without case
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"Web Content", "Firefox"}));
    model.setSearchText(QStringLiteral("2399"));  // by pid
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"worker-399"}));
    model.setSearchText(QStringLiteral("nothing like it"));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.deliveredCount(), 402);

    model.setSearchText(QStringLiteral("fire"));
    processes.push_back(ProcessInfo{.pid = 9003, .name = "firewalld", .cpu = 9});
    model.update(processes);
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"firewalld", "Web Content", "Firefox"}));
    model.setSearchText(QString());
    EXPECT_EQ(model.rowCount(), 403);
}

// A row's key names its process across refreshes and moves; a recycled pid or a process that
// left the listing has no row.
TEST(ProcessListModelTest, ARowKeyFindsItsProcessAfterRefreshes) {
    ProcessListModel model(nullptr);
    model.update({proc(1001, "a", 30), proc(1002, "b", 20)}, {{1001, 11}, {1002, 12}});
    const QString keyOfB = model.rowKey(1);
    ASSERT_FALSE(keyOfB.isEmpty());
    EXPECT_EQ(model.rowKey(2), QString());

    model.update({proc(1002, "b", 90), proc(1001, "a", 30)}, {{1001, 11}, {1002, 12}});
    EXPECT_EQ(model.rowWithKey(keyOfB), 0);
    model.update({proc(1002, "b", 90), proc(1001, "a", 30)}, {{1001, 11}, {1002, 99}});  // pid 1002 reused
    EXPECT_EQ(model.rowWithKey(keyOfB), -1);
    model.update({proc(1001, "a", 30)}, {{1001, 11}});
    EXPECT_EQ(model.rowWithKey(model.rowKey(0)), 0);
    EXPECT_EQ(model.rowWithKey(QString()), -1);
}

TEST(ProcessListModelTest, OnlyListedProcessesOfOthersAreTerminable) {
    platform::testing::FakeProcessTable table;
    for (std::int64_t pid : {4242, 4343}) {
        platform::ProcessRecord record;
        record.pid = record.pgrp = pid;
        record.startTicks = 1;
        record.owner = platform::ProcessOwner{1000, 1000};
        table.add(record);
    }
    status::ProcessControl control(table, platform::CurrentProcess{5000, 5000, 1000, 1000});
    ProcessListModel model(&control);
    model.update({proc(5000, "self", 9), proc(100, "system", 8), proc(4242, "listed", 7), proc(4343, "unlisted", 6),
                  ProcessInfo{.name = "nameless", .cpu = 5}},
                 {{5000, 1}, {100, 1}, {4242, 1}});
    std::vector<bool> terminable;
    for (int row = 0; row < model.rowCount(); ++row)
        terminable.push_back(model.data(model.index(row), static_cast<int>(Role::CanTerminate)).toBool());
    EXPECT_EQ(terminable, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(model.quit(3), "Process no longer exists.");  // no start time: never signalled by pid alone
    EXPECT_TRUE(table.sent().empty());
    EXPECT_EQ(model.quit(2), "");
    EXPECT_EQ(model.forceQuit(2), "");
    ASSERT_EQ(table.sent().size(), 2u);
    EXPECT_EQ(table.sent()[0].pid, 4242);
    EXPECT_EQ(table.sent()[0].signo, SIGTERM);
    EXPECT_EQ(table.sent()[1].signo, SIGKILL);
    EXPECT_EQ(model.confirmationMessage(4), "nameless will be ended immediately. Any unsaved work will be lost.");
}

// `sleep` with SIGTERM ignored (an ignored signal stays ignored across exec), so a plain quit
// leaves it running and only a force quit ends it.
pid_t startStubbornSleep() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::signal(SIGTERM, SIG_IGN);
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child > 0) ::setpgid(child, child);
    return child;
}

bool stillRunning(pid_t child) { return ::waitpid(child, nullptr, WNOHANG) == 0; }

TEST(ProcessListModelTest, QuitsThenForceQuitsARealChildAndRefusesARecycledPid) {
    platform::LinuxProcessTable table;
    status::ProcessControl control(table);
    const pid_t child = startStubbornSleep();
    ASSERT_GT(child, 0);
    // Wait for the exec, so the listed start time and name are the sleep's.
    std::optional<std::uint64_t> start;
    for (int i = 0; i < 400; ++i) {
        auto record = table.read(child, platform::ProcessTable::Detail::Listing);
        if (record && record->comm == "sleep") {
            start = record->startTicks;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(start.has_value());

    // A row listed with another start time is another process: refused, nothing sent.
    ProcessListModel recycled(&control);
    recycled.update({proc(child, "sleep", 0)}, {{child, *start + 7}});
    EXPECT_EQ(recycled.forceQuit(0), "Process no longer exists.");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(stillRunning(child));

    ProcessListModel model(&control);
    model.update({proc(child, "sleep", 0)}, {{child, *start}});
    ASSERT_TRUE(model.canTerminate(0));
    EXPECT_EQ(model.quit(0), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(stillRunning(child));  // asked politely; it ignores the request

    EXPECT_EQ(model.forceQuit(0), "");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace
}  // namespace sorvi::overview
