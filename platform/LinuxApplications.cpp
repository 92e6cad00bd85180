#include "platform/LinuxApplications.h"

#include <algorithm>
#include <array>
#include <set>

#include "platform/DesktopEntry.h"
#include "platform/FileTimes.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::platform {

namespace {

constexpr std::string_view kAppImageSuffix = ".appimage";
constexpr std::string_view kDesktopSuffix = ".desktop";
// An icon theme lies as <theme>/<size>/<category>/<name>.<ext>; deeper folders are not icons.
constexpr int kIconSearchDepth = 4;
// The prefix an AppImage integrator gives the entries it writes ("appimagekit_<hash>-Name").
constexpr std::string_view kIntegratorPrefix = "appimagekit_";

bool isArchitectureToken(std::string_view token) {
    static constexpr std::array<std::string_view, 10> kArchitectures{
        "x86_64", "x86-64", "amd64", "aarch64", "arm64", "armhf", "armv7l", "i386", "i686", "x86"};
    const std::string lowered = asciiLowercased(token);
    return std::any_of(kArchitectures.begin(), kArchitectures.end(),
                       [&](std::string_view arch) { return std::string_view(lowered).starts_with(arch); });
}

bool isVersionToken(std::string_view token) {
    if (token.empty()) return false;
    if (token.front() >= '0' && token.front() <= '9') return true;
    return token.size() > 1 && (token.front() == 'v' || token.front() == 'V') && token[1] >= '0' && token[1] <= '9';
}

bool isNameSeparator(char c) { return c == '-' || c == '_' || c == ' ' || c == '.'; }

// Whether a listing follows a folder that is a link: where the user's own entries and icons are
// looked for, it does (only to find them; what is reached so stays, see keptPartReason).
enum class FolderLink { NotFollowed, Followed };

// Visible names of a folder in byte order; nothing when it cannot be listed.
std::vector<std::string> visibleNames(const std::string& folder, FolderLink link = FolderLink::NotFollowed) {
    if (folder.empty()) return {};
    auto names = listDirectoryNames(folder, link == FolderLink::Followed);
    if (!names) return {};
    std::vector<std::string> visible;
    for (auto& name : *names) {
        if (!name.empty() && name.front() != '.') visible.push_back(std::move(name));
    }
    std::sort(visible.begin(), visible.end());
    return visible;
}

// A link that leads to a folder (`status` is the path's own status).
bool isLinkToFolder(const std::string& path, const TreeEntryStat& status) {
    if (!status.isSymbolicLink()) return false;
    const auto target = statFollowingLinks(path);
    return target && target->isDirectory();
}

bool isRealFolder(const std::string& path) {
    const auto status = lstatPath(path);
    return status && status->isDirectory();
}

std::optional<std::string> entryName(const DesktopEntry& entry, std::string_view locale) {
    auto name = locale.empty() ? entry.string("Name") : entry.localeString("Name", locale);
    if (!name) return std::nullopt;
    std::string trimmed(trimmedAscii(*name, AsciiSpace::WhiteSpace));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// The user's own desktop entries, read once for all AppImages.
struct UserDesktopEntry {
    std::string path;
    std::string fileStem;
    DesktopEntry entry;
};

std::vector<UserDesktopEntry> readUserDesktopEntries(const std::string& folder) {
    std::vector<UserDesktopEntry> entries;
    for (const auto& name : visibleNames(folder, FolderLink::Followed)) {
        if (!name.ends_with(kDesktopSuffix) || name.size() == kDesktopSuffix.size()) continue;
        const std::string path = appendComponent(folder, name);
        // An entry that is a link is read through it: the link is the user's own entry.
        auto entry = DesktopEntry::readFile(path, FinalLink::Follow);
        if (!entry) continue;
        entries.push_back({path, name.substr(0, name.size() - kDesktopSuffix.size()), std::move(entry).value()});
    }
    return entries;
}

// Whether an entry was written for the AppImage at `path`: its X-AppImage-Path, its TryExec
// or the program its Exec runs (past "env" and a shell's -c) names that very file.
bool entryNamesAppImage(const DesktopEntry& entry, const std::string& path) {
    const auto same = [&path](const std::optional<std::string>& value) {
        return value && !value->empty() && standardizePath(*value) == path;
    };
    return same(entry.string("X-AppImage-Path")) || same(entry.string("TryExec")) || same(entry.execProgram());
}

// An identifier from an integration entry's file name, when it is a reverse-DNS name.
std::optional<std::string> identifierFromEntryStem(std::string_view stem) {
    if (stem.starts_with(kIntegratorPrefix)) {
        const auto dash = stem.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        stem.remove_prefix(dash + 1);
    }
    if (!isFlatpakApplicationId(stem)) return std::nullopt;
    return std::string(stem);
}

// A file name of an image kind that icon themes hold.
bool isIconFileName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string extension = asciiLowercased(name.substr(dot));
    return extension == ".png" || extension == ".svg" || extension == ".svgz" || extension == ".xpm";
}

// Icon files of the name below `folder`, linked folders included (the depth bounds a loop of links).
void collectIcons(const std::string& folder, std::string_view iconName, int depth, std::vector<std::string>& out) {
    for (const auto& name : visibleNames(folder, FolderLink::Followed)) {
        const std::string path = appendComponent(folder, name);
        const auto status = lstatPath(path);
        if (!status) continue;
        if (status->isDirectory() || isLinkToFolder(path, *status)) {
            if (depth > 0) collectIcons(path, iconName, depth - 1, out);
            continue;
        }
        if (!status->isRegularFile() && !status->isSymbolicLink()) continue;
        const auto dot = name.rfind('.');
        if (dot == std::string::npos || std::string_view(name).substr(0, dot) != iconName) continue;
        if (isIconFileName(name)) out.push_back(path);
    }
}

// The icon files an entry names below the user's icon folder: an absolute path there, or a
// theme name looked up in every theme and size.
std::vector<std::string> entryIcons(const DesktopEntry& entry, const std::string& iconsFolder) {
    const auto icon = entry.string("Icon");
    if (!icon || icon->empty() || iconsFolder.empty()) return {};
    std::vector<std::string> found;
    if (icon->front() == '/') {
        const std::string path = standardizePath(*icon);
        const auto status = lstatPath(path);
        if (isStrictlyWithin(path, iconsFolder) && status && !status->isDirectory() && !isLinkToFolder(path, *status)) {
            found.push_back(path);
        }
        return found;
    }
    if (icon->find('/') != std::string::npos || *icon == "." || *icon == "..") return {};
    collectIcons(iconsFolder, *icon, kIconSearchDepth, found);
    return found;
}

// Why a file of an application stays when it goes; nothing when it goes with it. It goes when it
// lies inside the home and every folder on its way down from the home is a real folder: the
// file itself may be a link, which goes as the link, never what it leads to. A file named through
// a linked folder may be anyone's file anywhere.
std::optional<KeptPartReason> keptPartReason(const std::string& home, const std::string& file) {
    if (!isStrictlyWithin(file, home)) return KeptPartReason::OutsideHome;
    const std::string folder = parentPath(file);
    if (folder != home && !isReachedWithoutLinks(home, folder)) return KeptPartReason::ReachedThroughLink;
    return std::nullopt;
}

// Adds a part to what goes with `app` or to what stays, once.
void addPart(const std::string& home, std::string path, LinuxApplication& app) {
    const bool known = std::find(app.components.begin(), app.components.end(), path) != app.components.end() ||
                       std::any_of(app.keptParts.begin(), app.keptParts.end(),
                                   [&path](const LinuxKeptPart& kept) { return kept.path == path; });
    if (known) return;
    if (const auto reason = keptPartReason(home, path)) {
        app.keptParts.push_back({std::move(path), *reason});
    } else {
        app.components.push_back(std::move(path));
    }
}

void addAppImages(const LinuxApplicationFolders& folders, std::vector<LinuxApplication>& out) {
    std::vector<UserDesktopEntry> entries;
    bool entriesRead = false;
    for (const auto& folderText : folders.appImageFolders) {
        const std::string folder = standardizePath(folderText);
        for (const auto& name : visibleNames(folder)) {
            if (!isAppImageFileName(name)) continue;
            const std::string path = appendComponent(folder, name);
            // A regular file, or a link to one: what the link leads to is never opened here.
            const auto target = statFollowingLinks(path);
            if (!target || !target->isRegularFile()) continue;
            if (!entriesRead) {
                entries = readUserDesktopEntries(standardizePath(folders.userDesktopEntries));
                entriesRead = true;
            }
            LinuxApplication app;
            app.kind = LinuxApplicationKind::AppImage;
            app.path = path;
            app.root = folder;
            app.name = appImageDisplayName(name);
            app.lastOpened = accessTime(path);
            // The entries written for this file and the icons they name: each goes with the
            // application or stays with its reason (keptPartReason).
            const std::string home = standardizePath(folders.home);
            for (const auto& entry : entries) {
                if (!entryNamesAppImage(entry.entry, path)) continue;
                addPart(home, entry.path, app);
                if (!app.identifier && !keptPartReason(home, entry.path)) {
                    app.identifier = identifierFromEntryStem(entry.fileStem);
                }
                for (auto& icon : entryIcons(entry.entry, standardizePath(folders.userIcons))) {
                    addPart(home, std::move(icon), app);
                }
            }
            out.push_back(std::move(app));
        }
    }
}

// The Flatpak applications of one installation folder ("<installation>/app").
void addFlatpaks(const std::string& appsFolderText, LinuxApplicationKind kind, std::string_view locale,
                 std::set<std::string>& seenIds, std::vector<LinuxApplication>& out) {
    const std::string appsFolder = standardizePath(appsFolderText);
    for (const auto& id : visibleNames(appsFolder)) {
        if (!isFlatpakApplicationId(id) || seenIds.contains(id)) continue;
        const std::string folder = appendComponent(appsFolder, id);
        if (!isRealFolder(folder)) continue;
        // The deployed version: "current/active" leads (through links Flatpak made) to it.
        const std::string active = folder + "/current/active";
        const auto deployed = statFollowingLinks(active);
        if (!deployed || !deployed->isDirectory()) continue;
        seenIds.insert(id);
        LinuxApplication app;
        app.kind = kind;
        app.path = folder;
        app.root = appsFolder;
        app.identifier = id;
        app.lastOpened = accessTime(active);
        const std::string exported = active + "/export/share/applications/" + id + std::string(kDesktopSuffix);
        if (auto entry = DesktopEntry::readFile(exported)) app.name = entryName(*entry, locale).value_or("");
        if (app.name.empty()) app.name = id;
        out.push_back(std::move(app));
    }
}

void addSystemEntries(const std::vector<std::string>& entryFolders, std::vector<LinuxApplication>& out) {
    for (const auto& folderText : entryFolders) {
        const std::string folder = standardizePath(folderText);
        for (const auto& name : visibleNames(folder)) {
            if (!name.ends_with(kDesktopSuffix) || name.size() == kDesktopSuffix.size()) continue;
            const std::string path = appendComponent(folder, name);
            auto entry = DesktopEntry::readFile(path);
            if (!entry) continue;
            LinuxApplication app;
            app.kind = LinuxApplicationKind::SystemDesktopEntry;
            app.path = path;
            app.root = folder;
            app.identifier = name.substr(0, name.size() - kDesktopSuffix.size());
            app.name = entryName(*entry, {}).value_or(*app.identifier);
            out.push_back(std::move(app));
        }
    }
}

}  // namespace

LinuxApplicationFolders LinuxApplicationFolders::forUser(const UserFolders& folders) {
    LinuxApplicationFolders out;
    out.home = standardizePath(folders.home);
    out.appImageFolders = {appendComponent(out.home, "Applications"), out.home + "/.local/bin"};
    const std::string data = standardizePath(folders.dataHome);
    out.userDesktopEntries = appendComponent(data, "applications");
    out.userIcons = appendComponent(data, "icons");
    out.userFlatpakApplications = data + "/flatpak/app";
    out.systemFlatpakApplications = {"/var/lib/flatpak/app"};
    out.systemDesktopEntries = {"/usr/share/applications", "/usr/local/share/applications"};
    out.flatpakDataContainers = out.home + "/.var/app";
    return out;
}

std::vector<LinuxApplication> discoverLinuxApplications(const LinuxApplicationFolders& folders,
                                                        std::string_view locale) {
    std::vector<LinuxApplication> out;
    addAppImages(folders, out);
    std::set<std::string> seenIds;
    addFlatpaks(folders.userFlatpakApplications, LinuxApplicationKind::Flatpak, locale, seenIds, out);
    for (const auto& system : folders.systemFlatpakApplications) {
        addFlatpaks(system, LinuxApplicationKind::SystemFlatpak, locale, seenIds, out);
    }
    addSystemEntries(folders.systemDesktopEntries, out);
    return out;
}

bool isAppImageFileName(std::string_view fileName) {
    return fileName.size() > kAppImageSuffix.size() &&
           asciiLowercased(fileName.substr(fileName.size() - kAppImageSuffix.size())) == kAppImageSuffix;
}

std::string appImageDisplayName(std::string_view fileName) {
    std::string_view stem = fileName;
    if (isAppImageFileName(stem)) stem.remove_suffix(kAppImageSuffix.size());
    // Cut at the first separator followed by a version or an architecture.
    for (std::size_t i = 1; i < stem.size(); ++i) {
        if (!isNameSeparator(stem[i])) continue;
        const std::string_view rest = stem.substr(i + 1);
        if (isVersionToken(rest) || isArchitectureToken(rest)) {
            std::string_view name = stem.substr(0, i);
            while (!name.empty() && isNameSeparator(name.back())) name.remove_suffix(1);
            const bool hasLetter = std::any_of(name.begin(), name.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
            });
            if (hasLetter) return std::string(name);
        }
    }
    return std::string(stem.empty() ? fileName : stem);
}

LinuxApplicationFileKind linuxApplicationFileKind(std::string_view path) {
    const std::string standard = standardizePath(path);
    const std::string name = lastComponent(standard);
    const std::string parent = parentPath(standard);
    if (isAppImageFileName(name)) return LinuxApplicationFileKind::AppImage;
    if (lastComponent(parent) == "app" && lastComponent(parentPath(parent)) == "flatpak" && isFlatpakApplicationId(name)) {
        return LinuxApplicationFileKind::FlatpakApplication;
    }
    if (name.size() > kDesktopSuffix.size() && name.ends_with(kDesktopSuffix) && lastComponent(parent) == "applications") {
        return LinuxApplicationFileKind::DesktopEntry;
    }
    if (isIconFileName(name)) {
        for (std::string folder = parent; !folder.empty() && folder != "/"; folder = parentPath(folder)) {
            if (lastComponent(folder) == "icons") return LinuxApplicationFileKind::Icon;
        }
    }
    return LinuxApplicationFileKind::Other;
}

bool isFlatpakApplicationId(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    const auto elements = splitNonEmpty(id, ".");
    if (elements.size() < 3) return false;
    std::size_t joined = elements.size() - 1;
    for (const auto element : elements) joined += element.size();
    if (joined != id.size()) return false;  // an empty element ("a..b", ".a", "a.")
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const std::string_view element = elements[e];
        if (element.front() >= '0' && element.front() <= '9') return false;
        if (element.front() == '-') return false;
        const bool last = e + 1 == elements.size();
        for (const char c : element) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            if (!plain && !(last && c == '-')) return false;
        }
    }
    return true;
}

}  // namespace sorvi::platform
