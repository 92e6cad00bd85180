/*
 * Builds lifecycle components and login item states and carries them to and from JSON. The enums
 * travel as text: their numeric values index constant tables, and decoding searches the same
 * tables in reverse. The make functions standardize paths, while the decoders keep stored strings
 * as they are and return an error at the first field that is missing, mistyped or unknown.
 */
#include "core/app-previews/AppLifecycleComponent.h"

#include <utility>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/FileInspector.h"
#include "platform/Json.h"

namespace sorvi::apppreviews {

namespace {

// One row per AppLifecycleKind, found by the enum's numeric value. Rows must therefore stay in the
// enum's declared order: inserting or moving one alone would shift both the stored text and the
// titles of the kinds after it. The raw text is what JSON holds, so changing it makes earlier data
// undecodable, whereas the titles can change freely.
struct LifecycleKindRow {
    std::string_view raw;
    std::string_view zh;
    std::string_view en;
};

// The titles name what each kind is on this platform's desktop: the containers folder is
// Flatpak's per-application data (~/.var/app), the application data folders are the XDG
// configuration and data folders, the saved state is the XDG state folder, and launch agents are
// autostart entries.
constexpr std::array<LifecycleKindRow, 13> kLifecycleKindRows = {{
    {"application", "应用本体", "Application"},
    {"container", "Flatpak 数据", "Flatpak Data"},
    {"groupContainer", "共享数据", "Shared Data"},
    {"cache", "缓存", "Caches"},
    {"applicationSupport", "设置和数据", "Settings and Data"},
    {"preferences", "设置", "Settings"},
    {"logs", "日志", "Logs"},
    {"savedState", "保存的状态", "Saved State"},
    {"webKit", "WebKit 数据", "WebKit Data"},
    {"httpStorage", "HTTP 存储", "HTTP Storage"},
    {"loginItemBundle", "应用内的自启动助手", "Startup Helper Inside the Application"},
    {"launchAgent", "自启动项", "Autostart Entry"},
    {"otherLeftover", "其他残留", "Other Leftover"},
}};

// Indexed by the numeric value of AppLifecycleManagement, under the same ordering rule as the kind
// table.
constexpr std::array<std::string_view, 3> kLifecycleManagementRaw = {"trashWithApp", "disableOnly", "informational"};

platform::Error lifecycleJsonError(std::string message) {
    return platform::Error::make("decode JSON", std::move(message));
}

}  // namespace

// Both the make functions and the classifier go through here, so their paths share one form and
// can be compared as text.
std::string standardizedAppPath(std::string_view path) {
    return scan::absoluteStandardizedPath(path, platform::systemFileInspector());
}

// The index isn't checked, so the value must be a declared enumerator. Text from outside has to
// pass through appLifecycleKindFromRawValue first.
std::string_view rawValue(AppLifecycleKind kind) noexcept {
    return kLifecycleKindRows[static_cast<std::size_t>(kind)].raw;
}

// The position of the matching row becomes the enum value: "cache" is found at index 3 and returns
// the enumerator numbered 3. The match is exact and case-sensitive, so "Cache" gives nullopt.
std::optional<AppLifecycleKind> appLifecycleKindFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kLifecycleKindRows.size(); ++i) {
        if (kLifecycleKindRows[i].raw == text) return static_cast<AppLifecycleKind>(i);
    }
    return std::nullopt;
}

std::string_view titleZH(AppLifecycleKind kind) noexcept { return kLifecycleKindRows[static_cast<std::size_t>(kind)].zh; }
std::string_view titleEN(AppLifecycleKind kind) noexcept { return kLifecycleKindRows[static_cast<std::size_t>(kind)].en; }

std::string title(AppLifecycleKind kind) { return scan::AppLocalization::currentText(titleZH(kind), titleEN(kind)); }

std::string_view rawValue(AppLifecycleManagement management) noexcept {
    return kLifecycleManagementRaw[static_cast<std::size_t>(management)];
}

// Exact match by position, as for kinds: "disableOnly" sits at index 1 and becomes the enumerator
// numbered 1.
std::optional<AppLifecycleManagement> appLifecycleManagementFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kLifecycleManagementRaw.size(); ++i) {
        if (kLifecycleManagementRaw[i] == text) return static_cast<AppLifecycleManagement>(i);
    }
    return std::nullopt;
}

// Takes the management as given rather than deriving it from the kind and the protection flag, so
// the caller must pass a consistent set. keptReason isn't a parameter and keeps its default until
// it is set on the result.
AppLifecycleComponent AppLifecycleComponent::make(AppLifecycleKind kind, std::string_view path, std::int64_t byteCount,
                                                  bool isComplete, bool isSystemProtected,
                                                  AppLifecycleManagement management,
                                                  std::optional<std::string> launchAgentLabel) {
    AppLifecycleComponent component;
    component.path = standardizedAppPath(path);
    // The standardized path doubles as the identity, so two spellings of one path yield the same
    // id. It must be assigned after the path above.
    component.id = component.path;
    component.kind = kind;
    // A negative size counts as zero, so -1 is stored as 0 and can't reduce a sum of sizes.
    component.byteCount = byteCount < 0 ? 0 : byteCount;
    component.isComplete = isComplete;
    component.isSystemProtected = isSystemProtected;
    component.management = management;
    component.launchAgentLabel = std::move(launchAgentLabel);
    return component;
}

AppLoginItemState AppLoginItemState::make(std::string label, std::string_view plistPath, bool isDisabled,
                                          std::optional<std::string_view> disabledArchivePath) {
    AppLoginItemState state;
    state.label = std::move(label);
    state.plistPath = standardizedAppPath(plistPath);
    state.isDisabled = isDisabled;
    // The archive path stays unset when none is given; standardizing happens only for a real
    // value.
    if (disabledArchivePath) state.disabledArchivePath = standardizedAppPath(*disabledArchivePath);
    return state;
}

nlohmann::json toJson(const AppLifecycleComponent& component) {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = component.id;
    // Enums are written as their raw text, so stored data doesn't depend on the numeric order.
    json["kind"] = std::string(rawValue(component.kind));
    json["path"] = component.path;
    json["byteCount"] = component.byteCount;
    json["isComplete"] = component.isComplete;
    json["isSystemProtected"] = component.isSystemProtected;
    json["management"] = std::string(rawValue(component.management));
    platform::json::setOptional(json, "launchAgentLabel", component.launchAgentLabel);
    // The key is left out when there is no reason, which the decoder reads back as an absent
    // value.
    if (component.keptReason) json["keptReason"] = std::string(scan::rawValue(*component.keptReason));
    return json;
}

// Reads each field into its own result first, then checks them in a fixed order, so with several
// bad fields the earliest check decides the error. Nothing is built until every check has passed,
// and a caller never gets a partly filled component.
platform::Result<AppLifecycleComponent> appLifecycleComponentFromJson(const nlohmann::json& json) {
    namespace pj = platform::json;
    if (!json.is_object()) return lifecycleJsonError("a component must be an object");
    auto id = pj::readString(json, "id");
    auto kindText = pj::readString(json, "kind");
    auto path = pj::readString(json, "path");
    auto byteCount = pj::readInt64(json, "byteCount");
    auto isComplete = pj::readBool(json, "isComplete");
    auto isSystemProtected = pj::readBool(json, "isSystemProtected");
    auto managementText = pj::readString(json, "management");
    auto label = pj::readOptionalString(json, "launchAgentLabel");
    auto keptText = pj::readOptionalString(json, "keptReason");
    if (!id) return id.error();
    if (!kindText) return kindText.error();
    if (!path) return path.error();
    if (!byteCount) return byteCount.error();
    if (!isComplete) return isComplete.error();
    if (!isSystemProtected) return isSystemProtected.error();
    if (!managementText) return managementText.error();
    // For the optional fields a result can succeed and still hold no text. This check catches only
    // a failed read; an absent label passes and stays empty.
    if (!label) return label.error();
    if (!keptText) return keptText.error();
    std::optional<platform::KeptPartReason> kept;
    // The first dereference opens the result, the second the optional inside it. An absent reason
    // is accepted, but text that names no known reason is an error rather than being dropped.
    if (*keptText) {
        kept = scan::fromRawValue<platform::KeptPartReason>(**keptText);
        if (!kept) return lifecycleJsonError("unknown kept reason \"" + **keptText + "\"");
    }
    // Unknown enum text fails the whole decode, because falling back to some default kind or
    // management could change how the item is handled.
    const auto kind = appLifecycleKindFromRawValue(*kindText);
    if (!kind) return lifecycleJsonError("unknown kind \"" + *kindText + "\"");
    const auto management = appLifecycleManagementFromRawValue(*managementText);
    if (!management) return lifecycleJsonError("unknown management \"" + *managementText + "\"");
    AppLifecycleComponent component;
    // Moving the values out is sound only because each result was checked above. The id is taken
    // from its own field, not recomputed from the path as make does.
    component.id = std::move(id).value();
    component.kind = *kind;
    component.path = std::move(path).value();
    component.byteCount = *byteCount;
    component.isComplete = *isComplete;
    component.isSystemProtected = *isSystemProtected;
    component.management = *management;
    component.launchAgentLabel = std::move(label).value();
    component.keptReason = kept;
    return component;
}

nlohmann::json toJson(const AppLoginItemState& state) {
    nlohmann::json json = nlohmann::json::object();
    json["label"] = state.label;
    json["plistPath"] = state.plistPath;
    json["isDisabled"] = state.isDisabled;
    platform::json::setOptional(json, "disabledArchivePath", state.disabledArchivePath);
    return json;
}

// Follows the component decoder: read all, check in order, then build. The three required fields
// must be present, while disabledArchivePath may be absent.
platform::Result<AppLoginItemState> appLoginItemStateFromJson(const nlohmann::json& json) {
    namespace pj = platform::json;
    if (!json.is_object()) return lifecycleJsonError("a login item must be an object");
    auto label = pj::readString(json, "label");
    auto plistPath = pj::readString(json, "plistPath");
    auto isDisabled = pj::readBool(json, "isDisabled");
    auto archive = pj::readOptionalString(json, "disabledArchivePath");
    if (!label) return label.error();
    if (!plistPath) return plistPath.error();
    if (!isDisabled) return isDisabled.error();
    if (!archive) return archive.error();
    AppLoginItemState state;
    state.label = std::move(label).value();
    // Stored paths are kept verbatim, without the standardizing that AppLoginItemState::make
    // applies, so decoding doesn't consult the file system.
    state.plistPath = std::move(plistPath).value();
    state.isDisabled = *isDisabled;
    state.disabledArchivePath = std::move(archive).value();
    return state;
}

}  // namespace sorvi::apppreviews
