#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app-previews/UninstallPreview.h"
#include "core/app-previews/tests/LinuxDesktopFixture.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanItem.h"
#include "platform/LinuxApplications.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::allocatedBytes;

void useUninstallLanguage(scan::AppLanguagePreference preference) {
    scan::AppLocalization::setStandardSources(
        {[preference] { return preference; }, [] { return std::vector<std::string>{"en-US"}; }});
}

std::map<std::string, const UninstallPreviewEntry*> entriesByName(const UninstallPreviewReport& report) {
    std::map<std::string, const UninstallPreviewEntry*> out;
    for (const auto& entry : report.entries) out[entry.name] = &entry;
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

class LinuxUninstallPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        useUninstallLanguage(scan::AppLanguagePreference::English);
        LocalUninstallPreview::invalidateCache();
    }
    void TearDown() override { LocalUninstallPreview::invalidateCache(); }

    testing::LinuxDesktopFixture fx;
};

TEST_F(LinuxUninstallPreviewTest, ListsTheUsersAppImagesAndFlatpaksWithTheirLeftovers) {
    const UninstallPreviewReport report = LocalUninstallPreview::snapshot(fx.setup(), false, nullptr, {});
    const auto byName = entriesByName(report);

    std::vector<std::string> applications;
    std::vector<std::string> orphans;
    for (const auto& entry : report.entries) (entry.isOrphanLeftover ? orphans : applications).push_back(entry.name);
    EXPECT_EQ(applications, (std::vector<std::string>{"Editor", "Krita", "Maps", "Obsidian", "Tool", "Viewer", "x"}));
    // Only the data folder of the removed Flatpak is an orphan; the system Flatpak's is owned.
    // Named by the Flatpak id exactly as written (ids are case-sensitive).
    EXPECT_EQ(orphans, (std::vector<std::string>{"com.example.Removed"}));
    ASSERT_EQ(byName.at("com.example.Removed")->leftoverPaths, (std::vector<std::string>{fx.removedData}));
    EXPECT_EQ(byName.at("com.example.Removed")->bundleID, "com.example.Removed");
    for (const auto& entry : report.entries) {
        for (const auto& item : entry.scanItems) {
            EXPECT_NE(item.path(), fx.viewerData) << entry.name;
            EXPECT_EQ(item.path().find("evil"), std::string::npos) << entry.name;
            EXPECT_EQ(item.path().find("notes.txt"), std::string::npos) << entry.name;
        }
    }

    const auto* obsidian = byName.at("Obsidian");
    EXPECT_EQ(obsidian->path, fx.obsidian);
    EXPECT_EQ(obsidian->bundleID, "md.obsidian.Obsidian");
    EXPECT_EQ(sorted(obsidian->leftoverPaths),
              sorted({fx.dir / "home/.config/obsidian", fx.obsidianEntry, fx.obsidianIcon}));
    EXPECT_EQ(obsidian->appSizeBytes, allocatedBytes(fx.obsidian));
    EXPECT_EQ(obsidian->source, "User Apps · 3 leftovers");

    EXPECT_EQ(byName.at("Krita")->bundleID, std::nullopt);
    EXPECT_TRUE(byName.at("Krita")->leftoverPaths.empty());
    EXPECT_EQ(byName.at("Tool")->path, fx.tool);
    // A link is listed as itself, can be chosen, and is sized as the link: never its target's
    // size (the uninstall route moves the link itself; its item offers nothing it leads to).
    const auto* link = byName.at("x");
    EXPECT_EQ(link->path, fx.link);
    EXPECT_TRUE(link->selectableByDefault());
    ASSERT_EQ(link->scanItems.size(), 1u);
    EXPECT_EQ(link->scanItems.front().kind(), scan::ScanItemKind::SymbolicLink);
    EXPECT_FALSE(link->scanItems.front().deletionDisposition().allowedReason().has_value());
    EXPECT_LT(link->appSizeBytes.value_or(-1), allocatedBytes(fx.outside));
    // What removing the link frees is its own size: the figure of a selection holding it stays
    // known, for the link alone and together with another application.
    EXPECT_EQ(link->capacity().reclaimable, scan::AggregateReclaimable::exact(allocatedBytes(fx.link)));
    const auto both = report.capacity({fx.link, fx.krita}).reclaimable;
    ASSERT_TRUE(both.bytes().has_value());
    EXPECT_EQ(*both.bytes(), allocatedBytes(fx.link) + allocatedBytes(fx.krita));

    const auto* maps = byName.at("Maps");
    EXPECT_EQ(maps->path, fx.maps);
    EXPECT_EQ(maps->bundleID, "org.gnome.Maps");
    EXPECT_EQ(maps->leftoverPaths, (std::vector<std::string>{fx.mapsData}));
    const std::string deploy = fx.maps + "/x86_64/stable/0a1b2c";
    EXPECT_EQ(maps->appSizeBytes, allocatedBytes(deploy + "/files/bin/program") +
                                      allocatedBytes(deploy + "/export/share/applications/org.gnome.Maps.desktop"));
    ASSERT_GE(maps->components.size(), 2u);
    EXPECT_EQ(maps->components[1].kind, AppLifecycleKind::Container);
    EXPECT_TRUE(maps->scanItems.front().deletionDisposition().allowedReason().has_value());
    EXPECT_TRUE(maps->lastOpened.has_value());
    EXPECT_TRUE(byName.at("Editor")->leftoverPaths.empty());

    // The system-wide Flatpak is listed for review only: a system app whose one item is refused.
    const auto* viewer = byName.at("Viewer");
    EXPECT_EQ(viewer->path, fx.system + "/flatpak/app/org.system.Viewer");
    EXPECT_TRUE(viewer->isSystemApp);
    EXPECT_EQ(viewer->source, "System App · 1 leftover");
    ASSERT_EQ(viewer->scanItems.size(), 1u);
    EXPECT_FALSE(viewer->scanItems.front().deletionDisposition().allowedReason().has_value());
    EXPECT_TRUE(viewer->loginItems.empty());
}

TEST(UninstallHomeLayoutTest, FlatpaksSystemFolderFollowsItsOwnOverride) {
    const auto layout = [](std::map<std::string, std::string> values) {
        values.emplace("HOME", "/home/tester");
        return UninstallHomeLayout::forThisMachine([values](std::string_view name) -> std::optional<std::string> {
            const auto found = values.find(std::string(name));
            return found == values.end() ? std::nullopt : std::optional(found->second);
        });
    };
    const auto standard = layout({});
    ASSERT_TRUE(standard.ok());
    EXPECT_EQ(standard->linuxApplications()->systemFlatpakApplications, (std::vector<std::string>{"/var/lib/flatpak/app"}));
    const auto moved = layout({{"FLATPAK_SYSTEM_DIR", "/srv/flatpak/"}});
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->linuxApplications()->systemFlatpakApplications, (std::vector<std::string>{"/srv/flatpak/app"}));
    const auto relative = layout({{"FLATPAK_SYSTEM_DIR", "flatpak"}});
    ASSERT_TRUE(relative.ok());
    EXPECT_EQ(relative->linuxApplications()->systemFlatpakApplications, (std::vector<std::string>{"/var/lib/flatpak/app"}));
}

TEST_F(LinuxUninstallPreviewTest, NamesFlatpaksInChineseAndRefusesThemWithoutFlatpak) {
    useUninstallLanguage(scan::AppLanguagePreference::Chinese);
    const UninstallPreviewReport report = LocalUninstallPreview::snapshot(fx.setup(false), false, nullptr, {});
    const auto byName = entriesByName(report);
    ASSERT_TRUE(byName.contains("地图"));
    const auto* maps = byName.at("地图");
    EXPECT_EQ(maps->source, "用户应用 · 1 项残留");
    // Without the command the application cannot be removed here, and its data folder goes only
    // with it: the entry is shown, never offered.
    EXPECT_FALSE(maps->canUninstall);
    EXPECT_FALSE(maps->selectableByDefault());
    ASSERT_EQ(maps->scanItems.size(), 1u);
    EXPECT_FALSE(maps->scanItems[0].deletionDisposition().allowedReason().has_value());
    EXPECT_EQ(maps->leftoverPaths, (std::vector<std::string>{fx.mapsData}));
    // An entry without a Chinese name keeps its own.
    EXPECT_TRUE(byName.contains("Editor"));
}

TEST_F(LinuxUninstallPreviewTest, FindsOnlyValidFlatpaksAndTheIntegrationEntriesOfEachAppImage) {
    platform::LinuxApplicationFolders folders = *fx.layout().linuxApplications();
    const auto apps = platform::discoverLinuxApplications(folders, "");
    std::vector<std::string> listed;
    std::vector<std::string> owners;
    for (const auto& app : apps) (app.isListed() ? listed : owners).push_back(app.path);
    EXPECT_EQ(listed, (std::vector<std::string>{fx.krita, fx.obsidian, fx.link, fx.tool, fx.editor, fx.maps}));
    EXPECT_EQ(owners, (std::vector<std::string>{fx.system + "/flatpak/app/org.system.Viewer",
                                                fx.system + "/applications/firefox-esr.desktop"}));
    EXPECT_EQ(apps.back().identifier, "firefox-esr");
    EXPECT_EQ(apps.back().name, "Firefox ESR");
    EXPECT_EQ(apps[1].components, (std::vector<std::string>{fx.obsidianEntry, fx.obsidianIcon}));

    // A user Flatpak with the id of a system one owns it alone; the system copy is not an owner.
    fx.flatpak("home/.local/share/flatpak/app", "org.system.Viewer", "[Desktop Entry]\nName=Mine\n", 10);
    const auto again = platform::discoverLinuxApplications(folders, "");
    const auto viewers = std::count_if(again.begin(), again.end(), [](const platform::LinuxApplication& app) {
        return app.identifier == "org.system.Viewer";
    });
    EXPECT_EQ(viewers, 1);
}

// An entry, an icon or a leftover reached through a linked folder below the home may be anyone's
// file anywhere: it never goes with an application. An entry or an icon that is itself a link in
// the application's own folders is the application's: it goes as the link. What stays is shown
// with its reason.
TEST_F(LinuxUninstallPreviewTest, WhatALinkedFolderHoldsStaysWithItsReasonAndALinkedPartGoesAsTheLink) {
    fx.dir.writeFile("outside/icons/apps/tool.png", "someone else's icon");
    fx.dir.writeFile("outside/icons/apps/krita.png", "someone else's krita icon");
    fx.dir.writeFile("outside/obsidian.svg", "someone else's svg");
    fx.dir.writeFile("outside/cache/krita/tiles.db", std::string(4000, 'c'));
    fx.dir.makeSymlink(fx.dir / "outside/icons", "home/.local/share/icons/linked");
    fx.dir.makeSymlink(fx.dir / "outside/obsidian.svg", "home/.local/share/icons/hicolor/256x256/apps/obsidian.svg");
    fx.dir.makeSymlink(fx.dir / "outside/cache", "home/.cache");
    fx.dir.writeFile("home/.local/share/applications/tool.desktop",
                     "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + fx.tool + "\nIcon=" + fx.data +
                         "/icons/linked/apps/tool.png\n");
    fx.dir.writeFile("outside/entries/krita.desktop",
                     "[Desktop Entry]\nType=Application\nName=Krita\nExec=" + fx.krita + "\nIcon=krita\n");
    fx.dir.makeSymlink(fx.dir / "outside/entries/krita.desktop", "home/.local/share/applications/krita.desktop");

    const UninstallPreviewReport report = LocalUninstallPreview::snapshot(fx.setup(), false, nullptr, {});
    const auto byName = entriesByName(report);
    const auto keptParts = [](const UninstallPreviewEntry& entry) {
        std::vector<std::pair<std::string, platform::KeptPartReason>> out;
        for (const auto& component : entry.components) {
            if (!component.keptReason) continue;
            EXPECT_EQ(component.management, AppLifecycleManagement::Informational) << component.path;
            out.emplace_back(component.path, *component.keptReason);
        }
        return out;
    };
    using KeptParts = std::vector<std::pair<std::string, platform::KeptPartReason>>;
    const auto throughLink = platform::KeptPartReason::ReachedThroughLink;
    EXPECT_EQ(byName.at("Tool")->leftoverPaths, (std::vector<std::string>{fx.data + "/applications/tool.desktop"}));
    EXPECT_EQ(keptParts(*byName.at("Tool")),
              (KeptParts{{fx.data + "/icons/linked/apps/tool.png", throughLink}}));
    EXPECT_EQ(sorted(byName.at("Obsidian")->leftoverPaths),
              sorted({fx.dir / "home/.config/obsidian", fx.obsidianEntry, fx.obsidianIcon,
                      fx.data + "/icons/hicolor/256x256/apps/obsidian.svg"}));
    const auto* krita = byName.at("Krita");
    EXPECT_EQ(krita->leftoverPaths, (std::vector<std::string>{fx.data + "/applications/krita.desktop"}));
    EXPECT_EQ(keptParts(*krita),
              (KeptParts{{fx.data + "/icons/linked/apps/krita.png", throughLink}}));
    // The linked entry counts its own size: the entry's figure stays known.
    EXPECT_TRUE(krita->capacity().reclaimable.bytes().has_value());
    for (const auto& entry : report.entries) {
        for (const auto& item : entry.scanItems) {
            EXPECT_EQ(item.path().find("/.cache/"), std::string::npos) << entry.name;
            EXPECT_EQ(item.path().find("/linked/"), std::string::npos) << entry.name;
            EXPECT_EQ(item.path().find("/outside/"), std::string::npos) << entry.name;
        }
    }
}

// AppImages named like a browser, a shell, a desktop component or a part of another program's
// name: each row lists its own leftovers and autostart entries alone. A browser's profile and
// flags file, a shell's start-up files and history and the desktop's folders (KDE's saved
// sessions among them) are nobody's leftovers; an application whose folder only begins like one
// of them ("Plasmatic") keeps its own, found however the words of its name are joined ("Pulse
// SMS") and in the state folder too.
TEST(LinuxUninstallPreviewLeftoversTest, EachAppImageRowHoldsOnlyItsOwnLeftoversAndAutostartEntries) {
    useUninstallLanguage(scan::AppLanguagePreference::English);
    LocalUninstallPreview::invalidateCache();
    const sorvi::testing::TempDir dir;
    const std::string home = dir / "home";
    for (const char* name : {"App", "Chromium", "fish", "Session", "Sessions", "Nautilus", "Zeitgeist", "Plasmatic",
                             "Obsidian-1.5.3", "env", "sh", "Pulse SMS", "nvim"}) {
        dir.writeFile("home/Applications/" + std::string(name) + ".AppImage", std::string(1000, 'a'));
    }
    for (const char* file : {".config/chromium/Default/Login Data", ".config/fish/config.fish",
                             ".local/share/fish/fish_history", ".local/share/session_migration-ubuntu/done",
                             ".cache/sessions/xfce4-session-host:0", ".local/share/nautilus/tags/db",
                             ".local/share/zeitgeist/activity.sqlite", ".config/plasmatic/settings.json",
                             ".config/obsidian/obsidian.json", ".config/app/settings.ini",
                             ".config/session/konsole_1a2b", ".config/chromium-flags.conf",
                             ".config/pulse-sms/prefs.json", ".config/nvim/init.lua",
                             ".local/state/nvim/shada/main.shada", ".local/state/wireplumber/x"}) {
        dir.writeFile("home/" + std::string(file), "x");
    }
    dir.writeFile("home/.config/autostart/obsidian.desktop",
                  "[Desktop Entry]\nType=Application\nExec=\"" + home + "/Applications/Obsidian-1.5.3.AppImage\" %U\n");
    // The integration entry of App, which starts it through env, goes with it.
    dir.writeFile("home/.local/share/applications/app-integration.desktop",
                  "[Desktop Entry]\nType=Application\nName=App\nExec=env APP=1 " + home + "/Applications/App.AppImage %U\n");
    dir.writeFile("home/.config/autostart/app-helper.desktop",
                  "[Desktop Entry]\nType=Application\nExec=env APP=1 " + home + "/Applications/App.AppImage --tray\n");
    dir.writeFile("home/.config/autostart/plasmatic-autostart.desktop",
                  "[Desktop Entry]\nType=Application\nExec=sh -c \"exec '" + home +
                      "/Applications/Plasmatic.AppImage' --hidden\"\n");
    platform::UserFolders folders{home, home + "/.local/share", home + "/.cache", home + "/.config"};
    platform::LinuxApplicationFolders applications = platform::LinuxApplicationFolders::forUser(folders);
    applications.systemFlatpakApplications = {};
    applications.systemDesktopEntries = {};
    UninstallScanSetup s{UninstallHomeLayout::linuxDesktop(folders).withLinuxApplications(applications)};
    s.currentUserHome = folders.home;
    s.applicationsFolder = dir / "Applications";
    s.systemApplicationFolders = {};
    const UninstallPreviewReport report = LocalUninstallPreview::snapshot(s, false, nullptr, {});
    LocalUninstallPreview::invalidateCache();

    const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> expected = {
        {"App", {{home + "/.config/app", home + "/.local/share/applications/app-integration.desktop"}, {"app-helper"}}},
        {"Chromium", {{}, {}}},
        {"fish", {{}, {}}},
        {"Session", {{}, {}}},
        {"Sessions", {{}, {}}},
        {"Nautilus", {{}, {}}},
        {"Zeitgeist", {{}, {}}},
        {"Plasmatic", {{home + "/.config/plasmatic"}, {"plasmatic-autostart"}}},
        {"env", {{}, {}}},
        {"sh", {{}, {}}},
        {"Obsidian", {{home + "/.config/obsidian"}, {"obsidian"}}},
        {"Pulse SMS", {{home + "/.config/pulse-sms"}, {}}},
        {"nvim", {{home + "/.config/nvim", home + "/.local/state/nvim"}, {}}},
    };
    ASSERT_EQ(report.entries.size(), expected.size());
    for (const auto& entry : report.entries) {
        const auto found = expected.find(entry.name);
        ASSERT_NE(found, expected.end()) << entry.name;
        std::vector<std::string> agents;
        for (const auto& item : entry.loginItems) agents.push_back(item.label);
        EXPECT_EQ(entry.leftoverPaths, found->second.first) << entry.name;
        EXPECT_EQ(agents, found->second.second) << entry.name;
    }
    // The state folder is the application's saved state.
    const auto nvim = entriesByName(report).at("nvim");
    const auto state =
        std::find_if(nvim->components.begin(), nvim->components.end(),
                     [&](const AppLifecycleComponent& c) { return c.path == home + "/.local/state/nvim"; });
    ASSERT_NE(state, nvim->components.end());
    EXPECT_EQ(state->kind, AppLifecycleKind::SavedState);
}

}  // namespace
}  // namespace sorvi::apppreviews
