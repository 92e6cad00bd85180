#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stop_token>

#include "core/previews/ProjectCleanupReport.h"
#include "core/previews/ProjectCleanupService.h"
#include "core/scan-model/WalkStart.h"
#include "engine/AppScanOperations.h"
#include "engine/EngineDependencies.h"
#include "platform/HomeLayout.h"
#include "platform/TreeWalker.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupRules.h"
#include "plugins/project-cleanup/host/ProjectCleanupRegistration.h"

namespace sorvi::projectcleanup {
namespace {

using cleanup::CleanupItemResult;
using pluginhost::FeatureRegistry;
using pluginhost::HostTrash;
using scan::CleanupDestination;

TEST(ProjectCleanupRegistrationTest, AddsThePluginTheProjectScanAndItsRoute) {
    FeatureRegistry registry = FeatureRegistry::builtIn();
    EXPECT_EQ(registry.routes.find(ProjectCleanupPlugin::removalRoute), nullptr);
    features::registerProjectCleanup(registry);
    ASSERT_EQ(registry.plugins.size(), 1u);
    EXPECT_EQ(registry.plugins[0].metadata.id, ProjectCleanupPlugin::metadata().id);
    EXPECT_NE(registry.routes.find(ProjectCleanupPlugin::removalRoute), nullptr);
}

// The item the scan saw of a file: its path and its identity then.
std::shared_ptr<const scan::ScanItem> seen(const std::string& path) {
    const auto stat = platform::lstatPath(path);
    EXPECT_TRUE(stat.ok()) << path;
    scan::ScanItemFields fields;
    fields.path = path;
    fields.fileIdentity = scan::FileIdentity{stat.value().device, stat.value().inode};
    fields.kind = scan::ScanItemKind::File;
    return std::make_shared<const scan::ScanItem>(std::move(fields));
}

class ProjectCleanupRouteTest : public ::testing::Test, protected pluginhost::testing::RouteTestHost {
protected:
    ProjectCleanupRouteTest() : RouteTestHost(features::registerProjectCleanup) {}

    HostTrash trash() { return RouteTestHost::trash("purge"); }

    [[nodiscard]] pluginkit::TrashRequest request(std::vector<std::string> paths, std::set<std::string> shown) const {
        pluginkit::TrashRequest out;
        out.paths = std::move(paths);
        out.estimatedBytes = scan::AggregateReclaimable::exact(1000);
        out.scope = cleanup::CleanupPlanScope::Projects;
        out.source = scan::ScanItemSource::projectCleanup();
        out.rationale = scan::DeletionRationale::RegenerableData;
        out.route = ProjectCleanupPlugin::removalRoute;
        out.carry(ProjectCleanupPreviewScope{home.path(), std::move(shown), {}});
        return pluginhost::testing::scannedNow(std::move(out));  // each folder as its scan saw it
    }
};

TEST_F(ProjectCleanupRouteTest, RemovesOnlyUnchangedEntriesOfThePreview) {
    home.writeFile("web/package.json", "{}");
    home.writeFile("web/node_modules/left-pad/index.js", "module.exports = 1;\n");
    home.writeFile("web/src/index.js", "source\n");
    home.writeFile("py/__pycache__/a.pyc", "bytecode");
    home.writeFile("py/__pycache__/b.pyc", "bytecode");
    const std::string modules = home / "web/node_modules";
    const std::string cache = home / "py/__pycache__";
    const std::string source = home / "web/src";
    home.writeFile("py/replacement", "other bytecode");
    auto sent = request({modules, cache, source}, {modules, cache});
    for (const auto& file : {home / "web/node_modules/left-pad/index.js", home / "py/__pycache__/a.pyc",
                             home / "py/__pycache__/b.pyc"})
        sent.knownItems.push_back(seen(file));
    // One counted file of the cache was replaced after the scan.
    ASSERT_EQ(::rename((home / "py/replacement").c_str(), (home / "py/__pycache__/b.pyc").c_str()), 0);

    const auto result = pluginhost::testing::settle(trash().moveToTrash(sent));
    ASSERT_TRUE(result.ok());
    const auto& receipt = result.value();
    EXPECT_EQ(receipt.requestedCount, 3);
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(receipt.skippedCount, 2);
    const auto byPath = results(receipt);
    EXPECT_EQ(byPath.at(modules).first, CleanupItemResult::Succeeded);
    EXPECT_EQ(byPath.at(cache), (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped, "changed since scan"}));
    EXPECT_EQ(byPath.at(source), (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped, kNotInPreview}));
    EXPECT_FALSE(platform::pathExists(modules));
    EXPECT_TRUE(platform::pathExists(trashedFile("node_modules")));
    EXPECT_TRUE(platform::pathExists(cache + "/a.pyc"));
    EXPECT_TRUE(platform::pathExists(source + "/index.js"));
}

// A candidate folder carries the whole identity its scan read: a folder made in its place after
// the scan, even one given its inode number (forged here, as a test cannot count on the file
// system handing it out again), stays with what it holds; the unchanged one goes.
TEST_F(ProjectCleanupRouteTest, AFolderPutInPlaceOfAScannedOneStays) {
    home.writeFile("web/node_modules/pad/index.js", "module");
    home.writeFile("app/node_modules/pad/index.js", "module");
    const auto scanned = [&](const std::string& folder) {
        workerclient::NativePurgeReport::Entry entry;
        entry.name = "node_modules";
        entry.path = folder;
        entry.target = "node_modules";
        const auto walked = platform::lstatPath(folder).value();  // as the worker's walk read it
        entry.walkedAs = scan::walkedIdentityOf(walked);
        return previews::convertNativePurgeEntry(entry, false, scan::WalkStart::now());
    };
    const previews::PurgePreviewEntry replaced = scanned(home / "web/node_modules");
    const previews::PurgePreviewEntry kept = scanned(home / "app/node_modules");
    ASSERT_TRUE(replaced.identity && kept.identity);

    std::filesystem::remove_all(home / "web/node_modules");
    home.writeFile("web/node_modules/mine.txt", "not a dependency");
    const auto now = platform::lstatPath(home / "web/node_modules").value();
    previews::PurgePreviewEntry forged = replaced;
    forged.identity->fileIdentity = {now.device, now.inode};

    const auto sent = ProjectCleanupModel::trashRequest(
        {forged.path, kept.path}, {forged, kept},
        ProjectCleanupPreviewScope{home.path(), {forged.path, kept.path}, {}});
    const auto byPath = results(pluginhost::testing::settle(trash().moveToTrash(sent)).value());
    EXPECT_EQ(byPath.at(forged.path), (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped, "changed since scan"}));
    EXPECT_EQ(byPath.at(kept.path).first, CleanupItemResult::Succeeded) << byPath.at(kept.path).second;
    EXPECT_TRUE(platform::pathExists(home / "web/node_modules/mine.txt"));
}

TEST_F(ProjectCleanupRouteTest, ALinkPutInPlaceOfAnEntryIsSkippedAndARequestWithoutPreviewIsRefused) {
    home.writeFile("outside/keep.txt", "mine\n");
    home.writeFile("web/package.json", "{}");
    const std::string modules = home / "web/node_modules";
    ASSERT_EQ(::symlink((home / "outside").c_str(), modules.c_str()), 0);
    const auto result = pluginhost::testing::settle(trash().moveToTrash(request({modules}, {modules})));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().succeededCount, 0);
    EXPECT_EQ(result.value().skippedCount, 1);
    EXPECT_TRUE(platform::pathExists(home / "outside/keep.txt"));

    auto bare = request({home / "outside"}, {});
    bare.payload.reset();
    const auto refused = pluginhost::testing::settle(trash().moveToTrash(bare));
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused.value().failedCount, 1);
    EXPECT_TRUE(platform::pathExists(home / "outside/keep.txt"));
}

// The protection list names the protected folder through a link ("~/work" leads to "~/code");
// the project's node_modules, asked for by its real name, stays whole.
TEST_F(ProjectCleanupRouteTest, AnEntryWrittenThroughALinkKeepsTheFolderThatHoldsIt) {
    home.writeFile("code/proj/package.json", "{}");
    home.writeFile("code/proj/node_modules/keep/index.js", "keep\n");
    home.writeFile("code/proj/node_modules/left-pad/index.js", "pad\n");
    ASSERT_EQ(::symlink((home / "code").c_str(), (home / "work").c_str()), 0);
    home.writeFile(".config/sorvi/whitelist", "~/work/proj/node_modules/keep\n");
    const std::string modules = home / "code/proj/node_modules";
    const auto result = pluginhost::testing::settle(trash().moveToTrash(request({modules}, {modules})));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().succeededCount, 0);
    EXPECT_EQ(result.value().skippedCount, 1);
    EXPECT_EQ(results(result.value()).at(modules).second, "protected by whitelist");
    EXPECT_TRUE(platform::pathExists(modules + "/keep/index.js"));
    EXPECT_TRUE(platform::pathExists(modules + "/left-pad/index.js"));
}

// The entries the registered project scan of `root` published last, in the run's home layout.
std::vector<std::string> scannedEntryPaths(const std::string& root, const std::string& home,
                                           const platform::HomeLayout& layout) {
    pluginhost::FeatureRegistry registry = pluginhost::FeatureRegistry::builtIn();
    features::registerProjectCleanup(registry);
    auto stream = std::make_shared<engine::EngineSignalStream>();
    engine::AppScanPlaces places;
    places.layout = std::make_shared<const platform::HomeLayout>(layout);
    registry.scans.runHere(engine::AppScanRun{engine::ScanKind::projectArtifacts(root),
                                              std::make_shared<scan::ScanCancellationToken>(), stream, home, places});
    std::vector<std::string> paths;
    for (;;) {
        auto next = stream->next(std::stop_token{});
        if (std::holds_alternative<engine::EngineSignalStream::End>(next)) break;
        const auto* items = std::get_if<engine::signal::Items>(&std::get<engine::EngineOperationSignal>(next));
        if (items == nullptr) continue;
        paths.clear();
        for (const auto& entry : std::get<previews::PurgePreviewReport>(std::get<engine::AppScanResult>(items->result)).entries) {
            paths.push_back(entry.path);
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A scan of the home offers a project's folders, never the home's own: not its cache folder
// as a "Tool cache", not a folder whose project would be the home, a base folder (the state
// folder too) or a user folder (templates and public too); also when the layout places those
// elsewhere or spells them through a link.
TEST(ProjectCleanupScanTest, TheHomeAndItsBaseAndUserFoldersAreNeverProjectsNorArtifacts) {
    sorvi::testing::TempDir root{"sorvi-project-home"};
    const std::string home = root / "home";
    root.writeFile("home/.cache/pip/wheel.whl", "w");               // named like a tool cache; its project: the home
    root.writeFile("home/node_modules/x/index.js", "x");            // its project would be the home
    root.writeFile("home/Desktop/node_modules/x/index.js", "x");    // ... a user folder
    root.writeFile("home/Dokumente/.venv/bin/python", "p");         // ... the user folder user-dirs names
    root.writeFile("home/xdg-cache/.cache/x", "x");                 // ... the cache folder $XDG_CACHE_HOME names
    root.writeFile("home/.local/state/.cache/x", "x");              // ... the state folder
    root.writeFile("home/Vorlagen/node_modules/x/index.js", "x");   // ... the templates folder user-dirs names
    root.writeFile("home/Public/.venv/bin/python", "p");            // ... the public folder
    root.writeFile("home/code/app/package.json", "{}");
    root.writeFile("home/code/app/node_modules/x/index.js", "x");   // a real project's
    root.writeFile("home/code/app/.cache/x", "x");                  // a real project's tool cache
    root.makeSymlink(home, "home-link");
    const std::vector<std::string> expected{home + "/code/app/.cache", home + "/code/app/node_modules"};
    for (const std::string& spelled : {home, root / "home-link"}) {
        SCOPED_TRACE(spelled);
        platform::UserFolders folders;
        folders.home = spelled;
        folders.cacheHome = spelled + "/xdg-cache";
        folders.configHome = spelled + "/.config";
        folders.dataHome = spelled + "/.local/share";
        const auto layout =
            platform::HomeLayout::linuxDesktop(folders, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                        "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
        EXPECT_EQ(scannedEntryPaths(home, spelled, layout), expected);
    }
}

}  // namespace
}  // namespace sorvi::projectcleanup
