/*
 * Turns the image files lying directly in chosen folders into photo items, and later gives
 * thumbnails, previews and sizes for them. The listing walks the folders in order, drops hidden
 * names and entries that are not regular files, and recognises a file it has met before by device
 * and inode. A new file then goes through one path: name check, reading of its properties, size
 * check, date choice. Pictures are read from the file again through the item's id, while sizes
 * come from what the listing stored. The record of files met lives for one listing only, so calls
 * share no changing state.
 */
#include "plugins/photo-cleanup/FolderPhotoSource.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <memory>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ObjectIdentity.h"
#include "platform/FileTimes.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"
#include "plugins/photo-cleanup/PhotoAnalysis.h"
#include "plugins/photo-cleanup/PhotoFile.h"

namespace sorvi::photocleanup {

namespace {

// The two-digit (or four-digit) number at `text[at..at+width)`, or -1 when a byte is no digit.
int folderDateNumber(std::string_view text, std::size_t at, std::size_t width) {
    int value = 0;
    // The text must reach at + width, which exifDate ensures by checking the length first. For
    // "07" the value goes 0, then 0 * 10 + 7 = 7. Digits never give a negative number, so -1 is
    // free to mean failure.
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// 2024 and 2000 are leap years, 1900 is not.
bool folderIsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to lie in 1 to 12, as it indexes the table directly.
int folderDaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && folderIsLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

}  // namespace

FolderPhotoSource::FolderPhotoSource(std::vector<std::string> folders, std::int64_t limit)
    : m_folders(std::move(folders)), m_limit(limit) {}

bool FolderPhotoSource::isPhotoFileName(std::string_view fileName) {
    static const QMimeDatabase database;
    // Matching by extension keeps the check off the disk, so it also works for a name with no file
    // behind it.
    const QMimeType type = database.mimeTypeForFile(
        QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size())), QMimeDatabase::MatchExtension);
    // The default type is what the database answers for a name it does not recognise.
    if (!type.isValid() || type.isDefault()) return false;  // no known type
    if (!type.name().startsWith(QLatin1String("image/"))) return false;
    // inherits is true for the type itself as well as for its descendants, so types derived from
    // these three are refused too.
    for (const char* excluded : {"image/svg+xml", "image/svg+xml-compressed", "image/vnd.microsoft.icon"})
        if (type.inherits(QLatin1String(excluded))) return false;
    return true;
}

std::optional<Instant> FolderPhotoSource::exifDate(std::string_view text) {
    // "yyyy:MM:dd HH:mm:ss"
    if (text.size() != 19 || text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // In "2021:07:04 09:30:00" the fields start at 0, 5, 8, 11, 14 and 17, giving 2021, 7, 4, 9,
    // 30 and 0.
    const int year = folderDateNumber(text, 0, 4);
    const int month = folderDateNumber(text, 5, 2);
    const int day = folderDateNumber(text, 8, 2);
    const int hour = folderDateNumber(text, 11, 2);
    const int minute = folderDateNumber(text, 14, 2);
    const int second = folderDateNumber(text, 17, 2);
    // The lower bounds also catch the -1 of a field with a non-digit. A leap second written as 60
    // is refused.
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    // Must follow the month check, since the month indexes a table. 2020:02:29 passes, 2021:02:29
    // does not.
    if (day > folderDaysInMonth(year, month)) return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    // The zone the process has now (TZ read afresh), as the photo's camera clock is taken to be.
    icu::GregorianCalendar calendar(icu::TimeZone::detectHostTimeZone(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // A new calendar holds the present moment. Without clearing it, the current milliseconds would
    // stay in the result, as set below does not touch them.
    calendar.clear();
    // ICU counts months from 0, so July goes in as 6.
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(millis)) return std::nullopt;
    return Instant(std::chrono::duration_cast<Instant::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(millis)))));
}

std::optional<PhotoItem> FolderPhotoSource::item(const std::string& path, const platform::FileStatusWithBirth& status,
                                                 const std::function<void(const PhotoSkip&)>& skipped) {
    const std::string name(platform::lastPathComponent(path));
    // The name is judged before the file is opened, so files of other types cost no read.
    if (!isPhotoFileName(name)) return std::nullopt;
    const auto read = PhotoFile::properties(path);
    if (!read.ok()) {
        const PhotoFileError& error = read.error();
        // A path that turns out not to be a regular file is dropped without a report; other
        // failures are told to the caller with their code.
        if (skipped && error.kind != PhotoFileError::Kind::NotRegularFile) {
            skipped(PhotoSkip{path,
                              error.kind == PhotoFileError::Kind::TooLarge ? PhotoSkip::Reason::TooLarge
                                                                            : PhotoSkip::Reason::Unreadable,
                              error.code});
        }
        return std::nullopt;
    }
    const PhotoFileProperties& properties = read.value();
    // Small images are left out without a report: 63 × 1000 is dropped, 64 × 64 is kept.
    if (properties.pixelWidth < smallestSide || properties.pixelHeight < smallestSide)
        return std::nullopt;

    PhotoItem photo;
    photo.reference = PhotoItem::Reference::file(path);
    photo.name = name;
    // A missing or malformed capture date leaves the date empty, which lets the birth time step in
    // below.
    if (properties.exifDateTimeOriginal) photo.date = exifDate(*properties.exifDateTimeOriginal);
    if (!photo.date) photo.date = status.birth;
    photo.pixelWidth = properties.pixelWidth;
    photo.pixelHeight = properties.pixelHeight;
    photo.byteSize = status.stat.allocatedBytes;
    photo.isScreenshot = PhotoAnalysis::isScreenshot(name, properties.userComment);
    photo.isFavorite = false;
    // Taken from the status passed in, so the caller must hand over the status of this same path.
    photo.fileIdentity = scan::FileIdentity{status.stat.device, status.stat.inode};
    photo.objectIdentity = scan::objectIdentityOf(status.stat, path, std::nullopt);
    return photo;
}

std::optional<std::vector<PhotoItem>> FolderPhotoSource::loadItems(const PhotoListingControl& control) const {
    std::vector<PhotoItem> items;
    // Each file once, however it was reached: two chosen folders may be one folder (a folder and
    // a link to it), and a file may have a second hard link. A file is listed under a path
    // without a link on the way when one reaches it (a removal takes no path through a link),
    // else under the first path. No photo: npos.
    struct Seen {
        std::size_t index = std::string::npos;
        bool throughLink = false;
    };
    std::unordered_map<scan::FileIdentity, Seen> seen;
    // Counts listed photos, not files met. A limit of 0 or less lists nothing.
    const auto full = [&] { return static_cast<std::int64_t>(items.size()) >= m_limit; };
    for (const std::string& chosen : m_folders) {
        const std::string folder = platform::standardizePath(chosen);
        // The chosen folder itself may be a link (a Pictures folder kept on another disk).
        auto names = platform::listDirectoryNames(folder, true);
        // A path that standardizes to nothing is refused even if the listing succeeded. It is then
        // reported as the user gave it, with EINVAL when there is no other error code.
        if (folder.empty() || !names.ok()) {
            if (control.skipped) control.skipped(PhotoSkip{folder.empty() ? chosen : folder,
                                                           PhotoSkip::Reason::FolderUnreadable,
                                                           names.ok() ? EINVAL : names.error().code});
            continue;
        }
        std::error_code error;
        // A resolved path that differs from the standardized one means a link somewhere on the
        // way. If resolving fails, the folder is treated as reached through a link.
        const bool throughLink = std::filesystem::canonical(folder, error).string() != folder || error;
        // Directory order is arbitrary; sorting makes the result, and which path counts as first,
        // repeatable.
        std::sort(names.value().begin(), names.value().end());
        for (const std::string& name : names.value()) {
            if (name.starts_with('.')) continue;  // hidden
            // Cancelling discards what was gathered instead of returning a partial list.
            if (control.isCancelled && control.isCancelled()) return std::nullopt;
            const std::string path = platform::appendComponent(folder, name);
            if (path.empty()) continue;
            const auto status = platform::statusWithBirth(path);
            // Refuses folders, FIFOs and the like before anything tries to read them as a photo.
            if (!status.ok() || !status.value().stat.isRegularFile()) continue;
            const scan::FileIdentity identity{status.value().stat.device, status.value().stat.inode};
            const auto known = seen.find(identity);
            if (known != seen.end()) {
                // Listed already: only a path without a link takes the place of one through a link.
                Seen& first = known->second;
                if (first.index == std::string::npos || !first.throughLink || throughLink) continue;
                // The item is built anew because its name and reference depend on the path. If
                // a.jpg was listed at index 0 through a link and is now met in the real folder,
                // the new item takes index 0, so order and count stay the same. If it cannot be
                // built, the old item remains.
                if (std::optional<PhotoItem> photo = item(path, status.value(), control.skipped)) {
                    items[first.index] = std::move(*photo);
                    first.throughLink = false;
                }
                continue;
            }
            // Leaves only this folder's loop. The check stands after the lookup, so a full list
            // can still have a path replaced.
            if (full()) break;
            // Recorded before the file is judged, so one that makes no photo is remembered too and
            // is not read again under another path.
            Seen& entry = seen[identity];
            entry.throughLink = throughLink;
            std::optional<PhotoItem> photo = item(path, status.value(), control.skipped);
            if (!photo) continue;
            // Taken before the push, so it is the position the photo is about to get.
            entry.index = items.size();
            items.push_back(std::move(*photo));
            // With an interval of 200, reports come at 200, 400 and so on; replaced items do not
            // count.
            if (static_cast<std::int64_t>(items.size()) % progressInterval == 0 && control.progress)
                control.progress(static_cast<std::int64_t>(items.size()));
        }
    }
    return items;
}

QImage FolderPhotoSource::thumbnail(const PhotoItem& item, std::int64_t maxPixel) const {
    if (item.reference.kind != PhotoItem::Reference::Kind::File) return {};
    // For a file reference the id serves as the path to read.
    return PhotoFile::thumbnail(item.id(), maxPixel);
}

std::optional<PhotoPreview> FolderPhotoSource::preview(const PhotoItem& item, std::int64_t maxPixel) const {
    QImage image = thumbnail(item, maxPixel);
    if (image.isNull()) return std::nullopt;
    return PhotoPreview{std::move(image), false, false};
}

PhotoByteSizes FolderPhotoSource::byteSizes(const std::vector<PhotoItem>& items) const {
    PhotoByteSizes sizes;
    for (const PhotoItem& item : items)
        if (item.byteSize) sizes.emplace(item.id(), *item.byteSize);
    return sizes;
}

std::vector<std::string> FolderPhotoSource::defaultFolders(const platform::HomeLayout& layout) {
    std::vector<std::string> folders;
    for (const platform::UserFolder kind :
         {platform::UserFolder::Desktop, platform::UserFolder::Downloads, platform::UserFolder::Pictures}) {
        const std::optional<std::string> folder = layout.userFolder(kind);
        if (!folder) continue;
        // Links are followed, so a Pictures folder that is a link to a folder still counts.
        const auto status = platform::statFollowingLinks(*folder);
        // Compares path text only: if Desktop and Downloads both name /home/u, it is kept once.
        // Two different paths to one folder both stay, and loadItems sorts out their files by
        // identity.
        if (status.ok() && status.value().isDirectory() &&
            std::find(folders.begin(), folders.end(), *folder) == folders.end())
            folders.push_back(*folder);
    }
    return folders;
}

}  // namespace sorvi::photocleanup
