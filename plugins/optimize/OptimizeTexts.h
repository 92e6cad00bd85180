#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app-previews/LocalOptimizeResult.h"
#include "core/scan-model/AppLocalization.h"
#include "plugins/optimize/OptimizeHost.h"

namespace sorvi::optimize {

using apppreviews::LocalOptimizeResult;
using scan::AppResolvedLanguage;

// The texts of the Optimize page, its safeguard sheet and settings section, in both languages.
// Counts are plain decimal integers. Pure; thread-safe.
struct OptimizeTexts {
    OptimizeTexts() = delete;

    // "Last optimized <relative time> · <n> items"; nothing for a date of 0 (never run).
    [[nodiscard]] static std::optional<std::string> lastRunLine(double lastOptimizeDate, std::int64_t count,
                                                                std::chrono::system_clock::time_point now,
                                                                AppResolvedLanguage language);
    // The line that sums up a run: the completed count, the safeguarded count when there is one,
    // the names of the steps that failed and of the steps this system cannot run.
    [[nodiscard]] static std::string resultLine(const LocalOptimizeResult& result, AppResolvedLanguage language);

    // The preview button of the page and the plugin's primary action, before and after a report.
    [[nodiscard]] static const LocalizedText& previewButtonTitle(bool hasReport);
    [[nodiscard]] static const LocalizedText& primaryActionTitle(bool hasReport);
    // "<k> steps" under the explanation's title.
    [[nodiscard]] static std::string contractSubtitle(std::size_t steps, AppResolvedLanguage language);
    // "<n> items. You will confirm again before running them."
    [[nodiscard]] static std::string previewSubtitle(std::size_t entries, AppResolvedLanguage language);
    // "<n> custom items are also preserved."
    [[nodiscard]] static std::string customKeysLine(std::size_t count, AppResolvedLanguage language);
    // A safeguard option's detail: "Skipped during optimization: " and the step's description.
    [[nodiscard]] static std::string safeguardDetail(const OptimizeStep& step, AppResolvedLanguage language);

    // Why a run did not start: the safeguard list at `path` exists but cannot be read.
    [[nodiscard]] static std::string unreadableListForRun(const std::string& path, const std::string& reason,
                                                          AppResolvedLanguage language);
    // The sheet's warning for the same list, in place of an empty list.
    [[nodiscard]] static std::string unreadableListForSheet(const std::string& path, const std::string& reason,
                                                            AppResolvedLanguage language);
    // The sheet's error after a save that failed.
    [[nodiscard]] static std::string saveFailed(const std::string& path, const std::string& reason,
                                                AppResolvedLanguage language);

    // The tasks' titles and their shared detail.
    [[nodiscard]] static const LocalizedText& previewTaskTitle();
    [[nodiscard]] static const LocalizedText& runTaskTitle();
    [[nodiscard]] static const LocalizedText& taskDetail();

    // The fixed texts.
    struct PageTexts {
        LocalizedText title;
        LocalizedText subtitle;
        LocalizedText notOptimized;
        LocalizedText defaultCaption;
        LocalizedText startButton;
        LocalizedText safeguards;
        LocalizedText blockedAction;
        LocalizedText previewTitle;
        LocalizedText emptyTitle;
        LocalizedText emptySubtitle;
        LocalizedText contractTitle;
        LocalizedText confirmationTitle;
        LocalizedText confirmationMessage;
        LocalizedText cancel;
        LocalizedText sheetExplanation;
        LocalizedText restoreDefaults;
        LocalizedText save;
    };
    [[nodiscard]] static const PageTexts& page();
    // The three promises under the explanation, each with its symbol.
    struct SymbolText {
        LocalizedText text;
        std::string symbol;
    };
    [[nodiscard]] static const std::vector<SymbolText>& contractNotes();
};

}  // namespace sorvi::optimize
