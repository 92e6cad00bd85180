#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/TreeWalker.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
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
class CategoryCleanupRouteTest : public ::testing::Test, protected pluginhost::testing::RouteTestHost {
protected:
    CategoryCleanupRouteTest() : RouteTestHost(features::registerCategoryCleanup) {}

    HostTrash trash() { return RouteTestHost::trash("categoryCleanup"); }

    [[nodiscard]] pluginkit::TrashRequest request(std::vector<std::string> paths, std::optional<Kind> kind) const {
        pluginkit::TrashRequest out;
        out.paths = std::move(paths);
        out.estimatedBytes = AggregateReclaimable::exact(1000);
        out.scope = cleanup::CleanupPlanScope::CategoryClean;
        out.route = CategoryCleanupPlugin::removalRoute;
        if (kind) out.carry(*kind);
        return out;
    }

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
    EXPECT_TRUE(platform::pathExists(trashedFile("report.txt")));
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
