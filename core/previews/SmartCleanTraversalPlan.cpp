#include "core/previews/SmartCleanTraversalPlan.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/WalkStart.h"
#include "platform/AllocatedSize.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {

namespace {

constexpr std::int64_t kProgressInterval = 128;

struct Accumulator {
    std::int64_t itemCount = 0;
    std::int64_t inaccessibleItemCount = 0;
    bool isTruncated = false;
};

// An object met more than once (only files with several links can be): its bytes when all
// meetings agree, and every ownership that met it.
struct ObjectRecord {
    std::optional<std::int64_t> bytes;
    std::vector<std::size_t> owners;  // first meeting first, each once
};

bool addChecked(std::int64_t& total, std::int64_t value) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(total, value, &sum)) return false;
    total = sum;
    return true;
}

std::optional<std::int64_t> allocatedBytesOf(const platform::TreeEntryStat& stat) {
    return stat.allocatedBytes >= 0 ? std::optional(platform::freedBytes(stat)) : std::nullopt;
}

class Scan {
public:
    // Owners 0..N-1 are the locations; owner N+i counts what stays below location i.
    Scan(const ScanRootPartition& partition, std::int64_t limit, const scan::ScanCancellationToken* cancellation,
         const SmartCleanTraversalPlan::ProgressCallback& onProgress, const SmartCleanTraversalPlan::StayingFolder& stays)
        : m_partition(partition),
          m_limit(limit),
          m_cancellation(cancellation),
          m_onProgress(onProgress),
          m_stays(stays),
          m_accumulators(2 * partition.roots().size()),
          m_bytes(2 * partition.roots().size(), 0),
          m_walkedAs(partition.roots().size()),
          m_staying(partition.roots().size()) {
        for (std::size_t i = 0; i < partition.roots().size(); ++i) m_indexByPath.emplace(partition.roots()[i].path, i);
    }

    SmartCleanTraversalPlan::Result run() {
        m_walkStart = scan::WalkStart::now();
        for (const std::string& traversalRoot : m_partition.traversalRoots()) {
            if (cancelled()) break;
            walkTraversalRoot(traversalRoot);
        }
        attributeSharedObjects();
        return finish();
    }

private:
    bool cancelled() const { return m_cancellation != nullptr && m_cancellation->isCancelled(); }

    std::size_t rootIndex(const std::string& path) const { return m_indexByPath.at(path); }

    // The deepest of `candidates` (longest first) that contains `path`.
    static std::optional<std::size_t> firstContaining(const std::vector<std::size_t>& candidates,
                                                      const std::vector<ScanRootPartition::Root>& roots,
                                                      std::string_view path) {
        for (std::size_t index : candidates) {
            if (locationContains(roots[index].path, path)) return index;
        }
        return std::nullopt;
    }

    void walkTraversalRoot(const std::string& traversalPath) {
        const auto& roots = m_partition.roots();
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            if (locationContains(traversalPath, roots[i].path)) candidates.push_back(i);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](std::size_t a, std::size_t b) { return roots[a].path.size() > roots[b].path.size(); });

        if (!platform::pathExistsFollowingLinks(traversalPath)) return;
        const auto rootStat = platform::lstatPath(traversalPath);
        if (!rootStat || rootStat->isSymbolicLink()) {
            for (std::size_t index : candidates) ++m_accumulators[index].inaccessibleItemCount;
            return;
        }
        const std::size_t traversalIndex = rootIndex(traversalPath);
        const scan::WalkedIdentity rootAs = scan::walkedIdentityOf(*rootStat);
        if (rootStat->isRegularFile()) {
            m_walkedAs[traversalIndex] = rootAs;
            countEntry(traversalIndex, *rootStat);
            ++m_scanned;
            return;
        }

        // The owner of every open folder level: a folder that is itself a location owns what
        // lies under it; anything else inherits its parent's owner.
        std::vector<std::size_t> ownerAtDepth{traversalIndex};
        const auto visitor = [&](const platform::TreeWalker::Entry& entry) {
            if (cancelled()) return platform::TreeWalker::Visit::Stop;
            const auto depth = static_cast<std::size_t>(entry.depth);
            std::size_t owner = ownerAtDepth[depth - 1];
            bool isLocationItself = false;
            if (entry.stat.isDirectory() || entry.stat.isRegularFile()) {
                if (const auto found = m_indexByPath.find(entry.path); found != m_indexByPath.end()) {
                    owner = found->second;
                    isLocationItself = true;
                    m_walkedAs[owner] = scan::walkedIdentityOf(entry.stat);
                }
            }
            if (entry.stat.isSymbolicLink()) return platform::TreeWalker::Visit::SkipDescendants;
            if (!isLocationItself && owner < roots.size() && entry.stat.isDirectory() && m_stays && m_stays(entry.path)) {
                m_staying[owner].push_back(entry.path);
                owner += roots.size();
            }
            ++m_scanned;
            // A nested location that is a folder is counted by nobody (its contents are); one
            // that is a single file counts for itself.
            if (!isLocationItself || entry.stat.isRegularFile()) countEntry(owner, entry.stat);
            if (entry.onOtherDevice) {
                // A mount below a location is never entered: its contents stay uncounted.
                ++m_accumulators[owner].inaccessibleItemCount;
            }
            if (entry.stat.isDirectory()) {
                if (ownerAtDepth.size() <= depth) ownerAtDepth.resize(depth + 1);
                ownerAtDepth[depth] = owner;
            }
            reportProgressIfDue();
            return platform::TreeWalker::Visit::Descend;
        };
        const auto onError = [&](const platform::TreeWalker::Failure& failure) {
            const std::size_t owner = firstContaining(candidates, roots, failure.path).value_or(traversalIndex);
            const auto& staying = m_staying[owner];
            const bool inStaying = std::any_of(staying.begin(), staying.end(), [&](const std::string& folder) {
                return locationContains(folder, failure.path);
            });
            ++m_accumulators[inStaying ? owner + roots.size() : owner].inaccessibleItemCount;
        };
        // The folder opened must be the one read: another put in its place since is not walked.
        const platform::Status walked = platform::TreeWalker::walk(
            traversalPath, {.expectedRoot = std::pair{rootAs.object.device, rootAs.object.inode}}, visitor, onError);
        if (walked) m_walkedAs[traversalIndex] = rootAs;
        if (!walked) {
            const auto owner = m_partition.owner(traversalPath);
            ++m_accumulators[owner ? rootIndex(owner->path) : traversalIndex].inaccessibleItemCount;
        }
    }

    // The limit caps the items a location counts, not its bytes: the walk goes on through the
    // whole location all the same, and every file in it is what a cleanup of it frees, so the
    // figure that says at most how much it frees counts them all (platform::freedBytes, as the
    // cleanup counts what it freed).
    void countEntry(std::size_t owner, const platform::TreeEntryStat& stat) {
        Accumulator& accumulator = m_accumulators[owner];
        if (!stat.isDirectory() && !stat.isRegularFile()) return;
        if (accumulator.itemCount >= m_limit) {
            accumulator.isTruncated = true;
        } else {
            ++accumulator.itemCount;
        }
        if (!stat.isRegularFile()) return;
        const std::optional<std::int64_t> bytes = allocatedBytesOf(stat);
        if (stat.linkCount <= 1) {
            // Met only once in this scan: the locations do not overlap and the walk never
            // crosses a link, so only a file with several names can be met again.
            if (!bytes) {
                ++accumulator.inaccessibleItemCount;
            } else if (!addChecked(m_bytes[owner], *bytes)) {
                ++accumulator.inaccessibleItemCount;
            }
            return;
        }
        const scan::FileIdentity key{stat.device, stat.inode};
        auto [found, inserted] = m_objects.try_emplace(key);
        ObjectRecord& record = found->second;
        if (inserted) {
            record.bytes = bytes;
            record.owners.push_back(owner);
            return;
        }
        if (std::find(record.owners.begin(), record.owners.end(), owner) == record.owners.end()) {
            record.owners.push_back(owner);
        }
        if (record.bytes != bytes) record.bytes.reset();
    }

    void attributeSharedObjects() {
        for (auto& [key, record] : m_objects) {
            if (!record.bytes) {
                for (std::size_t owner : record.owners) ++m_accumulators[owner].inaccessibleItemCount;
                continue;
            }
            // Root order decides, whatever order the walk met the names in.
            const std::size_t first = *std::min_element(record.owners.begin(), record.owners.end());
            if (!addChecked(m_bytes[first], *record.bytes)) ++m_accumulators[first].inaccessibleItemCount;
        }
    }

    std::int64_t discoveredItems() const {
        std::int64_t total = 0;
        for (const Accumulator& accumulator : m_accumulators) total += accumulator.itemCount;
        return total;
    }

    void reportProgressIfDue() {
        if (!m_onProgress || m_scanned % kProgressInterval != 0) return;
        m_onProgress(scan::ScanProgress(m_scanned, discoveredItems(), 0, 0, false, false));
    }

    SmartCleanTraversalPlan::Result finish() {
        SmartCleanTraversalPlan::Result result;
        const auto& roots = m_partition.roots();
        std::int64_t byteTotal = 0;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            const Accumulator& accumulator = m_accumulators[i];
            const std::size_t stays = roots.size() + i;
            result.summariesByPath[roots[i].path] = SmartCleanTraversalPlan::Summary{
                m_bytes[i],           accumulator.itemCount,          accumulator.inaccessibleItemCount,
                accumulator.isTruncated, m_walkedAs[i], m_bytes[stays], m_accumulators[stays].itemCount};
            result.excludedDescendantsByPath[roots[i].path] = m_partition.excludedDescendants(roots[i].ownershipID);
            if (!m_staying[i].empty()) result.stayingFoldersByPath[roots[i].path] = m_staying[i];
            byteTotal = platform::saturatingAdd(byteTotal, m_bytes[i]);
        }
        result.scannedItems = m_scanned;
        result.isCancelled = cancelled();
        result.walkStart = m_walkStart;
        if (m_onProgress) {
            m_onProgress(scan::ScanProgress(m_scanned, discoveredItems(), byteTotal, byteTotal, !result.isCancelled,
                                            result.isCancelled));
        }
        return result;
    }

    const ScanRootPartition& m_partition;
    std::int64_t m_limit;
    const scan::ScanCancellationToken* m_cancellation;
    const SmartCleanTraversalPlan::ProgressCallback& m_onProgress;
    const SmartCleanTraversalPlan::StayingFolder& m_stays;
    std::unordered_map<std::string, std::size_t> m_indexByPath;
    std::vector<Accumulator> m_accumulators;
    std::vector<std::int64_t> m_bytes;
    std::vector<scan::WalkedIdentity> m_walkedAs;  // each location's own, as walked ({0, 0}: not walked)
    std::vector<std::vector<std::string>> m_staying;  // per location, the folders that stay
    scan::WalkStart m_walkStart{};
    std::unordered_map<scan::FileIdentity, ObjectRecord> m_objects;
    std::int64_t m_scanned = 0;
};

std::vector<ScanRootPartition::Root> makeRoots(const std::vector<std::string>& locations) {
    std::vector<ScanRootPartition::Root> roots;
    roots.reserve(locations.size());
    for (std::size_t i = 0; i < locations.size(); ++i) {
        roots.emplace_back(ScanOwnershipID{"smart-clean-" + std::to_string(i)}, locations[i]);
    }
    return roots;
}

}  // namespace

bool SmartCleanTraversalPlan::Result::hasPartialCapacityEvidence() const {
    return isCancelled || std::any_of(summariesByPath.begin(), summariesByPath.end(),
                                      [](const auto& entry) { return !entry.second.isComplete(); });
}

SmartCleanTraversalPlan::SmartCleanTraversalPlan(const std::vector<std::string>& locations,
                                                 std::int64_t itemLimitPerOwnership)
    : m_partition(makeRoots(locations)), m_itemLimit(std::max<std::int64_t>(itemLimitPerOwnership, 1)) {}

SmartCleanTraversalPlan::Result SmartCleanTraversalPlan::scan(const scan::ScanCancellationToken* cancellation,
                                                              const ProgressCallback& onProgress,
                                                              const StayingFolder& stays) const {
    return Scan(m_partition, m_itemLimit, cancellation, onProgress, stays).run();
}

}  // namespace sorvi::previews
