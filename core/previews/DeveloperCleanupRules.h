#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/DeletionDisposition.h"

namespace sorvi::previews {

// The groups in which Project Cleanup lists regenerable developer folders.
enum class DeveloperCleanupEcosystem { Xcode, Node, Rust, Python, Gradle, Other };

inline constexpr std::array<DeveloperCleanupEcosystem, 6> allDeveloperCleanupEcosystems{
    DeveloperCleanupEcosystem::Xcode,  DeveloperCleanupEcosystem::Node,   DeveloperCleanupEcosystem::Rust,
    DeveloperCleanupEcosystem::Python, DeveloperCleanupEcosystem::Gradle, DeveloperCleanupEcosystem::Other};

// "xcode", "node", "rust", "python", "gradle", "other" (also the identifier).
[[nodiscard]] std::string_view rawValue(DeveloperCleanupEcosystem ecosystem) noexcept;
[[nodiscard]] std::optional<DeveloperCleanupEcosystem> developerCleanupEcosystemFromRawValue(std::string_view text) noexcept;
[[nodiscard]] std::string_view titleZH(DeveloperCleanupEcosystem ecosystem) noexcept;
[[nodiscard]] std::string_view titleEN(DeveloperCleanupEcosystem ecosystem) noexcept;

// One kind of folder that developer projects regenerate on demand (installed dependencies,
// build output, tool caches). A rule names a folder exactly (or, once, by a path suffix); a
// rule with project markers or suffixes is "gated": a folder of that name counts only when a
// project file sits beside it or in an ancestor inside the scan root.
struct DeveloperCleanupRule {
    std::string id;
    std::optional<std::string> directoryName;
    std::optional<std::string> pathSuffix;
    DeveloperCleanupEcosystem ecosystem = DeveloperCleanupEcosystem::Other;
    std::vector<std::string> projectMarkers;
    std::vector<std::string> projectDirectorySuffixes;
    scan::DeletionRisk risk = scan::DeletionRisk::Review;
    bool isDefaultSelected = false;
    std::string sourceZH;
    std::string sourceEN;
    std::string regenerateZH;
    std::string regenerateEN;

    friend bool operator==(const DeveloperCleanupRule&, const DeveloperCleanupRule&) = default;

    [[nodiscard]] bool isGated() const noexcept { return !projectMarkers.empty() || !projectDirectorySuffixes.empty(); }
    // directoryName, else pathSuffix, else id: the name and target of a purge entry.
    [[nodiscard]] const std::string& matchKey() const noexcept;
    // What the folder is, and how it comes back, in the application's language at the moment
    // of the call.
    [[nodiscard]] std::string sourceLabel() const;
    [[nodiscard]] std::string regenerateExplanation() const;

    // The 55 rules, in lookup order. Built once, thread-safe, never changes.
    [[nodiscard]] static const std::vector<DeveloperCleanupRule>& all();
    // The first rule whose directoryName equals `name` exactly (case-sensitive), or nullptr.
    [[nodiscard]] static const DeveloperCleanupRule* matchingDirectoryName(std::string_view name);
    // The rule recognising the folder at `path`: by its last component first, then by the
    // path-suffix rules; nullptr when none. Does not run the marker test.
    [[nodiscard]] static const DeveloperCleanupRule* matching(std::string_view path);

    // The marker test for a candidate folder at `path` found below `scanRoot`: an ungated rule
    // allows every location without touching the disk; a gated one looks for a marker in the
    // candidate's parent and up to 11 further ancestors, never leaving the scan root (compared
    // by path components). Reads only names (lstat and folder listings). Thread-safe.
    [[nodiscard]] bool allows(std::string_view path, std::string_view scanRoot) const;
};

}  // namespace sorvi::previews
