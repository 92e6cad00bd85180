#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/LocalInstallerPreview.h"
#include "core/worker-client/tests/UsingWorker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/HookedFileInspector.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/ZipArchiveBytes.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersPlugin.h"
#include "plugins/installers/InstallersRules.h"
#include "plugins/installers/host/InstallersRegistration.h"

namespace sorvi::installers {
namespace {

using sorvi::testing::TempDir;

// Gives `path` the access and modification times of `from`.
void takeTimesOf(const std::string& path, const std::string& from) {
    struct stat old {};
    ASSERT_EQ(::lstat(from.c_str(), &old), 0) << from;
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// One way another file comes to lie under a listed installer's name after the worker's walk
// measured it: `prepare` makes what will take its place before the scan (so its times are older
// than the scan), `replace` puts it there.
struct Replacement {
    std::string name;
    std::function<void(const TempDir& home, const TempDir& data, const std::string& personal)> prepare;
    std::function<void(const TempDir& home, const TempDir& data, const std::string& personal)> replace;
};

// An installer archive the worker lists in Downloads, replaced under its name by a personal
// archive of the same size and times after the worker's whole run and before the scan reads it
// (the moment the worker road reads each listed file): the archive is never moved to the Trash
// and stays where it is, as it is. Nothing replaced, the installer goes.
TEST(InstallersRouteTest, AFileReplacedAfterTheWorkersWalkIsNeverRemoved) {
    const std::string installer = sorvi::testing::zipArchiveOfNames({"Tool.app/Contents/Info.plist"});
    const std::string personal(installer.size(), 'p');
    const std::string listed = "Downloads/tools/Tool.zip";
    const std::vector<Replacement> replacements{
        {"nothing replaced", {}, {}},
        {"deleted and written again with the same size and times", {},
         [&](const TempDir& home, const TempDir&, const std::string& content) {
             (void)sorvi::testing::replaceWithLookalike(home / listed, content);
         }},
        {"its folder swapped by two renames",
         [&](const TempDir& home, const TempDir& data, const std::string& content) {
             data.writeFile("other-tools/Tool.zip", content);
             takeTimesOf(data / "other-tools/Tool.zip", home / listed);
         },
         [](const TempDir& home, const TempDir& data, const std::string&) {
             sorvi::testing::swapFolderByTwoRenames(home / "Downloads/tools", data / "other-tools");
         }},
        {"a folder on its path swapped by two renames",
         [&](const TempDir& home, const TempDir& data, const std::string& content) {
             data.writeFile("other-downloads/tools/Tool.zip", content);
             takeTimesOf(data / "other-downloads/tools/Tool.zip", home / listed);
         },
         [](const TempDir& home, const TempDir& data, const std::string&) {
             sorvi::testing::swapFolderByTwoRenames(home / "Downloads", data / "other-downloads");
         }},
        {"a hard link to another file of the same size",
         [&](const TempDir& home, const TempDir& data, const std::string& content) {
             data.writeFile("personal.zip", content);
             takeTimesOf(data / "personal.zip", home / listed);
         },
         [&](const TempDir& home, const TempDir& data, const std::string&) {
             sorvi::testing::replaceWithHardLinkTo(home / listed, data / "personal.zip");
         }},
    };
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    for (const Replacement& way : replacements) {
        SCOPED_TRACE(way.name);
        pluginhost::testing::RouteTestHost host(features::registerInstallers);
        const std::string row = host.home / listed;
        host.home.writeFile(listed, installer);
        if (way.prepare) way.prepare(host.home, host.data, personal);

        bool replaced = false;
        const platform::testing::HookedFileInspector files([&](const std::string& path) {
            if (path != row || replaced) return;
            replaced = true;
            if (way.replace) way.replace(host.home, host.data, personal);
        });
        apppreviews::InstallerScanRequest request;
        request.home = host.home.path();
        request.currentUserHome = host.data / "another-user";
        request.sharedRoot = host.data / "shared";
        request.layout = *host.environment.layout;
        request.files = &files;
        request.scanTimeLimit = 0;  // the in-process road lists nothing: what is listed, the worker listed
        const apppreviews::InstallerPreviewReport report = apppreviews::LocalInstallerPreview::snapshot(request);
        ASSERT_EQ(report.entries().size(), 1u);
        ASSERT_EQ(report.entries()[0].path, row);
        ASSERT_TRUE(replaced);

        const auto result = pluginhost::testing::settle(
            host.trash(InstallersPlugin::metadata().id.rawValue)
                .moveToTrash(InstallersModel::trashRequest(InstallersRules::split(&report, {row}))));
        ASSERT_TRUE(result.ok());
        const auto outcome = host.results(result.value()).at(row);
        const auto listedInTrash = host.environment.trash->list();
        ASSERT_TRUE(listedInTrash.ok());
        std::set<std::string> trashed;
        for (const auto& item : listedInTrash.value()) trashed.insert(item.originalPath);
        if (!way.replace) {
            EXPECT_EQ(outcome.first, cleanup::CleanupItemResult::Succeeded) << outcome.second;
            EXPECT_EQ(trashed, std::set<std::string>{row});
            continue;
        }
        EXPECT_EQ(outcome, std::pair(cleanup::CleanupItemResult::Skipped, std::string("changed since scan")));
        EXPECT_TRUE(trashed.empty());
        EXPECT_EQ(sorvi::testing::readFileText(row), personal);
    }
}

}  // namespace
}  // namespace sorvi::installers
