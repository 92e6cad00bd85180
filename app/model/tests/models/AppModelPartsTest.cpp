// Each part of the application model made on its own, over in-memory services and its links,
// and the parts' registration for QML.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

#include "app/model/models/AppModel.h"
#include "FakeServices.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

// Supplies services for a part made without the AppModel around it, and records in calls what the
// part asks of its surroundings. The updates and agent tools services are left unset.
struct PartFixture {
    sorvi::testing::TempDir home{"sorvi-appmodel-parts"};
    AppModelServices services;
    std::vector<std::string> calls;
    PartFixture() {
        services.defaults = std::make_shared<platform::testing::FakeSettingsStore>();
        services.homePath = home.path();
        services.windowBackgroundFolder = home / "WindowBackground";
        services.applicationDataFolder = home / "data";
        services.registrations = testing::builtInPlugins();
    }
    // Stands in for the connections to the other parts: the status line, the status refresh, the
    // update check and the two monitors, which are null unless given. The functions capture the
    // fixture, so it must outlive the navigation part.
    AppNavigation::Links navigationLinks(const std::shared_ptr<pluginhost::DiskSpaceMonitor>& disk = {},
                                         const std::shared_ptr<pluginhost::SystemStatusMonitor>& status = {}) {
        return {[this](const scan::LocalizedText& title, const scan::LocalizedText&) { calls.push_back("status " + title.en); },
                [this] { calls.push_back("refresh"); }, [this] { calls.push_back("check"); }, disk, status};
    }
};

TEST(AppModelPartsTest, NavigationRunsThePagesActionsThroughItsLinksAndRaisesItsOwnAlerts) {
    PartFixture f;
    (void)savePluginInstallState({"clean"}, *f.services.defaults);
    // Built after the installed list has been saved, since the part reads that list from the
    // store.
    AppNavigation navigation(f.services, f.navigationLinks());
    QSignalSpy selection(&navigation, &AppNavigation::selectionChanged);
    QSignalSpy actions(&navigation, &AppNavigation::currentPageActionChanged);

    EXPECT_TRUE(navigation.performCurrentPageAction());  // the overview refreshes the status
    navigation.setSelection(QStringLiteral("settings"));
    EXPECT_TRUE(navigation.performCurrentPageAction());  // the settings page checks for updates
    navigation.setSelection(QStringLiteral("market"));
    EXPECT_FALSE(navigation.performCurrentPageAction());
    // The market contributes no entry, because its page has no action to pass on.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"refresh", "check"}));
    // One change for settings and one for the market. The action signal is only given a lower
    // bound, as it may fire more than once for a change of page.
    EXPECT_EQ(selection.count(), 2);
    EXPECT_GE(actions.count(), 2);
    EXPECT_EQ(navigation.installedPlugins(), QStringList{QStringLiteral("clean")});

    // Opening a plugin that is not installed asks to install it; nothing is selected.
    navigation.open(QStringLiteral("plugin:duplicates"));
    EXPECT_EQ(navigation.installPrompt(), QStringLiteral("duplicates"));
    // The selection is still the page set before the call.
    EXPECT_EQ(navigation.selection(), QStringLiteral("market"));
    EXPECT_FALSE(navigation.isTaskRunning());
}

TEST(AppModelPartsTest, SettingsStoreTheirValuesAndAnnounceThemApart) {
    PartFixture f;
    AppSettings settings(f.services);
    QSignalSpy changed(&settings, &AppSettings::settingsChanged);
    QSignalSpy background(&settings, &AppSettings::windowBackgroundChanged);
    QSignalSpy alerts(&settings, &AppSettings::alertRaised);

    EXPECT_TRUE(settings.showHealthAura());
    settings.setShowHealthAura(false);
    // Setting the same value again announces nothing, so the count below is two: one for the aura
    // and one for the cleanup destination.
    settings.setShowHealthAura(false);
    settings.setCleanupDestinationRaw(QStringLiteral("trash"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(f.services.defaults->boolValue("showHealthAura"), false);
    EXPECT_EQ(f.services.defaults->stringValue("cleanupDestination"), "trash");
    EXPECT_EQ(settings.homePath(), QString::fromStdString(f.home.path()));

    // A picture that cannot be read raises the part's alert and stores nothing.
    settings.chooseWindowBackground(QUrl::fromLocalFile(QString::fromStdString(f.home / "missing.png")));
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_FALSE(alerts.at(0).at(0).toString().isEmpty());
    // The failed choice is told through the alert signal alone; no background change is announced.
    EXPECT_EQ(background.count(), 0);
    EXPECT_FALSE(settings.hasCustomWindowBackground());
}

TEST(AppModelPartsTest, StatusPublishesItsLineAndLowSpaceSettings) {
    PartFixture f;
    AppStatus status(f.services);
    QSignalSpy line(&status, &AppStatus::statusLineChanged);
    QSignalSpy lowSpace(&status, &AppStatus::lowSpaceSettingsChanged);
    status.setReadyStatus();
    EXPECT_EQ(line.count(), 1);
    EXPECT_FALSE(status.statusTitle().isEmpty());
    // Nothing has been collected yet, so there is no report and the health score is an invalid
    // value rather than zero.
    EXPECT_FALSE(status.hasStatusReport());
    EXPECT_FALSE(status.healthScore().isValid());
    // The suffix makes the product 64 bits wide; 53,687,091,200 would overflow a 32-bit int.
    status.setLowSpaceThresholdBytes(50LL * 1024 * 1024 * 1024);
    EXPECT_EQ(lowSpace.count(), 1);
    EXPECT_EQ(status.lowSpaceThresholdBytes(), 50LL * 1024 * 1024 * 1024);
    // Both monitors exist as soon as the part is made, without a launch.
    ASSERT_NE(status.diskSpaceMonitor(), nullptr);
    ASSERT_NE(status.systemStatusMonitor(), nullptr);
}

TEST(AppModelPartsTest, UpdatesAnswerWithoutAFeedThroughTheirAlertAndStatusLink) {
    PartFixture f;
    std::vector<std::string> lines;
    bool taskRunning = false;
    // The two functions refer to locals declared before the part, which therefore outlive it.
    AppUpdates updates(f.services, {[&lines](const scan::LocalizedText& title, const scan::LocalizedText&) {
                                         lines.push_back(title.en);
                                     },
                                     [&taskRunning] { return taskRunning; }});
    QSignalSpy alerts(&updates, &AppUpdates::alertRaised);
    QSignalSpy snippet(&updates, &AppUpdates::agentToolsSnippetAllowsCleanupChanged);
    EXPECT_FALSE(updates.isUpdateFeedConfigured());
    // The argument marks a quiet check. With no feed both calls come to the same answer, but only
    // the second raises it as an alert, with the same text as the status detail.
    updates.checkForUpdates(true);
    EXPECT_EQ(alerts.count(), 0) << "the quiet check stays quiet";
    updates.checkForUpdates(false);
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.at(0).at(0).toString(), updates.updateStatusDetail());
    updates.setAgentToolsSnippetAllowsCleanup(true);
    EXPECT_EQ(snippet.count(), 1);
    EXPECT_EQ(f.services.defaults->boolValue("agentToolsSnippetAllowsCleanup"), true);
    // Without an agent tools service the state still has a defined answer.
    EXPECT_EQ(updates.agentToolsInstallation(), QStringLiteral("notInstalled"));
}

TEST(AppModelPartsTest, TheModelAndItsPartsAreRegisteredForQml) {
    // Must run before the QML below is loaded, or its import of Sorvi.App would not resolve.
    registerAppModelTypes();
    QQmlEngine engine;
    QQmlComponent typed(&engine);
    // Each property is typed with one of the registered types and left null. An unknown type name
    // would make the component fail, so create returning an object proves that all five are known.
    typed.setData(R"(import QtQml
import Sorvi.App
QtObject {
    property AppModel model: null
    property AppNavigation navigation: null
    property AppStatus status: null
    property AppSettings settings: null
    property AppUpdates updates: null
})",
                  QUrl());
    // The caller owns what create returns, hence the unique_ptr.
    std::unique_ptr<QObject> made(typed.create());
    EXPECT_TRUE(made) << typed.errorString().toStdString();

    // The composition root makes them; a view cannot.
    QQmlComponent creating(&engine);
    creating.setData("import QtQml\nimport Sorvi.App\nAppNavigation {}\n", QUrl());
    std::unique_ptr<QObject> refused(creating.create());
    EXPECT_FALSE(refused);
    // The registration carries its own reason for refusing, and the error must show that text.
    EXPECT_TRUE(creating.errorString().contains(QStringLiteral("makes its parts"))) << creating.errorString().toStdString();
}

TEST(AppModelPartsTest, TheModelRaisesEveryPartsAlertAndGivesItsPartsToQml) {
    PartFixture f;
    // The services are moved out of the fixture, which still keeps the temporary home alive.
    AppModel model(std::move(f.services));
    for (const char* name : {"navigation", "status", "settings", "updates"}) {
        // Read by name as QML does; a missing property would give an invalid value and so a null
        // pointer.
        EXPECT_NE(model.property(name).value<QObject*>(), nullptr) << name;
    }
    QSignalSpy alert(&model, &AppModel::alertMessageChanged);
    model.updates()->checkForUpdates(false);
    ASSERT_EQ(alert.count(), 1);
    EXPECT_TRUE(model.hasAlertMessage());
    // Emitted from outside to stand for an alert of that part, so that the forwarding alone is
    // tested.
    Q_EMIT model.status()->alertRaised(QStringLiteral("from status"));
    Q_EMIT model.settings()->alertRaised(QStringLiteral("from settings"));
    EXPECT_EQ(model.alertMessage(), QStringLiteral("from settings"));
    Q_EMIT model.navigation()->alertRaised(QStringLiteral("from navigation"));
    EXPECT_EQ(model.alertMessage(), QStringLiteral("from navigation"));
    // One alert from the update check and three emitted by hand. The model holds just the latest
    // text, so each one replaces the one before.
    EXPECT_EQ(alert.count(), 4);
}

}  // namespace
}  // namespace sorvi::appmodel
