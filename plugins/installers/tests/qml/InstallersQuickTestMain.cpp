// Runs the Installers page's Qt Quick Test cases over the real plugin and model on in-memory
// services: a preview of three installer files has run before the cases start. `installersModel`
// is the model.
#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersPlugin.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

class InstallersQuickTestSetup : public QObject {
    Q_OBJECT

public:
    InstallersQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_fake(sorvi::installers::InstallersPlugin::metadata(), QDir::tempPath().toStdString()),
          m_plugin(m_fake.context()) {}

public Q_SLOTS:
    // Qt Quick Test finds this method by its name through the meta-object system, so it must keep
    // its name and stay a slot. It runs before the QML cases are loaded, which lets them use the
    // model from the start.
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        using sorvi::apppreviews::InstallerPreviewEntry;
        std::vector<InstallerPreviewEntry> entries{
            InstallerPreviewEntry::make("1", "setup.dmg", "/home/you/Downloads/setup.dmg", "Downloads", 90'000'000),
            InstallerPreviewEntry::make("2", "app.deb", "/home/you/Downloads/app.deb", "Downloads", 4'000'000),
            InstallerPreviewEntry::make("3", "tool.AppImage", "/home/you/Desktop/tool.AppImage", "Desktop", 12'000'000)};
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(
            sorvi::apppreviews::InstallerPreviewReport(std::move(entries), std::chrono::system_clock::now(), 0));
        // The outcome has to be in place before runScan, which is answered from the fake engine.
        m_fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::installers());
        // The scan is finished by events on this thread, so blocking on it would hang. The loop
        // handles events until the result is in, and only then do the cases see the model.
        auto scanned = m_plugin.model().runScan();
        while (!scanned.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The context does not take ownership of the model, which stays with the plugin held by
        // this object.
        engine->rootContext()->setContextProperty(QStringLiteral("installersModel"), &m_plugin.model());
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    // Declared before the plugin, which is built from its context, so it is also destroyed after
    // it.
    sorvi::pluginkit::FakePluginContext m_fake;
    sorvi::installers::InstallersPlugin m_plugin;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("Installers", SorviInstallers, InstallersQuickTestSetup)

#include "InstallersQuickTestMain.moc"
