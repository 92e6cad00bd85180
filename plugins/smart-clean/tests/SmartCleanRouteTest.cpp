#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/previews/CleanPreviewReport.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugins/smart-clean/SmartCleanModel.h"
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
    smart = pluginhost::testing::scannedNow(std::move(smart));  // the row's folder as the preview saw it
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

// A row goes to the executor only with the whole identity the preview read of its location, and
// only while the folder there is still that folder: without it, or with a folder put in its place
// since, the row is skipped before anything below it is looked at.
TEST_F(SmartCleanRouteTest, ARowIsCleanedOnlyWhileItsLocationIsTheFolderThePreviewSaw) {
    home.writeFile("Library/Caches/app/blob", "cache");
    const std::string location = home / "Library/Caches/app";
    const auto seen = scan::ScanItemInspector::inspect(location, std::nullopt, scan::ScanItemSource::smartCleanup(),
                                                       std::nullopt, scan::DeletionDisposition::notEvaluated(),
                                                       scan::DeletionRisk::Review);
    ASSERT_TRUE(seen && seen->objectIdentity());
    const previews::CleanPreviewReport report(
        {previews::CleanPreviewEntry("ROW", "caches", location, std::nullopt, previews::CleanPreviewEntryStatus::Cleanable,
                                     5, 1, false, {})
             .withIdentity(seen->objectIdentity())},
        std::chrono::system_clock::now(), std::nullopt, AggregateReclaimable::exact(5), 5, false);
    const pluginkit::TrashRequest request = SmartCleanModel::cleanupRequest({location}, report);
    ASSERT_EQ(request.knownItems.size(), 1u);
    EXPECT_EQ(request.knownItems[0]->objectIdentity(), seen->objectIdentity());

    // The folder is replaced by another of the same name after the preview.
    std::filesystem::remove_all(location);
    home.writeFile("Library/Caches/app/other", "someone else's");
    auto byPath = results(pluginhost::testing::settle(trash().remove(request, CleanupDestination::Permanent)).value());
    EXPECT_EQ(byPath.at(location), (std::pair{cleanup::CleanupItemResult::Skipped, std::string("changed since scan")}));

    // A link in the folder's place, dangling or leading to a folder, is a link, as every road
    // says of it.
    for (const bool dangling : {true, false}) {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to a folder");
        std::filesystem::remove_all(location);
        home.makeDir("elsewhere");
        home.makeSymlink(dangling ? home / "nowhere" : home / "elsewhere", "Library/Caches/app");
        byPath = results(pluginhost::testing::settle(trash().remove(request, CleanupDestination::Permanent)).value());
        EXPECT_EQ(byPath.at(location), (std::pair{cleanup::CleanupItemResult::Skipped, std::string("symbolic link")}));
        EXPECT_TRUE(std::filesystem::is_symlink(location));
    }
    std::filesystem::remove(location);
    home.writeFile("Library/Caches/app/other", "someone else's");

    pluginkit::TrashRequest unidentified = request;
    unidentified.knownItems.clear();
    byPath = results(pluginhost::testing::settle(trash().remove(unidentified, CleanupDestination::Permanent)).value());
    EXPECT_EQ(byPath.at(location), (std::pair{cleanup::CleanupItemResult::Skipped, std::string("identity unavailable")}));
    EXPECT_EQ(sorvi::testing::readFileText(location + "/other"), "someone else's");
}

// The route compares what a request records of a row's location with the folder there now the
// way every removal road does (scan::isStillScannedObject): device and inode alone confirm
// nothing, another object given the same inode is told apart by its birth or its kind, and a
// folder whose contents changed since the preview is still the folder (caches change while
// they are reviewed).
TEST_F(SmartCleanRouteTest, ARowsLocationIsComparedTheWayEveryRoadComparesAnObject) {
    const std::string location = home / "Library/Caches/app";
    const auto inspectNow = [&] {
        return scan::ScanItemInspector::inspect(location, std::nullopt, scan::ScanItemSource::smartCleanup(), std::nullopt,
                                                scan::DeletionDisposition::notEvaluated(), scan::DeletionRisk::Review);
    };
    struct Case {
        const char* name;
        // What the request records, from the identity read at the preview.
        std::function<std::optional<scan::ScanItemFields>(const scan::ScanItem& seen)> recorded;
        std::pair<cleanup::CleanupItemResult, std::string> expected;
    };
    const auto fields = [&](const scan::ScanItem& seen) {
        return scan::ScanItemFields{.id = seen.id(), .path = location, .source = scan::ScanItemSource::smartCleanup(),
                                    .kind = seen.kind(), .objectIdentity = seen.objectIdentity()};
    };
    const std::vector<Case> cases{
        {"the folder as the preview read it, written to since",
         [&](const scan::ScanItem& seen) { return std::optional(fields(seen)); },
         {cleanup::CleanupItemResult::Succeeded, ""}},
        {"device and inode without the rest of the identity",
         [&](const scan::ScanItem& seen) {
             auto recorded = fields(seen);
             recorded.fileIdentity = seen.fileIdentity();
             recorded.objectIdentity.reset();
             return std::optional(recorded);
         },
         {cleanup::CleanupItemResult::Skipped, "identity unavailable"}},
        {"another birth on the same inode",
         [&](const scan::ScanItem& seen) {
             auto recorded = fields(seen);
             recorded.objectIdentity->bornAtNanoseconds = recorded.objectIdentity->bornAtNanoseconds.value_or(0) + 1;
             return std::optional(recorded);
         },
         {cleanup::CleanupItemResult::Skipped, "changed since scan"}},
        {"a file recorded where a folder is now",
         [&](const scan::ScanItem& seen) {
             auto recorded = fields(seen);
             recorded.kind = scan::ScanItemKind::File;
             recorded.objectIdentity->kind = scan::ScanItemKind::File;
             return std::optional(recorded);
         },
         {cleanup::CleanupItemResult::Skipped, "changed since scan"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(location);
        home.writeFile("Library/Caches/app/blob", "cache");
        const auto seen = inspectNow();
        ASSERT_TRUE(seen && seen->objectIdentity()) << c.name;
        const previews::CleanPreviewReport report(
            {previews::CleanPreviewEntry("ROW", "caches", location, std::nullopt, previews::CleanPreviewEntryStatus::Cleanable,
                                         5, 1, false, {})
                 .withIdentity(seen->objectIdentity())},
            std::chrono::system_clock::now(), std::nullopt, AggregateReclaimable::exact(5), 5, false);
        pluginkit::TrashRequest request = SmartCleanModel::cleanupRequest({location}, report);
        request.knownItems = {std::make_shared<const scan::ScanItem>(*c.recorded(*seen))};
        // The cache is written to after the preview: the folder's size and time change.
        home.writeFile("Library/Caches/app/new-entry", "written since");
        const auto byPath = results(pluginhost::testing::settle(trash().remove(request, CleanupDestination::Permanent)).value());
        EXPECT_EQ(byPath.at(location), c.expected) << c.name;
        EXPECT_EQ(std::filesystem::exists(location + "/blob"), c.expected.first != cleanup::CleanupItemResult::Succeeded)
            << c.name;
    }
}

}  // namespace
}  // namespace sorvi::smartclean
