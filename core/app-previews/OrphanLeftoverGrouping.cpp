/*
 * Turns a flat list of leftover paths into groups, one for each application prefix.
 * OrphanLeftoverGrouping::make filters each path by its last component, derives a lower-case key
 * from the same component and collects the paths under it, then OrphanLeftoverGroup::make sorts
 * each group. The name test and the key share one normalization, so a name that passes the test
 * has at least two parts in its key.
 */
#include "core/app-previews/OrphanLeftoverGrouping.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/UnicodeCase.h"

namespace sorvi::apppreviews {

namespace {

std::string normalizedOrphanName(std::string_view lowercased) {
    std::string name = scan::trimUnicode(lowercased);
    // Each suffix is tried once, in this order: "com.foo.bar.savedstate.plist" loses both endings,
    // while "com.foo.bar.plist.savedstate" keeps ".plist". The caller must lower-case first, since
    // the comparison is exact.
    for (const std::string_view suffix : {".plist", ".savedstate", ".binarycookies"}) {
        if (name.ends_with(suffix)) name.erase(name.size() - suffix.size());
    }
    return name;
}

bool orphanHasTeamPrefix(std::string_view name) {
    const auto parts = platform::splitNonEmpty(name, ".");
    const std::string_view first = parts.empty() ? name : parts.front();
    if (first.size() != 10) return false;
    bool digit = false;
    for (const char c : first) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c < 'A' || c > 'Z') {
            return false;
        }
    }
    // Ten capitals without a digit are an ordinary name part, not a team identifier.
    return digit;
}

void sortOrphanPaths(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return previews::compareNamesCaseInsensitive(a, b) < 0;
    });
}

}  // namespace

OrphanLeftoverGroup OrphanLeftoverGroup::make(std::string key, std::string displayName, std::vector<std::string> paths) {
    sortOrphanPaths(paths);
    return OrphanLeftoverGroup{std::move(key), std::move(displayName), std::move(paths)};
}

bool OrphanLeftoverGrouping::isPlausibleOrphanName(std::string_view name) {
    // Must see the name as written: the team test accepts upper-case letters only, so lower-casing
    // first would make it miss "ABCDE12345.com.foo".
    if (orphanHasTeamPrefix(name)) return false;
    const std::string normalized = normalizedOrphanName(platform::unicodeLowercased(name));
    if (normalized.find('.') == std::string::npos) return false;
    if (normalized.starts_with("com.apple.") || normalized.starts_with("group.com.apple.")) return false;
    // The bare names lack the trailing dot tested above; that dot is what lets
    // "com.appleseed.tool" through.
    if (normalized == "com.apple" || normalized == "group.com.apple") return false;
    return platform::splitNonEmpty(normalized, ".").size() >= 2;
}

std::string OrphanLeftoverGrouping::groupingKey(std::string_view name) {
    const std::string normalized = normalizedOrphanName(platform::unicodeLowercased(name));
    const auto parts = platform::splitNonEmpty(normalized, ".");
    // A short name is its own key; "com.foo.bar" and "com.foo.bar.helper" both give "com.foo.bar".
    if (parts.size() < 3) return normalized;
    return std::string(parts[0]) + "." + std::string(parts[1]) + "." + std::string(parts[2]);
}

std::vector<OrphanLeftoverGroup> OrphanLeftoverGrouping::make(const std::vector<std::string>& paths) {
    std::map<std::string, std::vector<std::string>> byKey;  // plain byte order of keys
    for (const auto& path : paths) {
        const std::string name = platform::lastComponent(path);
        if (!isPlausibleOrphanName(name)) continue;
        byKey[groupingKey(name)].push_back(path);
    }
    std::vector<OrphanLeftoverGroup> groups;
    groups.reserve(byKey.size());
    for (auto& [key, members] : byKey) groups.push_back(OrphanLeftoverGroup::make(key, key, std::move(members)));
    return groups;
}

}  // namespace sorvi::apppreviews
