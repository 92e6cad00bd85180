#pragma once

#include <QMetaType>
#include <QObject>
#include <QUrl>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "platform/Result.h"

namespace sorvi::pluginkit {

using scan::LocalizedText;

// A plugin's stable identifier. Any string can be held (the contract lets a literal stand
// anywhere), but an identifier becomes a folder name and a settings key prefix only after
// validatePluginId accepted it.
struct PluginID {
    std::string rawValue;

    PluginID() = default;
    PluginID(std::string raw) : rawValue(std::move(raw)) {}  // NOLINT: implicit like a literal
    PluginID(const char* raw) : rawValue(raw) {}             // NOLINT

    [[nodiscard]] const std::string& description() const noexcept { return rawValue; }
    friend bool operator==(const PluginID&, const PluginID&) = default;
    friend auto operator<=>(const PluginID&, const PluginID&) = default;
};

// Refuses an identifier that is empty, longer than 128 bytes, is "." or "..", or holds any
// byte outside ASCII letters, digits, '.', '-' and '_' (so no '/', no NUL, no spaces): such a
// string must never become a folder name or a key prefix.
[[nodiscard]] platform::Status validatePluginId(std::string_view raw);

enum class PluginCategory { Clean, Analyze, Apps, Media, Developer };
inline constexpr std::array<PluginCategory, 5> kAllPluginCategories{
    PluginCategory::Clean, PluginCategory::Analyze, PluginCategory::Apps, PluginCategory::Media,
    PluginCategory::Developer};
[[nodiscard]] std::string_view rawValue(PluginCategory category) noexcept;
// Exact, case-sensitive; anything else gives nothing.
[[nodiscard]] std::optional<PluginCategory> pluginCategoryFromRaw(std::string_view raw) noexcept;

// The kinds of change a plugin may declare; the checked services of its context enforce them.
enum class PluginChange {
    MovesToTrash,
    DeletesPermanently,
    WritesNewFiles,
    ReplacesFiles,
    ModifiesSystemConfiguration,
    RunsSystemCommands,
    MovesPhotosToRecentlyDeleted,
};
inline constexpr std::array<PluginChange, 7> kAllPluginChanges{
    PluginChange::MovesToTrash,         PluginChange::DeletesPermanently,
    PluginChange::WritesNewFiles,       PluginChange::ReplacesFiles,
    PluginChange::ModifiesSystemConfiguration, PluginChange::RunsSystemCommands,
    PluginChange::MovesPhotosToRecentlyDeleted};
[[nodiscard]] std::string_view rawValue(PluginChange change) noexcept;
[[nodiscard]] std::optional<PluginChange> pluginChangeFromRaw(std::string_view raw) noexcept;

// The key of the shortcut that opens a plugin's page. The application binds it with Ctrl
// (the Command key of other systems).
struct PluginShortcut {
    std::string key;  // one grapheme, UTF-8

    explicit PluginShortcut(std::string k) : key(std::move(k)) {}
    // "Ctrl+<key>", the portable text form QKeySequence accepts.
    [[nodiscard]] QString keySequence() const;
    friend bool operator==(const PluginShortcut&, const PluginShortcut&) = default;
};

struct PluginDisclosure {
    std::vector<LocalizedText> reads;
    std::set<PluginChange> changes;
    std::optional<LocalizedText> background;
    std::optional<LocalizedText> storedData;
    std::optional<LocalizedText> network;

    friend bool operator==(const PluginDisclosure&, const PluginDisclosure&) = default;
};

// A declared setting as the metadata's schema lists it.
class PluginSettingDeclaration {
public:
    virtual ~PluginSettingDeclaration() = default;
    [[nodiscard]] virtual const std::string& name() const = 0;
    [[nodiscard]] virtual const std::vector<std::string>& renamedFrom() const = 0;
};

struct PluginMetadata {
    PluginID id;
    LocalizedText name;
    LocalizedText summary;
    std::string icon;
    PluginCategory category = PluginCategory::Clean;
    bool recommended = false;
    std::optional<PluginShortcut> shortcut;
    bool hasPage = false;
    std::vector<std::shared_ptr<const PluginSettingDeclaration>> settingsSchema;
    PluginDisclosure disclosure;
};

struct PluginAction {
    LocalizedText title;
    std::string systemImage;
    bool isEnabled = true;
    std::function<void()> perform;  // runs on the main thread
};

// The refusal of a change the plugin did not declare.
struct UndeclaredChangeError {
    PluginID plugin;
    PluginChange change = PluginChange::MovesToTrash;

    // English only: "Plugin <id> did not declare <change> in its disclosure."
    [[nodiscard]] std::string errorDescription() const;
    friend bool operator==(const UndeclaredChangeError&, const UndeclaredChangeError&) = default;
};

// A plugin's page: a QML component and the QObject model it binds to. Two-way edits are an
// input property on the model plus a request signal the model handles.
struct PluginPage {
    QUrl component;
    QObject* model = nullptr;  // owned by the plugin instance
};

// A running plugin as the host sees it. Called on the main thread only.
class PluginInstance {
public:
    virtual ~PluginInstance() = default;
    [[nodiscard]] virtual PluginPage makeView() = 0;
    [[nodiscard]] virtual std::optional<PluginPage> makeSettingsSection() { return std::nullopt; }
    [[nodiscard]] virtual std::optional<PluginAction> primaryAction() const { return std::nullopt; }
    virtual void start() {}
    virtual void stop() {}
    // Deletes what the plugin keeps when it is removed with its data. Answers what could not be
    // deleted, in the interface language, so the host can say so; nothing when all of it went.
    virtual std::optional<std::string> deleteStoredData() { return std::nullopt; }
    virtual void open(const std::string& /*route*/) {}
};

}  // namespace sorvi::pluginkit

template <>
struct std::hash<sorvi::pluginkit::PluginID> {
    std::size_t operator()(const sorvi::pluginkit::PluginID& id) const noexcept {
        return std::hash<std::string>{}(id.rawValue);
    }
};
