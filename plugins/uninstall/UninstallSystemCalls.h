#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/AppLifecycleComponent.h"
#include "core/scan-model/ReceiptReason.h"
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

// The reasons the route gives, in English, each a receipt reason of its own (scan::ReceiptReason,
// which holds their Chinese): every page and banner that shows a receipt shows them in the
// user's language.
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
inline constexpr const char* kReasonFlatpakPart = "part of a Flatpak installation, not an application";

namespace reasoncheck {
constexpr bool stores(const char* text, scan::ReceiptReason code) {
    return std::string_view(text) == scan::ReceiptReasons::english(code);
}
static_assert(stores(kReasonFlatpakMissing, scan::ReceiptReason::FlatpakMissing));
static_assert(stores(kReasonFlatpakTimedOut, scan::ReceiptReason::FlatpakTimedOut));
static_assert(stores(kReasonFlatpakNotInstalled, scan::ReceiptReason::FlatpakNotInstalled));
static_assert(stores(kReasonFlatpakNotPermitted, scan::ReceiptReason::FlatpakNotPermitted));
static_assert(stores(kReasonFlatpakRunning, scan::ReceiptReason::FlatpakRunning));
static_assert(stores(kReasonAppStayed, scan::ReceiptReason::AppStayed));
static_assert(stores(kReasonFlatpakPart, scan::ReceiptReason::FlatpakPart));
// The lead of a failure Flatpak itself explains, before ": ".
static_assert(std::string_view(kReasonFlatpakFailedPrefix).starts_with(
                  scan::ReceiptReasons::english(scan::ReceiptReason::FlatpakFailed)) &&
              std::string_view(kReasonFlatpakFailedPrefix).substr(
                  scan::ReceiptReasons::english(scan::ReceiptReason::FlatpakFailed).size()) == ": ");
}  // namespace reasoncheck

}  // namespace sorvi::uninstall
