/*
 * Sorts what an agent left on disk into paths that may be offered and paths that are the user's
 * own, dates the last use, and builds the entry that displays the personal part. The split walks
 * down from each root item: a folder stays whole unless something personal or excluded lies inside
 * it, in which case its children are judged one by one. Names alone decide what is personal,
 * through the lower-case lists below, and the depth below the root limits how far they are looked
 * for. Dating the last use is a separate walk that shares nothing with the split.
 */
#include "core/coding-agents/AgentLeftovers.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/coding-agents/AgentPaths.h"
#include "core/coding-agents/FolderMeasure.h"
#include "core/scan-model/ListSeparator.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::AgentLeftovers {
namespace {

// Compared with the whole name after it was lower-cased, so an entry written with a capital would
// not match. The same holds for the other lists.
constexpr std::array<std::string_view, 20> kPersonalNames = {
    "agents",   "agent",  "commands", "command", "droids", "rules",         "steering",   "hooks",     "snippets", "backups",
    "profiles", "themes", "specs",    "output-styles",    "assistants", "chatmodes", "modes",    "plugin", "tool", "keys"};
// Folders with these names are not searched for personal names, so a "settings.json" inside "logs"
// does not break "logs" apart. An excluded path inside still does, because that test comes first.
constexpr std::array<std::string_view, 13> kUnsplitNames = {
    "crashpad", "cache",      "code cache",           "gpucache",    "service worker",   "logs",         "log",
    "extensions", "node_modules", "cachedextensionvsixs", "cacheddata", "workspacestorage", "globalstorage"};
// Matched anywhere in the name: "memor" covers both "memory" and "memories".
constexpr std::array<std::string_view, 12> kPersonalContains = {
    "settings", "skill", "memor", "prompt", "instruction", "workflow", "credential", "secret", "oauth", "password",
    "apikey",   "api_key"};
// The dot in "auth." matters: "auth.json" matches, "authors" does not.
constexpr std::array<std::string_view, 8> kPersonalPrefixes = {"config", "keybindings", "keymap", "mcp",
                                                               ".env",   "auth.",       "token",  "custom_modes"};
constexpr std::array<std::string_view, 9> kPersonalSuffixes = {".env", ".pem",  ".key",  "rules", ".json",
                                                               ".jsonc", ".toml", ".yaml", ".yml"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

struct Splitter {
    // Held by reference, so the caller's set must outlive the splitter.
    const std::set<std::string>& excluding;
    Leftover result;

    bool holdsExcluded(const std::string& path) const {
        return std::any_of(excluding.begin(), excluding.end(),
                           [&](const std::string& excluded) { return AgentPaths::isStrictlyInside(excluded, path); });
    }

    // Looks ahead without recording anything. Depth 0 is a root item, so children are tested as
    // depth 1 and grandchildren as depth 2, the last depth at which isPersonal can answer true.
    bool mustSplit(const std::string& path, int depth) const {
        // Must stay ahead of the depth limit and the unsplit names: an excluded path has to be cut
        // out however deep it lies.
        if (holdsExcluded(path)) return true;
        if (depth > 1) return false;
        if (contains(kUnsplitNames, platform::asciiLowercased(platform::lastComponent(path)))) return false;
        for (const auto& child : AgentPaths::children(path)) {
            if (isPersonal(child, depth + 1) || mustSplit(child, depth + 1)) return true;
        }
        return false;
    }

    // The order decides: an excluded path is dropped before anything else, and a personal folder
    // is taken whole before splitting is considered. With "logs" and "config.toml" in a root, the
    // prefix "config" forces a split, "logs" becomes a member and "config.toml" personal.
    void classify(const std::string& path, int depth) {
        if (excluding.contains(path)) return;
        if (isPersonal(path, depth)) {
            result.personal.push_back(path);
        } else if (mustSplit(path, depth)) {
            // Links and ".DS_Store" are not among the children, so after a split they appear in
            // neither list.
            for (const auto& child : AgentPaths::children(path)) classify(child, depth + 1);
        } else {
            result.members.push_back(path);
        }
    }
};

}  // namespace

// An early end makes the result a date within the last day, not necessarily the newest one.
// Without an early end it is the exact maximum, or nothing when no file counted.
std::optional<Date> lastUsed(const std::vector<std::string>& roots, Date now) {
    const Date threshold = now - std::chrono::seconds(86'400);
    std::optional<Date> newest;
    // Counts one file; true when the walk may stop because the agent was used within a day.
    auto examine = [&](const platform::TreeEntryStat& stat, std::string_view name) {
        if (!stat.isRegularFile() || name == ".DS_Store") return false;
        const Date modified = FolderMeasure::toDate(stat.modified);
        if (!newest || modified >= *newest) newest = modified;
        // Strictly newer: a file changed exactly 86,400 seconds before `now` does not end the
        // walk, while one dated in the future does.
        return modified > threshold;
    };
    for (const auto& root : roots) {
        auto stat = platform::lstatPath(root);
        if (!stat || stat->isSymbolicLink()) continue;
        // A root may itself be a file; it is examined directly instead of being walked.
        if (stat->isRegularFile()) {
            if (examine(*stat, platform::lastComponent(root))) return newest;
            continue;
        }
        // Visit::Stop ends the walk of this root only; the flag carries the decision out to the
        // loop over the roots.
        bool stop = false;
        (void)platform::TreeWalker::walk(
            root, {},
            [&](const platform::TreeWalker::Entry& entry) {
                if (entry.stat.isSymbolicLink()) return platform::TreeWalker::Visit::SkipDescendants;
                if (entry.stat.isDirectory()) {
                    // The parent's name is tested, so "extensions" itself is entered and files
                    // directly in it count, but each folder directly below it is skipped.
                    if (entry.name == "node_modules" || entry.name == ".git" ||
                        platform::lastComponent(platform::parentPath(entry.path)) == "extensions") {
                        return platform::TreeWalker::Visit::SkipDescendants;
                    }
                    return platform::TreeWalker::Visit::Descend;
                }
                if (examine(entry.stat, entry.name)) {
                    stop = true;
                    return platform::TreeWalker::Visit::Stop;
                }
                return platform::TreeWalker::Visit::Descend;
            },
            [](const platform::TreeWalker::Failure&) {});
        if (stop) return newest;
    }
    return newest;
}

// Depth 0 is refused so that a root item is not judged by its own name; split compares those with
// the configuration folders instead.
bool isPersonal(const std::string& path, int depth) {
    if (depth != 1 && depth != 2) return false;
    const std::string name = platform::asciiLowercased(platform::lastComponent(path));
    if (contains(kPersonalNames, name)) return true;
    for (const auto text : kPersonalContains) {
        if (name.find(text) != std::string::npos) return true;
    }
    for (const auto text : kPersonalPrefixes) {
        if (name.starts_with(text)) return true;
    }
    for (const auto text : kPersonalSuffixes) {
        if (name.ends_with(text)) return true;
    }
    // Markdown files count only directly below a root: "notes.md" is personal at depth 1 but not
    // at depth 2, unless another list matches it.
    return depth == 1 && (name.ends_with(".md") || name.ends_with(".mdc"));
}

Leftover split(const std::vector<std::string>& items, const std::vector<std::string>& configFolders,
               const std::set<std::string>& excluding) {
    Splitter splitter{excluding, {}};
    for (const auto& item : items) {
        const bool configuration = std::any_of(configFolders.begin(), configFolders.end(), [&](const std::string& folder) {
            return item == folder || AgentPaths::isStrictlyInside(item, folder);
        });
        if (configuration) {
            splitter.result.personal.push_back(item);
        } else {
            splitter.classify(item, 0);
        }
    }
    return splitter.result;
}

// `ordered` points into `members`, so every use of it, and of the paths, has to come before the
// move into the entry.
CodingAgentEntry personalEntry(std::vector<CodingAgentEntry::Member> members, const std::string& agentID) {
    std::vector<const CodingAgentEntry::Member*> ordered;
    for (const auto& member : members) ordered.push_back(&member);
    auto isFolder = [](const CodingAgentEntry::Member* member) {
        auto stat = platform::lstatPath(member->path());
        return stat && stat->isDirectory();
    };
    // Folders come first, then larger members; the stable sort leaves ties in the given order. A
    // path that can no longer be read sorts as a file.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto* a, const auto* b) {
        const bool folderA = isFolder(a);
        const bool folderB = isFolder(b);
        if (folderA != folderB) return folderA;
        return a->bytes() > b->bytes();
    });
    const std::size_t shown = std::min<std::size_t>(4, ordered.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < shown; ++i) names.push_back(platform::lastComponent(ordered[i]->path()));
    std::string zh = scan::joinedList(names, scan::AppResolvedLanguage::Chinese);
    std::string en = scan::joinedList(names, scan::AppResolvedLanguage::English);
    // The two languages count differently: with six members four names are shown, the Chinese text
    // gives the total, 6, and the English one the remainder, "and 2 more".
    const std::size_t rest = ordered.size() - shown;
    if (rest > 0) {
        zh += " 等 " + std::to_string(ordered.size()) + " 项";
        en += " and " + std::to_string(rest) + " more";
    }
    std::vector<std::string> paths;
    for (const auto& member : members) paths.push_back(member.path());
    const std::string reveal = AgentPaths::commonFolder(paths);
    return CodingAgentEntry(agentID + ".personal", agentID, CodingAgentEntry::Kind::Personal,
                            {"设置、登录信息和技能", "Settings, sign-ins and skills"}, LocalizedText{zh, en},
                            std::move(members), reveal,
                            CodingAgentEntry::Handling::kept({"你自己的设置、说明文件和技能，Sorvi 不会清理。",
                                                              "Your own settings, instructions and skills. Sorvi doesn't clean them."}),
                            std::nullopt, false);
}

}  // namespace sorvi::codingagents::AgentLeftovers
