/*
 * Checks the host's half of the iCloud cleanup at three points: what registration adds to a
 * FeatureRegistry, what the registered scan puts on its signal stream, and what HostTrash does
 * with a request on the plugin's removal route. The scan test goes through runICloudScan, which
 * runs one scan and then drains the stream into a list of signals and an end marker. The route
 * fixture shares one in-memory settings store with the host environment, so a grant saved or
 * cleared by the test governs the removal that follows. Outcomes are compared with the files on
 * disk as well as with the receipts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/app-previews/ICloudAuthorizationStore.h"
#include "engine/AppScanOperations.h"
#include "engine/EngineDependencies.h"
#include "engine/EngineResult.h"
#include "platform/TreeWalker.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugin-kit/fakes/InMemoryDefaults.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/host/ICloudCleanupRegistration.h"

namespace sorvi::icloudcleanup {
namespace {

using cleanup::CleanupItemResult;
using pluginhost::FeatureRegistry;
using scan::AggregateReclaimable;
using scan::CleanupDestination;

const std::string kDriveFolder = "Library/Mobile Documents/com~apple~CloudDocs/";

// The route and the scan are looked up before registration too, so finding them afterwards proves
// that registerICloudCleanup added them and that builtIn() did not bring them along.
TEST(ICloudCleanupRegistrationTest, AddsThePluginItsScanAndItsRemovalRoute) {
    FeatureRegistry registry = FeatureRegistry::builtIn();
    EXPECT_EQ(registry.routes.find(ICloudCleanupPlugin::removalRoute), nullptr);
    EXPECT_FALSE(registry.scans.contains(engine::ScanKind::Case::ICloud));
    features::registerICloudCleanup(registry);
    ASSERT_EQ(registry.plugins.size(), 1u);
    EXPECT_EQ(registry.plugins[0].metadata.id, ICloudCleanupPlugin::metadata().id);
    EXPECT_NE(registry.routes.find(ICloudCleanupPlugin::removalRoute), nullptr);
    EXPECT_TRUE(registry.scans.contains(engine::ScanKind::Case::ICloud));
}

// The events of one run of the registered iCloud scan, to the end of its stream.
struct ICloudScanRun {
    std::vector<engine::EngineOperationSignal> signals;
    std::optional<engine::EngineSignalStream::End> end;
};

ICloudScanRun runICloudScan(const std::string& folder, bool cancelled, const std::string& home) {
    FeatureRegistry registry = FeatureRegistry::builtIn();
    features::registerICloudCleanup(registry);
    auto token = std::make_shared<scan::ScanCancellationToken>();
    // The token is cancelled before the scan starts, so the cancelled case does not depend on
    // timing.
    if (cancelled) token->cancel();
    auto stream = std::make_shared<engine::EngineSignalStream>();
    registry.scans.runHere(engine::AppScanRun{engine::ScanKind::iCloud(folder), token, stream, home, {}});
    ICloudScanRun run;
    // End is the only way out of the loop. A default-constructed stop_token can never request a
    // stop, so the scan has to end its stream for this function to return.
    for (;;) {
        auto next = stream->next(std::stop_token{});
        if (auto* end = std::get_if<engine::EngineSignalStream::End>(&next)) {
            run.end = *end;
            return run;
        }
        run.signals.push_back(std::get<engine::EngineOperationSignal>(next));
    }
}

TEST(ICloudCleanupScanTest, ListsTheFolderAndAnUnreadableOneCompletesAsPartial) {
    sorvi::testing::TempDir root;
    root.writeFile("Docs/a.txt", "a");
    // Docs holds one file and gives one entry with isPartial false. The missing folder gives no
    // entries and isPartial true, and still ends without a failure.
    for (const auto& [path, partial] : {std::pair{root / "Docs", false}, std::pair{root / "missing", true}}) {
        const auto run = runICloudScan(path, false, root.path());
        ASSERT_TRUE(run.end);
        EXPECT_FALSE(run.end->failure);
        // Items and Completed are read from the back of the list, as the last two signals in that
        // order. The size is asserted first because size() - 2 is unsigned and would wrap around
        // with fewer than two.
        ASSERT_GE(run.signals.size(), 2u);
        const auto& items = std::get<engine::signal::Items>(run.signals[run.signals.size() - 2]);
        const auto& report = std::get<apppreviews::ICloudCleanupReport>(std::get<engine::AppScanResult>(items.result));
        EXPECT_EQ(report.entries().size(), partial ? 0u : 1u);
        EXPECT_EQ(std::get<engine::signal::Completed>(run.signals.back()).completion.isPartial, partial) << path;
    }

    const auto cancelled = runICloudScan(root / "Docs", true, root.path());
    ASSERT_TRUE(cancelled.end && cancelled.end->failure);
    EXPECT_TRUE(std::holds_alternative<engine::CancellationError>(*cancelled.end->failure));
    // A cancelled scan must deliver no Items at all, or a caller could take its listing for a
    // finished one.
    for (const auto& signal : cancelled.signals) EXPECT_FALSE(std::holds_alternative<engine::signal::Items>(signal));
}

// The host's removal of a request on the iCloud route, over a temporary Linux home with a folder
// where iCloud Drive lies below a home, data folder, Trash and history, with the grant in the
// settings.
class ICloudCleanupRouteTest : public ::testing::Test, protected pluginhost::testing::RouteTestHost {
protected:
    // The defaults member is already initialised when this body runs, so the environment and the
    // test hold the same store: the grant the test saves is the one the route reads.
    ICloudCleanupRouteTest() : RouteTestHost(features::registerICloudCleanup) {
        environment.defaults = defaults;
    }

    // Everything in the request is the plugin's own word, including the folder carried as its
    // payload. A test can therefore name a folder that was not granted and see whether the host
    // goes by the stored grant instead.
    [[nodiscard]] static pluginkit::TrashRequest request(std::vector<std::string> paths, const std::string& folder) {
        pluginkit::TrashRequest out;
        out.paths = std::move(paths);
        out.estimatedBytes = AggregateReclaimable::exact(999'999'999);  // a plugin's claim, never trusted
        out.scope = cleanup::CleanupPlanScope::ICloud;
        out.route = ICloudCleanupPlugin::removalRoute;
        out.carry(folder);
        // Each file as its scan saw it.
        return pluginhost::testing::scannedNow(
            std::move(out), scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                               scan::DeletionRationale::CloudUserSelected));
    }

    std::shared_ptr<pluginkit::InMemoryDefaults> defaults = std::make_shared<pluginkit::InMemoryDefaults>();
};

TEST_F(ICloudCleanupRouteTest, AcceptsOnlyTheFolderTheUserAuthorisedAndNeverALink) {
    home.writeFile(kDriveFolder + "Granted/old.pages", "old");
    home.writeFile(kDriveFolder + "Other/secret.pages", "secret");
    home.writeFile("outside.txt", "outside");
    // The link's target lies outside the granted folder, so a removal that followed the link would
    // take outside.txt, which is checked for below.
    home.makeSymlink(home / "outside.txt", kDriveFolder + "Granted/link.txt");
    ASSERT_TRUE(apppreviews::ICloudAuthorizationStore::save(home / (kDriveFolder + "Granted"), *defaults).ok());
    pluginhost::HostTrash trash = RouteTestHost::trash("iCloudCleanup");

    // A plugin naming another folder as its root cannot widen the grant.
    const auto refused = pluginhost::testing::settle(trash.remove(
        request({home / (kDriveFolder + "Other/secret.pages")}, home / (kDriveFolder + "Other")), CleanupDestination::Permanent));
    // A refusal arrives as a receipt and not as an error: ok() holds while succeededCount is 0, so
    // the counts have to be read as well.
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused.value().succeededCount, 0);
    // One path was asked for and must be answered once. Whether the host calls it skipped or
    // failed is left open.
    EXPECT_EQ(refused.value().skippedCount + refused.value().failedCount, 1);
    EXPECT_TRUE(platform::pathExists(home / (kDriveFolder + "Other/secret.pages")));

    // The granted folder works, always into the Trash; a link in it is never followed out.
    const auto moved = pluginhost::testing::settle(
        trash.remove(request({home / (kDriveFolder + "Granted/old.pages"), home / (kDriveFolder + "Granted/link.txt")},
                             home / (kDriveFolder + "Granted")),
                     CleanupDestination::Permanent));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value().succeededCount, 1);
    // Permanent was requested, but the receipt names the destination really used, and trashedFile
    // confirms it on disk.
    EXPECT_EQ(moved.value().destination, CleanupDestination::Trash);
    EXPECT_FALSE(platform::pathExists(home / (kDriveFolder + "Granted/old.pages")));
    EXPECT_TRUE(platform::pathExists(trashedFile("old.pages")));
    EXPECT_TRUE(platform::pathExists(home / "outside.txt"));
    EXPECT_NE(results(moved.value())[home / (kDriveFolder + "Granted/link.txt")].first, CleanupItemResult::Succeeded);

    // Without a grant nothing goes.
    home.writeFile(kDriveFolder + "Granted/new.pages", "new");
    ASSERT_TRUE(apppreviews::ICloudAuthorizationStore::clear(*defaults).ok());
    const auto ungranted = pluginhost::testing::settle(trash.remove(
        request({home / (kDriveFolder + "Granted/new.pages")}, home / (kDriveFolder + "Granted")), CleanupDestination::Trash));
    ASSERT_TRUE(ungranted.ok());
    EXPECT_EQ(ungranted.value().succeededCount, 0);
    EXPECT_TRUE(platform::pathExists(home / (kDriveFolder + "Granted/new.pages")));
}

}  // namespace
}  // namespace sorvi::icloudcleanup
