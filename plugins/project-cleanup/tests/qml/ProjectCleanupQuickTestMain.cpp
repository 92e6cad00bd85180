// Runs the Project Cleanup page's Qt Quick Test cases over the real plugin and model on
// in-memory services. `projectModel` is the model; `projectTestSupport` moves it between the
// page's states (no preview, a task running, results, a preview of many projects) and reports
// what was sent to the Trash.
#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/tools/ProjectCleanupSamples.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

void settle(QFuture<void> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class ProjectTestSupport : public QObject {
    Q_OBJECT

public:
    ProjectTestSupport(sorvi::pluginkit::FakePluginContext& fake, sorvi::projectcleanup::ProjectCleanupModel& model)
        : m_fake(fake), m_model(model) {}

    // A finished preview of the sample projects.
    Q_INVOKABLE void preview() const { settle(m_model.runScan()); }
    // A finished preview of `count` like projects (samples::manyProjects) under the scanned
    // folder; the next preview() is of the sample projects again.
    Q_INVOKABLE void previewProjects(int count) const {
        const std::string root = m_model.scanPath().toStdString();
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(sorvi::projectcleanup::samples::manyProjects(root, count));
        m_fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::projectArtifacts(root));
        settle(m_model.runScan());
        outcome.result = sorvi::engine::AppScanResult(sorvi::projectcleanup::samples::sampleReport());
        m_fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::projectArtifacts(root));
    }
    // Back to no preview (a folder was chosen).
    Q_INVOKABLE void forget() const {
        m_fake.files().chosenFolder = "/home/you";
        settle(m_model.runChooseFolder());
    }
    // A task of this plugin runs (or no longer does).
    Q_INVOKABLE void setRunning(bool running) const {
        if (!running) return m_fake.tasks().status().setCurrent(std::nullopt);
        m_fake.tasks().status().setCurrent(sorvi::scan::TaskState{"Preview Project Files",
                                                                  "Scanning the project folder, please wait.", 0.4, true});
    }
    // The paths of the last request sent to the Trash, or [] when none was.
    Q_INVOKABLE [[nodiscard]] QStringList lastTrashed() const {
        const auto requests = m_fake.cleanup().trashRequests();
        QStringList out;
        if (!requests.empty())
            for (const auto& path : requests.back().paths) out.push_back(QString::fromStdString(path));
        return out;
    }
    Q_INVOKABLE [[nodiscard]] int trashRequestCount() const { return static_cast<int>(m_fake.cleanup().trashRequests().size()); }

private:
    sorvi::pluginkit::FakePluginContext& m_fake;
    sorvi::projectcleanup::ProjectCleanupModel& m_model;
};

class ProjectQuickTestSetup : public QObject {
    Q_OBJECT

public:
    ProjectQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_fake(sorvi::projectcleanup::ProjectCleanupPlugin::metadata(), QDir::tempPath().toStdString()),
          m_plugin(m_fake.context()),
          m_support(m_fake, m_plugin.model()) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(sorvi::projectcleanup::samples::sampleReport());
        m_fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::projectArtifacts(m_plugin.model().scanPath().toStdString()));
        m_fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::projectArtifacts("/home/you"));
        engine->rootContext()->setContextProperty(QStringLiteral("projectModel"), &m_plugin.model());
        engine->rootContext()->setContextProperty(QStringLiteral("projectTestSupport"), &m_support);
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    sorvi::pluginkit::FakePluginContext m_fake;
    sorvi::projectcleanup::ProjectCleanupPlugin m_plugin;
    ProjectTestSupport m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("ProjectCleanup", SorviProjectCleanup, ProjectQuickTestSetup)

#include "ProjectCleanupQuickTestMain.moc"
