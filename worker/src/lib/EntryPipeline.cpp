/*
 * Walks a directory tree from an explicit stack rather than by recursion and hands what it lists
 * to an EntryConsumer. A popped folder is opened, announced through enter and listed; an entry
 * then goes through screen, resolveEntry, the volume check and take, in that order. A folder to
 * descend into is only pushed during the listing and opened after it, so the walk itself starts no
 * second reader while the per-thread buffer is in use.
 */
#include "worker/src/lib/EntryPipeline.h"

#include <utility>
#include <vector>

#include "worker/src/lib/PathText.h"
#include "worker/src/lib/ScanBoundary.h"

namespace sorvi::worker {

bool resolveEntry(int dirFd, const char* name, DirectoryReader::Hint hint, std::uint64_t inode,
                  std::uint64_t parentDevice, EntryStatus& status) {
    if (hint == DirectoryReader::Hint::Symlink || hint == DirectoryReader::Hint::Other) {
        // Clears what the caller's status held before, so these kinds report sizes of 0, a link
        // count of 1 and no mount.
        status = EntryStatus{};
        status.kind = hint == DirectoryReader::Hint::Symlink ? EntryKind::Symlink : EntryKind::Other;
        status.device = parentDevice;
        status.inode = inode;
        return true;
    }
    return statEntryAt(dirFd, name, status);
}

std::string PipelineEntry::joinedPath() const { return joinPath(directory.path, name); }

bool walkDepthFirst(PendingDirectory root, RootOpening opening, EntryConsumer& consumer) {
    ScanBoundary boundary;
    if (opening == RootOpening::NoFollow) boundary = ScanBoundary::forRoot(root.path);
    std::vector<PendingDirectory> stack;
    stack.push_back(std::move(root));
    bool stopped = false;
    while (!stack.empty() && !stopped) {
        PendingDirectory directory = std::move(stack.back());
        stack.pop_back();
        // Folders pushed below carry the handle of the folder that listed them, so only the root
        // can lack a parent.
        const bool isRoot = directory.parent == nullptr;
        const auto handle = directory.open(opening == RootOpening::FollowLink);
        if (!handle) {
            consumer.unreadableDirectory(directory);
            continue;
        }
        const int dirFd = handle->get();
        // Where a link leads is known only once it is open. The root is popped first, so the
        // boundary is set before an entry is checked against it.
        if (isRoot && opening == RootOpening::FollowLink) boundary = ScanBoundary::forOpenedRoot(directory.path, dirFd);
        consumer.enter(directory, dirFd);
        DirectoryReader reader(dirFd);
        const int error = reader.forEach([&](std::string_view name, DirectoryReader::Hint hint, std::uint64_t inode) {
            PipelineEntry entry(directory, dirFd, name, hint, inode);
            const EntryScreen screen = consumer.screen(entry);
            if (screen == EntryScreen::Stop) {
                stopped = true;
                return false;
            }
            if (screen == EntryScreen::Skip) return true;
            if (!resolveEntry(dirFd, name.data(), hint, inode, directory.device, entry.status)) {
                consumer.unreadableEntry(entry);
                return true;
            }
            if (entry.status.kind == EntryKind::Directory) {
                entry.outsideBoundary = !boundary.allows(entry.path(), entry.status.device);
            }
            const EntryUse use = consumer.take(entry);
            if (use == EntryUse::Stop) {
                stopped = true;
                return false;
            }
            if (use == EntryUse::Descend && entry.status.kind == EntryKind::Directory && !entry.outsideBoundary) {
                const auto nameLength = static_cast<std::uint32_t>(name.size());
                const std::uint64_t depth = entry.depth;
                const std::uint64_t device = entry.status.device;
                const std::size_t owner = entry.owner;
                // takePath moves the joined path out of the entry, so nothing may use entry.path()
                // after this.
                stack.push_back(PendingDirectory{entry.takePath(), handle, nameLength, depth, device, owner});
            }
            return true;
        });
        // Entries seen before the failure stay reported and the subfolders already pushed are
        // still walked. A stop by the consumer gives 0 and does not come here.
        if (error != 0) consumer.unreadableDirectory(directory);
    }
    return !stopped;
}

}  // namespace sorvi::worker
