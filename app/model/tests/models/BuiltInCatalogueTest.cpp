#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/model/models/AppModel.h"
#include "app/model/rules/BuiltInCatalogue.h"
#include "FakeServices.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

using Strings = std::vector<std::string>;

// The catalogue names the application's registered plugins, each once: a feature added without
// its catalogue line (or a line left after its feature went) is caught here.
TEST(BuiltInCatalogueTest, EveryRegisteredPluginIsInTheCatalogueAndEveryEntryIsRegistered) {
    const Strings& catalogue = builtInCatalogue();
    ASSERT_EQ(catalogue.size(), 13u);
    EXPECT_EQ(std::set<std::string>(catalogue.begin(), catalogue.end()).size(), catalogue.size()) << "an entry twice";
    Strings registered;
    for (const auto& registration : pluginhost::registeredFeatures().plugins)
        registered.push_back(registration.metadata.id.rawValue);
    EXPECT_EQ(std::set<std::string>(registered.begin(), registered.end()).size(), registered.size()) << "registered twice";
    for (const std::string& id : registered)
        EXPECT_NE(std::find(catalogue.begin(), catalogue.end(), id), catalogue.end()) << id << " is not in the catalogue";
    for (const std::string& id : catalogue)
        EXPECT_NE(std::find(registered.begin(), registered.end(), id), registered.end()) << id << " is not registered";
}

// The market over the registered plugins: by category from their metadata, catalogue order
// within one; the recommended three; every plugin but the notch overview has a page.
TEST(BuiltInCatalogueTest, ThirteenPluginsInMarketOrderWithTheRecommendedThree) {
    sorvi::testing::TempDir home;
    AppModelServices services;
    services.defaults = std::make_shared<platform::testing::FakeSettingsStore>(
        platform::SettingValue::Dictionary{{"plugins.onboardingVersion", 3}});
    services.homePath = home.path();
    services.windowBackgroundFolder = home / "bg";
    services.registrations = testing::builtInPlugins();
    AppModel model(std::move(services));
    Strings order;
    std::set<std::string> recommended;
    for (const QVariant& plugin : model.navigation()->marketPlugins()) {
        const QVariantMap map = plugin.toMap();
        const std::string id = map.value("id").toString().toStdString();
        order.push_back(id);
        if (map.value("recommended").toBool()) recommended.insert(id);
        EXPECT_EQ(map.value("hasPage").toBool(), id != "notchOverview") << id;
        EXPECT_FALSE(map.value("name").toString().isEmpty()) << id;
    }
    EXPECT_EQ(order, (Strings{"clean", "categoryCleanup", "purge", "installer", "duplicates", "iCloudCleanup", "photoCleanup",
                              "codingAgents", "analyze", "storageHistory", "uninstall", "optimize", "notchOverview"}));
    EXPECT_EQ(recommended, (std::set<std::string>{"clean", "uninstall", "analyze"}));
}

}  // namespace
}  // namespace sorvi::appmodel
