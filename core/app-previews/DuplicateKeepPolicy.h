#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app-previews/DuplicateFileMember.h"
#include "core/app-previews/DuplicateGroup.h"

namespace sorvi::apppreviews {

// Which copy of a duplicate group stays, which copies are proposed for removal and what their
// removal frees. Every group keeps at least one copy, and copies that share storage with the
// kept one (one inode, one clone identifier) are never proposed, since removing them frees
// nothing. Pure functions of their arguments; thread-safe.
//
// Keep order, smaller first: under a preferred root (the root itself or "root/…") before not;
// newer whole second of modification first (a missing date counts as 1970); fewer
// user-perceived characters in the path first; then the path's bytes.
struct DuplicateKeepPolicy {
    DuplicateKeepPolicy() = delete;

    struct Decision {
        std::string keepPath;
        DuplicateKeepReason reason = DuplicateKeepReason::ShortestPath;

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    // The first member in keep order and why it won against the runner-up: the first member
    // after it with other storage. Without a runner-up the reason is ShortestPath. Nothing only
    // for no members. `preferredRoots` are standardised here.
    [[nodiscard]] static std::optional<Decision> keepDecision(const std::vector<DuplicateFileMember>& members,
                                                              const std::vector<std::string>& preferredRoots);
    [[nodiscard]] static std::optional<std::string> preferredKeepPath(const std::vector<DuplicateFileMember>& members,
                                                                      const std::vector<std::string>& preferredRoots);

    // Members other than the kept path and not sharing its storage, in member order, then sorted
    // by bytes. Empty for fewer than two members; never every member (when the kept path is no
    // member, the last one found stays).
    [[nodiscard]] static std::vector<std::string> defaultTrashPaths(const std::vector<DuplicateFileMember>& members,
                                                                    const std::string& keepPath);

    // The bytes of every stored copy whose members would all be removed; paths that are not
    // members are ignored and a path listed twice counts once. Never below 0.
    [[nodiscard]] static std::int64_t reclaimableBytes(const std::vector<DuplicateFileMember>& members,
                                                       const std::vector<std::string>& trashPaths);

    // A group with the default removal list for `keepPath` and its reclaimable bytes.
    [[nodiscard]] static DuplicateGroup group(std::string contentHash, std::vector<DuplicateFileMember> members,
                                              std::string keepPath, DuplicateKeepReason reason);
};

}  // namespace sorvi::apppreviews
