#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/ICloudCleanupReport.h"
#include "core/scan-model/AppLocalization.h"

namespace sorvi::scan {
struct CapacitySummary;
}

namespace sorvi::icloudcleanup {

using apppreviews::ICloudCleanupReport;
using previews::CategoryCleanupEntry;
using scan::AppResolvedLanguage;
using scan::LocalizedText;

// Which listed files the page shows: all of them, those kept in iCloud alone, or those on this
// machine (a file whose state is not reported counts as on this machine).
enum class ICloudFileFilter { All, CloudOnly, Downloaded };

inline constexpr std::array<ICloudFileFilter, 3> allICloudFileFilters{ICloudFileFilter::All, ICloudFileFilter::CloudOnly,
                                                                      ICloudFileFilter::Downloaded};

// One summary tile of a listing.
struct ICloudMetric {
    std::string title;
    std::string value;
    std::string detail;
    std::string systemImage;

    friend bool operator==(const ICloudMetric&, const ICloudMetric&) = default;
};

// The listed entries the filter shows, in report order; none without a report.
[[nodiscard]] std::vector<const CategoryCleanupEntry*> visibleEntries(const ICloudCleanupReport* report,
                                                                      ICloudFileFilter filter);

// The texts of the iCloud Cleanup page, its tiles, filter and tasks. Counts are plain decimal
// integers; sizes are SizeText texts. Pure; thread-safe.
struct ICloudCleanupTexts {
    ICloudCleanupTexts() = delete;

    // "All 3", "Cloud Only 0", "Downloaded 3": the count of listed entries the filter shows.
    [[nodiscard]] static std::string filterLabel(ICloudFileFilter filter, std::size_t count,
                                                 AppResolvedLanguage language);
    // Files, size and storage state. The first and third use the report's overall counters.
    [[nodiscard]] static std::array<ICloudMetric, 3> metrics(const ICloudCleanupReport& report,
                                                             AppResolvedLanguage language);
    // "Showing <visible> items · <size> total in iCloud[ · Showing the largest 500][ · Some
    // locations were unreadable; the current total may be low]".
    [[nodiscard]] static std::string listSubtitle(const ICloudCleanupReport& report, std::size_t visibleCount,
                                                  AppResolvedLanguage language);
    // "File size <size> · <selection capacity>".
    [[nodiscard]] static std::string selectionDetail(const scan::CapacitySummary& selected,
                                                     AppResolvedLanguage language);
    // The removal's confirmation: the files move from the folder to this computer's Trash; nothing
    // is deleted from an iCloud account.
    [[nodiscard]] static std::string confirmationMessage(std::size_t count, std::string_view selectionDetail,
                                                         AppResolvedLanguage language);
    // The empty list's subtitle: the advice to choose again when something was unreadable.
    [[nodiscard]] static const LocalizedText& emptyListSubtitle(const ICloudCleanupReport& report);
    [[nodiscard]] static const LocalizedText& scanTitle(bool hasReport);
    // "Could not save iCloud access: " followed by the reason.
    [[nodiscard]] static std::string notSavedMessage(std::string_view reason, AppResolvedLanguage language);
    // The allowed folder could not be forgotten (it is still allowed), with the cause.
    [[nodiscard]] static std::string forgetFailedMessage(std::string_view reason, AppResolvedLanguage language);

    enum class Fixed {
        PageTitle, PageSubtitle, InviteTitle, InviteText, AccessRemovable, ConfirmDeletion,
        ChooseFolder, ChangeFolder, RemoveAccess, Scanning, AllowedFolder, BlockedAction, ProgressTitle,
        ProgressSubtitle, SavedTitle, SavedText, NothingTitle, FilterEmptyTitle, FilterEmptyText, ListTitle,
        MoveToTrash, ConfirmationTitle, Cancel, AlertTitle, OK, ScanTaskTitle, ScanTaskDetail,
        RemovalTaskTitle, RemovalTaskDetail, ChooserMessage, OutsideICloudDrive,
        // What the feature does on a computer without iCloud Drive: the refusal of a chosen folder,
        // and the invitation's heading and text in place of the offer to allow a folder.
        NoICloudDrive, NoICloudDriveTitle, NoICloudDriveText,
    };
    [[nodiscard]] static const LocalizedText& fixed(Fixed text);
    // Every fixed text, for the check that the page writes none of its own.
    [[nodiscard]] static std::vector<Fixed> allFixed();
};

}  // namespace sorvi::icloudcleanup
