/*
 * Checks how the page model turns reports into rows and cards, and how it acts on those rows. The
 * fixture tests publish processes with their start ticks, act on a row by index, then read which
 * signals reached a fake process table, so no real process is touched. The other tests run without
 * process control and feed the model broken fixture files, non-finite figures and a file lookup
 * that blocks. Each publish replaces the rows that later indexes refer to, so the order of calls
 * matters.
 */
#include "app/overview/page/OverviewPageModel.h"

#include <QCoreApplication>
#include <QPointF>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <csignal>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "app/overview/page/FileRevealer.h"
#include "core/system-status/ProcessControl.h"
#include "platform/testing/FakeProcessTable.h"
#include "platform/testing/TempDir.h"

namespace sorvi::overview {
namespace {

using status::SystemReport;
using ProcessRecords = std::vector<SystemReport::ProcessInfo>;

// The command is /usr/bin/ plus the name; the reveal test relies on that path for "editor".
SystemReport::ProcessInfo proc(std::int64_t pid, const char* name, double cpu) {
    return {.pid = pid, .name = name, .command = std::string("/usr/bin/") + name, .cpu = cpu, .memory = 1};
}

// Processes 4242 and 4343 of our user, started at tick 7; we are 5000.
struct PageFixture : ::testing::Test {
    PageFixture() {
        for (std::int64_t pid : {4242, 4343}) {
            platform::ProcessRecord record;
            record.pid = record.pgrp = pid;
            // Start ticks tell apart two processes that use the same pid in turn: tests publish 7
            // for a match and 8 for a mismatch.
            record.startTicks = 7;
            record.owner = platform::ProcessOwner{1000, 1000};
            table.add(record);
        }
    }
    // Declaration order matters: control is built on table and page points to control, so page has
    // to be destroyed first.
    platform::testing::FakeProcessTable table;
    status::ProcessControl control{table, platform::CurrentProcess{5000, 5000, 1000, 1000}};
    OverviewPageModel page{&control, nullptr};
};

TEST_F(PageFixture, OnlyListedProcessesWithTheirStartTimeCanBeEnded) {
    // The report's own top processes carry no start time: shown, never signalled by pid alone.
    SystemReport report;
    report.topProcesses = {proc(4242, "editor", 12)};
    page.publish(report, {}, {});
    ASSERT_EQ(page.processes()->rowCount(), 1);
    EXPECT_FALSE(page.processes()->canTerminate(0));
    page.quit(0);
    page.requestForceQuit(0);
    EXPECT_FALSE(page.forceQuitPending());
    EXPECT_TRUE(table.sent().empty());

    page.publish(report, {proc(4242, "editor", 12)}, {{4242, 7}});
    ASSERT_TRUE(page.processes()->canTerminate(0));
    page.quit(0);
    ASSERT_EQ(table.sent().size(), 1u);
    EXPECT_EQ(table.sent()[0].pid, 4242);
    EXPECT_EQ(table.sent()[0].signo, SIGTERM);
}

TEST_F(PageFixture, ForceQuitEndsTheConfirmedProcessEvenAfterTheRowsMoved) {
    QSignalSpy failures(&page, &OverviewPageModel::processActionFailed);
    page.publish(std::nullopt, {proc(4242, "editor", 50), proc(4343, "browser", 10)}, {{4242, 7}, {4343, 7}});
    page.requestForceQuit(0);
    ASSERT_TRUE(page.forceQuitPending());
    EXPECT_EQ(page.forceQuitMessage().toStdString(), "editor will be ended immediately. Any unsaved work will be lost.");
    // The open confirmation has to follow a language change. The page stays in Chinese from here
    // on, which is why the failure text at the end is Chinese.
    page.setEnglish(false);
    EXPECT_EQ(page.forceQuitMessage().toStdString(), "将立即结束 editor。未保存的内容会丢失。");

    page.cancelForceQuit();
    EXPECT_FALSE(page.forceQuitPending());
    EXPECT_TRUE(table.sent().empty());

    // The request must remember the process, not row 0: after the publish below, row 0 is 4343,
    // and an index looked up on confirmation would kill the browser instead of the editor.
    page.requestForceQuit(0);
    // A refresh while the dialog is open puts the other process on the first row.
    page.publish(std::nullopt, {proc(4343, "browser", 90), proc(4242, "editor", 5)}, {{4242, 7}, {4343, 7}});
    page.confirmForceQuit();
    EXPECT_FALSE(page.forceQuitPending());
    ASSERT_EQ(table.sent().size(), 1u);
    EXPECT_EQ(table.sent()[0].pid, 4242);
    EXPECT_EQ(table.sent()[0].signo, SIGKILL);
    EXPECT_EQ(failures.count(), 0);

    // A process that took over the pid since it was listed is refused, and the page is told why.
    page.publish(std::nullopt, {proc(4343, "browser", 90)}, {{4343, 8}});
    // The row was published with ticks 8 while the table holds 7 for pid 4343, so nothing is sent;
    // the count of 1 is the earlier SIGKILL.
    page.quit(0);
    EXPECT_EQ(table.sent().size(), 1u);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString().toStdString(), "进程已经不存在。");
}

TEST_F(PageFixture, HostTakesTheRequestsWhenItEndsProcessesItself) {
    std::vector<std::pair<std::int64_t, bool>> requests;
    // With a terminator set, requests go to this callback as pid and force flag, and the process
    // control is bypassed.
    page.setTerminator([&requests](std::int64_t pid, bool force) { requests.emplace_back(pid, force); });
    page.publish(std::nullopt, {proc(4242, "editor", 50), proc(4343, "browser", 10)}, {{4242, 7}});
    page.quit(0);
    page.quit(1);  // listed without a start time: not offered, not forwarded
    page.requestForceQuit(0);
    page.confirmForceQuit();
    EXPECT_EQ(requests, (std::vector<std::pair<std::int64_t, bool>>{{4242, false}, {4242, true}}));
    EXPECT_TRUE(table.sent().empty());
}

TEST(OverviewPageModelTest, RejectedFixtureChangesNothing) {
    sorvi::testing::TempDir folder;
    const auto write = [&folder](const char* name, const char* text) {
        // The stream is a temporary that dies at the end of this statement, so the file is flushed
        // and closed before loadFixture() opens it.
        std::ofstream(folder / name) << text;
        return QString::fromStdString(folder / name);
    };
    OverviewPageModel page(nullptr, nullptr);
    ASSERT_EQ(page.loadFixture(write("good.json", R"({"report": {"health_score": 80, "procs": 3},
        "low_space_banner_detail": "Low", "process_usage": [{"pid": 4242, "name": "editor"}]})")), "");
    ASSERT_TRUE(page.hasReport());
    const QVariantList cards = page.cards();

    // A null text leaves the file unwritten. The last case pairs a null report with a pid given as
    // text, so the page may not drop its current report before the process list has been accepted
    // too.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"missing.json", nullptr},
        {"garbage.json", "{not json"},
        {"array.json", "[]"},
        {"report.json", R"({"report": {"health_score": "80"}})"},
        {"processes.json", R"({"report": null, "process_usage": [{"pid": "4242"}]})"},
    };
    for (const auto& entry : cases) {
        const QString path = entry.text ? write(entry.name, entry.text) : QString::fromStdString(folder / entry.name);
        EXPECT_FALSE(page.loadFixture(path).isEmpty()) << entry.name;
        EXPECT_TRUE(page.hasReport()) << entry.name;
        EXPECT_EQ(page.cards(), cards) << entry.name;
        EXPECT_EQ(page.lowSpaceBannerDetail(), QStringLiteral("Low")) << entry.name;
        EXPECT_EQ(page.processes()->rowCount(), 1) << entry.name;
    }
}

TEST(OverviewPageModelTest, FiguresThatAreNotNumbersNeverReachThePage) {
    OverviewPageModel page(nullptr, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Non-finite values must be replaced, not dropped: five inputs still give five points, and the
    // finite neighbours must stay finite as well.
    const QVariantMap chart = page.sparkline({1.0, nan, inf, -inf, 2.0}, 120, 40, 2.0);
    for (const auto& point : chart.value(QStringLiteral("points")).toList() + chart.value(QStringLiteral("area")).toList()) {
        EXPECT_TRUE(std::isfinite(point.toPointF().x()) && std::isfinite(point.toPointF().y()));
    }
    EXPECT_EQ(chart.value(QStringLiteral("points")).toList().size(), 5);
    EXPECT_FALSE(page.swapMarker(nan, 50.0, 300).isValid());
    EXPECT_EQ(page.diskFillWidth(nan, 300), 4.0);

    SystemReport report;
    // NaN ends in two ways: overall usage reads Unknown with a ring fraction of 0, while a single
    // core falls back to 0.0%.
    report.cpu = SystemReport::CPU{.usage = nan, .perCore = std::vector<double>{nan, 50}};
    report.networkHistory = SystemReport::NetworkHistory{std::vector<double>{nan, 1}, std::vector<double>{inf, 0}};
    page.publish(report, {{.pid = 4242, .name = "editor", .cpu = nan}}, {});
    const QVariantMap cpu = page.cards().at(0).toMap().value(QStringLiteral("body")).toMap();
    EXPECT_EQ(cpu.value(QStringLiteral("ringText")).toString(), QStringLiteral("Unknown"));
    EXPECT_EQ(cpu.value(QStringLiteral("fraction")).toDouble(), 0.0);
    EXPECT_EQ(cpu.value(QStringLiteral("cores")).toList().at(0).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("0.0%"));
    const QVariantMap network = page.cards().at(4).toMap();  // no graphics card
    // The card is found by position, so its kind is asserted first; on another card the missing
    // keys would give empty lists and the loop would check nothing.
    ASSERT_EQ(network.value(QStringLiteral("kind")).toString(), QStringLiteral("network"));
    for (const char* key : {"rx", "tx"}) {
        for (const auto& value : network.value(QStringLiteral("body")).toMap().value(QString::fromLatin1(key)).toList())
            EXPECT_TRUE(std::isfinite(value.toDouble())) << key;
    }
    const QVariantMap processes = page.cards().back().toMap();
    EXPECT_EQ(processes.value(QStringLiteral("rows")).toList().at(0).toMap().value(QStringLiteral("value")).toString(),
              QStringLiteral("Unknown"));
}


// The file manager shows a row's program once its file is found, and looking for it never holds
// the window: the look waits on a disk that does not answer while the page goes on.
TEST(OverviewPageModelTest, RevealLooksForTheProgramOffTheWindowsThread) {
    // QCoreApplication keeps using argc and argv for as long as it lives, so they are static. It
    // is created only if none exists, and before the page, so that it outlives the page.
    static int argc = 1;
    static char name[] = "overview-page-test";
    static char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) application.emplace(argc, argv);
    struct Revealer final : FileRevealer {
        bool reveal(const std::string& path) override {
            revealed.push_back(path);
            return true;
        }
        std::vector<std::string> revealed;
    } revealer;
    OverviewPageModel page{nullptr, &revealer};
    // The mutex guards diskAnswers and asked. One condition variable serves both directions: the
    // test waits for two entries in asked, and the checks wait for diskAnswers.
    std::mutex mutex;
    std::condition_variable answers;
    bool diskAnswers = false;
    std::vector<std::string> asked;
    page.setFileCheck([&](const std::string& path) {
        std::unique_lock lock(mutex);
        asked.push_back(path);
        answers.notify_all();
        // Waiting releases the mutex, so the second check can record its path while the first is
        // still blocked.
        answers.wait(lock, [&] { return diskAnswers; });
        return path == "/usr/bin/editor";
    });
    SystemReport report;
    page.publish(report, {proc(4242, "editor", 12), proc(4343, "gone", 1)}, {});
    ASSERT_EQ(page.processes()->rowCount(), 2);
    // Both calls must return while their checks are blocked; a check run on this thread would hang
    // here, since diskAnswers is set only further down.
    page.reveal(0);
    page.reveal(1);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(answers.wait_for(lock, std::chrono::seconds(30), [&] { return asked.size() == 2; }));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(revealer.revealed.empty()) << "revealed before the disk answered";
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that a check cannot read the old flag, miss the notification and
        // then sleep on.
        diskAnswers = true;
    }
    answers.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealer.revealed.empty(); }, 30000));
    // The first reveal says nothing about the other lookup. Letting the pool finish and handling
    // events once more gives a wrong reveal of /usr/bin/gone the chance to show up.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{"/usr/bin/editor"}) << "a program whose file is gone was revealed";
}

}  // namespace
}  // namespace sorvi::overview
