#include "platform/ProtectedLocations.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

// Browser profiles and every shell's start-up files and history are private: no cleanup plans
// them. A browser's cache inside its profile, cleaned by the browser rows, and a tool's own
// configuration folder stay plannable.
TEST(ProtectedLocationsTest, BrowserProfilesAndShellStartUpFilesAndHistoryAreKeptFromEveryCleanup) {
    UserFolders folders;
    folders.home = "/home/ana";
    folders.configHome = "/home/ana/.config";
    folders.dataHome = "/home/ana/.local/share";
    folders.cacheHome = "/home/ana/.cache";
    folders.stateHome = "/home/ana/.local/state";
    const ProtectedLocations table = ProtectedLocations::forUser(folders);
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/home/ana/.config/fish/config.fish", true},
        {"/home/ana/.config/fish", true},
        {"/home/ana/.local/share/fish/fish_history", true},
        {"/home/ana/.config/nushell/history.txt", true},
        {"/home/ana/.local/state/zsh/history", true},
        {"/home/ana/.bash_aliases", true},
        {"/home/ana/.kshrc", true},
        {"/home/ana/.sh_history", true},
        {"/home/ana/.elvish/rc.elv", true},
        {"/home/ana/.config/mozilla/firefox/profiles.ini", true},
        {"/home/ana/.librewolf/profiles.ini", true},
        {"/home/ana/.zen/installs.ini", true},
        {"/home/ana/.config/google-chrome/Default/Code Cache", false},
        {"/home/ana/.cache/mozilla/firefox", false},
        {"/home/ana/.cache/fish/generated_completions", false},
        {"/home/ana/.config/nvim", false},
        {"/home/ana/.config/htop/htoprc", false},
        {"/home/ana/.config/pulse-sms", false},
    };
    for (const auto& [path, kept] : cases) EXPECT_EQ(table.protects(path), kept) << path;
}

}  // namespace
}  // namespace sorvi::platform
