/*
 * Assembles a group of identical files and answers questions about it: how many separately stored
 * copies it has, which of them share storage, and what changes when another copy is kept. Storage
 * questions compare the members' storage keys, not their paths. The kept path, the paths proposed
 * for removal and the reclaimable bytes depend on one another, so choosing another copy derives
 * them anew in that order. A member can also be turned into a scan item for removal, carrying what
 * the scan recorded about it.
 */
#include "core/app-previews/DuplicateGroup.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "core/app-previews/DuplicateKeepPolicy.h"
#include "core/previews/CategoryNameOrder.h"

namespace sorvi::apppreviews {

namespace {
// `__int128` is a compiler extension; the `__extension__` mark keeps pedantic builds from warning
// about it.
__extension__ using DuplicateGroupWideInt = __int128;
}  // namespace

DuplicateGroup DuplicateGroup::make(std::string contentHash, std::vector<DuplicateFileMember> members,
                                    std::string keepPath, std::vector<std::string> defaultTrashPaths,
                                    std::int64_t reclaimableBytes, DuplicateKeepReason keepReason) {
    // Largest first, then by path; members that compare equal on both keep the order they came in.
    // The sort has to come before the id, which may be taken from the first member.
    std::stable_sort(members.begin(), members.end(), [](const DuplicateFileMember& a, const DuplicateFileMember& b) {
        if (a.byteCount != b.byteCount) return a.byteCount > b.byteCount;
        return previews::compareNamesStandard(a.path, b.path) < 0;
    });
    DuplicateGroup group;
    // Set while `contentHash` and `members` still hold their values, as both are moved from below.
    // Without a hash the first sorted member names the group: 4,096 bytes at /a/x give
    // "copies:4096:/a/x". With neither hash nor members the id stays empty.
    group.id = !contentHash.empty() || members.empty()
                   ? contentHash
                   : "copies:" + std::to_string(members.front().byteCount) + ":" + members.front().path;
    group.contentHash = std::move(contentHash);
    group.members = std::move(members);
    group.keepPath = std::move(keepPath);
    group.defaultTrashPaths = std::move(defaultTrashPaths);
    group.reclaimableBytes = std::max<std::int64_t>(reclaimableBytes, 0);
    group.keepReason = keepReason;
    return group;
}

int DuplicateGroup::uniqueIdentityCount() const {
    std::set<std::string> keys;
    // The set drops repeated keys, so three members of which two are hard links to one inode, with
    // no clone identifiers, count as 2.
    for (const DuplicateFileMember& member : members) keys.insert(member.storageIdentityKey());
    return static_cast<int>(keys.size());
}

bool DuplicateGroup::hasPartiallySharedCopies() const {
    // Counted over all members beforehand, because the test below needs to know whether any other
    // member has the same key.
    std::map<std::string, int> membersPerKey;
    for (const DuplicateFileMember& member : members) ++membersPerKey[member.storageIdentityKey()];
    return std::any_of(members.begin(), members.end(), [&](const DuplicateFileMember& member) {
        // Without a known private byte count nothing can be said about sharing, so such a member
        // never makes the answer true.
        if (!member.storage || !member.storage->privateBytes || member.byteCount < 1) return false;
        // Compared in 128 bits: both products can pass the 64-bit range for huge files.
        const auto ownShare = static_cast<DuplicateGroupWideInt>(*member.storage->privateBytes) * 10;
        const auto ninetyPercent = static_cast<DuplicateGroupWideInt>(member.byteCount) * 9;
        // True below 90 percent private: of 1,000 bytes, 899 private give 8,990 < 9,000 and count
        // as partly shared, while 900 do not. A key held by several members means one stored copy,
        // which is full rather than partial sharing, so only members with a key of their own
        // qualify.
        return ownShare < ninetyPercent && membersPerKey[member.storageIdentityKey()] == 1;
    });
}

bool DuplicateGroup::sharesStorageWithKeptCopy(std::string_view path) const {
    // The kept copy is not reported as sharing with itself, although its key would equal its own.
    if (path == keepPath) return false;
    const auto byPath = [&](std::string_view wanted) {
        return std::find_if(members.begin(), members.end(),
                            [&](const DuplicateFileMember& member) { return member.path == wanted; });
    };
    const auto kept = byPath(keepPath);
    const auto other = byPath(path);
    // Either path may be missing from the group; the iterators must not be dereferenced then.
    if (kept == members.end() || other == members.end()) return false;
    return kept->storageIdentityKey() == other->storageIdentityKey();
}

DuplicateGroup DuplicateGroup::keeping(std::string_view path) const {
    const bool isMember = std::any_of(members.begin(), members.end(),
                                      [&](const DuplicateFileMember& member) { return member.path == path; });
    // A path outside the group leaves everything as it was, the keep reason included.
    if (!isMember) return *this;
    DuplicateGroup group = *this;
    group.keepPath = std::string(path);
    // Worked out from the new `keepPath`, and the bytes below from these new paths; in another
    // order they would still describe the former choice. Members, hash and id stay the same, so
    // the group can still be recognised by its id.
    group.defaultTrashPaths = DuplicateKeepPolicy::defaultTrashPaths(members, group.keepPath);
    group.reclaimableBytes =
        std::max<std::int64_t>(DuplicateKeepPolicy::reclaimableBytes(members, group.defaultTrashPaths), 0);
    group.keepReason = DuplicateKeepReason::UserChosen;
    return group;
}

scan::ScanItem DuplicateGroup::memberScanItem(const DuplicateFileMember& member) const {
    // Only a copy on the group's default removal list gets a reclaimable figure. That figure is an
    // upper bound, since a copy whose blocks are shared with another frees less than its size.
    const bool proposed = std::find(defaultTrashPaths.begin(), defaultTrashPaths.end(), member.path) != defaultTrashPaths.end();
    scan::ScanItemFields fields{
        .id = scan::ScanItemID::deterministic("duplicates", member.path),
        .path = member.path,
        .fileIdentity = member.fileIdentity,
        .logicalBytes = scan::ByteMeasurement::exact(member.byteCount),
        .allocatedBytes = scan::ByteMeasurement::unavailable(),
        .reclaimableBytes = proposed ? scan::ReclaimableBytes::upperBound(member.byteCount)
                                     : scan::ReclaimableBytes::unavailable(),
        .deletionDisposition = member.removalRefusal ? scan::DeletionDisposition::blocked(*member.removalRefusal)
                                                     : scan::DeletionDisposition::notEvaluated(),
        .risk = scan::DeletionRisk::Review,
        .source = scan::ScanItemSource::duplicateCleanup(),
        .kind = scan::ScanItemKind::File,
    };
    // What the scan saw of the copy, whole, when it recorded it: the removal then also tells the
    // copy from another file put in its place under its inode number (its birth).
    if (member.fileIdentity && member.modificationDate) {
        fields.objectIdentity = scan::ObjectIdentity{
            .fileIdentity = *member.fileIdentity,
            .kind = scan::ScanItemKind::File,
            .logicalSize = member.byteCount,
            .modifiedAtNanoseconds =
                std::chrono::duration_cast<std::chrono::nanoseconds>(member.modificationDate->time_since_epoch()).count(),
            .bornAtNanoseconds = member.bornAtNanoseconds,
        };
    }
    return scan::ScanItem(std::move(fields));
}

}  // namespace sorvi::apppreviews
