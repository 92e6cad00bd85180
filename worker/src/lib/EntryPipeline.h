#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/lib/PendingDirectory.h"

namespace sorvi::worker {

// Resolves one listed entry the one way every walk does: a symbolic link or a special file is
// classified from the directory's type field without a status call (on the parent's device,
// with the listed inode); anything else gets one no-follow status. False, with errno, when the
// status cannot be read.
[[nodiscard]] bool resolveEntry(int dirFd, const char* name, DirectoryReader::Hint hint, std::uint64_t inode,
                                std::uint64_t parentDevice, EntryStatus& status);

// One entry of a folder the depth-first walk is listing, as it reaches a scan.
struct PipelineEntry {
    PipelineEntry(const PendingDirectory& listed, int listedFd, std::string_view entryName, DirectoryReader::Hint entryHint,
                  std::uint64_t listedInode)
        : directory(listed), directoryFd(listedFd), name(entryName), hint(entryHint), inode(listedInode),
          depth(listed.depth + 1), owner(listed.owner) {}

    const PendingDirectory& directory;  // the folder being listed
    int directoryFd;                    // its open handle, for reads relative to it
    std::string_view name;              // NUL-terminated in place
    DirectoryReader::Hint hint;
    std::uint64_t inode;                // as listed
    std::uint64_t depth;                // components below the walk's root
    std::size_t owner;                  // scan tag a descended folder carries; the folder's by default
    EntryStatus status{};               // once resolved
    bool outsideBoundary = false;       // once resolved, for a directory: off the root's volume

    // The entry's path, joined once on first use.
    [[nodiscard]] const std::string& path() {
        if (!m_joined) {
            m_path = joinedPath();
            m_joined = true;
        }
        return m_path;
    }
    [[nodiscard]] std::string takePath() {
        (void)path();
        return std::move(m_path);
    }

private:
    [[nodiscard]] std::string joinedPath() const;
    std::string m_path;
    bool m_joined = false;
};

enum class EntryScreen : std::uint8_t { Skip, Resolve, Stop };
enum class EntryUse : std::uint8_t { Done, Descend, Stop };

// A scan over the depth-first walk. Called on the walking thread only.
class EntryConsumer {
public:
    virtual ~EntryConsumer() = default;
    // A folder was opened and is about to be listed.
    virtual void enter(const PendingDirectory& /*directory*/, int /*fd*/) {}
    // Before any status call: whether the entry is worth resolving (Stop ends the walk).
    virtual EntryScreen screen(PipelineEntry& entry) = 0;
    // The resolved entry. Descend walks a directory later (never one off the root's volume).
    virtual EntryUse take(PipelineEntry& entry) = 0;
    // An entry whose status could not be read.
    virtual void unreadableEntry(PipelineEntry& entry) = 0;
    // A folder that could not be opened or listed to its end.
    virtual void unreadableDirectory(const PendingDirectory& directory) = 0;
};

// How the walk's root is opened.
enum class RootOpening : std::uint8_t {
    NoFollow,    // never through a symbolic link; the volume is the root path's own
    FollowLink,  // a root that is a link to a folder is walked on the folder's volume
};

// Walks the tree below `root` depth first, in the order the sequential scans have always
// reported (a folder's subfolders are walked last listed, first), one status call per resolved
// entry, folders reopened relative to their parent's handle, no pseudo file system entered.
// Returns false when a consumer stopped the walk.
bool walkDepthFirst(PendingDirectory root, RootOpening opening, EntryConsumer& consumer);

}  // namespace sorvi::worker
