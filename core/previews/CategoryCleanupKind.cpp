/*
 * Converts cleanup kinds to text and back through one array indexed by the enum's numeric value.
 */
#include "core/previews/CategoryCleanupKind.h"

namespace sorvi::previews {
namespace {

// The order must match the enum's: Videos has the value 4, so index 4 holds "videos". Reordering
// one side alone would swap names silently.
constexpr std::array<std::string_view, 8> kRawValues{"developer", "creatorCaches", "documents", "music",
                                                      "videos",    "photos",        "mail",      "other"};

}  // namespace

std::string_view rawValue(CategoryCleanupKind kind) noexcept {
    const auto index = static_cast<std::size_t>(kind);
    return index < kRawValues.size() ? kRawValues[index] : std::string_view{};
}

std::optional<CategoryCleanupKind> categoryCleanupKindFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kRawValues.size(); ++i) {
        if (kRawValues[i] == text) {
            return static_cast<CategoryCleanupKind>(i);
        }
    }
    return std::nullopt;
}

}  // namespace sorvi::previews
