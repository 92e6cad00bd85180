#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/worker-client/AnalysisReport.h"

namespace sorvi::storageanalysis {

using scan::AppResolvedLanguage;
using scan::LocalizedText;
using workerclient::AnalysisReport;

// The pure decisions of the Storage Analysis page and model. Qt-free and thread-safe.

// ---- Paths ----

// The path with "." and empty components dropped and ".." taken back (never above "/"), no
// trailing "/" except for the root. Links are not resolved. A relative path is read from "/".
[[nodiscard]] std::string standardizedFolderPath(std::string_view path);
// White space and line breaks removed from both ends.
[[nodiscard]] std::string trimmedPath(std::string_view path);
// The folder above `path` (standardised), or nothing at the root or for an empty path.
[[nodiscard]] std::optional<std::string> parentFolder(std::string_view path);
// The last component of the path; "Disk Root" / "磁盘根目录" for the root.
[[nodiscard]] std::string folderDisplayName(std::string_view path, AppResolvedLanguage language);

// One segment of the location breadcrumb: the first stands for the home folder ("house") or
// the disk ("internaldrive"), each later one for one folder below it.
struct BreadcrumbSegment {
    std::string title;
    std::optional<std::string> icon;
    std::string path;
    friend bool operator==(const BreadcrumbSegment&, const BreadcrumbSegment&) = default;
};
// The segments of `path` with `home` as the user's home folder. A path under a folder whose
// name merely starts like the home folder's is not under home.
[[nodiscard]] std::vector<BreadcrumbSegment> breadcrumbSegments(std::string_view path, std::string_view home,
                                                                AppResolvedLanguage language);

// ---- Rows ----

// The entry's part of the analysed total, 0 … 1; 0 without a size or a total of at least 1.
[[nodiscard]] double rowShare(const AnalysisReport::Entry& entry, std::optional<std::int64_t> totalSize);
// "<1%" below 0.01, else the nearest whole percent (halves away from zero) and "%".
[[nodiscard]] std::string sharePercentText(double share);
// The filled width of a share bar `width` wide: at least a 2-point sliver for any share above 0.
[[nodiscard]] double shareFillWidth(double share, double width);
// Where a large file lies below the browsed root, for the second line of its row: nothing
// directly in the root (or without a path), the folders below the root, or the containing
// folder's full path for a file outside it. The root is the report's path, else `browsedPath`.
[[nodiscard]] std::optional<std::string> relativeLocation(const AnalysisReport::Entry& entry,
                                                          const std::optional<std::string>& reportPath,
                                                          std::string_view browsedPath);

// ---- Location bar ----

// "12,345": the count with the digit grouping both interface languages write.
[[nodiscard]] std::string groupedCount(std::int64_t count);
// The status line of a report: size, file count and scan age joined with " · ".
struct StatusLineInput {
    bool scanning = false;
    const AnalysisReport* report = nullptr;
    std::optional<std::chrono::system_clock::time_point> recentScanDate;
    double lastAnalysisDate = 0;  // seconds since 1970; 0: never
    std::chrono::system_clock::time_point now;
};
[[nodiscard]] std::string statusLine(const StatusLineInput& input, AppResolvedLanguage language);

// ---- Hidden-space notices ----

// The figures of a notice: its size and its item count, joined with " · "; empty for neither.
[[nodiscard]] std::string noticeFigures(std::optional<std::int64_t> byteCount, std::optional<std::int64_t> itemCount,
                                        AppResolvedLanguage language);
// The chip: "Easy-to-miss space" and the sum of the notices' sizes when it is above 0.
[[nodiscard]] std::string noticesChipLabel(const std::vector<std::optional<std::int64_t>>& byteCounts,
                                           AppResolvedLanguage language);

// ---- Model ----

// Whether a progress event gives a new detail text: the first always, later ones only 0.1 s
// or more after the last one given (monotonic clock).
[[nodiscard]] bool progressDetailDue(std::optional<std::chrono::steady_clock::time_point> lastDetail,
                                     std::chrono::steady_clock::time_point now);
[[nodiscard]] LocalizedText progressDetail(std::int64_t scannedItems, std::int64_t scannedBytes);
// The estimate of an entry that needs no look at the disk: a folder's recorded size (space on
// disk, as its row shows it) as its estimated disk usage and at most as much reclaimable, or
// everything unavailable without a path. Nothing for a file, which is inspected.
[[nodiscard]] std::optional<scan::CapacitySummary> estimateWithoutInspection(const AnalysisReport::Entry& entry);
// The removal estimate's confirmation line: the path (the home folder written "~"), a line feed,
// the capacity detail and the Trash note.
[[nodiscard]] std::string trashConfirmationMessage(std::string_view path, std::string_view home,
                                                   const scan::CapacitySummary& estimate, AppResolvedLanguage language);

// The report without the entries and large files at or below the moved paths (a large file
// inside a folder moved to the Trash is gone too, as it is from the index), its totals and the
// folders that held them following: each moved path's size (as its entry or large file gave it)
// leaves the total size and the size of the folder entry it lay in, and its files leave the
// file count (one for a file; for a folder its count in `movedFolderFiles`, none when unknown).
// The entries stay largest first.
[[nodiscard]] AnalysisReport reportWithout(const AnalysisReport& report, const std::set<std::string>& movedPaths,
                                           const std::map<std::string, std::int64_t>& movedFolderFiles = {});

// ---- Keyboard ----

enum class BrowserKey { Left, Right, Up, Down, Return, KeypadEnter, Escape, Other };
// The modifiers that count: Shift, Control, Option and Command (Ctrl on this platform).
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
    [[nodiscard]] bool none() const noexcept { return !shift && !control && !option && !command; }
    [[nodiscard]] bool commandOnly() const noexcept { return command && !shift && !control && !option; }
};
// Where the key was pressed: keys count only in the active window without an open popup and
// with no text field focused.
struct KeyContext {
    bool activeWindow = true;
    bool popupOpen = false;
    bool textFieldFocused = false;
};
struct KeyDecision {
    enum class Kind { Ignore, Highlight, Open, Parent, ClearHighlight };
    Kind kind = Kind::Ignore;
    std::string id;  // Highlight, Open
    // Whether the key is kept from the rest of the window (Escape is passed on).
    [[nodiscard]] bool used() const noexcept { return kind != Kind::Ignore && kind != Kind::ClearHighlight; }
    friend bool operator==(const KeyDecision&, const KeyDecision&) = default;
};
[[nodiscard]] KeyDecision decideBrowserKey(BrowserKey key, KeyModifiers modifiers, const std::vector<std::string>& ids,
                                           const std::optional<std::string>& highlighted, KeyContext context);

}  // namespace sorvi::storageanalysis
