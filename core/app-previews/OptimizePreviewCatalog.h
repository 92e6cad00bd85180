#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/OptimizePreviewReport.h"

namespace sorvi::apppreviews {

// The three fixed maintenance steps with their texts in both languages. Texts are resolved
// with the standard language sources at the moment an entry is made. Thread-safe.
class OptimizePreviewCatalog {
public:
    OptimizePreviewCatalog() = delete;

    struct Item {
        std::string id;
        std::string zhName;
        std::string enName;
        std::string zhDescription;
        std::string enDescription;

        // The row as an entry in the interface language: safe, no detail.
        [[nodiscard]] OptimizePreviewEntry localizedEntry() const;

        friend bool operator==(const Item&, const Item&) = default;
    };

    static constexpr std::string_view dnsStepID = "system_maintenance";
    static constexpr std::string_view thumbnailStepID = "cache_refresh";
    static constexpr std::string_view dockStepID = "dock_refresh";

    // DNS cache refresh, thumbnail reset, Dock restart, in this order.
    [[nodiscard]] static const std::vector<Item>& items();
    // The catalogue row of an id, or nothing.
    [[nodiscard]] static const Item* item(std::string_view id);

    // The detail of a step this system has no counterpart for, in the interface language.
    [[nodiscard]] static std::string unavailableDetail();

    // For a catalogue id its texts; otherwise the fallback name (else the id) and the fallback
    // description (else ""). `safe` as given, no detail.
    [[nodiscard]] static OptimizePreviewEntry entry(std::string_view id,
                                                    std::optional<std::string> fallbackName = std::nullopt,
                                                    std::optional<std::string> fallbackDescription = std::nullopt,
                                                    bool safe = true);
};

}  // namespace sorvi::apppreviews
