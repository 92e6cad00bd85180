/*
 * Ties the items in the home's Library folders to installed applications by name alone, without
 * opening a file. The build lists the items, derives several keys from each name and looks them up
 * among the candidates' identifiers and names; the strongest claim takes the item. Items without a
 * single strongest claim go through a looser test, which assigns them only when exactly one
 * candidate passes. Whatever is left ends up in the unmatched list, so doubt leaves an item
 * without an owner. Both passes depend on keys being normalized the same way on the item's and the
 * candidate's side.
 */
#include "core/app-previews/LeftoverMatchIndex.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/app-previews/UninstallHomeLayout.h"
#include "core/cleanup/SandboxContainer.h"
#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/DesktopOwnedNames.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"
#include "platform/UnicodeCase.h"

namespace sorvi::apppreviews {

namespace {

// Written as the layout's designed paths, which locate() turns into real folders. The order here
// is also the order of the listed items, and so of the unmatched paths.
constexpr std::array<std::string_view, 10> kLeftoverLibraryFolders = {
    "Library/Application Support", "Library/Caches",      "Library/Containers",
    "Library/Group Containers",    "Library/HTTPStorages", "Library/Logs",
    "Library/Preferences",         "Library/Saved Application State", "Library/WebKit",
    "Library/LaunchAgents"};

// Lower case, because they are compared with lower-cased keys. The order counts, since each suffix
// is tried once: "a.savedstate.plist" loses both endings, while "a.plist.savedstate" loses just
// the last and ends as "a.plist".
constexpr std::array<std::string_view, 3> kLeftoverNameSuffixes = {".plist", ".savedstate", ".binarycookies"};

// One claim of an application on an item. The build gives priority 3 to a claim by identifier and
// 2 to one by name; the key length, in characters, decides between claims of equal priority.
struct LeftoverOwner {
    std::string appPath;
    int priority = 0;
    std::size_t keyLength = 0;

    // Compares all three fields, so a set drops only identical claims. One application may
    // therefore hold several claims on an item, for instance by identifier and by name.
    friend bool operator<(const LeftoverOwner& a, const LeftoverOwner& b) {
        return std::tie(a.appPath, a.priority, a.keyLength) < std::tie(b.appPath, b.priority, b.keyLength);
    }
};

// Counts UTF-8 code points by skipping continuation bytes (binary 10xxxxxx), so a two-byte "é"
// counts as one and accented names gain no extra length.
std::size_t leftoverCharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Picks the highest priority, then the longest key, so an identifier beats a name of whatever
// length. An empty set yields nothing.
std::optional<std::string> uniqueBestLeftoverOwner(const std::set<LeftoverOwner>& owners) {
    const LeftoverOwner* best = nullptr;
    for (const auto& owner : owners) {
        if (!best || owner.priority > best->priority ||
            (owner.priority == best->priority && owner.keyLength > best->keyLength)) {
            best = &owner;
        }
    }
    if (!best) return std::nullopt;
    // Needs a second pass, because the best claim is known only after the whole set was seen. Set
    // entries with equal priority and length must differ in their path, so a tie here is between
    // two applications and neither gets the item.
    for (const auto& owner : owners) {
        if (&owner != best && owner.priority == best->priority && owner.keyLength == best->keyLength) {
            return std::nullopt;
        }
    }
    return best->appPath;
}

bool isLeftoverSeparator(char c) { return c == '.' || c == '-' || c == '_' || c == ' '; }

// Finds the key as a whole word, bounded by a separator or an end of the name. In "my-foobar foo"
// the key "foo" is first found at 3, where "b" follows, and then accepted at 10.
bool leftoverContainsToken(std::string_view name, std::string_view key) {
    std::size_t from = 0;
    while (from <= name.size()) {
        const std::size_t at = name.find(key, from);
        if (at == std::string_view::npos) return false;
        const std::size_t end = at + key.size();
        const bool startsToken = at == 0 || isLeftoverSeparator(name[at - 1]);
        const bool endsToken = end == name.size() || isLeftoverSeparator(name[end]);
        if (startsToken && endsToken) return true;
        // Moves on by one byte, not by the key's length, so that overlapping occurrences are tried
        // too.
        from = at + 1;
    }
    return false;
}

// Accepts an equal name, the key followed by a dot, the key as the last part after a dot, or the
// key as a whole word. The word rule needs three characters: "ab" passes for "ab.log" but not for
// "ab-log", while "abc" passes for "abc-log".
bool passesLooseLeftoverTest(std::string_view name, std::string_view key) {
    if (name == key) return true;
    if (name.size() > key.size() && name.starts_with(key)) {
        const std::string_view rest = name.substr(key.size());
        if (rest == ".plist" || rest.front() == '.') return true;
    }
    // The size comparison comes first because the index of the byte before the key would wrap
    // around for a name no longer than the key.
    if (name.size() > key.size() && name.ends_with(key) && name[name.size() - key.size() - 1] == '.') return true;
    return leftoverCharacterCount(key) >= 3 && leftoverContainsToken(name, key);
}

}  // namespace

// The emptiness check follows the trimming, so a text of blanks gives no key and never takes part
// in a match.
std::optional<std::string> LeftoverMatchIndex::normalizedKey(std::string_view text) {
    std::string key = platform::unicodeLowercased(scan::trimUnicode(text));
    if (key.empty()) return std::nullopt;
    return key;
}

// For "com.example.tool.helper.plist" the keys are the full name, "com.example.tool.helper",
// "com.example.tool" and "com.example.tool.helper" again. The repeat does no harm, since the build
// collects claims in a set.
std::vector<std::string> LeftoverMatchIndex::matchKeys(std::string_view itemName) {
    const auto normalized = normalizedKey(itemName);
    if (!normalized) return {};
    std::vector<std::string> keys{*normalized};
    std::string current = *normalized;
    for (const auto suffix : kLeftoverNameSuffixes) {
        if (current.ends_with(suffix)) {
            current.erase(current.size() - suffix.size());
            keys.push_back(current);
        }
    }
    const auto parts = platform::splitNonEmpty(current, ".");
    // Prefixes start at three parts, because a two-part one such as "com.example" may be common to
    // several applications of one maker.
    if (parts.size() >= 3) {
        std::string prefix = std::string(parts[0]) + "." + std::string(parts[1]);
        for (std::size_t n = 3; n <= parts.size(); ++n) {
            prefix += "." + std::string(parts[n - 1]);
            keys.push_back(prefix);
        }
    }
    return keys;
}

std::vector<std::string> LeftoverMatchIndex::libraryItems(const UninstallHomeLayout& layout) {
    std::vector<std::string> items;
    std::unordered_set<std::string> listedFolders;
    for (const auto designed : kLeftoverLibraryFolders) {
        for (const auto& folder : layout.locate(designed)) {
            // Two designed folders may share one place on this platform: list it once.
            if (!listedFolders.insert(folder).second) continue;
            // A folder reached through a link may lie anywhere: nothing in it is the home's.
            if (!platform::isReachedWithoutLinks(layout.home(), folder)) continue;
            auto names = platform::listDirectoryNames(folder);
            // An unreadable folder is passed over and the remaining ones are still listed.
            if (!names) continue;
            // Sorting by bytes makes the result independent of the order in which the file system
            // returns names.
            std::sort(names->begin(), names->end());
            for (const auto& name : *names) {
                if (name.empty() || name.front() == '.') continue;
                const std::string child = platform::appendComponent(folder, name);
                if (child.empty() || layout.isSharedDesktopPlace(child)) continue;
                // Leaves out an entry known to be a link; one whose status cannot be read stays in
                // the list.
                const auto status = platform::lstatPath(child);
                if (status && status->isSymbolicLink()) continue;
                if (cleanup::AppSandboxContainer::isManagedRoot(child) &&
                    !cleanup::AppSandboxContainer::hasReclaimableContent(child)) {
                    continue;
                }
                items.push_back(child);
            }
        }
    }
    return items;
}

LeftoverMatchIndex LeftoverMatchIndex::build(const std::vector<UninstallApplicationCandidate>& candidates,
                                             const UninstallHomeLayout& layout) {
    // Identifiers are compared as written (two identifiers that differ in a hyphen are two
    // applications); names however their words are joined (platform::namedAlike).
    std::unordered_map<std::string, std::set<LeftoverOwner>> ownersByIdentifier;
    // The value is a set because several applications may share a name. They then tie on equal
    // keys instead of the last one replacing the others.
    std::unordered_map<std::string, std::set<LeftoverOwner>> ownersByName;
    for (const auto& candidate : candidates) {
        if (candidate.bundleID) {
            if (const auto key = normalizedKey(*candidate.bundleID)) {
                // The length is that of the normalized key, which lets a longer identifier win
                // over a shorter one that is its prefix.
                ownersByIdentifier[*key].insert({candidate.path, 3, leftoverCharacterCount(*key)});
            }
        }
        if (const auto key = normalizedKey(candidate.name)) {
            ownersByName[platform::namedAlike(*key)].insert({candidate.path, 2, leftoverCharacterCount(*key)});
        }
    }

    LeftoverMatchIndex index;
    // Creates an empty list for each candidate, so the map also holds applications without
    // leftovers.
    for (const auto& candidate : candidates) index.m_matchesByAppPath[candidate.path];

    const std::vector<std::string> items = libraryItems(layout);
    std::vector<std::string> waiting;
    for (const auto& item : items) {
        std::set<LeftoverOwner> owners;
        const auto addOwners = [&owners](const auto& byKey, const std::string& key) {
            const auto found = byKey.find(key);
            if (found != byKey.end()) owners.insert(found->second.begin(), found->second.end());
        };
        // Claims from all keys of the item meet in one set before one is chosen. With the
        // identifiers "com.example.tool" and "com.example.tool.helper", the item
        // "com.example.tool.helper.plist" gets claims of length 16 and 23, and the helper wins.
        for (const auto& key : matchKeys(platform::lastComponent(item))) {
            addOwners(ownersByIdentifier, key);
            addOwners(ownersByName, platform::namedAlike(key));
        }
        if (const auto owner = uniqueBestLeftoverOwner(owners)) {
            index.m_matchesByAppPath[*owner].push_back(item);
        } else {
            // Reached both by items nobody claimed and by items with a tie.
            waiting.push_back(item);
        }
    }

    // Each candidate's identifier and name keys, folded once for the whole pass.
    struct CandidateKeys {
        std::optional<std::string> identifier;
        std::optional<std::string> name;  // blanks, hyphens and underscores alike (platform::namedAlike)
    };
    // Runs parallel to the candidates: entry i belongs to candidate i, so one must be added for
    // each candidate, even without any key.
    std::vector<CandidateKeys> candidateKeys;
    candidateKeys.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        CandidateKeys keys;
        if (candidate.bundleID) keys.identifier = normalizedKey(*candidate.bundleID);
        if (auto key = normalizedKey(candidate.name)) keys.name = platform::namedAlike(*key);
        candidateKeys.push_back(std::move(keys));
    }
    for (const auto& item : waiting) {
        const auto itemKey = normalizedKey(platform::lastComponent(item));
        if (!itemKey) continue;
        const std::string itemName = platform::namedAlike(*itemKey);
        std::size_t passedIndex = 0;
        int passes = 0;
        // Stops at the second pass, since two applications already make the item ambiguous.
        for (std::size_t i = 0; i < candidates.size() && passes < 2; ++i) {
            const auto& keys = candidateKeys[i];
            // Identifiers are tested against the item's key as written, names against its folded
            // form; mixing the two would miss names joined by other separators.
            if ((keys.identifier && passesLooseLeftoverTest(*itemKey, *keys.identifier)) ||
                (keys.name && passesLooseLeftoverTest(itemName, *keys.name))) {
                ++passes;
                passedIndex = i;
            }
        }
        if (passes == 1) index.m_matchesByAppPath[candidates[passedIndex].path].push_back(item);
    }

    std::unordered_set<std::string> matched;
    for (auto& [appPath, paths] : index.m_matchesByAppPath) {
        std::vector<std::string> unique;
        std::unordered_set<std::string> seen;
        for (auto& path : paths) {
            // The set takes its copy before the path is moved away, so the order of these two
            // steps matters.
            if (seen.insert(path).second) unique.push_back(std::move(path));
        }
        // The stable sort keeps the earlier order for paths that compare equal.
        std::stable_sort(unique.begin(), unique.end(), [](const std::string& a, const std::string& b) {
            return previews::compareNamesCaseInsensitive(a, b) < 0;
        });
        matched.insert(unique.begin(), unique.end());
        paths = std::move(unique);
    }
    // Walks the original items rather than the waiting ones, so that everything without an owner
    // is caught, in listing order.
    for (const auto& item : items) {
        if (!matched.contains(item)) index.m_unmatchedPaths.push_back(item);
    }
    return index;
}

const std::vector<std::string>& LeftoverMatchIndex::matches(std::string_view appPath) const {
    // Static, because the method returns a reference that must stay valid after the call for an
    // unknown path.
    static const std::vector<std::string> kNone;
    const auto found = m_matchesByAppPath.find(std::string(appPath));
    if (found != m_matchesByAppPath.end()) return found->second;
    // Tried second, because the map is keyed by the paths as the candidates gave them, which need
    // not be standardized.
    const auto standardized = m_matchesByAppPath.find(platform::standardizePath(appPath));
    return standardized != m_matchesByAppPath.end() ? standardized->second : kNone;
}

}  // namespace sorvi::apppreviews
