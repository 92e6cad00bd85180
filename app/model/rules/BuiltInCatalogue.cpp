#include "app/model/rules/BuiltInCatalogue.h"

namespace sorvi::appmodel {

const std::vector<std::string>& builtInCatalogue() {
    static const std::vector<std::string> ids{
        "clean",      "categoryCleanup", "uninstall",     "optimize",      "analyze",      "purge",       "installer",
        "duplicates", "storageHistory",  "iCloudCleanup", "notchOverview", "photoCleanup", "codingAgents",
    };
    return ids;
}

}  // namespace sorvi::appmodel
