#pragma once

#include <memory>

#include "plugin-kit/ProtectionList.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::pluginhost {

// The protection list through the cleanup library's store: "~/.config/sorvi/whitelist" (the
// legacy file read while it is the one in use), the built-in defaults, atomic writes. Patterns
// read as the places the home layout keeps their data in: the run's layout for its own home
// (given here), else the layout of the home asked about. Immutable.
class HostProtectionList final : public pluginkit::PluginProtectionList {
public:
    explicit HostProtectionList(std::shared_ptr<const platform::HomeLayout> layout = nullptr);

    [[nodiscard]] pluginkit::ProtectionListRead load(const std::string& home) const override;
    [[nodiscard]] std::optional<std::string> save(const std::string& home,
                                                  const std::vector<std::string>& patterns) const override;
    [[nodiscard]] std::vector<std::string> defaultPatterns() const override;
    [[nodiscard]] std::vector<std::vector<std::string>> shownPlaces(const std::string& home,
                                                                    const std::vector<std::string>& patterns) const override;

private:
    std::shared_ptr<const platform::HomeLayout> m_layout;
};

}  // namespace sorvi::pluginhost
