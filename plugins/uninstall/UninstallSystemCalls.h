#pragma once

#include <string>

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

}  // namespace sorvi::uninstall
