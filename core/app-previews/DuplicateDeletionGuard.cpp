#include "core/app-previews/DuplicateDeletionGuard.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/app-previews/DuplicateFileSnapshot.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

// The member is still the file the scan recorded. Contents are not read again.
bool guardMemberVerifies(const DuplicateFileMember& member) {
    const auto snapshot = DuplicateFileSnapshot::current(member.path);
    if (!snapshot || snapshot->byteCount != member.byteCount) return false;
    // The birth is part of the identity: compared with it, when the scan recorded one.
    if (member.fileIdentity && (snapshot->identity != *member.fileIdentity ||
                                (member.bornAtNanoseconds && snapshot->bornAtNanoseconds != member.bornAtNanoseconds))) {
        return false;
    }
    if (member.modificationDate) {
        const auto recorded =
            std::chrono::duration_cast<std::chrono::nanoseconds>(member.modificationDate->time_since_epoch()).count();
        // Compared in whole nanoseconds: 0.00001 s is 10,000 ns, and a difference of two
        // timestamps near the 64-bit limits must not wrap.
        std::int64_t difference = 0;
        if (__builtin_sub_overflow(snapshot->modificationTimeNanoseconds, static_cast<std::int64_t>(recorded),
                                   &difference)) {
            return false;
        }
        if (difference > 10'000 || difference < -10'000) return false;
    }
    return true;
}

// Which file a member's path reaches and through which directory entry, read without following
// the path's last component.
struct GuardFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 0;
    std::uint64_t folderDevice = 0;  // the folder holding the entry, links on the way followed
    std::uint64_t folderInode = 0;
    std::string name;
};

std::optional<GuardFileIdentity> guardFileIdentity(const DuplicateFileMember& member) {
    const auto entry = platform::lstatPath(member.path);
    if (!entry) return std::nullopt;
    const std::string folder = platform::SafeFs::resolvedPath(platform::parentPath(member.path));
    const auto folderStamp = platform::SafeFs::statPath(folder);
    if (folder.empty() || !folderStamp) return std::nullopt;
    return GuardFileIdentity{entry->device,       entry->inode,        entry->linkCount,
                             folderStamp->device, folderStamp->inode, platform::lastComponent(member.path)};
}

// Two members are one copy when removing one takes the other with it: the same file reached
// through the same directory entry however the path is written (a bind mount, "/d/./x", a
// folder reached through a link), or the same file with a single name (a file mounted over
// another path). Hard links, distinct names of one file, stay separate copies.
bool guardSameCopy(const GuardFileIdentity& a, const GuardFileIdentity& b) {
    if (a.device != b.device || a.inode != b.inode) return false;
    if (a.linkCount <= 1 || b.linkCount <= 1) return true;
    return a.folderDevice == b.folderDevice && a.folderInode == b.folderInode && a.name == b.name;
}

cleanup::CleanupItemReceipt guardSkipped(const std::string& path, const char* reason) {
    return cleanup::CleanupItemReceipt{path, cleanup::CleanupItemResult::Skipped, std::string(reason)};
}

}  // namespace

DuplicateDeletionGuard::Partition DuplicateDeletionGuard::partition(const std::vector<std::string>& selected,
                                                                    const std::vector<DuplicateGroup>& groups) {
    const std::unordered_set<std::string> chosen(selected.begin(), selected.end());
    std::unordered_set<std::string> handled;
    Partition result;
    for (const DuplicateGroup& group : groups) {
        std::vector<const DuplicateFileMember*> picked;
        for (const DuplicateFileMember& member : group.members) {
            if (chosen.contains(member.path)) picked.push_back(&member);
        }
        if (picked.empty()) continue;
        for (const DuplicateFileMember* member : picked) handled.insert(member->path);
        // A keeper is an unselected member that verifies and is not the same file as any
        // selected one: removing a selected path must never remove the keeper with it.
        // (A selected member without an identity fails verification and is never removed.)
        std::vector<GuardFileIdentity> selectedFiles;
        for (const DuplicateFileMember* member : picked) {
            if (auto identity = guardFileIdentity(*member)) selectedFiles.push_back(std::move(*identity));
        }
        const bool hasVerifiedKeeper =
            std::any_of(group.members.begin(), group.members.end(), [&](const DuplicateFileMember& member) {
                if (chosen.contains(member.path) || !guardMemberVerifies(member)) return false;
                const auto identity = guardFileIdentity(member);
                return identity && std::none_of(selectedFiles.begin(), selectedFiles.end(), [&](const auto& other) {
                           return guardSameCopy(*identity, other);
                       });
            });
        for (const DuplicateFileMember* member : picked) {
            if (scan::ScanItemInspector::isGone(member->path)) {
                result.skipped.push_back(guardSkipped(member->path, kMissing));
            } else if (scan::ScanItemInspector::isUnreadable(member->path)) {
                // Neither gone nor changed: it could not be read, which fails it.
                result.skipped.push_back({member->path, cleanup::CleanupItemResult::Failed,
                                          scan::ReceiptReasons::unreadable(EACCES)});
            } else if (!guardMemberVerifies(*member)) {
                result.skipped.push_back(guardSkipped(member->path, kChangedSinceScan));
            } else if (hasVerifiedKeeper) {
                result.allowed.push_back(member->path);
            } else {
                result.skipped.push_back(guardSkipped(member->path, kLastVerifiedCopy));
            }
        }
    }
    for (const std::string& path : selected) {
        if (!handled.contains(path)) result.skipped.push_back(guardSkipped(path, kNotEligible));
    }
    return result;
}

}  // namespace sorvi::apppreviews
