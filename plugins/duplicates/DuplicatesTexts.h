#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::apppreviews {
struct DuplicateGroup;
struct DuplicateFileMember;
struct DuplicateScanReport;
}  // namespace sorvi::apppreviews

namespace sorvi::duplicates {

using scan::AppResolvedLanguage;
using scan::LocalizedText;

// The texts of the Duplicates page, its group cards and its tasks. Counts are plain decimal
// integers; in English a count of exactly one takes the singular ("1 group"), every other count
// the plural; sizes are SizeText texts. Pure; thread-safe.
struct DuplicatesTexts {
    DuplicatesTexts() = delete;

    enum class Fixed {
        PageTitle, PageSubtitle, HeaderTitle, HeaderNote, ChooseFolder, BlockedAction, ProgressTitle,
        ProgressSubtitle, ContractTitle, ContractSubtitle, TagUserFolder, TagExcludes, TagStages, TagKeepOne,
        DefaultKeepNote, GroupsTile, ReclaimableTile, ReclaimableDetail, FilesCheckedTile, ScopeReadable,
        EmptyTitle, EmptyCancelled, EmptyComplete, GroupsTitle, MoveToTrash, ConfirmTitle, Cancel, KeepBadge,
        KeepThis, KeepThisHelp, KeptTooltip, CloneNotice, QuickLook, ScanTaskTitle, ScanTaskDetail,
        TrashTaskTitle, TrashTaskDetail, FolderMessage, PrimaryAction, Summary, DisclosureReads,
        NothingCheckedTitle, NothingCheckedSystem, NothingCheckedUnreadable, EmptyPartial,
    };
    [[nodiscard]] static const LocalizedText& fixed(Fixed text);

    // "Scan" before the first report, "Rescan" after.
    [[nodiscard]] static const LocalizedText& scanButtonTitle(bool hasReport);

    // The tiles' details: "N extra copies" and the scope detail ("Scope readable", or the
    // unreadable directories, the system folders left out and the skipped iCloud-only files
    // joined by "; " / "；").
    [[nodiscard]] static std::string extraCopies(int count, AppResolvedLanguage language);
    [[nodiscard]] static std::string scopeDetail(const apppreviews::DuplicateScanReport& report,
                                                 AppResolvedLanguage language);
    // The panel shown without groups. A scan that compared no file because its folder could not
    // be read or holds only what scans leave out says so ("Nothing Was Checked", why, and a
    // warning symbol); one that left part of the folder out says that its answer covers the
    // files checked; a cancelled scan says it was cancelled; only a whole scope read to its end
    // is "no groups of identical file content in this scope".
    struct EmptyState {
        std::string title;
        std::string subtitle;
        std::string symbol;
        friend bool operator==(const EmptyState&, const EmptyState&) = default;
    };
    [[nodiscard]] static EmptyState emptyState(const apppreviews::DuplicateScanReport& report, AppResolvedLanguage language);
    // "N groups · Estimated reclaimable <size>".
    [[nodiscard]] static std::string groupsSubtitle(std::size_t groups, std::int64_t bytes, AppResolvedLanguage language);
    // The bar's detail: none for an empty selection, else "N duplicate copies selected".
    [[nodiscard]] static std::optional<std::string> selectionDetail(std::size_t selected, AppResolvedLanguage language);
    [[nodiscard]] static std::string confirmationMessage(std::size_t selected, AppResolvedLanguage language);
    // "Show M more groups".
    [[nodiscard]] static std::string showMore(std::size_t more, AppResolvedLanguage language);

    // The card: "N copies", "Reclaimable <size> · U unique allocations", the keep-reason line,
    // the date line and the row's accessibility label.
    [[nodiscard]] static std::string copies(int count, AppResolvedLanguage language);
    [[nodiscard]] static std::string space(std::int64_t reclaimable, int uniqueIdentities, AppResolvedLanguage language);
    [[nodiscard]] static std::string keepReason(const apppreviews::DuplicateGroup& group, AppResolvedLanguage language);
    // "Modified <date>" in the locale of the language (en_US or zh-Hans).
    [[nodiscard]] static std::string modified(std::chrono::system_clock::time_point date, AppResolvedLanguage language);
    // A copy's spoken name: its name, the keep badge, its size and its path as the row shows it.
    [[nodiscard]] static std::string rowLabel(const apppreviews::DuplicateFileMember& member, bool keptCopy,
                                              std::string_view shownPath, AppResolvedLanguage language);
    // The row's mark tooltip: the kept copy's "the group cannot be emptied", else "Move to Trash".
    [[nodiscard]] static const LocalizedText& markTooltip(bool keptCopy);
};

}  // namespace sorvi::duplicates
