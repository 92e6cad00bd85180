#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/DuplicateFileMember.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::apppreviews {

// Why a group keeps the copy it keeps.
enum class DuplicateKeepReason {
    PreferredRoot,  // the kept copy lies under a preferred root and the best competitor does not
    Newest,         // the kept copy was modified later, compared in whole seconds
    ShortestPath,   // the kept copy has the shorter path, or no copy with other storage exists
    Ambiguous,      // same second and path length: the kept copy won by string order alone
    UserChosen,     // the user picked the kept copy
};

// Files with one content, the copy that stays and the copies proposed for removal. A plain
// value; the keep policy (DuplicateKeepPolicy) produces consistent field values.
//
// The content is proven either by equal SHA-256 digests (`contentHash`) or, where a scan compared
// the copies byte for byte, by that comparison alone: `contentHash` is then empty, as no digest
// was taken. Nothing checks the content again later: removal re-identifies each copy by its
// metadata (DuplicateDeletionGuard), never by a digest.
struct DuplicateGroup {
    // The group's identity in lists, unique within a report: contentHash when there is one,
    // else "copies:<size>:<path of the first member>" as made; kept as it is when the group is
    // re-decided (keeping) or rebuilt from its remaining members.
    std::string id;
    std::string contentHash;  // 64 lower-case hexadecimal digits of a SHA-256, or empty
    std::vector<DuplicateFileMember> members;  // in member order (see make)
    std::string keepPath;
    std::vector<std::string> defaultTrashPaths;  // ascending byte order
    std::int64_t reclaimableBytes = 0;           // never below 0
    DuplicateKeepReason keepReason = DuplicateKeepReason::ShortestPath;

    // Sorts the members into member order (larger byteCount first, equal sizes by path in the
    // Finder's name order, stable), sets `id` (see there) and a negative byte count to 0. Checks
    // nothing else.
    [[nodiscard]] static DuplicateGroup make(std::string contentHash, std::vector<DuplicateFileMember> members,
                                             std::string keepPath, std::vector<std::string> defaultTrashPaths,
                                             std::int64_t reclaimableBytes, DuplicateKeepReason keepReason);

    [[nodiscard]] int copyCount() const noexcept { return static_cast<int>(members.size()); }
    // Distinct storage identity keys: three hard links of one file count 1.
    [[nodiscard]] int uniqueIdentityCount() const;
    [[nodiscard]] bool isAmbiguous() const noexcept { return keepReason == DuplicateKeepReason::Ambiguous; }
    // A member with a key of its own owns less than 90 % of its bytes: it shares blocks with some
    // file the keys do not capture, so the reclaimable estimate may be too high.
    [[nodiscard]] bool hasPartiallySharedCopies() const;
    // True when `path` is a member other than the kept copy with the kept copy's storage key.
    [[nodiscard]] bool sharesStorageWithKeptCopy(std::string_view path) const;

    // What a scan saw of one member, as a scan item of the duplicates source: its identity (with
    // the size, time and birth the scan recorded, the object's whole identity), its size, and an
    // upper-bound reclaimable only when the group proposes it for removal.
    [[nodiscard]] scan::ScanItem memberScanItem(const DuplicateFileMember& member) const;

    // The group re-decided for the kept copy `path` (reason UserChosen, default removal list and
    // its bytes recomputed); this group unchanged when no member has that path.
    [[nodiscard]] DuplicateGroup keeping(std::string_view path) const;

    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;
};

}  // namespace sorvi::apppreviews
