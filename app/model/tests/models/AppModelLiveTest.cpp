#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "app/model/models/AppModel.h"
#include "app/model/models/LiveServices.h"
#include "app/model/rules/PluginInstallState.h"
#include "platform/Settings.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

// The model over the real engine, /proc and the home volume, in a temporary home with its
// own settings file: the first picture arrives, then the live loop refreshes it every three
// seconds.
TEST(AppModelLiveTest, LiveStatusFromTheRealServicesRefreshesEveryThreeSeconds) {
    sorvi::testing::TempDir home;
    auto defaults = std::make_shared<platform::FileSettingsStore>(home / "config/Sorvi/settings.json");
    ASSERT_TRUE(defaults->setValue("lastAnalysisDate", 7.0e8));
    ASSERT_TRUE(migrateLegacySettingsKeys(*defaults));
    EXPECT_EQ(defaults->doubleValue("plugin.analyze.lastAnalysisDate"), 7.0e8);

    LiveServiceOptions options;
    options.defaults = defaults;
    options.homePath = home.path();
    options.dataHome = home / "data";
    options.cleanupHistoryPath = home / "data/Sorvi/cleanup-history.json";
    options.storageHistoryPath = home / "data/Sorvi/storage-history.json";
    options.updateInstaller.temporaryFolder = home / "tmp";
    options.updateInstaller.installationPath = home / "app";
    AppModelServices services = makeLiveServices(options);
    EXPECT_EQ(services.liveInterval, std::chrono::milliseconds(3000));
    AppModel model(std::move(services));
    EXPECT_EQ(model.onboardingPhase(), "upgradeNotice");
    EXPECT_EQ(model.upgradeNoticeKept(), QStringList{"analyze"});

    QSignalSpy reports(&model, &AppModel::statusReportChanged);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> arrivals;
    QObject::connect(&model, &AppModel::statusReportChanged, [&] { arrivals.push_back(clock.elapsed()); });
    model.runLiveStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.size() >= 3; }, 20000)) << arrivals.size();
    model.cancelLiveStatus();
    EXPECT_TRUE(model.hasStatusReport());
    EXPECT_GT(model.processUsageCount(), 0);
    // The loop sleeps three seconds between the end of one collection and the next.
    EXPECT_GE(arrivals[2] - arrivals[1], 2900);
    model.refreshAgentToolsState();
    EXPECT_EQ(model.agentToolsInstallation(), "notInstalled");
    EXPECT_EQ(model.updateStatusDetail(), "Updates have not been checked yet.");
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
