#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/UninstallPreviewReport.h"
#include "core/scan-model/AppLocalization.h"

namespace sorvi::uninstall {

using apppreviews::UninstallPreviewEntry;
using apppreviews::UninstallPreviewReport;
using scan::AppResolvedLanguage;
using scan::LocalizedText;

// The texts of the Uninstall page, its preview panel and its rows, in the language asked for.
// Counts are plain decimal integers; sizes are SizeText texts. Pure; thread-safe.
struct UninstallTexts {
    UninstallTexts() = delete;

    // "Last uninstall <relative time> · <n> apps"; nothing for a date of 0 or below. With orphan
    // leftover groups among what was removed, they are counted after the apps ("· 2 apps and 1
    // leftover group"), or alone when no app was removed ("· 1 leftover group"). What that uninstall
    // had to leave in place (a leftover owned by the system, one that changed since the preview)
    // is said last, so the line never reads as if all of it went ("· 1 app · 1 item could not be
    // removed").
    [[nodiscard]] static std::optional<std::string> lastUninstallLine(double lastUninstallDate, std::int64_t count,
                                                                      std::chrono::system_clock::time_point now,
                                                                      AppResolvedLanguage language,
                                                                      std::int64_t orphanGroups = 0,
                                                                      std::int64_t stayed = 0);
    // Why a part of an application stays when the application goes, for its component row.
    [[nodiscard]] static const LocalizedText& keptPartReason(platform::KeptPartReason reason);
    // What of a row stays because its removal road refuses it, said under the row at all times:
    // "Stays in place: ~/.config/krita. Can't be removed: …", one sentence per reason, the paths
    // as shown; "" when nothing stays.
    struct StayingPart {
        std::string shownPath;
        LocalizedText reason;
    };
    [[nodiscard]] static std::string stayingNote(const std::vector<StayingPart>& parts, AppResolvedLanguage language);
    // "At least <size> disk usage observed · Estimated reclaimable unavailable".
    [[nodiscard]] static std::string partialDiskUsageText(std::int64_t bytes, AppResolvedLanguage language);
    // The partial text of the allocated value when `partial` holds and that value is known and
    // not negative, else the summary detail of `capacity`.
    [[nodiscard]] static std::string capacityText(const scan::CapacitySummary& capacity, bool partial,
                                                  AppResolvedLanguage language);
    // The results section's subtitle over the entries matching `query` (`visible`) of `report`.
    [[nodiscard]] static std::string summaryLine(const UninstallPreviewReport& report,
                                                 const std::vector<const UninstallPreviewEntry*>& visible,
                                                 const std::string& query, AppResolvedLanguage language);
    // The confirmation before moving `entries` to the Trash; when they have autostart entries,
    // it says that those stay where they are (they are only ever disabled, never moved).
    [[nodiscard]] static std::string confirmationMessage(const std::vector<UninstallPreviewEntry>& entries,
                                                         const scan::CapacitySummary& capacity, bool partial,
                                                         AppResolvedLanguage language);
    // The confirmation's title and button: "Uninstall" when the selection holds a Flatpak (which
    // Flatpak removes for good), else "Move to Trash".
    [[nodiscard]] static const LocalizedText& confirmationTitle(bool holdsFlatpak);
    [[nodiscard]] static const LocalizedText& confirmButtonTitle(bool holdsFlatpak);
    // A removal reason of the uninstall route in `language` (Flatpak's own message, for a failure
    // the route does not recognise, quoted after the lead in either language); any other reason
    // as it is.
    [[nodiscard]] static std::string receiptReason(const std::string& reason, AppResolvedLanguage language);
    // The receipt's line for the applications Flatpak uninstalled (names in receipt order);
    // empty for none.
    [[nodiscard]] static std::string flatpakReceiptLine(const std::vector<std::string>& names,
                                                        AppResolvedLanguage language);
    // The selection bar's detail: the hint that Select All skips system apps while nothing is
    // selected, else the capacity of the selection.
    [[nodiscard]] static std::string selectionDetail(const UninstallPreviewReport& report,
                                                     const std::set<std::string>& selectedPaths,
                                                     AppResolvedLanguage language);

    // The row's pieces.
    struct Badge {
        std::string text;  // empty: no badge
        bool amber = false;
    };
    [[nodiscard]] static Badge badge(const UninstallPreviewEntry& entry, AppResolvedLanguage language);
    // "Never" without a date, else the relative time of the date.
    [[nodiscard]] static std::string lastOpened(const UninstallPreviewEntry& entry,
                                                std::chrono::system_clock::time_point now, AppResolvedLanguage language);
    // The size column: "At least <size>" for partial evidence with a known disk usage, else the
    // measurement of the disk usage.
    [[nodiscard]] static std::string sizeColumn(const UninstallPreviewEntry& entry, AppResolvedLanguage language);
    // The size column's tooltip: empty without partial evidence.
    [[nodiscard]] static std::string sizeTooltip(const UninstallPreviewEntry& entry, AppResolvedLanguage language);
    [[nodiscard]] static std::string accessibilityLabel(const UninstallPreviewEntry& entry,
                                                        std::chrono::system_clock::time_point now,
                                                        AppResolvedLanguage language);
    // The note of an expanded entry without login agents; empty when none applies.
    // The detail line under the name in `language`, whatever language the scan ran in (the
    // scanned text when the entry carries only that).
    [[nodiscard]] static std::string sourceLine(const UninstallPreviewEntry& entry, AppResolvedLanguage language);
    [[nodiscard]] static std::string lifecycleNote(const UninstallPreviewEntry& entry, AppResolvedLanguage language);
    // The symbol and title of a component: its kind's, or, for the files a Linux desktop
    // application is made of, what the file is (an AppImage, a Flatpak's application, a desktop
    // entry, an icon).
    [[nodiscard]] static std::string componentSymbol(const apppreviews::AppLifecycleComponent& component);
    [[nodiscard]] static std::string componentTitle(const apppreviews::AppLifecycleComponent& component,
                                                    AppResolvedLanguage language);

    [[nodiscard]] static const LocalizedText& previewButtonTitle(bool hasReport);
    [[nodiscard]] static const LocalizedText& primaryActionTitle(bool hasReport);
    [[nodiscard]] static const LocalizedText& refusal();
    // The alert when a Flatpak is chosen while the `flatpak` command is missing.
    [[nodiscard]] static const LocalizedText& flatpakMissingRefusal();

    // The page's fixed texts.
    struct PageTexts {
        LocalizedText title, subtitle, noUninstallsYet, headerNote, chooseApps, doneSelecting, blockedAction;
        LocalizedText resultsTitle, emptyTitle, emptySubtitle, noMatchTitle, noMatchSubtitle, searchPlaceholder,
            clearSearch;
        LocalizedText nameColumn, lastOpenedColumn, sourceColumn, sizeColumn;
        LocalizedText confirmationTitle, cancel, moveToTrash, ok;
        LocalizedText permissionsHint;
        LocalizedText contractTitle, contractSubtitle, contractNote;
        LocalizedText lifecycleHeading, agentsHeading, agentDisabled, agentEnabled, disable, restore, reveal;
        LocalizedText showComponents, hideComponents, systemViewOnly, flatpakMissing, lastOpenedPrefix;
    };
    [[nodiscard]] static const PageTexts& page();
    struct SymbolText {
        LocalizedText text;
        std::string symbol;
    };
    // The places the preview checks (the tags of the scan card) and how it treats them.
    [[nodiscard]] static const std::vector<SymbolText>& checkedPlaces();
    [[nodiscard]] static const std::vector<SymbolText>& safeguards();
};

}  // namespace sorvi::uninstall
