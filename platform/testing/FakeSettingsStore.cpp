/*
 * Holds settings in a dictionary guarded by one mutex and hands out copies, so what a reader holds
 * does not change with a later update. An update edits a working copy, which replaces the stored
 * dictionary only after it passes validation. An injected error or a rejected change therefore
 * leaves both the values and the write count as they were.
 */
#include "platform/testing/FakeSettingsStore.h"

namespace sorvi::platform::testing {

std::optional<SettingValue> FakeSettingsStore::value(std::string_view key) const {
    std::lock_guard guard(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> FakeSettingsStore::keys() const {
    std::lock_guard guard(m_mutex);
    std::vector<std::string> names;
    names.reserve(m_values.size());
    for (const auto& [key, value] : m_values) names.push_back(key);
    return names;
}

SettingValue::Dictionary FakeSettingsStore::values() const {
    std::lock_guard guard(m_mutex);
    return m_values;
}

Status FakeSettingsStore::update(const std::function<void(SettingValue::Dictionary&)>& change) {
    std::lock_guard guard(m_mutex);
    if (m_writeFailure) return *m_writeFailure;
    SettingValue::Dictionary values = m_values;
    // Runs with the mutex held, so the callback must keep to the dictionary it is given: calling
    // into this store would lock the same std::mutex twice.
    change(values);
    if (Status status = validateSettings(values); !status) return status;
    m_values = std::move(values);
    ++m_writeCount;
    return {};
}

void FakeSettingsStore::failWrites(std::optional<Error> error) {
    std::lock_guard guard(m_mutex);
    m_writeFailure = std::move(error);
}

int FakeSettingsStore::writeCount() const {
    std::lock_guard guard(m_mutex);
    return m_writeCount;
}

}  // namespace sorvi::platform::testing
