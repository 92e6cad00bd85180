/*
 * Pins the table of cleanup targets and the way its relative paths turn into absolute ones under a
 * given home layout. The same targets are resolved against a macOS and a Linux layout, which
 * changes both the folders and the process names that count as running. Expected values are
 * written out literally, so a change to the table has to be matched here. One rule decides which
 * relative paths are acceptable, and it is checked both on the table's own entries and on
 * hand-picked cases.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/previews/CleanupCacheCatalog.h"
#include "platform/HomeLayout.h"

namespace sorvi::previews {
namespace {

// Built on the first call and shared by the tests afterwards, hence the const reference.
const platform::HomeLayout& macHome() {
    static const platform::HomeLayout layout = platform::HomeLayout::macOS("/h");
    return layout;
}

TEST(CleanupCacheCatalogTest, TablesHaveTheExpectedShape) {
    EXPECT_EQ(CleanupCacheCatalog::aiEditorTargets().size(), 9u);
    EXPECT_EQ(CleanupCacheCatalog::runningAppTargets().size(), 7u);
    // The two groups add up to the whole: 9 + 7 = 16. The path counts below are higher because one
    // target can own several paths.
    EXPECT_EQ(CleanupCacheCatalog::allTargets().size(), 16u);
    EXPECT_EQ(CleanupCacheCatalog::urls(macHome(), CleanupCacheTarget::Kind::AiEditor).size(), 30u);
    EXPECT_EQ(CleanupCacheCatalog::urls(macHome(), CleanupCacheTarget::Kind::RunningApp).size(), 8u);
    std::set<std::string> ids;
    for (const auto& target : CleanupCacheCatalog::allTargets()) {
        ids.insert(target.id);
        for (const auto& relative : target.relativePaths) {
            EXPECT_TRUE(CleanupCacheCatalog::isSafeRelativePath(relative)) << relative;
        }
    }
    // A set drops duplicates, so 16 ids for 16 targets means that each id is unique.
    EXPECT_EQ(ids.size(), 16u);
    EXPECT_EQ(CleanupCacheCatalog::aiEditorTargets().front().urls(macHome()).front(),
              "/h/Library/Application Support/Cursor/Cache");
}

TEST(CleanupCacheCatalogTest, RunningChecksAreExactAndInCatalogueOrder) {
    const auto& all = CleanupCacheCatalog::allTargets();
    // Returns a copy of the target. The id has to be in the catalogue, because the result of
    // find_if is dereferenced directly.
    const auto byID = [&](std::string_view id) {
        return *std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.id == id; });
    };
    EXPECT_TRUE(byID("wechat").isRunning({"微信"}, macHome()));
    // The same name does count as running under the Linux layout, tested below: process names
    // depend on the layout.
    EXPECT_FALSE(byID("vscode").isRunning({"code"}, macHome()));
    EXPECT_FALSE(byID("playwright").isRunning({"Playwright", "playwright", ""}, macHome()));
    EXPECT_TRUE(CleanupCacheCatalog::runningSensitiveURLs(macHome(), {}).empty());
    // Slack is passed first, yet the paths of claude come first: the result does not follow the
    // order of the running names.
    EXPECT_EQ(CleanupCacheCatalog::runningSensitiveURLs(macHome(), {"Slack", "claude"}),
              (std::vector<std::string>{"/h/.claude/cache", "/h/.claude/debug",
                                        "/h/Library/Caches/com.tinyspeck.slackmacgap"}));
}

TEST(CleanupCacheCatalogTest, OnLinuxTargetsLiveWhereTheToolsKeepTheirCachesAndRunUnderTheirProcessNames) {
    platform::UserFolders folders;
    // The three folders differ, so each expected path shows which one it was resolved against:
    // /h/.cache/zed comes from cacheHome, /h/.local/share/zed/logs from dataHome.
    folders.home = "/h";
    folders.cacheHome = "/h/.cache";
    folders.configHome = "/h/.config";
    folders.dataHome = "/h/.local/share";
    const auto linuxHome = platform::HomeLayout::linuxDesktop(folders, "");
    const auto& all = CleanupCacheCatalog::allTargets();
    const auto byID = [&](std::string_view id) {
        return *std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.id == id; });
    };
    EXPECT_TRUE(byID("vscode").isRunning({"code"}, linuxHome));
    // Zed writes its logs into its data folder on Linux.
    EXPECT_EQ(byID("zed").urls(linuxHome), (std::vector<std::string>{"/h/.cache/zed", "/h/.local/share/zed/logs"}));
    EXPECT_EQ(byID("claude-code").urls(linuxHome), (std::vector<std::string>{"/h/.claude/cache", "/h/.claude/debug"}));
    // Linux expects the lower-case name and three folders below configHome, where macOS gave a
    // single one below Library/Caches.
    EXPECT_EQ(CleanupCacheCatalog::runningSensitiveURLs(linuxHome, {"slack"}),
              (std::vector<std::string>{"/h/.config/Slack/Cache", "/h/.config/Slack/Code Cache",
                                        "/h/.config/Slack/GPUCache"}));
    // Every Linux location of the catalogue stays below the home folder's cache, configuration
    // or data folders, or is a tool's own dot folder: nothing maps to the home itself.
    for (const std::string& url : CleanupCacheCatalog::urls(linuxHome, CleanupCacheTarget::Kind::AiEditor)) {
        EXPECT_NE(url, "/h") << url;
        EXPECT_NE(url.find("/h/."), std::string::npos) << url;
    }
}

// The cases come mostly in near pairs that mark the borders of the rule. A tool's own folder is
// refused while a cache inside it passes (.claude against .claude/cache), doubled or trailing
// slashes do not change a refusal, and the component "User" is refused in that exact case while
// "user" passes.
TEST(CleanupCacheCatalogTest, SafeRelativePathRule) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"", false},
        {"/", false},
        {".claude", false},
        {".claude/cache", true},
        {".cursor/anything/else", false},
        {".cache", false},
        {".cache/pip", true},
        {"Library/Application Support/Cursor", false},
        {"Library//Application Support//Cursor/", false},
        {"Library/Application Support/Cursor/Cache", true},
        {"Library/Application Support/Slack", true},
        {"a/b/User/c", false},
        {"a/b/user/c", true},
        {".local/share/x", false},
        {".config/x/y/z", false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(CleanupCacheCatalog::isSafeRelativePath(path), expected) << path;
    }
}

}  // namespace
}  // namespace sorvi::previews
