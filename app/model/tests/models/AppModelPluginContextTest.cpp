/*
 * Builds an AppModel on fake services with probe plugins and drives it from the plugin side,
 * through the context the host hands each instance. Router calls made on alpha's context are
 * checked on the model's navigation and on beta's recorded routes. Settings changed on the model
 * are read back through the same context. The raw pointers in made are the way to reach instances
 * that the host owns.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/model/models/AppModel.h"
#include "FakeServices.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;

// A feature that keeps what the host handed it.
struct ProbePlugin final : pluginkit::PluginInstance {
    explicit ProbePlugin(std::shared_ptr<pluginkit::PluginContext> c) : context(std::move(c)) {}
    pluginkit::PluginPage makeView() override { return {}; }
    std::optional<pluginkit::PluginAction> primaryAction() const override {
        // primaryAction is const, so the lambda holds a const this; performed can be counted there
        // only because it is mutable.
        return pluginkit::PluginAction{{"扫描", "Scan"}, "magnifyingglass", true, [this] { ++performed; }};
    }
    void start() override { ++started; }
    void open(const std::string& route) override { routes.push_back(route); }

    std::shared_ptr<pluginkit::PluginContext> context;
    mutable int performed = 0;
    int started = 0;
    std::vector<std::string> routes;
};

// The factory keeps a reference to made, so the vector has to outlive the model. The pointers in
// it do not own anything and are valid only while the host keeps the instances.
pluginhost::PluginRegistration probe(std::string id, bool hasPage, std::vector<ProbePlugin*>& made) {
    pluginkit::PluginMetadata metadata;
    metadata.id = id;
    metadata.name = {id, id};
    metadata.hasPage = hasPage;
    return {metadata, [&made](std::shared_ptr<pluginkit::PluginContext> context) {
                auto plugin = std::make_unique<ProbePlugin>(std::move(context));
                // The pointer is taken before the unique_ptr is moved out on the next line;
                // afterwards plugin is null.
                made.push_back(plugin.get());
                return std::unique_ptr<pluginkit::PluginInstance>(std::move(plugin));
            }};
}

TEST(AppModelPluginContextTest, ContextsRouteNavigateAndReadTheCleanupMethodEachTime) {
    sorvi::testing::TempDir home;
    std::vector<ProbePlugin*> made;
    auto defaults = std::make_shared<platform::testing::FakeSettingsStore>(SettingValue::Dictionary{
        {"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"alpha", "beta"}}});
    AppModelServices services;
    services.defaults = defaults;
    services.homePath = home.path();
    services.applicationDataFolder = home / "data/Sorvi";
    services.statusCollector = std::make_shared<testing::FakeStatusCollector>();
    // Gamma is registered but missing from the stored installed list, so startApp makes two
    // instances and gamma can stand for a plugin that still has to be installed.
    services.registrations = {probe("alpha", true, made), probe("beta", true, made), probe("gamma", true, made)};
    AppModel model(std::move(services));

    model.startApp();
    ASSERT_EQ(made.size(), 2u) << "every installed plugin is made and started once";
    EXPECT_EQ(made[0]->started, 1);
    ProbePlugin& alpha = *made[0];
    ProbePlugin& beta = *made[1];

    alpha.context->router().open("beta", std::string("results"));
    EXPECT_EQ(model.navigation()->selection(), "plugin:beta");
    EXPECT_EQ(beta.routes, std::vector<std::string>{"results"});
    // Routing to a plugin that is not installed raises the install prompt and leaves the selection
    // on beta.
    alpha.context->router().open("gamma", std::string("dropped"));
    EXPECT_EQ(model.navigation()->installPrompt(), "gamma");
    EXPECT_EQ(model.navigation()->selection(), "plugin:beta");
    alpha.context->router().openOverview();
    EXPECT_EQ(model.navigation()->selection(), "overview");

    // One context is asked three times with the setting changed in between, so an answer cached at
    // creation would fail. Nothing stored gives Permanent, "trash" gives Trash, and the unknown
    // value "recycle" falls back to Permanent.
    EXPECT_EQ(alpha.context->deletion().preferredDestination(), scan::CleanupDestination::Permanent);
    model.settings()->setCleanupDestinationRaw("trash");
    EXPECT_EQ(alpha.context->deletion().preferredDestination(), scan::CleanupDestination::Trash);
    model.settings()->setCleanupDestinationRaw("recycle");
    EXPECT_EQ(alpha.context->deletion().preferredDestination(), scan::CleanupDestination::Permanent);

    // The plugin's folder is the application data folder, then Plugins, then the plugin's id.
    EXPECT_EQ(alpha.context->storage().directory(), home / "data/Sorvi/Plugins/alpha");
    EXPECT_EQ(alpha.context->diskSpace().latest(), model.status()->diskSpaceMonitor()->latest());

    model.navigation()->open(QStringLiteral("plugin:alpha"));
    EXPECT_EQ(model.navigation()->currentPageActionTitle(), "Scan");
    EXPECT_TRUE(model.navigation()->performCurrentPageAction());
    EXPECT_EQ(alpha.performed, 1);
    EXPECT_EQ(model.navigation()->pageTitle(QStringLiteral("plugin:alpha")), "alpha");
}

}  // namespace
}  // namespace sorvi::appmodel
