#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/photo-cleanup/PhotoSource.h"

namespace sorvi::platform {
class HomeLayout;
struct FileStatusWithBirth;
}  // namespace sorvi::platform

namespace sorvi::photocleanup {

// The image files lying directly in folders the user chose. A plain value (the folders and a
// limit), copied into tasks; it keeps no state and caches nothing, so it is safe to share.
// Subfolders are not entered, hidden names are skipped, and links, FIFOs and other non-regular
// entries are never read (see PhotoFile for how a file is read).
class FolderPhotoSource final : public PhotoSource {
public:
    // The most photos one listing returns when the feature builds the source.
    static constexpr std::int64_t defaultLimit = 100'000;
    // Listing progress is reported whenever this many more photos were read.
    static constexpr std::int64_t progressInterval = 200;
    // Photos with a side below this are not photos worth listing.
    static constexpr std::int64_t smallestSide = 64;

    explicit FolderPhotoSource(std::vector<std::string> folders, std::int64_t limit = defaultLimit);

    [[nodiscard]] PhotoSourceKind kind() const override { return PhotoSourceKind::Folders; }
    [[nodiscard]] const std::vector<std::string>& folders() const noexcept { return m_folders; }
    [[nodiscard]] std::int64_t limit() const noexcept { return m_limit; }

    // The photos of every folder in turn, each folder's names in byte order, each file once (by
    // device and inode: a file reached again through a link to its folder or a hard link is
    // listed once), at most `limit` in all. A file is listed under the first path that reaches
    // it without a link on the way to its folder when there is one (a removal takes no path
    // through a link), else under the first path. A folder that cannot be listed and an entry that cannot be read or is
    // not a photo are skipped (those that looked like photos are told to `control.skipped`).
    // Nothing when cancelled (checked before every entry).
    [[nodiscard]] std::optional<std::vector<PhotoItem>> loadItems(const PhotoListingControl& control) const override;
    // PhotoFile::thumbnail of a file reference; a null image for an asset reference.
    [[nodiscard]] QImage thumbnail(const PhotoItem& item, std::int64_t maxPixel) const override;
    // The thumbnail at maxPixel, never reduced, never in a cloud.
    [[nodiscard]] std::optional<PhotoPreview> preview(const PhotoItem& item, std::int64_t maxPixel) const override;
    // The sizes the listing gave, without touching a file; the first of a repeated path wins.
    [[nodiscard]] PhotoByteSizes byteSizes(const std::vector<PhotoItem>& items) const override;

    // The photo one regular file makes, or nothing: the name must be of an image type by the
    // shared MIME database (not SVG, not ICO), the file readable as a photo of at least
    // smallestSide on each side. Dated by its EXIF capture date, else by the file's birth
    // time when the file system keeps one, else undated (never by the modification time).
    // Sized by its allocated blocks.
    // `skipped`, when given, hears of a photo-named file that cannot be read as a photo.
    [[nodiscard]] static std::optional<PhotoItem> item(const std::string& path, const platform::FileStatusWithBirth& status,
                                                       const std::function<void(const PhotoSkip&)>& skipped = {});

    // True when the shared MIME database names the file an image other than SVG or ICO, by
    // its name alone (the file is not opened).
    [[nodiscard]] static bool isPhotoFileName(std::string_view fileName);

    // An EXIF date text ("2021:07:04 09:30:00") as an instant in the current time zone; nothing
    // unless the text is exactly that form with a real calendar date and time of day (no
    // "0000:00:00 00:00:00", no month 13, no 31 April).
    [[nodiscard]] static std::optional<Instant> exifDate(std::string_view text);

    // The user's Desktop, Downloads and Pictures folders, in that order, as the layout names
    // them (the user-dirs file), those that exist as folders.
    [[nodiscard]] static std::vector<std::string> defaultFolders(const platform::HomeLayout& layout);

private:
    std::vector<std::string> m_folders;
    std::int64_t m_limit;
};

}  // namespace sorvi::photocleanup
