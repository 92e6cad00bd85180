/*
 * Answers the analysis page's questions about the disk for one user, mostly by handing them to
 * other components. Reads of the index go through m_store and, when a report is found, through
 * withListedIdentities before the caller gets it, while removals go straight to the store. The
 * home folder given at construction also roots the hidden-space scan and the removal check.
 * Missing or failed results come back as an empty optional, a null pointer or false.
 */
#include "plugins/storage-analysis/host/LiveAnalysisServices.h"

#include <sys/stat.h>

#include "core/scan-model/ScanItemInspector.h"
#include "core/worker-client/AnalysisListedIdentities.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"

namespace sorvi::features {

// Members are initialised in the order the class declares them, so m_home is filled before
// m_removalCheck reads it. The check must take m_home, not the parameter `home`, which has been
// moved from by then.
LiveAnalysisServices::LiveAnalysisServices(std::string home, workerclient::AnalysisIndexStore store,
                                           std::optional<platform::HomeLayout> layout, bool sizeWithWorker)
    : m_home(std::move(home)),
      m_store(std::move(store)),
      m_layout(std::move(layout)),
      m_sizeWithWorker(sizeWithWorker),
      m_removalCheck(cleanup::RemovalPreCheck::forTrashRoad(m_home)) {}

std::shared_ptr<LiveAnalysisServices> LiveAnalysisServices::forThisUser() {
    const platform::Environment environment = platform::processEnvironment();
    auto folders = platform::UserFolders::fromEnvironment(environment);
    if (!folders.ok()) return nullptr;
    std::optional<platform::HomeLayout> layout;
    // A layout that can't be found is no failure: it stays empty and the scanner gets none. Only
    // missing user folders make this function return null.
    if (auto found = platform::HomeLayout::forThisMachine(environment); found.ok()) layout = found.value();
    return std::make_shared<LiveAnalysisServices>(folders.value().home, workerclient::AnalysisIndexStore::live(),
                                                  std::move(layout), true);
}

std::optional<workerclient::AnalysisReport> LiveAnalysisServices::snapshot(const std::string& path) {
    auto report = m_store.snapshot(path);
    if (!report) return std::nullopt;
    return workerclient::withListedIdentities(std::move(*report));
}

std::optional<std::pair<workerclient::AnalysisReport, LiveAnalysisServices::TimePoint>> LiveAnalysisServices::recentSnapshot(
    const std::string& path, std::chrono::seconds maxAge, TimePoint now) {
    auto recent = m_store.recentSnapshot(path, maxAge, now);
    if (!recent) return std::nullopt;
    // Replaces just the report of the pair; its time point stays as the store gave it.
    recent->first = workerclient::withListedIdentities(std::move(recent->first));
    return recent;
}

void LiveAnalysisServices::remove(const std::set<std::string>& paths) { m_store.remove(paths); }

void LiveAnalysisServices::removeAll() { m_store.removeAll(); }

std::optional<scan::CapacitySummary> LiveAnalysisServices::inspectFile(const std::string& path) {
    auto item = scan::ScanItemInspector::inspect(
        path, std::nullopt, scan::ScanItemSource::storageAnalysis(), std::nullopt,
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected),
        scan::DeletionRisk::Review);
    if (!item.ok()) return std::nullopt;
    // aggregate works on a collection, so the single inspected item is put in an array of one.
    const scan::ScanItem items[] = {item.value()};
    return scan::CapacitySummary::aggregate(items);
}

previews::HiddenSpaceReport LiveAnalysisServices::hiddenSpace(TimePoint now) {
    previews::HiddenSpaceInsightScanner::Options options;
    options.now = now;
    options.staleDownloadAgeSeconds = previews::HiddenSpaceInsightScanner::staleDownloadAge;
    // Without the flag the option keeps its default and no worker sizer is passed.
    if (m_sizeWithWorker) options.workerSizer = previews::nativeHiddenSpaceFolderSizer();
    options.layout = m_layout;
    previews::LinuxHiddenSpaceSystem system(std::make_shared<platform::LinuxCommandRunner>());
    return previews::HiddenSpaceInsightScanner::snapshot(m_home, options, system);
}

std::optional<cleanup::RemovalRefusal> LiveAnalysisServices::removalRefusal(const std::string& path, bool isDirectory) {
    return m_removalCheck.refusal(path, isDirectory);
}

// lstat does not follow links, so a symbolic link is neither a directory nor a regular file here
// and gives false, as does a path that can't be read. Directories are accepted before the execute
// bits are tested, because theirs mean search permission. For a regular file any one execute bit
// refuses: mode 0644 passes that test, 0755 does not. A .desktop file is refused even without such
// a bit, since it can describe a program to launch.
bool LiveAnalysisServices::opensWithoutRunning(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    if (S_ISDIR(status.st_mode)) return true;
    if (!S_ISREG(status.st_mode)) return false;
    if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return false;
    return !path.ends_with(".desktop");
}

}  // namespace sorvi::features
