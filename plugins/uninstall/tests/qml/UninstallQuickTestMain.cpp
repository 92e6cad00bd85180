// Runs the Uninstall page's Qt Quick Test cases over in-memory services: the plugin's model on a
// fake context whose preview yields a fixed report (two applications, a system app, an orphan
// group; one application with an enabled and a disabled login agent).
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/uninstall/tests/UninstallFixtures.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

using sorvi::uninstall::testing::daysAgo;
using sorvi::uninstall::testing::uninstallEntry;

// Builds the report from the home path alone, without looking at the disk, so the applications
// need not exist. The home must be the one that UninstallTestSupport hands to QML, or the test
// cases would look for paths the report does not have.
sorvi::apppreviews::UninstallPreviewReport testReport(const std::string& home) {
    auto krita = uninstallEntry({.name = "Krita", .path = home + "/Applications/Krita.AppImage", .bytes = 4'000'000,
                                 .leftovers = {home + "/.config/krita", home + "/.cache/krita"}, .lastOpened = daysAgo(40)});
    // The two components repeat the leftover paths given above, with a kind and a size of 100
    // each, so the row's details and its leftovers speak of the same folders.
    krita.components.push_back(sorvi::apppreviews::AppLifecycleComponent::make(
        sorvi::apppreviews::AppLifecycleKind::Cache, home + "/.cache/krita", 100, true, false,
        sorvi::apppreviews::AppLifecycleManagement::TrashWithApp));
    krita.components.push_back(sorvi::apppreviews::AppLifecycleComponent::make(
        sorvi::apppreviews::AppLifecycleKind::Preferences, home + "/.config/krita", 100, true, false,
        sorvi::apppreviews::AppLifecycleManagement::TrashWithApp));
    // Three different states: krita-tray is enabled, krita-sync is disabled and has a file in the
    // archive, and krita-old is disabled without an archive path, so it has nothing to be restored
    // from.
    krita.loginItems = {sorvi::apppreviews::AppLoginItemState::make("krita-tray", home + "/.config/autostart/krita-tray.desktop", false),
                        sorvi::apppreviews::AppLoginItemState::make("krita-sync", home + "/.config/autostart/krita-sync.desktop", true,
                                                                    home + "/.local/share/sorvi/DisabledLaunchAgents/krita-sync.desktop"),
                        sorvi::apppreviews::AppLoginItemState::make("krita-old", home + "/.config/autostart/krita-old.desktop", true)};
    return {{krita,
             uninstallEntry({.name = "Obsidian", .path = home + "/Applications/Obsidian.AppImage", .bytes = 9'000'000}),
             uninstallEntry({.name = "Viewer", .path = "/var/lib/flatpak/app/org.system.Viewer", .bytes = 1'000'000,
                             .isSystemApp = true}),
             uninstallEntry({.name = "org.example.Gone", .path = home + "/.var/app/org.example.Gone",
                             .leftovers = {home + "/.var/app/org.example.Gone"}, .isOrphanLeftover = true})}};
}

// Makes a fresh model per test case over the shared fake context.
class UninstallTestSupport : public QObject {
    Q_OBJECT

public:
    // Takes its own share of the context, so the models made later can all work on the same fake
    // services.
    UninstallTestSupport(std::shared_ptr<sorvi::pluginkit::PluginContext> context, QString home)
        : m_context(std::move(context)), m_home(std::move(home)) {}

    // Owned by this object (a parent keeps QML from collecting it).
    Q_INVOKABLE QObject* newModel() { return new sorvi::uninstall::UninstallModel(m_context, this); }
    // The fixture's home folder, where the report's applications lie.
    Q_INVOKABLE QString home() const { return m_home; }

private:
    std::shared_ptr<sorvi::pluginkit::PluginContext> m_context;
    QString m_home;
};

// The constructor prepares everything before QML is loaded, and qmlEngineAvailable then hands the
// support object to the engine.
class UninstallQuickTestSetup : public QObject {
    Q_OBJECT

public:
    UninstallQuickTestSetup() {
        // Done first, so that whatever is built after it already sees the temporary folder as the
        // home.
        qputenv("HOME", m_home.path().toUtf8());
        // The language is fixed and the desktop is not followed, so the texts the test cases
        // compare do not depend on the computer.
        m_services = std::make_unique<sorvi::kit::KitServices>(
            sorvi::kit::KitServices::Options{nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
        m_fake = std::make_unique<sorvi::pluginkit::FakePluginContext>(sorvi::uninstall::UninstallPlugin::metadata(),
                                                                       m_home.path().toStdString());
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(testReport(m_home.path().toStdString()));
        // The outcome is tied to the uninstall kind of scan, so a preview started by a model
        // receives this report without scanning anything.
        m_fake->engine().setOutcome(outcome, sorvi::engine::ScanKind::uninstall());
        m_support = std::make_unique<UninstallTestSupport>(m_fake->context(), m_home.path());
    }

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name and calls it before it loads the test files, so
    // the name and signature must stay as they are.
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        // The engine gets a plain pointer and does not take ownership; m_support stays the owner.
        engine->rootContext()->setContextProperty(QStringLiteral("uninstallSupport"), m_support.get());
    }

private:
    // Members are destroyed in reverse order: the support object with its models goes first, then
    // the fake they use, then the services, and the temporary folder last.
    QTemporaryDir m_home;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    std::unique_ptr<sorvi::pluginkit::FakePluginContext> m_fake;
    std::unique_ptr<UninstallTestSupport> m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("Uninstall", SorviUninstall, UninstallQuickTestSetup)

#include "UninstallQuickTestMain.moc"
