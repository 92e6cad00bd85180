#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/previews/CleanPreviewReport.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "plugins/smart-clean/host/SmartCleanRegistration.h"

namespace sorvi::smartclean {
namespace {

using pluginhost::FeatureRegistry;
using pluginhost::HostTrash;
using scan::AggregateReclaimable;
using scan::CleanupDestination;

TEST(SmartCleanRegistrationTest, AddsThePluginItsScanAndItsRemovalRoute) {
    FeatureRegistry registry = FeatureRegistry::builtIn();
    EXPECT_FALSE(registry.scans.contains(engine::ScanKind::Case::SmartClean));
    EXPECT_EQ(registry.routes.find(SmartCleanPlugin::removalRoute), nullptr);
    features::registerSmartClean(registry);
    ASSERT_EQ(registry.plugins.size(), 1u);
    EXPECT_EQ(registry.plugins[0].metadata.id, SmartCleanPlugin::metadata().id);
    EXPECT_TRUE(registry.scans.contains(engine::ScanKind::Case::SmartClean));
    ASSERT_NE(registry.routes.find(SmartCleanPlugin::removalRoute), nullptr);
    EXPECT_TRUE(registry.routes.find(SmartCleanPlugin::removalRoute)->measuresItself);
}

// The host's removal of a request on the Smart Clean route, over a temporary home, data folder,
// Trash and history.
class SmartCleanRouteTest : public ::testing::Test, protected pluginhost::testing::RouteTestHost {
protected:
    SmartCleanRouteTest() : RouteTestHost(features::registerSmartClean, Layout::MacOS) {}

    HostTrash trash() { return RouteTestHost::trash("clean"); }
};

TEST_F(SmartCleanRouteTest, ARequestWithAPreviewGoesToTheSmartCleanExecutor) {
    home.writeFile(".ssh/id_ed25519", "key");
    // A crafted row outside the catalogue: the executor refuses it, the guarded road never sees it.
    std::vector<previews::CleanPreviewEntry> rows{previews::CleanPreviewEntry(
        "ROW", "caches", home / ".ssh", std::nullopt, previews::CleanPreviewEntryStatus::Cleanable, 3, 1, false, {})};
    pluginkit::TrashRequest smart;
    smart.paths = {home / ".ssh"};
    smart.estimatedBytes = AggregateReclaimable::exact(999'999'999);
    smart.route = SmartCleanPlugin::removalRoute;
    smart.carry(previews::CleanPreviewReport(std::move(rows), std::chrono::system_clock::now(), std::nullopt,
                                             AggregateReclaimable::exact(3), 3, false));
    const auto result = pluginhost::testing::settle(trash().remove(smart, CleanupDestination::Permanent));
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().itemReceipts.size(), 1u);
    EXPECT_EQ(result.value().itemReceipts[0].reason, "not eligible");
    EXPECT_EQ(result.value().requestedCount, 1);
    EXPECT_EQ(result.value().skippedCount, 1);
    EXPECT_EQ(result.value().estimatedBytesBefore, AggregateReclaimable::exact(999'999'999));
    struct stat st {};
    EXPECT_EQ(::lstat((home / ".ssh/id_ed25519").c_str(), &st), 0);
    EXPECT_EQ(history->load().size(), 1u);

    // Without its preview the route removes nothing and says so for every path.
    smart.payload.reset();
    const auto bare = pluginhost::testing::settle(trash().remove(smart, CleanupDestination::Permanent));
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare.value().failedCount, 1);
    EXPECT_EQ(::lstat((home / ".ssh/id_ed25519").c_str(), &st), 0);
}

}  // namespace
}  // namespace sorvi::smartclean
