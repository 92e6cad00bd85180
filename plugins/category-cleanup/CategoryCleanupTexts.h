#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/previews/CategoryCleanupKind.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CleanupDestination.h"

namespace sorvi::scan {
class ScanProgress;
}
namespace sorvi::previews {
struct CategoryCleanupSummary;
}

namespace sorvi::categorycleanup {

using previews::CategoryCleanupKind;
using scan::AppResolvedLanguage;
using scan::LocalizedText;

// What the review area below the category strip shows.
enum class CategoryReviewArea {
    ChooseCategory,  // no summary of the category and no scan running
    Waiting,         // no summary of the category while a scan runs
    Empty,           // a summary without entries
    List,            // a summary with entries
};

// The texts of the Category Cleanup page, its tabs and tasks. Counts are plain decimal
// integers; sizes are SizeText texts. Pure; thread-safe.
struct CategoryCleanupTexts {
    CategoryCleanupTexts() = delete;

    // Per category: title, description, the text of a category that found nothing, the symbol
    // name and the kit colour token ("accent", "info", "quiet", "danger", "amber").
    [[nodiscard]] static const LocalizedText& title(CategoryCleanupKind kind);
    [[nodiscard]] static const LocalizedText& description(CategoryCleanupKind kind);
    [[nodiscard]] static const LocalizedText& emptyMessage(CategoryCleanupKind kind);
    [[nodiscard]] static std::string_view symbol(CategoryCleanupKind kind);
    [[nodiscard]] static std::string_view tint(CategoryCleanupKind kind);

    // A tab's status line: "Waiting" / "Not scanned" without a summary, else
    // "<size> · <discovered> items".
    [[nodiscard]] static std::string tabStatus(const previews::CategoryCleanupSummary* summary, bool isScanning,
                                               AppResolvedLanguage language);
    // "<discovered> items · <capacity>[ · Showing the largest n][ · Some locations were unreadable…]",
    // the capacity as a page removing with the cleanup method `method` offers it: what the kind's
    // road locks is not reclaimable (CategoryCleanupSummary::offered).
    [[nodiscard]] static std::string summaryLine(const previews::CategoryCleanupSummary& summary,
                                                 scan::CleanupDestination method, AppResolvedLanguage language);
    [[nodiscard]] static CategoryReviewArea reviewArea(const previews::CategoryCleanupSummary* summary, bool running);
    // The empty state's text of a summary without entries: the Full Disk Access advice when a
    // location was unreadable, else the category's own text.
    [[nodiscard]] static const std::string& emptyStateText(const previews::CategoryCleanupSummary& summary,
                                                           AppResolvedLanguage language);

    // The header: "Scanning Categories", "Not scanned yet" or "Last scanned <relative time>".
    [[nodiscard]] static std::string headline(bool running, double lastScanDate,
                                              std::chrono::system_clock::time_point now, AppResolvedLanguage language);
    // While running the progress counts, else the promise that scanning changes nothing.
    [[nodiscard]] static std::string detailLine(bool running, const scan::ScanProgress& progress,
                                                AppResolvedLanguage language);
    [[nodiscard]] static const LocalizedText& scanButtonTitle(bool hasReport);
    [[nodiscard]] static const LocalizedText& primaryActionTitle(bool hasReport);

    [[nodiscard]] static const LocalizedText& destructiveTitle(scan::CleanupDestination destination);
    [[nodiscard]] static const LocalizedText& confirmationTitle(scan::CleanupDestination destination);
    // `selectionDetail`: the selection's capacity text in the same language.
    [[nodiscard]] static std::string confirmationMessage(scan::CleanupDestination destination, std::size_t count,
                                                         std::string_view selectionDetail,
                                                         AppResolvedLanguage language);
    [[nodiscard]] static const LocalizedText& removalTaskTitle(scan::CleanupDestination destination);

    // Fixed texts of the page, named by their place.
    enum class Fixed {
        PageTitle, PageSubtitle, IdleDetail, BlockedAction, ProgressTitle, ProgressSubtitle,
        ChooseTitle, ChooseSubtitle, ScanFirstTitle, ScanFirstText, WaitingTitle, WaitingText,
        NothingTitle, ScanTaskTitle, ScanTaskDetail, RemovalTaskDetail, Cancel,
    };
    [[nodiscard]] static const LocalizedText& fixed(Fixed text);
};

}  // namespace sorvi::categorycleanup
