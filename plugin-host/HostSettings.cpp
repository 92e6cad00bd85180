#include "plugin-host/HostSettings.h"

#include "platform/Settings.h"

namespace sorvi::pluginhost {

namespace {

bool hasDot(std::string_view text) { return text.find('.') != std::string_view::npos; }

// The form every key took before dotted identifiers had their own, and built-in plugins' keys
// still take.
std::string dottedSettingKey(std::string_view plugin, std::string_view name) {
    std::string key = "plugin.";
    key.append(plugin).append(".").append(name);
    return key;
}

std::string colonSettingKey(std::string_view plugin, std::string_view name) {
    std::string key = "plugin:";
    key.append(plugin).append(":").append(name);
    return key;
}

}  // namespace

HostSettings::HostSettings(const pluginkit::PluginID& plugin,
                           const std::vector<std::shared_ptr<const pluginkit::PluginSettingDeclaration>>& schema,
                           std::shared_ptr<platform::SettingsStore> defaults, QObject* parent)
    : pluginkit::PluginSettings(parent), m_defaults(std::move(defaults)) {
    if (pluginkit::validatePluginId(plugin.rawValue)) m_plugin = plugin.rawValue;
    for (const auto& declaration : schema)
        if (declaration) m_declared.emplace(declaration->name(), declaration);  // the first of a name wins
}

std::string HostSettings::storageKey(std::string_view name) const {
    if (m_plugin.empty() || name.empty()) return {};
    if (!hasDot(m_plugin) && !hasDot(name)) return dottedSettingKey(m_plugin, name);
    return colonSettingKey(m_plugin, name);
}

std::vector<std::string> HostSettings::keysOf(std::string_view name) const {
    std::vector<std::string> keys;
    if (m_plugin.empty() || name.empty()) return keys;
    keys.push_back(storageKey(name));
    // "plugin.a.b.c" was written by plugin "a.b" for "c" or by plugin "a" for "b.c": only the
    // split with a dotless name is unambiguous.
    if (hasDot(m_plugin) && !hasDot(name)) keys.push_back(dottedSettingKey(m_plugin, name));
    return keys;
}

platform::Status HostSettings::moveFormerValue(const pluginkit::PluginSettingDeclaration& key) {
    const std::string current = storageKey(key.name());
    if (m_defaults->value(current)) return {};
    std::vector<std::string> candidates = keysOf(key.name());
    candidates.erase(candidates.begin());  // the current key itself
    for (const auto& former : key.renamedFrom()) {
        for (auto& formerKey : keysOf(former)) candidates.push_back(std::move(formerKey));
    }
    if (candidates.empty()) return {};
    // One step of the store: no other writer comes between the read and the move.
    return m_defaults->update([&](platform::SettingValue::Dictionary& values) {
        if (values.contains(current)) return;
        for (const auto& candidate : candidates) {
            auto found = values.find(candidate);
            if (found == values.end()) continue;
            platform::SettingValue moved = found->second;
            values.erase(found);
            values.insert_or_assign(current, std::move(moved));
            return;
        }
    });
}

// The value under the first key of `keys` that holds one, read without moving anything.
std::optional<platform::SettingValue> HostSettings::storedUnder(const std::vector<std::string>& keys) const {
    for (const auto& stored : keys)
        if (auto value = m_defaults->value(stored)) return value;
    return std::nullopt;
}

std::optional<std::any> HostSettings::readAny(const pluginkit::PluginSettingDeclaration& key,
                                              const pluginkit::SettingValueCodec& codec) {
    const std::string current = storageKey(key.name());
    if (current.empty()) return std::nullopt;
    std::optional<platform::SettingValue> stored;
    if (moveFormerValue(key).ok()) {
        stored = m_defaults->value(current);
    } else {
        // A store that cannot be written still answers what it holds: the value under its
        // former name stands until the move can be made.
        std::vector<std::string> keys = keysOf(key.name());
        for (const auto& former : key.renamedFrom())
            for (auto& formerKey : keysOf(former)) keys.push_back(std::move(formerKey));
        stored = storedUnder(keys);
    }
    if (!stored || !codec.decode) return std::nullopt;
    return codec.decode(*stored);
}

platform::Status HostSettings::writeAny(const pluginkit::PluginSettingDeclaration& key, std::any value,
                                        const pluginkit::SettingValueCodec& codec) {
    const std::string current = storageKey(key.name());
    if (current.empty() || !codec.encode) return {};
    auto encoded = codec.encode(value);
    if (!encoded) return {};
    return m_defaults->setValue(current, std::move(*encoded));
}

platform::Status HostSettings::removeValue(const pluginkit::PluginSettingDeclaration& key) {
    // The older form too, in one step, so that the next read cannot bring the removed value back.
    const std::vector<std::string> keys = keysOf(key.name());
    if (keys.empty()) return {};
    return m_defaults->update([&](platform::SettingValue::Dictionary& values) {
        for (const auto& stored : keys) values.erase(stored);
    });
}

platform::Status HostSettings::removeAll() {
    if (m_plugin.empty()) return {};
    const std::string colonPrefix = colonSettingKey(m_plugin, "");
    const std::string dottedPrefix = dottedSettingKey(m_plugin, "");
    return m_defaults->update([&](platform::SettingValue::Dictionary& values) {
        std::erase_if(values, [&](const auto& entry) {
            const std::string& key = entry.first;
            if (key.starts_with(colonPrefix)) return true;
            // In the dotted form only a dotless name is surely this plugin's.
            return key.starts_with(dottedPrefix) && key.size() > dottedPrefix.size() &&
                   !hasDot(std::string_view(key).substr(dottedPrefix.size()));
        });
    });
}

}  // namespace sorvi::pluginhost
