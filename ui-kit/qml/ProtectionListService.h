#pragma once

#include <QObject>

#include <memory>

namespace sorvi::pluginkit {
class PluginProtectionList;
}

namespace sorvi::kit {

// The protection-list service of the plugin context a page serves, as the kit's sheet takes it
// (ProtectionListSheet.service): a page model makes one over its context's service, the
// application's settings over the host's. Holds the service; may hold none (the sheet then
// reports the list unavailable and saves nothing). Main thread only.
class ProtectionListService : public QObject {
    Q_OBJECT

public:
    explicit ProtectionListService(std::shared_ptr<const pluginkit::PluginProtectionList> service,
                                   QObject* parent = nullptr);

    [[nodiscard]] const pluginkit::PluginProtectionList* service() const noexcept { return m_service.get(); }

private:
    std::shared_ptr<const pluginkit::PluginProtectionList> m_service;
};

}  // namespace sorvi::kit
