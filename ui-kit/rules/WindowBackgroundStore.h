#pragma once

#include <string>
#include <string_view>

#include "platform/Result.h"
#include "ui-kit/rules/ImageLimits.h"

namespace sorvi::kit {

// The application's own copies of the picture the user chose as the window background, kept in
// one folder (the data home's "Sorvi/WindowBackground") as "wallpaper-<UUID>.<ext>", so the
// picture stays when the original moves. Every entry whose name begins with "wallpaper" is a
// stored copy; other files in the folder are never touched.
//
// A new picture is copied under a new name first, and the older copies are removed only after
// the copy was written: a choice that fails (a missing or unreadable file, one past the size
// cap, a full disk) leaves the current background as it was. Choosing the current copy itself
// keeps it. Removals go through the safe file layer and never follow links. Not thread-safe;
// one caller at a time (the main thread; the files are small).
class WindowBackgroundStore {
public:
    // Pictures larger than the window's decoder accepts are refused (EFBIG) rather than copied.
    static constexpr std::size_t maximumBytes = static_cast<std::size_t>(ImageLimits::backgroundFileCap);

    // `folder` is standardised; the store creates it (mode 0700) when a picture is chosen.
    explicit WindowBackgroundStore(std::string folder);

    // "<dataHome>/Sorvi/WindowBackground"
    [[nodiscard]] static std::string defaultFolder(std::string_view dataHome);

    // Makes `sourcePath` (an absolute path of a regular file, a final link followed: the user
    // picked it) the background and returns the path of its copy. The copy's extension is the
    // source's in ASCII lower case, "jpg" when it has none.
    [[nodiscard]] platform::Result<std::string> importWindowBackground(std::string_view sourcePath);
    // Removes every stored copy (no background), in name order, stopping at the first failure.
    // A missing folder is nothing to remove.
    [[nodiscard]] platform::Status removeStoredWallpapers();

    [[nodiscard]] const std::string& folder() const noexcept { return m_folder; }

private:
    // Removes every stored copy except `keepName` ("" keeps none).
    [[nodiscard]] platform::Status removeCopiesExcept(std::string_view keepName);

    std::string m_folder;
};

}  // namespace sorvi::kit
