#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Settings.h"

namespace sorvi::pluginkit {

// A settings store whose values live only in this object: it can stand wherever a store is
// passed (the host settings service, for one) without reading or writing the user's settings.
// Values are kept exactly as written; the typed readers of SettingsStore convert them as any
// store does (numbers among themselves, never text into numbers). Two stores share nothing.
// Safe from any thread; each operation takes the lock once and converts outside it.
class InMemoryDefaults final : public platform::SettingsStore {
public:
    InMemoryDefaults() = default;

    [[nodiscard]] std::optional<platform::SettingValue> value(std::string_view key) const override;
    [[nodiscard]] std::vector<std::string> keys() const override;
    [[nodiscard]] platform::SettingValue::Dictionary values() const override;
    [[nodiscard]] platform::Status update(
        const std::function<void(platform::SettingValue::Dictionary&)>& change) override;

private:
    mutable std::mutex m_mutex;
    platform::SettingValue::Dictionary m_values;
};

}  // namespace sorvi::pluginkit
