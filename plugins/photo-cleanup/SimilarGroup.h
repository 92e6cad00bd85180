#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "plugins/photo-cleanup/PhotoItem.h"

namespace sorvi::photocleanup {

// Photos that look alike and were taken close together, best first: the first photo is the
// one that stays. A group made by the analysis holds at least two photos.
struct SimilarGroup {
    std::vector<PhotoItem> items;

    // The id of the first photo; empty when the group has none.
    [[nodiscard]] std::string id() const { return items.empty() ? std::string() : items.front().id(); }

    friend bool operator==(const SimilarGroup&, const SimilarGroup&) = default;
};

}  // namespace sorvi::photocleanup

template <>
struct std::hash<sorvi::photocleanup::SimilarGroup> {
    std::size_t operator()(const sorvi::photocleanup::SimilarGroup& group) const noexcept {
        std::size_t seed = group.items.size();
        for (const auto& item : group.items) {
            seed ^= std::hash<sorvi::photocleanup::PhotoItem>{}(item) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};
