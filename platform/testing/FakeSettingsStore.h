#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Settings.h"

namespace sorvi::platform::testing {

// An in-memory SettingsStore for tests: same checks of keys and values as the file store,
// nothing written anywhere. Two fakes share nothing. Thread-safe. A write failure can be
// injected to test how callers report a store that cannot be written.
class FakeSettingsStore final : public SettingsStore {
public:
    FakeSettingsStore() = default;
    explicit FakeSettingsStore(SettingValue::Dictionary initial) : m_values(std::move(initial)) {}

    [[nodiscard]] std::optional<SettingValue> value(std::string_view key) const override;
    [[nodiscard]] std::vector<std::string> keys() const override;
    [[nodiscard]] SettingValue::Dictionary values() const override;
    [[nodiscard]] Status update(const std::function<void(SettingValue::Dictionary&)>& change) override;

    // Every later change fails with `error` (nothing stored) until cleared with std::nullopt.
    void failWrites(std::optional<Error> error);
    // How many changes succeeded so far.
    [[nodiscard]] int writeCount() const;

private:
    mutable std::mutex m_mutex;
    SettingValue::Dictionary m_values;
    std::optional<Error> m_writeFailure;
    int m_writeCount = 0;
};

}  // namespace sorvi::platform::testing
