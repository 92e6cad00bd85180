/*
 * Keeps settings in one mutex-guarded dictionary; reads hand out copies, so no caller holds a
 * reference into it.
 */
#include "plugin-kit/fakes/InMemoryDefaults.h"

namespace sorvi::pluginkit {

std::optional<platform::SettingValue> InMemoryDefaults::value(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> InMemoryDefaults::keys() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_values.size());
    for (const auto& entry : m_values) out.push_back(entry.first);
    return out;
}

platform::SettingValue::Dictionary InMemoryDefaults::values() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

platform::Status InMemoryDefaults::update(const std::function<void(platform::SettingValue::Dictionary&)>& change) {
    std::lock_guard lock(m_mutex);
    // The change edits a copy, so a refusal or an exception leaves m_values as it was. It runs
    // with the lock held, and std::mutex is not recursive, so it must not call back into this
    // store.
    platform::SettingValue::Dictionary next = m_values;
    change(next);
    // The same refusals as every other store, so a test never accepts what the file would not.
    if (auto valid = platform::validateSettings(next); !valid.ok()) return valid;
    m_values = std::move(next);
    return {};
}

}  // namespace sorvi::pluginkit
