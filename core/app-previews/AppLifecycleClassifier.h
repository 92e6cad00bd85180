#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app-previews/AppLifecycleComponent.h"

namespace sorvi::apppreviews {

class UninstallHomeLayout;

// Kinds from paths, the system-application test and the handling of a kind. Pure functions.
struct AppLifecycleClassifier {
    AppLifecycleClassifier() = delete;

    // The kind of a leftover by the Library folder it lies in (the folder itself included):
    // Containers, Group Containers, Caches, Application Support, Preferences, Logs, Saved
    // Application State, WebKit, HTTPStorages, LaunchAgents, as the layout locates them; the
    // path is standardized first and compared by components. When one located folder lies
    // inside another (Linux keeps autostart entries inside the preferences folder), the
    // innermost decides. Anything else is otherLeftover.
    [[nodiscard]] static AppLifecycleKind kind(std::string_view leftoverPath, const UninstallHomeLayout& layout);

    // Below /System/, /Library/Apple/ or /Library/Developer/, or a bundle identifier that
    // begins with "com.apple.".
    [[nodiscard]] static bool isSystemApp(std::string_view path, const std::optional<std::string>& bundleID);

    // informational for a system-protected item; otherwise loginItemBundle -> informational,
    // launchAgent -> disableOnly, every other kind -> trashWithApp.
    [[nodiscard]] static AppLifecycleManagement management(AppLifecycleKind kind, bool isSystemProtected);
};

}  // namespace sorvi::apppreviews
