/*
 * Builds a small Linux home on disk when constructed and hands tests the layout and scan setup
 * that point at it. The path members name what the constructor body writes, so a test can compare
 * results with them directly. userFolders feeds layout, and layout feeds setup; each call makes a
 * fresh value, which a test may change without touching the fixture. Files may also be added
 * through dir or flatpak after construction, as long as that happens before the scan.
 */
#pragma once

#include <string>
#include <string_view>

#include "core/app-previews/UninstallHomeLayout.h"
#include "core/app-previews/UninstallPreview.h"
#include "platform/LinuxApplications.h"
#include "platform/Paths.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews::testing {

// A generated Linux desktop home in one temporary folder, with the system folders beside it:
//  - ~/Applications: Obsidian-1.5.3.AppImage (with the desktop entry and icon its integration
//    wrote), Krita-5.2.2-x86_64.appimage, notes.txt (no AppImage) and x.AppImage, a link to a
//    file outside the home; ~/.local/bin/Tool_v2.0.AppImage;
//  - per-user Flatpaks org.gnome.Maps (named "Maps", "地图" in Chinese) and com.example.Editor,
//    and a folder "-org.evil.App" that is no valid Flatpak id, with a planted entry;
//  - a system Flatpak org.system.Viewer and a system desktop entry;
//  - ~/.var/app data folders of org.gnome.Maps, org.system.Viewer and com.example.Removed (gone).
struct LinuxDesktopFixture {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // paths below are computed from it.
    sorvi::testing::TempDir dir{"sorvi-linux-desktop"};
    std::string home = dir / "home";
    std::string data = dir / "home/.local/share";
    std::string system = dir / "system";
    // Lies beside the home and not in it, so a scan of the home can reach it only by following the
    // link.
    std::string outside = dir / "outside/x.AppImage";

    std::string obsidian = dir / "home/Applications/Obsidian-1.5.3.AppImage";
    std::string krita = dir / "home/Applications/Krita-5.2.2-x86_64.appimage";
    std::string link = dir / "home/Applications/x.AppImage";
    std::string tool = dir / "home/.local/bin/Tool_v2.0.AppImage";
    std::string obsidianEntry = dir / "home/.local/share/applications/appimagekit_5f2c-md.obsidian.Obsidian.desktop";
    std::string obsidianIcon = dir / "home/.local/share/icons/hicolor/256x256/apps/obsidian.png";
    std::string maps = dir / "home/.local/share/flatpak/app/org.gnome.Maps";
    std::string editor = dir / "home/.local/share/flatpak/app/com.example.Editor";
    std::string evil = dir / "home/.local/share/flatpak/app/-org.evil.App";
    std::string mapsData = dir / "home/.var/app/org.gnome.Maps";
    std::string viewerData = dir / "home/.var/app/org.system.Viewer";
    std::string removedData = dir / "home/.var/app/com.example.Removed";

    explicit LinuxDesktopFixture(bool withConfigLeftover = true) {
        dir.writeFile("home/Applications/Obsidian-1.5.3.AppImage", std::string(20000, 'o'));
        dir.writeFile("home/Applications/Krita-5.2.2-x86_64.appimage", std::string(30000, 'k'));
        dir.writeFile("home/Applications/notes.txt", "not an application");
        // The target is large enough that a link wrongly sized as its target would show in the
        // figures.
        dir.writeFile("outside/x.AppImage", std::string(5000, 'x'));
        dir.makeSymlink(outside, "home/Applications/x.AppImage");
        dir.writeFile("home/.local/bin/Tool_v2.0.AppImage", std::string(7000, 't'));
        // Three things tie this entry to the AppImage: Exec holds its full path, in quotes, Icon
        // names the obsidian.png written below, and the end of the file name carries the
        // identifier md.obsidian.Obsidian.
        dir.writeFile("home/.local/share/applications/appimagekit_5f2c-md.obsidian.Obsidian.desktop",
                      "[Desktop Entry]\nType=Application\nName=Obsidian\nExec=\"" + obsidian +
                          "\" %U\nIcon=obsidian\nX-AppImage-Version=1.5.3\n");
        // This entry and its icon belong to a program outside the home. They sit in the same
        // folders as Obsidian's parts, so a search that took whole folders would wrongly pick them
        // up.
        dir.writeFile("home/.local/share/applications/other.desktop",
                      "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\nIcon=other\n");
        dir.writeFile("home/.local/share/icons/hicolor/256x256/apps/obsidian.png", "png");
        dir.writeFile("home/.local/share/icons/hicolor/256x256/apps/other.png", "png");
        // Found by name alone, since no entry points to it. Without it, Obsidian is left with its
        // desktop entry and icon.
        if (withConfigLeftover) dir.writeFile("home/.config/obsidian/settings.json", std::string(3000, 's'));

        flatpak("home/.local/share/flatpak/app", "org.gnome.Maps",
                "[Desktop Entry]\nName=Maps\nName[zh_CN]=地图\nExec=/app/bin/gnome-maps\n", 40000);
        flatpak("home/.local/share/flatpak/app", "com.example.Editor", "[Desktop Entry]\nName=Editor\nExec=editor\n",
                15000);
        // Gets the same tree as a valid Flatpak, so only the id can rule it out.
        flatpak("home/.local/share/flatpak/app", "-org.evil.App",
                "[Desktop Entry]\nName=Evil\nX-Flatpak=../../evil\nExec=evil\n", 100);
        flatpak("system/flatpak/app", "org.system.Viewer", "[Desktop Entry]\nName=Viewer\nExec=viewer\n", 9000);
        dir.writeFile("system/applications/firefox-esr.desktop", "[Desktop Entry]\nName=Firefox ESR\nExec=firefox-esr\n");

        dir.writeFile("home/.var/app/org.gnome.Maps/data/tiles.db", std::string(12000, 'm'));
        // Its owner is installed system-wide, not in the home. A search that knew only the user's
        // Flatpaks would take this folder for an orphan, like the one of com.example.Removed.
        dir.writeFile("home/.var/app/org.system.Viewer/config/viewer.conf", "v");
        dir.writeFile("home/.var/app/com.example.Removed/cache/old.bin", std::string(6000, 'r'));
    }

    // A Flatpak as an installation lays it out: the deployed version in
    // "<id>/x86_64/stable/<commit>", reached through the links "current" and "active".
    void flatpak(std::string_view apps, std::string_view id, std::string_view exportedEntry, std::size_t bytes) const {
        const std::string base = std::string(apps) + "/" + std::string(id);
        const std::string deploy = base + "/x86_64/stable/0a1b2c";
        dir.writeFile(deploy + "/files/bin/program", std::string(bytes, 'f'));
        dir.writeFile(deploy + "/export/share/applications/" + std::string(id) + ".desktop", exportedEntry);
        // Link targets are relative to the folder holding the link: "current" leads to
        // x86_64/stable, and "active" in there leads to 0a1b2c, so <id>/current/active ends at the
        // deployed version.
        dir.makeSymlink("x86_64/stable", base + "/current");
        dir.makeSymlink("0a1b2c", base + "/x86_64/stable/active");
    }

    // The constructor writes nothing to .cache, which leaves a test free to put a link in its
    // place.
    [[nodiscard]] platform::UserFolders userFolders() const {
        return {home, data, dir / "home/.cache", dir / "home/.config"};
    }

    [[nodiscard]] UninstallHomeLayout layout() const {
        platform::LinuxApplicationFolders folders = platform::LinuxApplicationFolders::forUser(userFolders());
        // forUser also fills in system folders. They are replaced so that applications installed
        // on the machine running the tests stay out of the results.
        folders.systemFlatpakApplications = {system + "/flatpak/app"};
        // The second folder is not created by the fixture, so discovery also has to cope with a
        // missing one.
        folders.systemDesktopEntries = {system + "/applications", system + "/local-applications"};
        return UninstallHomeLayout::linuxDesktop(userFolders()).withLinuxApplications(std::move(folders));
    }

    // Passing false stands for a machine without the flatpak command: the user's Flatpaks are
    // still listed, but not offered for removal.
    [[nodiscard]] UninstallScanSetup setup(bool canUninstallFlatpaks = true) const {
        UninstallScanSetup s{layout()};
        s.currentUserHome = home;
        // Points into the temporary folder, and the list after it is emptied, again to keep the
        // real machine's applications out.
        s.applicationsFolder = system + "/Applications";
        s.systemApplicationFolders = {};
        s.canUninstallFlatpaks = canUninstallFlatpaks;
        return s;
    }
};

}  // namespace sorvi::apppreviews::testing
