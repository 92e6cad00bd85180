#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/previews/SmartCleanReviewPlan.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CleanupDestination.h"

namespace sorvi::smartclean {

using scan::AppResolvedLanguage;
using scan::LocalizedText;

// The texts of the Smart Clean page and review panel. Counts are plain decimal integers;
// sizes are SizeText texts. Pure; thread-safe.
struct SmartCleanTexts {
    SmartCleanTexts() = delete;

    // "Last cleaned <relative time> · <n> items", or "Not cleaned yet" for a date of 0.
    [[nodiscard]] static std::string lastCleanLine(double lastCleanDate, std::int64_t count,
                                                   std::chrono::system_clock::time_point now,
                                                   AppResolvedLanguage language);
    // "[unreadable list · ]Suggested s · Review r · Excluded e · <reclaimable>", or with a partial
    // count "… · Excluded e · At least <size> disk usage counted" (one figure: the estimate is
    // then unavailable and not said).
    [[nodiscard]] static std::string summaryLine(const previews::CleanPreviewReport& report,
                                                 const previews::SmartCleanReviewPlan& plan,
                                                 AppResolvedLanguage language);
    [[nodiscard]] static std::string bucketLabel(previews::SmartCleanReviewBucket bucket, std::size_t count,
                                                 AppResolvedLanguage language);
    [[nodiscard]] static const LocalizedText& emptyTitle(previews::SmartCleanReviewBucket bucket);
    [[nodiscard]] static const LocalizedText& emptySubtitle(previews::SmartCleanReviewBucket bucket);
    // The section, the note when present and not empty, and the path with the home folder
    // written "~" (by whole components, on the standard forms), joined with " · "; the row's
    // texts in `language` when the preview made them in both.
    [[nodiscard]] static std::string excludedDetail(const previews::CleanPreviewEntry& entry, const std::string& home,
                                                    AppResolvedLanguage language);

    [[nodiscard]] static const LocalizedText& destructiveTitle(scan::CleanupDestination destination);
    [[nodiscard]] static const LocalizedText& confirmationTitle(scan::CleanupDestination destination);
    // Whether the selection holds a Trash row, which is emptied for good whatever the method.
    enum class TrashRow { NotSelected, Selected };
    [[nodiscard]] static std::string confirmationMessage(scan::CleanupDestination destination, std::size_t count,
                                                         TrashRow trashRow, AppResolvedLanguage language);
    [[nodiscard]] static const LocalizedText& taskSubtitle(bool canCancel);

    // A row the last cleanup removed in part, with the home written "~": "~/.cache: 299 items
    // moved to Trash (1.2 MB), 1 stayed", or "permanently deleted" when they did not go to the
    // Trash.
    [[nodiscard]] static std::string partialRowTitle(const std::string& path, const std::string& home,
                                                     std::int64_t count, std::int64_t bytes, std::size_t stayed,
                                                     bool permanent, AppResolvedLanguage language);
    // One entry of such a row that stayed, with its reason (a receipt's English reason, shown
    // in `language`): "Stayed: ~/.cache/build — <reason>".
    [[nodiscard]] static std::string stayedLine(const std::string& path, const std::string& home,
                                                const std::optional<std::string>& reason, AppResolvedLanguage language);
    // The entries not listed: "And 4 more stayed."
    [[nodiscard]] static std::string moreStayedLine(std::size_t count, AppResolvedLanguage language);
    // The page's preview button and the plugin's primary action, before and after a report.
    [[nodiscard]] static const LocalizedText& previewButtonTitle(bool hasReport);
    [[nodiscard]] static const LocalizedText& primaryActionTitle(bool hasReport);

    // The page's fixed texts.
    struct PageTexts {
        LocalizedText title;
        LocalizedText subtitle;
        LocalizedText previewNote;
        LocalizedText protectionList;
        // The action the busy notice says is blocked.
        LocalizedText blockedAction;
        LocalizedText progressTitle;
        LocalizedText reviewTitle;
        LocalizedText cancel;
        LocalizedText contractTitle;
        LocalizedText contractSubtitle;
    };
    [[nodiscard]] static const PageTexts& page();
    // What the preview looks at (the six kinds of leftovers) and how it treats them, each with
    // its symbol.
    struct SymbolText {
        LocalizedText text;
        std::string symbol;
    };
    [[nodiscard]] static const std::vector<SymbolText>& checkedCategories();
    [[nodiscard]] static const std::vector<SymbolText>& safeguards();
};

}  // namespace sorvi::smartclean
