#include "plugin-host/HostSettings.h"

#include "platform/Settings.h"

namespace sorvi::pluginhost {

HostSettings::HostSettings(const pluginkit::PluginID& plugin,
                           const std::vector<std::shared_ptr<const pluginkit::PluginSettingDeclaration>>& schema,
                           std::shared_ptr<platform::SettingsStore> defaults, QObject* parent)
    : pluginkit::PluginSettings(parent), m_defaults(std::move(defaults)) {
    if (pluginkit::validatePluginId(plugin.rawValue)) m_prefix = "plugin." + plugin.rawValue + ".";
    for (const auto& declaration : schema)
        if (declaration) m_declared.emplace(declaration->name(), declaration);  // the first of a name wins
}

void HostSettings::moveFormerValue(const pluginkit::PluginSettingDeclaration& key) {
    const std::string current = m_prefix + key.name();
    if (m_defaults->value(current)) return;
    // One step of the store: no other writer comes between the read and the move.
    (void)m_defaults->update([&](platform::SettingValue::Dictionary& values) {
        if (values.contains(current)) return;
        for (const auto& former : key.renamedFrom()) {
            auto found = values.find(m_prefix + former);
            if (found == values.end()) continue;
            platform::SettingValue moved = found->second;
            values.erase(found);
            values.insert_or_assign(current, std::move(moved));
            return;
        }
    });
}

std::optional<std::any> HostSettings::readAny(const pluginkit::PluginSettingDeclaration& key,
                                              const pluginkit::SettingValueCodec& codec) {
    if (m_prefix.empty() || key.name().empty()) return std::nullopt;
    moveFormerValue(key);
    const auto stored = m_defaults->value(m_prefix + key.name());
    if (!stored || !codec.decode) return std::nullopt;
    return codec.decode(*stored);
}

void HostSettings::writeAny(const pluginkit::PluginSettingDeclaration& key, std::any value,
                            const pluginkit::SettingValueCodec& codec) {
    if (m_prefix.empty() || key.name().empty() || !codec.encode) return;
    auto encoded = codec.encode(value);
    if (!encoded) return;
    (void)m_defaults->setValue(m_prefix + key.name(), std::move(*encoded));
}

void HostSettings::removeValue(const pluginkit::PluginSettingDeclaration& key) {
    if (m_prefix.empty() || key.name().empty()) return;
    (void)m_defaults->remove(m_prefix + key.name());
}

void HostSettings::removeAll() {
    if (m_prefix.empty()) return;
    (void)m_defaults->update([this](platform::SettingValue::Dictionary& values) {
        std::erase_if(values, [this](const auto& entry) { return entry.first.starts_with(m_prefix); });
    });
}

}  // namespace sorvi::pluginhost
