/*
 * Checks which files and folders in a home are credited to which application. matchKeys turns an
 * item's name into the lower-case keys it is compared by, build weighs the items of the layout's
 * base folders against a list of applications, and matches and unmatchedPaths read the result.
 * Each index test writes its files before calling build, because the items are found on disk and
 * not passed in. Results are compared as ordered lists, so expected paths have to be written in
 * path order.
 */
#include "core/app-previews/LeftoverMatchIndex.h"

#include <gtest/gtest.h>

#include "core/app-previews/UninstallHomeLayout.h"
#include "core/app-previews/tests/UninstallFixture.h"
#include "platform/Paths.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

// The folder stays "/Applications" even for the Twin under /Users/u/Applications, so the
// expectations built on these candidates rest on path, name and identifier alone.
UninstallApplicationCandidate leftoverCandidate(std::string path, std::string name, std::optional<std::string> bundleID) {
    return {std::move(path), "/Applications", std::move(name), std::move(bundleID), std::nullopt};
}

TEST(LeftoverMatchIndexTest, KeysOfAnItemName) {
    // The keys come in a fixed order: the whole name, its first three dot-separated parts, then
    // the name without its file extension. Dropping ".plist" here leaves the same text as the
    // three-part key, and the duplicate is kept.
    EXPECT_EQ(LeftoverMatchIndex::matchKeys("com.example.app.plist"),
              (std::vector<std::string>{"com.example.app.plist", "com.example.app", "com.example.app"}));
    // Outer spaces are cut and capitals lowered. ".agent" is not dropped the way ".plist" is, so
    // the third key equals the first, and only the three-part key leads back to com.example.app.
    EXPECT_EQ(LeftoverMatchIndex::matchKeys(" Com.Example.App.Agent "),
              (std::vector<std::string>{"com.example.app.agent", "com.example.app", "com.example.app.agent"}));
    // A name without dots has no three-part form and yields a single key.
    EXPECT_EQ(LeftoverMatchIndex::matchKeys("example"), (std::vector<std::string>{"example"}));
    // A blank name yields no key, so it has nothing to be matched by.
    EXPECT_TRUE(LeftoverMatchIndex::matchKeys("  ").empty());
}

TEST(LeftoverMatchIndexTest, TiesItemsToOneApplicationByIdentifierThenName) {
    testing::UninstallFixture fx;
    const std::string lib = fx.home + "/Library";
    // An item is the entry directly below a base folder such as Caches; the "/x" files only bring
    // its folder into being. The container of com.example.empty holds nothing but the container
    // manager's own metadata file, which has to count as empty.
    for (const char* item : {"Preferences/com.example.editor.plist", "Caches/com.example.editor/x",
                             "Saved Application State/com.example.editor.savedState/x", "Caches/com.example.editor.agent/x",
                             "Caches/com.example/x", "Caches/Twin/x", "Caches/editor/x", "Caches/Example Studio Data/x",
                             "Caches/examplestudio/x", "Caches/my-ab-data/x", "Caches/ab.cache/x", "Containers/com.example.full/Data/file",
                             "Containers/com.example.empty/.com.apple.containermanagerd.metadata.plist"}) {
        fx.dir.writeFile(std::string("home/Library/") + item, "x");
    }
    // The name starts with Editor's identifier just as com.example.editor.agent does, so being a
    // link is the one thing that keeps it out of both lists below.
    fx.dir.makeSymlink(fx.path("elsewhere"), "home/Library/Caches/com.example.editor.link");

    // The candidates are set against each other on purpose. The two Twins differ only in path, and
    // Other's identifier "editor" equals Editor's name in lower case, so both lay claim to
    // Caches/editor.
    const std::vector<UninstallApplicationCandidate> apps = {
        leftoverCandidate("/Applications/Editor.app", "Editor", "com.example.editor"),
        leftoverCandidate("/Applications/Twin.app", "Twin", std::nullopt),
        leftoverCandidate("/Users/u/Applications/Twin.app", "Twin", std::nullopt),
        leftoverCandidate("/Applications/Other.app", "Other", "editor"),
        leftoverCandidate("/Applications/Studio.app", "Example Studio", std::nullopt),
        leftoverCandidate("/Applications/Ab.app", "ab", std::nullopt),
        leftoverCandidate("/Applications/Full.app", "Full", "com.example.full"),
        leftoverCandidate("/Applications/Empty.app", "Empty", "com.example.empty"),
        leftoverCandidate("/Applications/Nothing.app", "Nothing", "com.example.nothing"),
    };
    const auto index = LeftoverMatchIndex::build(apps, UninstallHomeLayout::designed(fx.home));

    // Caches/editor is absent although it equals this application's name, because Other wins it.
    // The agent's folder is reached through its three-part key, com.example.editor.
    EXPECT_EQ(index.matches("/Applications/Editor.app"),
              (std::vector<std::string>{lib + "/Caches/com.example.editor", lib + "/Caches/com.example.editor.agent",
                                        lib + "/Preferences/com.example.editor.plist",
                                        lib + "/Saved Application State/com.example.editor.savedState"}));
    // Identifier (priority 3) beats name (priority 2) for "editor".
    EXPECT_EQ(index.matches("/Applications/Other.app"), (std::vector<std::string>{lib + "/Caches/editor"}));
    // A whole-token match in the second pass; a run-together name is not a token.
    EXPECT_EQ(index.matches("/Applications/Studio.app"), (std::vector<std::string>{lib + "/Caches/Example Studio Data"}));
    // The application was indexed without the trailing slash, so the lookup has to treat both
    // spellings of the path as one.
    EXPECT_EQ(index.matches("/Applications/Full.app/"), (std::vector<std::string>{lib + "/Containers/com.example.full"}));
    // Both Twins fit Caches/Twin equally well. A tie goes to neither of them, and the folder turns
    // up among the unmatched paths instead.
    EXPECT_TRUE(index.matches("/Applications/Twin.app").empty());
    // A two-character key matches only by the first four tests ("ab." prefix), never as a token.
    EXPECT_EQ(index.matches("/Applications/Ab.app"), (std::vector<std::string>{lib + "/Caches/ab.cache"}));
    // An application without leftovers and one that build was never given both answer with an
    // empty list. To tell them apart, look in matchesByAppPath, which holds an entry for the
    // first.
    EXPECT_TRUE(index.matches("/Applications/Nothing.app").empty());
    EXPECT_TRUE(index.matchesByAppPath().contains("/Applications/Nothing.app"));
    EXPECT_TRUE(index.matches("/Applications/Unknown.app").empty());

    // Ties, two-part names, short keys and run-together names stay unmatched; links and empty
    // containers are never listed at all.
    EXPECT_EQ(index.unmatchedPaths(),
              (std::vector<std::string>{lib + "/Caches/Twin", lib + "/Caches/com.example", lib + "/Caches/examplestudio",
                                        lib + "/Caches/my-ab-data"}));
}

// On a Linux desktop the base folders hold what the desktop, its services and the shared tools
// keep: an AppImage named like one of them takes none of it, by its exact name or loosely,
// however the words of either name are joined, while an application of a name alike still takes
// its own folders, in the state folder too.
TEST(LeftoverMatchIndexTest, DesktopServiceAndToolFoldersAreNoAppImagesLeftovers) {
    sorvi::testing::TempDir dir("sorvi-leftover-desktop");
    const std::string home = dir / "home";
    // A list of pairs and not a map, because "Session" appears twice, with a different folder each
    // time.
    const std::vector<std::pair<std::string, std::string>> namedAfter{
        {"Session", ".config/gnome-session"},
        {"Shell", ".local/share/gnome-shell"},
        {"Settings", ".config/gnome-settings-daemon"},
        {"Plasma", ".config/plasma-org.kde.plasma.desktop-appletsrc"},
        {"Monitors", ".config/monitors.xml"},
        {"Goa", ".config/goa-1.0"},
        {"Mesa", ".cache/mesa_shader_cache"},
        {"GStreamer", ".cache/gstreamer-1.0"},
        {"Python", ".local/share/python_keyring"},
        {"Git", ".config/git"},
        {"Containers", ".local/share/containers"},
        {"Tracker", ".cache/tracker"},
        {"Baloo", ".local/share/baloo"},
        {"Akonadi", ".local/share/akonadi"},
        {"IBus", ".config/ibus"},
        {"Enchant", ".config/enchant"},
        {"Vulkan", ".local/share/vulkan"},
        {"Kde", ".config/kdeglobals"},
        {"Portal", ".local/share/xdg-desktop-portal"},
        {"Session", ".config/session"},
        {"Chromium", ".config/chromium-flags.conf"},
        {"Google Chrome", ".config/google-chrome"},
        {"Speech Dispatcher", ".config/speech-dispatcher"},
        {"Password Store", ".local/share/password-store"},
        {"WirePlumber", ".local/state/wireplumber"},
        {"Nix", ".local/state/nix"},
    };
    // Applications' own folders, each named otherwise than its application.
    const std::vector<std::pair<std::string, std::vector<std::string>>> ownFolders{
        {"Kdenlive", {".local/share/kdenlive"}},
        {"Pulse SMS", {".config/pulse-sms"}},
        {"Tor-Browser", {".local/share/tor_browser"}},
        {"nvim", {".config/nvim", ".local/share/nvim", ".local/state/nvim"}},
        {"Session Desktop", {".config/Session Desktop"}},
    };
    std::vector<UninstallApplicationCandidate> apps;
    const auto addApp = [&](const std::string& name) {
        apps.push_back(
            {home + "/Applications/" + name + ".AppImage", home + "/Applications", name, std::nullopt, std::nullopt});
    };
    for (const auto& [name, place] : namedAfter) {
        // The endings pick out the places that are plain files, for example
        // "plasma-org.kde.plasma.desktop-appletsrc" by "rc" and "kdeglobals" by "globals". Any
        // other place becomes a folder holding a "data" file, so a new plain file with another
        // ending needs its ending added here.
        const bool file = place.ends_with(".xml") || place.ends_with("rc") || place.ends_with("globals") ||
                          place.ends_with(".conf");
        dir.writeFile("home/" + place + (file ? "" : "/data"), "x");
        addApp(name);
    }
    // These applications join the same list, so one index has to keep near names apart: "Kde" must
    // not take kdenlive, nor "Session" the folder "Session Desktop".
    for (const auto& [name, places] : ownFolders) {
        for (const auto& place : places) dir.writeFile("home/" + place + "/data", "x");
        addApp(name);
    }

    // The paths are home, data, cache and config, in that order. No state folder is passed, yet
    // .local/state/nvim is expected below.
    const platform::UserFolders folders{home, home + "/.local/share", home + "/.cache", home + "/.config"};
    const auto index = LeftoverMatchIndex::build(apps, UninstallHomeLayout::linuxDesktop(folders));
    for (const auto& [name, place] : namedAfter) {
        const auto& taken = index.matches(home + "/Applications/" + name + ".AppImage");
        EXPECT_TRUE(taken.empty()) << name << " takes " << (taken.empty() ? "" : taken.front());
    }
    for (const auto& [name, places] : ownFolders) {
        std::vector<std::string> expected;
        // The order of places carries over into the comparison, which is why nvim lists .config,
        // then .local/share, then .local/state.
        for (const auto& place : places) expected.push_back(home + "/" + place);
        EXPECT_EQ(index.matches(home + "/Applications/" + name + ".AppImage"), expected) << name;
    }
}

// Only names are matched however their words are joined: an identifier is compared as written,
// so a folder of an identifier that differs in a hyphen is another application's.
TEST(LeftoverMatchIndexTest, IdentifiersDifferingInAHyphenAreTwoApplications) {
    sorvi::testing::TempDir dir("sorvi-leftover-ids");
    const std::string home = dir / "home";
    dir.writeFile("home/.config/org.example.web_tool/x", "x");
    dir.writeFile("home/.config/org.example.web-tool/x", "x");
    const platform::UserFolders folders{home, home + "/.local/share", home + "/.cache", home + "/.config"};
    const std::string app = home + "/Applications/Browser.AppImage";
    // The name "Browser" fits neither folder, so only the identifier can decide. A name is treated
    // more loosely: "Tor-Browser" finds tor_browser in the test above.
    const auto index =
        LeftoverMatchIndex::build({{app, home + "/Applications", "Browser", "org.example.web-tool", std::nullopt}},
                                  UninstallHomeLayout::linuxDesktop(folders));
    EXPECT_EQ(index.matches(app), (std::vector<std::string>{home + "/.config/org.example.web-tool"}));
    // The underscore folder must still be listed as unmatched, which shows that it was seen and
    // turned down, not overlooked.
    EXPECT_EQ(index.unmatchedPaths(), (std::vector<std::string>{home + "/.config/org.example.web_tool"}));
}

}  // namespace
}  // namespace sorvi::apppreviews
