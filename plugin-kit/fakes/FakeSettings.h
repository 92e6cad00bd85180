#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plugin-kit/PluginSettings.h"

namespace sorvi::pluginkit {

// Settings in memory, safe from any thread as the host's are. Each value goes through the same
// encoding and the same checks as in the host's store (a type without a stored form is dropped,
// a text that is not UTF-8 or a NaN is refused with the store's error) and is read back decoded,
// so a feature's test never keeps a value the host would not.
// Accesses to names the schema does not declare are answered like any other and listed in
// undeclaredKeys(), once per access. Refusals of a store that cannot be written can be injected.
class FakeSettings final : public PluginSettings {
    Q_OBJECT

public:
    explicit FakeSettings(const std::vector<std::shared_ptr<const PluginSettingDeclaration>>& schema);
    [[nodiscard]] std::vector<std::string> undeclaredKeys() const;
    // Every later write and reset is refused with `error` (nothing changes) until cleared with
    // std::nullopt.
    void failWrites(std::optional<platform::Error> error);

protected:
    std::optional<std::any> readAny(const PluginSettingDeclaration& key, const SettingValueCodec& codec) override;
    [[nodiscard]] platform::Status writeAny(const PluginSettingDeclaration& key, std::any value,
                                            const SettingValueCodec& codec) override;
    [[nodiscard]] platform::Status removeValue(const PluginSettingDeclaration& key) override;

private:
    void noteAccess(const std::string& name);

    std::set<std::string> m_declared;
    mutable std::mutex m_mutex;  // guards the values and the undeclared keys
    std::map<std::string, platform::SettingValue> m_values;
    std::vector<std::string> m_undeclaredKeys;
    std::optional<platform::Error> m_writeFailure;
};

}  // namespace sorvi::pluginkit
