#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "plugins/photo-cleanup/PhotoCategory.h"
#include "plugins/photo-cleanup/PhotoItem.h"
#include "plugins/photo-cleanup/PhotoSourceKind.h"

namespace sorvi::photocleanup {

using scan::LocalizedText;

struct KeptPhoto;

// The feature's own texts in both languages. Pure; thread-safe.
struct PhotoCleanupTexts {
    PhotoCleanupTexts() = delete;

    // Notices.
    [[nodiscard]] static const LocalizedText& keepsOnePerGroup();
    [[nodiscard]] static const LocalizedText& declinedInPhotos();
    [[nodiscard]] static const LocalizedText& libraryAccessNeeded();
    // The chosen folders that are gone or were replaced since the last start, each written from
    // "~" when in `home`: they are not listed, and the person can add them again.
    [[nodiscard]] static LocalizedText foldersGone(const std::vector<std::string>& paths, std::string_view home);
    // A chosen folder that the files service cannot remember for the next start: not added.
    [[nodiscard]] static LocalizedText folderNotRemembered(const std::string& path, std::string_view home);
    // "Cleanup did not finish: " and the message.
    [[nodiscard]] static LocalizedText cleanupDidNotFinish(const std::string& message);

    // Tasks.
    [[nodiscard]] static const LocalizedText& scanTaskTitle();
    [[nodiscard]] static const LocalizedText& scanTaskDetail();
    [[nodiscard]] static const LocalizedText& removalTaskTitle(PhotoSourceKind kind);
    [[nodiscard]] static const LocalizedText& removalTaskDetail(PhotoSourceKind kind);

    // The folder chooser's message.
    [[nodiscard]] static const LocalizedText& chooseFolderMessage();

    // The plugin's description.
    [[nodiscard]] static const LocalizedText& name();
    [[nodiscard]] static const LocalizedText& summary();
    [[nodiscard]] static const LocalizedText& readsFolders();
    [[nodiscard]] static const LocalizedText& storedData();
    [[nodiscard]] static const LocalizedText& scanAction();

    // The page's fixed texts by name (the page reads them as one table).
    [[nodiscard]] static const std::vector<std::pair<std::string, LocalizedText>>& pageTexts();
    // One of them by name; an unknown name gives empty texts.
    [[nodiscard]] static const LocalizedText& pageText(std::string_view key);

    // The page's texts made of parts. Byte sizes are written as SizeText::bytes writes them.
    [[nodiscard]] static LocalizedText noFindings(std::int64_t scanned);
    [[nodiscard]] static const LocalizedText& emptySubtitle(PhotoSourceKind kind);
    [[nodiscard]] static const LocalizedText& categoryDetail(PhotoCategory category);
    // The unit after a tile's count: "groups" for similar shots, "photos" for the others, in the
    // singular for a count of exactly one in English.
    [[nodiscard]] static LocalizedText countUnit(PhotoCategory category, std::int64_t count);
    [[nodiscard]] static LocalizedText tileSelected(std::int64_t count);
    [[nodiscard]] static const LocalizedText& introDescription(PhotoCategory category);
    [[nodiscard]] static const LocalizedText& introDefaultLine(PhotoCategory category);
    [[nodiscard]] static bool selectedByDefault(PhotoCategory category);

    // The removal sheet.
    [[nodiscard]] static LocalizedText removalTitle(std::int64_t count);
    [[nodiscard]] static LocalizedText about(std::int64_t bytes);
    [[nodiscard]] static const LocalizedText& removalExplanation(PhotoSourceKind kind);
    [[nodiscard]] static const LocalizedText& removalConfirm(PhotoSourceKind kind);

    // The action bar: the count line, the size line (a single space without a known size, so
    // the line keeps its height) and the button.
    [[nodiscard]] static LocalizedText actionBarCount(std::int64_t count);
    [[nodiscard]] static LocalizedText actionBarBytes(std::int64_t bytes);
    [[nodiscard]] static const LocalizedText& actionBarButton(PhotoSourceKind kind);

    // The done banner.
    [[nodiscard]] static LocalizedText doneTitle(std::int64_t count, std::int64_t bytes);
    [[nodiscard]] static const LocalizedText& doneWhere(PhotoSourceKind kind);
    [[nodiscard]] static LocalizedText doneFailed(std::int64_t failed);
    // What kept them, one line per reason: "<reason>: a.png, b.png, c.png and 2 more. <explanation>"
    // (the explanation said of one photo when the line names one); empty texts for none.
    [[nodiscard]] static LocalizedText doneKept(const std::vector<KeptPhoto>& kept);
    // The photos already gone, by where they were: "Already gone: ~/Pictures/a.png"; empty texts
    // for none. `home` is written "~".
    [[nodiscard]] static LocalizedText doneGone(const std::vector<std::string>& paths, std::string_view home);
    // The reason of a file the Trash refused, and the explanation when the refusal gave none.
    [[nodiscard]] static const LocalizedText& notMoved();
    [[nodiscard]] static const LocalizedText& unknownReason();

    // One photo. Dates in the zone the process has now; `longDate` for the details title.
    [[nodiscard]] static std::string photoDate(Instant date, scan::AppResolvedLanguage language, bool longDate = false);
    // The tile caption: the name, else the date, else a single space.
    [[nodiscard]] static std::string tileCaption(const PhotoItem& item, scan::AppResolvedLanguage language);
    // The details title: the name, else the long date, else "Photo".
    [[nodiscard]] static std::string detailsTitle(const PhotoItem& item, scan::AppResolvedLanguage language);
    // The details facts joined with " · ": date (when named and dated), pixels, size, favourite.
    [[nodiscard]] static std::string detailsFacts(const PhotoItem& item, scan::AppResolvedLanguage language);
    // The tile's accessible name: name or date or "Photo", "Best" when best, the size.
    [[nodiscard]] static std::string tileAccessibleName(const PhotoItem& item, bool best,
                                                        scan::AppResolvedLanguage language);
    // A preview's notice: reduced with the original in the cloud, reduced, or none.
    [[nodiscard]] static std::optional<LocalizedText> previewNotice(bool isReduced, bool originalInICloud);
};

}  // namespace sorvi::photocleanup
