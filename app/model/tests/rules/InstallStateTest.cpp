/*
 * Checks three sets of rules: turning identifiers into a shell selection, moving old settings keys
 * to keys under each plugin's name, and deciding at start which plugins count as installed. The
 * settings rules run against a FakeSettingsStore filled by the test, and its write count tells
 * "left alone" apart from "written again with the same value". Migration copies and keeps the old
 * key, so removing a plugin's settings has to clear both names. The bootstrap tests share one
 * market order and one recommended set, and go from stored keys and history traces to an outcome
 * plus what the store holds afterwards.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/model/rules/PluginInstallState.h"
#include "app/model/rules/ShellSelection.h"
#include "platform/testing/FakeSettingsStore.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;
using platform::testing::FakeSettingsStore;
using Strings = std::vector<std::string>;

// The built-in plugins in market order and the recommended three, as the application registers
// them (the model's tests check these against the registered plugins' metadata).
const Strings kMarketOrder{"clean",         "categoryCleanup", "purge",        "installer",    "duplicates",
                           "iCloudCleanup", "photoCleanup",    "codingAgents", "analyze",      "storageHistory",
                           "uninstall",     "optimize",        "notchOverview"};
// A set has no market order of its own, so a list stored from it takes its order from
// kMarketOrder: "clean", "analyze", "uninstall".
const std::set<std::string> kRecommended{"clean", "uninstall", "analyze"};

// Old identifiers map to today's pages, while "notchOverview" stays a plugin of its own.
TEST(ShellSelectionTest, LegacyIdentifiersAndTextFormRoundTrip) {
    EXPECT_EQ(ShellSelection::fromPluginID("dashboard"), ShellSelection::overview());
    EXPECT_EQ(ShellSelection::fromPluginID("maintenance"), ShellSelection::settings());
    EXPECT_EQ(ShellSelection::fromPluginID("notchOverview"), ShellSelection::plugin("notchOverview"));
    for (const ShellSelection& s : {ShellSelection::overview(), ShellSelection::market(), ShellSelection::settings(),
                                    ShellSelection::plugin("clean")}) {
        EXPECT_EQ(ShellSelection::fromText(s.text()), s) << s.text();
    }
    // A prefix with no identifier after it and an unknown spelling both give an empty result, not
    // some default page.
    EXPECT_FALSE(ShellSelection::fromText("plugin:"));
    EXPECT_FALSE(ShellSelection::fromText("Overview"));
}

// Every legacy key with a value of a different type: each is copied unchanged, type kept.
TEST(LegacyMigrationTest, CopiesEveryLegacyKeyWithItsTypeAndKeepsTheOldKey) {
    SettingValue::Dictionary initial;
    std::vector<SettingValue> values;
    int i = 0;
    for (const LegacySettingRow& row : legacySettingRows()) {
        SettingValue value;
        // The type follows the row's position, not what the key holds in use: row 0 gets the
        // double 1.7e9, row 1 the integer 41, row 4 a time point, and row 5 starts again with a
        // double.
        switch (i % 5) {
            case 0: value = SettingValue(1.7e9 + i); break;                 // a date as seconds
            case 1: value = SettingValue(std::int64_t{40 + i}); break;      // a count
            case 2: value = SettingValue(true); break;                      // a switch
            case 3: value = SettingValue(std::string("cpu")); break;        // a metric name
            default: value = SettingValue(std::chrono::system_clock::time_point(std::chrono::seconds(i))); break;
        }
        initial.emplace(std::string(row.legacyKey), value);
        values.push_back(value);
        ++i;
    }
    FakeSettingsStore store(initial);
    ASSERT_TRUE(migrateLegacySettingsKeys(store));
    // Expected values are found by position, so both loops must walk the rows in the same order,
    // with the counter starting again at 0.
    i = 0;
    for (const LegacySettingRow& row : legacySettingRows()) {
        const auto copied = store.value(row.targetKey());
        ASSERT_TRUE(copied) << row.targetKey();
        EXPECT_EQ(*copied, values[i]) << row.targetKey();
        // The type is compared on its own, so a copy that turned a count into a double would fail
        // here even if the two values compared equal.
        EXPECT_EQ(copied->type(), values[i].type()) << row.targetKey();
        EXPECT_EQ(store.value(row.legacyKey), values[i]) << "legacy key stays";
        ++i;
    }
    // These two pin the target names by index. A row inserted before either of them in the table
    // shifts the index and has to be followed here.
    EXPECT_EQ(legacySettingRows()[2].targetKey(), "plugin.categoryCleanup.lastScanDate");
    EXPECT_EQ(legacySettingRows()[15].targetKey(), "plugin.storageHistory.autoRecord");
}

// The old key holds 5.0 and the new one 9.0: the 9.0 stays, nothing is written, and the migration
// still reports success.
TEST(LegacyMigrationTest, ExistingTargetWinsAndNothingToCopyWritesNothing) {
    FakeSettingsStore store({{"lastPurgeScanDate", SettingValue(5.0)}, {"plugin.purge.lastScanDate", SettingValue(9.0)}});
    ASSERT_TRUE(migrateLegacySettingsKeys(store));
    EXPECT_EQ(store.doubleValue("plugin.purge.lastScanDate"), 9.0);
    EXPECT_EQ(store.writeCount(), 0);

    ASSERT_TRUE(removePluginSettingsKeys("purge", store));
    // Only old keys are present here, and removing the plugin must take them too. One left behind
    // would be copied to the new name again by the next migration, since no target would be there
    // to win. The key that belongs to "clean" stays.
    FakeSettingsStore purged({{"lastPurgeScanDate", 1.0}, {"lastPurgeCleanedCount", 2}, {"lastPurgeCleanedBytes", 3},
                              {"lastCleanDate", 4.0}});
    ASSERT_TRUE(removePluginSettingsKeys("purge", purged));
    EXPECT_EQ(purged.keys(), Strings{"lastCleanDate"});
}

// One starting state and the decision expected from it. For a stored list, `installed` is compared
// with the outcome; for an upgrade it is compared with the store, and `kept` with the outcome; a
// first run checks neither.
struct BootstrapCase {
    const char* name;
    SettingValue::Dictionary stored;
    Strings eventOwners;
    bool snapshots;
    InstallBootstrap::Case expected;
    Strings installed;  // what is stored afterwards under plugins.installed (empty: nothing stored)
    std::set<std::string> kept;
};

// Without a usable version number, any trace of earlier use makes it an upgrade, and no trace
// makes it a first run. An upgrade keeps the plugins its traces name, or the recommended set when
// they name none. With a version number the stored list is used, adjusted by its version.
TEST(InstallBootstrapTest, DecidesFromStoredStateOrEarlierReleaseTraces) {
    const Strings& order = kMarketOrder;
    const auto& recommended = kRecommended;
    // In the third case the date key adds "analyze" to the event owners "clean" and "duplicates",
    // and the stored list follows market order: clean, duplicates, analyze. Snapshots or a
    // language key prove earlier use but name no plugin, so the recommended three are kept. A
    // version 1 list is put in market order, version 2 keeps its order and gains the notch plugin
    // when its old switch is on, and version 3 only drops unknown identifiers.
    const std::vector<BootstrapCase> cases{
        {"fresh install", {}, {}, false, InstallBootstrap::Case::FirstRun, {}, {}},
        {"only storage history", {}, {}, true, InstallBootstrap::Case::Upgraded, {"clean", "analyze", "uninstall"},
         {"clean", "uninstall", "analyze"}},
        {"analysis date and cleanup events", {{"lastAnalysisDate", 7.0e8}}, {"clean", "duplicates"}, false,
         InstallBootstrap::Case::Upgraded, {"clean", "duplicates", "analyze"}, {"analyze", "clean", "duplicates"}},
        {"unknown feature counts for nothing", {}, {"dashboard"}, false, InstallBootstrap::Case::Upgraded,
         {"clean", "analyze", "uninstall"}, {"clean", "uninstall", "analyze"}},
        {"language key alone", {{"sorvi.language.preference", "en"}}, {}, false, InstallBootstrap::Case::Upgraded,
         {"clean", "analyze", "uninstall"}, {"clean", "uninstall", "analyze"}},
        {"version 1 reordered", {{"plugins.onboardingVersion", 1}, {"plugins.installed", SettingValue::Array{"uninstall", "clean"}}},
         {}, false, InstallBootstrap::Case::Stored, {"clean", "uninstall"}, {}},
        {"version 2 gains notch", {{"plugins.onboardingVersion", 2}, {"plugins.installed", SettingValue::Array{"uninstall", "clean"}},
                                   {"overviewAccessoryEnabled", true}},
         {}, false, InstallBootstrap::Case::Stored, {"uninstall", "clean", "notchOverview"}, {}},
        {"version 3 keeps order and ignores the notch key",
         {{"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"uninstall", "gone", "clean"}},
          {"overviewAccessoryEnabled", true}},
         {}, false, InstallBootstrap::Case::Stored, {"uninstall", "clean"}, {}},
        {"version as text is absent", {{"plugins.onboardingVersion", "3"}}, {}, false, InstallBootstrap::Case::FirstRun, {}, {}},
    };
    for (const BootstrapCase& c : cases) {
        FakeSettingsStore store(c.stored);
        bool historyRead = false;
        // Only the event reader sets the flag. Both readers capture locals by reference, so the
        // traces must not outlive this pass of the loop.
        HistoryTraces traces{[&] { historyRead = true; return c.eventOwners; }, [&] { return c.snapshots; }};
        const InstallBootstrap outcome = bootstrapInstalledPlugins(store, recommended, order, traces);
        EXPECT_EQ(outcome.kind, c.expected) << c.name;
        if (c.expected == InstallBootstrap::Case::FirstRun) {
            // A first run leaves no version behind, so the loop moves on before the version check
            // at its end.
            EXPECT_EQ(store.writeCount(), 0) << c.name;
            continue;
        }
        if (c.expected == InstallBootstrap::Case::Stored) {
            EXPECT_EQ(outcome.installed, c.installed) << c.name;
            // The reader is a callback so that history is read only when the stored keys do not
            // settle the question.
            EXPECT_FALSE(historyRead) << c.name << ": a stored list never reads history";
        } else {
            EXPECT_EQ(outcome.kept, c.kept) << c.name;
            // An upgrade chose the list for the user, so it leaves a notice pending along with the
            // stored list.
            EXPECT_EQ(store.boolValue("plugins.upgradeNoticePending"), true) << c.name;
            EXPECT_EQ(store.stringArrayValue("plugins.installed"), c.installed) << c.name;
        }
        // Stored lists and upgrades both end at version 3, so the steps for versions 1 and 2 do
        // not run again at the next start.
        EXPECT_EQ(store.int64Value("plugins.onboardingVersion"), 3) << c.name;
    }
}

// Recommended set and traces are empty because a stored list at the current version needs neither.
// The outcome leaves out "gone", but the store keeps it, so merely starting the application does
// not rewrite the list.
TEST(InstallBootstrapTest, CurrentVersionIsNotRewritten) {
    FakeSettingsStore store({{"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"clean", "gone"}}});
    const auto outcome = bootstrapInstalledPlugins(store, {}, kMarketOrder, {});
    EXPECT_EQ(outcome.installed, Strings{"clean"});
    EXPECT_EQ(store.writeCount(), 0);
    EXPECT_EQ(store.stringArrayValue("plugins.installed"), (Strings{"clean", "gone"})) << "dropped ids stay until a save";
}

}  // namespace
}  // namespace sorvi::appmodel
