#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/scan-model/RawValue.h"
#include "platform/KeptPartReason.h"
#include "platform/Result.h"

namespace sorvi::scan {

template <>
struct RawValueTraits<platform::KeptPartReason> {
    static constexpr std::string_view typeName = "KeptPartReason";
    static constexpr std::array<std::string_view, 2> names{"outsideHome", "reachedThroughLink"};
};

}  // namespace sorvi::scan

namespace sorvi::apppreviews {

// The standardized absolute form of a path in which the uninstall components store and compare
// paths: "." and ".." resolved, no trailing slash, links left as they are, a relative path
// taken against the current folder. "" for an empty path or one holding a NUL byte.
[[nodiscard]] std::string standardizedAppPath(std::string_view path);

// What an item that belongs to an application is.
enum class AppLifecycleKind {
    Application,
    Container,
    GroupContainer,
    Cache,
    ApplicationSupport,
    Preferences,
    Logs,
    SavedState,
    WebKit,
    HttpStorage,
    LoginItemBundle,
    LaunchAgent,
    OtherLeftover,
};

inline constexpr std::array<AppLifecycleKind, 13> kAllAppLifecycleKinds = {
    AppLifecycleKind::Application,  AppLifecycleKind::Container,       AppLifecycleKind::GroupContainer,
    AppLifecycleKind::Cache,        AppLifecycleKind::ApplicationSupport, AppLifecycleKind::Preferences,
    AppLifecycleKind::Logs,         AppLifecycleKind::SavedState,      AppLifecycleKind::WebKit,
    AppLifecycleKind::HttpStorage,  AppLifecycleKind::LoginItemBundle, AppLifecycleKind::LaunchAgent,
    AppLifecycleKind::OtherLeftover};

// "application", "groupContainer", … (also the kind's id); case-sensitive both ways.
[[nodiscard]] std::string_view rawValue(AppLifecycleKind kind) noexcept;
[[nodiscard]] std::optional<AppLifecycleKind> appLifecycleKindFromRawValue(std::string_view text) noexcept;
[[nodiscard]] std::string_view titleZH(AppLifecycleKind kind) noexcept;
[[nodiscard]] std::string_view titleEN(AppLifecycleKind kind) noexcept;
// The title in the interface language, read afresh from the standard language sources.
[[nodiscard]] std::string title(AppLifecycleKind kind);

// How an item is handled when its application is removed.
enum class AppLifecycleManagement { TrashWithApp, DisableOnly, Informational };

[[nodiscard]] std::string_view rawValue(AppLifecycleManagement management) noexcept;
[[nodiscard]] std::optional<AppLifecycleManagement> appLifecycleManagementFromRawValue(std::string_view text) noexcept;

// One item of an application. make() standardizes the path (id = path) and raises a negative
// byte count to 0; values decoded from JSON keep every field as stored.
struct AppLifecycleComponent {
    std::string id;
    AppLifecycleKind kind = AppLifecycleKind::OtherLeftover;
    std::string path;
    std::int64_t byteCount = 0;
    bool isComplete = true;
    bool isSystemProtected = false;
    AppLifecycleManagement management = AppLifecycleManagement::TrashWithApp;
    std::optional<std::string> launchAgentLabel;
    // Set for a file of the application that stays when it goes (management informational).
    std::optional<platform::KeptPartReason> keptReason;

    [[nodiscard]] static AppLifecycleComponent make(AppLifecycleKind kind, std::string_view path,
                                                    std::int64_t byteCount, bool isComplete, bool isSystemProtected,
                                                    AppLifecycleManagement management,
                                                    std::optional<std::string> launchAgentLabel = std::nullopt);

    friend bool operator==(const AppLifecycleComponent&, const AppLifecycleComponent&) = default;
};

// One launch agent of the user, enabled (its file lies in the agents folder) or disabled (its
// file lies in the archive). make() standardizes both paths.
struct AppLoginItemState {
    std::string label;
    std::string plistPath;  // where the agent lies when enabled
    bool isDisabled = false;
    std::optional<std::string> disabledArchivePath;

    [[nodiscard]] static AppLoginItemState make(std::string label, std::string_view plistPath, bool isDisabled,
                                                std::optional<std::string_view> disabledArchivePath = std::nullopt);

    friend bool operator==(const AppLoginItemState&, const AppLoginItemState&) = default;
};

// JSON objects with the keys "id", "kind", "path", "byteCount", "isComplete",
// "isSystemProtected", "management", "launchAgentLabel", "keptReason" and "label", "plistPath", "isDisabled",
// "disabledArchivePath"; absent optionals are left out. Decoding fails on a missing or
// mistyped member or an unknown raw value.
[[nodiscard]] nlohmann::json toJson(const AppLifecycleComponent& component);
[[nodiscard]] platform::Result<AppLifecycleComponent> appLifecycleComponentFromJson(const nlohmann::json& json);
[[nodiscard]] nlohmann::json toJson(const AppLoginItemState& state);
[[nodiscard]] platform::Result<AppLoginItemState> appLoginItemStateFromJson(const nlohmann::json& json);

}  // namespace sorvi::apppreviews
