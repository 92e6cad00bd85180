/*
 * Recognises application container folders and tells what can be taken out of them and which
 * identifiers they answer to. isManagedRoot judges by the path text alone, and isHusk,
 * bundleIdentifiers and reclaimableChildren give false or an empty list for a path it rejects.
 * hasReclaimableContent makes no such test and walks whatever folder it is given. The walk and the
 * child listing both pass over the same skipped names and symbolic links. isIOSWrapper is
 * independent of the rest and only looks for two names inside a bundle.
 */
#include "core/cleanup/SandboxContainer.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "platform/PackageNames.h"
#include "platform/Paths.h"

namespace sorvi::cleanup {

namespace fs = std::filesystem;

namespace {

// Matched against a single entry name, never a whole path, and exactly, including case.
constexpr std::array<std::string_view, 7> kSkippedNames = {
    "Desktop", "Downloads", "Movies", "Music", "Pictures", ".CFUserTextEncoding",
    ".com.apple.containermanagerd.metadata.plist"};

constexpr std::array<std::string_view, 3> kBookkeepingFiles = {
    ".com.apple.containermanagerd.metadata.plist", "com.apple.security.plist", "com.apple.security_common.plist"};

// "/Users/u/Library" gives "/", "Users", "u", "Library", and "/" gives just "/". The path must be
// absolute and standardised: the first character is taken to be the slash without a look, and a
// doubled slash would give an empty part.
std::vector<std::string> components(const std::string& standard) {
    std::vector<std::string> parts;
    if (standard.empty()) return parts;
    parts.emplace_back("/");
    std::size_t position = 1;
    while (position < standard.size()) {
        // After the last slash find returns npos; the minimum turns that into the path's length,
        // so the last part is cut correctly and the loop ends.
        const std::size_t end = std::min(standard.find('/', position), standard.size());
        parts.push_back(standard.substr(position, end - position));
        position = end + 1;
    }
    return parts;
}

// Sorted direct entries of a folder; empty when it cannot be listed.
std::vector<fs::directory_entry> listFolder(const std::string& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        // An error part of the way through keeps the entries read so far.
        if (error) break;
        entries.push_back(*it);
    }
    // Directory iteration has no specified order; sorting makes the children come out the same way
    // each time.
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    return entries;
}

}  // namespace

bool AppSandboxContainer::isSkippedName(std::string_view name) {
    return std::find(kSkippedNames.begin(), kSkippedNames.end(), name) != kSkippedNames.end();
}

bool AppSandboxContainer::isBookkeepingFile(std::string_view name) {
    return std::find(kBookkeepingFiles.begin(), kBookkeepingFiles.end(), name) != kBookkeepingFiles.end();
}

bool AppSandboxContainer::isManagedRoot(std::string_view path) {
    const std::vector<std::string> parts = components(CleanWhitelistMatcher::standardizedPath(path));
    // Guards the index arithmetic below. "/Users/u/Library/Containers/com.x.App" passes, while the
    // same path with "/Data" added fails, because its third part from the end is then
    // "Containers".
    if (parts.size() < 3) return false;
    const std::string& library = parts[parts.size() - 3];
    const std::string& containers = parts[parts.size() - 2];
    return library == "Library" && (containers == "Containers" || containers == "Group Containers");
}

bool AppSandboxContainer::hasReclaimableContent(std::string_view path) {
    const std::string root = CleanWhitelistMatcher::standardizedPath(path);
    std::error_code error;
    // Folders below that may not be read are passed over instead of ending the walk. A root that
    // does not exist sets the error and counts as having no content.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    if (error) return false;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) {
            // The walk goes on past an entry it cannot read.
            error.clear();
            continue;
        }
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        // Asks about the entry itself, so a link shows as a link and not as its target. If the
        // status cannot be read all three flags stay false, and the entry cannot count as content.
        const fs::file_status status = it->symlink_status(statusError);
        const bool isLink = !statusError && fs::is_symlink(status);
        const bool isRegular = !statusError && fs::is_regular_file(status);
        const bool isFolder = !statusError && fs::is_directory(status);
        if (isLink || isSkippedName(name) || (isFolder && platform::isPackageName(name))) {
            // Without this the walk would still go down into the folder just passed over, and
            // files below "Downloads", for example, would count. Links need no such call, as the
            // iterator does not follow them by default.
            if (isFolder) it.disable_recursion_pending();
            continue;
        }
        // The size is not looked at: an empty regular file is enough.
        if (isRegular && !isBookkeepingFile(name)) return true;
    }
    return false;
}

bool AppSandboxContainer::isHusk(std::string_view path) {
    // The path test runs first, so other folders are never walked. A container that is absent or
    // cannot be read also answers true, because the walk finds nothing in it.
    return isManagedRoot(path) && !hasReclaimableContent(path);
}

std::vector<std::string> AppSandboxContainer::bundleIdentifiers(std::string_view path) {
    if (!isManagedRoot(path)) return {};
    const std::string name = platform::lastComponent(CleanWhitelistMatcher::standardizedPath(path));
    std::vector<std::string> identifiers = {name};
    if (name.rfind("group.", 0) == 0) return identifiers;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return identifiers;
    // Ten characters, each a letter or a digit in the Unicode sense, not ten bytes.
    const auto prefixLength = static_cast<int32_t>(dot);
    int32_t offset = 0;
    int characters = 0;
    while (offset < prefixLength) {
        UChar32 c = 0;
        U8_NEXT(name.data(), offset, prefixLength, c);
        // Stops at malformed UTF-8, which gives a negative c, at a character that is neither
        // letter nor digit, and at the eleventh character.
        if (c < 0 || !u_isalnum(c) || ++characters > 10) return identifiers;
    }
    // "A1B2C3D4E5.com.x.app" gives itself and "com.x.app"; "com.x.app" has only three characters
    // before its first dot and gives itself alone.
    if (characters == 10) identifiers.push_back(name.substr(dot + 1));
    return identifiers;
}

std::vector<std::string> AppSandboxContainer::reclaimableChildren(std::string_view path) {
    if (!isManagedRoot(path)) return {};
    const std::string root = CleanWhitelistMatcher::standardizedPath(path);
    std::vector<std::string> children;
    const auto isLink = [](const fs::directory_entry& entry) {
        std::error_code error;
        const fs::file_status status = entry.symlink_status(error);
        return !error && fs::is_symlink(status);  // unreadable: treated as no link
    };
    for (const fs::directory_entry& entry : listFolder(root)) {
        const std::string name = entry.path().filename().string();
        if (isSkippedName(name) || isLink(entry)) continue;
        std::error_code folderError;
        // A linked "Data" was already left out above, so this is a real folder. It is never listed
        // itself, even when it is empty or unreadable. A "Data" that is not a folder is listed
        // like any other entry.
        if (name == "Data" && entry.is_directory(folderError) && !folderError) {
            for (const fs::directory_entry& inner : listFolder(entry.path().string())) {
                const std::string innerName = inner.path().filename().string();
                if (isSkippedName(innerName) || isLink(inner)) continue;
                children.push_back(inner.path().string());
            }
            continue;
        }
        children.push_back(entry.path().string());
    }
    return children;
}

bool WrappedApplication::isIOSWrapper(std::string_view path) {
    const std::string bundle = CleanWhitelistMatcher::standardizedPath(path);
    std::error_code error;
    // A failed look makes exists answer false, so a bundle that cannot be read is not taken for a
    // wrapper.
    if (fs::exists(bundle + "/Wrapper", error)) return true;
    return fs::exists(bundle + "/WrappedBundle", error);
}

}  // namespace sorvi::cleanup
