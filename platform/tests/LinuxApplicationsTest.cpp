/*
 * Checks the rules that recognise Linux applications from text alone: the display name of an
 * AppImage, the form of a Flatpak ID, and the kind of file a path stands for. The cases are tables
 * of strings, so nothing has to exist on disk.
 */
#include "platform/LinuxApplications.h"

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

TEST(LinuxApplicationsTest, NamesAnAppImageWithoutVersionAndArchitecture) {
    // Architecture and version are cut from the end, so `Krita-5.2.2-x86_64` becomes `Krita`,
    // while hyphens within the name stay. A name that is nothing but a version, such as `1.0`, is
    // kept, so the result is not empty.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Obsidian-1.5.3.AppImage", "Obsidian"},
        {"Krita-5.2.2-x86_64.appimage", "Krita"},
        {"Tool_v2.0.AppImage", "Tool"},
        {"Some-App-x86_64.APPIMAGE", "Some-App"},
        {"balenaEtcher-1.18.11-x64.AppImage", "balenaEtcher"},
        {"app_aarch64.AppImage", "app"},
        {"Cura.AppImage", "Cura"},
        {"3D-Viewer-1.0.AppImage", "3D-Viewer"},
        {"1.0.AppImage", "1.0"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(appImageDisplayName(file), name) << file;
    EXPECT_TRUE(isAppImageFileName("a.appImage"));
    EXPECT_FALSE(isAppImageFileName(".AppImage"));
    EXPECT_FALSE(isAppImageFileName("a.AppImage.zsync"));
}

TEST(LinuxApplicationsTest, AcceptsOnlyFlatpakApplicationIds) {
    for (const std::string_view id : {"org.gnome.Maps", "com.example.My_App", "org.example.app-beta", "io.x.Y2"}) {
        EXPECT_TRUE(isFlatpakApplicationId(id)) << id;
    }
    // An ID needs at least three non-empty parts separated by dots. No part may start with a digit
    // or a hyphen, and a hyphen is allowed only in the last part. Slashes and whitespace are
    // refused, even a single trailing newline.
    for (const std::string_view id :
         {"", "org.gnome", "-org.gnome.Maps", "org..gnome.Maps", "org.gnome.Maps.", ".org.gnome.Maps", "org/gnome.Maps.x",
          "../../etc.passwd.x", "org.1gnome.Maps", "org.gno-me.Maps", "org.gnome.-Maps", "org.gnome.Ma ps",
          "org.gnome.Maps\n"}) {
        EXPECT_FALSE(isFlatpakApplicationId(id)) << id;
    }
    // The prefix `a.b.` takes 4 characters, so these are 256 and 255 long: 255 is the longest ID
    // accepted.
    EXPECT_FALSE(isFlatpakApplicationId("a.b." + std::string(252, 'c')));
    EXPECT_TRUE(isFlatpakApplicationId("a.b." + std::string(251, 'c')));
}

TEST(LinuxApplicationsTest, TellsAnApplicationsFilesByTheirPlace) {
    using Kind = LinuxApplicationFileKind;
    // Place and name must both fit. A `.desktop` file counts under `share/applications` but not
    // under `autostart`, and an image counts only below an `icons` folder, so `krita/icons.png` is
    // `Other`. A Flatpak folder must also carry a valid ID, which `maps` is not.
    const std::pair<std::string_view, Kind> cases[] = {
        {"/home/you/Applications/Krita-5.2.2-x86_64.AppImage", Kind::AppImage},
        {"/home/you/.local/bin/tool.appimage", Kind::AppImage},
        {"/home/you/.local/share/flatpak/app/org.gnome.Maps", Kind::FlatpakApplication},
        {"/var/lib/flatpak/app/org.gnome.Maps/", Kind::FlatpakApplication},
        {"/var/lib/flatpak/app/maps", Kind::Other},
        {"/home/you/.local/share/applications/appimagekit_krita.desktop", Kind::DesktopEntry},
        {"/home/you/.config/autostart/krita.desktop", Kind::Other},
        {"/home/you/.local/share/applications/.desktop", Kind::Other},
        {"/home/you/.local/share/icons/hicolor/256x256/apps/krita.png", Kind::Icon},
        {"/home/you/.local/share/icons/krita.SVG", Kind::Icon},
        {"/home/you/.local/share/krita/icons.png", Kind::Other},
        {"/home/you/.local/share/icons/hicolor/index.theme", Kind::Other},
        {"/home/you/.config/krita", Kind::Other},
        {"", Kind::Other},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(linuxApplicationFileKind(path), kind) << path;
}

}  // namespace
}  // namespace sorvi::platform
