// Runs the Coding Agents page's Qt Quick Test cases over in-memory services: the plugin's model
// on a fake context whose scan yields the sample report, with a temporary home folder; and the
// session viewer sheet's over sample sessions in memory (nothing is read or moved).
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <chrono>
#include <memory>

#include "platform/testing/FakeSettingsStore.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "core/scan-model/AppLocalization.h"
#include "plugins/coding-agents/CodingAgentSessionsModel.h"
#include "plugins/coding-agents/CodingAgentsModel.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/tools/AgentSessionsSamples.h"
#include "plugins/coding-agents/tools/CodingAgentsSamples.h"
#include "plugins/editor-chats/testing/SampleChats.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

// Makes a fresh model per test case over the shared fake context, and stands in for a running
// task of the plugin.
class CodingAgentsTestSupport : public QObject {
    Q_OBJECT

public:
    explicit CodingAgentsTestSupport(sorvi::pluginkit::FakePluginContext& fake) : m_fake(fake) {}

    // Owned by this object (a parent keeps QML from collecting it). Starts as never cleaned,
    // with nothing the cleanup leaves behind.
    Q_INVOKABLE QObject* newModel() {
        m_fake.cleanup().setSkips({});
        m_fake.settings().set(sorvi::codingagentsfeature::CodingAgentsModel::lastCleanDateKey, 0.0);
        m_fake.settings().set(sorvi::codingagentsfeature::CodingAgentsModel::lastCleanedBytesKey, std::int64_t{0});
        auto checks = sorvi::codingagentsfeature::samples::sampleChecks();
        // The editor database entry opens the editor chats sheet over sample chats in memory.
        checks.chats = [chats = m_chats](const std::string&, const std::string& storage) { return chats->inputs(storage); };
        return new sorvi::codingagentsfeature::CodingAgentsModel(m_fake.context(), std::move(checks), this);
    }
    Q_INVOKABLE void setRunning(bool running, bool cancellable) {
        if (running) {
            m_fake.tasks().status().setCurrent(sorvi::scan::TaskState{"Finding Coding Agent Data", "", std::nullopt, cancellable});
        } else {
            m_fake.tasks().status().setCurrent(std::nullopt);
        }
    }
    // The next cleanups leave `path` where it is, for `reason` (as the host would record it).
    Q_INVOKABLE void keepOnClean(const QString& path, const QString& reason) {
        m_fake.cleanup().setSkips({{path.toStdString(), reason.toStdString()}});
    }
    Q_INVOKABLE int cleanCount() const {
        return static_cast<int>(m_fake.cleanup().deletions().size() + m_fake.cleanup().trashRequests().size());
    }

private:
    sorvi::pluginkit::FakePluginContext& m_fake;
    std::shared_ptr<sorvi::editorchats::samples::SampleChatsDatabase> m_chats =
        std::make_shared<sorvi::editorchats::samples::SampleChatsDatabase>(std::chrono::system_clock::now());
};

// Makes a fresh session viewer model per test case and counts the moves it asks for.
class SessionsTestSupport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Owned by this object (a parent keeps QML from collecting it).
    Q_INVOKABLE QObject* newSessions() {
        using namespace sorvi::codingagentsfeature;
        const Date scannedAt = std::chrono::system_clock::now();
        auto trash = samples::sessionsTrash();
        return new CodingAgentSessionsModel(
            samples::sessionsEntry(scannedAt), "Claude Code", 30, scannedAt,
            [this, trash](std::set<std::string> paths) {
                ++m_moves;
                return trash(std::move(paths));
            },
            samples::sessionsReaders(), this);
    }
    Q_INVOKABLE int moves() const { return m_moves; }

private:
    int m_moves = 0;
};

class CodingAgentsQuickTestSetup : public QObject {
    Q_OBJECT

public:
    CodingAgentsQuickTestSetup() {
        qputenv("HOME", m_home.path().toUtf8());
        // The C++ texts read the preference the QML Localization writes, so a case can switch the
        // language while a view is open.
        m_services = std::make_unique<sorvi::kit::KitServices>(
            sorvi::kit::KitServices::Options{m_store, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
        m_fake = std::make_unique<sorvi::pluginkit::FakePluginContext>(
            sorvi::codingagentsfeature::CodingAgentsPlugin::metadata(), m_home.path().toStdString());
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(
            sorvi::codingagentsfeature::samples::sampleReport(std::chrono::system_clock::now()));
        m_fake->engine().setOutcome(outcome, sorvi::engine::ScanKind::codingAgents());
        m_fake->cleanup().setPreferred(sorvi::scan::CleanupDestination::Permanent);
        m_support = std::make_unique<CodingAgentsTestSupport>(*m_fake);
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("codingAgentsSupport"), m_support.get());
        engine->rootContext()->setContextProperty(QStringLiteral("sessionsSupport"), &m_sessions);
    }

private:
    QTemporaryDir m_home;
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store =
        std::make_shared<sorvi::platform::testing::FakeSettingsStore>();
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    std::unique_ptr<sorvi::pluginkit::FakePluginContext> m_fake;
    std::unique_ptr<CodingAgentsTestSupport> m_support;
    SessionsTestSupport m_sessions;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("CodingAgents", SorviCodingAgents, CodingAgentsQuickTestSetup)

#include "CodingAgentsQuickTestMain.moc"
