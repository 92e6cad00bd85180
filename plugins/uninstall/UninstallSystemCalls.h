#pragma once

#include <string>
#include <vector>

#include "core/app-previews/AppLifecycleComponent.h"
#include "plugin-kit/SystemOperation.h"

namespace sorvi::uninstall {

// The state of a login item, the answer of both operations.
using apppreviews::AppLoginItemState;

// The system operations Uninstall registers with the host: its login items (autostart entries
// here) disabled into the archive and restored from it. Both answer with the item's new
// AppLoginItemState; the launch-agent manager's errors pass through with their message, domain
// kLoginItemDomain and the error's kind as code.
struct LoginItemCall {
    std::string label;
    std::string path;  // the entry to disable, or the archived entry to restore
};

inline constexpr const char* kDisableLoginItem = "uninstall.disableLoginItem";
inline constexpr const char* kRestoreLoginItem = "uninstall.restoreLoginItem";
inline constexpr const char* kLoginItemDomain = "sorvi.loginItems";

[[nodiscard]] inline pluginkit::SystemOperationCall loginItemCall(const char* operation, std::string label,
                                                                  std::string path) {
    return {operation, pluginkit::PluginChange::ModifiesSystemConfiguration,
            pluginkit::SystemOperationValue::of(LoginItemCall{std::move(label), std::move(path)})};
}

// The payload of an uninstall's trash request (its route, UninstallPlugin::removalRoute): each
// application with the parts that go with it (its leftovers and own files). The route removes
// the applications first, each the way it is installed (a Flatpak with Flatpak's uninstall, an
// AppImage link as the link itself, anything else guarded into the Trash), and an
// application's parts only once the application itself is gone. Requested paths that belong to
// no application (orphan leftovers) go with the parts.
struct UninstallRemoval {
    struct App {
        std::string path;
        std::vector<std::string> parts;
    };
    std::vector<App> apps;
};

// The reasons the route gives, in English; the page shows them in the user's language.
inline constexpr const char* kReasonFlatpakMissing = "Flatpak is not installed";
inline constexpr const char* kReasonFlatpakTimedOut = "Flatpak did not finish in time";
inline constexpr const char* kReasonFlatpakNotInstalled =
    "Flatpak no longer has this app installed; it may have been uninstalled already";
inline constexpr const char* kReasonFlatpakNotPermitted =
    "Flatpak was not permitted to uninstall it: this account cannot change that installation";
inline constexpr const char* kReasonFlatpakRunning = "The app is running; quit it and try again";
// Followed by Flatpak's own message, for a failure none of the reasons above names.
inline constexpr const char* kReasonFlatpakFailedPrefix = "Flatpak could not uninstall it: ";
inline constexpr const char* kReasonAppStayed = "Kept: the application itself was not uninstalled";

}  // namespace sorvi::uninstall
