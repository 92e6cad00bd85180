/*
 * Collects notices about disk space that is easy to overlook: device backups, old downloads, local
 * snapshots, purgeable space and developer caches. HiddenSpaceInsightScanner::snapshot runs one
 * probe for each in a fixed order, and a probe that finds nothing worth showing returns nullopt
 * and leaves no entry. Folder probes locate their folders through the home layout; backups and
 * caches are then sized by the optional worker sizer, with an in-process walk as fallback.
 * Snapshot and volume facts come from the HiddenSpaceSystem passed in, unless the options supply
 * the snapshot names. The probes measure and report; they do not delete.
 */
#include "core/previews/HiddenSpaceInsights.h"

#include <array>
#include <limits>

#include "core/previews/CategoryNameOrder.h"
#include "core/previews/CategoryTexts.h"
#include "core/previews/CategoryTreeWalker.h"
#include "core/previews/CleanupCacheCatalog.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/Saturating.h"
#include "platform/TextFields.h"

namespace sorvi::previews {
namespace {

using InsightKind = HiddenSpaceInsight::Kind;
using Visit = CategoryTreeWalker::Visit;

// Indexed by the numeric value of Kind, in both directions, so the order here has to follow the
// enum's declaration.
constexpr std::array<std::string_view, 5> kKindRaw{"iosBackup", "staleDownloads", "timeMachineSnapshots",
                                                   "purgeableSpace", "developerCaches"};
// An absolute path, so the existence check and the launch refer to the same file and no search
// path is involved.
constexpr std::string_view kTmutil = "/usr/bin/tmutil";

// A notice whose title and detail are kept in both languages, and in the current one.
HiddenSpaceInsight hiddenSpaceNotice(InsightKind kind, scan::LocalizedText title, scan::LocalizedText detail,
                                     std::optional<std::int64_t> bytes, std::optional<std::int64_t> items,
                                     std::optional<std::string> path, std::optional<std::string> destination) {
    HiddenSpaceInsight insight{kind,
                               chooseText(title.zh, title.en),
                               chooseText(detail.zh, detail.en),
                               bytes,
                               items,
                               std::move(path),
                               std::move(destination),
                               std::nullopt,
                               std::nullopt};
    // Moved only here, because chooseText above still had to read both language versions.
    insight.titleText = std::move(title);
    insight.detailText = std::move(detail);
    return insight;
}

// Nullopt from the sizer means it has no answer and triggers the local walk. A measured size of
// zero is an answer and is returned as it is.
HiddenSpaceFolderSize folderSize(const std::string& path, const HiddenSpaceInsightScanner::Options& options) {
    if (options.workerSizer) {
        if (auto measured = options.workerSizer(path)) return *measured;
    }
    return HiddenSpaceInsightScanner::folderSizeInProcess(path);
}

// A layout given in the options replaces the one derived from the home folder.
platform::HomeLayout hiddenSpaceLayout(const std::string& home, const HiddenSpaceInsightScanner::Options& options) {
    return options.layout ? *options.layout : platform::HomeLayout::forHome(home);
}

// The one folder of a designed location in the layout; none when it has no counterpart.
std::optional<std::string> hiddenSpaceFolder(const std::string& home, const HiddenSpaceInsightScanner::Options& options,
                                             std::string_view designed) {
    std::vector<std::string> places = hiddenSpaceLayout(home, options).locate(designed);
    // locate can return no place at all, so this check has to come before front().
    if (places.empty()) return std::nullopt;
    return std::move(places.front());
}

// An existing but empty backup folder is not worth a notice, so a size below one byte counts as
// nothing found.
std::optional<HiddenSpaceInsight> iosBackup(const std::string& home, const HiddenSpaceInsightScanner::Options& options) {
    const auto found = hiddenSpaceFolder(home, options, "Library/Application Support/MobileSync/Backup");
    if (!found || !platform::pathExistsFollowingLinks(*found)) return std::nullopt;
    const std::string& folder = *found;
    const HiddenSpaceFolderSize size = folderSize(folder, options);
    if (size.bytes < 1) return std::nullopt;
    return hiddenSpaceNotice(InsightKind::IosBackup, {"iPhone / iPad 备份", "iPhone / iPad Backups"},
                             {"本机上的 iOS 备份不在常见文件夹列表里，但会占掉不少空间。这里只提示，不会自动删除。",
                              "Local iOS backups sit outside everyday folders and can hide a lot of space. "
                              "This is a notice only — Sorvi will not delete them."},
                             size.bytes, size.items, folder, "analyze");
}

std::optional<HiddenSpaceInsight> staleDownloads(const std::string& home,
                                                 const HiddenSpaceInsightScanner::Options& options) {
    const auto found = hiddenSpaceFolder(home, options, "Downloads");
    if (!found || !platform::pathExistsFollowingLinks(*found)) return std::nullopt;
    const std::string& folder = *found;
    // Measured from options.now rather than the clock, so one run uses a single fixed cutoff. With
    // an age of 90 days and now at day 100 the cutoff is day 10: a file changed on day 9 counts,
    // one changed exactly at the cutoff does not.
    const auto cutoff = options.now - std::chrono::seconds(options.staleDownloadAgeSeconds);
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    const platform::Status walked = CategoryTreeWalker::walk(
        folder, {.skipHidden = true, .skipPackageContents = true},
        [&](const CategoryTreeWalker::Entry& entry) {
            if (entry.stat.isDirectory()) return Visit::Descend;
            // Symbolic links and other special entries are neither counted nor followed.
            if (!entry.stat.isRegularFile()) return Visit::SkipDescendants;
            // Seconds and nanoseconds add up in nanoseconds, and the clock's own tick may be
            // coarser, so the explicit cast is needed to build a time_point.
            const auto modified = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(entry.stat.modified.tv_sec) +
                    std::chrono::nanoseconds(entry.stat.modified.tv_nsec)));
            if (modified < cutoff) {
                ++files;
                bytes = platform::saturatingAdd<std::int64_t>(bytes, entry.stat.allocatedBytes);
            }
            return Visit::SkipDescendants;
        },
        [](const std::string&, int) {});
    // A failed walk drops the notice instead of showing a partial total. The test is on the file
    // count, so old files that occupy no blocks are still reported.
    if (!walked.ok() || files == 0) return std::nullopt;
    // The wording fixes 90 days, so a different staleDownloadAgeSeconds needs different texts
    // here.
    return hiddenSpaceNotice(InsightKind::StaleDownloads, {"下载里超过 90 天的文件", "Downloads older than 90 days"},
                             {"这些文件还在「下载」里，但已经很久没改过。可以去空间分析里核对后再处理。",
                              "These files are still in Downloads but have not changed in a while. Review "
                              "them in Storage Analysis before removing anything."},
                             bytes, files, folder, "analyze");
}

std::optional<HiddenSpaceInsight> localSnapshots(const HiddenSpaceInsightScanner::Options& options,
                                                 HiddenSpaceSystem& system) {
    // Names given in the options replace the system query entirely, even when that list is empty.
    const std::vector<std::string> lines =
        options.localSnapshotNames ? *options.localSnapshotNames : system.localSnapshotLines();
    const std::int64_t count = HiddenSpaceInsightScanner::countSnapshotLines(lines);
    if (count == 0) return std::nullopt;
    const std::string number = std::to_string(count);
    // The snapshot listing yields names and no sizes, so bytes stays empty and the count goes into
    // items.
    return hiddenSpaceNotice(
        InsightKind::TimeMachineSnapshots, {"Time Machine 本地快照", "Time Machine Local Snapshots"},
        {"这台电脑有 " + number + " 个 APFS 快照。它们会占用磁盘，但不会出现在文件夹合计里，所以分析总数常会小于系统报告的已用空间。",
         "This computer has " + number +
             " APFS snapshots. They use disk space but are excluded from folder totals, so analysis sums "
             "are often smaller than the used space the system reports."},
        std::nullopt, count, std::nullopt, std::nullopt);
}

// Takes the purgeable amount as the gap between two capacity figures: 50 GB available for
// important usage against 30 GB plainly available gives 20 GB. A gap equal to the threshold is
// still reported.
std::optional<HiddenSpaceInsight> purgeable(const std::string& home, HiddenSpaceSystem& system) {
    const auto figures = system.volumeFigures(home);
    if (!figures) return std::nullopt;
    std::int64_t bytes = 0;
    // Checked subtraction, since signed overflow would be undefined behaviour; figures that far
    // apart give no notice.
    if (__builtin_sub_overflow(figures->availableCapacityForImportantUsage, figures->availableCapacity, &bytes)) {
        return std::nullopt;
    }
    if (bytes < HiddenSpaceInsightScanner::purgeableThreshold) return std::nullopt;
    return hiddenSpaceNotice(InsightKind::PurgeableSpace, {"系统可回收空间", "System Purgeable Space"},
                             {"磁盘上还有系统认定可回收的空间（快照、本地副本等）。文件夹合计不会计入这一部分。",
                              "The system still marks some space as purgeable (snapshots, local copies). "
                              "Folder totals do not include it."},
                             bytes, std::nullopt, std::nullopt, std::nullopt);
}

std::optional<HiddenSpaceInsight> developerCaches(const std::string& home,
                                                  const HiddenSpaceInsightScanner::Options& options) {
    std::int64_t bytes = 0;
    std::int64_t items = 0;
    bool any = false;
    // The list is not deduplicated and each location is sized separately, so a path that repeats
    // or lies inside another would be added twice.
    const std::vector<std::string> locations =
        options.aiEditorCachePaths
            ? HiddenSpaceInsightScanner::developerCacheURLs(hiddenSpaceLayout(home, options), *options.aiEditorCachePaths)
            : HiddenSpaceInsightScanner::developerCacheURLs(hiddenSpaceLayout(home, options));
    for (const std::string& location : locations) {
        if (!platform::pathExistsFollowingLinks(location)) continue;
        any = true;
        const HiddenSpaceFolderSize size = folderSize(location, options);
        bytes = platform::saturatingAdd<std::int64_t>(bytes, size.bytes);
        items = platform::saturatingAdd<std::int64_t>(items, size.items);
    }
    // Here the total has to exceed the threshold; a total equal to it gives no notice, unlike the
    // purgeable check.
    if (!any || bytes <= HiddenSpaceInsightScanner::developerCacheThreshold) return std::nullopt;
    // The total covers several folders, so no single path is given.
    return hiddenSpaceNotice(InsightKind::DeveloperCaches, {"开发与编辑器缓存", "Developer and Editor Caches"},
                             {"包管理器和编辑器缓存可以重建。可到智能清理里预览后再移到回收站。",
                              "Package-manager and editor caches can be rebuilt. Preview them in "
                              "Smart Clean before moving anything to Trash."},
                             bytes, items, std::nullopt, "clean");
}

}  // namespace

// The id depends on the kind alone. It is unique within a report because snapshot adds at most one
// insight of each kind.
std::string_view HiddenSpaceInsight::id() const noexcept { return rawValue(kind); }

std::string_view rawValue(HiddenSpaceInsight::Kind kind) noexcept { return kKindRaw[static_cast<std::size_t>(kind)]; }

std::optional<HiddenSpaceInsight::Kind> hiddenSpaceInsightKindFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kKindRaw.size(); ++i) {
        if (kKindRaw[i] == text) return static_cast<HiddenSpaceInsight::Kind>(i);
    }
    return std::nullopt;
}

// Wraps the native worker as a sizer for the options. A failed call, or a reply without the
// requested path, becomes nullopt, which makes folderSize measure in process. The reply is looked
// up by the exact path string that was sent, and a byte count too large for int64 is clamped.
HiddenSpaceWorkerSizer nativeHiddenSpaceFolderSizer() {
    return [](const std::string& path) -> std::optional<HiddenSpaceFolderSize> {
        const auto summaries = workerclient::NativeWorkerSnapshotBridge::directorySummaries(
            {path}, std::numeric_limits<std::int64_t>::max(), workerclient::currentEnvironment());
        if (!summaries) return std::nullopt;
        const auto found = summaries->find(path);
        if (found == summaries->end()) return std::nullopt;
        return HiddenSpaceFolderSize{platform::saturatingCast<std::int64_t>(found->second.bytes), found->second.items};
    };
}

LinuxHiddenSpaceSystem::LinuxHiddenSpaceSystem(std::shared_ptr<platform::CommandRunner> runner)
    : m_runner(std::move(runner)) {}

// Each failure ends in an empty list: no runner, no tool, a timeout, a failed exit or output that
// is not UTF-8. Callers therefore cannot tell a failed query from a computer without snapshots.
std::vector<std::string> LinuxHiddenSpaceSystem::localSnapshotLines() {
    // Only an existing tool is started; on Linux there is none, and the answer is "no snapshots".
    if (!m_runner || !platform::lstatPath(kTmutil).ok()) return {};
    platform::CommandRequest request;
    request.program = std::string(kTmutil);
    request.arguments = {"listlocalsnapshots", "/"};
    request.timeout = std::chrono::seconds(10);
    auto outcome = m_runner->run(request);
    if (!outcome.ok() || !outcome.value().succeeded() || !platform::isValidUtf8(outcome.value().standardOutput)) {
        return {};
    }
    std::vector<std::string> lines;
    // A view into outcome, which has to stay alive until the loop has copied the lines out.
    std::string_view output = outcome.value().standardOutput;
    while (!output.empty()) {
        const auto newline = output.find('\n');
        const std::string_view line = output.substr(0, newline);
        if (!line.empty()) lines.emplace_back(line);
        // Needed to end on a last line without a newline: npos + 1 wraps to 0, so remove_prefix
        // would remove nothing and the loop would never finish.
        if (newline == std::string_view::npos) break;
        output.remove_prefix(newline + 1);
    }
    return lines;
}

// Offers no figures for any path, so the purgeable probe yields nothing with this implementation.
std::optional<HiddenSpaceSystem::VolumeFigures> LinuxHiddenSpaceSystem::volumeFigures(const std::string&) {
    return std::nullopt;
}

// Counts a line once however many patterns it meets. The lines "Snapshots for disk /:",
// "a.TimeMachine.1.local", "b.os.update.2" and "other" give 2.
std::int64_t HiddenSpaceInsightScanner::countSnapshotLines(const std::vector<std::string>& lines) {
    std::int64_t count = 0;
    for (const std::string& raw : lines) {
        const std::string line(platform::trimmedAscii(raw));
        // The heading is skipped before the pattern tests, because it names a disk and a name such
        // as "TimeMachine" would otherwise be counted.
        if (line.empty() || asciiLowercased(line).rfind("snapshots for", 0) == 0) continue;
        // ".local" has 6 characters; on a shorter line size() - 6 would wrap and compare would
        // throw.
        const bool endsLocal = line.size() >= 6 && line.compare(line.size() - 6, 6, ".local") == 0;
        if (line.find("TimeMachine") != std::string::npos || endsLocal || line.find("os.update") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// Each designed location may map to no place or to several in the given layout, so the result need
// not have one path per entry. Existence is not checked here; developerCaches skips what is
// absent.
std::vector<std::string> HiddenSpaceInsightScanner::developerCacheURLs(const platform::HomeLayout& layout,
                                                                       const std::vector<std::string>& aiEditorCachePaths) {
    std::vector<std::string> locations;
    for (const char* relative : {"Library/Developer/Xcode/DerivedData", "Library/Developer/Xcode/Archives",
                                 "Library/Developer/CoreSimulator/Caches", ".npm", "Library/Caches/Yarn",
                                 "Library/pnpm/store", ".gradle/caches", ".cargo/registry/cache"}) {
        for (std::string& place : layout.locate(relative)) locations.push_back(std::move(place));
    }
    locations.insert(locations.end(), aiEditorCachePaths.begin(), aiEditorCachePaths.end());
    return locations;
}

std::vector<std::string> HiddenSpaceInsightScanner::developerCacheURLs(const platform::HomeLayout& layout) {
    return developerCacheURLs(layout, CleanupCacheCatalog::urls(layout, CleanupCacheTarget::Kind::AiEditor));
}

// Items counts regular files only, not folders. A path that cannot be read gives zero, and one
// that is not a directory gives its own allocated size as one item.
HiddenSpaceFolderSize HiddenSpaceInsightScanner::folderSizeInProcess(const std::string& path) {
    const auto stat = platform::lstatPath(path);
    if (!stat.ok()) return {};
    if (!stat.value().isDirectory()) return {stat.value().allocatedBytes, 1};
    HiddenSpaceFolderSize size;
    (void)CategoryTreeWalker::walk(
        path, {.skipHidden = false, .skipPackageContents = true},
        [&](const CategoryTreeWalker::Entry& entry) {
            if (entry.stat.isDirectory()) return Visit::Descend;
            if (entry.stat.isRegularFile()) {
                ++size.items;
                size.bytes = platform::saturatingAdd<std::int64_t>(size.bytes, entry.stat.allocatedBytes);
            }
            return Visit::SkipDescendants;
        },
        [](const std::string&, int) {});
    return size;
}

HiddenSpaceReport HiddenSpaceInsightScanner::snapshot(const std::string& home, const Options& options,
                                                      HiddenSpaceSystem& system) {
    const std::string standardizedHome = platform::standardizePath(home);
    bool includePurgeable = false;
    // Without an explicit choice, volume space is reported only when the scanned home is that of
    // the current process. If the environment yields no home, the probe stays off.
    if (options.includeVolumePurgeable) {
        includePurgeable = *options.includeVolumePurgeable;
    } else {
        const auto own = platform::UserFolders::fromEnvironment(platform::processEnvironment());
        includePurgeable = own.ok() && own.value().home == standardizedHome;
    }
    HiddenSpaceReport report;
    const auto append = [&](std::optional<HiddenSpaceInsight> insight) {
        if (insight) report.insights.push_back(std::move(*insight));
    };
    // The order of these calls is the order of the insights in the report.
    append(iosBackup(standardizedHome, options));
    append(staleDownloads(standardizedHome, options));
    append(localSnapshots(options, system));
    if (includePurgeable) append(purgeable(standardizedHome, system));
    append(developerCaches(standardizedHome, options));
    // Taken after the probes have run, so it marks the end of the scan and is independent of
    // options.now.
    report.generatedAt = std::chrono::system_clock::now();
    return report;
}

}  // namespace sorvi::previews
