#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::apppreviews {
class InstallerPreviewReport;
}

namespace sorvi::installers {

using scan::AppResolvedLanguage;
using scan::LocalizedText;

// The texts of the Installer Cleanup page, its list, its scan explanation and its tasks. Counts
// are plain decimal integers; in English a count of exactly one takes the singular ("1 file",
// "1 location was"), every other count the plural; sizes are SizeText texts. Pure; thread-safe.
struct InstallersTexts {
    InstallersTexts() = delete;

    enum class Fixed {
        PageTitle, PageSubtitle, NotCleanedYet, PreviewNote, ChooseFiles, DoneSelecting, BlockedAction,
        ListTitle, ContractTitle, FileTypes, NoAutoDelete, ConfirmFirst, ToTrashOnly, SelectionSubtitle,
        NothingFoundSubtitle, IncompleteSubtitle, NothingFoundTitle, NothingFoundText, IncompleteTitle,
        IncompleteText, NameColumn, SourceColumn, TypeColumn, SizeColumn, SortBySize, Descending, Ascending,
        MoveToTrash, ConfirmTitle, Cancel, ScanTaskTitle, ScanTaskDetail, TrashTaskTitle, TrashTaskDetail,
        DisclosureReads,
    };
    [[nodiscard]] static const LocalizedText& fixed(Fixed text);

    // "Preview" before the first report, "Rescan" after.
    [[nodiscard]] static const LocalizedText& scanButtonTitle(bool hasReport);
    // "Preview Installer Files" before the first report, "Re-preview" after.
    [[nodiscard]] static const LocalizedText& primaryActionTitle(bool hasReport);

    // "Last cleanup <relative> · moved N files to Trash · disk usage <size>", or none while
    // `lastScanDate` (seconds since 1970) is 0 or less.
    [[nodiscard]] static std::optional<std::string> lastCleanupLine(double lastScanDate, std::int64_t count,
                                                                    std::int64_t bytes,
                                                                    std::chrono::system_clock::time_point now,
                                                                    AppResolvedLanguage language);
    // The header's first line: the last cleanup line, else "Not cleaned yet".
    [[nodiscard]] static std::string headline(double lastScanDate, std::int64_t count, std::int64_t bytes,
                                              std::chrono::system_clock::time_point now, AppResolvedLanguage language);
    // "clock.arrow.circlepath" after a cleanup, else "shippingbox".
    [[nodiscard]] static std::string_view headerSymbol(double lastScanDate);

    // "Checks N locations".
    [[nodiscard]] static std::string contractSubtitle(std::size_t locations, AppResolvedLanguage language);
    // The list's subtitle for the report and the mode.
    [[nodiscard]] static std::string listSubtitle(const apppreviews::InstallerPreviewReport& report, bool selectionMode,
                                                  AppResolvedLanguage language);
    // The empty list's title, text and symbol: "Scan Incomplete" when some place was not read.
    [[nodiscard]] static const LocalizedText& emptyTitle(const apppreviews::InstallerPreviewReport& report);
    [[nodiscard]] static const LocalizedText& emptyText(const apppreviews::InstallerPreviewReport& report);
    [[nodiscard]] static std::string_view emptySymbol(const apppreviews::InstallerPreviewReport& report);

    // The extension of the path's last component in upper case ("Setup.Dmg" → "DMG",
    // "tools.tar.gz" → "GZ"), or "File" / "文件" without one.
    [[nodiscard]] static std::string typeText(std::string_view path, AppResolvedLanguage language);

    // The confirmation's message; `selectionDetail` is the selection's capacity text.
    [[nodiscard]] static std::string confirmationMessage(std::size_t count, std::string_view selectionDetail,
                                                         AppResolvedLanguage language);
};

}  // namespace sorvi::installers
