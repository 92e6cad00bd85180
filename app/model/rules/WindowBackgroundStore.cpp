/*
 * Keeps the window's background picture as a private copy in the application's own folder. An
 * import makes the folder, clears earlier pictures, reads the source within a size limit and
 * writes it under a fresh name. Each step's error is returned at once and ends the import.
 */
#include "app/model/rules/WindowBackgroundStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

namespace sorvi::appmodel {

namespace {

// Takes the lower-cased text after the last dot: "Beach.PNG" gives "png". A name with no dot, only
// a leading one (".photo") or a trailing one ("photo.") gives "jpg". The content is not looked at.
std::string pictureExtension(const std::string& source) {
    const std::string name(platform::lastPathComponent(source));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "jpg";
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

std::string WindowBackgroundStore::defaultFolder(const std::string& dataHome) {
    return dataHome + "/Sorvi/WindowBackground";
}

platform::Status WindowBackgroundStore::ensureFolder() const { return platform::ensurePrivateDirectory(m_folder); }

platform::Status WindowBackgroundStore::removeStoredWallpapers() const {
    auto names = platform::listDirectoryNames(m_folder);
    if (!names) {
        // A folder that does not exist holds no pictures, so this counts as success.
        if (names.error().code == ENOENT) return {};
        return names.error();
    }
    auto root = platform::SafeFs::openRoot(m_folder);
    if (!root) return root.error();
    std::vector<std::string> sorted = names.value();
    // Sorting fixes the order of removal, and so which files are already gone when one fails and
    // the loop stops.
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) {
        // The prefix must match the names importPicture builds; other files in the folder are left
        // alone.
        if (!name.starts_with("wallpaper")) continue;
        auto stamp = platform::SafeFs::statEntry(root.value().get(), name);
        if (!stamp) return stamp.error();
        auto removed = platform::SafeFs::remove(root.value().get(), name, stamp.value());
        if (!removed) return removed.error();
    }
    return {};
}

platform::Result<std::string> WindowBackgroundStore::importPicture(const std::string& source) const {
    if (platform::Status made = ensureFolder(); !made) return made.error();
    if (platform::Status cleared = removeStoredWallpapers(); !cleared) return cleared.error();
    // The user picked the file, so a final link (a picture kept elsewhere) is followed.
    auto bytes = platform::readFileLimited(source, maximumPictureBytes, platform::FinalLink::Follow);
    if (!bytes) return bytes.error();
    // The new UUID gives each import its own path, so a replaced picture never reuses the old
    // one's name, even when the extension is the same.
    const std::string destination =
        m_folder + "/wallpaper-" + platform::makeUuid(platform::UuidLetters::Upper) + "." + pictureExtension(source);
    if (platform::Status written = platform::writeFileAtomically(destination, bytes.value(), 0644); !written) {
        return written.error();
    }
    return destination;
}

}  // namespace sorvi::appmodel
