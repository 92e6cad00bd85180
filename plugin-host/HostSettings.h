#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin-kit/PluginSettings.h"

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::pluginhost {

// One plugin's settings in the application's settings store, under "plugin.<id>.<name>".
// Flags, 64-bit integers, doubles and texts are stored as plain values, anything else as bytes
// of the JSON object {"value": …}. A read first moves a value found under the first former
// name that has one to the current name (in one step of the store), then answers the stored
// value, or the default when there is none or it does not decode; a read never rewrites an
// entry it did not use. A value that cannot be encoded is not written. An identifier that is
// not a valid plugin identifier gets no keys at all: its reads give defaults and its writes are
// dropped, so it can never reach another plugin's keys. Main thread (the store itself is
// thread-safe).
class HostSettings final : public pluginkit::PluginSettings {
    Q_OBJECT

public:
    HostSettings(const pluginkit::PluginID& plugin,
                 const std::vector<std::shared_ptr<const pluginkit::PluginSettingDeclaration>>& schema,
                 std::shared_ptr<platform::SettingsStore> defaults, QObject* parent = nullptr);

    // "plugin.<id>."; empty for an identifier that was refused.
    [[nodiscard]] const std::string& prefix() const noexcept { return m_prefix; }
    // Removes every key of this plugin, declared or not (former names and older settings too).
    void removeAll();

protected:
    std::optional<std::any> readAny(const pluginkit::PluginSettingDeclaration& key,
                                    const pluginkit::SettingValueCodec& codec) override;
    void writeAny(const pluginkit::PluginSettingDeclaration& key, std::any value,
                  const pluginkit::SettingValueCodec& codec) override;
    void removeValue(const pluginkit::PluginSettingDeclaration& key) override;

private:
    void moveFormerValue(const pluginkit::PluginSettingDeclaration& key);

    std::shared_ptr<platform::SettingsStore> m_defaults;
    std::string m_prefix;
    std::map<std::string, std::shared_ptr<const pluginkit::PluginSettingDeclaration>> m_declared;
};

}  // namespace sorvi::pluginhost
