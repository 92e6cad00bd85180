#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "platform/HomeLayout.h"

namespace sorvi::platform {
class CommandRunner;
}

namespace sorvi::previews {

// One notice about space that folder totals miss.
struct HiddenSpaceInsight {
    enum class Kind { IosBackup, StaleDownloads, TimeMachineSnapshots, PurgeableSpace, DeveloperCaches };

    Kind kind = Kind::IosBackup;
    std::string title;   // in the language chosen when the notice was made
    std::string detail;
    std::optional<std::int64_t> byteCount;
    std::optional<std::int64_t> itemCount;
    std::optional<std::string> path;
    std::optional<std::string> destination;  // "analyze" or "clean"
    // The title and detail in both languages, when the scanner made the notice: a page shows the
    // one of its language, so a language switch needs no new scan.
    std::optional<scan::LocalizedText> titleText;
    std::optional<scan::LocalizedText> detailText;

    // The title and the detail in `language`; the texts as made when there are no others.
    [[nodiscard]] const std::string& titleIn(scan::AppResolvedLanguage language) const {
        return titleText ? titleText->in(language) : title;
    }
    [[nodiscard]] const std::string& detailIn(scan::AppResolvedLanguage language) const {
        return detailText ? detailText->in(language) : detail;
    }

    [[nodiscard]] std::string_view id() const noexcept;
    friend bool operator==(const HiddenSpaceInsight&, const HiddenSpaceInsight&) = default;
};

// "iosBackup", "staleDownloads", "timeMachineSnapshots", "purgeableSpace", "developerCaches".
[[nodiscard]] std::string_view rawValue(HiddenSpaceInsight::Kind kind) noexcept;
[[nodiscard]] std::optional<HiddenSpaceInsight::Kind> hiddenSpaceInsightKindFromRawValue(std::string_view text) noexcept;

struct HiddenSpaceReport {
    std::vector<HiddenSpaceInsight> insights;
    std::chrono::system_clock::time_point generatedAt{};

    friend bool operator==(const HiddenSpaceReport&, const HiddenSpaceReport&) = default;
};

// What the system knows about space outside any folder. On Linux there are no local backup
// snapshots of the macOS kind and no purgeable space: the Linux source answers "nothing".
class HiddenSpaceSystem {
public:
    struct VolumeFigures {
        std::int64_t availableCapacity = 0;
        std::int64_t availableCapacityForImportantUsage = 0;
    };

    virtual ~HiddenSpaceSystem() = default;
    // The output lines of the local-snapshot listing of the system volume; empty when the tool
    // is missing, fails or times out.
    [[nodiscard]] virtual std::vector<std::string> localSnapshotLines() = 0;
    // The volume figures of the folder's volume; nothing when the system does not tell both.
    [[nodiscard]] virtual std::optional<VolumeFigures> volumeFigures(const std::string& path) = 0;
};

// Lists snapshots with "/usr/bin/tmutil listlocalsnapshots /" through the command runner (argument
// vector, drained pipes, a timeout) when that tool exists; reports no volume figures.
class LinuxHiddenSpaceSystem final : public HiddenSpaceSystem {
public:
    explicit LinuxHiddenSpaceSystem(std::shared_ptr<platform::CommandRunner> runner);
    [[nodiscard]] std::vector<std::string> localSnapshotLines() override;
    [[nodiscard]] std::optional<VolumeFigures> volumeFigures(const std::string& path) override;

private:
    std::shared_ptr<platform::CommandRunner> m_runner;
};

// Bytes and files of one folder as the scanning worker measures them; nothing when the worker
// cannot be run or gives no summary of exactly this path.
struct HiddenSpaceFolderSize {
    std::int64_t bytes = 0;
    std::int64_t items = 0;
};
using HiddenSpaceWorkerSizer = std::function<std::optional<HiddenSpaceFolderSize>(const std::string& path)>;

// Sizes one folder per run of the scanning worker's "summaries" operation, without an item
// limit, with the process environment.
[[nodiscard]] HiddenSpaceWorkerSizer nativeHiddenSpaceFolderSizer();

// Up to five notices, in a fixed order: iPhone and iPad backups, Downloads older than the
// cutoff, Time Machine local snapshots, purgeable space, developer and editor caches. Only
// informs; removes nothing. Stateless; blocks the caller while commands and walks run.
class HiddenSpaceInsightScanner {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr std::int64_t staleDownloadAge = 7'776'000;
    static constexpr std::int64_t purgeableThreshold = 1'073'741'824;
    static constexpr std::int64_t developerCacheThreshold = 16'777'215;

    HiddenSpaceInsightScanner() = delete;

    struct Options {
        TimePoint now = std::chrono::system_clock::now();
        std::int64_t staleDownloadAgeSeconds = staleDownloadAge;
        // Lines to use instead of asking the system for local snapshots.
        std::optional<std::vector<std::string>> localSnapshotNames{};
        // Folder sizes through the worker when given; in process otherwise.
        HiddenSpaceWorkerSizer workerSizer{};
        // Absent: only for the current user's own home folder.
        std::optional<bool> includeVolumePurgeable{};
        // The AI and editor cache locations to measure; absent: those of the cleanup cache
        // catalogue for this home.
        std::optional<std::vector<std::string>> aiEditorCachePaths{};
        // Where the folders looked at live; absent: the Linux layout of `home`.
        std::optional<platform::HomeLayout> layout{};
    };

    [[nodiscard]] static HiddenSpaceReport snapshot(const std::string& home, const Options& options,
                                                    HiddenSpaceSystem& system);

    // The places of the fixed developer caches in the layout, then the AI and editor cache
    // locations of the cleanup cache catalogue.
    [[nodiscard]] static std::vector<std::string> developerCacheURLs(const platform::HomeLayout& layout);
    // The same with the AI and editor locations given.
    [[nodiscard]] static std::vector<std::string> developerCacheURLs(const platform::HomeLayout& layout,
                                                                     const std::vector<std::string>& aiEditorCachePaths);
    // A folder's regular files (links neither entered nor counted, package contents skipped),
    // measured in process.
    [[nodiscard]] static HiddenSpaceFolderSize folderSizeInProcess(const std::string& path);
    // The lines of a snapshot listing that name snapshots.
    [[nodiscard]] static std::int64_t countSnapshotLines(const std::vector<std::string>& lines);
};

}  // namespace sorvi::previews
