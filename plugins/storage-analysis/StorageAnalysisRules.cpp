/*
 * Computes what the analysis page shows and decides what its keys do, from the values passed in
 * and without keeping state between calls. The path functions share components(), which splits and
 * normalises a path as text, and joined(), which builds one back from the leading parts. Row,
 * status and notice functions turn sizes, counts and dates into fractions or wording.
 * reportWithout() brings a report up to date after a move to the Trash, and decideBrowserKey()
 * returns a decision for the caller to carry out.
 */
#include "plugins/storage-analysis/StorageAnalysisRules.h"

#include <algorithm>
#include <cmath>

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::storageanalysis {

using scan::EnglishCount;

namespace {

bool english(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

// Splits at "/" and resolves dots as text, without asking the disk: "/a//b/../c/" gives a and c. A
// ".." with nothing before it is dropped, which is what keeps a path from climbing above the root.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further "/", find() returns npos, and min() turns that into the end of the
        // path. The next start is then size + 1, which ends the loop; substr() is never given a
        // start beyond the size.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// Builds an absolute path from the first `count` parts, which must not exceed the number of parts.
// No parts means the root, so the result is never empty.
std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    if (count == 0) return "/";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += "/" + parts[i];
    return out;
}

std::string sizeText(std::optional<std::int64_t> bytes, AppResolvedLanguage language) {
    if (!bytes) return english(language) ? "Unknown" : "未知";
    return scan::SizeText::bytes(bytes);
}

}  // namespace

std::string standardizedFolderPath(std::string_view path) {
    const auto parts = components(path);
    return joined(parts, parts.size());
}

std::string trimmedPath(std::string_view path) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const std::size_t first = path.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const std::size_t last = path.find_last_not_of(space);
    return std::string(path.substr(first, last - first + 1));
}

std::optional<std::string> parentFolder(std::string_view path) {
    // A blank path has to be caught before splitting, as components() would take " " for a folder
    // name and give "/" as its parent. Trimming serves this test only; the path itself is split as
    // given. "/a/b" gives "/a", and "/a" gives "/".
    if (trimmedPath(path).empty()) return std::nullopt;
    const auto parts = components(path);
    if (parts.empty()) return std::nullopt;
    return joined(parts, parts.size() - 1);
}

std::string folderDisplayName(std::string_view path, AppResolvedLanguage language) {
    const auto parts = components(path);
    if (parts.empty()) return english(language) ? "Disk Root" : "磁盘根目录";
    return parts.back();
}

std::vector<BreadcrumbSegment> breadcrumbSegments(std::string_view path, std::string_view home,
                                                  AppResolvedLanguage language) {
    const auto parts = components(path);
    const auto homeParts = components(home);
    const std::string standardized = joined(parts, parts.size());
    const std::string homePath = joined(homeParts, homeParts.size());
    // The added "/" keeps "/home/alb" from counting as under "/home/al". A home that is empty or
    // "/" has no parts and is never matched, which also keeps homeParts.back() below from reading
    // an empty list.
    const bool underHome = !homeParts.empty() &&
                           (standardized == homePath || standardized.starts_with(homePath + "/"));
    std::vector<BreadcrumbSegment> segments;
    std::size_t first = 0;
    if (underHome) {
        segments.push_back({homeParts.back(), "house", homePath});
        // The home folder's own parts are covered by the first segment. With home "/home/al", the
        // path "/home/al/docs" gives the two segments al and docs, not home, al and docs.
        first = std::min(homeParts.size(), parts.size());
    } else {
        segments.push_back({english(language) ? "Disk" : "磁盘", "internaldrive", "/"});
    }
    for (std::size_t i = first; i < parts.size(); ++i) {
        segments.push_back({parts[i], std::nullopt, joined(parts, i + 1)});
    }
    return segments;
}

double rowShare(const AnalysisReport::Entry& entry, std::optional<std::int64_t> totalSize) {
    // The test for a total below 1 also keeps the division from meeting zero. An entry of 50 in a
    // total of 200 gives 0.25; one larger than the total is held at 1.
    if (!entry.size || !totalSize || *totalSize < 1) return 0;
    return std::clamp(static_cast<double>(*entry.size) / static_cast<double>(*totalSize), 0.0, 1.0);
}

std::string sharePercentText(double share) {
    // Written as a negated comparison so that NaN, which fails every ordering, also lands here and
    // never reaches the integer conversion.
    if (!(share >= 0.01)) return "<1%";
    return std::to_string(static_cast<long long>(std::round(share * 100))) + "%";
}

double shareFillWidth(double share, double width) {
    // With a width of 100, a share of 0.01 would fill 1 and is raised to 2. The minimum holds for
    // narrow bars too, so the result can exceed a width below 2.
    const double minimum = share > 0 ? 2.0 : 0.0;
    return std::max(minimum, width * share);
}

std::optional<std::string> relativeLocation(const AnalysisReport::Entry& entry,
                                            const std::optional<std::string>& reportPath,
                                            std::string_view browsedPath) {
    if (!entry.path || entry.path->empty()) return std::nullopt;
    // The entry's path is normalised but the root is compared as it stands, so the root must
    // already be in standardised form. For the root "/data", the file "/data/a/b.bin" gives "a",
    // "/data/b.bin" gives nothing and "/srv/b.bin" gives "/srv".
    const auto parts = components(*entry.path);
    const std::string folder = parts.empty() ? "/" : joined(parts, parts.size() - 1);
    const std::string root = reportPath && !reportPath->empty() ? *reportPath : std::string(browsedPath);
    if (folder == root) return std::nullopt;
    // The root folder already ends in "/"; adding another would make "//", which no folder starts
    // with.
    const std::string prefix = root.ends_with('/') ? root : root + "/";
    if (folder.starts_with(prefix)) return folder.substr(prefix.size());
    return folder;
}

std::string groupedCount(std::int64_t count) {
    std::string digits = std::to_string(count);
    // The sign is taken off the text instead of negating the number, because the smallest 64-bit
    // value has no positive counterpart.
    const bool negative = digits.front() == '-';
    if (negative) digits.erase(0, 1);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[i];
        // A comma follows a digit when the digits still to come form whole groups of three. In
        // 1234567 that is after the 1, with six left, and after the 4, with three left.
        if (const std::size_t left = n - i - 1; left > 0 && left % 3 == 0) out += ',';
    }
    return negative ? "-" + out : out;
}

std::string statusLine(const StatusLineInput& input, AppResolvedLanguage language) {
    const bool en = english(language);
    // A running scan hides the figures of a report that is already there.
    if (input.scanning) return en ? "Scanning this location…" : "正在扫描这个位置…";
    if (input.report == nullptr) {
        return en ? "This location hasn't been analyzed. Analysis only reads directory info and changes no files."
                  : "还没分析这个位置。分析只读取目录信息，不会改动任何文件。";
    }
    // The size is always the first piece, as "Unknown" when missing, while the file count and the
    // age are left out when missing.
    std::vector<std::string> pieces{sizeText(input.report->totalSize, language)};
    if (input.report->totalFiles) {
        const std::int64_t files = *input.report->totalFiles;
        pieces.push_back(groupedCount(files) + (en ? " " + EnglishCount::noun(files, "file", "files") : " 个文件"));
    }
    std::optional<std::chrono::system_clock::time_point> date = input.recentScanDate;
    // The saved date only stands in when there is no recent scan date.
    if (!date && input.lastAnalysisDate > 0) {
        date = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(input.lastAnalysisDate)));
    }
    if (date) {
        const std::string ago = scan::AppDateFormatting::relativeTime(
            *date, input.now, scan::RelativeUnitsStyle::Short,
            en ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese, {});
        pieces.push_back(en ? "scanned " + ago : ago + "扫描");
    }
    std::string line;
    for (const auto& piece : pieces) line += (line.empty() ? "" : " · ") + piece;
    return line;
}

std::string noticeFigures(std::optional<std::int64_t> byteCount, std::optional<std::int64_t> itemCount,
                          AppResolvedLanguage language) {
    std::string text;
    if (byteCount) text = scan::SizeText::bytes(byteCount);
    // A count of zero is still shown; only a missing one is left out.
    if (itemCount) {
        if (!text.empty()) text += " · ";
        text += english(language) ? EnglishCount::text(*itemCount, "item", "items") : std::to_string(*itemCount) + " 项";
    }
    return text;
}

std::string noticesChipLabel(const std::vector<std::optional<std::int64_t>>& byteCounts,
                             AppResolvedLanguage language) {
    std::int64_t total = 0;
    for (const auto& bytes : byteCounts) {
        if (bytes) total += *bytes;
    }
    const std::string label = english(language) ? "Easy-to-miss space" : "容易漏掉的空间";
    return total > 0 ? label + " " + scan::SizeText::bytes(total) : label;
}

bool progressDetailDue(std::optional<std::chrono::steady_clock::time_point> lastDetail,
                       std::chrono::steady_clock::time_point now) {
    return !lastDetail || now - *lastDetail >= std::chrono::milliseconds(100);
}

LocalizedText progressDetail(std::int64_t scannedItems, std::int64_t scannedBytes) {
    const std::string items = std::to_string(scannedItems);
    const std::string bytes = scan::SizeText::bytes(scannedBytes);
    return {"已检查 " + items + " 项 · " + bytes, "Checked " + EnglishCount::text(scannedItems, "item", "items") + " · " + bytes};
}

std::optional<scan::CapacitySummary> estimateWithoutInspection(const AnalysisReport::Entry& entry) {
    scan::CapacitySummary summary{scan::ByteMeasurement::unavailable(), scan::ByteMeasurement::unavailable(),
                                  scan::AggregateReclaimable::unavailable()};
    // The two kinds of empty answer differ: a summary with everything unavailable is final, while
    // nullopt tells the caller to inspect the file. An entry that doesn't say whether it is a
    // directory is treated as a file.
    if (!entry.path) return summary;
    if (entry.isDirectory.value_or(false)) {
        // The analysis recorded the space the folder takes on disk, as its row shows it. It may
        // have changed since, and files linked from elsewhere free nothing: about that much on
        // disk, at most that much reclaimable. Its file size was never measured.
        if (entry.size) {
            summary.allocated = scan::ByteMeasurement::estimated(*entry.size);
            summary.reclaimable = scan::AggregateReclaimable::upperBound(*entry.size);
        }
        return summary;
    }
    return std::nullopt;
}

std::string trashConfirmationMessage(std::string_view path, std::string_view home,
                                     const scan::CapacitySummary& estimate, AppResolvedLanguage language) {
    const std::string shown = kit::ReviewRowRules::abbreviatedPath(path, home);
    const std::string detail = kit::CapacityTexts::selectionDetail(estimate, language);
    if (english(language)) {
        return shown + "\n" + detail + ". The item moves to Trash, which does not mean space was immediately reclaimed.";
    }
    return shown + "\n" + detail + "。文件会移入回收站，不代表已立即释放空间。";
}

AnalysisReport reportWithout(const AnalysisReport& report, const std::set<std::string>& movedPaths,
                             const std::map<std::string, std::int64_t>& movedFolderFiles) {
    if (movedPaths.empty()) return report;
    const auto within = [](const std::string& path, const std::string& folder) {
        // Compares text only, so both paths must be written in the same form. The added "/" keeps
        // "/a/bc" out of "/a/b".
        return path == folder || path.starts_with(folder.ends_with('/') ? folder : folder + "/");
    };
    std::set<std::string> gone;
    const auto below = [&](const std::optional<std::string>& path) {
        if (!path) return false;
        return std::any_of(movedPaths.begin(), movedPaths.end(), [&](const std::string& moved) { return within(*path, moved); });
    };
    for (const auto* list : {&report.entries, &report.largeFiles}) {
        for (const auto& entry : *list) {
            if (below(entry.path)) gone.insert(*entry.path);
        }
    }
    // Removal comes first, but sizes are still looked up in the untouched `report` below, since
    // the moved entries are no longer in `out`.
    AnalysisReport out = report.removing(gone);
    for (const std::string& moved : movedPaths) {
        // Counted once: a path inside another moved path left with it.
        if (std::any_of(movedPaths.begin(), movedPaths.end(),
                        [&](const std::string& other) { return other != moved && within(moved, other); }))
            continue;
        const AnalysisReport::Entry* entry = nullptr;
        for (const auto* list : {&report.entries, &report.largeFiles}) {
            // The first match wins, with the entries searched before the large files, so a path on
            // both lists is subtracted once.
            for (const auto& candidate : *list)
                if (!entry && candidate.path == moved) entry = &candidate;
        }
        // A moved path that is on neither list, or has no size, leaves the totals unchanged, its
        // file count included.
        if (entry == nullptr || !entry->size) continue;
        const std::int64_t bytes = std::max<std::int64_t>(0, *entry->size);
        std::int64_t files = 1;
        if (entry->isDirectory.value_or(false)) {
            const auto known = movedFolderFiles.find(moved);
            files = known != movedFolderFiles.end() ? std::max<std::int64_t>(0, known->second) : 0;
        }
        if (out.totalSize) out.totalSize = std::max<std::int64_t>(0, *out.totalSize - bytes);
        if (out.totalFiles) out.totalFiles = std::max<std::int64_t>(0, *out.totalFiles - files);
        // The folder on the list that held it is smaller by as much.
        for (auto& holder : out.entries) {
            // Only folders above the moved path match here. If "/r/d" is listed with 90 and the
            // large file "/r/d/big" of 40 was moved, the folder drops to 50. The floor at 0 covers
            // recorded sizes that don't add up.
            if (holder.path && holder.size && within(moved, *holder.path))
                holder.size = std::max<std::int64_t>(0, *holder.size - bytes);
        }
    }
    // The list stays largest first.
    std::stable_sort(out.entries.begin(), out.entries.end(), [](const auto& a, const auto& b) {
        // Subtracting can leave a folder smaller than the entries after it. A missing size ranks
        // as 0, and equal sizes keep their order because the sort is stable.
        return a.size.value_or(0) > b.size.value_or(0);
    });
    return out;
}

KeyDecision decideBrowserKey(BrowserKey key, KeyModifiers modifiers, const std::vector<std::string>& ids,
                             const std::optional<std::string>& highlighted, KeyContext context) {
    using Kind = KeyDecision::Kind;
    if (!context.activeWindow || context.popupOpen || context.textFieldFocused) return {};
    std::optional<std::size_t> position;
    if (highlighted) {
        const auto it = std::find(ids.begin(), ids.end(), *highlighted);
        // A highlighted id that is no longer in the list leaves the position empty, so the key
        // acts as if nothing were highlighted.
        if (it != ids.end()) position = static_cast<std::size_t>(it - ids.begin());
    }
    if (key == BrowserKey::Left && modifiers.none()) return {Kind::Parent, {}};
    // Must come before the general modifier test below, which would otherwise ignore Command+Up.
    // Going to the parent needs no rows, so it also works in an empty folder.
    if (key == BrowserKey::Up && modifiers.commandOnly()) return {Kind::Parent, {}};
    if (!modifiers.none()) return {};
    switch (key) {
        case BrowserKey::Down:
            if (ids.empty()) return {};
            if (!position) return {Kind::Highlight, ids.front()};
            // Moves stop at the ends instead of wrapping: with a, b and c, Down on c stays on c.
            // Without a highlight, Down starts at the first row and Up at the last.
            return {Kind::Highlight, ids[std::min(*position + 1, ids.size() - 1)]};
        case BrowserKey::Up:
            if (ids.empty()) return {};
            if (!position) return {Kind::Highlight, ids.back()};
            return {Kind::Highlight, ids[*position == 0 ? 0 : *position - 1]};
        case BrowserKey::Return:
        case BrowserKey::KeypadEnter:
        case BrowserKey::Right:
            // Without a highlighted row the key is ignored, so it stays available to the rest of
            // the window.
            if (!position) return {};
            return {Kind::Open, ids[*position]};
        case BrowserKey::Escape:
            return {Kind::ClearHighlight, {}};
        default:
            return {};
    }
}

}  // namespace sorvi::storageanalysis
