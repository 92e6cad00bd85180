// Runs the Coding Agents charts' Qt Quick Test cases over the real model on in-memory services.
// `chartsModel` is the model, holding a scanned report with history of three agents;
// `chartsSupport` scans again and reads what the settings hold.
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <chrono>
#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/coding-agents/CodingAgentsModel.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/tests/CodingAgentsFixture.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

using namespace sorvi::codingagentsfeature;
using namespace sorvi::codingagentsfeature::testing;

// Claude's history spreads over half a year; Codex has one old session; the kept entry's
// member is charted but never counted.
CodingAgentReport chartsReport() {
    using Agent = CodingAgentReport::Agent;
    // Claude's four members add up to 7,500,000 of its 9,000,000 bytes. Older than 30 days are the
    // 45- and 200-day ones, 2,500,000 together; at 7 days the 10-day one joins them for 3,500,000.
    // Codex's single member, 100 days old, passes both limits.
    return CodingAgentReport(
        {Agent("claude", {"Claude Code", "Claude Code"}, Agent::State::Running, 9'000'000, std::nullopt),
         Agent("codex", {"Codex", "Codex"}, Agent::State::Installed, 3'000'000, std::nullopt),
         Agent("gemini", {"Gemini CLI", "Gemini CLI"}, Agent::State::NotInstalled, 1'000'000, std::nullopt)},
        {entry("claude-history", "claude", Kind::History, Handling::review(),
               {Member("/h/.claude/projects/a.jsonl", 4'000'000, daysBefore(2)),
                Member("/h/.claude/projects/b.jsonl", 1'000'000, daysBefore(10)),
                Member("/h/.claude/projects/c.jsonl", 2'000'000, daysBefore(45)),
                Member("/h/.claude/projects/d.jsonl", 500'000, daysBefore(200))}),
         entry("codex-history", "codex", Kind::History, Handling::review(),
               {Member("/h/.codex/sessions/e.jsonl", 1'500'000, daysBefore(100))}),
         entry("gemini-history", "gemini", Kind::History, Handling::kept({"在用", "In use"}),
               {Member("/h/.gemini/tmp/f.json", 800'000, daysBefore(60))})},
        scanDate(), true);
}

sorvi::pluginkit::EngineScanOutcome outcomeWith(CodingAgentReport report) {
    sorvi::pluginkit::EngineScanOutcome outcome;
    outcome.result = sorvi::engine::AppScanResult(std::move(report));
    return outcome;
}

// Keeps references only, so the fake context and the model must both outlive it.
class ChartsTestSupport : public QObject {
    Q_OBJECT

public:
    ChartsTestSupport(sorvi::pluginkit::FakePluginContext& fake, CodingAgentsModel& model) : m_fake(fake), m_model(model) {}

    // Scans the sample report again and sets the retention back to 30 days.
    Q_INVOKABLE void reset() {
        // Reset first, so a limit chosen by an earlier case does not carry over into the new scan.
        m_model.setRetentionDays(30);
        // The outcome has to be in place before runScan(), which gets its report from this fake
        // engine.
        m_fake.engine().setOutcome(outcomeWith(chartsReport()), sorvi::engine::ScanKind::codingAgents());
        const QFuture<void> scan = m_model.runScan();
        // qWaitFor keeps the event loop turning, so work the scan posts to this thread can still
        // run. After 30 seconds it only warns, and the case goes on with whatever the model then
        // holds.
        if (!QTest::qWaitFor([&] { return scan.isFinished(); }, 30000)) qWarning("the sample scan never finished");
    }
    // Reads the settings store instead of the model, so a case can tell whether a choice was
    // really stored.
    Q_INVOKABLE [[nodiscard]] int retentionSetting() const {
        return static_cast<int>(m_fake.settings().get(CodingAgentsModel::retentionDaysKey));
    }
    // Written out by hand in the report's order; keep these in step with the entry ids in
    // chartsReport().
    Q_INVOKABLE [[nodiscard]] QStringList historyIDs() const {
        return {QStringLiteral("claude-history"), QStringLiteral("codex-history"), QStringLiteral("gemini-history")};
    }

private:
    sorvi::pluginkit::FakePluginContext& m_fake;
    CodingAgentsModel& m_model;
};

class ChartsQuickTestSetup : public QObject {
    Q_OBJECT

public:
    ChartsQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_fake(CodingAgentsPlugin::metadata(), QDir::tempPath().toStdString()),
          m_plugin(m_fake.context(), {}),
          m_support(m_fake, m_plugin.model()) {}

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name and signature and calls it once per QML test file,
    // so each file starts from a fresh scan at 30 days.
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        // Scans before the model is exposed, so the first bindings already see a finished report.
        m_support.reset();
        engine->rootContext()->setContextProperty(QStringLiteral("chartsModel"), &m_plugin.model());
        engine->rootContext()->setContextProperty(QStringLiteral("chartsSupport"), &m_support);
    }

private:
    // Declaration order matters: the plugin is built on the fake's context and the support on
    // both, and destruction runs the other way round.
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    sorvi::pluginkit::FakePluginContext m_fake;
    CodingAgentsPlugin m_plugin;
    ChartsTestSupport m_support;
};

int run(int argc, char** argv) {
    // Declared before the setup, so the application still exists while the model and services are
    // destroyed.
    QGuiApplication app(argc, argv);
    ChartsQuickTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "SorviCodingAgents", nullptr, &setup);
}

}  // namespace

SORVI_QUICK_TEST_SUITE("CodingAgentsCharts", run)

#include "ChartsQuickTestMain.moc"
