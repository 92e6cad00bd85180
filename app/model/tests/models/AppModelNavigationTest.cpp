/*
 * Drives plugin navigation, installation and removal through a whole AppModel over a fake settings
 * store and a temporary home. A test first fills the store as an earlier run would have left it,
 * because the model derives its onboarding phase and installed list from those keys. It then calls
 * the navigation part and compares its properties with what was written to the store or left on
 * disk. The store and home belong to the fixture, so they can be inspected beside the model or
 * handed to a second one that stands for the next launch.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <cerrno>

#include "app/model/models/AppModel.h"
#include "FakeServices.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/AtomicFile.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;
using platform::testing::FakeSettingsStore;

// Holds what outlasts a single model: the settings and the home folder. The dictionary given to
// the constructor is the stored state the model starts from; an empty one means a first run.
struct NavigationFixture {
    explicit NavigationFixture(SettingValue::Dictionary stored = {}) : defaults(std::make_shared<FakeSettingsStore>(std::move(stored))) {}

    // Can be called more than once. Each model gets the same store and home, so a later one sees
    // what an earlier one saved.
    std::unique_ptr<AppModel> make() {
        AppModelServices services;
        services.defaults = defaults;
        services.homePath = home.path();
        services.windowBackgroundFolder = home / "data/Sorvi/WindowBackground";
        // A plugin's own data lies below this folder, in Plugins followed by its id; the removal
        // tests place files there.
        services.applicationDataFolder = home / "data/Sorvi";
        services.registrations = testing::builtInPlugins();
        return std::make_unique<AppModel>(std::move(services));
    }

    // A test's model is declared after the fixture and is therefore destroyed before this folder
    // is removed.
    sorvi::testing::TempDir home;
    std::shared_ptr<FakeSettingsStore> defaults;
};

TEST(AppModelNavigationTest, FirstRunChoosesThenOnboardingInstallsInMarketOrder) {
    NavigationFixture f;
    auto model = f.make();
    EXPECT_EQ(model->navigation()->onboardingPhase(), "choosing");
    EXPECT_EQ(model->navigation()->selection(), "overview");
    EXPECT_EQ(f.defaults->writeCount(), 0) << "a first run writes nothing";

    QSignalSpy phase(model->navigation(), &AppNavigation::onboardingPhaseChanged);
    // The ids come in mixed order with an unknown one among them. The unknown id is dropped and
    // the rest are sorted into market order, giving clean, uninstall, notchOverview.
    model->navigation()->completeOnboarding({"uninstall", "notchOverview", "clean", "nope"});
    EXPECT_EQ(model->navigation()->onboardingPhase(), "none");
    EXPECT_EQ(phase.count(), 1);
    EXPECT_EQ(model->navigation()->installedPlugins(), (QStringList{"clean", "uninstall", "notchOverview"}));
    EXPECT_EQ(f.defaults->stringArrayValue("plugins.installed"),
              (std::vector<std::string>{"clean", "uninstall", "notchOverview"}));
    // Tests that want to start past onboarding store this same number beforehand.
    EXPECT_EQ(f.defaults->int64Value("plugins.onboardingVersion"), 3);
    // Of the three installed plugins notchOverview has no page, so there are two page entries but
    // three settings entries.
    ASSERT_EQ(model->navigation()->pagePlugins().size(), 2);
    EXPECT_EQ(model->navigation()->pagePlugins()[1].toMap().value("id"), "uninstall");
    ASSERT_EQ(model->navigation()->settingsPlugins().size(), 3) << "the settings page also lists pageless plugins";
    EXPECT_EQ(model->navigation()->settingsPlugins()[2].toMap().value("id"), "notchOverview");
}

TEST(AppModelNavigationTest, UpgradeNoticeFromEarlierReleaseAndItsDismissal) {
    // No onboarding version is stored, but two keys show earlier use. The first keeps purge and
    // the second keeps notchOverview, so the model shows a notice instead of the first-run choice.
    NavigationFixture f({{"lastPurgeScanDate", 7.0e8}, {"overviewAccessoryEnabled", true}});
    auto model = f.make();
    EXPECT_EQ(model->navigation()->onboardingPhase(), "upgradeNotice");
    EXPECT_EQ(model->navigation()->upgradeNoticeKept(), (QStringList{"purge", "notchOverview"}));
    model->navigation()->dismissUpgradeNotice();
    EXPECT_EQ(model->navigation()->onboardingPhase(), "none");
    // The pending mark is removed from the store, not just cleared in the model, which is why the
    // second model below starts without a notice.
    EXPECT_FALSE(f.defaults->value("plugins.upgradeNoticePending"));
    EXPECT_EQ(f.make()->navigation()->onboardingPhase(), "none") << "the next launch shows no notice";
}

TEST(AppModelNavigationTest, OpenRulesForMissingBackgroundAndPagePlugins) {
    NavigationFixture f({{"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"clean", "notchOverview"}}});
    auto model = f.make();
    // One case for each outcome of open: not installed raises the prompt, installed without a page
    // leads to its market entry, and installed with a page selects that page.
    model->navigation()->open(QStringLiteral("plugin:duplicates"));
    EXPECT_EQ(model->navigation()->installPrompt(), "duplicates");
    EXPECT_EQ(model->navigation()->selection(), "overview") << "a missing plugin only raises the prompt";
    model->navigation()->open(QStringLiteral("plugin:notchOverview"));
    EXPECT_EQ(model->navigation()->selection(), "market");
    EXPECT_EQ(model->navigation()->marketDetail(), "notchOverview");
    model->navigation()->open(QStringLiteral("plugin:clean"));
    EXPECT_EQ(model->navigation()->selection(), "plugin:clean");
    // For an id that no plugin has, the title falls back to the part after the prefix.
    EXPECT_EQ(model->navigation()->pageTitle(QStringLiteral("plugin:unknownThing")), "unknownThing");
    EXPECT_EQ(model->navigation()->pageTitle(QStringLiteral("settings")), "Settings");
}

TEST(AppModelNavigationTest, ReorderAcceptsOnlyAPermutationOfInstalledPages) {
    // The background plugin is stored between two pages on purpose, to show where a reorder puts
    // it.
    NavigationFixture f({{"plugins.onboardingVersion", 3},
               {"plugins.installed", SettingValue::Array{"clean", "notchOverview", "analyze", "uninstall"}}});
    auto model = f.make();
    EXPECT_TRUE(model->navigation()->movePagePlugins({"uninstall", "analyze", "clean"}));
    // The pages take the requested order and the background plugin moves behind them, from second
    // place to fourth.
    EXPECT_EQ(model->navigation()->installedPlugins(), (QStringList{"uninstall", "analyze", "clean", "notchOverview"}));
    // Counted after the accepted move, so the comparison below shows that the four refused lists
    // wrote nothing.
    const int writes = f.defaults->writeCount();
    EXPECT_FALSE(model->navigation()->movePagePlugins({"uninstall", "analyze"})) << "drops one";
    EXPECT_FALSE(model->navigation()->movePagePlugins({"uninstall", "analyze", "clean", "duplicates"})) << "adds one";
    EXPECT_FALSE(model->navigation()->movePagePlugins({"uninstall", "analyze", "clean", "notchOverview"})) << "a background plugin";
    // This list has the right length of three and names only installed pages, so a check of size
    // and membership alone would let it through; analyze would be lost.
    EXPECT_FALSE(model->navigation()->movePagePlugins({"uninstall", "uninstall", "clean"})) << "a duplicate";
    EXPECT_EQ(f.defaults->writeCount(), writes);
    EXPECT_EQ(model->navigation()->installedPlugins(), (QStringList{"uninstall", "analyze", "clean", "notchOverview"}));
}

TEST(AppModelNavigationTest, UninstallRefusedWhileItsTaskRunsAndDeletesLegacyKeys) {
    NavigationFixture f({{"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"clean", "purge"}},
               {"lastPurgeScanDate", 5.0}, {"lastCleanDate", 6.0}, {"plugin.purge.lastScanDate", 5.0}});
    auto model = f.make();
    // Starts a task entry under the plugin's id with no real work behind it. The entry blocks the
    // removal until end is called with this token.
    auto token = std::get<pluginhost::TaskToken>(model->navigation()->taskCoordinator().begin("purge", scan::TaskState{"Scan", "", {}, false}));
    // Having the page open lets the test see both effects: a refusal leaves the selection alone,
    // and the later removal sends it back to the overview.
    model->navigation()->open(QStringLiteral("plugin:purge"));
    EXPECT_FALSE(model->navigation()->uninstallPlugin("purge", true));
    EXPECT_EQ(model->alertMessage(), "This feature is running a task. You can remove it when the task finishes.");
    EXPECT_EQ(model->navigation()->selection(), "plugin:purge");
    EXPECT_TRUE(model->navigation()->installedPlugins().contains("purge"));

    model->navigation()->taskCoordinator().end(token);
    // One file belongs to the plugin being removed and one to its neighbour, so a deletion that
    // reaches too far is noticed.
    f.home.writeFile("data/Sorvi/Plugins/purge/cache.json", "{}");
    f.home.writeFile("data/Sorvi/Plugins/clean/keep.json", "{}");
    EXPECT_TRUE(model->navigation()->uninstallPlugin("purge", true));
    // The file holds two bytes, well under the limit of 10, so a failed read here means it is gone
    // rather than too large.
    EXPECT_FALSE(platform::readFileLimited(f.home / "data/Sorvi/Plugins/purge/cache.json", 10));
    EXPECT_TRUE(platform::readFileLimited(f.home / "data/Sorvi/Plugins/clean/keep.json", 10));
    EXPECT_EQ(model->navigation()->selection(), "overview");
    // Removal with data deletes the old key as well as the prefixed one, while the old key of
    // clean stays.
    EXPECT_FALSE(f.defaults->value("lastPurgeScanDate"));
    EXPECT_FALSE(f.defaults->value("plugin.purge.lastScanDate"));
    EXPECT_TRUE(f.defaults->value("lastCleanDate"));
    EXPECT_EQ(model->navigation()->installedPlugins(), QStringList{"clean"});
}

// The run's home for messages and the interface language, set for one test.
class MessageStyle {
public:
    // Both members are initialised before this body runs, so they hold the home folder and
    // language sources from before the change and the destructor can put them back.
    MessageStyle(const std::string& home, scan::AppLanguagePreference language)
        : m_home(scan::SystemMessageText::homeFolder()) {
        scan::SystemMessageText::setHomeFolder(home);
        scan::AppLocalization::setStandardSources({[language] { return language; }, [] { return std::vector<std::string>{}; }});
    }
    ~MessageStyle() {
        scan::SystemMessageText::setHomeFolder(m_home);
        scan::AppLocalization::setStandardSources(m_sources);
    }
    // These settings are shared by the whole process; a copy would restore them a second time when
    // it is destroyed.
    MessageStyle(const MessageStyle&) = delete;
    MessageStyle& operator=(const MessageStyle&) = delete;

private:
    std::string m_home;
    scan::LanguageSources m_sources = scan::AppLocalization::standardSources();
};

// "Also delete its settings and data": what could not be deleted is told with its cause, the
// data folder's and the settings' each, in the interface language, in one alert with the list of
// features that could not be saved; the feature is removed for this run either way. The feature
// is named as a name (never "Purge's"), the places from the home folder on, and the Chinese
// alert reads the system's cause in Chinese, as every other message does.
TEST(AppModelNavigationTest, DataOrSettingsThatStayAfterRemovalAreToldWithTheirCause) {
    for (const auto language : {scan::AppLanguagePreference::English, scan::AppLanguagePreference::Chinese}) {
        // Made anew for each language, since the first pass changes the store's behaviour and
        // leaves a file where a folder belongs.
        NavigationFixture f({{"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"clean", "purge"}},
                             {"plugin.purge.lastScanDate", 5.0}});
        // Set before the model is made, and undone at the end of each pass even if an assertion
        // leaves the test early.
        const MessageStyle style(f.home.path(), language);
        // A file where the plugins' data folder belongs: nothing below it can be reached, as root too.
        f.home.writeFile("data/Sorvi/Plugins", "not a folder");
        auto model = f.make();
        // Writes fail only from here on, after the model has been built. The path lies inside the
        // home folder, so the message can be checked for its shortened form.
        f.defaults->failWrites(platform::Error::fromErrno(EACCES, "write settings", f.home / "config/settings.json"));
        EXPECT_TRUE(model->navigation()->uninstallPlugin("purge", true));
        EXPECT_EQ(model->navigation()->installedPlugins(), QStringList{"clean"}) << "removed all the same";
        const QString alert = model->alertMessage();
        QStringList told = alert.split(QLatin1Char('\n'));
        // One line each for the feature list, the data and the settings. The lines are indexed
        // below, so a different number must stop the test.
        ASSERT_EQ(told.size(), 3) << alert.toStdString();
        EXPECT_FALSE(alert.contains(QString::fromStdString(f.home.path()))) << alert.toStdString();
        EXPECT_FALSE(alert.contains(QStringLiteral("'s "))) << alert.toStdString();
        if (language == scan::AppLanguagePreference::English) {
            // The installed list, saved first, cannot be written either: the removal does not last.
            EXPECT_EQ(told.takeFirst(), QStringLiteral("The list of features could not be saved, so this change will not be "
                                                       "kept at the next start: write settings ~/config/settings.json: "
                                                       "Permission denied"));
            // Taking the first line off moves the rest up: index 0 is now the data line and index
            // 1 the settings line. Their causes differ, so a mixed-up cause would show.
            EXPECT_TRUE(told[0].startsWith("Some of the data of ") && told[0].contains(" could not be deleted and stayed: ") &&
                        told[0].contains(" ~/data/Sorvi/Plugins") && told[0].endsWith(": Not a directory"))
                << told[0].toStdString();
            EXPECT_TRUE(told[1].startsWith("The settings of ") && told[1].endsWith(" could not be deleted and stayed: write "
                                                                                   "settings ~/config/settings.json: Permission "
                                                                                   "denied"))
                << told[1].toStdString();
        } else {
            EXPECT_TRUE(told.takeFirst().startsWith(QStringLiteral("功能列表无法保存，本次的更改在下次启动时不会保留：")));
            EXPECT_TRUE(told[0].contains(QStringLiteral("的部分数据无法删除，仍然保留：")) &&
                        told[0].contains(" ~/data/Sorvi/Plugins") && told[0].endsWith(QStringLiteral("：不是文件夹")))
                << told[0].toStdString();
            EXPECT_TRUE(told[1].contains(QStringLiteral("的设置，仍然保留：")) &&
                        told[1].endsWith(QStringLiteral(" ~/config/settings.json：没有权限")))
                << told[1].toStdString();
            EXPECT_FALSE(alert.contains(QStringLiteral("Permission denied"))) << alert.toStdString();
        }
        EXPECT_TRUE(f.defaults->value("plugin.purge.lastScanDate")) << "the settings are as they were";
    }
}

TEST(AppModelNavigationTest, PageActionAndCancelState) {
    NavigationFixture f({{"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"clean"}}});
    auto model = f.make();
    // The model starts on the overview, whose action is the refresh; settings offers the update
    // check and the market has no action at all.
    EXPECT_EQ(model->navigation()->currentPageActionTitle(), "Refresh Status");
    model->navigation()->open(QStringLiteral("settings"));
    EXPECT_EQ(model->navigation()->currentPageActionTitle(), "Check for Updates");
    model->navigation()->open(QStringLiteral("market"));
    EXPECT_EQ(model->navigation()->currentPageActionTitle(), "");
    EXPECT_FALSE(model->navigation()->performCurrentPageAction());
    EXPECT_FALSE(model->navigation()->canCancelRunningTask());
    QSignalSpy changes(model->navigation(), &AppNavigation::taskStateChanged);
    auto& coordinator = model->navigation()->taskCoordinator();
    // The spy already listens, so starting the task accounts for the first change. The progress
    // update adds none, and allowing cancellation brings the count to two.
    auto token = std::get<pluginhost::TaskToken>(coordinator.begin("clean", scan::TaskState{"Scan", "", {}, false}));
    EXPECT_FALSE(model->navigation()->canCancelRunningTask());
    coordinator.update(token, [](scan::TaskState& s) { s.progress = 0.5; });
    EXPECT_EQ(changes.count(), 1) << "progress alone is not announced";
    coordinator.update(token, [](scan::TaskState& s) { s.canCancel = true; });
    EXPECT_TRUE(model->navigation()->canCancelRunningTask());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(coordinator.runningPluginText(), "clean");
}

TEST(AppModelNavigationTest, SettingsKeepTheirTypesAndDefaults) {
    NavigationFixture f;
    auto model = f.make();
    EXPECT_TRUE(model->settings()->showHealthAura());
    EXPECT_EQ(model->settings()->cleanupDestinationRaw(), "permanent");
    // This default is 20 times 1024 cubed; the value set below is 10 times 1024 cubed. Both exceed
    // 32 bits.
    EXPECT_EQ(model->status()->lowSpaceThresholdBytes(), 21474836480);
    model->settings()->setShowHealthAura(false);
    model->settings()->setCleanupDestinationRaw("trash");
    model->status()->setLowSpaceThresholdBytes(10737418240);
    // The types are checked as well as the presence of the keys, because a number or flag saved as
    // text would be read back differently.
    EXPECT_EQ(f.defaults->value("showHealthAura")->type(), SettingValue::Type::Bool);
    EXPECT_EQ(f.defaults->value("cleanupDestination")->type(), SettingValue::Type::String);
    EXPECT_EQ(f.defaults->value("lowSpaceThresholdBytes")->type(), SettingValue::Type::Int);
}

}  // namespace
}  // namespace sorvi::appmodel

int main(int argc, char** argv) {
    // Created before the tests so that Qt's event handling has its application object; the core
    // variant needs no window system.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
