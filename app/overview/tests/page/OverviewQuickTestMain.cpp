// Runs the overview page's Qt Quick Test cases: the page over a page model whose process
// actions reach real processes through the process control, so the tests end child `sleep`
// processes of their own (in their own process group) and nothing else. Settings live in
// memory; revealed paths are recorded, never shown.
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQuickTest/quicktest.h>

#include <csignal>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/overview/page/FileRevealer.h"
#include "app/overview/page/OverviewPageModel.h"
#include "core/system-status/ProcessControl.h"
#include "platform/ProcessTable.h"
#include "platform/Spawn.h"
#include "platform/testing/BuildPath.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/Localization.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

class RecordingRevealer final : public sorvi::overview::FileRevealer {
public:
    bool reveal(const std::string& path) override {
        revealed << QString::fromStdString(path);
        return true;
    }
    QStringList revealed;
};

class OverviewTestSupport : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvi::overview::OverviewPageModel* pageModel READ pageModel CONSTANT)

public:
    OverviewTestSupport() : m_control(m_table), m_model(&m_control, &m_revealer) {}
    ~OverviewTestSupport() override {
        for (auto& [pid, child] : m_children) {
            (void)m_table.signal(pid, child.startTicks, SIGKILL);
            (void)sorvi::platform::reapChild(static_cast<pid_t>(pid), child.spawned.pidfd.get(), true);
        }
    }

    sorvi::overview::OverviewPageModel* pageModel() { return &m_model; }

    // Starts `sleep 300` in its own process group; returns its pid, or -1.
    Q_INVOKABLE int spawnSleep() {
        const std::vector<std::string> arguments{"300"};
        auto spawned = sorvi::platform::spawnChild({.program = "/usr/bin/sleep", .arguments = arguments, .ownProcessGroup = true});
        if (!spawned.ok()) return -1;
        const auto pid = static_cast<std::int64_t>(spawned->pid);
        // The start time appears once the child has been scheduled.
        for (int attempt = 0; attempt < 200; ++attempt) {
            auto record = m_table.read(pid, sorvi::platform::ProcessTable::Detail::Listing);
            if (record.ok() && record->startTicks != 0) {
                m_children.emplace(pid, Child{std::move(*spawned), record->startTicks});
                return static_cast<int>(pid);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    // Lists `records` ({pid?, name?, command?, cpu?, memory?}) as the model's process list; only
    // this support's own children are listed with their start times.
    Q_INVOKABLE void listProcesses(const QVariantList& records) {
        std::vector<sorvi::status::SystemReport::ProcessInfo> rows;
        std::map<std::int64_t, std::uint64_t> startTicks;
        for (const auto& entry : records) {
            const QVariantMap record = entry.toMap();
            sorvi::status::SystemReport::ProcessInfo info;
            if (record.contains(QStringLiteral("pid"))) {
                info.pid = record.value(QStringLiteral("pid")).toLongLong();
                if (auto child = m_children.find(*info.pid); child != m_children.end()) startTicks[*info.pid] = child->second.startTicks;
            }
            if (record.contains(QStringLiteral("name"))) info.name = record.value(QStringLiteral("name")).toString().toStdString();
            if (record.contains(QStringLiteral("command"))) info.command = record.value(QStringLiteral("command")).toString().toStdString();
            if (record.contains(QStringLiteral("cpu"))) info.cpu = record.value(QStringLiteral("cpu")).toDouble();
            if (record.contains(QStringLiteral("memory"))) info.memory = record.value(QStringLiteral("memory")).toDouble();
            rows.push_back(std::move(info));
        }
        m_model.setProcessUsage(std::move(rows), std::move(startTicks));
    }

    // Waits up to `timeoutMs` for the child to end: the signal that ended it, 0 for a normal
    // exit, -1 while it still runs.
    Q_INVOKABLE int waitForChild(int pid, int timeoutMs) {
        auto child = m_children.find(pid);
        if (child == m_children.end()) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (auto info = sorvi::platform::reapChild(static_cast<pid_t>(pid), child->second.spawned.pidfd.get(), false)) {
                m_children.erase(child);
                return info->si_code == CLD_EXITED ? 0 : info->si_status;
            }
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Q_INVOKABLE QString loadFixture(const QString& name) {
        return m_model.loadFixture(QString::fromStdString(::sorvi::testing::buildPath(SORVI_OVERVIEW_FIXTURES)) + QStringLiteral("/") + name + QStringLiteral(".json"));
    }
    Q_INVOKABLE void clearReport() { m_model.setReport(std::nullopt); }
    Q_INVOKABLE QStringList revealed() const { return m_revealer.revealed; }

private:
    struct Child {
        sorvi::platform::SpawnedChild spawned;
        std::uint64_t startTicks = 0;
    };

    sorvi::platform::LinuxProcessTable m_table;
    sorvi::status::ProcessControl m_control;
    RecordingRevealer m_revealer;
    sorvi::overview::OverviewPageModel m_model;
    std::map<std::int64_t, Child> m_children;
};

class OverviewQuickTestSetup : public QObject {
    Q_OBJECT

public:
    OverviewQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No})) {
        m_services->localization().setPreference(QStringLiteral("english"));
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("overviewSupport"), &m_support);
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    OverviewTestSupport m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("OverviewPage", SorviOverview, OverviewQuickTestSetup)

#include "OverviewQuickTestMain.moc"
