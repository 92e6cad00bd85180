#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeptPartReason.h"
#include "platform/Paths.h"

namespace sorvi::platform {

// Where one user's self-installed applications and their owners live on a Linux desktop.
// `forUser` fills the standard places; tests point every field at a temporary folder.
struct LinuxApplicationFolders {
    std::string home;
    // AppImages the user keeps: directly in ~/Applications (the AppImage convention) and ~/.local/bin.
    std::vector<std::string> appImageFolders;
    // Desktop entries the user's own integration wrote ($XDG_DATA_HOME/applications) and icons.
    std::string userDesktopEntries;
    std::string userIcons;
    // Per-user Flatpak applications ($XDG_DATA_HOME/flatpak/app).
    std::string userFlatpakApplications;
    // System-wide owners, never listed.
    std::vector<std::string> systemFlatpakApplications;
    std::vector<std::string> systemDesktopEntries;
    // Flatpak's per-application data folders (~/.var/app).
    std::string flatpakDataContainers;

    [[nodiscard]] static LinuxApplicationFolders forUser(const UserFolders& folders);
};

enum class LinuxApplicationKind {
    AppImage,            // listed; removed by moving the file to the Trash
    Flatpak,             // listed; removed with `flatpak uninstall --user`
    SystemFlatpak,       // owner only
    SystemDesktopEntry,  // owner only
};

// A file that belongs to an application but stays when it goes, with the reason.
struct LinuxKeptPart {
    std::string path;
    KeptPartReason reason = KeptPartReason::ReachedThroughLink;

    friend bool operator==(const LinuxKeptPart&, const LinuxKeptPart&) = default;
};

// One application found on the desktop.
struct LinuxApplication {
    LinuxApplicationKind kind = LinuxApplicationKind::AppImage;
    // What stands for the application: the AppImage file as listed (a link stays a link), the
    // Flatpak's folder "<apps>/<id>", or the system desktop entry.
    std::string path;
    std::string root;  // the folder it was found in
    std::string name;
    std::optional<std::string> identifier;
    // Files that belong to the application and go with it: an AppImage's integration desktop
    // entry and the icons that entry names below the user's icon folder, each inside the home and
    // reached from it without a link (one that is itself a link goes as the link).
    std::vector<std::string> components;
    // The files of the same kinds that stay, each with its reason: outside the home, or behind a
    // linked folder (an applications or icon folder that is a link to another place).
    std::vector<LinuxKeptPart> keptParts;
    std::optional<std::chrono::system_clock::time_point> lastOpened;

    [[nodiscard]] bool isListed() const noexcept {
        return kind == LinuxApplicationKind::AppImage || kind == LinuxApplicationKind::Flatpak;
    }
};

// Everything in `folders`, in this order: AppImages (folder by folder, names in byte order),
// per-user Flatpaks, system Flatpaks whose id no per-user one has, system desktop entries.
// Names come localised for `locale` ("zh_CN"; empty: untranslated). Folders that cannot be
// read contribute nothing; nothing is written; symbolic links are never followed into folders.
[[nodiscard]] std::vector<LinuxApplication> discoverLinuxApplications(const LinuxApplicationFolders& folders,
                                                                      std::string_view locale);

// An AppImage's display name from its file name: the ".AppImage" suffix (any case) and the
// version and architecture that follow the name removed ("Krita-5.2.2-x86_64.appimage" -> "Krita").
[[nodiscard]] std::string appImageDisplayName(std::string_view fileName);

// True for a name ending in ".AppImage" in any case, with something before it.
[[nodiscard]] bool isAppImageFileName(std::string_view fileName);

// What a file of a Linux desktop application is, read from its path alone (nothing on disk is
// looked at): an AppImage (its file name), a Flatpak's application folder
// ("<…>/flatpak/app/<id>"), a desktop entry ("<…>/applications/<name>.desktop"), an icon (an
// image file of a kind icon themes hold, somewhere below a folder named "icons"), or none of them.
enum class LinuxApplicationFileKind { AppImage, FlatpakApplication, DesktopEntry, Icon, Other };
[[nodiscard]] LinuxApplicationFileKind linuxApplicationFileKind(std::string_view path);

// Flatpak's application id grammar: at most 255 bytes; at least three dot-separated elements;
// each element non-empty, of ASCII letters, digits, '_' and (in the last element only) '-',
// never beginning with a digit. So no '/', no "..", no leading '-', nothing a command could
// take for an option or a path.
[[nodiscard]] bool isFlatpakApplicationId(std::string_view id);

}  // namespace sorvi::platform
