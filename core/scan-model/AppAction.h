#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/RawValue.h"

namespace sorvi::scan {

// The feature areas of the product; the raw value is the feature identifier that cleanup
// history events store.
enum class AppFeature {
    Dashboard,
    Clean,
    CategoryCleanup,
    ICloudCleanup,
    Uninstall,
    Optimize,
    Analyze,
    Purge,
    Installer,
    Duplicates,
    StorageHistory,
    Maintenance,
};

template <>
struct RawValueTraits<AppFeature> {
    static constexpr std::string_view typeName = "AppFeature";
    static constexpr std::array<std::string_view, 12> names{
        "dashboard", "clean",     "categoryCleanup", "iCloudCleanup", "uninstall",      "optimize",
        "analyze",   "purge",     "installer",       "duplicates",    "storageHistory", "maintenance"};
};

// The command of a maintenance action with its options. Equal when the case and every carried
// value are equal; values a case does not carry are always at their defaults.
class AppActionKind {
public:
    enum class Case {
        CleanPreview,      // debug
        Clean,             // destination
        UninstallPreview,  // debug
        OptimizePreview,   // debug
        Analyze,           // path, json
        Status,            // json
        PurgePreview,      // debug
        InstallerPreview,  // debug
        TouchID,           // dryRun
        Completion,        // dryRun
        Update,            // nightly, force
        Remove,            // dryRun
        CleanWhitelist,
        Uninstall,
        Optimize,
        OptimizeWhitelist,
        Purge,
        PurgePaths,
        Installer,
        Menu,
        Help,
        Version,
    };

    [[nodiscard]] static AppActionKind cleanPreview(bool debug) { return withDebug(Case::CleanPreview, debug); }
    [[nodiscard]] static AppActionKind clean(CleanupDestination destination);
    [[nodiscard]] static AppActionKind uninstallPreview(bool debug) { return withDebug(Case::UninstallPreview, debug); }
    [[nodiscard]] static AppActionKind optimizePreview(bool debug) { return withDebug(Case::OptimizePreview, debug); }
    [[nodiscard]] static AppActionKind analyze(std::string path, bool json);
    [[nodiscard]] static AppActionKind status(bool json);
    [[nodiscard]] static AppActionKind purgePreview(bool debug) { return withDebug(Case::PurgePreview, debug); }
    [[nodiscard]] static AppActionKind installerPreview(bool debug) { return withDebug(Case::InstallerPreview, debug); }
    [[nodiscard]] static AppActionKind touchID(bool dryRun) { return withDryRun(Case::TouchID, dryRun); }
    [[nodiscard]] static AppActionKind completion(bool dryRun) { return withDryRun(Case::Completion, dryRun); }
    [[nodiscard]] static AppActionKind update(bool nightly, bool force);
    [[nodiscard]] static AppActionKind remove(bool dryRun) { return withDryRun(Case::Remove, dryRun); }
    // A case without values (CleanWhitelist, Uninstall, Optimize, OptimizeWhitelist, Purge,
    // PurgePaths, Installer, Menu, Help, Version).
    [[nodiscard]] static AppActionKind plain(Case kind);

    [[nodiscard]] Case kind() const noexcept { return m_case; }
    [[nodiscard]] bool debug() const noexcept { return m_debug; }
    [[nodiscard]] CleanupDestination destination() const noexcept { return m_destination; }
    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    [[nodiscard]] bool json() const noexcept { return m_json; }
    [[nodiscard]] bool dryRun() const noexcept { return m_dryRun; }
    [[nodiscard]] bool nightly() const noexcept { return m_nightly; }
    [[nodiscard]] bool force() const noexcept { return m_force; }

    friend bool operator==(const AppActionKind&, const AppActionKind&) = default;

private:
    explicit AppActionKind(Case kind) : m_case(kind) {}
    static AppActionKind withDebug(Case kind, bool debug);
    static AppActionKind withDryRun(Case kind, bool dryRun);

    Case m_case;
    bool m_debug = false;
    CleanupDestination m_destination = kDefaultCleanupDestination;
    std::string m_path;
    bool m_json = false;
    bool m_dryRun = false;
    bool m_nightly = false;
    bool m_force = false;
};

// One maintenance action the interface can offer. `title` and `detail` are already in the
// language that was current when the action was made.
struct AppAction {
    std::string id;  // a random UUID, upper-case text: two made actions are never equal
    std::string title;
    std::string detail;
    AppActionKind kind;
    bool isDestructive;
    bool prefersTerminal;

    friend bool operator==(const AppAction&, const AppAction&) = default;
};

// The standard actions. Each maker reads the language from the standard sources (once for the
// title, once for the detail), gives the action a new UUID, and sets isDestructive to !dryRun
// for the makers that take dryRun (false otherwise); prefersTerminal is always false.
// Thread-safe.
struct AppActionFactory {
    AppActionFactory() = delete;

    [[nodiscard]] static AppAction clean(bool dryRun, bool debug, CleanupDestination destination);
    [[nodiscard]] static AppAction cleanWhitelist();
    [[nodiscard]] static AppAction uninstall(bool dryRun, bool debug);
    [[nodiscard]] static AppAction optimize(bool dryRun, bool debug);
    [[nodiscard]] static AppAction optimizeWhitelist();
    // The path is stored with white space and line breaks trimmed from both ends.
    [[nodiscard]] static AppAction analyze(std::string_view path, bool json);
    [[nodiscard]] static AppAction status(bool json);
    [[nodiscard]] static AppAction purge(bool dryRun, bool debug);
    [[nodiscard]] static AppAction purgePaths();
    [[nodiscard]] static AppAction installer(bool dryRun, bool debug);
    [[nodiscard]] static AppAction touchID(bool dryRun);
    [[nodiscard]] static AppAction completion(bool dryRun);
    [[nodiscard]] static AppAction update(bool nightly, bool force);
    [[nodiscard]] static AppAction remove(bool dryRun);
    [[nodiscard]] static AppAction menu();
    [[nodiscard]] static AppAction help();
    [[nodiscard]] static AppAction version();
};

}  // namespace sorvi::scan
