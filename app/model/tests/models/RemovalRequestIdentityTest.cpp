#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/DuplicateDetector.h"
#include "core/app-previews/DuplicateScanScope.h"
#include "core/app-previews/ICloudCleanupReport.h"
#include "core/app-previews/InstallerPreviewReport.h"
#include "core/app-previews/LocalICloudCleanup.h"
#include "core/app-previews/LocalInstallerPreview.h"
#include "core/app-previews/UninstallPreview.h"
#include "core/app-previews/UninstallPreviewReport.h"
#include "core/coding-agents/CodingAgentReport.h"
#include "core/coding-agents/CodingAgentScanner.h"
#include "core/coding-agents/FolderMeasure.h"
#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/CategoryCleanupScanner.h"
#include "core/previews/CategoryFileRules.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/previews/ProjectCleanupService.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/worker-client/AnalysisListedIdentities.h"
#include "core/worker-client/LocalAnalysis.h"
#include "platform/FileTimes.h"
#include "platform/HomeLayout.h"
#include "platform/LinuxApplications.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugins/category-cleanup/CategoryCleanupModel.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "plugins/coding-agents/CodingAgentsClean.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/duplicates/DuplicatesModel.h"
#include "plugins/duplicates/DuplicatesPlugin.h"
#include "plugins/icloud-cleanup/ICloudCleanupModel.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersPlugin.h"
#include "plugins/installers/InstallersRules.h"
#include "plugins/photo-cleanup/FolderPhotoSource.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "plugins/storage-analysis/StorageAnalysisModel.h"
#include "plugins/storage-analysis/StorageAnalysisPlugin.h"
#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallPlugin.h"

namespace sorvi::appmodel {
namespace {

using sorvi::testing::TempDir;

// The requested paths of `request` that it does not carry the whole identity of: a known item of
// that very path whose scan::ObjectIdentity is of the object there now (device and inode, the
// kind of object) and, for a regular file, records its size and time of last change as they are.
// Every other path the host refuses to remove.
std::vector<std::string> pathsWithoutTheirScannedIdentity(const pluginkit::TrashRequest& request) {
    std::map<std::string, const scan::ScanItem*> known;
    for (const auto& item : request.knownItems)
        if (item) known.try_emplace(item->path(), item.get());
    std::vector<std::string> missing;
    for (const std::string& path : request.paths) {
        const auto found = known.find(path);
        const auto status = platform::lstatPath(path);
        const std::optional<scan::ObjectIdentity> recorded =
            found == known.end() ? std::nullopt : found->second->objectIdentity();
        const std::optional<scan::ObjectIdentity> now =
            status ? scan::objectIdentityOf(*status, path, std::nullopt) : std::nullopt;
        bool whole = recorded && now && recorded->fileIdentity == now->fileIdentity &&
                     scan::isSameObjectKind(recorded->kind, now->kind);
        if (whole && status->isRegularFile()) {
            whole = recorded->kind == scan::ScanItemKind::File && recorded->logicalSize == status->logicalBytes &&
                    recorded->modifiedAtNanoseconds != 0 && recorded->modifiedAtNanoseconds == now->modifiedAtNanoseconds;
        }
        if (!whole) missing.push_back(path);
    }
    return missing;
}

// What the scans below read of a path themselves, where the feature's scan value is made from an
// item (the inspector every such scan goes through).
scan::ScanItem inspected(const std::string& path, scan::ScanItemSource source) {
    return scan::ScanItemInspector::inspect(
               path, std::nullopt, std::move(source), std::nullopt,
               scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected),
               scan::DeletionRisk::Review)
        .value();
}

// The device and inode a walk reads of a path, where the row below stands in for the walk.
scan::FileIdentity walkedAs(const std::string& path) {
    const auto status = platform::lstatPath(path).value();
    return {status.device, status.inode};
}

// The Linux desktop layout of a temporary home, its base folders at their defaults below it.
platform::HomeLayout linuxLayout(const TempDir& home) {
    const std::string path = home.path();
    auto made = platform::HomeLayout::forThisMachine([path](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return path;
        return std::nullopt;
    });
    if (!made) std::abort();
    return std::move(made).value();
}

// One feature's request builder, fed with that feature's scan value of a few real files.
struct RequestRow {
    std::string plugin;
    std::function<pluginkit::TrashRequest(const TempDir&)> build;
};

std::vector<RequestRow> requestBuilders() {
    return {
        {smartclean::SmartCleanPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile(".cache/pip/http/entry", "cache");
             home.writeFile(".config/user-dirs.dirs", "");
             previews::LocalCleanPreview::invalidateCache();
             previews::LocalCleanPreview::Options options;
             options.layout = linuxLayout(home);
             options.preferNativeScanner = false;
             options.runningApps = previews::RunningProcessNames{};
             const previews::CleanPreviewReport report = previews::LocalCleanPreview::snapshot(options);
             previews::LocalCleanPreview::invalidateCache();
             std::vector<std::string> rows;
             for (const auto& entry : report.entries())
                 if (platform::isWithin(home / ".cache/pip/http/entry", entry.path())) rows.push_back(entry.path());
             return smartclean::SmartCleanModel::cleanupRequest(rows, report);
         }},
        {categorycleanup::CategoryCleanupPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile("Documents/letter.txt", "letter");
             const std::string path = home / "Documents/letter.txt";
             const auto kind = previews::CategoryCleanupKind::Documents;
             const auto walked = previews::CategoryFileRules::walkedFile(platform::lstatPath(path).value(), kind);
             auto entry = previews::CategoryCleanupEntry::compact(path, "Documents", 6, std::nullopt, walked);
             const previews::CategoryCleanupReport report(
                 {previews::CategoryCleanupSummary::make(kind, {std::move(entry)}, 6, 1, 0)});
             return categorycleanup::CategoryCleanupModel::removalRequest(report, kind, {path});
         }},
        {categorycleanup::CategoryCleanupPlugin::metadata().id.rawValue,  // a folder row: what it holds is counted
         [](const TempDir& home) {
             home.writeFile("Developer/cache/blob", "blob");
             const std::string path = home / "Developer/cache";
             const auto kind = previews::CategoryCleanupKind::Developer;
             std::int64_t inaccessible = 0;
             previews::CategorySource source;
             source.path = home / "Developer";
             source.label = "Developer";
             source.home = home.path();
             auto entry = previews::CategoryFileRules::fileEntry(
                 path, platform::lstatPath(path).value(), source,
                 previews::LocalCategoryCleanup::directoryAccounting(path, inaccessible), true);
             const previews::CategoryCleanupReport report(
                 {previews::CategoryCleanupSummary::make(kind, {std::move(entry.value())}, 4096, 1, 0)});
             return categorycleanup::CategoryCleanupModel::removalRequest(report, kind, {path});
         }},
        {projectcleanup::ProjectCleanupPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile("web/node_modules/pad/index.js", "module");
             workerclient::NativePurgeReport::Entry scanned;
             scanned.name = "node_modules";
             scanned.path = home / "web/node_modules";
             scanned.target = "node_modules";
             const auto file = platform::lstatPath(home / "web/node_modules/pad/index.js").value();
             scanned.walkedAs = walkedAs(home / "web/node_modules");
             scanned.evidenceVersion = 2;
             scanned.objects = {{home / "web/node_modules/pad/index.js", file.device, file.inode, 1, 6, 4096}};
             const previews::PurgePreviewEntry entry = previews::convertNativePurgeEntry(scanned, true, scan::WalkStart::now());
             return projectcleanup::ProjectCleanupModel::trashRequest(
                 {entry.path}, {entry}, projectcleanup::ProjectCleanupPreviewScope{home.path(), {entry.path}});
         }},
        {installers::InstallersPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile("Downloads/tool_1.0_amd64.deb", "installer");
             apppreviews::InstallerScanRequest scan;
             scan.home = home.path();
             scan.currentUserHome = home / "another-user";
             scan.sharedRoot = home / "shared";
             scan.layout = linuxLayout(home);
             scan.road = apppreviews::InstallerScanRoad::InProcessOnly;
             const apppreviews::InstallerPreviewReport report = apppreviews::LocalInstallerPreview::inProcessSnapshot(scan);
             std::vector<std::string> paths;
             for (const auto& entry : report.entries()) paths.push_back(entry.path);
             return installers::InstallersModel::trashRequest(installers::InstallersRules::split(&report, paths));
         }},
        {duplicates::DuplicatesPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile("Downloads/a.bin", std::string(4096, 'a'));
             home.writeFile("Downloads/b.bin", std::string(4096, 'a'));
             const std::vector<std::string> roots{home / "Downloads"};
             const auto groups =
                 apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make(roots), roots, nullptr, {}).groups;
             return duplicates::DuplicatesModel::trashRequest({home / "Downloads/b.bin"}, groups);
         }},
        {uninstall::UninstallPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile("Applications/Tool-1.0-x86_64.AppImage", std::string(4096, 'e'));
             home.writeFile(".local/share/applications/appimagekit_1a2b-tool.desktop",
                            "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + (home / "Applications/Tool-1.0-x86_64.AppImage") +
                                "\" %U\nIcon=tool\n");
             const platform::UserFolders folders{home.path(), home / ".local/share", home / ".cache", home / ".config"};
             platform::LinuxApplicationFolders applications = platform::LinuxApplicationFolders::forUser(folders);
             applications.systemFlatpakApplications = {};
             applications.systemDesktopEntries = {};
             apppreviews::UninstallScanSetup setup{
                 apppreviews::UninstallHomeLayout::linuxDesktop(folders).withLinuxApplications(std::move(applications))};
             setup.currentUserHome = home.path();
             setup.applicationsFolder = home / "system-applications";
             setup.systemApplicationFolders = {};
             apppreviews::LocalUninstallPreview::invalidateCache();
             const apppreviews::UninstallPreviewReport report =
                 apppreviews::LocalUninstallPreview::snapshot(setup, false, nullptr, {});
             apppreviews::LocalUninstallPreview::invalidateCache();
             return uninstall::UninstallModel::uninstallRequest(report.entries);
         }},
        {storageanalysis::StorageAnalysisPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile("Videos/old.iso", std::string(8192, 'i'));
             workerclient::AnalysisIndexStore store(home / ".cache/analysis-index");
             workerclient::AnalysisReport report = workerclient::LocalAnalysis::snapshot(home / "Videos", false, store, {});
             return storageanalysis::StorageAnalysisModel::trashRequest(
                 home / "Videos/old.iso", scan::AggregateReclaimable::unavailable(),
                 workerclient::withListedIdentities(std::move(report)));
         }},
        {photocleanup::PhotoCleanupPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.makeDir("Pictures");
             QImage image(96, 96, QImage::Format_RGB32);
             image.fill(Qt::darkCyan);
             if (!image.save(QString::fromStdString(home / "Pictures/shot.png"))) return pluginkit::TrashRequest{};
             const photocleanup::FolderPhotoSource source({home / "Pictures"});
             photocleanup::RemovalPlan plan;
             plan.photos = source.loadItems({}).value_or(std::vector<photocleanup::PhotoItem>{});
             return photocleanup::PhotoCleanupModel::trashRequest(plan);
         }},
        {codingagentsfeature::CodingAgentsPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile(".claude/debug/old.txt", "log");
             const std::string path = home / ".claude/debug/old.txt";
             const scan::WalkStart start = scan::WalkStart::now();
             const codingagents::FolderMeasure::Tables measured = codingagents::CodingAgentScanner::measure(
                 {}, {path}, {}, codingagents::CodingAgentEnvironment::Sizing::InProcess, nullptr, nullptr);
             const codingagents::CodingAgentEntry entry(
                 "claudeCode.log", "claudeCode", codingagents::CodingAgentEntry::Kind::Log, {"日志", "Logs"}, std::nullopt,
                 {codingagents::FolderMeasure::member(path, measured, start)}, path,
                 codingagents::CodingAgentEntry::Handling::suggested(), std::nullopt, false);
             const codingagents::CodingAgentReport report({}, {entry}, std::chrono::system_clock::now(), false);
             return codingagentsfeature::stepRequest({path}, scan::DeletionRationale::RegenerableData,
                                                    codingagentsfeature::itemIndex(report, 30));
         }},
        {icloudcleanup::ICloudCleanupPlugin::metadata().id.rawValue,
         [](const TempDir& home) {
             home.writeFile("Drive/notes.pages", "notes");
             const apppreviews::ICloudCleanupReport report = apppreviews::LocalICloudCleanup::summary(home / "Drive");
             std::vector<std::string> paths;
             for (const auto& entry : report.entries()) paths.push_back(entry.path);
             return icloudcleanup::ICloudCleanupModel::trashRequest(report, paths, home / "Drive");
         }},
    };
}

// Every feature's removal request carries, for every path it names, the whole identity its
// scan read of the object there, so that the host can refuse another object in its place.
TEST(RemovalRequestIdentityTest, EveryFeaturesRequestCarriesTheWholeScannedIdentityOfEveryPath) {
    for (const RequestRow& row : requestBuilders()) {
        TempDir home{"sorvi-request-identity"};
        const pluginkit::TrashRequest request = row.build(home);
        EXPECT_FALSE(request.paths.empty()) << row.plugin;
        EXPECT_EQ(pathsWithoutTheirScannedIdentity(request), std::vector<std::string>{}) << row.plugin;
    }
}

// The check itself: a path the request names without an item, or with one that records device
// and inode alone, is caught.
TEST(RemovalRequestIdentityTest, APathWithoutItsWholeIdentityIsCaught) {
    TempDir home{"sorvi-request-identity"};
    home.writeFile("a.bin", "a");
    home.writeFile("b.bin", "b");
    pluginkit::TrashRequest request;
    request.paths = {home / "a.bin", home / "b.bin"};
    scan::ScanItemFields partial = inspected(home / "b.bin", scan::ScanItemSource::unknown()).fields();
    partial.objectIdentity.reset();
    request.knownItems = {std::make_shared<const scan::ScanItem>(std::move(partial))};
    EXPECT_EQ(pathsWithoutTheirScannedIdentity(request), (std::vector<std::string>{home / "a.bin", home / "b.bin"}));

    // A regular file recorded with a size or a time of last change it does not have: the
    // identity is not of the file as it is.
    const scan::ScanItem whole = inspected(home / "a.bin", scan::ScanItemSource::unknown());
    request.paths = {home / "a.bin"};
    request.knownItems = {std::make_shared<const scan::ScanItem>(whole)};
    EXPECT_EQ(pathsWithoutTheirScannedIdentity(request), std::vector<std::string>{});
    for (const auto& change : std::vector<std::function<void(scan::ObjectIdentity&)>>{
             [](scan::ObjectIdentity& identity) { identity.logicalSize += 1; },
             [](scan::ObjectIdentity& identity) { identity.modifiedAtNanoseconds = 0; },
             [](scan::ObjectIdentity& identity) { identity.modifiedAtNanoseconds -= 1'000'000'000; },
             [](scan::ObjectIdentity& identity) { identity.kind = scan::ScanItemKind::Directory; }}) {
        scan::ScanItemFields fields = whole.fields();
        change(*fields.objectIdentity);
        request.knownItems = {std::make_shared<const scan::ScanItem>(std::move(fields))};
        EXPECT_EQ(pathsWithoutTheirScannedIdentity(request), std::vector<std::string>{home / "a.bin"});
    }
}

// The table covers every registered feature that moves files to the Trash or deletes them: a
// feature added later fails here until its request builder is in the table above.
TEST(RemovalRequestIdentityTest, TheTableCoversEveryFeatureThatRemovesFiles) {
    std::set<std::string> covered;
    for (const RequestRow& row : requestBuilders()) covered.insert(row.plugin);
    for (const auto& registration : pluginhost::registeredFeatures().plugins) {
        const auto& changes = registration.metadata.disclosure.changes;
        if (!changes.contains(pluginkit::PluginChange::MovesToTrash) &&
            !changes.contains(pluginkit::PluginChange::DeletesPermanently))
            continue;
        EXPECT_TRUE(covered.contains(registration.metadata.id.rawValue))
            << registration.metadata.id.rawValue << " removes files but its request builder is not in the table";
    }
}

}  // namespace
}  // namespace sorvi::appmodel
