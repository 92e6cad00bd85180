#include <gtest/gtest.h>

#include <set>

#include "core/previews/CleanupCacheCatalog.h"

namespace sorvi::previews {
namespace {

TEST(CleanupCacheCatalogTest, TablesHaveTheExpectedShape) {
    EXPECT_EQ(CleanupCacheCatalog::aiEditorTargets().size(), 9u);
    EXPECT_EQ(CleanupCacheCatalog::runningAppTargets().size(), 7u);
    EXPECT_EQ(CleanupCacheCatalog::allTargets().size(), 16u);
    EXPECT_EQ(CleanupCacheCatalog::urls("/h", CleanupCacheTarget::Kind::AiEditor).size(), 30u);
    EXPECT_EQ(CleanupCacheCatalog::urls("/h", CleanupCacheTarget::Kind::RunningApp).size(), 8u);
    std::set<std::string> ids;
    for (const auto& target : CleanupCacheCatalog::allTargets()) {
        ids.insert(target.id);
        for (const auto& relative : target.relativePaths) {
            EXPECT_TRUE(CleanupCacheCatalog::isSafeRelativePath(relative)) << relative;
        }
    }
    EXPECT_EQ(ids.size(), 16u);
    EXPECT_EQ(CleanupCacheCatalog::aiEditorTargets().front().urls("/h/").front(),
              "/h/Library/Application Support/Cursor/Cache");
}

TEST(CleanupCacheCatalogTest, RunningChecksAreExactAndInCatalogueOrder) {
    const auto& all = CleanupCacheCatalog::allTargets();
    const auto byID = [&](std::string_view id) {
        return *std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.id == id; });
    };
    EXPECT_TRUE(byID("wechat").isRunning({"微信"}));
    EXPECT_FALSE(byID("vscode").isRunning({"code"}));
    EXPECT_FALSE(byID("playwright").isRunning({"Playwright", "playwright", ""}));
    EXPECT_TRUE(CleanupCacheCatalog::runningSensitiveURLs("/h", {}).empty());
    EXPECT_EQ(CleanupCacheCatalog::runningSensitiveURLs("/h", {"Slack", "claude"}),
              (std::vector<std::string>{"/h/.claude/cache", "/h/.claude/debug",
                                        "/h/Library/Caches/com.tinyspeck.slackmacgap"}));
}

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
