#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::apppreviews {

// Leftovers that look like they came from one application (same reverse-domain prefix).
struct OrphanLeftoverGroup {
    std::string key;          // lower-case when made by OrphanLeftoverGrouping::make
    std::string displayName;  // equal to key
    std::vector<std::string> paths;  // sorted by path, localized and case-insensitive

    // Stores key and name unchanged and sorts the paths.
    [[nodiscard]] static OrphanLeftoverGroup make(std::string key, std::string displayName,
                                                  std::vector<std::string> paths);

    friend bool operator==(const OrphanLeftoverGroup&, const OrphanLeftoverGroup&) = default;
};

// Groups leftovers that belong to no installed application by the first three parts of the
// reverse-domain name they carry. Pure functions.
struct OrphanLeftoverGrouping {
    OrphanLeftoverGrouping() = delete;

    // Keeps the paths whose last component is a plausible orphan name, groups them by key;
    // groups ordered by key in plain byte order. No group is ever empty.
    [[nodiscard]] static std::vector<OrphanLeftoverGroup> make(const std::vector<std::string>& paths);

    // A reverse-domain name (two or more dot-separated parts once ".plist", ".savedstate" and
    // ".binarycookies" are removed) that is neither Apple's nor carries a team identifier
    // prefix ("ABCDE12345.").
    [[nodiscard]] static bool isPlausibleOrphanName(std::string_view name);

    // The first three non-empty parts of the normalized, lower-cased name, or the whole
    // normalized name when it has fewer.
    [[nodiscard]] static std::string groupingKey(std::string_view name);
};

}  // namespace sorvi::apppreviews
