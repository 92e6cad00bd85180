#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "app/model/models/AppModel.h"
#include "app/model/models/LiveServices.h"
#include "app/model/rules/PluginInstallState.h"
#include "app/testing/BuiltInPlugins.h"
#include "platform/Settings.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

// The live services' options with every folder in the temporary home.
LiveServiceOptions liveOptions(const sorvi::testing::TempDir& home, std::shared_ptr<platform::SettingsStore> defaults) {
    LiveServiceOptions options;
    options.defaults = std::move(defaults);
    options.homePath = home.path();
    options.dataHome = home / "data";
    options.cleanupHistoryPath = home / "data/Sorvi/cleanup-history.json";
    options.storageHistoryPath = home / "data/Sorvi/storage-history.json";
    options.updateInstaller.temporaryFolder = home / "tmp";
    options.updateInstaller.installationPath = home / "app";
    return options;
}

// The model over the real engine, /proc and the home volume, in a temporary home with its
// own settings file: the first picture arrives, then the live loop refreshes it every three
// seconds.
TEST(AppModelLiveTest, LiveStatusFromTheRealServicesRefreshesEveryThreeSeconds) {
    sorvi::testing::TempDir home;
    auto defaults = std::make_shared<platform::FileSettingsStore>(home / "config/Sorvi/settings.json");
    ASSERT_TRUE(defaults->setValue("lastAnalysisDate", 7.0e8));
    ASSERT_TRUE(migrateLegacySettingsKeys(*defaults));
    EXPECT_EQ(defaults->doubleValue("plugin.analyze.lastAnalysisDate"), 7.0e8);

    AppModelServices services = makeLiveServices(liveOptions(home, defaults));
    EXPECT_EQ(services.liveInterval, std::chrono::milliseconds(3000));
    // No window in this test: the loop runs as though the window were on screen.
    services.isMainWindowVisible = [] { return true; };
    services.registrations = testing::builtInPlugins();
    AppModel model(std::move(services));
    EXPECT_EQ(model.navigation()->onboardingPhase(), "upgradeNotice");
    EXPECT_EQ(model.navigation()->upgradeNoticeKept(), QStringList{"analyze"});

    QSignalSpy reports(model.status(), &AppStatus::statusReportChanged);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> arrivals;
    QObject::connect(model.status(), &AppStatus::statusReportChanged, [&] { arrivals.push_back(clock.elapsed()); });
    model.status()->runLiveStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.size() >= 3; }, 30000)) << arrivals.size();
    model.status()->cancelLiveStatus();
    EXPECT_TRUE(model.status()->hasStatusReport());
    EXPECT_GT(model.status()->processUsageCount(), 0);
    // The loop sleeps three seconds between the end of one collection and the next.
    EXPECT_GE(arrivals[2] - arrivals[1], 2900);
    model.updates()->refreshAgentToolsState();
    EXPECT_EQ(model.updates()->agentToolsInstallation(), "notInstalled");
    // No update feed is built into this installation: the Updates section says so.
    EXPECT_EQ(model.updates()->updateStatusDetail(), "Updates are not set up for this installation.");
}

// Every seam the model calls out through is filled by the live services: an unset function or
// service would leave a feature silently inert in the application (the live loop sampling
// behind a hidden window, a low-space notice posted over the active window).
TEST(AppModelLiveTest, TheLiveServicesSetEveryInjectedFunctionAndService) {
    sorvi::testing::TempDir home;
    const AppModelServices services = makeLiveServices(
        liveOptions(home, std::make_shared<platform::FileSettingsStore>(home / "config/Sorvi/settings.json")));

    const std::vector<std::pair<const char*, bool>> functions = {
        {"now", bool(services.now)},
        {"homeCapacity", bool(services.homeCapacity)},
        {"historyTraces.cleanupEventOwners", bool(services.historyTraces.cleanupEventOwners)},
        {"historyTraces.hasStorageSnapshots", bool(services.historyTraces.hasStorageSnapshots)},
        {"isMainWindowVisible", bool(services.isMainWindowVisible)},
        {"isApplicationActive", bool(services.isApplicationActive)},
        {"defaults", services.defaults != nullptr},
        {"statusCollector", services.statusCollector != nullptr},
        {"processTable", services.processTable != nullptr},
        {"notifier", services.notifier != nullptr},
        {"clipboard", services.clipboard != nullptr},
        {"updates", services.updates != nullptr},
        {"agentTools", services.agentTools != nullptr},
        {"engine", services.engine != nullptr},
        {"cleanupHistory", services.cleanupHistory != nullptr},
        {"trashEnvironment", services.trashEnvironment.has_value()},
        {"system", services.system != nullptr},
    };
    for (const auto& [name, set] : functions) {
        EXPECT_TRUE(set) << name << " is not set by the live services";
    }
    EXPECT_FALSE(services.homePath.empty());
    EXPECT_FALSE(services.applicationDataFolder.empty());
    // Without a window system there is no window and no active application.
    ASSERT_TRUE(services.isMainWindowVisible && services.isApplicationActive);
    EXPECT_FALSE(services.isMainWindowVisible());
    EXPECT_FALSE(services.isApplicationActive());
}

// The command-line tool's store follows the data folder the application was given
// ($XDG_DATA_HOME), not a default below the home folder.
TEST(AppModelLiveTest, AgentToolsStoreLivesInTheGivenDataFolder) {
    sorvi::testing::TempDir home;
    LiveServiceOptions options;
    options.defaults = std::make_shared<platform::FileSettingsStore>(home / "config/Sorvi/settings.json");
    options.homePath = home.path();
    options.dataHome = home / "xdg-data";
    options.cleanupHistoryPath = home / "xdg-data/Sorvi/cleanup-history.json";
    options.storageHistoryPath = home / "xdg-data/Sorvi/storage-history.json";
    const AppModelServices services = makeLiveServices(options);
    ASSERT_TRUE(services.agentTools);
    EXPECT_EQ(services.agentTools->rootPath(), home / "xdg-data/Sorvi/AgentTools");
}

}  // namespace
}  // namespace sorvi::appmodel
