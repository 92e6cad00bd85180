#pragma once

#include "plugin-kit/ProtectionList.h"

namespace sorvi::pluginhost {

// The protection list through the cleanup library's store: "~/.config/sorvi/whitelist" (the
// legacy file read while it is the one in use), the built-in defaults, atomic writes. Stateless.
class HostProtectionList final : public pluginkit::PluginProtectionList {
public:
    [[nodiscard]] pluginkit::ProtectionListRead load(const std::string& home) const override;
    [[nodiscard]] std::optional<std::string> save(const std::string& home,
                                                  const std::vector<std::string>& patterns) const override;
    [[nodiscard]] std::vector<std::string> defaultPatterns() const override;
};

}  // namespace sorvi::pluginhost
