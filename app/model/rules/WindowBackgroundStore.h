#pragma once

#include <string>

#include "platform/Result.h"

namespace sorvi::appmodel {

// The application's own copy of the picture the user chose as the window background, kept
// in one folder (the data home's "Sorvi/WindowBackground") as "wallpaper-<UUID>.<ext>".
// Every import first removes each entry whose name begins with "wallpaper", so at most one
// copy is kept; other files in the folder are never touched. Main thread only (small files).
class WindowBackgroundStore {
public:
    // Pictures larger than this are refused rather than copied.
    static constexpr std::size_t maximumPictureBytes = 256 * 1024 * 1024;

    explicit WindowBackgroundStore(std::string folder) : m_folder(std::move(folder)) {}

    // "<dataHome>/Sorvi/WindowBackground"
    [[nodiscard]] static std::string defaultFolder(const std::string& dataHome);

    [[nodiscard]] const std::string& folder() const noexcept { return m_folder; }

    // Creates the folder when missing (our own, mode 0700; a link in its place is refused).
    [[nodiscard]] platform::Status ensureFolder() const;
    // Removes every "wallpaper…" entry; stops at the first failure. A missing folder is fine.
    [[nodiscard]] platform::Status removeStoredWallpapers() const;
    // Copies `source` in as the one stored picture; the extension is the source's in lower
    // case, "jpg" when it has none. Returns the copy's path.
    [[nodiscard]] platform::Result<std::string> importPicture(const std::string& source) const;

private:
    std::string m_folder;
};

}  // namespace sorvi::appmodel
