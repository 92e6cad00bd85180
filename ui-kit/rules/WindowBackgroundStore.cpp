/*
 * Keeps a private copy of the chosen background picture in one folder and clears out the copies it
 * replaces. An import validates the path, reads the bytes, prepares the folder, writes a newly
 * named copy and then removes the others. Import and full removal share one cleaning routine, and
 * the name prefix alone decides which entries it may delete. No record of the current picture is
 * held in memory; the caller gets the path back.
 */
#include "ui-kit/rules/WindowBackgroundStore.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::kit {

namespace {

constexpr std::string_view kWallpaperPrefix = "wallpaper";

bool isStoredWallpaperName(std::string_view name) { return name.starts_with(kWallpaperPrefix); }

// The source's extension in ASCII lower case; "jpg" when it has none ("noext", ".png", "a.").
std::string wallpaperExtension(std::string_view path) {
    const std::string_view name = platform::lastPathComponent(path);
    const auto dot = name.rfind('.');
    // The three tests cover no dot, a leading dot and a trailing dot. Only the last extension
    // counts, so "a.tar.GZ" gives "gz".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return "jpg";
    }
    return platform::asciiLowercased(name.substr(dot + 1));
}

}  // namespace

WindowBackgroundStore::WindowBackgroundStore(std::string folder) : m_folder(platform::standardizePath(folder)) {}

std::string WindowBackgroundStore::defaultFolder(std::string_view dataHome) {
    return std::string(dataHome) + "/Sorvi/WindowBackground";
}

platform::Result<std::string> WindowBackgroundStore::importWindowBackground(std::string_view sourcePath) {
    const std::string source = platform::standardizePath(sourcePath);
    if (source.empty()) {
        return platform::Error::make("choose background", "not an absolute path", std::string(sourcePath));
    }
    // Without this branch, choosing the current copy would duplicate it under a new name and
    // delete the chosen file. Both the folder and the prefix must match; another file in the
    // folder is imported normally.
    if (platform::parentPath(source) == m_folder && isStoredWallpaperName(platform::lastComponent(source))) {
        // The current copy chosen again: keep it, drop any other.
        const std::string name = platform::lastComponent(source);
        // Confirms that the copy can be found before the others are removed. If it is missing, the
        // error returns with the rest still in place.
        if (const auto stamp = platform::SafeFs::statPath(source); !stamp) {
            return stamp.error();
        }
        if (auto removed = removeCopiesExcept(name); !removed) {
            return removed.error();
        }
        return source;
    }
    auto bytes = platform::readFileLimited(source, maximumBytes, platform::FinalLink::Follow);
    if (!bytes) {
        return bytes.error();
    }
    if (auto made = platform::ensurePrivateDirectory(m_folder); !made) {
        return made.error();
    }
    // The fresh UUID keeps the new file from replacing the current copy, and the shared prefix
    // lets later cleaning find it.
    const std::string name = std::string(kWallpaperPrefix) + "-" + platform::makeUuid(platform::UuidLetters::Upper) +
                             "." + wallpaperExtension(source);
    const std::string copy = m_folder + "/" + name;
    if (auto written = platform::writeFileAtomically(copy, bytes.value(), 0600); !written) {
        return written.error();
    }
    if (auto removed = removeCopiesExcept(name); !removed) {
        return removed.error();
    }
    return copy;
}

platform::Status WindowBackgroundStore::removeStoredWallpapers() { return removeCopiesExcept({}); }

platform::Status WindowBackgroundStore::removeCopiesExcept(std::string_view keepName) {
    auto names = platform::listDirectoryNames(m_folder);
    if (!names) {
        // A folder that was never created counts as success; other listing errors are passed on.
        return names.error().code == ENOENT ? platform::Status{} : platform::Status(names.error());
    }
    std::vector<std::string> sorted = std::move(names).value();
    std::sort(sorted.begin(), sorted.end());
    auto root = platform::SafeFs::openRoot(m_folder);
    if (!root) {
        return root.error();
    }
    for (const std::string& name : sorted) {
        // An empty keepName matches no entry, so every prefixed name is removed.
        if (name == keepName || !isStoredWallpaperName(name)) {
            continue;
        }
        // The stamp read here is handed to the removal of the same name, and both work relative to
        // the opened folder.
        const auto stamp = platform::SafeFs::statEntry(root.value().get(), name);
        if (!stamp) {
            return stamp.error();
        }
        if (auto removed = platform::SafeFs::remove(root.value().get(), name, stamp.value()); !removed) {
            return removed.error();
        }
    }
    return {};
}

}  // namespace sorvi::kit
