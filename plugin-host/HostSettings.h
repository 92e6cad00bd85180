#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin-kit/PluginSettings.h"

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::pluginhost {

// One plugin's settings in the application's settings store. A setting lives under
// "plugin.<id>.<name>" when neither the identifier nor the name holds a dot (every built-in
// plugin's settings), else under "plugin:<id>:<name>": identifiers never hold a colon, so the
// first colon after "plugin:" ends the identifier and no plugin's key is ever another's. A
// value that an earlier release stored for a dotted identifier under "plugin.<id>.<name>"
// (a name without a dot, the one split of such a key that names no other plugin's setting) is
// read and moved to the current key like a value of a former name; a dotted name's older key
// could belong to two plugins and is left alone.
// Flags, 64-bit integers, doubles and texts are stored as plain values, anything else as bytes
// of the JSON object {"value": …}. A read first moves a value found under the first former
// name that has one to the current name (in one step of the store), then answers the stored
// value, or the default when there is none or it does not decode; a read never rewrites an
// entry it did not use, and a store that refuses the move still answers the former name's
// value. A value that cannot be encoded is not written. A write or a reset the store refuses
// changes nothing and gives the store's error, which PluginSettings tells through
// `writeRefused` (the application shows it with the cause). An identifier that is
// not a valid plugin identifier gets no keys at all: its reads give defaults and its writes are
// dropped, so it can never reach another plugin's keys. Reads and writes are safe from any
// thread: the store is, and this object only reads its own members after construction.
class HostSettings final : public pluginkit::PluginSettings {
    Q_OBJECT

public:
    HostSettings(const pluginkit::PluginID& plugin,
                 const std::vector<std::shared_ptr<const pluginkit::PluginSettingDeclaration>>& schema,
                 std::shared_ptr<platform::SettingsStore> defaults, QObject* parent = nullptr);

    // The key under which the setting `name` lives now; empty for an identifier that was
    // refused or an empty name.
    [[nodiscard]] std::string storageKey(std::string_view name) const;
    // Removes every key of this plugin, declared or not (former names and older settings too),
    // and never a key that could be another plugin's, in one step of the store; the store's error
    // when it could not write (every value stays then).
    [[nodiscard]] platform::Status removeAll();
    // The application's settings store these settings live in.
    [[nodiscard]] const std::shared_ptr<platform::SettingsStore>& store() const noexcept { return m_defaults; }

protected:
    std::optional<std::any> readAny(const pluginkit::PluginSettingDeclaration& key,
                                    const pluginkit::SettingValueCodec& codec) override;
    [[nodiscard]] platform::Status writeAny(const pluginkit::PluginSettingDeclaration& key, std::any value,
                                            const pluginkit::SettingValueCodec& codec) override;
    [[nodiscard]] platform::Status removeValue(const pluginkit::PluginSettingDeclaration& key) override;

private:
    // Moves a value of a former name to the current key; the store's error when it refused.
    [[nodiscard]] platform::Status moveFormerValue(const pluginkit::PluginSettingDeclaration& key);
    [[nodiscard]] std::optional<platform::SettingValue> storedUnder(const std::vector<std::string>& keys) const;
    // The keys to look for a value of `name` in, current form first, then the older form of a
    // dotted identifier when it is this plugin's alone.
    [[nodiscard]] std::vector<std::string> keysOf(std::string_view name) const;

    std::shared_ptr<platform::SettingsStore> m_defaults;
    std::string m_plugin;  // empty for an identifier that was refused
    std::map<std::string, std::shared_ptr<const pluginkit::PluginSettingDeclaration>> m_declared;
};

}  // namespace sorvi::pluginhost
