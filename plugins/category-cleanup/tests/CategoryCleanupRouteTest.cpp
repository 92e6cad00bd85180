/*
 * Runs removals through the host's route for Category Cleanup and checks which files survive. Each
 * route test writes files in a temporary home, builds a request with what a scan saw of them,
 * sends it through the host's Trash and compares the receipt with the disk. A path can end as
 * succeeded, skipped with a reason, or failed. The overall result is ok in each of these cases, so
 * the receipt has to be read too. Files must be written before the request is built, since
 * building it records their state.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "core/previews/PersonalFileIndex.h"
#include "core/scan-model/ReceiptReason.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"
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
    // Checked before registering, so that finding the route afterwards proves the registration
    // added it.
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
    // The host is set up by the same registration function the program calls, so these tests go
    // through the route as it is registered.
    CategoryCleanupRouteTest() : RouteTestHost(features::registerCategoryCleanup) {}

    HostTrash trash() { return RouteTestHost::trash("categoryCleanup"); }

    // Builds a request as the model would send it. Without a category it carries no payload, which
    // is how the refusal below is provoked.
    [[nodiscard]] pluginkit::TrashRequest request(std::vector<std::string> paths, std::optional<Kind> kind) const {
        pluginkit::TrashRequest out;
        out.paths = std::move(paths);
        out.estimatedBytes = AggregateReclaimable::exact(1000);
        out.scope = cleanup::CleanupPlanScope::CategoryClean;
        out.route = CategoryCleanupPlugin::removalRoute;
        if (kind) out.carry(*kind);
        return pluginhost::testing::scannedNow(std::move(out));  // each path as its scan saw it
    }

};

TEST_F(CategoryCleanupRouteTest, OnlyPathsInTheCategorysScopeAreRemoved) {
    home.writeFile("Documents/report.txt", "quarterly figures\n");
    const std::string document = home / "Documents/report.txt";
    const auto result = pluginhost::testing::settle(
        trash().remove(request({document, "/etc/hosts", home / "Documents"}, Kind::Documents), CleanupDestination::Trash));
    // The call succeeds although two of the three paths are turned down; what happened to each
    // path is in the receipt, where 3 requested is 1 succeeded and 2 skipped.
    ASSERT_TRUE(result.ok());
    const auto& receipt = result.value();
    EXPECT_EQ(receipt.requestedCount, 3);
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(receipt.skippedCount, 2);
    const auto byPath = results(receipt);
    EXPECT_EQ(byPath.at(document).first, CleanupItemResult::Succeeded);
    EXPECT_EQ(byPath.at("/etc/hosts"), (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped, kOutsideAllowedScope}));
    // The Documents folder is itself out of scope even though a file inside it is allowed.
    // Otherwise one path could take the whole folder away.
    EXPECT_EQ(byPath.at(home / "Documents"),
              (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped, kOutsideAllowedScope}));
    EXPECT_FALSE(platform::pathExists(document));
    // Together with the check before it, this shows that the file was moved and not deleted.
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
    // A path outside the category's scope is skipped, not failed. Permanent was asked for, so a
    // wrong decision here would cost the file.
    EXPECT_EQ(wrongKind.value().skippedCount, 1);
    EXPECT_TRUE(platform::pathExists(home / "Music/song.mp3"));

    const auto bare = pluginhost::testing::settle(
        trash().remove(request({home / "Music/song.mp3"}, std::nullopt), CleanupDestination::Permanent));
    ASSERT_TRUE(bare.ok());
    // Without a category there is no scope to check against, so the path counts as failed rather
    // than skipped.
    EXPECT_EQ(bare.value().failedCount, 1);
    EXPECT_TRUE(platform::pathExists(home / "Music/song.mp3"));
}

// A document deleted after the scan and replaced by another file of the same size, with its
// modification time set back and the deleted file's inode number, is not the document the user
// approved: it stays where it is, skipped as changed since the scan.
TEST_F(CategoryCleanupRouteTest, AnotherFileInTheScannedFilesPlaceStays) {
    home.writeFile("Documents/letter.txt", "dear reader\n");
    const std::string letter = home / "Documents/letter.txt";
    // A real index of the temporary home, not a hand-made entry, because the row must carry what
    // the walk recorded about the file.
    const auto index = previews::PersonalFileIndex::index(*environment.layout, nullptr, nullptr);
    const auto* documents = index.summary(Kind::Documents);
    ASSERT_NE(documents, nullptr);
    const auto row = std::find_if(documents->entries.begin(), documents->entries.end(),
                                  [&](const auto& entry) { return entry.path == letter; });
    ASSERT_NE(row, documents->entries.end());
    // The record is dereferenced below, so the test has to stop here if the row has none.
    ASSERT_TRUE(row->walkedFile().has_value());

    // Both texts are 12 bytes long, so the size cannot give the new file away.
    const auto [device, inode] = sorvi::testing::replaceWithLookalike(letter, "other words\n");
    // The file system need not give the new file the freed inode number: the row is told the
    // new file's, as it would have been had it done so.
    previews::CategoryWalkedFile reused = *row->walkedFile();
    reused.device = device;
    reused.inode = inode;
    // Rebuilds the row with its path, source, size and time unchanged; only the device and inode
    // now match the replacement.
    const auto scanned = previews::CategoryCleanupEntry::compact(row->path, row->source(), row->byteCount,
                                                                 row->modifiedAt(), reused);
    pluginkit::TrashRequest removal = request({letter}, Kind::Documents);
    // request() recorded the replacement as it is on disk now, which would match itself. Putting
    // the older row in its place makes the host compare against the file the user saw.
    removal.knownItems = {std::make_shared<const scan::ScanItem>(scanned.reviewScanItem(Kind::Documents))};

    const auto result = pluginhost::testing::settle(trash().remove(removal, CleanupDestination::Trash));
    ASSERT_TRUE(result.ok());
    // The exact reason matters: the path is within the Documents scope, so a skip for being out of
    // scope would be wrong.
    EXPECT_EQ(results(result.value()).at(letter),
              (std::pair<CleanupItemResult, std::string>{
                  CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedSinceScan)}));
    EXPECT_EQ(sorvi::testing::readFileText(letter), "other words\n");
    // The replacement must not have reached the Trash either, not even as a copy.
    EXPECT_FALSE(platform::pathExists(trashedFile("letter.txt")));
}

}  // namespace
}  // namespace sorvi::categorycleanup
