#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::apppreviews {

class UninstallHomeLayout;

// One installed application offered to the leftover matching.
struct UninstallApplicationCandidate {
    std::string path;  // the bundle as listed (not standardized)
    std::string root;  // the folder the bundle was found in
    std::string name;
    std::optional<std::string> bundleID;
    std::optional<std::chrono::system_clock::time_point> lastOpened;

    friend bool operator==(const UninstallApplicationCandidate&, const UninstallApplicationCandidate&) = default;
};

// The items of the user's Library folders (Application Support, Caches, Containers, Group
// Containers, HTTPStorages, Logs, Preferences, Saved Application State, WebKit, LaunchAgents,
// as the layout locates them), each tied by its name to at most one installed application.
// A plain value; building lists the folders once.
class LeftoverMatchIndex {
public:
    // Never fails: an unreadable folder contributes no items. An item belongs to the candidate
    // whose bundle identifier (preferred, as written) or name (blanks, hyphens and underscores
    // alike: platform::namedAlike) equals one of the item's keys, the longer key winning; a tie
    // leaves it to a looser second test that must pick exactly one candidate.
    [[nodiscard]] static LeftoverMatchIndex build(const std::vector<UninstallApplicationCandidate>& candidates,
                                                  const UninstallHomeLayout& layout);

    // The items matched to the candidate at `appPath` (as given, else its standardized form),
    // each once, sorted by path (localized, case-insensitive); empty for an unknown path.
    [[nodiscard]] const std::vector<std::string>& matches(std::string_view appPath) const;
    [[nodiscard]] const std::map<std::string, std::vector<std::string>>& matchesByAppPath() const noexcept {
        return m_matchesByAppPath;
    }
    // The items matched to no candidate, in listing order.
    [[nodiscard]] const std::vector<std::string>& unmatchedPaths() const noexcept { return m_unmatchedPaths; }

    // The listed Library items: direct children of each folder in folder order (by name bytes
    // within a folder), hidden names, symbolic links and the desktop's shared places
    // (UninstallHomeLayout::isSharedDesktopPlace) left out, a folder reached through a link below
    // the home not listed at all, a sandbox container only
    // when it holds reclaimable content.
    [[nodiscard]] static std::vector<std::string> libraryItems(const UninstallHomeLayout& layout);
    // Trimmed and lower-cased; nothing when empty.
    [[nodiscard]] static std::optional<std::string> normalizedKey(std::string_view text);
    // The normalized name, its forms without ".plist", ".savedstate", ".binarycookies"
    // (removed in turn), then its reverse-domain prefixes of three and more parts.
    [[nodiscard]] static std::vector<std::string> matchKeys(std::string_view itemName);

private:
    std::map<std::string, std::vector<std::string>> m_matchesByAppPath;
    std::vector<std::string> m_unmatchedPaths;
};

}  // namespace sorvi::apppreviews
