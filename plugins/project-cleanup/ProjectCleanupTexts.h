#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CapacitySummary.h"

namespace sorvi::previews {
struct PurgePreviewEntry;
struct PurgePreviewReport;
struct PurgeProjectGroup;
struct DeveloperCleanupRule;
enum class DeveloperCleanupEcosystem;
}  // namespace sorvi::previews

namespace sorvi::projectcleanup {

using scan::AppResolvedLanguage;
using scan::LocalizedText;

// How many of a project's entries are selected: what its header's mark shows.
enum class ProjectSelection { None, Some, All };

// What the list's subtitle tells of a report, summed once: the sums read every file the report
// counted, so they are made where the report is (off the main thread), not on every reading.
struct ProjectCleanupTotals {
    std::size_t entries = 0;
    bool complete = false;
    // The offered entries' count and capacity (an entry its road refuses is left out); of an
    // incomplete report, what was observed.
    scan::CapacitySummary capacity;
    scan::CapacitySummary observed;

    [[nodiscard]] static ProjectCleanupTotals of(const previews::PurgePreviewReport& report);
};

// The texts of the Project Cleanup page, its list, its headers and its tasks. Counts are plain
// decimal integers; in English a count of exactly one takes the singular ("1 item", "1 day"),
// every other count the plural; sizes are SizeText texts. Every text is built for the language
// asked for. Pure; thread-safe.
struct ProjectCleanupTexts {
    ProjectCleanupTexts() = delete;

    enum class Fixed {
        PageTitle, PageSubtitle, NotCleanedYet, PreviewNote, PreviewButton, RescanButton, ChooseFolder,
        BlockedAction, ResultsTitle, ScanTaskTitle, ScanTaskDetail, TrashTaskTitle, TrashTaskDetail,
        PrimaryPreview, PrimaryRepreview, ConfirmTitle, Cancel, MoveToTrash, EmptyTitle, EmptySubtitle, Review,
        ShowInFileManager, Open, ExplanationTitle, MarkerSentence, BadgeNoAutoDelete, BadgeConfirmEach,
        BadgeTrashOnly, BadgeRebuildable, ColumnName, ColumnType, ColumnSize, ProjectToggleTip,
    };
    [[nodiscard]] static const LocalizedText& fixed(Fixed text);

    // "Last cleanup <relative> · moved <n> items to Trash · disk usage <size>", or "Not cleaned
    // yet" for a date of 0 (or less).
    [[nodiscard]] static std::string lastCleanup(double lastScanDate, std::int64_t count, std::int64_t bytes,
                                                 std::chrono::system_clock::time_point now,
                                                 AppResolvedLanguage language);

    // The project header's idle text: "" without a day count, "Changed today" for 0, else
    // "Unchanged for <n> days".
    [[nodiscard]] static std::string idleText(std::optional<std::int64_t> idleDays, AppResolvedLanguage language);
    // Idle texts of 30 days or more take the accent colour; the others the quiet one.
    [[nodiscard]] static bool idleIsLong(std::optional<std::int64_t> idleDays) noexcept;
    // "<n> items · <size>".
    [[nodiscard]] static std::string countAndSize(std::size_t entries, std::int64_t bytes,
                                                  AppResolvedLanguage language);
    // The header's spoken label: name, idle text and size (`totalBytes`, the group's
    // PurgeProjectGroup::totalBytes, which its caller keeps) joined by ". ".
    [[nodiscard]] static std::string projectLabel(const previews::PurgeProjectGroup& group, std::int64_t totalBytes,
                                                  std::chrono::system_clock::time_point now,
                                                  AppResolvedLanguage language);
    [[nodiscard]] static std::string selectionValue(ProjectSelection selection, AppResolvedLanguage language);
    // "circle", "minus.circle.fill", "checkmark.circle.fill".
    [[nodiscard]] static std::string selectionSymbol(ProjectSelection selection);

    // The list's subtitle: "<g> projects · <e> items · <capacity detail>".
    [[nodiscard]] static std::string summaryLine(std::size_t groups, const ProjectCleanupTotals& totals,
                                                 AppResolvedLanguage language);
    [[nodiscard]] static std::string summaryLine(std::size_t groups, const previews::PurgePreviewReport& report,
                                                 AppResolvedLanguage language);
    // The size column of an entry: the disk usage of a complete entry, "At least <size>" of an
    // incomplete one whose observed usage is known, else "Incomplete".
    [[nodiscard]] static std::string entrySize(const previews::PurgePreviewEntry& entry, AppResolvedLanguage language);
    // The second line of a row: the rule's source and how it comes back, else the entry's
    // counts; none when there is neither.
    [[nodiscard]] static std::optional<std::string> entryExplanation(const previews::PurgePreviewEntry& entry,
                                                                     const previews::DeveloperCleanupRule* rule,
                                                                     AppResolvedLanguage language);
    // A row's spoken label: name, target, size text and path joined by ". ".
    [[nodiscard]] static std::string entryLabel(const previews::PurgePreviewEntry& entry, AppResolvedLanguage language);

    // The single confirmation's message: the path, a line break, the size detail and the
    // closing sentence.
    [[nodiscard]] static std::string singleConfirmation(const previews::PurgePreviewEntry& entry,
                                                        AppResolvedLanguage language);
    // The batch confirmation's message for `count` artifacts of the given capacity.
    [[nodiscard]] static std::string batchConfirmation(std::size_t count, const scan::CapacitySummary& capacity,
                                                       AppResolvedLanguage language);

    // The explanation's subtitle: "<n> rules · ambiguous names need project markers".
    [[nodiscard]] static std::string explanationSubtitle(std::size_t ruleCount, AppResolvedLanguage language);
    [[nodiscard]] static std::string ecosystemTitle(previews::DeveloperCleanupEcosystem ecosystem,
                                                    AppResolvedLanguage language);
    // What a rule's tag shows: its folder name, else its path ending, else its identifier.
    [[nodiscard]] static const std::string& ruleTag(const previews::DeveloperCleanupRule& rule);
};

}  // namespace sorvi::projectcleanup
