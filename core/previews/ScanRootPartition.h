#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::previews {

// The standardised absolute form of a location ("." and ".." resolved, no trailing slash, no
// link resolved; a relative path is taken against the current folder); "" when unusable.
[[nodiscard]] std::string standardizedLocation(std::string_view path);

// True when `path` equals `root` or begins with `root` followed by "/" (both standardised;
// compared byte for byte, as the file system compares names).
[[nodiscard]] bool locationContains(std::string_view root, std::string_view path) noexcept;
// True when `path` begins with `root` followed by "/".
[[nodiscard]] bool locationStrictlyContains(std::string_view root, std::string_view path) noexcept;

// The name of one ownership of a partition, such as "smart-clean-3".
struct ScanOwnershipID {
    std::string rawValue;

    friend bool operator==(const ScanOwnershipID&, const ScanOwnershipID&) = default;
    friend auto operator<=>(const ScanOwnershipID&, const ScanOwnershipID&) = default;
};

// Root folders that may overlap, turned into ownerships: each root owns what lies under it
// except what a deeper root owns. A plain immutable value.
class ScanRootPartition {
public:
    struct Root {
        // Stores the path standardised.
        Root(ScanOwnershipID ownershipID, std::string_view path);

        ScanOwnershipID ownershipID;
        std::string path;

        friend bool operator==(const Root&, const Root&) = default;
    };

    // Keeps the first root of every standardised path, in the given order; the traversal
    // roots are those inside no other kept root.
    explicit ScanRootPartition(std::vector<Root> roots);

    [[nodiscard]] const std::vector<Root>& roots() const noexcept { return m_roots; }
    // The paths to walk so that every root is covered exactly once, in root order.
    [[nodiscard]] const std::vector<std::string>& traversalRoots() const noexcept { return m_traversalRoots; }

    // The deepest root that contains the (standardised) location; of equally long paths the
    // first in order; nothing when no root contains it.
    [[nodiscard]] std::optional<Root> owner(std::string_view location) const;

    // The paths of every other root strictly inside the root with this identifier (at any
    // depth), sorted ascending; empty for an identifier that names no root.
    [[nodiscard]] std::vector<std::string> excludedDescendants(const ScanOwnershipID& ownershipID) const;

private:
    std::vector<Root> m_roots;
    std::vector<std::string> m_traversalRoots;
};

}  // namespace sorvi::previews

template <>
struct std::hash<sorvi::previews::ScanOwnershipID> {
    std::size_t operator()(const sorvi::previews::ScanOwnershipID& id) const noexcept {
        return std::hash<std::string>{}(id.rawValue);
    }
};
