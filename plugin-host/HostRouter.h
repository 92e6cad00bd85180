/*
 * Forwards each router call to a callback fixed at construction, and stays neutral where that
 * callback is empty: not installed, no metadata, no navigation. The callbacks run synchronously
 * inside the call, so whatever they capture by reference must outlive the router.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "plugin-kit/PluginServices.h"

namespace sorvi::pluginhost {

// A plugin's questions about other plugins and its wishes to navigate, handed to the four
// actions of the application unchanged. Main thread only.
class HostRouter final : public pluginkit::PluginRouter {
public:
    using IsInstalled = std::function<bool(const pluginkit::PluginID&)>;
    using Metadata = std::function<std::optional<pluginkit::PluginMetadata>(const pluginkit::PluginID&)>;
    using Open = std::function<void(const pluginkit::PluginID&, std::optional<std::string>)>;
    using OpenOverview = std::function<void()>;

    // Each argument may be an empty function; the methods test for that before calling, because
    // invoking an empty std::function throws.
    HostRouter(IsInstalled isInstalled, Metadata metadata, Open open, OpenOverview openOverview)
        : m_installed(std::move(isInstalled)),
          m_lookup(std::move(metadata)),
          m_navigate(std::move(open)),
          m_showOverview(std::move(openOverview)) {}

    [[nodiscard]] bool isInstalled(const pluginkit::PluginID& id) const override { return m_installed && m_installed(id); }
    [[nodiscard]] std::optional<pluginkit::PluginMetadata> metadata(const pluginkit::PluginID& id) const override {
        // A caller cannot tell a missing callback from a plugin without metadata: both give
        // nullopt.
        return m_lookup ? m_lookup(id) : std::nullopt;
    }
    void open(const pluginkit::PluginID& id, std::optional<std::string> route) override {
        // An absent route is passed on as nullopt, not replaced here.
        if (m_navigate) m_navigate(id, std::move(route));
    }
    void openOverview() override {
        if (m_showOverview) m_showOverview();
    }

private:
    IsInstalled m_installed;
    Metadata m_lookup;
    Open m_navigate;
    OpenOverview m_showOverview;
};

}  // namespace sorvi::pluginhost
