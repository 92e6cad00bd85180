/*
 * Judges an application and what it leaves behind from paths, identifiers and kinds alone. The
 * functions share no state and don't call one another, so a caller carries a kind from kind() to
 * management() itself. Both path tests standardize their input first, which makes differently
 * spelled forms of one path compare alike.
 */
#include "core/app-previews/AppLifecycleClassifier.h"

#include <array>
#include <utility>

#include "core/app-previews/UninstallHomeLayout.h"
#include "platform/Paths.h"

namespace sorvi::apppreviews {

namespace {

// The strings are keys for layout.locate, not paths to compare directly. Row order matters only
// when two kinds locate the same folder: the earlier row then wins.
constexpr std::array<std::pair<std::string_view, AppLifecycleKind>, 10> kClassifiedLibraryFolders = {{
    {"Library/Containers", AppLifecycleKind::Container},
    {"Library/Group Containers", AppLifecycleKind::GroupContainer},
    {"Library/Caches", AppLifecycleKind::Cache},
    {"Library/Application Support", AppLifecycleKind::ApplicationSupport},
    {"Library/Preferences", AppLifecycleKind::Preferences},
    {"Library/Logs", AppLifecycleKind::Logs},
    {"Library/Saved Application State", AppLifecycleKind::SavedState},
    {"Library/WebKit", AppLifecycleKind::WebKit},
    {"Library/HTTPStorages", AppLifecycleKind::HttpStorage},
    {"Library/LaunchAgents", AppLifecycleKind::LaunchAgent},
}};

}  // namespace

AppLifecycleKind AppLifecycleClassifier::kind(std::string_view leftoverPath, const UninstallHomeLayout& layout) {
    const std::string path = standardizedAppPath(leftoverPath);
    if (path.empty()) return AppLifecycleKind::OtherLeftover;
    AppLifecycleKind best = AppLifecycleKind::OtherLeftover;
    std::size_t bestLength = 0;
    for (const auto& [designed, kind] : kClassifiedLibraryFolders) {
        for (const auto& folder : layout.locate(designed)) {
            // Folders that contain the same path are nested, so the longest is the innermost. With
            // /h/.config (10 characters) and /h/.config/autostart (20) both matching, the second
            // replaces the first, and in the reverse order 10 <= 20 skips the outer one.
            if (!platform::isWithin(path, folder) || folder.size() <= bestLength) continue;
            best = kind;
            bestLength = folder.size();
        }
    }
    return best;
}

bool AppLifecycleClassifier::isSystemApp(std::string_view path, const std::optional<std::string>& bundleID) {
    const std::string standardized = standardizedAppPath(path);
    for (const std::string_view prefix : {"/System/", "/Library/Apple/", "/Library/Developer/"}) {
        // The trailing slash in each prefix keeps siblings such as /Systemic/A.app from matching.
        if (standardized.starts_with(prefix)) return true;
    }
    // Without a bundle identifier only the path can make this true.
    return bundleID && bundleID->starts_with("com.apple.");
}

AppLifecycleManagement AppLifecycleClassifier::management(AppLifecycleKind kind, bool isSystemProtected) {
    // Protection outranks the kind, so a protected launch agent is Informational, not DisableOnly.
    if (isSystemProtected) return AppLifecycleManagement::Informational;
    switch (kind) {
    case AppLifecycleKind::LoginItemBundle: return AppLifecycleManagement::Informational;
    case AppLifecycleKind::LaunchAgent: return AppLifecycleManagement::DisableOnly;
    default: return AppLifecycleManagement::TrashWithApp;
    }
}

}  // namespace sorvi::apppreviews
