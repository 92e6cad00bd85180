/*
 * Finds the entries of an extensions folder that are no longer used and returns their paths
 * sorted. The deletion marks and all manifests are read before a single name is judged, because
 * one reference in one manifest is enough to keep an entry. An unreferenced entry is listed when
 * it is marked, or when its name is an installed identifier followed by a version. The second rule
 * rests on a missing reference, so it applies only when every manifest present could be used.
 */
#include "core/coding-agents/ObsoleteExtensions.h"

#include <algorithm>
#include <regex>
#include <set>

#include "platform/Json.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"
#include "platform/UnicodeCase.h"

namespace sorvi::codingagents::ObsoleteExtensions {
namespace {

constexpr std::size_t kMaxManifestBytes = 64u * 1024u * 1024u;

// Gives nothing alike for a missing, unreadable or malformed file; a caller that must tell these
// apart has to look at the path itself.
std::optional<platform::json::Json> readJsonFile(const std::string& path) {
    auto text = platform::readFileLimited(path, kMaxManifestBytes);
    if (!text) return std::nullopt;
    auto parsed = platform::json::parseStrict(*text);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

struct Manifests {
    std::set<std::string> referenced;
    std::set<std::string> installedIDs;
    // A manifest exists but could not be used: its references are unknown, so no folder may be
    // judged by the absence of a reference.
    bool incomplete = false;
};

void readManifest(const std::string& manifestPath, Manifests& manifests) {
    auto json = readJsonFile(manifestPath);
    // One element that is not an object makes the whole manifest unusable, while an empty array is
    // usable and adds nothing.
    const bool usable = json && json->is_array() &&
                        std::all_of(json->begin(), json->end(), [](const auto& element) { return element.is_object(); });
    if (!usable) {
        // A missing manifest is normal and changes nothing; only one that is there but unusable
        // sets the flag.
        if (platform::lstatPath(manifestPath)) manifests.incomplete = true;
        return;
    }
    for (const auto& object : *json) {
        // The folder name comes from relativeLocation when that is a string, else from the end of
        // location.path: "/x/extensions/pub.tool-1.2.3" gives "pub.tool-1.2.3".
        if (auto relative = object.find("relativeLocation"); relative != object.end() && relative->is_string()) {
            manifests.referenced.insert(relative->template get<std::string>());
        } else if (auto location = object.find("location"); location != object.end() && location->is_object()) {
            if (auto path = location->find("path"); path != location->end() && path->is_string()) {
                manifests.referenced.emplace(platform::lastPathComponent(path->template get_ref<const std::string&>()));
            }
        }
        if (auto identifier = object.find("identifier"); identifier != object.end() && identifier->is_object()) {
            if (auto id = identifier->find("id"); id != identifier->end() && id->is_string()) {
                // Lowercased here and again when names are compared, so a difference in case
                // between identifier and folder name does not matter.
                manifests.installedIDs.insert(platform::unicodeLowercased(id->template get<std::string>()));
            }
        }
    }
}

}  // namespace

std::vector<std::string> folders(const std::string& extensionsFolder, const std::vector<std::string>& profileManifests) {
    std::set<std::string> obsolete;
    if (auto marks = readJsonFile(extensionsFolder + "/.obsolete"); marks && marks->is_object()) {
        for (const auto& item : marks->items()) obsolete.insert(item.key());
    }
    Manifests manifests;
    readManifest(extensionsFolder + "/extensions.json", manifests);
    for (const auto& manifest : profileManifests) readManifest(manifest, manifests);

    auto names = platform::listDirectoryNames(extensionsFolder);
    if (!names) return {};
    static const std::regex versionPart("-[0-9]+\\.[0-9]+");
    std::vector<std::string> old;
    for (const auto& name : *names) {
        // This comes before the mark is looked up, so a referenced entry stays even when it is
        // marked obsolete.
        if (name.starts_with(".") || name == "extensions.json" || manifests.referenced.contains(name)) continue;
        const std::string path = platform::standardizePath(extensionsFolder + "/" + name);
        auto stat = platform::lstatPath(path);
        if (path.empty() || !stat || stat->isSymbolicLink()) continue;
        if (obsolete.contains(name)) {
            old.push_back(path);
            continue;
        }
        // Without a single known reference every versioned entry would look unused, so only marked
        // ones are listed then.
        if (manifests.referenced.empty() || manifests.incomplete) continue;
        std::smatch match;
        if (!std::regex_search(name, match, versionPart)) continue;
        // The text before the first version match is taken as the identifier: in
        // "pub.tool-1.2.3-linux-x64" the match "-1.2" starts at 8, which leaves "pub.tool". A name
        // such as "pub.tool-2" has no match and is kept.
        if (manifests.installedIDs.contains(platform::unicodeLowercased(name.substr(0, static_cast<std::size_t>(match.position(0)))))) {
            old.push_back(path);
        }
    }
    std::sort(old.begin(), old.end());
    return old;
}

}  // namespace sorvi::codingagents::ObsoleteExtensions
