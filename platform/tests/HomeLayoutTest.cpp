#include "platform/HomeLayout.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using Places = std::vector<std::string>;

// XDG folders deliberately away from their defaults, so a mapping that spells "~/.cache"
// instead of asking the base folder shows up.
UserFolders linuxFolders() {
    UserFolders folders;
    folders.home = "/home/ana";
    folders.cacheHome = "/var/tmp/ana-cache";
    folders.configHome = "/home/ana/.config";
    folders.dataHome = "/home/ana/.local/share";
    return folders;
}

TEST(HomeLayoutTest, LinuxLayoutMapsDesignedLocationsToWhereLinuxKeepsTheData) {
    const HomeLayout layout = HomeLayout::linuxDesktop(linuxFolders(), "");
    const std::vector<std::pair<std::string_view, Places>> cases = {
        // The cache folder and anything below it, by prefix.
        {"Library/Caches", {"/var/tmp/ana-cache"}},
        {"Library/Caches/pip", {"/var/tmp/ana-cache/pip"}},
        {"Library/Caches/JetBrains*", {"/var/tmp/ana-cache/JetBrains*"}},
        // Browsers: the longest prefix wins over "Library/Caches" and "Library/Application Support".
        {"Library/Caches/Google/Chrome", {"/var/tmp/ana-cache/google-chrome"}},
        {"Library/Application Support/Google/Chrome/Default/Code Cache",
         {"/home/ana/.config/google-chrome/Default/Code Cache"}},
        {"Library/Application Support/Google/Chrome/Default/Service Worker/CacheStorage",
         {"/home/ana/.config/google-chrome/Default/Service Worker/CacheStorage"}},
        {"Library/Caches/Microsoft Edge", {"/var/tmp/ana-cache/microsoft-edge"}},
        {"Library/Application Support/Microsoft Edge/Default/Code Cache",
         {"/home/ana/.config/microsoft-edge/Default/Code Cache"}},
        {"Library/Caches/BraveSoftware/Brave-Browser", {"/var/tmp/ana-cache/BraveSoftware/Brave-Browser"}},
        {"Library/Caches/Firefox", {"/var/tmp/ana-cache/mozilla/firefox"}},
        {"Library/Caches/Mozilla", {}},
        // Package managers.
        {"Library/Caches/Yarn", {"/var/tmp/ana-cache/yarn"}},
        {"Library/pnpm/store", {"/home/ana/.local/share/pnpm/store"}},
        {".npm", {"/home/ana/.npm"}},
        {".cargo/registry/cache", {"/home/ana/.cargo/registry/cache"}},
        // Editors keep their profile in the configuration folder; data programs in the data folder.
        {"Library/Application Support/Code/CachedData",
         {"/home/ana/.config/Code/CachedData", "/home/ana/.local/share/Code/CachedData"}},
        {"Library/Application Support/JetBrains*", {"/home/ana/.config/JetBrains*", "/home/ana/.local/share/JetBrains*"}},
        // Zed's folders carry a lower-case name on Linux.
        {"Library/Application Support/Zed/db", {"/home/ana/.config/zed/db", "/home/ana/.local/share/zed/db"}},
        {"Library/Caches/Zed", {"/var/tmp/ana-cache/zed"}},
        {"Library/Logs/Zed", {"/home/ana/.local/share/zed/logs"}},
        // One designed cache split over several Linux folders.
        {"Library/Caches/com.tinyspeck.slackmacgap",
         {"/home/ana/.config/Slack/Cache", "/home/ana/.config/Slack/Code Cache", "/home/ana/.config/Slack/GPUCache"}},
        // No counterpart: behaves as a folder that does not exist.
        {"Library", {}},
        {"Library/Logs", {}},
        {"Library/Logs/DiagnosticReports", {}},
        {"Library/Saved Application State", {}},
        {"Library/HTTPStorages", {}},
        {"Library/Developer/Xcode/DerivedData", {}},
        {"Library/Caches/com.apple.Safari", {}},
        {"Library/Application Support/CrashReporter", {}},
        {"Library/Application Support/MobileSync/Backup", {}},
        {"Library/Containers/com.apple.mail/Data/Library/Mail Downloads", {}},
        // The Trash here is the freedesktop one; a plain ~/.Trash is the user's own folder.
        {".Trash", {}},
        {".Trash/old.txt", {}},
        {".Trashes", {"/home/ana/.Trashes"}},
        // Prefixes match whole components only.
        {"Library/CachesOld", {}},
        {"Movies/Exports", {"/home/ana/Videos/Exports"}},
        // Not designed locations.
        {"", {}},
        {"/etc", {}},
        {"Library/../..", {}},
        {"Library/Caches/../../.ssh", {}},
        {"Library//Caches", {}},
        {"./Library", {}},
        {"Library/Caches/", {}},
        {std::string_view("Library/Caches\0x", 16), {}},
    };
    for (const auto& [designed, expected] : cases) {
        EXPECT_EQ(layout.locate(designed), expected) << designed;
    }
}

// The places the desktop shares between applications are nobody's data, whatever an
// application is called; an application's own folder next to them is not one of them.
TEST(HomeLayoutTest, SharedDesktopPlacesAreTheDesktopsNotAnApplications) {
    const HomeLayout layout = HomeLayout::linuxDesktop(linuxFolders(),
                                                       "XDG_DOCUMENTS_DIR=\"$HOME/.local/share/Docs\"\n"
                                                       "XDG_TEMPLATES_DIR=\"$HOME/.local/share/Mallit\"\n"
                                                       "XDG_PUBLICSHARE_DIR=\"$HOME/.config/Julkinen\"\n",
                                                       "/home/ana/.state");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/home/ana/.local/share/fonts", true},
        {"/home/ana/.local/share/Fonts", true},
        {"/home/ana/.local/share/icons", true},
        {"/home/ana/.local/share/applications", true},
        {"/home/ana/.local/share/Trash", true},
        {"/home/ana/.local/share/flatpak", true},
        {"/home/ana/.config/autostart", true},
        {"/home/ana/.config/systemd", true},
        {"/home/ana/.config/gtk-4.0", true},
        {"/home/ana/.config/mimeapps.list", true},
        {"/home/ana/.config/user-dirs.dirs", true},
        {"/var/tmp/ana-cache/thumbnails", true},
        {"/home/ana/.local/share/Docs", true},  // the user's documents folder, wherever user-dirs puts it
        {"/home/ana/.local/share/Mallit", true},  // ... the templates folder
        {"/home/ana/.config/Julkinen", true},     // ... the public folder
        {"/home/ana/.state", true},               // the state folder $XDG_STATE_HOME names
        {"/home/ana/.state/wireplumber", true},
        {"/home/ana/.state/nvim", false},
        {"/home/ana/.local", true},             // holds the data folder
        {"/home/ana/.config", true},
        {"/home/ana/.local/share/krita", false},
        {"/home/ana/.config/obsidian", false},
        {"/home/ana/.local/share/icons/hicolor", false},  // inside a shared folder, not one itself
        {"/home/ana/Projects/fonts", false},
    };
    for (const auto& [path, shared] : cases) EXPECT_EQ(layout.isSharedDesktopPlace(path), shared) << path;
}

// What the desktops, their services and the tools every program shares keep in the base
// folders is theirs, by rule (their prefixes and names) rather than one folder at a time; an
// application's own folder that only starts like one of them stays the application's.
TEST(HomeLayoutTest, DesktopServiceAndToolFoldersAreNoApplicationsData) {
    const HomeLayout layout = HomeLayout::linuxDesktop(linuxFolders(), "");
    const std::string config = "/home/ana/.config/";
    const std::string data = "/home/ana/.local/share/";
    const std::string cache = "/var/tmp/ana-cache/";
    const std::string state = "/home/ana/.local/state/";
    const std::vector<std::pair<std::string, bool>> cases = {
        {config + "gnome-session", true},
        {data + "gnome-shell", true},
        {config + "gnome-settings-daemon", true},
        {config + "plasma-org.kde.plasma.desktop-appletsrc", true},
        {config + "plasmashellrc", true},
        {config + "kdeglobals", true},
        {config + "kwinrc", true},
        {config + "monitors.xml", true},
        {config + "goa-1.0", true},
        {cache + "mesa_shader_cache", true},
        {cache + "gstreamer-1.0", true},
        {data + "python_keyring", true},
        {config + "git", true},
        {data + "containers", true},
        {cache + "tracker3", true},
        {data + "baloo", true},
        {data + "akonadi", true},
        {config + "ibus", true},
        {config + "enchant", true},
        {cache + "vulkan", true},
        {config + "xfce4", true},
        {config + "xdg-desktop-portal", true},
        {data + "evolution", true},
        {state + "wireplumber", true},
        {config + "wireplumber.conf.d", true},
        {state + "pipewire", true},
        {state + "nix", true},
        {config + "nixpkgs", true},
        {state + "home-manager", true},
        {config + "home-manager", true},
        {state + "dolphinstaterc", true},
        {state + "systemsettingsstaterc", true},
        {data + "sddm", true},
        {data + "xorg", true},
        {state + "python_history", true},
        // KDE's saved sessions.
        {config + "session", true},
        // However the words of a name are joined.
        {config + "speech_dispatcher", true},
        {config + "Google Chrome", true},
        {config + "update notifier", true},
        {config + "pulse", true},
        {config + "plasma_workspace.notifyrc", true},
        {config + "plasmarc", true},
        {config + "plasmanotifyrc", true},
        // Browser profiles, shells' start-up files and history, the desktops' own components.
        {config + "chromium", true},
        {cache + "chromium", true},
        {config + "chromium-flags.conf", true},
        {config + "chromium-beta", true},
        {config + "falkon-profiles", true},
        {data + "qutebrowser-userscripts", true},
        {config + "BraveSoftware-Beta", true},
        {config + "google-chrome-beta", true},
        {config + "BraveSoftware", true},
        {config + "vivaldi-snapshot", true},
        {config + "opera", true},
        {data + "epiphany", true},
        {config + "mozilla", true},
        {config + "fish", true},
        {data + "fish", true},
        {config + "nushell", true},
        {data + "xonsh", true},
        {data + "session_migration-ubuntu", true},
        {cache + "sessions", true},
        {data + "nautilus", true},
        {config + "Thunar", true},
        {config + "pcmanfm-qt", true},
        {data + "zeitgeist", true},
        {config + "xfce4", true},
        {config + "xfwm4", true},
        // Applications whose names only begin like a desktop's or a tool's, or whose name is
        // another word that starts with one.
        {config + "pulse-sms", false},
        {config + "plasmatic", false},
        {data + "dolphin-emu", false},
        {config + "operator", false},
        {config + "fishing-planet", false},
        {config + "sessionizer", false},
        // A tool's own folder named after it.
        {config + "nvim", false},
        {state + "nvim", false},
        {state + "mpv", false},
        {config + "nixnote2", false},
        {config + "htop", false},
        {config + "Code", false},
        {data + "kdenlive", false},
        {config + "Session", false},
        {data + "material-maker", false},
        {config + "pythonista", false},
        {config + "gitkraken", false},
        {config + "gnomeo", false},
        {config + "obsidian", false},
        // Inside an application's folder, a desktop's name is that application's.
        {config + "obsidian/gnome-shell", false},
    };
    for (const auto& [path, owned] : cases) EXPECT_EQ(layout.isSharedDesktopPlace(path), owned) << path;
}

// A path written for an XDG base folder at its default place lands below the run's own folder
// of that kind; anything else, and any bad input, has no such place.
TEST(HomeLayoutTest, PathsBelowTheXdgDefaultsMoveWithTheRunsBaseFolders) {
    UserFolders folders = linuxFolders();
    folders.stateHome = "/home/ana/state";
    const HomeLayout layout = HomeLayout::linuxDesktop(folders, "");
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
        {".cache/huggingface*", "/var/tmp/ana-cache/huggingface*"},
        {".cache", "/var/tmp/ana-cache"},
        {".config/JetBrains/*", "/home/ana/.config/JetBrains/*"},  // at its default: as written
        {".local/share/Trash", "/home/ana/.local/share/Trash"},
        {".local/state/wireplumber", "/home/ana/state/wireplumber"},
        {".local/bin/tool", std::nullopt},
        {".cache-old/x", std::nullopt},  // whole components only
        {"Library/Caches/pip", std::nullopt},
        {".cache/../../etc", std::nullopt},
        {"/home/ana/.cache/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [relative, place] : cases) EXPECT_EQ(layout.baseFolderPlace(relative), place) << relative;
    EXPECT_EQ(HomeLayout::macOS("/Users/ana").baseFolderPlace(".cache/huggingface"), std::nullopt);
}

TEST(HomeLayoutTest, DeveloperAndApplicationFoldersAreTheToolsOwnAndFollowTheDataFolder) {
    UserFolders folders = linuxFolders();
    folders.dataHome = "/srv/ana-data";
    const HomeLayout layout = HomeLayout::linuxDesktop(folders, "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    EXPECT_EQ(layout.userApplicationFolders(),
              (Places{"/home/ana/Applications", "/home/ana/.local/bin", "/srv/ana-data/flatpak"}));
    const Places& developer = layout.developerFolders();
    for (const char* expected : {"/home/ana/.cargo", "/home/ana/.rustup", "/home/ana/go", "/home/ana/.gradle",
                                 "/home/ana/.m2", "/home/ana/.npm", "/home/ana/.android", "/home/ana/Android/Sdk"}) {
        EXPECT_NE(std::find(developer.begin(), developer.end(), expected), developer.end()) << expected;
    }
    // Each is the tools' own: never a base or user folder, nor inside or around one, so a
    // measurement of both counts nothing twice.
    Places kept = layout.baseFolders();
    for (const std::string& folder : layout.userFolders()) kept.push_back(folder);
    for (const std::string& place : developer) {
        EXPECT_TRUE(isStrictlyWithin(place, "/home/ana")) << place;
        for (const std::string& folder : kept) {
            EXPECT_FALSE(isWithin(place, folder) || isWithin(folder, place)) << place << " and " << folder;
        }
    }

    const HomeLayout mac = HomeLayout::macOS("/Users/ana");
    EXPECT_EQ(mac.developerFolders(), Places{"/Users/ana/Library/Developer"});
    EXPECT_EQ(mac.userApplicationFolders(), Places{"/Users/ana/Applications"});
    EXPECT_EQ(HomeLayout::macOS("relative").developerFolders(), Places{});
}

TEST(HomeLayoutTest, MacLayoutAnswersEveryLocationAsWritten) {
    const HomeLayout layout = HomeLayout::macOS("/Users/ana/");
    EXPECT_EQ(layout.home(), "/Users/ana");
    EXPECT_EQ(layout.locate("Library/Caches/Google/Chrome"), Places{"/Users/ana/Library/Caches/Google/Chrome"});
    EXPECT_EQ(layout.locate("Library/Logs"), Places{"/Users/ana/Library/Logs"});
    EXPECT_EQ(layout.locate("Movies"), Places{"/Users/ana/Movies"});
    EXPECT_EQ(layout.locate(".npm"), Places{"/Users/ana/.npm"});
    EXPECT_EQ(layout.locate("Library/../../etc"), Places{});
    EXPECT_EQ(layout.userFolder(UserFolder::Videos), "/Users/ana/Movies");
    EXPECT_EQ(layout.userFolder(UserFolder::PublicShare), "/Users/ana/Public");
    EXPECT_EQ(layout.userFolder(UserFolder::Templates), std::nullopt);  // a Mac has none
    EXPECT_EQ(layout.baseFolders(), (Places{"/Users/ana/Library/Caches", "/Users/ana/Library/Application Support"}));
    EXPECT_EQ(layout.processNames("Google Chrome"), Places{"Google Chrome"});

    const HomeLayout invalid = HomeLayout::macOS("relative/home");
    EXPECT_EQ(invalid.locate("Library/Caches"), Places{});
    EXPECT_EQ(invalid.userFolder(UserFolder::Music), std::nullopt);
}

TEST(HomeLayoutTest, UserFoldersComeFromTheUserDirsFileWithEnglishFallbacks) {
    const std::string userDirs =
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\r\n"
        "  XDG_VIDEOS_DIR=\"/media/ana/Vid\xc3\xa9os\"   # on the big disk\n"
        "XDG_MUSIC_DIR=\"$HOME\"\n"               // switched off
        "XDG_PICTURES_DIR=$HOME/Unquoted\n"       // malformed: ignored, falls back
        "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
        "XDG_TEMPLATES_DIR=\"$HOME/Mod\xc3\xa8les\"\n";
    const HomeLayout layout = HomeLayout::linuxDesktop(linuxFolders(), userDirs);

    const std::map<UserFolder, std::optional<std::string>> expected{
        {UserFolder::Desktop, "/home/ana/Bureau"},
        {UserFolder::Downloads, "/home/ana/T\xc3\xa9l\xc3\xa9\x63hargements"},
        {UserFolder::Videos, "/media/ana/Vid\xc3\xa9os"},
        {UserFolder::Music, std::nullopt},
        {UserFolder::Pictures, "/home/ana/Pictures"},
        {UserFolder::Documents, "/home/ana/My \"Docs\""},
        {UserFolder::Templates, "/home/ana/Mod\xc3\xa8les"},
        {UserFolder::PublicShare, "/home/ana/Public"},
    };
    for (const auto& [folder, path] : expected) {
        EXPECT_EQ(layout.userFolder(folder), path) << static_cast<int>(folder);
    }
    // The designed names map to the same folders, and so do locations below them.
    EXPECT_EQ(layout.locate("Movies/Final"), Places{"/media/ana/Vid\xc3\xa9os/Final"});
    EXPECT_EQ(layout.locate("Downloads"), Places{"/home/ana/T\xc3\xa9l\xc3\xa9\x63hargements"});
    EXPECT_EQ(layout.locate("Music"), Places{});  // never the whole home
    EXPECT_EQ(layout.locate("Pictures/Screenshots"), Places{"/home/ana/Pictures/Screenshots"});

    // Without a user-dirs file every folder is its English name below home.
    const HomeLayout plain = HomeLayout::linuxDesktop(linuxFolders(), "");
    EXPECT_EQ(plain.userFolder(UserFolder::Videos), "/home/ana/Videos");
    EXPECT_EQ(plain.locate("Movies"), Places{"/home/ana/Videos"});
    EXPECT_EQ(plain.locate("Music"), Places{"/home/ana/Music"});
    EXPECT_EQ(plain.userFolder(UserFolder::Templates), "/home/ana/Templates");
    EXPECT_EQ(plain.userFolders(),
              (Places{"/home/ana/Music", "/home/ana/Videos", "/home/ana/Pictures", "/home/ana/Documents",
                      "/home/ana/Downloads", "/home/ana/Desktop", "/home/ana/Templates", "/home/ana/Public"}));
    // The base folders, the state folder at its default.
    EXPECT_EQ(plain.baseFolders(), (Places{"/home/ana/.config", "/home/ana/.local/share", "/var/tmp/ana-cache",
                                           "/home/ana/.local/state"}));
}

TEST(HomeLayoutTest, UserDirsValuesThatCouldPointAnywhereAreRejected) {
    const auto parsed = parseUserDirs(
        "XDG_MUSIC_DIR=\"relative/Music\"\n"
        "XDG_VIDEOS_DIR=\"$HOMEBOY/Videos\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desk\n"          // not closed
        "XDG_DOWNLOAD_DIR=\"$HOME/Down\" trailing\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/../../etc\"\n",  // standardised, still an absolute folder
        "/home/ana");
    EXPECT_EQ(parsed[static_cast<std::size_t>(UserFolder::Music)], std::nullopt);
    EXPECT_EQ(parsed[static_cast<std::size_t>(UserFolder::Videos)], std::nullopt);
    EXPECT_EQ(parsed[static_cast<std::size_t>(UserFolder::Desktop)], std::nullopt);
    EXPECT_EQ(parsed[static_cast<std::size_t>(UserFolder::Downloads)], std::nullopt);
    EXPECT_EQ(parsed[static_cast<std::size_t>(UserFolder::Documents)], "/etc");
}

TEST(HomeLayoutTest, LinuxProcessNamesForTheApplicationsTheCataloguesName) {
    const HomeLayout layout = HomeLayout::linuxDesktop(linuxFolders(), "");
    EXPECT_EQ(layout.processNames("Google Chrome"), (Places{"chrome", "google-chrome"}));
    EXPECT_EQ(layout.processNames("Firefox"), (Places{"firefox", "firefox-esr", "firefox-bin"}));
    EXPECT_EQ(layout.processNames("Visual Studio Code"), Places{"code"});
    EXPECT_EQ(layout.processNames("Slack"), Places{"slack"});
    EXPECT_EQ(layout.processNames("Cursor"), Places{"cursor"});
    EXPECT_EQ(layout.processNames("Trae CN"), Places{"trae-cn"});
    EXPECT_EQ(layout.processNames("ghostty"), Places{"ghostty"});  // unknown: itself
    EXPECT_EQ(layout.processNames(""), Places{});
}

TEST(HomeLayoutTest, ThisMachineLayoutReadsTheEnvironmentAndTheUserDirsFile) {
    const sorvi::testing::TempDir home("sorvi-layout");
    home.writeFile("conf/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Lataukset\"\n");
    const std::map<std::string, std::string> variables{
        {"HOME", home.path()}, {"XDG_CONFIG_HOME", home / "conf"}, {"XDG_CACHE_HOME", "relative"},
        {"XDG_STATE_HOME", home / "state"}};
    const Environment environment = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
    const Result<HomeLayout> layout = HomeLayout::forThisMachine(environment);
    ASSERT_TRUE(layout.ok()) << layout.error().describe();
    EXPECT_EQ(layout->locate("Library/Caches/pip"), Places{home / ".cache/pip"});  // relative XDG value ignored
    EXPECT_EQ(layout->locate("Library/Application Support/Google/Chrome"), Places{home / "conf/google-chrome"});
    EXPECT_EQ(layout->userFolder(UserFolder::Downloads), home / "Lataukset");
    EXPECT_EQ(layout->userFolder(UserFolder::Desktop), home / "Desktop");
    EXPECT_EQ(layout->baseFolders().back(), home / "state");

    // A home given alone: XDG defaults below it, its own user-dirs file.
    home.writeFile(".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filmer\"\n");
    const HomeLayout alone = HomeLayout::forHome(home.path());
    EXPECT_EQ(alone.locate("Library/Caches/Yarn"), Places{home / ".cache/yarn"});
    EXPECT_EQ(alone.locate("Movies"), Places{home / "Filmer"});
    EXPECT_EQ(alone.baseFolders().back(), home / ".local/state");
    EXPECT_EQ(HomeLayout::forHome("relative").locate("Library/Caches"), Places{});

    const Result<HomeLayout> noHome =
        HomeLayout::forThisMachine([](std::string_view) -> std::optional<std::string> { return std::nullopt; });
    EXPECT_FALSE(noHome.ok());
}

}  // namespace
}  // namespace sorvi::platform
