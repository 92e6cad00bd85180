// Runs the Space History page's Qt Quick Test cases over the real model on in-memory services:
// five snapshots and four cleanup events are stored before each case. `historyModel` is the
// model; `historySupport` primes the save panel's answer and reads what the services hold.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/space-history/SpaceHistoryModel.h"
#include "plugins/space-history/SpaceHistoryPlugin.h"
#include "plugins/space-history/tests/SpaceHistorySamples.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

class HistoryTestSupport : public QObject {
    Q_OBJECT

public:
    explicit HistoryTestSupport(sorvi::pluginkit::FakePluginContext& fake) : m_fake(fake) { reset(); }

    // Stores the sample snapshots and events again and turns "autoRecord" back on.
    Q_INVOKABLE void reset() const {
        const auto now = std::chrono::system_clock::now();
        m_fake.storageHistory().setSnapshots(sorvi::spacehistory::samples::snapshots(5, now));
        m_fake.history().setEvents(sorvi::spacehistory::samples::cleanupEvents(now));
        m_fake.settings().set(sorvi::spacehistory::SpaceHistoryModel::autoRecordKey, true);
        m_fake.files().chosenSaveLocation.reset();
    }
    Q_INVOKABLE void answerSavePanel(const QString& path) const { m_fake.files().chosenSaveLocation = path.toStdString(); }
    Q_INVOKABLE [[nodiscard]] QString suggestedName() const {
        const auto& requests = m_fake.files().saveRequests;
        return requests.empty() ? QString() : QString::fromStdString(requests.back().first);
    }
    Q_INVOKABLE [[nodiscard]] bool autoRecordSetting() const {
        return m_fake.settings().get(sorvi::spacehistory::SpaceHistoryModel::autoRecordKey);
    }
    Q_INVOKABLE [[nodiscard]] int storedSnapshots() const { return static_cast<int>(m_fake.storageHistory().load().size()); }
    Q_INVOKABLE [[nodiscard]] int storedEvents() const { return static_cast<int>(m_fake.history().events().size()); }
    Q_INVOKABLE [[nodiscard]] QString fileText(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // `name` in a folder of this run's own, removed at its end ("" when none could be made).
    Q_INVOKABLE [[nodiscard]] QString temporaryFile(const QString& name) const {
        return m_temporary.isValid() ? m_temporary.filePath(name) : QString();
    }

private:
    sorvi::pluginkit::FakePluginContext& m_fake;
    QTemporaryDir m_temporary{QDir::temp().filePath(QStringLiteral("sorvi-space-history-qml-XXXXXX"))};
};

class HistoryQuickTestSetup : public QObject {
    Q_OBJECT

public:
    HistoryQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_fake(sorvi::spacehistory::SpaceHistoryPlugin::metadata(), QDir::tempPath().toStdString()),
          m_plugin(m_fake.context()),
          m_support(m_fake) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("historyModel"), &m_plugin.model());
        engine->rootContext()->setContextProperty(QStringLiteral("historySupport"), &m_support);
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    sorvi::pluginkit::FakePluginContext m_fake;
    sorvi::spacehistory::SpaceHistoryPlugin m_plugin;
    HistoryTestSupport m_support;
};

// The charts draw on a graphics scene: the cases run in a widgets application.
int run(int argc, char** argv) {
    QApplication app(argc, argv);
    HistoryQuickTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "SorviSpaceHistory", nullptr, &setup);
}

}  // namespace

SORVI_QUICK_TEST_SUITE("SpaceHistory", run)

#include "SpaceHistoryQuickTestMain.moc"
