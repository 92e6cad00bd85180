/*
 * Decides whether a path may be planned for removal and reads the identity of the object found
 * there. The constructors turn the platform's protected locations and two home tables into
 * lower-case lists, which the const checks then only read. Both validate overloads lead to
 * validateUnder, which runs checkProtected on the path as spelled and, where it differs, on the
 * place it resolves to, then requires an allowed root to hold both. The identity functions apply
 * none of these rules, so a caller has to validate and read the identity as separate steps.
 */
#include "core/cleanup/CleanupPlanPolicy.h"

#include <algorithm>
#include <array>
#include <climits>
#include <functional>

#include <unistd.h>

#include "core/cleanup/AllowedRootIndex.h"
#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/ProtectedSystemRoots.h"
#include "core/scan-model/ReceiptReason.h"
#include "platform/Paths.h"
#include "platform/ProtectedLocations.h"
#include "platform/SafeFs.h"
#include "platform/UnicodeCase.h"

namespace sorvi::cleanup {

namespace {

// Compared by equality only: Library/Caches itself is refused, while Library/Caches/x gets past
// this table.
constexpr std::array<std::string_view, 19> kHomeFoldersKeptWhole{
    "Library",         "Library/Application Support", "Library/Caches",          "Library/Containers",
    "Library/Group Containers", "Library/Preferences", "Library/Logs",          "Library/Developer",
    "Library/LaunchAgents", "Library/Mobile Documents", "Library/CloudStorage", "Applications",
    "Desktop",         "Documents",                   "Downloads",               "Movies",
    "Music",           "Pictures",                    "Public"};

// Unlike the table above, these protect everything below them as well. Keep the array size equal
// to the number of entries: a missing entry would be an empty name, which prepareHomeFolders would
// turn into the home path plus a slash.
constexpr std::array<std::string_view, 8> kPrivateHomeFolders{
    "Library/Keychains", "Library/Mail",     "Library/Messages", "Library/Accounts",
    "Library/Safari",    "Library/Calendars", "Library/Contacts", "Library/Application Support/AddressBook"};

// Compared with lower-cased path components without being lowered first, so new entries must be
// written in lower case.
constexpr std::array<std::string_view, 3> kLibrarySuffixes{".photoslibrary", ".photolibrary", ".musiclibrary"};

bool beginsWithFolder(std::string_view path, std::string_view folder) { return platform::isStrictlyWithin(path, folder); }

// The folder itself counts here, whereas beginsWithFolder accepts only what lies below it.
bool atOrBelow(std::string_view path, std::string_view folder) { return platform::isWithin(path, folder); }

template <std::size_t N>
std::array<std::string, N> lowered(const std::array<std::string_view, N>& table) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = platform::unicodeLowercased(table[i]);
    return out;
}

}  // namespace

// The one normal form that roots, items and the home share, so that they can be compared as
// strings. An empty result means the path cannot be used, and validateUnder refuses it as out of
// scope.
std::string standardizedPlanPath(std::string_view path) { return CleanWhitelistMatcher::standardizedPath(path); }

// Records no link target, so a link identified this way is known by its stamp alone.
CleanupPlanIdentity planIdentityFromStamp(const platform::FileStamp& stamp, std::string_view path) {
    return scan::objectIdentityOf(stamp, path, std::nullopt);
}

// The stamp must be that of the entry `name` in the folder open at `parentFd`; the descriptor
// stays open and remains the caller's. If the link's target cannot be read, the identity is still
// made, without a target.
CleanupPlanIdentity planIdentityOfEntry(int parentFd, std::string_view name, const platform::FileStamp& stamp,
                                        std::string_view path) {
    if (stamp.kind != platform::FileKind::Symlink) return planIdentityFromStamp(stamp, path);
    const auto target = platform::SafeFs::readLink(parentFd, name);
    return scan::objectIdentityOf(stamp, path, target ? std::optional<std::string_view>(*target) : std::nullopt);
}

platform::Result<CleanupPlanIdentity, CleanupPlanError> readPlanIdentity(std::string_view path) {
    auto stamp = platform::SafeFs::statPath(path);
    if (!stamp) {
        // A denied read is told apart from an object that cannot be found, so the caller learns
        // which of the two happened.
        if (scan::ReceiptReasons::deniesReading(stamp.error().code)) return CleanupPlanError::unreadable(std::string(path));
        return CleanupPlanError::missingIdentity(std::string(path));
    }
    if (stamp->kind != platform::FileKind::Symlink) return planIdentityFromStamp(stamp.value(), path);
    // The link's target is read in its folder, reached as the path reached it.
    const std::string folder = platform::parentPath(path);
    auto parent = platform::SafeFs::openRootBelow(folder, folder);
    // When the folder cannot be opened, the link is still identified, only without its target.
    if (!parent) return planIdentityFromStamp(stamp.value(), path);
    return planIdentityOfEntry(parent->get(), platform::lastComponent(path), stamp.value(), path);
}

CleanupPlanPolicy::CleanupPlanPolicy(std::string_view homeDirectory)
    : CleanupPlanPolicy(platform::ProtectedLocations::foldersForHome(standardizedPlanPath(homeDirectory),
                                                                     platform::processEnvironment())) {
    // The delegated constructor has already filled the lists from the home in the folder table.
    // The home given here replaces it, so the lower-case copy and the home lists must be built
    // again, in this order.
    m_home = standardizedPlanPath(homeDirectory);
    m_lowercaseHome = platform::unicodeLowercased(m_home);
    prepareHomeFolders();
}

// Trees protect all they hold, keptWhole only the folder named, and childrenKeptWhole each direct
// child of the folder named. The initialiser of m_lowercaseHome reads m_home, so the class must
// declare m_home first.
CleanupPlanPolicy::CleanupPlanPolicy(const platform::UserFolders& folders)
    : m_home(folders.home), m_lowercaseHome(platform::unicodeLowercased(m_home)) {
    const platform::ProtectedLocations table = platform::ProtectedLocations::forUser(folders);
    for (const std::string& tree : table.trees) {
        std::string lower = platform::unicodeLowercased(tree);
        // Tested on the lowered text, because that is the form later compared.
        const bool standard = platform::isStandardPath(lower);
        m_trees.push_back({std::move(lower), standard});
    }
    for (const std::string& folder : table.keptWhole) m_keptWhole.push_back(platform::unicodeLowercased(folder));
    for (const std::string& parent : table.childrenKeptWhole) m_childrenKeptWhole.push_back(platform::unicodeLowercased(parent));
    prepareHomeFolders();
}

// Clears each list before filling it, so it can run again after the home changes. With an empty
// home no home folders are added, but the platform's trees are still sorted into the two lists.
void CleanupPlanPolicy::prepareHomeFolders() {
    m_homeKeptWhole.clear();
    m_homePrivate.clear();
    if (!m_lowercaseHome.empty()) {
        // A home of "/" becomes an empty base, giving "/library" rather than "//library".
        const std::string homeBase = m_lowercaseHome == "/" ? std::string() : m_lowercaseHome;
        for (const std::string_view folder : kHomeFoldersKeptWhole) {
            m_homeKeptWhole.push_back(homeBase + "/" + platform::unicodeLowercased(folder));
        }
        for (const std::string_view folder : kPrivateHomeFolders) {
            std::string path = homeBase + "/" + platform::unicodeLowercased(folder);
            const bool standard = platform::isStandardPath(path);
            m_homePrivate.push_back({std::move(path), standard});
        }
    }
    m_standardFolders.clear();
    m_otherFolders.clear();
    for (const std::vector<ProtectedFolder>* folders : {&m_trees, &m_homePrivate}) {
        for (const ProtectedFolder& folder : *folders) {
            (folder.standard ? m_standardFolders : m_otherFolders).push_back(folder.path);
        }
    }
    // liesInProtectedFolder searches this list by bisection, which needs it sorted. The other list
    // is scanned in full and may stay in any order.
    std::sort(m_standardFolders.begin(), m_standardFolders.end());
    m_standardFolders.erase(std::unique(m_standardFolders.begin(), m_standardFolders.end()), m_standardFolders.end());
}

// `standard` must describe `lower` itself, since it selects the quick lookup that works on plain
// text.
bool CleanupPlanPolicy::liesInProtectedFolder(const std::string& lower, bool standard) const {
    const auto atOrBelowAny = [&](const std::vector<std::string>& folders) {
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) { return atOrBelow(lower, folder); });
    };
    if (!standard) return atOrBelowAny(m_standardFolders) || atOrBelowAny(m_otherFolders);
    // A standard path lies at or below a standard folder exactly when the folder is the path
    // itself or one of its folders up to "/".
    std::size_t end = lower.size();
    // For "/a/b" this looks up "/a/b", then "/a", then "/": the last slash found is at 0, which is
    // read as a length of 1. Stopping at end <= 1 also keeps end - 1 from wrapping below zero.
    while (true) {
        const std::string_view folder(lower.data(), end == 0 ? 1 : end);
        if (std::binary_search(m_standardFolders.begin(), m_standardFolders.end(), folder, std::less<>())) return true;
        if (end <= 1) break;
        end = lower.rfind('/', end - 1);
    }
    // Folders not in standard form cannot be found by exact text, so they are compared one by one
    // even for a standard path.
    return atOrBelowAny(m_otherFolders);
}

// Success means only that no protection rule matched; whether the path lies in an allowed root is
// decided in validateUnder. Both sides are lower-cased, so a different spelling of case does not
// get past a rule. Errors carry the path as it was passed in.
platform::Result<void, CleanupPlanError> CleanupPlanPolicy::checkProtected(std::string_view path,
                                                                           scan::ScanFeature feature) const {
    // The tables are lowered once, the path on every call.
    static const auto systemPrefixes = lowered(kProtectedSystemRoots);
    const std::string lower = platform::unicodeLowercased(path);
    const std::string& home = m_lowercaseHome;
    auto refuse = [&] { return CleanupPlanError::protectedPath(std::string(path)); };
    // A path already in the standard form (as every planned path is) is compared with the
    // folders that are too without standardizing either again.
    const bool standard = platform::isStandardPath(lower);

    if (lower == "/") return refuse();
    for (const std::string& prefix : systemPrefixes) {
        if (standard ? platform::isWithinStandard(lower, prefix) : atOrBelow(lower, prefix)) return refuse();
    }
    if (lower == "/applications") return refuse();
    // Only an uninstall may reach inside the applications folder, and even then the line above
    // refuses the folder itself.
    if (beginsWithFolder(lower, "/applications") && feature != scan::ScanFeature::Uninstall) return refuse();
    if (lower == "/users" || lower == "/volumes") return refuse();
    // "/volumes/" is 9 characters long, so a path with no further slash is a volume's own top
    // folder: "/volumes/usb" is refused here, "/volumes/usb/cache" is not.
    if (lower.size() > 9 && lower.compare(0, 9, "/volumes/") == 0 && lower.find('/', 9) == std::string::npos) {
        return refuse();
    }
    if (!home.empty()) {
        for (const std::string& folder : m_homeKeptWhole) {
            if (lower == folder) return refuse();
        }
        if (lower == home) return refuse();
    }
    // The home's private folders, and this platform's system folders, mount points, home
    // skeleton, private data, our own data and every Trash's bookkeeping.
    if (liesInProtectedFolder(lower, standard)) return refuse();
    for (const std::string& folder : m_keptWhole) {
        if (lower == folder) return refuse();
    }
    // Only direct children match: with "/x" in the list, "/x/a" is refused and "/x/a/b" passes
    // this step.
    if (const std::string parent = platform::parentPath(lower); !parent.empty()) {
        for (const std::string& folder : m_childrenKeptWhole) {
            if (parent == folder) return refuse();
        }
    }
    if (platform::ProtectedLocations::isVolumeTrashFolder(lower)) return refuse();
    // Each component is tested, not just the last, so the inside of a library is refused too:
    // "/users/a/pictures/b.photoslibrary/originals" stops at its fourth component.
    std::size_t start = 0;
    while (start < lower.size()) {
        std::size_t end = lower.find('/', start);
        if (end == std::string::npos) end = lower.size();
        const std::string_view component = std::string_view(lower).substr(start, end - start);
        for (std::string_view suffix : kLibrarySuffixes) {
            if (component.size() >= suffix.size() && component.substr(component.size() - suffix.size()) == suffix) {
                return refuse();
            }
        }
        start = end + 1;
    }
    return {};
}

// Resolves the folder but keeps the last name as spelled, so a link is placed where it lies and
// not where it leads. A path with no parent of its own is resolved whole.
std::string resolvedEntryPath(std::string_view standardizedPath) {
    const std::string parent = platform::parentPath(standardizedPath);
    if (parent.empty() || parent == standardizedPath) return platform::SafeFs::resolvedPath(standardizedPath);
    const std::string folder = platform::SafeFs::resolvedPath(parent);
    const std::string name = platform::lastComponent(standardizedPath);
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string CleanupPlanPolicy::resolvedHome() const {
    return m_home.empty() ? std::string() : platform::SafeFs::resolvedPath(m_home);
}

// True when a path spelled below the home ends up outside it. With home "/Users/a" and
// "/Users/a/x" a link to "/Volumes/d", "/Users/a/x/y" resolves to "/Volumes/d/y" and leaves.
// Comparing with the resolved home keeps a home that is itself reached through a link from
// counting as left.
bool CleanupPlanPolicy::leavesHome(std::string_view standardized, std::string_view resolved,
                                   std::string_view resolvedHome) const {
    if (m_home.empty() || resolvedHome.empty() || !platform::isStrictlyWithin(standardized, m_home)) return false;
    return !platform::isStrictlyWithin(resolved, resolvedHome);
}

platform::Result<std::string, CleanupPlanError> CleanupPlanPolicy::validate(
    std::string_view path, const scan::ScanItemSource& source, const std::vector<std::string>& allowedRoots,
    FinalLink finalLink) const {
    return validateUnder(path, source, allowedRoots, nullptr, finalLink);
}

platform::Result<std::string, CleanupPlanError> CleanupPlanPolicy::validate(std::string_view path,
                                                                            const scan::ScanItemSource& source,
                                                                            const AllowedRootIndex& allowedRoots,
                                                                            FinalLink finalLink) const {
    return validateUnder(path, source, allowedRoots.roots(), &allowedRoots, finalLink);
}

// Returns the standardised root that matched, which planItems uses as the upper end of its search
// for links above the item. `index`, when given, must have been built over `allowedRoots`, as its
// answer is a position in that list.
platform::Result<std::string, CleanupPlanError> CleanupPlanPolicy::validateUnder(
    std::string_view path, const scan::ScanItemSource& source, const std::vector<std::string>& allowedRoots,
    const AllowedRootIndex* index, FinalLink finalLink) const {
    const std::string standardized = standardizedPlanPath(path);
    if (standardized.empty()) return CleanupPlanError::outsideAllowedScope(std::string(path));
    // A link removed as itself is checked where it lies (its folder resolved, its own name);
    // anything else where its path leads.
    const std::string resolved = finalLink == FinalLink::IsTheItem ? resolvedEntryPath(standardized)
                                                                   : platform::SafeFs::resolvedPath(standardized);
    if (auto checked = checkProtected(standardized, source.feature); !checked) return checked.error();
    // Comes before the check of the resolved path, so an item led out of the home is reported as a
    // link even if it ends in a protected folder.
    if (leavesHome(standardized, resolved, resolvedHome())) return CleanupPlanError::symbolicLink(standardized);
    if (resolved != standardized) {
        if (auto checked = checkProtected(resolved, source.feature); !checked) return checked.error();
    }
    // The first root in the list's order that holds the path.
    const std::string* matched = nullptr;
    if (index != nullptr) {
        if (const auto found = index->first(standardized)) matched = &allowedRoots[*found];
    } else {
        for (const std::string& root : allowedRoots) {
            if (atOrBelow(standardized, root)) {
                matched = &root;
                break;
            }
        }
    }
    if (matched == nullptr) return CleanupPlanError::outsideAllowedScope(standardized);
    const std::string root = standardizedPlanPath(*matched);
    if (auto stamp = platform::SafeFs::statPath(root); stamp && stamp->kind == platform::FileKind::Symlink) {
        return CleanupPlanError::symbolicLink(root);
    }
    // The folders above a root may be links, so the resolved item is compared with the resolved
    // root. This refuses an item spelled inside the root that a link takes outside it.
    const std::string resolvedRoot = platform::SafeFs::resolvedPath(root);
    if (!atOrBelow(resolved, resolvedRoot)) return CleanupPlanError::outsideAllowedScope(standardized);
    return root;
}

}  // namespace sorvi::cleanup
