#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/DuplicateDetector.h"
#include "core/app-previews/DuplicateScanScope.h"
#include "core/app-previews/ICloudAuthorizationStore.h"
#include "core/app-previews/ICloudCleanupReport.h"
#include "core/app-previews/InstallerPreviewReport.h"
#include "core/app-previews/LocalICloudCleanup.h"
#include "core/app-previews/LocalInstallerPreview.h"
#include "core/app-previews/UninstallPreview.h"
#include "core/app-previews/UninstallPreviewReport.h"
#include "core/coding-agents/CodingAgentCatalog.h"
#include "core/coding-agents/CodingAgentEnvironment.h"
#include "core/coding-agents/CodingAgentReport.h"
#include "core/coding-agents/CodingAgentScanner.h"
#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/CategoryCleanupScanner.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/previews/PersonalFileIndex.h"
#include "core/previews/ProjectCleanupService.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/worker-client/AnalysisListedIdentities.h"
#include "core/worker-client/tests/UsingWorker.h"
#include "engine/LiveEngineDependencies.h"
#include "engine/SorviEngine.h"
#include "platform/FileTimes.h"
#include "platform/HomeLayout.h"
#include "platform/LinuxApplications.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/TreeWalker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/HookedFileInspector.h"
#include "platform/testing/ReplacedAfterWalk.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugin-kit/fakes/InMemoryDefaults.h"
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
#include "plugins/storage-analysis/host/LiveAnalysisServices.h"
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

// The Linux desktop layout of a temporary home, its base folders below it.
platform::HomeLayout linuxLayout(const TempDir& home) {
    const std::string path = home.path();
    auto made = platform::HomeLayout::forThisMachine([path](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return path;
        // The cache folder, a whole Smart Clean row, three levels down: a folder on its path is
        // one of the home's own.
        if (name == "XDG_CACHE_HOME") return path + "/.local/var/cache";
        return std::nullopt;
    });
    if (!made) std::abort();
    return std::move(made).value();
}

// The road the application takes by default for a scan that goes through the scanning worker:
// this build's worker.
std::string thisBuildsWorker() { return sorvi::testing::buildPath(SORVI_WORKER); }

// Runs the worker run `walk`, then `afterWalk`, and gives what the worker answered: a run that
// hands over its answer only once the row's object may have been replaced. A worker that answers
// nothing fails the row: the feature would walk in process instead, after the replacement.
template <typename Walk>
auto thenAfterWalk(Walk walk, const std::function<void()>& afterWalk) {
    return [walk = std::move(walk), &afterWalk](auto&&... arguments) {
        auto answer = walk(std::forward<decltype(arguments)>(arguments)...);
        if (!answer) ADD_FAILURE() << "the scanning worker answered nothing";
        afterWalk();
        return answer;
    };
}

// The Storage Analysis of `root` as the application runs it: the engine's analysis job through
// the scanning worker, writing the analysis index into `index`. Gives the report the job listed.
std::optional<workerclient::AnalysisReport> analysedByTheEngine(const TempDir& home, const std::string& root,
                                                                const std::string& index) {
    engine::LiveEngineEnvironment environment;
    environment.home = home.path();
    environment.planStoreRoot = index + "-plans";
    environment.indexStore = workerclient::AnalysisIndexStore(index);
    environment.layout = std::make_shared<const platform::HomeLayout>(platform::HomeLayout::forHome(home.path()));
    engine::SorviEngine engine(engine::SorviEngineConfiguration(2, 2.0), engine::liveEngineDependencies(environment));
    std::optional<workerclient::AnalysisReport> listed;
    std::optional<engine::ScannerBackend> backend;
    const auto ran = engine.run(engine::ScanRequest{engine::ScanKind::analysis(root), engine::ScannerBackend::Automatic},
                                engine::RequestID(platform::makeUuid(platform::UuidLetters::Lower)),
                                [&](const engine::EngineEvent& event) {
                                    if (const auto* started = std::get_if<engine::event::Started>(&event.kind)) {
                                        backend = started->backend;
                                    } else if (const auto* items = std::get_if<engine::event::Items>(&event.kind)) {
                                        if (const auto* analysis = std::get_if<engine::AnalysisResult>(&items->result))
                                            listed = analysis->makeAnalysisReport();
                                    }
                                });
    EXPECT_EQ(backend, engine::ScannerBackend::NativeWorker) << "the analysis did not run in the scanning worker";
    if (!ran.ok()) return std::nullopt;
    return listed;
}

// What the stored analysis index lists of `folder` as a page reads it again (the index shown again
// after the analysis or after a restart, or a subfolder opened from it): a fresh instance of the
// host's analysis services over the index the engine wrote.
std::optional<workerclient::AnalysisReport> shownFromTheIndex(const TempDir& home, const std::string& index,
                                                              const std::string& folder) {
    features::LiveAnalysisServices services(home.path(), workerclient::AnalysisIndexStore(index),
                                            platform::HomeLayout::forHome(home.path()), true);
    return services.snapshot(folder);
}

// Where iCloud Drive lies below a home.
constexpr std::string_view kICloudDrive = "Library/Mobile Documents/com~apple~CloudDocs";

// The Storage Analysis fixture: a folder analysed with a large file and a subfolder holding one.
void analysedFolder(const TempDir& home) {
    home.writeFile("Archive/Media/old.iso", std::string(2 << 20, 'i'));
    home.writeFile("Archive/Media/Work/clip.bin", std::string(2 << 20, 'c'));
    home.writeFile("Archive/Media/Work/notes.txt", "notes");
}

// One feature's removal request, made as the application makes it. `make` lays out the files in a
// temporary home; `request` scans that home through the road the application takes by default
// (the scanning worker where it is the default), calls `afterWalk` once the walk has measured
// `object` and before the feature reads anything of it again, then makes the request from the
// scan's value. `object` (relative to the home) is the row's object the request asks to remove.
struct RequestRow {
    std::string plugin;
    std::string road;
    std::string object;
    std::function<void(const TempDir&)> make;
    std::function<pluginkit::TrashRequest(const TempDir&, const std::function<void()>& afterWalk)> request;
    // What the host holds beforehand for this feature's removals, if anything: a grant the person
    // gave, the layout the scan walked.
    std::function<void(const TempDir&, pluginhost::HostTrashEnvironment&)> granted = {};
    // `afterWalk` comes while the scan still runs, once its walk has measured the object (the
    // worker has answered, or the scan's sizer has measured): the scan reads the object again then.
    bool whileScanning = false;
};

std::vector<RequestRow> requestBuilders() {
    return {
        {smartclean::SmartCleanPlugin::metadata().id.rawValue, "Smart Clean, locations sized by the worker",
         ".local/var/cache",
         [](const TempDir& home) {
             home.writeFile(".local/var/cache/pip/http/entry", "cache");
             home.writeFile(".config/user-dirs.dirs", "");
         },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             previews::LocalCleanPreview::invalidateCache();
             previews::LocalCleanPreview::Options options;
             options.layout = linuxLayout(home);
             options.runningApps = previews::RunningProcessNames{};
             options.worker = thenAfterWalk(previews::LocalCleanPreview::nativeWorkerRun(), afterWalk);
             const previews::CleanPreviewReport report = previews::LocalCleanPreview::snapshot(options);
             previews::LocalCleanPreview::invalidateCache();
             std::vector<std::string> rows;
             for (const auto& entry : report.entries()) {
                 if (entry.path() == home / ".local/var/cache") rows.push_back(entry.path());
             }
             return smartclean::SmartCleanModel::cleanupRequest(rows, report);
         },
         {},
         true},
        {categorycleanup::CategoryCleanupPlugin::metadata().id.rawValue,
         "Category Cleanup, a file of the personal file index", "Documents/letters/letter.txt",
         [](const TempDir& home) { home.writeFile("Documents/letters/letter.txt", "letter"); },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             // The index walks and reads each file's identity in one pass: once it has answered,
             // the walk is over.
             previews::ClassifiedFileIndex index = previews::PersonalFileIndex::index(linuxLayout(home), nullptr, {});
             afterWalk();
             const auto kind = previews::CategoryCleanupKind::Documents;
             return categorycleanup::CategoryCleanupModel::removalRequest(
                 previews::CategoryCleanupReport::deduplicating(std::move(index.summaries)), kind,
                 {home / "Documents/letters/letter.txt"}, scan::CleanupDestination::Trash);
         }},
        {categorycleanup::CategoryCleanupPlugin::metadata().id.rawValue,  // a folder row: what it holds is counted
         "Category Cleanup, a folder of the developer scan", "Library/Developer/Xcode/DerivedData/App-abc",
         [](const TempDir& home) { home.writeFile("Library/Developer/Xcode/DerivedData/App-abc/Build/blob", "blob"); },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const auto kind = previews::CategoryCleanupKind::Developer;
             previews::CategoryCleanupSummary summary =
                 previews::LocalCategoryCleanup::scanSummary(kind, platform::HomeLayout::macOS(home.path()), nullptr);
             afterWalk();
             return categorycleanup::CategoryCleanupModel::removalRequest(
                 previews::CategoryCleanupReport::deduplicating({std::move(summary)}), kind,
                 {home / "Library/Developer/Xcode/DerivedData/App-abc"}, scan::CleanupDestination::Permanent);
         },
         [](const TempDir& home, pluginhost::HostTrashEnvironment& environment) {
             // Xcode's build products lie where the Mac layout places them.
             environment.layout = std::make_shared<const platform::HomeLayout>(platform::HomeLayout::macOS(home.path()));
         }},
        {projectcleanup::ProjectCleanupPlugin::metadata().id.rawValue, "Project Cleanup, the worker's purge",
         "code/web/node_modules",
         [](const TempDir& home) {
             home.writeFile("code/web/package.json", "{}");
             home.writeFile("code/web/node_modules/pad/index.js", "module");
         },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const previews::PurgePreviewReport report = previews::PurgePreviewService::snapshot(
                 home / "code", nullptr, nullptr, thenAfterWalk(previews::nativePurgeWorkerRun(), afterWalk));
             std::vector<previews::PurgePreviewEntry> selected;
             for (const auto& entry : report.entries)
                 if (entry.path == home / "code/web/node_modules") selected.push_back(entry);
             std::vector<std::string> paths;
             for (const auto& entry : selected) paths.push_back(entry.path);
             return projectcleanup::ProjectCleanupModel::trashRequest(
                 paths, selected,
                 projectcleanup::ProjectCleanupPreviewScope{home / "code", std::set<std::string>(paths.begin(), paths.end()), {}});
         },
         {},
         true},
        {installers::InstallersPlugin::metadata().id.rawValue, "Installers, listed by the worker",
         "Downloads/tools/tool_1.0_amd64.deb",
         [](const TempDir& home) { home.writeFile("Downloads/tools/tool_1.0_amd64.deb", "installer"); },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             // The worker's answer is read file by file: the first question about the listed
             // file after the worker's run is the moment the feature reads it again.
             const std::string listed = home / "Downloads/tools/tool_1.0_amd64.deb";
             bool walked = false;
             const platform::testing::HookedFileInspector files([&](const std::string& path) {
                 if (path != listed || walked) return;
                 walked = true;
                 afterWalk();
             });
             apppreviews::InstallerScanRequest scan;
             scan.home = home.path();
             scan.currentUserHome = home / "another-user";
             scan.sharedRoot = home / "shared";
             scan.layout = linuxLayout(home);
             scan.files = &files;
             scan.scanTimeLimit = 0;  // the in-process road lists nothing: what is listed, the worker listed
             const apppreviews::InstallerPreviewReport report = apppreviews::LocalInstallerPreview::snapshot(scan);
             std::vector<std::string> paths;
             for (const auto& entry : report.entries()) paths.push_back(entry.path);
             return installers::InstallersModel::trashRequest(installers::InstallersRules::split(&report, paths));
         },
         {},
         true},
        {duplicates::DuplicatesPlugin::metadata().id.rawValue, "Duplicates, in process", "Downloads/set/b.bin",
         [](const TempDir& home) {
             home.writeFile("Downloads/set/a.bin", std::string(4096, 'a'));
             home.writeFile("Downloads/set/b.bin", std::string(4096, 'a'));
         },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const std::vector<std::string> roots{home / "Downloads"};
             const auto groups =
                 apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make(roots), roots, nullptr, {}).groups;
             afterWalk();
             return duplicates::DuplicatesModel::trashRequest({home / "Downloads/set/b.bin"}, groups);
         }},
        {uninstall::UninstallPlugin::metadata().id.rawValue, "Uninstall, targets sized by the worker",
         "Applications/Tool-1.0-x86_64.AppImage",
         [](const TempDir& home) {
             home.writeFile("Applications/Tool-1.0-x86_64.AppImage", std::string(4096, 'e'));
             home.writeFile(".local/share/applications/appimagekit_1a2b-tool.desktop",
                            "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" +
                                (home / "Applications/Tool-1.0-x86_64.AppImage") + "\" %U\nIcon=tool\n");
         },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const platform::UserFolders folders{home.path(), home / ".local/share", home / ".cache", home / ".config"};
             platform::LinuxApplicationFolders applications = platform::LinuxApplicationFolders::forUser(folders);
             applications.systemFlatpakApplications = {};
             applications.systemDesktopEntries = {};
             apppreviews::UninstallScanSetup setup{
                 apppreviews::UninstallHomeLayout::linuxDesktop(folders).withLinuxApplications(std::move(applications))};
             setup.currentUserHome = home.path();
             setup.applicationsFolder = home / "system-applications";
             setup.systemApplicationFolders = {};
             setup.batchSizer = thenAfterWalk(apppreviews::UninstallTargetSizing::workerBatchSizer(), afterWalk);
             apppreviews::LocalUninstallPreview::invalidateCache();
             const apppreviews::UninstallPreviewReport report =
                 apppreviews::LocalUninstallPreview::snapshot(setup, true, nullptr, {});
             apppreviews::LocalUninstallPreview::invalidateCache();
             return uninstall::UninstallModel::uninstallRequest(report.entries);
         },
         {},
         true},
        {storageanalysis::StorageAnalysisPlugin::metadata().id.rawValue,
         "Storage Analysis, a file row of the engine's live report", "Archive/Media/old.iso", analysedFolder,
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const TempDir index{"sorvi-request-identity-index"};
             const auto listed = analysedByTheEngine(home, home / "Archive/Media", index / "analysis-index");
             afterWalk();
             return storageanalysis::StorageAnalysisModel::trashRequest(home / "Archive/Media/old.iso",
                                                                        scan::AggregateReclaimable::unavailable(), listed);
         }},
        {storageanalysis::StorageAnalysisPlugin::metadata().id.rawValue,
         "Storage Analysis, a file row of the index shown again", "Archive/Media/old.iso", analysedFolder,
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const TempDir index{"sorvi-request-identity-index"};
             (void)analysedByTheEngine(home, home / "Archive/Media", index / "analysis-index");
             afterWalk();
             return storageanalysis::StorageAnalysisModel::trashRequest(
                 home / "Archive/Media/old.iso", scan::AggregateReclaimable::unavailable(),
                 shownFromTheIndex(home, index / "analysis-index", home / "Archive/Media"));
         }},
        {storageanalysis::StorageAnalysisPlugin::metadata().id.rawValue,
         "Storage Analysis, a folder row of the index shown again", "Archive/Media/Work", analysedFolder,
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const TempDir index{"sorvi-request-identity-index"};
             (void)analysedByTheEngine(home, home / "Archive/Media", index / "analysis-index");
             afterWalk();
             return storageanalysis::StorageAnalysisModel::trashRequest(
                 home / "Archive/Media/Work", scan::AggregateReclaimable::unavailable(),
                 shownFromTheIndex(home, index / "analysis-index", home / "Archive/Media"));
         }},
        {storageanalysis::StorageAnalysisPlugin::metadata().id.rawValue,
         "Storage Analysis, a file row of a subfolder opened from the index", "Archive/Media/Work/clip.bin",
         analysedFolder,
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const TempDir index{"sorvi-request-identity-index"};
             (void)analysedByTheEngine(home, home / "Archive/Media", index / "analysis-index");
             afterWalk();
             return storageanalysis::StorageAnalysisModel::trashRequest(
                 home / "Archive/Media/Work/clip.bin", scan::AggregateReclaimable::unavailable(),
                 shownFromTheIndex(home, index / "analysis-index", home / "Archive/Media/Work"));
         }},
        {photocleanup::PhotoCleanupPlugin::metadata().id.rawValue, "Photo Cleanup, in process", "Pictures/trip/shot.png",
         [](const TempDir& home) {
             home.makeDir("Pictures/trip");
             QImage image(96, 96, QImage::Format_RGB32);
             image.fill(Qt::darkCyan);
             if (!image.save(QString::fromStdString(home / "Pictures/trip/shot.png"))) std::abort();
         },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const photocleanup::FolderPhotoSource source({home / "Pictures/trip"});
             photocleanup::RemovalPlan plan;
             plan.photos = source.loadItems({}).value_or(std::vector<photocleanup::PhotoItem>{});
             afterWalk();
             return photocleanup::PhotoCleanupModel::trashRequest(plan);
         }},
        {codingagentsfeature::CodingAgentsPlugin::metadata().id.rawValue, "Coding Agents, the scan sizing through the worker",
         ".claude/debug/old.txt",
         [](const TempDir& home) {
             // A log last written sixty days ago: past a day and past the retention period, so the
             // scan offers it.
             home.writeFile(".claude/debug/old.txt", "log");
             const std::timespec old = platform::timespecOf(std::chrono::system_clock::now() - std::chrono::hours(24 * 60));
             const std::timespec times[2] = {old, old};
             if (::utimensat(AT_FDCWD, (home / ".claude/debug/old.txt").c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
                 std::abort();
         },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             // The scan measures through the worker, then reads each member's identity: the
             // object is replaced once the measuring is over, before the scan reads it again.
             // No agent runs.
             const codingagents::CodingAgentEnvironment environment(
                 platform::HomeLayout::forHome(home.path()), std::chrono::system_clock::now(),
                 [] { return std::vector<std::string>{}; }, [] { return std::vector<std::string>{}; },
                 [](const std::vector<std::string>&, const std::vector<std::string>&) { return false; }, {}, std::nullopt,
                 codingagents::CodingAgentEnvironment::Sizing::Worker, nullptr);
             const auto sizer = [&afterWalk](const auto&... arguments) {
                 codingagents::FolderMeasure::Tables tables = codingagents::CodingAgentScanner::measure(arguments...);
                 afterWalk();
                 return tables;
             };
             const codingagents::CodingAgentReport report = codingagents::CodingAgentScanner::scan(
                 codingagents::CodingAgentCatalog::all(), environment, nullptr, {}, sizer);
             return codingagentsfeature::stepRequest({home / ".claude/debug/old.txt"},
                                                    scan::DeletionRationale::RegenerableData,
                                                    codingagentsfeature::itemIndex(report, 30));
         },
         {},
         true},
        {icloudcleanup::ICloudCleanupPlugin::metadata().id.rawValue, "iCloud Cleanup, in process",
         std::string(kICloudDrive) + "/notes/notes.pages",
         [](const TempDir& home) { home.writeFile(std::string(kICloudDrive) + "/notes/notes.pages", "notes"); },
         [](const TempDir& home, const std::function<void()>& afterWalk) {
             const std::string drive = home / kICloudDrive;
             const apppreviews::ICloudCleanupReport report = apppreviews::LocalICloudCleanup::summary(drive);
             afterWalk();
             std::vector<std::string> paths;
             for (const auto& entry : report.entries()) paths.push_back(entry.path);
             return icloudcleanup::ICloudCleanupModel::trashRequest(report, paths, drive);
         },
         [](const TempDir& home, pluginhost::HostTrashEnvironment& environment) {
             auto defaults = std::make_shared<pluginkit::InMemoryDefaults>();
             if (!apppreviews::ICloudAuthorizationStore::save(home / kICloudDrive, *defaults)) std::abort();
             environment.defaults = std::move(defaults);
         }},
    };
}

// Every feature's removal request carries, for every path it names, the whole identity its
// scan read of the object there, so that the host can refuse another object in its place.
TEST(RemovalRequestIdentityTest, EveryFeaturesRequestCarriesTheWholeScannedIdentityOfEveryPath) {
    const workerclient::testing::UsingWorker worker(thisBuildsWorker());
    for (const RequestRow& row : requestBuilders()) {
        TempDir home{"sorvi-request-identity"};
        row.make(home);
        int walks = 0;
        const pluginkit::TrashRequest request = row.request(home, [&] { ++walks; });
        EXPECT_EQ(walks, 1) << row.road;
        EXPECT_FALSE(request.paths.empty()) << row.road;
        EXPECT_EQ(pathsWithoutTheirScannedIdentity(request), std::vector<std::string>{}) << row.road;
    }
}

// Each row's object replaced after the walk measured it and before the feature reads it again,
// in each of the four ways, and the request sent through the host's removal road as the page
// sends it (the routes every feature registered, a Trash in a temporary folder): nothing of what
// came in its place goes to the Trash, and it stays as it came. Nothing replaced, the same road
// removes the object: the refusal is the replacement's, not the road's.
TEST(RemovalRequestIdentityTest, NoRoadRemovesAnObjectReplacedAfterItsWalk) {
    using sorvi::testing::Replacement;
    const workerclient::testing::UsingWorker worker(thisBuildsWorker());
    std::vector<std::optional<Replacement>> ways{std::nullopt};
    for (const Replacement way : sorvi::testing::kEveryReplacement) ways.emplace_back(way);
    for (const RequestRow& row : requestBuilders()) {
        for (const std::optional<Replacement>& way : ways) {
            SCOPED_TRACE(row.road + ": " + (way ? std::string(sorvi::testing::nameOf(*way)) : "nothing replaced"));
            pluginhost::testing::RouteTestHost host(
                [](pluginhost::FeatureRegistry& registry) { registry = pluginhost::registeredFeatures(); });
            host.environment.layout = std::make_shared<const platform::HomeLayout>(linuxLayout(host.home));
            row.make(host.home);
            if (row.granted) row.granted(host.home, host.environment);
            const std::string object = host.home / row.object;
            // A folder has no hard link of its own: that way is a file row's.
            if (way == Replacement::HardLinked && platform::lstatPath(object)->isDirectory()) continue;
            std::optional<sorvi::testing::ReplacedAfterWalk> replaced;
            if (way) replaced.emplace(object, *way, host.data / "aside");
            int walks = 0;
            const pluginkit::TrashRequest request = row.request(host.home, [&] {
                ++walks;
                if (replaced) replaced->apply();
            });
            EXPECT_EQ(walks, 1);

            const cleanup::CleanupExecutionReceipt receipt =
                host.trash(row.plugin).removeNow(request, scan::CleanupDestination::Trash);
            const auto results = host.results(receipt);
            const auto outcome = results.find(object);
            const auto inTrash = host.environment.trash->list();
            ASSERT_TRUE(inTrash.ok());
            // What went to the Trash of the object (a row removed as what it holds included).
            std::vector<std::string> trashed;
            for (const auto& item : inTrash.value())
                if (platform::isWithin(item.originalPath, object) || platform::isWithin(object, item.originalPath))
                    trashed.push_back(item.originalPath);
            if (!replaced) {
                if (outcome == results.end()) {
                    ADD_FAILURE() << "the request does not name " << object;
                    continue;
                }
                EXPECT_EQ(outcome->second.first, cleanup::CleanupItemResult::Succeeded) << outcome->second.second;
                EXPECT_FALSE(trashed.empty()) << "nothing of " << object << " is in the Trash";
                continue;
            }
            if (outcome != results.end()) {
                EXPECT_NE(outcome->second.first, cleanup::CleanupItemResult::Succeeded) << "the road removed " << object;
            }
            EXPECT_EQ(trashed, std::vector<std::string>{});
            EXPECT_TRUE(replaced->intact()) << object << " is not as it came";
            // The home itself swapped (a folder on the path of an object right below it) leaves
            // the home it replaced beside it.
            std::filesystem::remove_all(host.home.path() + ".was");
        }
    }
}

// Changes `object` in place, its inode kept, so that only its change time tells: a file written
// again as long, its time of last change set back; a folder given another file. Gives what the
// change left there, to be found unchanged after the removal (the file's content, or the new
// file's path).
std::string changeInPlace(const std::string& object) {
    const platform::TreeEntryStat before = platform::lstatPath(object).value();
    if (before.isDirectory()) {
        const std::string added = object + "/late.bin";
        std::ofstream(added, std::ios::binary) << "late";
        return added;
    }
    const std::string written(static_cast<std::size_t>(before.logicalBytes), 'Z');
    {
        std::fstream file(object, std::ios::in | std::ios::out | std::ios::binary);
        file << written;
    }
    const std::timespec times[2] = {before.modified, before.modified};
    if (::utimensat(AT_FDCWD, object.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) std::abort();
    return written;
}

// Each row whose scan reads the object again while it still runs, the object changed in place
// once its walk has measured it (nothing a size, a time of last change or an inode would tell):
// the scan keeps no identity for it, so the page's request sent through the host's removal road
// removes nothing of it, and it stays as it was changed.
TEST(RemovalRequestIdentityTest, NoRoadRemovesAnObjectChangedInPlaceWhileItsScanRuns) {
    const workerclient::testing::UsingWorker worker(thisBuildsWorker());
    int rows = 0;
    for (const RequestRow& row : requestBuilders()) {
        if (!row.whileScanning) continue;
        ++rows;
        SCOPED_TRACE(row.road);
        pluginhost::testing::RouteTestHost host(
            [](pluginhost::FeatureRegistry& registry) { registry = pluginhost::registeredFeatures(); });
        host.environment.layout = std::make_shared<const platform::HomeLayout>(linuxLayout(host.home));
        row.make(host.home);
        if (row.granted) row.granted(host.home, host.environment);
        const std::string object = host.home / row.object;
        const bool folder = platform::lstatPath(object)->isDirectory();
        std::string changed;
        const pluginkit::TrashRequest request = row.request(host.home, [&] { changed = changeInPlace(object); });
        ASSERT_FALSE(changed.empty()) << "the object was not changed";
        const std::vector<std::string> unidentified = pathsWithoutTheirScannedIdentity(request);
        if (std::find(request.paths.begin(), request.paths.end(), object) != request.paths.end()) {
            EXPECT_NE(std::find(unidentified.begin(), unidentified.end(), object), unidentified.end())
                << "the request carries an identity of the changed object";
        }

        const cleanup::CleanupExecutionReceipt receipt =
            host.trash(row.plugin).removeNow(request, scan::CleanupDestination::Trash);
        const auto results = host.results(receipt);
        if (const auto outcome = results.find(object); outcome != results.end()) {
            EXPECT_NE(outcome->second.first, cleanup::CleanupItemResult::Succeeded) << "the road removed " << object;
        }
        const auto inTrash = host.environment.trash->list();
        ASSERT_TRUE(inTrash.ok());
        for (const auto& item : inTrash.value()) {
            EXPECT_FALSE(platform::isWithin(item.originalPath, object) || platform::isWithin(object, item.originalPath))
                << item.originalPath << " went to the Trash";
        }
        if (folder) {
            EXPECT_TRUE(platform::lstatPath(changed).ok()) << changed << " is gone";
        } else {
            std::ifstream file(object, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), changed) << object << " is not as changed";
        }
    }
    EXPECT_GT(rows, 0);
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
