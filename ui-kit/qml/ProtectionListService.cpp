/*
 * Shares ownership of the protection list it is given, so the plain pointer from service() stays
 * valid while this object lives.
 */
#include "ui-kit/qml/ProtectionListService.h"

#include <utility>

#include "plugin-kit/ProtectionList.h"

namespace sorvi::kit {

ProtectionListService::ProtectionListService(std::shared_ptr<const pluginkit::PluginProtectionList> service,
                                             QObject* parent)
    : QObject(parent), m_service(std::move(service)) {}

}  // namespace sorvi::kit
