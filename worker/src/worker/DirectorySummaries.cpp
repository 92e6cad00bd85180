/*
 * Measures a list of paths in files, directories, allocated bytes and unreadable entries, and
 * writes the figures as JSON. One mode walks all listed folders together and counts each path on
 * its own, so nested paths overlap. The other splits the list into separate trees, walks them on a
 * thread pool and gives each item to the deepest listed path that holds it. In that mode the bytes
 * of hard-linked files are keyed by object and added only after the last partition is merged,
 * because a later partition may still change their owner. The pool threads hand over results
 * through slots guarded by a mutex, and the calling thread alone merges them.
 */
#include "worker/src/worker/DirectorySummaries.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/lib/EntryPipeline.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/lib/ParallelWalker.h"
#include "worker/src/lib/PathText.h"
#include "worker/src/lib/PendingDirectory.h"
#include "platform/Saturating.h"
#include "worker/src/lib/ScanBoundary.h"
#include "worker/src/worker/EventWriter.h"

namespace sorvi::worker {

namespace {

constexpr std::uint64_t kOne = 1;

// The component form used to compare paths: "/a//b/" and "/a/b" give "/a/b".
std::string comparablePath(std::string_view path) {
    const auto parts = pathComponents(path);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The root component already ends in a slash: "/", "a", "b" gets one only before "b",
        // giving "/a/b" and not "//a/b".
        if (i > 0 && !(i == 1 && parts[0] == "/")) out += '/';
        out += parts[i];
    }
    return out;
}

std::uint64_t itemsOf(const SummaryTally& tally) {
    return platform::saturatingAdd(tally.files, tally.directories);
}

// Counts one partition's items for the listed path that owns each of them; a file's bytes go to
// the first owner that saw its object.
class PartitionTally final : public EntryConsumer {
public:
    using OwnerOf = std::function<std::optional<std::size_t>(std::string_view, std::optional<std::size_t>)>;

    // With `stayingFolders`, a folder the user may not empty and all it holds count for the
    // staying tally of its owner (position N + owner) instead of the owner's own.
    PartitionTally(PartitionResult& result, const std::vector<std::string>& paths, const std::vector<std::size_t>& owners,
                   OwnerOf ownerOf, std::uint64_t itemLimit, const WorkerFlags& flags, bool stayingFolders)
        : m_result(result), m_paths(paths), m_owners(owners), m_ownerOf(std::move(ownerOf)), m_itemLimit(itemLimit),
          m_flags(flags), m_stayingFolders(stayingFolders) {}

    EntryScreen screen(PipelineEntry& entry) override {
        if (m_flags.cancelled()) {
            // The stop can leave any path of the partition half counted, so all its owners are
            // marked.
            for (const std::size_t owner : m_owners) m_result.tallies[owner].truncated = true;
            return EntryScreen::Stop;
        }
        if (entry.hint == DirectoryReader::Hint::Symlink || entry.hint == DirectoryReader::Hint::Other) {
            return EntryScreen::Skip;
        }
        // The folder's owner is passed as the fallback, so the optional is filled. With /a and
        // /a/b listed, /a/b switches to its own position while /a/c keeps that of /a. A listed
        // path inside a staying folder likewise returns to its own position.
        entry.owner = *m_ownerOf(entry.path(), entry.directory.owner);
        return EntryScreen::Resolve;
    }

    EntryUse take(PipelineEntry& entry) override {
        const EntryStatus& status = entry.status;
        // An owner below the path count means the entry is not yet inside a staying folder, so
        // only the outermost one is recorded. The listed path itself is left out, and the
        // permission check comes last so that it runs only for folders that pass the cheaper
        // tests.
        if (m_stayingFolders && status.kind == EntryKind::Directory && !entry.outsideBoundary &&
            entry.owner < m_paths.size() && !pathEquals(entry.path(), m_paths[entry.owner]) &&
            mayNotEmptyFolder(entry.path())) {
            m_result.staying[entry.owner].push_back(entry.path());
            // With 3 listed paths, a staying folder of path 1 is counted at position 4, and what
            // it holds inherits that position.
            entry.owner += m_paths.size();
        }
        SummaryTally& tally = m_result.tallies[entry.owner];
        // A listed path below the partition's root: the entry that takes its owner over.
        if (entry.owner != entry.directory.owner && pathEquals(entry.path(), m_paths[entry.owner])) {
            tally.walkedAs = walkedAsOf(status);
        }
        if (status.kind == EntryKind::File) {
            // Past the limit the walk goes on and the file's bytes still count: the summary's
            // bytes are what removing the path frees (the rule written at platform::freedBytes),
            // however many items it counted. Met only
            // once (one name, and the partitions never share a folder), such a file adds its
            // bytes straight to its owner, so the memory the objects take stays bounded.
            if (itemsOf(tally) >= m_itemLimit) {
                tally.truncated = true;
                // A file with several names goes on to the attribution map even past the limit,
                // since another name may lead to it again and its bytes must count once.
                if (status.linkCount <= 1) {
                    tally.bytes = platform::saturatingAdd(tally.bytes, status.allocatedBytes);
                    return EntryUse::Done;
                }
            } else {
                tally.files = platform::saturatingAdd(tally.files, kOne);
            }
            auto [it, inserted] = m_result.attribution.try_emplace(ObjectKey{status.device, status.inode},
                                                                   Attribution{entry.owner, status.allocatedBytes});
            // The lowest position wins, whatever order the names are met in: an object first seen
            // for position 2 and then for 0 moves to 0. Staying positions come after all listed
            // ones, so a name outside a staying folder takes the bytes from a name inside one.
            if (!inserted && it->second.position > entry.owner) it->second = Attribution{entry.owner, status.allocatedBytes};
            return EntryUse::Done;
        }
        if (status.kind != EntryKind::Directory || entry.outsideBoundary) return EntryUse::Done;
        // A listed folder is not an item of its own summary, while a staying folder does count
        // itself.
        if (entry.owner >= m_paths.size() || !pathEquals(entry.path(), m_paths[entry.owner])) {
            // The limit ends the counting but not the descent, because files further down still
            // add their bytes.
            if (itemsOf(tally) >= m_itemLimit) {
                tally.truncated = true;
            } else {
                tally.directories = platform::saturatingAdd(tally.directories, kOne);
            }
        }
        return EntryUse::Descend;
    }

    // The partition's root folder, as the walk opened it.
    void enter(const PendingDirectory& directory, int fd) override {
        if (directory.depth != 0) return;
        EntryStatus own;
        // The status comes from the open descriptor, so it describes the folder being walked even
        // if the path has since been replaced. If it cannot be read, walkedAs stays empty.
        if (statFd(fd, own)) m_result.tallies[directory.owner].walkedAs = walkedAsOf(own);
    }

    void unreadableEntry(PipelineEntry& entry) override { countUnreadable(entry.owner); }
    void unreadableDirectory(const PendingDirectory& directory) override { countUnreadable(directory.owner); }

private:
    void countUnreadable(std::size_t owner) {
        m_result.tallies[owner].inaccessible = platform::saturatingAdd(m_result.tallies[owner].inaccessible, kOne);
    }

    PartitionResult& m_result;
    const std::vector<std::string>& m_paths;
    const std::vector<std::size_t>& m_owners;
    const OwnerOf m_ownerOf;
    const std::uint64_t m_itemLimit;
    const WorkerFlags& m_flags;
    const bool m_stayingFolders;
};

}  // namespace

// Listed files are settled by one status read and listed folders become the roots of a shared
// walk. The filter decides which entries the walker keeps, the consumer adds each listing to the
// tally of its root, and the last loop restores list order. A path that cannot be read, or is
// neither file nor folder, gives no summary.
UnpartitionedSummaries summarizePathsConcurrently(const std::vector<std::string>& paths, std::uint64_t itemLimit,
                                                  const WorkerFlags& flags, EventWriter& writer,
                                                  WalkProgressState& progress, unsigned threads) {
    struct Kind {
        bool isFile = false;
        bool isDirectory = false;
        std::int64_t bytes = 0;
        // Position in roots and tallies, meaningful only for a directory.
        std::size_t root = 0;
        WalkedAs object;  // a file's, as its status was read; a folder's comes from its walk
    };
    std::vector<Kind> kinds(paths.size());
    std::vector<std::string> roots;
    EntryStatus status;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!statEntryAt(AT_FDCWD, paths[i], status)) continue;
        if (status.kind == EntryKind::File) {
            kinds[i] = Kind{true, false, status.allocatedBytes, 0, walkedAsOf(status)};
        } else if (status.kind == EntryKind::Directory) {
            // The size is read before the push, so it is the position this folder is about to get.
            // For a list of one file and then one folder, the folder is path 1 but root 0.
            kinds[i] = Kind{false, true, 0, roots.size(), {}};
            roots.push_back(paths[i]);
        }
    }
    std::vector<SummaryTally> tallies(roots.size());
    std::vector<ScanBoundary> boundaries;
    boundaries.reserve(roots.size());
    for (const auto& root : roots) boundaries.push_back(ScanBoundary::forRoot(root));
    // Raised by the consumer and read by the filter, so that a root at its limit stops producing
    // entries. Relaxed order is enough: the flag publishes no other data, and a stale read only
    // keeps entries that the consumer then passes over.
    const auto done = std::make_unique<std::atomic<bool>[]>(roots.size());
    // One set per root, so a hard-linked file adds its bytes once within a listed path but again
    // under another.
    std::vector<std::unordered_set<ObjectKey, ObjectKeyHash>> seen(roots.size());
    bool stopped = false;
    std::uint64_t objects = 0;

    const WalkFilter filter = [&](std::uint32_t root, std::string_view directory, std::string_view name,
                                  const ListedEntry& entry) {
        if (done[root].load(std::memory_order_relaxed)) return WalkDecision::Drop;
        if (entry.kind == EntryKind::Symlink) return WalkDecision::Drop;
        if (entry.kind != EntryKind::Directory) return WalkDecision::Keep;
        // A mount point is dropped whatever device it reports; the boundary is asked only about
        // the remaining folders.
        if (entry.isMountPoint) return WalkDecision::Drop;
        return boundaries[root].allows(joinPath(directory, name), entry.device) ? WalkDecision::Keep : WalkDecision::Drop;
    };
    const WalkConsumer consumer = [&](DirectoryListing* listing) {
        // Tested before the null check, so that a call without a listing can also end the walk.
        if (flags.cancelled()) {
            stopped = true;
            return false;
        }
        if (listing == nullptr) return true;
        objects = platform::saturatingAdd(objects, static_cast<std::uint64_t>(listing->entries.size()));
        progress.emit(writer, objects);
        SummaryTally& tally = tallies[listing->root];
        // Only the listing whose task number equals its root number supplies the path's own
        // identity, and an inode of zero is not accepted as one.
        if (listing->task == listing->root && listing->opened.inode != 0) {
            tally.walkedAs = listing->opened;
        }
        // Added before the truncated check, so unreadable entries still count for a root whose
        // item count has stopped.
        tally.inaccessible = platform::saturatingAdd(tally.inaccessible, listing->unreadable);
        if (tally.truncated) return true;
        for (const ListedEntry& entry : listing->entries) {
            if (entry.kind == EntryKind::Directory) {
                tally.directories = platform::saturatingAdd(tally.directories, kOne);
            } else if (entry.kind == EntryKind::File) {
                tally.files = platform::saturatingAdd(tally.files, kOne);
                // A file with one name skips the set, which keeps the set down to files that can
                // turn up again.
                const bool counted = entry.linkCount <= 1 || seen[listing->root].insert({entry.device, entry.inode}).second;
                // On overflow the builtin has already stored the wrapped sum, so it must be
                // overwritten with the maximum. The root is then closed as truncated.
                if (counted && __builtin_add_overflow(tally.bytes, entry.allocatedBytes, &tally.bytes)) {
                    tally.bytes = std::numeric_limits<std::int64_t>::max();
                    tally.inaccessible = platform::saturatingAdd(tally.inaccessible, kOne);
                    tally.truncated = true;
                }
            }
            // The check follows the count, so the item that reaches the limit is included. With a
            // limit of 3, the third item sets truncated even if there is no fourth.
            if (itemsOf(tally) >= itemLimit) tally.truncated = true;
            if (tally.truncated) {
                done[listing->root].store(true, std::memory_order_relaxed);
                break;
            }
        }
        return true;
    };
    UnpartitionedSummaries result;
    if (!roots.empty()) {
        const WalkOutcome outcome = walkParallelRoots(roots, filter, consumer, threads == 0 ? walkerThreadCount() : threads);
        if (outcome.failed) {
            result.walkFailure = outcome.failure;
            return result;
        }
    }
    // Cancellation may have cut any root short, so all folders are marked; listed files keep the
    // figures read before the walk.
    if (stopped) {
        for (auto& tally : tallies) tally.truncated = true;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // A file without allocated bytes gives no summary, whereas a folder holding only empty
        // files does.
        if (kinds[i].isFile && kinds[i].bytes > 0) {
            result.summaries.push_back(DirectorySummary{paths[i], kinds[i].bytes, 1, 0, false, kinds[i].object});
        } else if (kinds[i].isDirectory) {
            const SummaryTally& tally = tallies[kinds[i].root];
            if (tally.bytes > 0 || tally.files > 0 || tally.directories > 0) {
                result.summaries.push_back(DirectorySummary{paths[i], tally.bytes, itemsOf(tally), tally.inaccessible,
                                                            tally.truncated, tally.walkedAs});
            }
        }
    }
    return result;
}

// A path written twice in different forms (/a and /a/) forms one partition, at its first
// form: two partitions over one tree would count every item of it twice.
std::vector<std::size_t> summaryPartitions(const std::vector<std::string>& paths) {
    std::vector<std::size_t> partitions;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        bool contained = false;
        for (std::size_t j = 0; j < paths.size() && !contained; ++j) {
            if (i == j) continue;
            // Equal paths need a tie-break by position, or two forms of one path could rule each
            // other out. For /a, /a/ and /a/b only position 0 remains: the second equals an
            // earlier path and the third lies below it.
            contained = pathEquals(paths[i], paths[j]) ? j < i : pathStartsWith(paths[i], paths[j]);
        }
        if (!contained) partitions.push_back(i);
    }
    return partitions;
}

std::optional<std::size_t> owningPath(std::string_view path, const std::vector<std::string>& paths,
                                      const std::vector<std::size_t>& owners) {
    std::optional<std::size_t> best;
    std::size_t bestDepth = 0;
    for (const std::size_t owner : owners) {
        if (!pathStartsWith(path, paths[owner])) continue;
        const std::size_t depth = componentCount(paths[owner]);
        // Two containing paths of equal depth are the same path in different forms. Letting the
        // later one win matches ownerByPath in walkSummaryPartition, where a later form overwrites
        // the earlier.
        if (!best || depth >= bestDepth) {
            best = owner;
            bestDepth = depth;
        }
    }
    return best;
}

bool mayNotEmptyFolder(const std::string& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
    // Other errors, such as ENOENT for a folder that has just gone, say nothing about permission
    // and give false.
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// Builds its result from local state and only reads the shared arguments, so several partitions
// can run at once. A root that is a file or a link is answered directly; only a folder is walked.
PartitionResult walkSummaryPartition(std::size_t partitionRoot, const std::vector<std::string>& paths,
                                     std::uint64_t itemLimit, const WorkerFlags& flags, bool stayingFolders) {
    PartitionResult result;
    // Positions are those of the full list, not of the partition, so the merge can add results
    // index by index. Paths outside this partition keep zero tallies.
    result.tallies.resize(stayingFolders ? 2 * paths.size() : paths.size());
    result.staying.resize(paths.size());
    const std::string& root = paths[partitionRoot];
    // Owners of this partition by comparable path; of equal paths the later one owns.
    std::vector<std::size_t> owners;
    std::unordered_map<std::string, std::size_t> ownerByPath;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!pathStartsWith(paths[i], root)) continue;
        owners.push_back(i);
        // /a and /a/ share one key here, yet both stay in owners, so a cancelled walk marks both
        // as truncated.
        ownerByPath[comparablePath(paths[i])] = i;
    }
    const auto ownerOf = [&](std::string_view path, std::optional<std::size_t> inherited) -> std::optional<std::size_t> {
        const auto it = ownerByPath.find(comparablePath(path));
        if (it != ownerByPath.end()) return it->second;
        return inherited;
    };
    EntryStatus status;
    // A root whose status cannot be read leaves all tallies at zero and is not counted as
    // inaccessible.
    if (!statEntryAt(AT_FDCWD, root, status)) return result;
    const std::optional<std::size_t> rootOwner = ownerOf(root, std::nullopt);
    if (status.kind == EntryKind::Symlink) {
        // A listed link is not followed; it shows up as one inaccessible item with no bytes.
        if (rootOwner) result.tallies[*rootOwner].inaccessible = 1;
        return result;
    }
    if (status.kind == EntryKind::File) {
        if (rootOwner) {
            result.tallies[*rootOwner].files = 1;
            result.tallies[*rootOwner].walkedAs = walkedAsOf(status);
            // The bytes go through attribution and not into the tally, so that another partition
            // holding a hard link to this file cannot count them a second time.
            result.attribution[ObjectKey{status.device, status.inode}] = Attribution{*rootOwner, status.allocatedBytes};
        }
        return result;
    }
    // The tally keeps references to result and owners, so both must outlive the walk below.
    PartitionTally tally(result, paths, owners, ownerOf, itemLimit, flags, stayingFolders);
    (void)walkDepthFirst(PendingDirectory{root, nullptr, 0, 0, 0, rootOwner.value_or(partitionRoot)},
                         RootOpening::NoFollow, tally);
    return result;
}

// Pool threads take partitions by index and leave each result in its slot, while the calling
// thread waits for the slots in index order. The merged figures therefore do not depend on which
// partition finishes first.
PartitionedSummaries partitionSummaries(const std::vector<std::string>& paths, std::uint64_t itemLimit,
                                        const WorkerFlags& flags, const std::function<void(std::uint64_t)>& onPartition,
                                        unsigned threads, PartitionWalk walkPartition, bool stayingFolders) {
    if (!walkPartition) {
        walkPartition = [&](std::size_t root) { return walkSummaryPartition(root, paths, itemLimit, flags, stayingFolders); };
    }
    const std::vector<std::size_t> partitions = summaryPartitions(paths);
    struct Slot {
        bool finished = false;
        std::optional<PartitionResult> result;  // empty: the partition's work failed
    };
    std::vector<Slot> slots(partitions.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};
    const auto poolMain = [&] {
        while (true) {
            // The atomic increment gives each index to one thread; a number past the end tells the
            // thread to quit.
            const std::size_t index = next.fetch_add(1);
            if (index >= partitions.size()) return;
            std::optional<PartitionResult> result;
            // An exception escaping a pool thread would terminate the process, so it becomes an
            // empty result that the merge reports as a failed partition.
            try {
                result = walkPartition(partitions[index]);
            } catch (...) {
                result.reset();
            }
            {
                // The flag is set under the mutex that the waiting thread holds when testing it,
                // so the notification below cannot slip in between its test and its sleep.
                std::lock_guard lock(mutex);
                slots[index].result = std::move(result);
                slots[index].finished = true;
            }
            finished.notify_all();
        }
    };
    // Zero threads selects the default, and there are never more threads than partitions: 8
    // requested for 3 partitions gives 3.
    const unsigned poolSize = static_cast<unsigned>(
        std::min<std::size_t>(threads == 0 ? walkerThreadCount() : threads, std::max<std::size_t>(partitions.size(), 1)));
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < poolSize && !partitions.empty(); ++i) {
        try {
            pool.emplace_back(poolMain);
        } catch (const std::system_error&) {
            // The threads already running share the index counter and work through all partitions,
            // so a smaller pool loses nothing.
            break;
        }
    }
    if (pool.empty()) poolMain();  // no thread could start: the calling thread does the work

    PartitionedSummaries merged;
    // Sized for staying tallies whether or not they were asked for; without them the second half
    // stays zero.
    std::vector<SummaryTally> tallies(2 * paths.size());
    std::vector<std::vector<std::string>> staying(paths.size());
    std::unordered_map<ObjectKey, Attribution, ObjectKeyHash> attribution;
    std::uint64_t itemsSoFar = 0;
    for (std::size_t index = 0; index < partitions.size(); ++index) {
        std::optional<PartitionResult> result;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return slots[index].finished; });
            // Moving the result out lets its memory go at the end of this round instead of being
            // held until the whole merge is done.
            result = std::move(slots[index].result);
        }
        if (!result) {
            merged.failedPartitions = platform::saturatingAdd(merged.failedPartitions, kOne);
            // Nothing the failed walk counted survives, so each listed path at or below its root
            // is marked, not just the root.
            for (std::size_t i = 0; i < paths.size(); ++i) {
                if (pathStartsWith(paths[i], paths[partitions[index]])) {
                    tallies[i].truncated = true;
                    tallies[i].inaccessible = platform::saturatingAdd(tallies[i].inaccessible, kOne);
                }
            }
            continue;
        }
        for (std::size_t i = 0; i < paths.size() && i < result->staying.size(); ++i) {
            staying[i].insert(staying[i].end(), result->staying[i].begin(), result->staying[i].end());
        }
        // A partition delivers one or two tallies per listed path depending on stayingFolders, so
        // the shorter length bounds the loop.
        for (std::size_t i = 0; i < tallies.size() && i < result->tallies.size(); ++i) {
            const SummaryTally& part = result->tallies[i];
            itemsSoFar = platform::saturatingAdd(itemsSoFar, itemsOf(part));
            tallies[i].files = platform::saturatingAdd(tallies[i].files, part.files);
            tallies[i].directories = platform::saturatingAdd(tallies[i].directories, part.directories);
            tallies[i].bytes = platform::saturatingAdd(tallies[i].bytes, part.bytes);
            tallies[i].inaccessible = platform::saturatingAdd(tallies[i].inaccessible, part.inaccessible);
            tallies[i].truncated = tallies[i].truncated || part.truncated;
            // Every result has a place for every listed path, and an unset identity must not erase
            // one that another partition supplied.
            if (part.walkedAs) tallies[i].walkedAs = part.walkedAs;
        }
        for (const auto& [key, value] : result->attribution) {
            auto [it, inserted] = attribution.try_emplace(key, value);
            // The same rule as within a partition: if an object is held by position 4 and this
            // partition reports it for position 1, it moves to 1.
            if (!inserted && value.position < it->second.position) it->second = value;
        }
        // The total includes items in staying folders. A failed partition has already left this
        // round, so no call is made for it.
        if (onPartition) onPartition(itemsSoFar);
    }
    // The slots are all finished, but the threads may still be returning, and destroying a
    // joinable std::thread terminates the process.
    for (auto& thread : pool) thread.join();
    for (const auto& [key, value] : attribution) {
        // Owners are final only now; adding bytes during the merge would mean taking them back
        // whenever an object moved to a lower position. A position from the second half adds to a
        // staying tally.
        tallies[value.position].bytes = platform::saturatingAdd(tallies[value.position].bytes, value.bytes);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Staying figures are reported beside the path's own and are not included in them.
        const SummaryTally& stays = tallies[paths.size() + i];
        merged.summaries.push_back(DirectorySummary{paths[i], tallies[i].bytes, itemsOf(tallies[i]),
                                                    tallies[i].inaccessible, tallies[i].truncated, tallies[i].walkedAs,
                                                    std::move(staying[i]), stays.bytes, itemsOf(stays)});
    }
    return merged;
}

// Members are written in alphabetical order, which is why the identity from walkedAs is spread
// over three places. A new member has to be put at its sorted place to keep that order.
std::string summariesPayload(const std::vector<DirectorySummary>& summaries) {
    std::string out = "{\"summaries\":[";
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const auto& summary = summaries[i];
        if (i > 0) out += ',';
        out += "{\"bytes\":";
        appendSigned(out, summary.bytes);
        if (summary.walkedAs) appendWalkedMember(out, *summary.walkedAs, WalkedMember::Device);
        out += ",\"inaccessible_item_count\":";
        appendUnsigned(out, summary.inaccessible);
        if (summary.walkedAs) appendWalkedMember(out, *summary.walkedAs, WalkedMember::Inode);
        out += ",\"items\":";
        appendUnsigned(out, summary.items);
        if (summary.walkedAs) appendWalkedMember(out, *summary.walkedAs, WalkedMember::Mount);
        out += ",\"path\":";
        appendJsonString(out, summary.path);
        // The three staying members appear together or not at all, so a path without staying
        // folders has the shorter form.
        if (!summary.stayingFolders.empty()) {
            out += ",\"staying_bytes\":";
            appendSigned(out, summary.stayingBytes);
            out += ",\"staying_folders\":[";
            for (std::size_t f = 0; f < summary.stayingFolders.size(); ++f) {
                if (f > 0) out += ',';
                appendJsonString(out, summary.stayingFolders[f]);
            }
            out += "],\"staying_items\":";
            appendUnsigned(out, summary.stayingItems);
        }
        out += ",\"truncated\":";
        out += summary.truncated ? "true" : "false";
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace sorvi::worker
