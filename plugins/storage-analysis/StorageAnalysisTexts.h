#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::storageanalysis {

using scan::LocalizedText;

// The fixed texts of the Storage Analysis feature, both languages. Pure; thread-safe.
struct StorageAnalysisTexts {
    StorageAnalysisTexts() = delete;

    // Every fixed text of the page by the name the page reads it under ("pageTitle", …).
    [[nodiscard]] static const std::vector<std::pair<std::string, LocalizedText>>& page();
    [[nodiscard]] static const LocalizedText& pageText(std::string_view name);

    // The five reasons the numbers differ from the file manager's, in order.
    [[nodiscard]] static const std::vector<LocalizedText>& explainerReasons();

    [[nodiscard]] static const LocalizedText& analysisTaskTitle();
    [[nodiscard]] static const LocalizedText& analysisTaskDetail();
    [[nodiscard]] static const LocalizedText& resultsLoadedDetail();
    [[nodiscard]] static const LocalizedText& trashTaskTitle();
    // The primary action and the bar's analysis button, before and after a report.
    [[nodiscard]] static const LocalizedText& analyzeTitle(bool hasReport);
    // A move that took nothing and named no item that stayed.
    [[nodiscard]] static const LocalizedText& trashFailed();
    // What the alert of a move refused because what lies at the row's place may not be what the
    // analysis measured there (replaced, changed or grown since) says after the cause: analyse again.
    [[nodiscard]] static const LocalizedText& changedSinceAnalysisAdvice();
    // The segment titles of the list-mode switch.
    [[nodiscard]] static LocalizedText contentsTitle(std::size_t count);
    [[nodiscard]] static LocalizedText largeFilesTitle(std::size_t count);
    // The notice icon of a hidden-space kind ("iosBackup", "staleDownloads", …).
    [[nodiscard]] static std::string noticeSymbol(std::string_view kind);
};

}  // namespace sorvi::storageanalysis
