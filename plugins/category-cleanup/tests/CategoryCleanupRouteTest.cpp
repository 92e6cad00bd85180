#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "platform/HomeLayout.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "plugins/category-cleanup/CategoryCleanupRules.h"
#include "plugins/category-cleanup/host/CategoryCleanupRegistration.h"

namespace sorvi::categorycleanup {
namespace {

using cleanup::CleanupItemResult;
using pluginhost::FeatureRegistry;
using pluginhost::HostTrash;
using scan::AggregateReclaimable;
using scan::CleanupDestination;
using sorvi::testing::TempDir;
using Kind = previews::CategoryCleanupKind;

TEST(CategoryCleanupRegistrationTest, AddsThePluginAndItsRemovalRoute) {
    FeatureRegistry registry = FeatureRegistry::builtIn();
    EXPECT_EQ(registry.routes.find(CategoryCleanupPlugin::removalRoute), nullptr);
    features::registerCategoryCleanup(registry);
    ASSERT_EQ(registry.plugins.size(), 1u);
    EXPECT_EQ(registry.plugins[0].metadata.id, CategoryCleanupPlugin::metadata().id);
    ASSERT_NE(registry.routes.find(CategoryCleanupPlugin::removalRoute), nullptr);
}

// The host's removal of a request on the Category Cleanup route, over a temporary Linux home,
// data folder, Trash and history.
class CategoryCleanupRouteTest : public ::testing::Test {
protected:
    CategoryCleanupRouteTest() {
        platform::FreedesktopTrashOptions trashOptions;
        trashOptions.dataHome = data / "share";
        trashOptions.uid = ::getuid();
        environment.home = home.path();
        environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(data / "plans");
        environment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        environment.layout = std::make_shared<platform::HomeLayout>(platform::HomeLayout::forHome(home.path()));
        FeatureRegistry registry = FeatureRegistry::builtIn();
        features::registerCategoryCleanup(registry);
        environment.routes = std::make_shared<const pluginhost::RemovalRoutes>(std::move(registry.routes));
    }

    HostTrash trash() { return HostTrash("categoryCleanup", history, environment, nullptr, nullptr); }

    [[nodiscard]] pluginkit::TrashRequest request(std::vector<std::string> paths, std::optional<Kind> kind) const {
        pluginkit::TrashRequest out;
        out.paths = std::move(paths);
        out.estimatedBytes = AggregateReclaimable::exact(1000);
        out.scope = cleanup::CleanupPlanScope::CategoryClean;
        out.route = CategoryCleanupPlugin::removalRoute;
        if (kind) out.carry(*kind);
        return out;
    }

    static std::map<std::string, std::pair<CleanupItemResult, std::string>> results(const cleanup::CleanupExecutionReceipt& receipt) {
        std::map<std::string, std::pair<CleanupItemResult, std::string>> out;
        for (const auto& item : receipt.itemReceipts) out[item.path] = {item.result, item.reason.value_or("")};
        return out;
    }

    TempDir home{"sorvi-category-route-home"};
    TempDir data{"sorvi-category-route-data"};
    std::shared_ptr<cleanup::CleanupHistoryStore> history =
        std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(data.path()));
    pluginhost::HostTrashEnvironment environment;
};

TEST_F(CategoryCleanupRouteTest, OnlyPathsInTheCategorysScopeAreRemoved) {
    home.writeFile("Documents/report.txt", "quarterly figures\n");
    const std::string document = home / "Documents/report.txt";
    const auto result = pluginhost::testing::settle(
        trash().remove(request({document, "/etc/hosts", home / "Documents"}, Kind::Documents), CleanupDestination::Trash));
    ASSERT_TRUE(result.ok());
    const auto& receipt = result.value();
    EXPECT_EQ(receipt.requestedCount, 3);
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(receipt.skippedCount, 2);
    const auto byPath = results(receipt);
    EXPECT_EQ(byPath.at(document).first, CleanupItemResult::Succeeded);
    EXPECT_EQ(byPath.at("/etc/hosts"), (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped, kOutsideAllowedScope}));
    EXPECT_EQ(byPath.at(home / "Documents"),
              (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped, kOutsideAllowedScope}));
    EXPECT_FALSE(platform::pathExists(document));
    EXPECT_TRUE(platform::pathExists(data / "share/Trash/files/report.txt"));
    EXPECT_TRUE(platform::pathExists(home / "Documents"));
    EXPECT_TRUE(platform::pathExists("/etc/hosts"));
}

TEST_F(CategoryCleanupRouteTest, NothingInScopeRemovesNothingAndARequestWithoutCategoryIsRefused) {
    home.writeFile("Music/song.mp3", "ID3\x03 tune");
    // A song is not a document.
    const auto wrongKind = pluginhost::testing::settle(
        trash().remove(request({home / "Music/song.mp3"}, Kind::Documents), CleanupDestination::Permanent));
    ASSERT_TRUE(wrongKind.ok());
    EXPECT_EQ(wrongKind.value().requestedCount, 1);
    EXPECT_EQ(wrongKind.value().skippedCount, 1);
    EXPECT_TRUE(platform::pathExists(home / "Music/song.mp3"));

    const auto bare = pluginhost::testing::settle(
        trash().remove(request({home / "Music/song.mp3"}, std::nullopt), CleanupDestination::Permanent));
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare.value().failedCount, 1);
    EXPECT_TRUE(platform::pathExists(home / "Music/song.mp3"));
}

}  // namespace
}  // namespace sorvi::categorycleanup
