#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupProtectionCheck.h"
#include "core/cleanup/CleanupProtectionList.h"

namespace sorvi::cleanup {

// The user's protection list as the plan factory and executor consult it. Holds its own copy
// of the list (an immutable value); thread-safe.
class CleanupProtectionListCheck final : public CleanupProtectionCheck {
public:
    explicit CleanupProtectionListCheck(CleanupProtectionList list) : m_list(std::move(list)) {}

    // The list as now on disk for this home folder.
    [[nodiscard]] static CleanupProtectionListCheck current(std::string_view home) {
        return CleanupProtectionListCheck(CleanupProtectionList::current(home));
    }
    // The list as now on disk for this home folder, mapped through the run's layout.
    [[nodiscard]] static CleanupProtectionListCheck current(std::string_view home, const platform::HomeLayout& layout) {
        return CleanupProtectionListCheck(CleanupProtectionList::current(home, layout));
    }

    [[nodiscard]] bool isUnreadable() const override { return m_list.isUnreadable(); }
    [[nodiscard]] bool blocksRemoval(std::string_view standardizedPath, CleanupPlanScope scope,
                                     const AllowedRootIndex& allowedRoots, RemovedObject object) const override {
        return m_list.blocksRemoval(standardizedPath, scope, allowedRoots, object);
    }

    [[nodiscard]] const CleanupProtectionList& list() const noexcept { return m_list; }

private:
    CleanupProtectionList m_list;
};

}  // namespace sorvi::cleanup
