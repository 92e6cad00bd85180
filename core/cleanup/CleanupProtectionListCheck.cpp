#include "core/cleanup/CleanupProtectionListCheck.h"

#include "core/cleanup/CleanupPlan.h"

namespace sorvi::cleanup {

bool CleanupProtectionList::blocksRemoval(std::string_view path, CleanupPlanScope scope,
                                          const std::vector<std::string>& allowedRoots) const {
    if (scope == CleanupPlanScope::ICloud) return blocksRemovalWithinAllowedRoots(path, allowedRoots);
    return blocksRemoval(path);
}

}  // namespace sorvi::cleanup
