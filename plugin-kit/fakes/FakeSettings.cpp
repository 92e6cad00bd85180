/*
 * Keeps plugin settings in a map keyed by declaration name, passing values through the caller's
 * codec on the way in and out. Reading, writing and removing each log the access through
 * noteAccess before they touch the map, under the same lock. An injected failure affects writing
 * and removing but not reading.
 */
#include "plugin-kit/fakes/FakeSettings.h"

namespace sorvi::pluginkit {

FakeSettings::FakeSettings(const std::vector<std::shared_ptr<const PluginSettingDeclaration>>& schema) {
    for (const auto& declaration : schema)
        if (declaration) m_declared.insert(declaration->name());
}

std::vector<std::string> FakeSettings::undeclaredKeys() const {
    const std::lock_guard lock(m_mutex);
    return m_undeclaredKeys;
}

// Must be called with m_mutex held, since it appends to m_undeclaredKeys without locking.
void FakeSettings::noteAccess(const std::string& name) {
    if (!m_declared.contains(name)) m_undeclaredKeys.push_back(name);
}

std::optional<std::any> FakeSettings::readAny(const PluginSettingDeclaration& key, const SettingValueCodec& codec) {
    // Filled with a copy of the stored value so that decoding runs outside the lock.
    std::optional<platform::SettingValue> stored;
    {
        const std::lock_guard lock(m_mutex);
        noteAccess(key.name());
        if (auto it = m_values.find(key.name()); it != m_values.end()) stored = it->second;
    }
    if (!stored || !codec.decode) return std::nullopt;
    return codec.decode(*stored);
}

platform::Status FakeSettings::writeAny(const PluginSettingDeclaration& key, std::any value,
                                        const SettingValueCodec& codec) {
    // Encoded and checked as the host's store does, outside the lock.
    std::optional<platform::SettingValue> encoded = codec.encode ? codec.encode(value) : std::nullopt;
    const std::lock_guard lock(m_mutex);
    noteAccess(key.name());
    // Comes before the other checks, so an injected failure also refuses a value that would have
    // been dropped or found invalid. Each early return here leaves an earlier stored value in
    // place.
    if (m_writeFailure) return *m_writeFailure;
    if (!encoded) return {};  // a value that does not encode is dropped, as the host drops it
    if (platform::Status valid = platform::validateSettingValue(*encoded); !valid.ok()) return valid;
    m_values.insert_or_assign(key.name(), std::move(*encoded));
    return {};
}

platform::Status FakeSettings::removeValue(const PluginSettingDeclaration& key) {
    const std::lock_guard lock(m_mutex);
    noteAccess(key.name());
    if (m_writeFailure) return *m_writeFailure;
    m_values.erase(key.name());
    return {};
}

void FakeSettings::failWrites(std::optional<platform::Error> error) {
    const std::lock_guard lock(m_mutex);
    m_writeFailure = std::move(error);
}

}  // namespace sorvi::pluginkit
