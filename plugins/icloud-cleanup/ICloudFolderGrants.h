#pragma once

#include <optional>
#include <string>
#include <variant>

namespace sorvi::icloudcleanup {

// Why a folder was not allowed.
struct ICloudGrantRefusal {
    enum class Case {
        OutsideICloudDrive,  // not iCloud Drive nor a folder inside it
        NotSaved,            // the grant could not be stored; `message` says why
    };
    Case kind = Case::OutsideICloudDrive;
    std::string message;

    friend bool operator==(const ICloudGrantRefusal&, const ICloudGrantRefusal&) = default;
};

// The allowed folder as stored: its real path, links resolved.
using ICloudGrantResult = std::variant<std::string, ICloudGrantRefusal>;

// Keeps the user's grant of one iCloud Drive folder across launches, where the host's iCloud
// removal route reads it. The host provides it (the feature's host part); the plugin never
// touches the file system or the application's settings itself. Its answers read the disk, so
// the page asks it off the window's thread: safe from any thread, one call at a time per caller.
class ICloudFolderGrants {
public:
    virtual ~ICloudFolderGrants() = default;

    // iCloud Drive's own folder when something exists there; nothing on a machine without it.
    [[nodiscard]] virtual std::optional<std::string> driveFolder() const = 0;
    // The allowed folder while its grant still holds (the very folder chosen, still inside
    // iCloud Drive); nothing otherwise.
    [[nodiscard]] virtual std::optional<std::string> resolve() const = 0;
    // Checks the folder against the iCloud Drive location rule (links resolved) and stores it
    // in place of the earlier grant. A refused folder leaves the earlier grant as it was.
    [[nodiscard]] virtual ICloudGrantResult authorize(const std::string& folder) = 0;
    // Forgets the grant; the cause when it could not (the grant then still holds).
    [[nodiscard]] virtual std::optional<std::string> clear() = 0;
};

}  // namespace sorvi::icloudcleanup
