#include "core/app-previews/DuplicateDeletionGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "core/app-previews/DuplicateFileSnapshot.h"

namespace sorvi::apppreviews {

namespace {

// The member is still the file the scan recorded. Contents are not read again.
bool guardMemberVerifies(const DuplicateFileMember& member) {
    const auto snapshot = DuplicateFileSnapshot::current(member.path);
    if (!snapshot || snapshot->byteCount != member.byteCount) return false;
    if (member.fileIdentity && snapshot->identity != *member.fileIdentity) return false;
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
        const bool hasVerifiedKeeper =
            std::any_of(group.members.begin(), group.members.end(), [&](const DuplicateFileMember& member) {
                return !chosen.contains(member.path) && guardMemberVerifies(member);
            });
        for (const DuplicateFileMember* member : picked) {
            if (!guardMemberVerifies(*member)) {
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
