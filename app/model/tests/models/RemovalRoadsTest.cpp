// Every removal road the application's features registered, driven through the host as a page
// drives it, over a temporary home: what each one answers for a chosen file that was removed
// after its scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app-previews/DuplicateDetector.h"
#include "core/app-previews/DuplicateScanScope.h"
#include "core/previews/CategoryCleanupKind.h"
#include "core/scan-model/WalkStart.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/previews/ProjectCleanupService.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "plugins/duplicates/DuplicatesModel.h"
#include "plugins/duplicates/DuplicatesPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupRules.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"

namespace sorvi::appmodel {
namespace {

using cleanup::CleanupItemResult;
using Outcome = std::pair<CleanupItemResult, std::string>;

// The item a scan recorded of a path, identity and all.
std::shared_ptr<const scan::ScanItem> scanned(const std::string& path) {
    auto item = scan::ScanItemInspector::inspect(
        path, std::nullopt, scan::ScanItemSource::unknown(), std::nullopt,
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected),
        scan::DeletionRisk::Review);
    EXPECT_TRUE(item.ok()) << path;
    return item ? std::make_shared<const scan::ScanItem>(item.value()) : nullptr;
}

// The host with the routes every feature of the application registered.
class RemovalRoadsTest : public ::testing::Test, protected pluginhost::testing::RouteTestHost {
protected:
    RemovalRoadsTest()
        : RouteTestHost([](pluginhost::FeatureRegistry& registry) { registry = pluginhost::registeredFeatures(); }) {}

    // One road: the request a page sends for `gone` (removed after its scan) and `kept` (there
    // as scanned), made once both were scanned; then `gone` is removed.
    struct Road {
        const char* name;
        std::string gone;
        std::string kept;
        pluginkit::TrashRequest request;
        std::string keptContent;  // what removing `kept` takes away: `kept` itself when empty
    };

    Road category() {
        home.writeFile("Documents/old-report.txt", "quarterly figures\n");
        home.writeFile("Documents/notes.txt", "notes\n");
        Road road{"Category Cleanup", home / "Documents/old-report.txt", home / "Documents/notes.txt", {}, {}};
        road.request.paths = {road.gone, road.kept};
        road.request.scope = cleanup::CleanupPlanScope::CategoryClean;
        road.request.route = categorycleanup::CategoryCleanupPlugin::removalRoute;
        road.request.knownItems = {scanned(road.gone), scanned(road.kept)};
        road.request.carry(previews::CategoryCleanupKind::Documents);
        return road;
    }

    Road projects() {
        std::vector<previews::PurgePreviewEntry> entries;
        for (const char* project : {"web", "app"}) {
            const std::string folder = home / (std::string("Projects/") + project);
            home.writeFile(std::string("Projects/") + project + "/package.json", "{}");
            home.writeFile(std::string("Projects/") + project + "/node_modules/left-pad/index.js", "module.exports = 1;\n");
            // The folder and the file the scan counted inside it, as the worker reports them.
            workerclient::NativePurgeReport::Entry found;
            found.name = "node_modules";
            found.path = folder + "/node_modules";
            found.target = "node_modules";
            const auto own = platform::lstatPath(found.path).value();
            found.walkedAs = scan::walkedIdentityOf(own);
            const auto file = platform::lstatPath(found.path + "/left-pad/index.js").value();
            found.evidenceVersion = 2;
            found.objects = std::vector<workerclient::NativePurgeReport::Entry::ObjectEvidence>{
                {found.path + "/left-pad/index.js", file.device, file.inode, 1, file.logicalBytes, 4096}};
            entries.push_back(previews::convertNativePurgeEntry(found, true, scan::WalkStart::now()));
        }
        Road road{"Project Cleanup", home / "Projects/web/node_modules", home / "Projects/app/node_modules", {}, {}};
        road.request = projectcleanup::ProjectCleanupModel::trashRequest(
            {road.gone, road.kept}, entries,
            projectcleanup::ProjectCleanupPreviewScope{home / "Projects", {road.gone, road.kept}, {}});
        return road;
    }

    Road duplicates() {
        for (const char* name : {"a.bin", "b.bin", "c.bin"}) home.writeFile(std::string("Copies/") + name, std::string(4096, 'd'));
        const std::vector<std::string> roots{home / "Copies"};
        auto groups = apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make(roots), roots, nullptr, {}).groups;
        EXPECT_EQ(groups.size(), 1u);
        Road road{"Duplicates", home / "Copies/b.bin", home / "Copies/c.bin", {}, {}};
        road.request = duplicates::DuplicatesModel::trashRequest({road.gone, road.kept}, groups);
        return road;
    }

    // A request without a route takes the guarded road itself (Installers, Storage Analysis,
    // Photo Cleanup, Coding Agents and the parts Uninstall leaves to it).
    Road guarded() {
        home.writeFile("Downloads/setup-1.0.AppImage", "ELF one");
        home.writeFile("Downloads/setup-2.0.AppImage", "ELF two");
        Road road{"the guarded road", home / "Downloads/setup-1.0.AppImage", home / "Downloads/setup-2.0.AppImage", {}, {}};
        road.request.paths = {road.gone, road.kept};
        road.request.scope = cleanup::CleanupPlanScope::Installers;
        road.request.source = scan::ScanItemSource::installerCleanup();
        road.request.knownItems = {scanned(road.gone), scanned(road.kept)};
        return road;
    }

    Road smartClean() {
        // Two locations the preview catalogues in this home, each a folder with a cache file.
        std::vector<std::string> locations;
        for (const std::string& location : previews::LocalCleanPreview::catalogueLocations(*environment.layout)) {
            if (platform::isWithin(location, home.path() + "/.cache") && location != home.path() + "/.cache") {
                locations.push_back(location);
            }
            if (locations.size() == 2) break;
        }
        EXPECT_EQ(locations.size(), 2u);
        std::vector<previews::CleanPreviewEntry> rows;
        for (const std::string& location : locations) {
            home.writeFile(location.substr(home.path().size() + 1) + "/entry", std::string(3000, 'c'));
            // Each row as the preview records it: with the identity of its folder.
            rows.push_back(previews::CleanPreviewEntry("R", "caches", location, std::nullopt,
                                                       previews::CleanPreviewEntryStatus::Cleanable, 3000, 1, false,
                                                       std::vector<std::string>{})
                               .withIdentity(scanned(location)->objectIdentity()));
        }
        // A row is emptied: what lies in its folder goes, the folder stays.
        Road road{"Smart Clean", locations.at(0), locations.at(1), {}, locations.at(1) + "/entry"};
        road.request = smartclean::SmartCleanModel::cleanupRequest(
            {road.gone, road.kept}, previews::CleanPreviewReport(std::move(rows), std::chrono::system_clock::now(), std::nullopt,
                                                                 scan::AggregateReclaimable::exact(6000), 6000, false));
        return road;
    }
};

// A chosen file or folder removed after the scan is skipped as missing on every road, and the
// others chosen with it go.
TEST_F(RemovalRoadsTest, AChosenPathRemovedAfterTheScanIsMissingOnEveryRoad) {
    const std::vector<std::function<Road()>> roads = {[&] { return category(); }, [&] { return projects(); },
                                                      [&] { return duplicates(); }, [&] { return guarded(); },
                                                      [&] { return smartClean(); }};
    for (const auto& make : roads) {
        Road road = make();
        SCOPED_TRACE(road.name);
        std::error_code error;
        std::filesystem::remove_all(road.gone, error);
        ASSERT_FALSE(error) << error.message();
        road.request.estimatedBytes = scan::AggregateReclaimable::unavailable();

        const cleanup::CleanupExecutionReceipt receipt =
            trash("com.sorvi.roads").removeNow(road.request, scan::CleanupDestination::Trash);
        std::map<std::string, Outcome> outcomes;
        for (const auto& [path, outcome] : results(receipt)) outcomes[path] = outcome;
        EXPECT_EQ(outcomes, (std::map<std::string, Outcome>{{road.gone, {CleanupItemResult::Skipped, "missing"}},
                                                           {road.kept, {CleanupItemResult::Succeeded, ""}}}));
        EXPECT_EQ(receipt.skippedCount, 1);
        EXPECT_EQ(receipt.failedCount, 0);
        EXPECT_FALSE(platform::pathExists(road.keptContent.empty() ? road.kept : road.keptContent));
    }
}

}  // namespace
}  // namespace sorvi::appmodel
