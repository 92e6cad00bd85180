/*
 * Tests what the plugin registers with the host, the login-item operations and the uninstall
 * removal route, all on real files in temporary folders. A route test writes a home, builds a
 * request by hand or from a preview of that home, sends it through the host's trash service, and
 * compares the receipt with what is on the disk, in the Trash and, in places, in the history.
 * Flatpak itself is never called: a shell script that writes down its arguments takes its place.
 * The route compares each object with the record its scan made, so the order of recording,
 * replacing and removing decides the result.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "core/app-previews/FlatpakUninstaller.h"
#include "core/app-previews/LaunchAgentManager.h"
#include "core/app-previews/UninstallPreview.h"
#include "core/app-previews/UninstallTargetSizing.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "core/worker-client/tests/UsingWorker.h"
#include "platform/TreeWalker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"
#include "platform/CommandRunner.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/uninstall/UninstallSystemCalls.h"
#include "plugins/uninstall/host/UninstallRegistration.h"

namespace sorvi::uninstall {
namespace {

namespace fs = std::filesystem;
using pluginhost::FeatureRegistry;
using scan::CleanupDestination;

TEST(UninstallRegistrationTest, AddsThePluginItsScanAndItsRemovalRoute) {
    // Starts from the built-in registry to show that the scan and the route are absent before
    // `registerUninstall` and present after it.
    FeatureRegistry registry = FeatureRegistry::builtIn();
    EXPECT_FALSE(registry.scans.contains(engine::ScanKind::Case::Uninstall)) << "the engine no longer serves it";
    EXPECT_EQ(registry.routes.find(UninstallPlugin::removalRoute), nullptr);
    features::registerUninstall(registry);
    // The only plugin in the registry, so the built-in one brings none of its own.
    ASSERT_EQ(registry.plugins.size(), 1u);
    EXPECT_EQ(registry.plugins[0].metadata.id, UninstallPlugin::metadata().id);
    EXPECT_TRUE(registry.scans.contains(engine::ScanKind::Case::Uninstall));
    ASSERT_NE(registry.routes.find(UninstallPlugin::removalRoute), nullptr);
    EXPECT_FALSE(registry.routes.find(UninstallPlugin::removalRoute)->measuresItself);
    for (const char* operation : {kDisableLoginItem, kRestoreLoginItem}) {
        // A fatal check, since the next line reads through the pointer.
        ASSERT_NE(registry.systemOperations.find(operation), nullptr) << operation;
        EXPECT_EQ(registry.systemOperations.find(operation)->change, pluginkit::PluginChange::ModifiesSystemConfiguration);
    }
}

TEST(UninstallLoginItemsTest, DisablesAndRestoresALoginItemThroughTheHostsSystemService) {
    sorvi::testing::TempDir home{"sorvi-login-items"};
    // This test uses the layout with property lists below `Library/LaunchAgents`; the one after it
    // uses desktop entries.
    home.writeFile("Library/LaunchAgents/com.example.agent.plist",
                   R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>Label</key>)"
                   R"(<string>com.example.agent</string></dict></plist>)");
    auto operations = std::make_shared<pluginhost::SystemOperations>();
    // The function keeps a reference to `home`, which is declared before the operations and so
    // outlives them. It makes a new manager each time, so nothing passes from the disable to the
    // restore except the files and the archive path.
    features::addLoginItemOperations(*operations, [&home](const pluginhost::SystemOperationContext&) {
        return apppreviews::AppLaunchAgentManager(apppreviews::UninstallHomeLayout::designed(home.path()), std::nullopt);
    });
    platform::UserFolders folders;
    folders.home = home.path();
    pluginhost::HostSystem system(operations, folders, nullptr);
    // `perform` answers later and gives an untyped answer; this waits for it and turns it into a
    // login-item state or an error.
    const auto settleAnswer = [&system](const char* operation, const std::string& label, const std::string& path) {
        // The answer reaches the main thread through its event loop, so the test runs it.
        return pluginkit::answerAs<AppLoginItemState>(
            pluginhost::testing::settle(system.perform(loginItemCall(operation, label, path))));
    };
    const auto disabled = settleAnswer(kDisableLoginItem, "com.example.agent", home / "Library/LaunchAgents/com.example.agent.plist");
    ASSERT_TRUE(disabled.ok()) << disabled.error().message;
    EXPECT_TRUE(disabled.value().isDisabled);
    // The restore below needs this path, as the archived file is all that is left of the entry.
    ASSERT_TRUE(disabled.value().disabledArchivePath.has_value());
    EXPECT_FALSE(platform::pathExists(home / "Library/LaunchAgents/com.example.agent.plist"));

    const auto restored = settleAnswer(kRestoreLoginItem, "com.example.agent", *disabled.value().disabledArchivePath);
    ASSERT_TRUE(restored.ok());
    EXPECT_TRUE(platform::pathExists(home / "Library/LaunchAgents/com.example.agent.plist"));
    // The archive was emptied by the first restore, so a second one with the same path finds no
    // file there.
    const auto again = settleAnswer(kRestoreLoginItem, "com.example.agent", *disabled.value().disabledArchivePath);
    ASSERT_FALSE(again.ok());  // the manager's error passes through
    EXPECT_EQ(again.error().domain, kLoginItemDomain);
}

// The registered operations read the system autostart folders from $XDG_CONFIG_DIRS, as the
// scan does: a user entry overriding a system entry there is hidden in place, never moved away
// (moving it would let the system entry start at log-in again).
TEST(UninstallLoginItemsTest, AnEntryOverridingOneInXdgConfigDirsIsDisabledInPlace) {
    sorvi::testing::TempDir dir{"sorvi-login-override"};
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Tray\nExec=tray\n";
    // Both files are called `tray.desktop`: the same name in the user's folder and in a system
    // folder is what makes the first an override of the second.
    dir.writeFile("home/.config/autostart/tray.desktop", entry);
    dir.writeFile("vendor/xdg/autostart/tray.desktop", entry);
    const char* saved = std::getenv("XDG_CONFIG_DIRS");
    // Copied before the variable is changed, since `setenv` may make the pointer from `getenv`
    // invalid. Afterwards the pointer is only compared with null, to tell an unset variable from
    // an empty one.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_DIRS", (dir / "vendor/xdg").c_str(), 1);

    FeatureRegistry registry = FeatureRegistry::builtIn();
    features::registerUninstall(registry);
    // A copy of the registered operations, so what is tested is the manager the registration
    // chooses and not one made by the test.
    auto operations = std::make_shared<pluginhost::SystemOperations>(registry.systemOperations);
    const platform::UserFolders folders{dir / "home", dir / "home/.local/share", dir / "home/.cache", dir / "home/.config"};
    pluginhost::HostSystem system(operations, folders, nullptr);
    const std::string path = dir / "home/.config/autostart/tray.desktop";
    const auto disabled = system.performNow(loginItemCall(kDisableLoginItem, "tray", path));
    // Put back before the first ASSERT, which would leave the test early and let later tests in
    // this process run with the changed folders.
    if (saved != nullptr) ::setenv("XDG_CONFIG_DIRS", savedValue.c_str(), 1); else ::unsetenv("XDG_CONFIG_DIRS");

    ASSERT_TRUE(disabled.ok()) << disabled.error().message;
    const auto* state = disabled.value().as<AppLoginItemState>();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isDisabled);
    // Disabling has to show inside the file: it is still there and now says `Hidden=true`, and the
    // archive folder has no copy.
    ASSERT_TRUE(fs::exists(path)) << "the override was moved away";
    EXPECT_NE(sorvi::testing::readFileText(path).find("Hidden=true"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "home/.local/share/Sorvi/DisabledLaunchAgents/tray.desktop"));
}

// The uninstall route over a temporary home whose user Flatpak installation has a recording
// stand-in of `flatpak` that only writes down how it was called.
class UninstallRouteTest : public ::testing::Test, protected pluginhost::testing::RouteTestHost {
protected:
    // The base class registers the feature and brings the temporary home and data folders, so they
    // exist before the script is written into them here.
    UninstallRouteTest() : RouteTestHost(features::registerUninstall) {
        // Adds one line with the arguments for each call, so a test can tell from the file how
        // often Flatpak was called and with what. It ends with success and removes nothing, so the
        // application's folder stays on the disk even after an "uninstall".
        data.writeFile("bin/flatpak", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\n");
        // The script is started as a program, so it needs the right to execute.
        fs::permissions(data / "bin/flatpak", fs::perms::owner_all);
        apppreviews::FlatpakUninstaller::Command command;
        command.runner = std::make_shared<platform::LinuxCommandRunner>();
        command.program = data / "bin/flatpak";
        command.timeout = std::chrono::seconds(30);
        // Ties the script to the user installation below this home; application folders under that
        // path go to Flatpak and not to the Trash.
        environment.flatpak = std::make_shared<const apppreviews::FlatpakUninstaller>(home / ".local/share/flatpak", command);
    }

    // Fills in what the uninstall page sends, except for the relation between applications and
    // their parts, which `appsRequest` adds. The paths must be as the test wants them recorded by
    // now, since the last step records them.
    pluginkit::TrashRequest request(std::vector<std::string> paths) const {
        pluginkit::TrashRequest r;
        r.paths = std::move(paths);
        r.scope = cleanup::CleanupPlanScope::Uninstall;
        r.source = scan::ScanItemSource::uninstall();
        r.rationale = scan::DeletionRationale::ApplicationLeftover;
        r.route = UninstallPlugin::removalRoute;
        return pluginhost::testing::scannedNow(std::move(r));  // each path as its scan saw it
    }

    // A stand-in that records its call, runs `more` (shell), then fails with `message` on its
    // error output, as Flatpak does for a running application by default.
    void flatpakFails(const std::string& message = "error: org.gnome.Maps is running", const std::string& more = "") const {
        // The message is kept in a file and printed from there, so quotes, line breaks and Chinese
        // text need no escaping in the script.
        data.writeFile("message", message);
        // The order matters: the call is recorded first, then `more` runs, and only then come the
        // message and the exit status 1. A case can so delete the application's folder before
        // Flatpak reports its failure.
        data.writeFile("bin/flatpak", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\n" + more + "\ncat '" +
                                          (data / "message") + "' >&2\nexit 1\n");
    }

    // The original paths of what lies in the Trash.
    std::set<std::string> trashed() const {
        std::set<std::string> out;
        const auto items = environment.trash->list();
        // An EXPECT, because the fatal ASSERT can't be used in a function that returns a value;
        // the `if` after it keeps a failed list from being read.
        EXPECT_TRUE(items.ok());
        if (items.ok()) {
            for (const auto& item : items.value()) out.insert(item.originalPath);
        }
        return out;
    }

    // The uninstall request of these paths: each application with its parts.
    pluginkit::TrashRequest appsRequest(const std::vector<UninstallRemoval::App>& apps) const {
        // The flat list has each application followed by its parts, the same order for a
        // hand-written request with one or several applications.
        std::vector<std::string> paths;
        for (const auto& app : apps) {
            paths.push_back(app.path);
            paths.insert(paths.end(), app.parts.begin(), app.parts.end());
        }
        pluginkit::TrashRequest r = request(std::move(paths));
        // The list of paths doesn't tell which data belongs to which application. With this the
        // route knows which parts to keep when their application stays.
        r.carry(UninstallRemoval{apps});
        return r;
    }

    // The uninstall preview of the home on the Linux layout (no system applications).
    apppreviews::UninstallPreviewReport linuxPreview() const {
        const platform::UserFolders folders{home.path(), home / ".local/share", home / ".cache", home / ".config"};
        platform::LinuxApplicationFolders applications = platform::LinuxApplicationFolders::forUser(folders);
        // Emptied so that applications installed on the computer that runs the test don't enter
        // the report and change its number of entries.
        applications.systemFlatpakApplications = {};
        applications.systemDesktopEntries = {};
        apppreviews::UninstallScanSetup setup{
            apppreviews::UninstallHomeLayout::linuxDesktop(folders).withLinuxApplications(applications)};
        setup.currentUserHome = home.path();
        // A folder that is never created, so it adds no applications.
        setup.applicationsFolder = data / "no-system-applications";
        setup.systemApplicationFolders = {};
        // Set by hand, so the preview doesn't depend on whether Flatpak is installed here.
        setup.canUninstallFlatpaks = true;
        // The preview's cache is shared by the whole process, so without this a report of another
        // test's home could be returned.
        apppreviews::LocalUninstallPreview::invalidateCache();
        return apppreviews::LocalUninstallPreview::snapshot(setup, false, nullptr, {});
    }

    // Built from the base class's folder. Members are initialised before the constructor's body,
    // so the path is ready when the script is written there.
    std::string calls = data / "flatpak-calls";
};

// The whole road of a Flatpak whose uninstall fails (running), and of one without the program:
// its data never moves before the application is gone, and the receipt says why.
TEST_F(UninstallRouteTest, AFlatpakThatStaysKeepsItsDataAndTheReceiptSaysWhy) {
    const std::string app = home / ".local/share/flatpak/app/org.gnome.Maps";
    const std::string container = home / ".var/app/org.gnome.Maps";
    home.writeFile(".local/share/flatpak/app/org.gnome.Maps/current/files/bin/maps", "program");
    home.writeFile(".var/app/org.gnome.Maps/config/maps.conf", "settings");

    // Its menu entry was removed by another program after the list was shown: it is told as
    // already gone, never as kept.
    const std::string goneEntry = home / ".local/share/applications/org.gnome.Maps.desktop";

    // Has to come before the request is sent, as it replaces the recording script with one that
    // fails.
    flatpakFails();
    // The third path was never created, so it stands for a part that went missing. The application
    // fails, its container is held back because of that, and the missing part is reported as such.
    auto result =
        pluginhost::testing::settle(trash("uninstall").moveToTrash(appsRequest({{app, {container, goneEntry}}})));
    ASSERT_TRUE(result.ok());
    auto byPath = results(result.value());
    EXPECT_EQ(byPath.at(app), std::pair(cleanup::CleanupItemResult::Failed, std::string(kReasonFlatpakRunning)));
    EXPECT_EQ(byPath.at(container), std::pair(cleanup::CleanupItemResult::Skipped, std::string(kReasonAppStayed)));
    EXPECT_EQ(byPath.at(goneEntry), std::pair(cleanup::CleanupItemResult::Skipped, std::string("missing")));
    EXPECT_EQ(result.value().succeededCount, 0);
    // The ID is the last part of the application's path, and `--user` matches the installation in
    // the home. The single line also shows that a failure isn't tried again.
    EXPECT_EQ(sorvi::testing::readFileText(calls), "uninstall --user --noninteractive org.gnome.Maps\n");
    EXPECT_EQ(sorvi::testing::readFileText(container + "/config/maps.conf"), "settings");
    EXPECT_FALSE(fs::exists(data / "share/Trash/files/org.gnome.Maps"));

    // Without the program nothing runs at all.
    apppreviews::FlatpakUninstaller::Command missing;
    // A runner that works with a program that doesn't exist, so the failure comes from the missing
    // program and not from running it.
    missing.runner = std::make_shared<platform::LinuxCommandRunner>();
    missing.program = data / "bin/no-flatpak";
    environment.flatpak = std::make_shared<const apppreviews::FlatpakUninstaller>(home / ".local/share/flatpak", missing);
    // The first attempt left both the application and its container in place, so the same paths
    // can be sent once more.
    result = pluginhost::testing::settle(trash("uninstall").moveToTrash(appsRequest({{app, {container}}})));
    ASSERT_TRUE(result.ok());
    byPath = results(result.value());
    EXPECT_EQ(byPath.at(app), std::pair(cleanup::CleanupItemResult::Failed, std::string(kReasonFlatpakMissing)));
    EXPECT_EQ(byPath.at(container).first, cleanup::CleanupItemResult::Skipped);
    EXPECT_TRUE(fs::exists(container));
}

// Flatpak's failures the route recognises get its own reasons (also when Flatpak speaks another
// language but the application's folder is gone); any other keeps Flatpak's message, on one line
// and never cut inside a character.
TEST_F(UninstallRouteTest, FlatpakFailuresAreRecognisedOrCarryFlatpaksOwnMessage) {
    const std::string app = home / ".local/share/flatpak/app/org.gnome.Maps";
    const std::string chinese = "错误：无法加载摘要";  // a translated Flatpak: no words to go by
    // Each of these characters takes three bytes in UTF-8, so the loop stops at 600 bytes, which
    // are 200 characters.
    std::string longChinese;
    while (longChinese.size() < 600) longChinese += "错";
    struct Case {
        std::string message;
        std::string more;  // what the stand-in does first
        std::string reason;
    };
    // The Chinese message occurs twice: with the folder removed it means "not installed", and with
    // the folder in place it is passed on as it is. A line break with the blanks after it becomes
    // one blank, a trailing one is dropped, and an empty message is replaced by the exit status.
    // The long message is cut at 510 bytes, and since 510 is 170 times 3, no character is split.
    const Case cases[] = {
        {"error: org.gnome.Maps/x86_64/stable not installed", "", kReasonFlatpakNotInstalled},
        {"error: No installed refs found for \u2018org.gnome.Maps\u2019", "", kReasonFlatpakNotInstalled},
        {chinese, "rm -rf '" + app + "'", kReasonFlatpakNotInstalled},
        {"error: Failed to remove: Permission denied", "", kReasonFlatpakNotPermitted},
        {"error: GDBus.Error:org.freedesktop.DBus.Error.AccessDenied: Not authorized", "", kReasonFlatpakNotPermitted},
        {"error: org.gnome.Maps is running", "", kReasonFlatpakRunning},
        {chinese + "\n", "", std::string(kReasonFlatpakFailedPrefix) + chinese},
        {"error: Failed to load summary\n  from remote flathub\n", "",
         std::string(kReasonFlatpakFailedPrefix) + "error: Failed to load summary from remote flathub"},
        {longChinese, "", std::string(kReasonFlatpakFailedPrefix) + longChinese.substr(0, 510)},  // 170 whole characters
        {"", "", std::string(kReasonFlatpakFailedPrefix) + "flatpak exited with status 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Written anew for each case, because one of them deletes the application's folder and the
        // next would find nothing to uninstall.
        home.writeFile(".local/share/flatpak/app/org.gnome.Maps/current/files/bin/maps", "program");
        flatpakFails(c.message, c.more);
        // No parts, so the receipt depends on the application and Flatpak's message alone.
        const auto result = pluginhost::testing::settle(trash("uninstall").moveToTrash(appsRequest({{app, {}}})));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(results(result.value()).at(app), std::pair(cleanup::CleanupItemResult::Failed, c.reason));
    }
}

// A link to an AppImage goes to the Trash as the link; what it leads to stays.
TEST_F(UninstallRouteTest, AnAppImageLinkGoesToTheTrashAsTheLinkItself) {
    // The program is in the data folder, outside the home, so a removal that followed the link
    // would show there.
    data.writeFile("outside/Tool.AppImage", "the real program");
    home.makeDir("Applications");
    home.makeSymlink(data / "outside/Tool.AppImage", "Applications/Tool.AppImage");
    const std::string link = home / "Applications/Tool.AppImage";

    const auto result = pluginhost::testing::settle(trash("uninstall").moveToTrash(appsRequest({{link, {}}})));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(results(result.value()).at(link).first, cleanup::CleanupItemResult::Succeeded)
        << results(result.value()).at(link).second;
    // `symlink_status` looks at the link itself. A plain `exists` follows it and would also be
    // false for a link that is still there but leads nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::is_symlink(trashedFile("Tool.AppImage")));
    // The link in the Trash still has its full target, so putting it back would make it work
    // again.
    EXPECT_EQ(fs::read_symlink(trashedFile("Tool.AppImage")).string(), data / "outside/Tool.AppImage");
    EXPECT_EQ(sorvi::testing::readFileText(data / "outside/Tool.AppImage"), "the real program");
}

// A selection holding an AppImage link keeps its figure (the link frees its own size), so the
// request, the receipt and the history record carry an estimate.
TEST_F(UninstallRouteTest, AnAppImageLinkKeepsTheEstimateOfTheSelectionAndOfTheReceipt) {
    // Far larger than a link, so counting the target instead of the link would make the sum below
    // come out wrong.
    data.writeFile("outside/Tool.AppImage", std::string(50000, 't'));
    home.makeDir("Applications");
    home.makeSymlink(data / "outside/Tool.AppImage", "Applications/Tool.AppImage");
    home.writeFile("Applications/Krita.AppImage", std::string(9000, 'k'));
    home.writeFile(".config/krita/settings", std::string(3000, 's'));
    const std::string link = home / "Applications/Tool.AppImage";

    const auto report = linuxPreview();
    // The link and Krita; Krita's settings folder is a leftover of Krita, not a third entry.
    ASSERT_EQ(report.entries.size(), 2u);
    // Builds the request with the page's own code, so the estimate is the one a real selection
    // would carry.
    const auto request = UninstallModel::uninstallRequest(report.entries);
    ASSERT_TRUE(request.estimatedBytes.bytes().has_value()) << "the link leaves the selection without a figure";
    // The sum of the link itself, Krita's file and its settings file. The 50000 bytes behind the
    // link aren't part of it, because they stay.
    EXPECT_EQ(*request.estimatedBytes.bytes(), sorvi::testing::allocatedBytes(link) +
                                                   sorvi::testing::allocatedBytes(home / "Applications/Krita.AppImage") +
                                                   sorvi::testing::allocatedBytes(home / ".config/krita/settings"));

    const auto result = pluginhost::testing::settle(trash("uninstall").moveToTrash(request));
    ASSERT_TRUE(result.ok());
    // The link, Krita's file and the settings folder, which goes as one item.
    EXPECT_EQ(result.value().succeededCount, 3);
    // The receipt and the one history event repeat the request's estimate unchanged, though the
    // files have moved by then and can't be measured again at their paths.
    EXPECT_EQ(result.value().estimatedBytesBefore, request.estimatedBytes);
    const auto events = history->load();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.back().estimatedBytesBefore, request.estimatedBytes);
    // There are two levels here: whether the event has an estimate of what was removed, and
    // whether that estimate has a number.
    ASSERT_TRUE(events.back().successfulEstimate.has_value());
    EXPECT_TRUE(events.back().successfulEstimate->bytes().has_value())
        << "the removed link leaves the record without a figure";
    EXPECT_EQ(sorvi::testing::readFileText(data / "outside/Tool.AppImage"), std::string(50000, 't'));
}

// A desktop entry the user linked into the applications folder goes as the link (what it leads
// to stays); an icon behind a linked icon folder stays, and the preview says why.
TEST_F(UninstallRouteTest, ALinkedEntryGoesAsTheLinkAndAnIconBehindALinkedFolderStays) {
    const std::string tool = home / "Applications/Tool.AppImage";
    home.writeFile("Applications/Tool.AppImage", "program");
    // The entry names the AppImage in `Exec`, which ties it to the application, and its icon by a
    // full path that runs through the linked folder.
    data.writeFile("outside/entries/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + tool +
                                                       "\nIcon=" + home / ".local/share/icons/linked/apps/tool.png\n");
    data.writeFile("outside/icons/apps/tool.png", "someone else's icon");
    home.makeDir(".local/share/applications");
    home.makeDir(".local/share/icons");
    // Two kinds of link: here the entry is itself the link, while in the next line a folder on the
    // icon's path is one. The first can be moved as a link; moving the icon would take a file from
    // outside the home.
    home.makeSymlink(data / "outside/entries/tool.desktop", ".local/share/applications/tool.desktop");
    home.makeSymlink(data / "outside/icons", ".local/share/icons/linked");
    const std::string entry = home / ".local/share/applications/tool.desktop";
    const std::string icon = home / ".local/share/icons/linked/apps/tool.png";

    const auto report = linuxPreview();
    ASSERT_EQ(report.entries.size(), 1u);
    const auto& app = report.entries.front();
    // The icon is missing from the leftovers, so it is never sent for removal; it is looked up
    // among the components below.
    EXPECT_EQ(app.leftoverPaths, (std::vector<std::string>{entry}));
    const auto kept = std::find_if(app.components.begin(), app.components.end(),
                                   [&](const apppreviews::AppLifecycleComponent& c) { return c.path == icon; });
    // A fatal check, since the lines after it read through the iterator.
    ASSERT_NE(kept, app.components.end());
    EXPECT_EQ(kept->keptReason, platform::KeptPartReason::ReachedThroughLink);
    EXPECT_EQ(kept->management, apppreviews::AppLifecycleManagement::Informational);
    // In ascending order, so the entry below `.local` comes before the file in `Applications`.
    EXPECT_EQ(app.targetPaths(), (std::vector<std::string>{entry, tool}));

    const auto result =
        pluginhost::testing::settle(trash("uninstall").moveToTrash(UninstallModel::uninstallRequest(report.entries)));
    ASSERT_TRUE(result.ok());
    const auto byPath = results(result.value());
    EXPECT_EQ(byPath.at(entry).first, cleanup::CleanupItemResult::Succeeded) << byPath.at(entry).second;
    EXPECT_EQ(byPath.at(tool).first, cleanup::CleanupItemResult::Succeeded) << byPath.at(tool).second;
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
    EXPECT_TRUE(fs::is_symlink(trashedFile("tool.desktop")));
    EXPECT_TRUE(fs::exists(data / "outside/entries/tool.desktop"));
    EXPECT_EQ(sorvi::testing::readFileText(data / "outside/icons/apps/tool.png"), "someone else's icon");
    // The whole content of the Trash is compared, so an icon that was moved as well would fail
    // here.
    EXPECT_EQ(trashed(), (std::set<std::string>{entry, tool}));
}

// An AppImage link the scan saw, deleted since and replaced by a folder of the user's files, a
// file, or a link that leads elsewhere, stays where it is with the reason "changed since scan",
// also when the replacement got the link's inode number. ext4 hands a freed number out again at
// once (it did so here when tried by hand); where the file system does not, the scan's record
// is given the new number, which comes to the same.
TEST_F(UninstallRouteTest, AnAppImageLinkReplacedSinceTheScanStaysWhateverTookItsInodeNumber) {
    data.writeFile("outside/Tool.AppImage", "the real program");
    home.makeDir("Applications");
    // The target of the third replacement, a link that leads to the person's own folder.
    home.makeDir("Documents");
    const std::string link = home / "Applications/Tool.AppImage";
    // Kept as functions, because each may only run after the link was scanned and deleted.
    const std::vector<std::pair<std::string, std::function<void()>>> replacements{
        {"a folder of the user's files", [&] { home.writeFile("Applications/Tool.AppImage/thesis.odt", "mine"); }},
        {"a file", [&] { home.writeFile("Applications/Tool.AppImage", "someone else's file"); }},
        {"a link that leads elsewhere", [&] { home.makeSymlink(home / "Documents", "Applications/Tool.AppImage"); }},
    };
    for (const auto& [name, replace] : replacements) {
        SCOPED_TRACE(name);
        home.makeSymlink(data / "outside/Tool.AppImage", "Applications/Tool.AppImage");
        // Taken before the link's status is read, so no change after that reading can seem older
        // than the scan.
        const scan::WalkStart start = scan::WalkStart::now();
        const auto status = platform::lstatPath(link);
        ASSERT_TRUE(status.ok());
        // Records the link as a scan would, with 0 bytes and the identity from `lstat`, which
        // describes the link and not the program behind it.
        const scan::ScanItem scanned = apppreviews::UninstallTargetSizing::scanItem(
            link, apppreviews::AllocatedSummary{0, true, scan::walkedIdentityOf(*status)}, std::nullopt,
            scan::DeletionRationale::UserSelected, start);
        ASSERT_TRUE(scanned.objectIdentity().has_value());
        // Removes the link only, and frees its inode number for whatever `replace` creates next.
        ASSERT_EQ(::unlink(link.c_str()), 0);
        replace();
        pluginkit::TrashRequest request = appsRequest({{link, {}}});
        // `appsRequest` ran after the replacement and so saw the new object; the record made
        // before has to take its place, or there would be no change to notice. It is given the
        // inode number now found at the path, so the number can't be what gives the replacement
        // away.
        request.knownItems = {std::make_shared<const scan::ScanItem>(cleanup::testsupport::withInodeOfObjectAt(scanned, link))};
        const auto result = pluginhost::testing::settle(trash("uninstall").moveToTrash(request));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(results(result.value()).at(link), std::pair(cleanup::CleanupItemResult::Skipped, std::string("changed since scan")));
        EXPECT_TRUE(fs::exists(fs::symlink_status(link)));
        // The receipt alone isn't enough: the Trash must be empty too, or the replacement might
        // have been moved all the same.
        EXPECT_TRUE(trashed().empty());
        // Clears the path for the next pass. `remove_all` doesn't follow links, so in the third
        // case the folder it leads to is left alone.
        fs::remove_all(link);
    }
    EXPECT_EQ(sorvi::testing::readFileText(data / "outside/Tool.AppImage"), "the real program");
}

// Gives `path` the access and modification times `old` records.
void takeTimes(const std::string& path, const struct stat& old) {
    // The system call expects the access time first and the modification time second. The change
    // time can't be set this way: the kernel moves it on with each such call, so a lookalike still
    // differs there.
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Reads a link itself, not its target. If the path can't be read, the failure is noted and the
// result is all zeros.
struct stat statusOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A leftover folder and a leftover file of an AppImage, sized by the scanning worker as the
// application sizes them, each replaced after the worker measured it and before the scan reads
// it, in every way another object comes under a path: deleted and written again with the same
// size and times; its folder swapped for another folder by two renames; a folder on its path
// swapped so; a file made a hard link to another file of the same size. The replacement (the
// person's notes, a file of theirs) stays where it is, out of the Trash; nothing replaced, both go.
TEST(UninstallWorkerRoadTest, ALeftoverReplacedAfterTheWorkerMeasuredItIsNeverRemoved) {
    const std::string settings = "[General]\ntheme=dark\n";
    // One way to put another object under a row. `prepare` runs before the scan and may be empty;
    // an empty `replace` marks the pass where nothing is swapped.
    struct Way {
        std::string name;
        std::string row;  // below the home
        // Before the scan: what will take the row's place (so its times are older than the scan).
        std::function<void(const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data)> prepare;
        std::function<void(const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data)> replace;
        // What lies at the row afterwards, of the replacement: path below the row (empty: the row) and content.
        std::pair<std::string, std::string> kept;
    };
    const std::string folderRow = ".config/tool";
    const std::string fileRow = ".local/share/applications/tool.desktop";
    // The text has the home's path in it, so its length differs from one temporary home to the
    // next.
    const auto entryOf = [](const std::string& home) {
        return "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + home + "/Applications/Tool.AppImage\" %U\n";
    };
    // As long as the real entry but filled with `#`: the size can't tell the two files apart,
    // while the content shows which of them survived.
    const auto othersEntry = [&](const sorvi::testing::TempDir& home) { return std::string(entryOf(home.path()).size(), '#'); };
    const std::vector<Way> ways{
        {"nothing replaced", folderRow, {}, {}, {}},
        {"a folder deleted and written again with the same size and times", folderRow, {},
         [&](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir&) {
             // Both times are read before the folder is deleted, since they are gone with it.
             const struct stat folder = statusOf(home / folderRow);
             const struct stat file = statusOf(home / folderRow + "/settings.ini");
             fs::remove_all(home / folderRow);
             home.writeFile(folderRow + "/settings.ini", settings);
             takeTimes(home / folderRow + "/settings.ini", file);
             // Comes last: creating the file gave the folder a new modification time, which this
             // sets back to the old one.
             takeTimes(home / folderRow, folder);
         },
         {"/settings.ini", settings}},
        {"a folder swapped for another by two renames", folderRow,
         [](const sorvi::testing::TempDir&, const sorvi::testing::TempDir& data) { data.writeFile("other-tool/notes.txt", "my notes"); },
         [&](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data) {
             // The other folder was written before the scan and is only renamed, so none of its
             // files is newer than the scan.
             sorvi::testing::swapFolderByTwoRenames(home / folderRow, data / "other-tool");
         },
         {"/notes.txt", "my notes"}},
        {"a folder on a folder's path swapped by two renames", folderRow,
         [](const sorvi::testing::TempDir&, const sorvi::testing::TempDir& data) {
             data.writeFile("other-config/tool/notes.txt", "my notes");
         },
         [](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data) {
             // Swaps the parent `.config`, so the row itself is never renamed; its path just leads
             // to another folder from now on.
             sorvi::testing::swapFolderByTwoRenames(home / ".config", data / "other-config");
         },
         {"/notes.txt", "my notes"}},
        {"a file deleted and written again with the same size and times", fileRow, {},
         [&](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir&) {
             (void)sorvi::testing::replaceWithLookalike(home / fileRow, othersEntry(home));
         },
         {"", {}}},
        {"a file's folder swapped by two renames", fileRow,
         [&](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data) {
             data.writeFile("other-applications/tool.desktop", othersEntry(home));
             // With the same size and the same times as the file it will replace, only its
             // identity is left to tell it apart.
             takeTimes(data / "other-applications/tool.desktop", statusOf(home / fileRow));
         },
         [](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data) {
             sorvi::testing::swapFolderByTwoRenames(home / ".local/share/applications", data / "other-applications");
         },
         {"", {}}},
        {"a folder on a file's path swapped by two renames", fileRow,
         [&](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data) {
             data.writeFile("other-share/applications/tool.desktop", othersEntry(home));
             takeTimes(data / "other-share/applications/tool.desktop", statusOf(home / fileRow));
         },
         [](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data) {
             // One level higher than the case before: the swapped folder is the parent of the one
             // that holds the file.
             sorvi::testing::swapFolderByTwoRenames(home / ".local/share", data / "other-share");
         },
         {"", {}}},
        {"a file made a hard link to another file of the same size", fileRow,
         [&](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data) {
             data.writeFile("mine.desktop", othersEntry(home));
             takeTimes(data / "mine.desktop", statusOf(home / fileRow));
         },
         [&](const sorvi::testing::TempDir& home, const sorvi::testing::TempDir& data) {
             // The row becomes a second name of the person's own file, which has the same size and
             // times as the entry that was measured.
             sorvi::testing::replaceWithHardLinkTo(home / fileRow, data / "mine.desktop");
         },
         {"", {}}},
    };
    // While this is in scope the sizes are measured by the worker program, so the test goes
    // through the same process boundary as the application.
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A new home and Trash for each way, so a swapped folder can't affect the next pass.
        pluginhost::testing::RouteTestHost host(features::registerUninstall);
        const sorvi::testing::TempDir& home = host.home;
        home.writeFile("Applications/Tool.AppImage", std::string(4096, 'e'));
        home.writeFile(folderRow + "/settings.ini", settings);
        home.writeFile(fileRow, entryOf(home.path()));
        // After the rows are written, because some ways copy the times of the file there, and
        // before the scan starts.
        if (way.prepare) way.prepare(home, host.data);

        const platform::UserFolders folders{home.path(), home / ".local/share", home / ".cache", home / ".config"};
        platform::LinuxApplicationFolders applications = platform::LinuxApplicationFolders::forUser(folders);
        applications.systemFlatpakApplications = {};
        applications.systemDesktopEntries = {};
        apppreviews::UninstallScanSetup setup{
            apppreviews::UninstallHomeLayout::linuxDesktop(folders).withLinuxApplications(applications)};
        setup.currentUserHome = home.path();
        setup.applicationsFolder = host.data / "no-system-applications";
        setup.systemApplicationFolders = {};
        bool measured = false;
        const auto sizer = apppreviews::UninstallTargetSizing::workerBatchSizer();
        // Wraps the real sizer to reach the gap the test is about: the worker has measured, the
        // replacement happens, and only then does the scan get the sizes.
        setup.batchSizer = [&](const auto& paths, const auto& cancellation, const auto& onProgress) {
            auto result = sizer(paths, cancellation, onProgress);
            // Remembers whether the worker really measured this row. Without that a row could be
            // kept for lack of a measurement, and the case would prove nothing.
            measured = result && result->contains(home / way.row);
            if (way.replace) way.replace(home, host.data);
            return result;
        };
        apppreviews::LocalUninstallPreview::invalidateCache();
        const apppreviews::UninstallPreviewReport report = apppreviews::LocalUninstallPreview::snapshot(setup, true, nullptr, {});
        // Cleared after the scan as well, so the report of this temporary home isn't left for
        // whoever asks next.
        apppreviews::LocalUninstallPreview::invalidateCache();
        ASSERT_TRUE(measured) << "the worker measured the row";
        ASSERT_EQ(report.entries.size(), 1u);
        // The row is still listed after its replacement, as something does lie at the path; so it
        // is sent for removal, and the refusal has to come from the route.
        ASSERT_EQ(report.entries[0].leftoverPaths, (std::vector<std::string>{home / folderRow, home / fileRow}));

        const auto result = pluginhost::testing::settle(
            host.trash("uninstall").moveToTrash(UninstallModel::uninstallRequest(report.entries)));
        ASSERT_TRUE(result.ok());
        const auto byPath = host.results(result.value());
        const auto trashedItems = host.environment.trash->list();
        ASSERT_TRUE(trashedItems.ok());
        std::set<std::string> trashed;
        for (const auto& item : trashedItems.value()) trashed.insert(item.originalPath);
        // The pass without a replacement shows that both rows do go when left alone, so the
        // refusals of the other passes come from the swap.
        if (!way.replace) {
            EXPECT_EQ(byPath.at(home / folderRow).first, cleanup::CleanupItemResult::Succeeded) << byPath.at(home / folderRow).second;
            EXPECT_EQ(byPath.at(home / fileRow).first, cleanup::CleanupItemResult::Succeeded) << byPath.at(home / fileRow).second;
            EXPECT_TRUE(trashed.contains(home / folderRow));
            EXPECT_TRUE(trashed.contains(home / fileRow));
            continue;
        }
        const std::string row = home / way.row;
        // Only the replaced row is checked: in some ways the other leftover is swapped along with
        // it, in others it isn't.
        EXPECT_EQ(byPath.at(row), std::pair(cleanup::CleanupItemResult::Skipped, std::string("changed since scan")));
        EXPECT_FALSE(trashed.contains(row));
        // An empty content in the table stands for the filler text, which can't be written there
        // because its length depends on the home.
        const std::string content = way.kept.second.empty() ? othersEntry(home) : way.kept.second;
        EXPECT_EQ(sorvi::testing::readFileText(row + way.kept.first), content);
    }
}

// An icon named through a link that leads out of the home is refused on the uninstall road and
// on the road of a request without a route alike; the file outside stays, the own file goes.
TEST_F(UninstallRouteTest, APathThatLeavesTheHomeThroughALinkIsRefusedOnEveryRoad) {
    data.writeFile("outside/apps/tool.png", "someone else's icon");
    data.writeFile("outside/cache/blob", "someone else's cache");
    home.writeFile("Applications/Tool.AppImage", "program");
    home.makeDir(".local/share/icons");
    // The whole `hicolor` folder is the link, so the icon's path looks like one inside the home
    // while the file lies in the data folder.
    home.makeSymlink(data / "outside", ".local/share/icons/hicolor");
    home.makeDir(".cache");
    home.makeSymlink(data / "outside/cache", ".cache/linked");
    const std::string app = home / "Applications/Tool.AppImage";
    const std::string icon = home / ".local/share/icons/hicolor/apps/tool.png";

    // The application and its icon are judged one by one: the icon is refused and the application
    // still goes.
    auto result = pluginhost::testing::settle(trash("uninstall").moveToTrash(appsRequest({{app, {icon}}})));
    ASSERT_TRUE(result.ok());
    auto byPath = results(result.value());
    EXPECT_EQ(byPath.at(app).first, cleanup::CleanupItemResult::Succeeded);
    EXPECT_EQ(byPath.at(icon).first, cleanup::CleanupItemResult::Skipped) << byPath.at(icon).second;
    EXPECT_EQ(sorvi::testing::readFileText(data / "outside/apps/tool.png"), "someone else's icon");

    // No route and no uninstall source, so this request takes the general road. The linked folder
    // is in the cache this time.
    pluginkit::TrashRequest plain;
    plain.paths = {home / ".cache/linked/blob"};
    plain.scope = cleanup::CleanupPlanScope::SmartClean;
    result = pluginhost::testing::settle(trash("smart-clean").moveToTrash(plain));
    ASSERT_TRUE(result.ok());
    byPath = results(result.value());
    // Only success is ruled out here, since refusing the file and failing on it both leave it
    // where it is.
    EXPECT_NE(byPath.at(home / ".cache/linked/blob").first, cleanup::CleanupItemResult::Succeeded);
    EXPECT_EQ(sorvi::testing::readFileText(data / "outside/cache/blob"), "someone else's cache");
    // Covers both requests: after the two of them the Trash holds the application's file and
    // nothing else.
    EXPECT_EQ(trashed(), std::set<std::string>{app});
}

// An AppImage named after every folder the desktop shares, uninstalled in one go, moves only its
// own file, entry and icons: never the shared folder its name matches. An AppImage whose folders
// are named with hyphens for its blanks, or lie in the state folder, takes them along.
TEST_F(UninstallRouteTest, AppImagesNamedAfterSharedFoldersTakeOnlyTheirOwnFiles) {
    // Pairs an AppImage's name with a shared file or folder that a loose comparison of names would
    // give to it, such as `Fonts-2.1-x86_64` once version and architecture are dropped, or `gtk`
    // and `gtk-3.0`.
    const std::vector<std::pair<std::string, std::string>> namedAfter{
        {"Fonts-2.1-x86_64", ".local/share/fonts"},   {"Icons", ".local/share/icons"},
        {"Applications", ".local/share/applications"}, {"Autostart", ".config/autostart"},
        {"Systemd", ".config/systemd"},               {"mime", ".local/share/mime"},
        {"gnupg", ".local/share/gnupg"},              {"ssh", ".config/ssh"},
        {"Documents", ".local/share/Documents"},      {"Themes", ".local/share/themes"},
        {"Sounds", ".local/share/sounds"},            {"environment.d", ".config/environment.d"},
        {"fontconfig", ".config/fontconfig"},         {"gtk", ".config/gtk-3.0"},
        {"dconf", ".config/dconf"},                   {"keyrings", ".local/share/keyrings"},
        {"Trash", ".local/share/Trash"},              {"flatpak", ".local/share/flatpak"},
        {"user-dirs", ".config/user-dirs.dirs"},      {"mimeapps", ".config/mimeapps.list"},
        {"thumbnails", ".cache/thumbnails"},          {"documents", ".config/Documents"},
        {"Session", ".config/session"},               {"Chromium", ".config/chromium-flags.conf"},
        {"Google Chrome", ".config/google-chrome"},   {"WirePlumber", ".local/state/wireplumber"}};
    // Gathers exactly what may end up in the Trash; it is compared as a whole after the run.
    std::set<std::string> own;
    for (const auto& [name, folder] : namedAfter) {
        home.writeFile("Applications/" + name + ".AppImage", "program " + name);
        own.insert(home / ("Applications/" + name + ".AppImage"));
        // The ending decides whether the shared path is written as a file or as a folder with a
        // file in it. `environment.d` has a dot too, but is a folder.
        if (folder.ends_with(".dirs") || folder.ends_with(".list") || folder.ends_with(".conf")) {
            home.writeFile(folder, "shared");
        } else {
            home.writeFile(folder + "/shared.txt", "shared");
        }
    }
    // The fonts AppImage's own integration: its entry and icon go with it.
    const std::string fonts = home / "Applications/Fonts-2.1-x86_64.AppImage";
    // `Exec` leads to the fonts AppImage, which makes the entry its own, and `Icon=fonts-app`
    // names the picture written next, so that one goes too although it lies in the shared icon
    // folder.
    home.writeFile(".local/share/applications/appimagekit_1-Fonts.desktop",
                   "[Desktop Entry]\nType=Application\nName=Fonts\nExec=" + fonts + "\nIcon=fonts-app\n");
    home.writeFile(".local/share/icons/hicolor/48x48/apps/fonts-app.png", "png");
    own.insert(home / ".local/share/applications/appimagekit_1-Fonts.desktop");
    own.insert(home / ".local/share/icons/hicolor/48x48/apps/fonts-app.png");
    // The counterpart to the shared names: `Pulse SMS` has to find `pulse-sms`, and `nvim` has one
    // folder for its settings and another for its state.
    for (const auto& [name, folders] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"Pulse SMS", {".config/pulse-sms"}}, {"nvim", {".config/nvim", ".local/state/nvim"}}}) {
        home.writeFile("Applications/" + name + ".AppImage", "program " + name);
        own.insert(home / ("Applications/" + name + ".AppImage"));
        for (const auto& folder : folders) {
            home.writeFile(folder + "/own.txt", "own");
            // The folder and not the file in it, because a leftover folder goes to the Trash as
            // one item.
            own.insert(home / folder);
        }
    }

    const auto report = linuxPreview();
    // The 26 names above and the two after them, so 28 entries: none of the shared folders turns
    // into an entry of its own.
    ASSERT_EQ(report.entries.size(), namedAfter.size() + 2);
    for (const auto& entry : report.entries) {
        for (const auto& [name, folder] : namedAfter) {
            for (const auto& leftover : entry.leftoverPaths) {
                // Asks whether the leftover is the shared folder or a folder above it. A file
                // inside a shared folder is allowed, as the fonts icon needs.
                EXPECT_FALSE(platform::isWithin(home / folder, leftover)) << entry.name << " takes " << leftover;
            }
        }
    }

    const auto result = pluginhost::testing::settle(
        trash("uninstall").moveToTrash(UninstallModel::uninstallRequest(report.entries)));
    ASSERT_TRUE(result.ok());
    // Nothing was held back at this stage, so the shared folders stayed because they were never
    // asked for, not because the route refused them.
    EXPECT_EQ(result.value().failedCount + result.value().skippedCount, 0);
    EXPECT_EQ(trashed(), own);
    // The shared paths are looked for on the disk as well, even though the Trash holds just what
    // it should.
    for (const auto& [name, folder] : namedAfter) EXPECT_TRUE(fs::exists(home / folder)) << folder;
}

TEST_F(UninstallRouteTest, AFlatpakIsUninstalledByFlatpakOnceAndItsDataGoesToTheTrash) {
    const std::string app = home / ".local/share/flatpak/app/org.gnome.Maps";
    const std::string runtime = home / ".local/share/flatpak/runtime/org.gnome.Platform";
    const std::string container = home / ".var/app/org.gnome.Maps";
    home.writeFile(".local/share/flatpak/app/org.gnome.Maps/current/files/bin/maps", "program");
    home.writeFile(".local/share/flatpak/runtime/org.gnome.Platform/files/lib", "runtime");
    home.writeFile(".var/app/org.gnome.Maps/config/maps.conf", "settings");

    // Sent as bare paths, with the data folder ahead of its application and no `UninstallRemoval`,
    // so the route has to recognise the application by its place below the installation.
    const auto result = pluginhost::testing::settle(trash("uninstall").moveToTrash(request({container, app, runtime})));
    ASSERT_TRUE(result.ok());
    const auto byPath = results(result.value());
    // Success here means that the script ended with status 0: it deletes nothing, so the folder
    // itself isn't checked.
    EXPECT_EQ(byPath.at(app).first, cleanup::CleanupItemResult::Succeeded);
    EXPECT_EQ(byPath.at(container).first, cleanup::CleanupItemResult::Succeeded);
    // The installation is never taken apart file by file.
    EXPECT_EQ(byPath.at(runtime).first, cleanup::CleanupItemResult::Skipped);
    EXPECT_TRUE(fs::exists(runtime));
    // One line for three paths: Flatpak was called for the application alone, not for the data
    // folder or the runtime.
    EXPECT_EQ(sorvi::testing::readFileText(calls), "uninstall --user --noninteractive org.gnome.Maps\n");
    EXPECT_FALSE(fs::exists(container));
    // The data moved with its content, so the settings can be taken back from the Trash, unlike
    // the application.
    EXPECT_EQ(sorvi::testing::readFileText(trashedFile("org.gnome.Maps") + "/config/maps.conf"), "settings");
    // The whole request makes one event, although part of it went through Flatpak and part through
    // the Trash.
    EXPECT_EQ(history->load().size(), 1u);
}

}  // namespace
}  // namespace sorvi::uninstall
