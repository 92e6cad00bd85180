#include <gtest/gtest.h>

#include <filesystem>

#include "core/app-previews/FlatpakUninstaller.h"
#include "core/app-previews/LaunchAgentManager.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"
#include "platform/CommandRunner.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/uninstall/UninstallSystemCalls.h"
#include "plugins/uninstall/host/UninstallRegistration.h"

namespace sorvi::uninstall {
namespace {

namespace fs = std::filesystem;
using pluginhost::FeatureRegistry;
using scan::CleanupDestination;

TEST(UninstallRegistrationTest, AddsThePluginItsScanAndItsRemovalRoute) {
    FeatureRegistry registry = FeatureRegistry::builtIn();
    EXPECT_FALSE(registry.scans.contains(engine::ScanKind::Case::Uninstall)) << "the engine no longer serves it";
    EXPECT_EQ(registry.routes.find(UninstallPlugin::removalRoute), nullptr);
    features::registerUninstall(registry);
    ASSERT_EQ(registry.plugins.size(), 1u);
    EXPECT_EQ(registry.plugins[0].metadata.id, UninstallPlugin::metadata().id);
    EXPECT_TRUE(registry.scans.contains(engine::ScanKind::Case::Uninstall));
    ASSERT_NE(registry.routes.find(UninstallPlugin::removalRoute), nullptr);
    EXPECT_FALSE(registry.routes.find(UninstallPlugin::removalRoute)->measuresItself);
    for (const char* operation : {kDisableLoginItem, kRestoreLoginItem}) {
        ASSERT_NE(registry.systemOperations.find(operation), nullptr) << operation;
        EXPECT_EQ(registry.systemOperations.find(operation)->change, pluginkit::PluginChange::ModifiesSystemConfiguration);
    }
}

TEST(UninstallLoginItemsTest, DisablesAndRestoresALoginItemThroughTheHostsSystemService) {
    sorvi::testing::TempDir home{"sorvi-login-items"};
    home.writeFile("Library/LaunchAgents/com.example.agent.plist",
                   R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>Label</key>)"
                   R"(<string>com.example.agent</string></dict></plist>)");
    auto operations = std::make_shared<pluginhost::SystemOperations>();
    features::addLoginItemOperations(*operations, [&home](const pluginhost::SystemOperationContext&) {
        return apppreviews::AppLaunchAgentManager(apppreviews::UninstallHomeLayout::designed(home.path()), std::nullopt);
    });
    platform::UserFolders folders;
    folders.home = home.path();
    pluginhost::HostSystem system(operations, folders, nullptr);
    const auto settleAnswer = [&system](const char* operation, const std::string& label, const std::string& path) {
        return pluginkit::awaitAnswer<AppLoginItemState>(system.perform(loginItemCall(operation, label, path)));
    };
    const auto disabled = settleAnswer(kDisableLoginItem, "com.example.agent", home / "Library/LaunchAgents/com.example.agent.plist");
    ASSERT_TRUE(disabled.ok()) << disabled.error().message;
    EXPECT_TRUE(disabled.value().isDisabled);
    ASSERT_TRUE(disabled.value().disabledArchivePath.has_value());
    EXPECT_FALSE(platform::pathExists(home / "Library/LaunchAgents/com.example.agent.plist"));

    const auto restored = settleAnswer(kRestoreLoginItem, "com.example.agent", *disabled.value().disabledArchivePath);
    ASSERT_TRUE(restored.ok());
    EXPECT_TRUE(platform::pathExists(home / "Library/LaunchAgents/com.example.agent.plist"));
    const auto again = settleAnswer(kRestoreLoginItem, "com.example.agent", *disabled.value().disabledArchivePath);
    ASSERT_FALSE(again.ok());  // the manager's error passes through
    EXPECT_EQ(again.error().domain, kLoginItemDomain);
}

// The uninstall route over a temporary home whose user Flatpak installation has a recording
// stand-in of `flatpak` that only writes down how it was called.
class UninstallRouteTest : public ::testing::Test, protected pluginhost::testing::RouteTestHost {
protected:
    UninstallRouteTest() : RouteTestHost(features::registerUninstall) {
        data.writeFile("bin/flatpak", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\n");
        fs::permissions(data / "bin/flatpak", fs::perms::owner_all);
        apppreviews::FlatpakUninstaller::Command command;
        command.runner = std::make_shared<platform::LinuxCommandRunner>();
        command.program = data / "bin/flatpak";
        command.timeout = std::chrono::seconds(30);
        environment.flatpak = std::make_shared<const apppreviews::FlatpakUninstaller>(home / ".local/share/flatpak", command);
    }

    pluginkit::TrashRequest request(std::vector<std::string> paths) const {
        pluginkit::TrashRequest r;
        r.paths = std::move(paths);
        r.scope = cleanup::CleanupPlanScope::Uninstall;
        r.source = scan::ScanItemSource::uninstall();
        r.rationale = scan::DeletionRationale::ApplicationLeftover;
        r.route = UninstallPlugin::removalRoute;
        return r;
    }

    std::string calls = data / "flatpak-calls";
};

TEST_F(UninstallRouteTest, AFlatpakIsUninstalledByFlatpakOnceAndItsDataGoesToTheTrash) {
    const std::string app = home / ".local/share/flatpak/app/org.gnome.Maps";
    const std::string runtime = home / ".local/share/flatpak/runtime/org.gnome.Platform";
    const std::string container = home / ".var/app/org.gnome.Maps";
    home.writeFile(".local/share/flatpak/app/org.gnome.Maps/current/files/bin/maps", "program");
    home.writeFile(".local/share/flatpak/runtime/org.gnome.Platform/files/lib", "runtime");
    home.writeFile(".var/app/org.gnome.Maps/config/maps.conf", "settings");

    const auto result = pluginhost::testing::settle(trash("uninstall").moveToTrash(request({container, app, runtime})));
    ASSERT_TRUE(result.ok());
    const auto byPath = results(result.value());
    EXPECT_EQ(byPath.at(app).first, cleanup::CleanupItemResult::Succeeded);
    EXPECT_EQ(byPath.at(container).first, cleanup::CleanupItemResult::Succeeded);
    // The installation is never taken apart file by file.
    EXPECT_EQ(byPath.at(runtime).first, cleanup::CleanupItemResult::Skipped);
    EXPECT_TRUE(fs::exists(runtime));
    EXPECT_EQ(sorvi::testing::readFileText(calls), "uninstall --user --noninteractive org.gnome.Maps\n");
    EXPECT_FALSE(fs::exists(container));
    EXPECT_EQ(sorvi::testing::readFileText(trashedFile("org.gnome.Maps") + "/config/maps.conf"), "settings");
    EXPECT_EQ(history->load().size(), 1u);
}

}  // namespace
}  // namespace sorvi::uninstall
