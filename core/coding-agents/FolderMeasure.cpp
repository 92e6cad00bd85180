/*
 * Adds up the allocated bytes of regular files, either for one folder with its newest file date or
 * for a list of paths at once, and builds member records from such results. Both measurings walk
 * the tree, poll the token at each entry and keep what was counted when they stop early. Files
 * with several names are recognised by device and inode, so their blocks count once per call. The
 * identity noted before a walk is what member later compares with the object on disk.
 */
#include "core/coding-agents/FolderMeasure.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/coding-agents/AgentPaths.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::FolderMeasure {

// Seconds and nanoseconds are added before the cast, so 1 s and 500000000 ns become 1.5 s, and
// only what is finer than Date's own tick is dropped.
Date toDate(const std::timespec& time) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(time.tv_sec) +
                                                           std::chrono::nanoseconds(time.tv_nsec)));
}

namespace {

using ObjectKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

// True when the object's bytes were not counted yet in this walk: a file with more than one
// name is counted at the first name met only.
bool firstNameOf(const platform::TreeEntryStat& stat, std::set<ObjectKey>& seen) {
    // Files with a single name skip the set, which keeps it as small as the number of hard-linked
    // files met.
    return stat.linkCount <= 1 || seen.insert({stat.device, stat.inode}).second;
}

}  // namespace

FolderMeasurement measureFolder(const std::string& folder, const scan::ScanCancellationToken* token) {
    FolderMeasurement result;
    const auto own = platform::lstatPath(folder);
    // The path was read without following links, so a link to a folder ends here too, with zero
    // bytes and no date.
    if (!own || !own->isDirectory()) return result;
    const scan::WalkedIdentity walkedAs = scan::walkedIdentityOf(*own);
    std::set<ObjectKey> seen;
    // The folder opened must be the one read: another put in its place since is not walked.
    const platform::Status walked = platform::TreeWalker::walk(
        folder, {.expectedRoot = std::pair{own->device, own->inode}},
        [&](const platform::TreeWalker::Entry& entry) {
            if (token && token->isCancelled()) return platform::TreeWalker::Visit::Stop;
            if (entry.stat.isRegularFile()) {
                // Only the date leaves this file out; its bytes are still added below.
                if (entry.name != ".DS_Store") {
                    const Date modified = toDate(entry.stat.modified);
                    if (!result.newest || modified >= *result.newest) result.newest = modified;
                }
                if (firstNameOf(entry.stat, seen)) result.bytes += entry.stat.allocatedBytes;
            }
            return platform::TreeWalker::Visit::Descend;
        },
        [](const platform::TreeWalker::Failure&) {});
    // The identity is recorded only for a walk that ended well, while bytes and date keep what was
    // counted even after a failure.
    if (walked.ok()) result.walked = scan::WalkedObject(walkedAs, true, std::nullopt);
    return result;
}

Sizes allocatedSizes(const std::vector<std::string>& paths, const scan::ScanCancellationToken* token) {
    // Each requested path by its position; of equal paths the later one owns.
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < paths.size(); ++i) position[paths[i]] = i;
    // A file with several names is counted once in the whole request, toward the first
    // requested path (by position) that holds one of its names.
    struct Shared {
        std::size_t owner;
        std::int64_t bytes;
    };
    std::map<ObjectKey, Shared> shared;
    Sizes result;
    // Files with one name are added at once. The others wait in the shared table, since a later
    // walk may meet another name under an earlier path: 8192 bytes first met under paths[2] and
    // then under paths[0] end up once, with paths[0].
    const auto count = [&](std::size_t owner, const platform::TreeEntryStat& stat) {
        if (stat.linkCount <= 1) {
            result[paths[owner]] += stat.allocatedBytes;
            return;
        }
        const auto [it, inserted] = shared.try_emplace({stat.device, stat.inode}, Shared{owner, stat.allocatedBytes});
        if (!inserted && owner < it->second.owner) it->second = Shared{owner, stat.allocatedBytes};
    };
    // Adds the waiting files to the result, so it must run exactly once, on whichever exit is
    // taken.
    const auto addShared = [&] {
        for (const auto& [key, object] : shared) result[paths[object.owner]] += object.bytes;
        return result;
    };
    std::set<std::string> walked;
    for (const auto& root : paths) {
        // A path requested twice is walked once; a second walk would add its single-name files
        // again.
        if (!walked.insert(root).second) continue;
        const bool nested = std::any_of(paths.begin(), paths.end(), [&](const std::string& other) {
            return other != root && AgentPaths::isStrictlyInside(root, other);
        });
        // The walk of the outer path reaches this one as well. With "/a" and "/a/b" requested,
        // only "/a" is walked, and "/a/b/c.txt" is still credited to "/a/b".
        if (nested) continue;
        if (auto stat = platform::lstatPath(root); stat && stat->isRegularFile()) {
            count(position.at(root), *stat);
            continue;
        }
        // Tells a cancelled walk, which ends the whole measuring, from a failed one, after which
        // the remaining paths are still measured.
        bool cancelled = false;
        (void)platform::TreeWalker::walk(
            root, {},
            [&](const platform::TreeWalker::Entry& entry) {
                if (token && token->isCancelled()) {
                    cancelled = true;
                    return platform::TreeWalker::Visit::Stop;
                }
                if (!entry.stat.isRegularFile()) return platform::TreeWalker::Visit::Descend;
                // The search starts at the parent, so a requested file inside a requested folder
                // gets no entry of its own; its bytes go to the nearest requested folder.
                std::string owner = platform::parentPath(entry.path);
                auto found = position.find(owner);
                while (found == position.end()) {
                    // Ends the climb at the root when no requested path matches; the file is then
                    // left out.
                    if (owner.size() < 2) return platform::TreeWalker::Visit::Descend;
                    owner = platform::parentPath(owner);
                    found = position.find(owner);
                }
                count(found->second, entry.stat);
                return platform::TreeWalker::Visit::Descend;
            },
            [](const platform::TreeWalker::Failure&) {});
        if (cancelled) return addShared();
    }
    return addShared();
}

// The three lookups are independent, so a path may have a size but no identity. The disk is read
// again only when the measuring noted an object for this path.
CodingAgentEntry::Member member(const std::string& path, const Tables& tables, scan::WalkStart walkStart) {
    const auto size = tables.sizes.find(path);
    const auto date = tables.dates.find(path);
    const auto walked = tables.walked.find(path);
    return CodingAgentEntry::Member(
        path, size == tables.sizes.end() ? 0 : size->second,
        date == tables.dates.end() ? std::nullopt : std::optional<Date>(date->second),
        walked == tables.walked.end() ? std::nullopt : scan::identitySinceWalk(path, walkStart, walked->second));
}

}  // namespace sorvi::codingagents::FolderMeasure
