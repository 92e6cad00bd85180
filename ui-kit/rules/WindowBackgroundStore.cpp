#include "ui-kit/rules/WindowBackgroundStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

namespace sorvi::kit {

namespace {

constexpr std::string_view kBackgroundPrefix = "background-";

bool isBackgroundCopyName(std::string_view name) { return name.starts_with(kBackgroundPrefix); }

// The source's extension when it is short and plain ("jpg", "heic"), lower-cased; else "img".
std::string backgroundExtension(std::string_view path) {
    const std::string_view name = platform::lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 > 5 || dot + 1 == name.size()) {
        return "img";
    }
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return "img";
        }
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

}  // namespace

WindowBackgroundStore::WindowBackgroundStore(std::string folder) : m_folder(platform::standardizePath(folder)) {}

platform::Result<std::string> WindowBackgroundStore::choose(std::string_view sourcePath) {
    const std::string source = platform::standardizePath(sourcePath);
    if (source.empty() || source.front() != '/') {
        return platform::Error::make("choose background", "not an absolute path", std::string(sourcePath));
    }
    if (platform::parentPath(source) == m_folder && isBackgroundCopyName(platform::lastComponent(source))) {
        // The current copy chosen again: keep it, drop any other.
        const std::string name = platform::lastComponent(source);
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
    const std::string name =
        std::string(kBackgroundPrefix) + platform::makeUuid(platform::UuidLetters::Lower) + "." + backgroundExtension(source);
    const std::string copy = m_folder + "/" + name;
    if (auto written = platform::writeFileAtomically(copy, bytes.value(), 0600); !written) {
        return written.error();
    }
    if (auto removed = removeCopiesExcept(name); !removed) {
        return removed.error();
    }
    return copy;
}

platform::Status WindowBackgroundStore::clear() { return removeCopiesExcept({}); }

platform::Status WindowBackgroundStore::removeCopiesExcept(std::string_view keepName) {
    auto names = platform::listDirectoryNames(m_folder);
    if (!names) {
        return names.error().code == ENOENT ? platform::Status{} : platform::Status(names.error());
    }
    auto root = platform::SafeFs::openRoot(m_folder);
    if (!root) {
        return root.error();
    }
    for (const std::string& name : names.value()) {
        if (name == keepName || !isBackgroundCopyName(name)) {
            continue;
        }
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
