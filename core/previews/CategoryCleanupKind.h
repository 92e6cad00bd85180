#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/scan-model/CleanupDestination.h"

namespace sorvi::previews {

// The eight cleanup categories, in display order (also the order reports list summaries in).
enum class CategoryCleanupKind {
    Developer,
    CreatorCaches,
    Documents,
    Music,
    Videos,
    Photos,
    Mail,
    Other,
};

inline constexpr std::array<CategoryCleanupKind, 8> allCategoryCleanupKinds{
    CategoryCleanupKind::Developer, CategoryCleanupKind::CreatorCaches, CategoryCleanupKind::Documents,
    CategoryCleanupKind::Music,     CategoryCleanupKind::Videos,        CategoryCleanupKind::Photos,
    CategoryCleanupKind::Mail,      CategoryCleanupKind::Other};

// The raw value (and identifier) of a kind: the case name, "developer", "creatorCaches", …
[[nodiscard]] std::string_view rawValue(CategoryCleanupKind kind) noexcept;

// The kind whose raw value equals `text` exactly (case-sensitive), or nothing.
[[nodiscard]] std::optional<CategoryCleanupKind> categoryCleanupKindFromRawValue(std::string_view text) noexcept;

// Where items of the kind go when cleaned: developer caches follow the user's chosen method,
// every other kind always goes to the Trash.
[[nodiscard]] constexpr scan::CleanupDestination destination(CategoryCleanupKind kind,
                                                             scan::CleanupDestination preferred) noexcept {
    return kind == CategoryCleanupKind::Developer ? preferred : scan::CleanupDestination::Trash;
}

// Position of the kind in display order (0 for developer … 7 for other).
[[nodiscard]] constexpr int displayIndex(CategoryCleanupKind kind) noexcept { return static_cast<int>(kind); }

}  // namespace sorvi::previews
