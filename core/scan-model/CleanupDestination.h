#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/RawValue.h"

namespace sorvi::scan {

// Where a removal sends items: deleted without passing through the Trash (the default), or
// moved to the Trash. Shared by the maintenance catalogue, cleanup plans, receipts and the
// executor, so it lives with the scan item vocabulary.
enum class CleanupDestination { Permanent, Trash };

template <>
struct RawValueTraits<CleanupDestination> {
    static constexpr std::string_view typeName = "CleanupDestination";
    static constexpr std::array<std::string_view, 2> names{"permanent", "trash"};
};

inline constexpr CleanupDestination kDefaultCleanupDestination = CleanupDestination::Permanent;

// "trash" gives Trash; every other string (another letter case included) and nothing give
// the default, Permanent. Never fails.
[[nodiscard]] constexpr CleanupDestination resolveCleanupDestination(std::optional<std::string_view> rawValue) noexcept {
    return rawValue && *rawValue == "trash" ? CleanupDestination::Trash : kDefaultCleanupDestination;
}

[[nodiscard]] constexpr DeletionMethod deletionMethod(CleanupDestination destination) noexcept {
    return destination == CleanupDestination::Trash ? DeletionMethod::MoveToTrash : DeletionMethod::Permanent;
}

// One value for each road a removal can take: moving to the Trash, or deleting for good. What a
// scan decides for both roads before the page knows (or while the person changes) the method;
// the page reads the one of the road chosen now with on().
template <typename T>
struct PerRoad {
    T trash{};
    T permanent{};

    [[nodiscard]] constexpr const T& on(CleanupDestination road) const noexcept {
        return road == CleanupDestination::Trash ? trash : permanent;
    }
    [[nodiscard]] constexpr T& on(CleanupDestination road) noexcept {
        return road == CleanupDestination::Trash ? trash : permanent;
    }

    friend bool operator==(const PerRoad&, const PerRoad&) = default;
};

}  // namespace sorvi::scan
