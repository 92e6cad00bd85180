/*
 * Runs the launch agent manager against a temporary home and a fake command runner, and checks
 * which files move, what the files then hold and which launchctl calls are made. Disabling takes
 * an agent out of the agents folder into an archive, or marks an autostart entry as hidden where
 * it lies; restoring takes the path that disabling reported and undoes either. Later tests race
 * the manager against threads that swap folders or replace files. The last ones cover reading a
 * program from a property list and tying autostart entries to applications through the index.
 */
#include "core/app-previews/LaunchAgentManager.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app-previews/LaunchAgentIndex.h"
#include "core/app-previews/tests/UninstallFixture.h"
#include "core/scan-model/AppLocalization.h"
#include "platform/testing/FakeCommandRunner.h"
#include "platform/testing/FolderLinkSwapper.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

namespace fs = std::filesystem;
using platform::PropertyListValue;

// GoogleTest builds a new fixture for each test, so the home folder and the recorded calls start
// fresh. Within a test the managers share the home and the runner, and what one manager leaves for
// the next lies in the files.
class LaunchAgentManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Error texts are compared word for word below, so the language is pinned to English
        // instead of following the machine.
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
        runner = std::make_shared<platform::testing::FakeCommandRunner>();
        // Only the bootout of com.example.agent gets an answer. Other launchctl calls are still
        // recorded but fail, and several tests rely on that to show that the file moves
        // regardless.
        for (const auto& arguments : {std::vector<std::string>{"bootout", "gui/501/com.example.agent"}}) {
            runner->respondOutput("/bin/launchctl", arguments, "");
        }
        agents = fx.home + "/Library/LaunchAgents";
        archive = fx.home + "/Library/Application Support/Sorvi/DisabledLaunchAgents";
    }

    // Without an argument the managed home is also the current user's home, and launchctl is used.
    // Another path makes the home a foreign one, for which no command may run. The user id 501
    // turns up in the launchd target, as in gui/501/com.example.agent.
    [[nodiscard]] AppLaunchAgentManager manager(std::optional<std::string> currentHome = std::nullopt) const {
        LaunchctlSettings settings;
        settings.runner = runner;
        settings.currentUserHome = currentHome ? *currentHome : fx.home;
        settings.userId = 501;
        return AppLaunchAgentManager(UninstallHomeLayout::designed(fx.home), std::nullopt, settings);
    }

    testing::UninstallFixture fx;
    std::shared_ptr<platform::testing::FakeCommandRunner> runner;
    std::string agents;
    std::string archive;
};

TEST_F(LaunchAgentManagerTest, ATakenArchiveNameGetsAUuidSuffixThatTheRestoreKeeps) {
    fx.writeAgent("home/Library/LaunchAgents/com.example.agent.plist", "com.example.agent", "/bin/a");
    ASSERT_TRUE(manager().disable("x", agents + "/com.example.agent.plist").ok());
    // The first disable emptied this path, so a second agent with the same file name can be
    // written. The programs /bin/a and /bin/b tell the two apart once both are archived.
    fx.writeAgent("home/Library/LaunchAgents/com.example.agent.plist", "com.example.agent", "/bin/b");
    const auto second = manager().disable("x", agents + "/com.example.agent.plist");
    ASSERT_TRUE(second.ok());
    const std::string archivedName = fs::path(*second.value().disabledArchivePath).filename();
    // The suffix has the UUID groups of 8, 4, 4, 4 and 12 upper-case hex digits, placed before the
    // extension so that the name still ends in .plist.
    EXPECT_TRUE(std::regex_match(archivedName, std::regex("com\\.example\\.agent-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.plist")))
        << archivedName;
    // The first archived agent is untouched: a taken name is never replaced.
    EXPECT_EQ(readLaunchAgentPlist(archive + "/com.example.agent.plist").program, "/bin/a");
    EXPECT_EQ(readLaunchAgentPlist(*second.value().disabledArchivePath).program, "/bin/b");

    const auto restored = manager().restore("x", *second.value().disabledArchivePath);
    ASSERT_TRUE(restored.ok());
    // The archived name is kept on the way back, suffix included; the old plain name is not worked
    // out again.
    EXPECT_EQ(restored.value().plistPath, agents + "/" + archivedName);
    EXPECT_FALSE(fs::exists(agents + "/com.example.agent.plist"));
    // Two disables and one restore make one launchctl call each. The restore's call has no answer
    // in the runner, yet the restore above succeeds.
    EXPECT_EQ(runner->calls().size(), 3u);
}

TEST_F(LaunchAgentManagerTest, RefusesAnythingButTheUsersOwnAgentsBeforeChangingAnything) {
    fx.writeAgent("home/Library/LaunchAgentsOld/x.plist", "x", "/bin/x");
    fx.writeAgent("elsewhere/x.plist", "x", "/bin/x");
    // Besides system folders the list holds paths that a plain prefix comparison would let
    // through: LaunchAgentsOld starts with the agents folder's name, and the last path starts
    // inside that folder but leaves it again through "..". The agents folder itself is refused
    // too.
    for (const std::string& path : {std::string("/Library/LaunchAgents/com.example.agent.plist"),
                                   std::string("/System/Library/LaunchDaemons/x.plist"),
                                   fx.home + "/Library/LaunchAgentsOld/x.plist", agents, fx.path("elsewhere/x.plist"),
                                   agents + "/../LaunchAgentsOld/x.plist"}) {
        const auto result = manager().disable("x", path);
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error().kind, AppLaunchAgentError::Kind::SystemDomainForbidden) << path;
        EXPECT_EQ(result.error().errorDescription(),
                  "Only user autostart entries can be disabled. System services are never modified.");
    }
    // The archive folder was not even created, which shows that the path is judged before anything
    // is prepared for a move.
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(fs::exists(fx.home + "/Library/LaunchAgentsOld/x.plist"));
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(LaunchAgentManagerTest, RestoresOnlyRegularFilesDirectlyInsideTheArchive) {
    fx.writeAgent("home/Library/Application Support/Sorvi/DisabledLaunchAgents/sub/x.plist", "x", "/bin/x");
    fx.dir.makeDir("home/Library/Application Support/Sorvi/DisabledLaunchAgents/folder.plist");
    fx.writeAgent("outside.plist", "x", "/bin/x");
    fx.dir.makeSymlink(fx.path("outside.plist"), "home/Library/Application Support/Sorvi/DisabledLaunchAgents/link.plist");
    // Each path breaks one condition: outside the archive, the archive itself with and without a
    // trailing slash, a regular file one level too deep, a folder, and a link. The link's target
    // is a regular file, so a check that followed links would accept it.
    for (const std::string& path : {fx.path("outside.plist"), archive, archive + "/", archive + "/sub/x.plist",
                                   archive + "/folder.plist", archive + "/link.plist", std::string("/tmp/x.plist")}) {
        const auto result = manager().restore("x", path);
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error().kind, AppLaunchAgentError::Kind::NotManagedArchive) << path;
    }
    // No agent was written in this test, so the agents folder appears only if a refused restore
    // creates it.
    EXPECT_FALSE(fs::exists(agents));
    EXPECT_TRUE(fs::exists(archive + "/sub/x.plist"));
    EXPECT_TRUE(fs::is_symlink(archive + "/link.plist"));
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(LaunchAgentManagerTest, LabelsComeFromTheFileWhenUsableAndAreCheckedBeforeLaunchctl) {
    // The label is what the file holds, with nullopt leaving the key out. The argument is the
    // caller's label, and reported is the one expected both in the result and in the launchctl
    // target.
    struct Case {
        std::string name;
        std::optional<PropertyListValue> label;
        std::string argument;
        std::string reported;
    };
    // Only the first case has a usable label in its file: the blanks and the newline around it are
    // cut off and the argument "arg" is ignored. A missing, non-string or blank label falls back
    // to the argument.
    const std::vector<Case> cases = {
        {"trimmed", PropertyListValue::string("  com.example.trim \n"), "arg", "com.example.trim"},
        {"missing", std::nullopt, "com.example.fallback", "com.example.fallback"},
        {"number", PropertyListValue::integer(3), "com.example.number", "com.example.number"},
        {"blank", PropertyListValue::string(" \t"), "com.example.blank", "com.example.blank"},
    };
    for (const auto& c : cases) {
        PropertyListValue plist = PropertyListValue::dictionary();
        if (c.label) plist.addMember("Label", *c.label);
        // Written in binary form here, while the plist test further down writes XML, so that both
        // forms are read.
        fx.dir.writeFile("home/Library/LaunchAgents/" + c.name + ".plist",
                         serializePropertyList(plist, platform::PropertyListFormat::Binary).value());
        const auto result = manager().disable(c.argument, agents + "/" + c.name + ".plist");
        ASSERT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(result.value().label, c.reported);
        // The runner has no answer for these labels, so bootout fails each time. The disable still
        // succeeds, and the last recorded call shows the label it used.
        EXPECT_EQ(runner->calls().back().arguments, (std::vector<std::string>{"bootout", "gui/501/" + c.reported}));
    }

    // A label that would name another launchd target never reaches launchctl, and nothing moves.
    fx.writeAgent("home/Library/LaunchAgents/evil.plist", "com.example/../system", "/bin/x");
    const std::size_t callsBefore = runner->calls().size();
    // Put behind gui/501/, this label would add path parts of its own to the target. Unlike a
    // blank label it is not replaced by the caller's "x": the disable is refused with
    // InvalidLabel.
    const auto refused = manager().disable("x", agents + "/evil.plist");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, AppLaunchAgentError::Kind::InvalidLabel);
    EXPECT_TRUE(fs::exists(agents + "/evil.plist"));
    EXPECT_EQ(runner->calls().size(), callsBefore);
}

TEST_F(LaunchAgentManagerTest, MovesWithoutLaunchctlForAnotherHomeAndWhenItCannotStart) {
    // The agent lies in a subfolder, which disabling accepts. The archive does not keep that
    // subfolder, so the restore below puts the file directly into the agents folder.
    fx.writeAgent("home/Library/LaunchAgents/sub/com.example.agent.plist", "com.example.agent", "/bin/a");
    const auto foreign = manager(fx.path("someone-else")).disable("x", agents + "/sub/com.example.agent.plist");
    ASSERT_TRUE(foreign.ok());
    EXPECT_TRUE(runner->calls().empty());
    const auto restored = manager(fx.path("someone-else")).restore("x", *foreign.value().disabledArchivePath);
    ASSERT_TRUE(restored.ok());
    EXPECT_EQ(restored.value().plistPath, agents + "/com.example.agent.plist");
    EXPECT_TRUE(runner->calls().empty());

    // The fake runner has no answer for bootstrap: the start fails, the restore does not.
    const auto again = manager().disable("x", agents + "/com.example.agent.plist");
    ASSERT_TRUE(again.ok());
    const auto back = manager().restore("x", *again.value().disabledArchivePath);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(fs::exists(agents + "/com.example.agent.plist"));
    // The foreign round trip made no call; these two are the bootout and the attempted start of
    // the second round trip.
    EXPECT_EQ(runner->calls().size(), 2u);
}

TEST_F(LaunchAgentManagerTest, AutostartEntriesStandInForAgentsWithoutAnyCommand) {
    platform::UserFolders folders;
    folders.home = fx.home;
    folders.configHome = fx.home + "/.config";
    folders.dataHome = fx.home + "/.local/share";
    folders.cacheHome = fx.home + "/.cache";
    LaunchctlSettings settings;
    // A runner is supplied although none is needed, so that the empty call list at the end proves
    // something.
    settings.runner = runner;
    settings.currentUserHome = fx.home;
    const AppLaunchAgentManager desktop(UninstallHomeLayout::linuxDesktop(folders), std::nullopt, settings);
    EXPECT_EQ(desktop.userLaunchAgentsDirectory(), fx.home + "/.config/autostart");
    EXPECT_EQ(desktop.archiveDirectory(), fx.home + "/.local/share/Sorvi/DisabledLaunchAgents");

    // The label is taken from the file name and not from Name=Sync. The quoted program keeps its
    // space and loses its argument, and the Exec line of the second group must not add /bin/other
    // to the search values.
    fx.dir.writeFile("home/.config/autostart/org.example.Sync.desktop",
                     "[Desktop Entry]\nName=Sync\nExec=\"/opt/Example Sync/sync\" --background\n"
                     "[Desktop Action New]\nExec=/bin/other\n");
    fx.dir.writeFile("home/.config/autostart/notes.txt", "not an entry");
    // False says that the folder holds active entries, true further down that it is the archive.
    // Only the .desktop file counts; notes.txt beside it is passed over.
    const auto records = desktop.indexRecords(desktop.userLaunchAgentsDirectory(), false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].searchValues, (std::vector<std::string>{"org.example.Sync", "/opt/Example Sync/sync"}));

    const auto disabled = desktop.disable("x", records[0].state.plistPath);
    ASSERT_TRUE(disabled.ok());
    EXPECT_EQ(disabled.value().disabledArchivePath, desktop.archiveDirectory() + "/org.example.Sync.desktop");
    const auto archived = desktop.indexRecords(desktop.archiveDirectory(), true);
    ASSERT_EQ(archived.size(), 1u);
    // The state that disable returns must equal the one read back from the archive, so that a
    // caller sees the same entry before and after a new listing.
    EXPECT_EQ(archived[0].state, disabled.value());
    ASSERT_TRUE(desktop.restore("x", *disabled.value().disabledArchivePath).ok());
    EXPECT_TRUE(fs::exists(records[0].state.plistPath));
    EXPECT_TRUE(runner->calls().empty());
}

// The freedesktop autostart rules on a Linux desktop home with a system autostart folder beside it.
class AutostartAgentTest : public LaunchAgentManagerTest {
protected:
    [[nodiscard]] AppLaunchAgentManager desktop() const {
        // The folders are given by position: home, data, cache, configuration. Swapping two of
        // them would still compile but would put the archive or the autostart folder in the wrong
        // place.
        platform::UserFolders folders{fx.home, fx.home + "/.local/share", fx.home + "/.cache", fx.home + "/.config"};
        LaunchctlSettings settings;
        settings.runner = runner;
        settings.currentUserHome = fx.home;
        return AppLaunchAgentManager(
            UninstallHomeLayout::linuxDesktop(folders).withSystemAutostartFolders({fx.path("xdg/autostart")}),
            std::nullopt, settings);
    }

    // The comment above the group shows later whether an edit kept the lines it had no reason to
    // touch. Extra lines land at the end and so still belong to the [Desktop Entry] group.
    static std::string entry(std::string_view name, std::string_view extra = {}) {
        return "# kept\n[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=/usr/bin/" +
               std::string(name) + "\n" + std::string(extra);
    }

    // Active and archived entries are merged by label. Since emplace leaves an existing key alone,
    // an entry in the autostart folder wins over an archived one of the same label.
    [[nodiscard]] std::map<std::string, AppLoginItemState> listed(const AppLaunchAgentManager& m) const {
        std::map<std::string, AppLoginItemState> out;
        for (auto& record : m.indexRecords(m.userLaunchAgentsDirectory(), false)) out.emplace(record.state.label, record.state);
        for (auto& record : m.indexRecords(m.archiveDirectory(), true)) out.emplace(record.state.label, record.state);
        return out;
    }

    // The base class and its fx are built before this initializer runs, so the home path is
    // already known here, ahead of SetUp.
    std::string autostart = fx.home + "/.config/autostart";
};

TEST_F(AutostartAgentTest, EntriesSwitchedOffWhereTheyLieAreDisabledAndRestoredInPlace) {
    fx.dir.writeFile("home/.config/autostart/hidden.desktop", entry("hidden", "Hidden=true\n"));
    fx.dir.writeFile("home/.config/autostart/gnome-off.desktop", entry("gnome-off", "X-GNOME-Autostart-enabled=false\n"));
    fx.dir.writeFile("home/.config/autostart/on.desktop", entry("on", "X-GNOME-Autostart-enabled=true\n"));
    fx.dir.writeFile("xdg/autostart/system-only.desktop", entry("system-only"));
    const auto m = desktop();
    auto states = listed(m);
    // Only the user's own folder is listed.
    ASSERT_EQ(states.size(), 3u);
    for (const std::string name : {"hidden", "gnome-off"}) {
        const std::string path = autostart + "/" + name + ".desktop";
        // For an entry switched off in place the archive path equals its own path. That value is
        // what restore receives below, and it tells this case from a file that was moved to the
        // archive.
        EXPECT_EQ(states.at(name), AppLoginItemState::make(name, path, true, path)) << name;
        const auto restored = m.restore(name, path);
        ASSERT_TRUE(restored.ok()) << restored.error().errorDescription();
        EXPECT_FALSE(restored.value().isDisabled);
        const std::string text = sorvi::testing::readFileText(path);
        // Restoring takes the switching keys out altogether rather than giving them another value,
        // and leaves the rest of the text standing.
        EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
        EXPECT_EQ(text.find("X-GNOME-Autostart-enabled"), std::string::npos) << text;
        EXPECT_NE(text.find("# kept"), std::string::npos) << text;
    }
    EXPECT_FALSE(states.at("on").isDisabled);
    // The states read earlier are a snapshot, so the folder is listed again to see what is now on
    // disk.
    for (const auto& [label, state] : listed(m)) EXPECT_FALSE(state.isDisabled) << label;
    EXPECT_FALSE(fs::exists(m.archiveDirectory()));
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(AutostartAgentTest, AnEntryOverridingASystemEntryIsHiddenNeverMovedAway) {
    fx.dir.writeFile("xdg/autostart/tracker.desktop", entry("tracker"));
    // The same file name in both folders makes this an override. If the user's file were moved
    // away, the system's tracker entry would take effect and the program would start again, so
    // disabling has to write Hidden=true instead.
    fx.dir.writeFile("home/.config/autostart/tracker.desktop", entry("tracker", "Comment=mine\n"));
    const auto m = desktop();
    const std::string path = autostart + "/tracker.desktop";

    const auto disabled = m.disable("tracker", path);
    ASSERT_TRUE(disabled.ok()) << disabled.error().errorDescription();
    EXPECT_EQ(disabled.value(), AppLoginItemState::make("tracker", path, true, path));
    EXPECT_FALSE(fs::exists(m.archiveDirectory()));
    EXPECT_NE(sorvi::testing::readFileText(path).find("Hidden=true"), std::string::npos);
    EXPECT_TRUE(listed(m).at("tracker").isDisabled);
    // The system's file must stay as it was to the last byte; the switch is made in the user's
    // copy alone.
    EXPECT_EQ(sorvi::testing::readFileText(fx.path("xdg/autostart/tracker.desktop")), entry("tracker"));

    const auto restored = m.restore("tracker", path);
    ASSERT_TRUE(restored.ok()) << restored.error().errorDescription();
    // An active entry carries no archive path, hence three arguments here and four for the
    // disabled state above.
    EXPECT_EQ(restored.value(), AppLoginItemState::make("tracker", path, false));
    const std::string text = sorvi::testing::readFileText(path);
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
    EXPECT_NE(text.find("Comment=mine"), std::string::npos);

    // An overriding entry that is a link is never written through nor replaced.
    fx.dir.writeFile("dotfiles/sync.desktop", entry("sync"));
    fx.dir.writeFile("xdg/autostart/sync.desktop", entry("sync"));
    fx.dir.makeSymlink(fx.path("dotfiles/sync.desktop"), "home/.config/autostart/sync.desktop");
    // No way of disabling is left here: an edit through the link would change the file in
    // dotfiles, a new file would destroy the link, and moving the link would bring the system
    // entry back. The answer is LinkedEntry, with link and target unchanged.
    const auto refused = m.disable("sync", autostart + "/sync.desktop");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, AppLaunchAgentError::Kind::LinkedEntry);
    EXPECT_TRUE(fs::is_symlink(autostart + "/sync.desktop"));
    EXPECT_EQ(sorvi::testing::readFileText(fx.path("dotfiles/sync.desktop")), entry("sync"));
}

TEST_F(AutostartAgentTest, ALinkedEntryIsListedAndDisablingMovesTheLinkItself) {
    fx.dir.writeFile("dotfiles/notes.desktop", entry("notes"));
    // No system entry has this name, so unlike the overriding link in the test before, this one
    // may move to the archive.
    fx.dir.makeSymlink(fx.path("dotfiles/notes.desktop"), "home/.config/autostart/notes.desktop");
    const auto m = desktop();
    const auto states = listed(m);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FALSE(states.at("notes").isDisabled);

    const auto disabled = m.disable("notes", autostart + "/notes.desktop");
    ASSERT_TRUE(disabled.ok()) << disabled.error().errorDescription();
    const std::string archived = m.archiveDirectory() + "/notes.desktop";
    EXPECT_EQ(disabled.value().disabledArchivePath, archived);
    EXPECT_TRUE(fs::is_symlink(archived));
    EXPECT_EQ(fs::read_symlink(archived), fx.path("dotfiles/notes.desktop"));
    // The status of the link itself is asked for, because a plain exists follows links and would
    // also report a dangling leftover as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(autostart + "/notes.desktop")));
    EXPECT_EQ(sorvi::testing::readFileText(fx.path("dotfiles/notes.desktop")), entry("notes"));
    ASSERT_TRUE(m.restore("notes", archived).ok());
    EXPECT_TRUE(fs::is_symlink(autostart + "/notes.desktop"));
}

// Helper threads keep swapping ~/.config and the Sorvi data folder for links to folders
// elsewhere while agents are disabled and restored: a file of a link's target never moves into
// the archive or out into the autostart folder, and nothing of ours moves into a target.
TEST_F(AutostartAgentTest, LinksAboveTheAgentsAndArchiveFoldersAreNeverFollowed) {
    const AppLaunchAgentManager manager = desktop();
    const std::string agentsDir = manager.userLaunchAgentsDirectory();
    const std::string archiveDir = manager.archiveDirectory();
    fx.dir.writeFile("home/.config/autostart/a.desktop", entry("ours-a"));
    fx.dir.writeFile("home/.config/autostart/b.desktop", entry("ours-b"));
    fx.dir.writeFile("home/.local/share/Sorvi/DisabledLaunchAgents/c.desktop", entry("ours-c"));
    // The links' targets: a foreign "a" where the agents folder would be, a foreign archived "c".
    fx.dir.writeFile("outside-config/autostart/a.desktop", "foreign a");
    fx.dir.writeFile("outside-data/DisabledLaunchAgents/c.desktop", "foreign c");
    fx.dir.makeSymlink(fx.path("outside-config"), "home/.config-link");
    fx.dir.makeSymlink(fx.path("outside-data"), "home/.local/share/Sorvi-link");

    // Counts the moves that succeeded. Without it a run in which every attempt failed would leave
    // the foreign folders unchanged too and pass without having tested anything.
    int movedAtAll = 0;
    {
        sorvi::testing::FolderLinkSwapper config(fx.home + "/.config", fx.home + "/.config-link", fx.home + "/.config-spare");
        sorvi::testing::FolderLinkSwapper data(fx.home + "/.local/share/Sorvi", fx.home + "/.local/share/Sorvi-link",
                                               fx.home + "/.local/share/Sorvi-spare");
        // Two seconds of swapping, and on a busy machine on until a move has found the real
        // folders in place at least once (the limit only ends a run that is broken).
        const auto start = std::chrono::steady_clock::now();
        const auto enough = start + std::chrono::seconds(2);
        const auto limit = start + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < limit && (std::chrono::steady_clock::now() < enough || movedAtAll == 0)) {
            // Single failures are expected and not checked: a link may be in place, or the file
            // may already be on the other side. Agents a and b can go back and forth, while c
            // starts in the archive and is only ever restored.
            for (const char* name : {"a.desktop", "b.desktop"}) {
                if (manager.disable("x", agentsDir + "/" + name).ok()) ++movedAtAll;
            }
            for (const char* name : {"a.desktop", "b.desktop", "c.desktop"}) {
                if (manager.restore("x", archiveDir + "/" + name).ok()) ++movedAtAll;
            }
        }
        // The swapping has to end before the checks below, which need folders that hold still.
        config.stopAndClear(fx.home + "/config-aside-");
        data.stopAndClear(fx.home + "/data-aside-");
    }
    EXPECT_GT(movedAtAll, 0) << "the real folders were used while they were in place";
    // Comparing the whole list of names catches both directions: a foreign file that was taken out
    // and one of ours that slipped in.
    EXPECT_EQ(sorvi::testing::sortedNames(fx.path("outside-config/autostart")), std::vector<std::string>{"a.desktop"});
    EXPECT_EQ(sorvi::testing::readFileText(fx.path("outside-config/autostart/a.desktop")), "foreign a");
    EXPECT_EQ(sorvi::testing::sortedNames(fx.path("outside-data/DisabledLaunchAgents")), std::vector<std::string>{"c.desktop"});
    EXPECT_EQ(sorvi::testing::readFileText(fx.path("outside-data/DisabledLaunchAgents/c.desktop")), "foreign c");
}

// Only an agent file is disabled (an entry that is a link moves as the link): a folder or a
// FIFO under an agent's name stays where it is.
TEST_F(AutostartAgentTest, DisableRefusesAnythingButARegularFile) {
    const AppLaunchAgentManager manager = desktop();
    fx.dir.makeDir("home/.config/autostart/folder.desktop");
    fx.dir.writeFile("home/.config/autostart/folder.desktop/inside", "x");
    // A plain open for reading blocks on a FIFO that has no writer, so code that opened the entry
    // that way would hang here instead of returning an error.
    ASSERT_EQ(::mkfifo((fx.home + "/.config/autostart/pipe.desktop").c_str(), 0600), 0);
    for (const char* name : {"folder.desktop", "pipe.desktop"}) {
        const auto refused = manager.disable("x", manager.userLaunchAgentsDirectory() + "/" + name);
        ASSERT_FALSE(refused.ok()) << name;
        // The paths are allowed ones inside the autostart folder, so the error is about the kind
        // of file and not SystemDomainForbidden.
        EXPECT_EQ(refused.error().kind, AppLaunchAgentError::Kind::FileSystem) << name;
    }
    EXPECT_TRUE(fs::is_directory(fx.home + "/.config/autostart/folder.desktop"));
    EXPECT_TRUE(fs::is_fifo(fx.home + "/.config/autostart/pipe.desktop"));
    EXPECT_TRUE(sorvi::testing::sortedNames(manager.archiveDirectory()).empty());
}

// Another program keeps replacing the restored agent with a file of its own: its files never end
// up in the archive, and a restore that finds the stranger says the entry changed (ESTALE).
TEST_F(AutostartAgentTest, ARestoredAgentReplacedAtOnceIsNeverPutBackAndTheRestoreSaysSo) {
    const AppLaunchAgentManager manager = desktop();
    const std::string agent = manager.userLaunchAgentsDirectory() + "/r.desktop";
    const std::string archived = manager.archiveDirectory() + "/r.desktop";
    fx.dir.makeDir("home/.config/autostart");
    fx.dir.writeFile("home/.config/theirs", "theirs");
    std::atomic<bool> stop{false};
    // The thread uses stop, agent and manager by reference, so it must be joined before they go
    // away. No ASSERT may stand between here and the join: its early return would destroy a
    // running std::thread, which terminates the process.
    std::thread other([&] {
        const std::string theirs = fx.home + "/.config/theirs";
        const std::string spare = manager.userLaunchAgentsDirectory() + "/.spare";
        // Each round makes a new hard link to the same file, so "theirs" never runs out. The
        // unlink frees the agent's name for a moment in which a restore can move in, and the
        // rename then puts the stranger there. Results are ignored, since any step may fail in the
        // race. Relaxed order is enough because the flag guards no other data.
        while (!stop.load(std::memory_order_relaxed)) {
            (void)::link(theirs.c_str(), spare.c_str());
            (void)::unlink(agent.c_str());
            (void)::rename(spare.c_str(), agent.c_str());
        }
    });
    int stale = 0;
    std::string problem;
    // The stranger lands in the instant between the move and its check only now and then, and
    // on a busy machine the other thread may hardly run: go on until the race has been met a few
    // times, not for a set time (the limit is only there to end a run that is broken).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (problem.empty() && std::chrono::steady_clock::now() < limit && stale < 3) {
        // A restore that moved the file leaves the archive without one, so a new one is written
        // for the next round; a file still there is used again.
        if (!fs::exists(archived)) sorvi::testing::writeFileAt(archived, entry("ours"));
        const auto restored = manager.restore("x", archived);
        if (!restored.ok() && restored.error().fileError && restored.error().fileError->code == ESTALE) ++stale;
        // Looked at after each restore, whatever its result, because undoing a move by name alone
        // could carry the stranger's file back into the archive.
        if (fs::exists(archived) && sorvi::testing::readFileText(archived) == "theirs") {
            problem = "the other program's file was moved into the archive";
        }
    }
    stop = true;
    other.join();
    EXPECT_EQ(problem, "");
    EXPECT_GT(stale, 0);
}

TEST(LaunchAgentPlistTest, ProgramComesFromProgramOrAnAllStringArgumentList) {
    const testing::UninstallFixture fx;
    // An argument of nullopt leaves its key out of the file; the return value is the program read
    // back from disk.
    auto write = [&](const std::string& name, std::optional<PropertyListValue> program,
                     std::optional<PropertyListValue> arguments) {
        PropertyListValue plist = PropertyListValue::dictionary();
        plist.addMember("Label", PropertyListValue::string("l"));
        if (program) plist.addMember("Program", *program);
        if (arguments) plist.addMember("ProgramArguments", *arguments);
        fx.dir.writeFile(name, serializePropertyList(plist, platform::PropertyListFormat::Xml).value());
        return readLaunchAgentPlist(fx.dir / name).program;
    };
    const auto strings = PropertyListValue::array({PropertyListValue::string("/bin/args"), PropertyListValue::string("-x")});
    const auto mixed = PropertyListValue::array({PropertyListValue::string("/bin/args"), PropertyListValue::integer(1)});
    // A string in Program wins over the arguments. An integer there is passed over and the first
    // argument, /bin/args, is taken. One non-string item rejects the whole list even though its
    // first item is a usable path, and an empty list gives no program.
    EXPECT_EQ(write("a.plist", PropertyListValue::string("/bin/program"), strings), "/bin/program");
    EXPECT_EQ(write("b.plist", PropertyListValue::integer(4), strings), "/bin/args");
    EXPECT_EQ(write("c.plist", std::nullopt, mixed), std::nullopt);
    EXPECT_EQ(write("d.plist", std::nullopt, PropertyListValue::array({})), std::nullopt);
    fx.dir.writeFile("e.plist", "garbage");
    // A file that cannot be parsed gives an empty result, not an error.
    EXPECT_EQ(readLaunchAgentPlist(fx.dir / "e.plist"), LaunchAgentFileInfo{});
}

// The autostart entries of a desktop home, read from their files and tied to applications: an
// entry is an application's when it runs that application's file (through env or a shell too),
// names it in TryExec or X-AppImage-Path, or is named by its identifier. A name that only lies
// inside another, a program of the same name elsewhere, or a wrapper's name ties nothing.
TEST_F(AutostartAgentTest, AnEntryBelongsOnlyToTheApplicationWhoseFileItRunsOrWhoseIdentifierNamesIt) {
    const std::string apps = fx.home + "/Applications/";
    const auto write = [&](const std::string& name, const std::string& keys) {
        fx.dir.writeFile("home/.config/autostart/" + name + ".desktop", "[Desktop Entry]\nType=Application\n" + keys);
    };
    write("obsidian", "Exec=\"" + apps + "Obsidian-1.5.3.AppImage\" %U\n");
    write("github-desktop", "Exec=" + apps + "GitHubDesktop-3.3.1.AppImage --hidden\n");
    write("syncthing-start", "Exec=/usr/bin/syncthing serve --no-browser\n");
    write("tool", "Exec=" + apps + "Tool.AppImage\n");
    // The assignment after env must be skipped too, or GDK_BACKEND=x11 would be taken for the
    // program.
    write("wrapped", "Exec=env GDK_BACKEND=x11 " + apps + "Wrapped.AppImage\n");
    write("shell", "Exec=sh -c \"sleep 3; true\"\n");
    // Two levels of quotes: the desktop entry's double quotes make one argument for bash -c, and
    // inside it the single quotes hold together a path with a space. Both have to be undone, and
    // exec skipped, to reach the application's file.
    write("shell-app", "Exec=bash -c \"exec '" + apps + "Shell App.AppImage' --tray\"\n");
    write("tried", "Exec=/usr/bin/launcher\nTryExec=" + apps + "Tried.AppImage\n");
    write("pathed", "Exec=/usr/bin/appimage-run --quiet\nX-AppImage-Path=" + apps + "Pathed.AppImage\n");
    write("org.example.Notes", "Exec=/usr/bin/flatpak run --branch=stable org.example.Notes\n");
    const auto m = desktop();
    auto records = m.indexRecords(m.userLaunchAgentsDirectory(), false);
    ASSERT_EQ(records.size(), 10u);
    // The records are moved into the index, so their number had to be checked before this.
    const LaunchAgentIndex index(std::move(records), LaunchAgentFormat::AutostartEntry);

    struct Case {
        LaunchAgentOwner owner;
        std::vector<std::string> labels;
    };
    // These owners have no identifier, so a match has to come from the path; the name is there to
    // tempt a looser comparison.
    const auto appImage = [&](const std::string& name, const std::string& file) {
        return LaunchAgentOwner{name, std::nullopt, apps + file};
    };
    // The owners up to Shell are near misses: parts of names, wrapper names, and Syncthing, whose
    // name equals that of a program in /usr/bin but whose file is another. The last pair differs
    // only in the case of one letter: org.example.Notes matches the entry and org.example.notes
    // does not, since autostart keys keep their case.
    const Case cases[] = {
        {appImage("App", "App.AppImage"), {}},
        {appImage("Image", "Image.AppImage"), {}},
        {appImage("Applications", "Applications.AppImage"), {}},
        {appImage("Git", "Git.AppImage"), {}},
        {appImage("Sync", "Sync.AppImage"), {}},
        {appImage("Syncthing", "Syncthing.AppImage"), {}},
        {appImage("Obs", "Obs.AppImage"), {}},
        {appImage("Tool-Helper", "Tool-Helper.AppImage"), {}},
        {appImage("env", "env.AppImage"), {}},
        {appImage("sh", "sh.AppImage"), {}},
        {appImage("bash", "bash.AppImage"), {}},
        {appImage("Shell", "Shell.AppImage"), {}},
        {appImage("Obsidian", "Obsidian-1.5.3.AppImage"), {"obsidian"}},
        // Another file of the same name runs another program.
        {{"Obsidian", "md.obsidian.Obsidian", fx.home + "/.local/bin/Obsidian-1.5.3.AppImage"}, {}},
        {appImage("GitHub Desktop", "GitHubDesktop-3.3.1.AppImage"), {"github-desktop"}},
        {appImage("Tool", "Tool.AppImage"), {"tool"}},
        {appImage("Wrapped", "Wrapped.AppImage"), {"wrapped"}},
        {appImage("Shell App", "Shell App.AppImage"), {"shell-app"}},
        {appImage("Tried", "Tried.AppImage"), {"tried"}},
        {appImage("Pathed", "Pathed.AppImage"), {"pathed"}},
        {{"Notes", "org.example.Notes", fx.home + "/.local/share/flatpak/app/org.example.Notes"}, {"org.example.Notes"}},
        {{"Notes", "org.example.notes", fx.home + "/.local/share/flatpak/app/org.example.notes"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> labels;
        for (const auto& state : index.states(c.owner)) labels.push_back(state.label);
        // Comparing whole lists makes an unexpected extra entry fail just as a missing one does.
        EXPECT_EQ(labels, c.labels) << c.owner.name << " " << c.owner.path;
    }
}

}  // namespace
}  // namespace sorvi::apppreviews
