#include "platform/AllocatedSize.h"

#include <limits>

#include "platform/TreeWalker.h"

namespace sorvi::platform {
namespace {

// Deeper trees are cut off (and marked incomplete) so that a pathological nesting cannot use
// up the process's descriptors.
constexpr int kMaxDepth = 200;

void add(AllocatedSizeMeasurement& result, std::int64_t bytes) {
    if (bytes > std::numeric_limits<std::int64_t>::max() - result.bytes) {
        result.bytes = std::numeric_limits<std::int64_t>::max();
    } else {
        result.bytes += bytes;
    }
}

}  // namespace

std::int64_t freedBytes(const TreeEntryStat& stat) noexcept {
    return stat.isRegularFile() && stat.allocatedBytes > 0 ? stat.allocatedBytes : 0;
}

AllocatedSizeMeasurement measureAllocatedSize(const std::string& path, const AllocatedSizeOptions& options) {
    AllocatedSizeMeasurement result;
    const auto root = lstatPath(path);
    if (!root) return result;
    result.exists = true;
    if (root->isRegularFile()) {
        result.bytes = freedBytes(*root);
        return result;
    }
    if (!root->isDirectory()) return result;

    TreeWalker::Options walkOptions;
    walkOptions.skipHidden = options.skipHidden;
    walkOptions.crossDevices = !options.stayOnDevice;
    walkOptions.expectedRoot = std::pair{root->device, root->inode};  // the folder measured is the one looked at
    const auto visitor = [&](const TreeWalker::Entry& entry) {
        if (++result.visitedItems > options.itemLimit) {
            --result.visitedItems;
            result.complete = false;
            return TreeWalker::Visit::Stop;
        }
        if (entry.stat.isRegularFile()) {
            add(result, freedBytes(entry.stat));
        } else if (entry.stat.isDirectory() && entry.depth > kMaxDepth &&
                   !(entry.onOtherDevice && options.stayOnDevice)) {
            result.complete = false;
            return TreeWalker::Visit::SkipDescendants;
        }
        return TreeWalker::Visit::Descend;
    };
    // An entry that vanished while the walk ran is simply not there; a folder that cannot be
    // opened or listed leaves the figure short.
    const auto onError = [&](const TreeWalker::Failure& failure) {
        if (failure.step != TreeWalker::Step::Stat) result.complete = false;
    };
    if (!TreeWalker::walk(path, walkOptions, visitor, onError).ok()) result.complete = false;
    return result;
}

}  // namespace sorvi::platform
