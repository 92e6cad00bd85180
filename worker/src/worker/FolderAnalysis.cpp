#include "worker/src/worker/FolderAnalysis.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fcntl.h>

#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/lib/ParallelWalker.h"
#include "worker/src/lib/PathText.h"
#include "worker/src/lib/ScanBoundary.h"
#include "platform/Saturating.h"
#include "platform/ProtectedLocations.h"
#include "worker/src/worker/EventWriter.h"

namespace sorvi::worker {

namespace {

constexpr std::size_t kListLimit = 80;
constexpr std::size_t kBatchSize = 256;
constexpr std::int64_t kIndexedFileSize = 1'048'575;
constexpr std::uint32_t kNoParent = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kNoNode = std::numeric_limits<std::uint32_t>::max();

// One folder of the tree. Sizes roll up incrementally: a folder is complete once its own
// listing was consumed and every child folder it listed is complete; it then adds its totals
// to its parent and its index row is made at once, while the walk goes on elsewhere.
struct DirectoryNode {
    std::string name;
    std::string path;  // from its own listing; released once its row is made
    WalkedAs walkedAs{};  // as its parent's listing read it
    std::int64_t size = 0;
    std::uint32_t parent = kNoParent;
    std::uint32_t fileCount = 0;
    std::uint32_t childCount = 0;         // child folders its listing holds
    std::uint32_t completedChildren = 0;  // of those, complete and added in
    bool listed = false;
    bool complete = false;
    bool holdsLinks = false;  // lists a file of several links: completes only after the walk
};

struct DeviceInode {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const DeviceInode&) const = default;
};

struct DeviceInodeHash {
    std::size_t operator()(const DeviceInode& key) const noexcept {
        return std::hash<std::uint64_t>()(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device);
    }
};

// A file of several links. Its bytes count once, in the link with the smallest path: the walker
// threads deliver folders in any order, and counting the first link met would make folder sizes
// and index rows differ from run to run.
struct LinkedFile {
    std::string path;        // the counting link so far
    std::uint32_t node = 0;  // its folder
    std::int64_t bytes = 0;
    WalkedAs identity{};
};

bool ranksBefore(const ScanEntry& a, const ScanEntry& b) {
    if (a.size != b.size) return a.size > b.size;
    return a.path < b.path;
}

class Analysis {
public:
    Analysis(std::string_view root, const WorkerFlags& flags, AnalysisSink& sink, const AnalysisOptions& options)
        : m_root(root), m_flags(flags), m_sink(sink), m_options(options) {}

    AnalysisSnapshot run() {
        m_snapshot.path = m_root;
        EntryStatus rootStatus;
        if (m_root.find('\0') != std::string::npos || !statEntryAt(AT_FDCWD, m_root, rootStatus) ||
            rootStatus.kind != EntryKind::Directory) {
            m_snapshot.unreadable = 1;
            return std::move(m_snapshot);
        }
        if (m_options.home && *m_options.home == m_root) {
            for (const std::string_view name : platform::permissionGuardedHomeFolders()) {
                m_protected.insert(joinPath(*m_options.home, name));
            }
        }
        m_boundary = ScanBoundary::forRoot(m_root);
        m_rootPrefix = m_root;
        if (m_rootPrefix.empty() || m_rootPrefix.back() != '/') m_rootPrefix += '/';
        topLevelPass();
        DirectoryNode rootNode;
        rootNode.name = std::string(displayName(m_root));
        m_nodes.push_back(std::move(rootNode));
        m_nodeOfTask.assign(1, 0);
        m_batch.reserve(kBatchSize);
        m_earlyRows = m_sink.acceptsEarlyRows();

        const bool simpleFilter = m_boundary.excluded.empty() && m_protected.empty();
        const WalkFilter filter = [&](std::uint32_t, std::string_view directory, std::string_view name,
                                      const ListedEntry& entry) {
            if (entry.kind == EntryKind::Symlink) return WalkDecision::Drop;
            if (entry.kind == EntryKind::Other) return WalkDecision::Fold;
            if (entry.kind == EntryKind::File) {
                // Only files the consumer must see one by one stay listed: the root's own
                // (top-level entries), possible hard links, index rows and large-file
                // candidates. The rest are summed on this thread.
                const bool keep = entry.linkCount >= 2 || entry.allocatedBytes > kIndexedFileSize ||
                                  entry.allocatedBytes >= m_largeThreshold.load(std::memory_order_relaxed) ||
                                  directory == m_root;
                return keep ? WalkDecision::Keep : WalkDecision::Fold;
            }
            if (entry.isMountPoint) return WalkDecision::Drop;
            bool allowed = false;
            if (simpleFilter) {
                allowed = m_boundary.devices.empty() ||
                          std::find(m_boundary.devices.begin(), m_boundary.devices.end(), entry.device) !=
                              m_boundary.devices.end();
            } else {
                const std::string child = joinPath(directory, name);
                allowed = m_boundary.allows(child, entry.device) && m_protected.count(child) == 0;
            }
            return allowed ? WalkDecision::Keep : WalkDecision::Drop;
        };
        const WalkConsumer consumer = [&](DirectoryListing* listing) { return consume(listing); };
        const WalkOutcome outcome = walkParallelRoots({m_root}, filter, consumer,
                                                      m_options.threads == 0 ? walkerThreadCount() : m_options.threads);
        if (outcome.failed) {
            m_snapshot.walkFailure = outcome.failure;
            return std::move(m_snapshot);
        }
        if (m_snapshot.cancelled) {
            m_snapshot.entries.clear();
            m_snapshot.largeFiles.clear();
            return std::move(m_snapshot);
        }
        countLinks();
        flushBatch();
        if (m_earlyRows) {
            flushDirectoryBatch();
            m_sink.walkEnded();
            for (auto& held : m_heldDirectoryRows) m_sink.rows(std::move(held));
            m_heldDirectoryRows.clear();
        } else {
            emitDirectoryRows();
        }
        finishTopLevel();
        for (auto& [key, entry] : m_topLevel) m_snapshot.entries.push_back(std::move(entry));
        sortEntries(m_snapshot.entries);
        if (m_snapshot.entries.size() > kListLimit) m_snapshot.entries.resize(kListLimit);
        m_snapshot.largeFiles = std::move(m_largeFiles);
        sortEntries(m_snapshot.largeFiles);
        return std::move(m_snapshot);
    }

private:
    void topLevelPass() {
        platform::UniqueFd fd = openDirectoryAt(AT_FDCWD, m_root);
        if (!fd || isPseudoFileSystem(fd.get())) return;
        DirectoryReader reader(fd.get());
        EntryStatus status;
        (void)reader.forEach([&](std::string_view name, DirectoryReader::Hint, std::uint64_t) {
            std::string key = joinPath(m_root, name);
            if (m_protected.count(key) != 0) return true;
            bool isDirectory = false;
            WalkedAs identity{};
            if (statEntryAt(fd.get(), name, status)) {
                isDirectory = status.kind == EntryKind::Directory;
                if (isDirectory && !m_boundary.allows(key, status.device)) return true;
                identity = walkedAsOf(status);
            }
            ScanEntry entry{std::string(displayName(key)), key, 0, isDirectory, identity};
            m_topLevel.emplace(std::move(key), std::move(entry));
            return true;
        });
    }

    std::uint32_t nodeForTask(std::uint64_t task, std::string_view name, std::uint32_t parent) {
        if (task >= m_nodeOfTask.size()) m_nodeOfTask.resize(std::max<std::size_t>(task + 1, m_nodeOfTask.size() * 2), kNoNode);
        std::uint32_t& slot = m_nodeOfTask[task];
        if (slot == kNoNode) {
            slot = static_cast<std::uint32_t>(m_nodes.size());
            DirectoryNode node;
            node.name = std::string(name);
            node.parent = parent;
            m_nodes.push_back(std::move(node));
        } else if (parent != kNoParent) {
            m_nodes[slot].parent = parent;
        }
        return slot;
    }

    bool stopRequested() {
        if (m_flags.cancelled()) {
            m_snapshot.cancelled = true;
            return true;
        }
        return false;
    }

    bool consume(DirectoryListing* listing) {
        if (stopRequested()) return false;
        if (listing == nullptr) return true;
        m_snapshot.unreadable = platform::saturatingAdd(m_snapshot.unreadable, listing->unreadable);
        for (auto& place : listing->unreadablePlaces) {
            if (m_snapshot.unreadablePlaces.size() < 8) m_snapshot.unreadablePlaces.push_back(std::move(place));
        }
        const bool isRoot = listing->task == 0;
        const std::uint32_t node = isRoot ? 0 : nodeForTask(listing->task, displayName(listing->path), kNoParent);
        std::int64_t ownBytes = listing->foldedBytes;
        std::uint32_t ownFiles = static_cast<std::uint32_t>(std::min<std::uint64_t>(listing->foldedFiles, kNoNode));
        m_snapshot.totalSize = platform::saturatingAdd(m_snapshot.totalSize, listing->foldedBytes);
        m_snapshot.totalFiles = platform::saturatingAdd(m_snapshot.totalFiles, static_cast<std::int64_t>(listing->foldedFiles));
        if (countObjects(listing->foldedEntries)) return false;
        for (const ListedEntry& entry : listing->entries) {
            if (countObjects(1)) return false;
            if (entry.kind == EntryKind::Directory) {
                const std::uint32_t child = nodeForTask(entry.childTask, listing->name(entry), node);
                m_nodes[child].walkedAs = walkedAsOf(entry);
                if (isRoot) measuredTopLevelFolder(listing->name(entry), entry);
                ++m_nodes[node].childCount;
                if (m_nodes[child].complete) finishChild(child);  // listed and complete before its parent
                continue;
            }
            if (entry.kind != EntryKind::File) continue;
            if (m_snapshot.totalFiles < std::numeric_limits<std::int64_t>::max()) ++m_snapshot.totalFiles;
            if (ownFiles < std::numeric_limits<std::uint32_t>::max()) ++ownFiles;
            const std::string_view name = listing->name(entry);
            if (isRoot) measuredTopLevelFile(name, entry);
            if (entry.linkCount >= 2) {
                noteLink(entry, joinPath(listing->path, name), node);
                continue;
            }
            countFile(listing->path, name, entry.allocatedBytes, walkedAsOf(entry), isRoot, ownBytes);
        }
        DirectoryNode& own = m_nodes[node];
        own.size = platform::saturatingAdd(own.size, ownBytes);
        own.fileCount = platform::saturatingAdd(own.fileCount, ownFiles);
        own.listed = true;
        if (!isRoot && m_earlyRows) own.path = std::move(listing->path);
        tryComplete(node);
        m_sink.progress(m_objects, m_snapshot.totalSize);
        return true;
    }

    // A regular file's counted bytes: the folder's own bytes, the totals, the top-level entry,
    // the largest files and, above 1 MiB, its index row; each with the device and inode the walk
    // read of it.
    void countFile(std::string_view folder, std::string_view name, std::int64_t counted, const WalkedAs& identity,
                   bool isRoot, std::int64_t& ownBytes) {
        m_snapshot.totalSize = platform::saturatingAdd(m_snapshot.totalSize, counted);
        ownBytes = platform::saturatingAdd(ownBytes, counted);
        if (isRoot) addToTopLevel(name, counted);
        if (!isRoot && m_largeFiles.size() >= kListLimit && counted <= kIndexedFileSize && counted < m_largeMinimum) {
            return;
        }
        std::string filePath;
        if (m_largeFiles.size() < kListLimit || counted >= m_largeMinimum) {
            filePath = joinPath(folder, name);
            offerLargeFile(ScanEntry{std::string(displayName(filePath)), filePath, counted, false, identity});
        }
        if (counted > kIndexedFileSize) {
            if (filePath.empty()) filePath = joinPath(folder, name);
            m_batch.push_back(AnalysisIndexRecord{lossyUtf8(filePath), lossyUtf8(folder), lossyUtf8(name), counted, false,
                                                  0, identity});
            if (m_batch.size() >= kBatchSize) flushBatch();
        }
    }

    // A link of a file with several. Which link counts the file's bytes is settled after the walk
    // (countLinks), so its folder completes only then. Until then every link stands among the
    // largest files with 0 bytes, as a link that does not count does.
    void noteLink(const ListedEntry& entry, std::string path, std::uint32_t node) {
        m_nodes[node].holdsLinks = true;
        if (m_largeFiles.size() < kListLimit || 0 >= m_largeMinimum) {
            offerLargeFile(ScanEntry{std::string(displayName(path)), path, 0, false, walkedAsOf(entry)});
        }
        auto [it, added] = m_links.try_emplace(DeviceInode{entry.device, entry.inode});
        LinkedFile& file = it->second;
        if (added || path < file.path) file = LinkedFile{std::move(path), node, entry.allocatedBytes, walkedAsOf(entry)};
    }

    // After the walk: each file of several links counts its bytes in its link with the smallest
    // path, and the folders holding links complete.
    void countLinks() {
        std::vector<LinkedFile*> files;
        files.reserve(m_links.size());
        for (auto& [key, file] : m_links) files.push_back(&file);
        std::sort(files.begin(), files.end(), [](const LinkedFile* a, const LinkedFile* b) { return a->path < b->path; });
        for (const LinkedFile* file : files) {
            // Its entry of 0 bytes among the largest files gives way to the counted one.
            const auto zero = std::find_if(m_largeFiles.begin(), m_largeFiles.end(),
                                           [&](const ScanEntry& entry) { return entry.path == file->path; });
            if (zero != m_largeFiles.end()) {
                m_largeFiles.erase(zero);
                if (m_largeFiles.size() + 1 == kListLimit) m_largeMinimum = std::numeric_limits<std::int64_t>::min();
            }
            const bool inRoot = file->node == 0;
            countFile(inRoot ? std::string_view(m_root) : parentPathOf(file->path), displayName(file->path), file->bytes,
                      file->identity, inRoot, m_nodes[file->node].size);
        }
        m_links.clear();
        for (std::uint32_t i = 0; i < m_nodes.size(); ++i) {
            if (!m_nodes[i].holdsLinks) continue;
            m_nodes[i].holdsLinks = false;
            tryComplete(i);
        }
    }

    void tryComplete(std::uint32_t index) {
        DirectoryNode& node = m_nodes[index];
        if (node.complete || !node.listed || node.holdsLinks || node.completedChildren < node.childCount) return;
        node.complete = true;
        if (index != 0 && node.parent != kNoParent) finishChild(index);
    }

    // A complete folder whose parent is known: its totals go to the parent, its row is made,
    // and the parent may complete in turn (iteratively, up the chain).
    void finishChild(std::uint32_t index) {
        while (index != 0) {
            DirectoryNode& node = m_nodes[index];
            const std::uint32_t parentIndex = node.parent;
            DirectoryNode& parent = m_nodes[parentIndex];
            parent.size = platform::saturatingAdd(parent.size, node.size);
            parent.fileCount = platform::saturatingAdd(parent.fileCount, node.fileCount);
            if (m_earlyRows) {
                m_directoryBatch.push_back(AnalysisIndexRecord{lossyUtf8(node.path), lossyUtf8(parentPathOf(node.path)),
                                                               lossyUtf8(node.name), node.size, true, node.fileCount,
                                                               node.walkedAs});
                if (m_directoryBatch.size() >= kBatchSize) flushDirectoryBatch();
            }
            node.path = std::string();
            ++parent.completedChildren;
            if (parent.complete || !parent.listed || parent.holdsLinks || parent.completedChildren < parent.childCount) {
                return;
            }
            parent.complete = true;
            if (parentIndex == 0 || parent.parent == kNoParent) return;
            index = parentIndex;
        }
    }

    // Directory rows go into the open index transaction while the walk runs; what the sink
    // cannot take now (no index file, or it failed) is held and handed over after the walk,
    // so a cancelled analysis never hands over a directory row.
    void flushDirectoryBatch() {
        if (m_directoryBatch.empty()) return;
        if (m_heldDirectoryRows.empty() && m_sink.storeEarly(m_directoryBatch)) {
            m_directoryBatch = {};
            m_directoryBatch.reserve(kBatchSize);
            return;
        }
        m_heldDirectoryRows.push_back(std::move(m_directoryBatch));
        m_directoryBatch = {};
        m_directoryBatch.reserve(kBatchSize);
    }

    // Counts objects; every time the count passes a multiple of 256 a progress report goes
    // out and the flags are checked. True when the analysis must stop.
    bool countObjects(std::uint64_t count) {
        if (count == 0) return false;
        const std::uint64_t before = m_objects;
        m_objects = platform::saturatingAdd(m_objects, count);
        if ((before >> 8) != (m_objects >> 8)) {
            m_sink.progress(m_objects, m_snapshot.totalSize);
            return stopRequested();
        }
        return false;
    }

    ScanEntry& topLevel(std::string_view name) {
        std::string key = m_rootPrefix;
        key += name;
        auto it = m_topLevel.find(key);
        if (it == m_topLevel.end()) {
            ScanEntry entry{std::string(displayName(key)), key, 0, false, {}};
            it = m_topLevel.emplace(std::move(key), std::move(entry)).first;
        }
        return it->second;
    }

    void addToTopLevel(std::string_view name, std::int64_t counted) {
        ScanEntry& entry = topLevel(name);
        entry.size = platform::saturatingAdd(entry.size, counted);
    }

    // A top-level entry takes the device and inode the walk's listing of the root read: the
    // object its figures are of. (What the first pass read stays for an entry the walk did not
    // list, whose figures it made.)
    void measuredTopLevelFile(std::string_view name, const ListedEntry& listed) {
        ScanEntry& entry = topLevel(name);
        entry.isDirectory = false;
        entry.walkedAs = walkedAsOf(listed);
    }

    // A folder the first pass did not list (made since) gets no entry, as before.
    void measuredTopLevelFolder(std::string_view name, const ListedEntry& listed) {
        const auto it = m_topLevel.find(joinPath(m_root, name));
        if (it == m_topLevel.end()) return;
        it->second.isDirectory = true;
        it->second.walkedAs = walkedAsOf(listed);
    }

    void offerLargeFile(ScanEntry&& entry) {
        if (m_largeFiles.size() < kListLimit) {
            m_largeFiles.push_back(std::move(entry));
            if (m_largeFiles.size() == kListLimit) recomputeMinimum();
            return;
        }
        std::size_t last = 0;
        for (std::size_t i = 1; i < m_largeFiles.size(); ++i) {
            if (ranksBefore(m_largeFiles[last], m_largeFiles[i])) last = i;
        }
        if (ranksBefore(entry, m_largeFiles[last])) {
            m_largeFiles[last] = std::move(entry);
            recomputeMinimum();
        }
    }

    void recomputeMinimum() {
        m_largeMinimum = std::numeric_limits<std::int64_t>::max();
        for (const auto& file : m_largeFiles) m_largeMinimum = std::min(m_largeMinimum, file.size);
        // Walker threads fold files below it; a stale (lower) value only keeps more files.
        m_largeThreshold.store(m_largeMinimum, std::memory_order_relaxed);
    }

    void flushBatch() {
        if (m_batch.empty()) return;
        m_sink.rows(std::move(m_batch));
        m_batch = {};
        m_batch.reserve(kBatchSize);
    }

    void finishTopLevel() {
        for (std::uint32_t i = 1; i < m_nodes.size(); ++i) {
            if (m_nodes[i].parent != 0) continue;
            const auto it = m_topLevel.find(joinPath(m_root, m_nodes[i].name));
            if (it != m_topLevel.end()) it->second.size = platform::saturatingAdd(it->second.size, m_nodes[i].size);
        }
    }

    // Rows for every directory that hangs below the root, depth first with siblings in name
    // order, so the index file receives them in nearly ascending key order (its primary-key
    // index then grows at its right edge instead of at random pages).
    // Used when the rows cannot go into an index file during the walk: they are made only now,
    // from the finished tree, and streamed to the sink without being held.
    void emitDirectoryRows() {
        const auto count = static_cast<std::uint32_t>(m_nodes.size());
        std::vector<std::uint32_t> firstChild(count + 1, 0);
        const auto hangs = [&](std::uint32_t i) { return m_nodes[i].parent != kNoParent; };
        for (std::uint32_t i = 1; i < count; ++i) {
            if (hangs(i)) ++firstChild[m_nodes[i].parent + 1];
        }
        for (std::uint32_t i = 0; i < count; ++i) firstChild[i + 1] += firstChild[i];
        std::vector<std::uint32_t> children(firstChild[count]);
        std::vector<std::uint32_t> fill(firstChild.begin(), firstChild.end() - 1);
        for (std::uint32_t i = 1; i < count; ++i) {
            if (hangs(i)) children[fill[m_nodes[i].parent]++] = i;
        }
        const auto byNameDescending = [&](std::uint32_t a, std::uint32_t b) { return m_nodes[a].name > m_nodes[b].name; };
        struct Frame {
            std::uint32_t node;
            std::size_t pathLength;
        };
        std::string path = m_root;
        std::vector<Frame> stack;
        const auto pushChildren = [&](std::uint32_t node) {
            const auto begin = children.begin() + firstChild[node];
            const auto end = children.begin() + firstChild[node + 1];
            std::sort(begin, end, byNameDescending);  // popped in ascending order
            for (auto it = begin; it != end; ++it) stack.push_back({*it, path.size()});
        };
        pushChildren(0);
        while (!stack.empty()) {
            const Frame frame = stack.back();
            stack.pop_back();
            path.resize(frame.pathLength);
            path = joinPath(path, m_nodes[frame.node].name);
            const DirectoryNode& node = m_nodes[frame.node];
            m_batch.push_back(AnalysisIndexRecord{lossyUtf8(path), lossyUtf8(parentPathOf(path)), lossyUtf8(node.name),
                                                  node.size, true, node.fileCount, node.walkedAs});
            if (m_batch.size() >= kBatchSize) flushBatch();
            pushChildren(frame.node);
        }
        flushBatch();
    }

    std::string m_root;
    const WorkerFlags& m_flags;
    AnalysisSink& m_sink;
    const AnalysisOptions& m_options;
    AnalysisSnapshot m_snapshot;
    ScanBoundary m_boundary;
    std::unordered_set<std::string> m_protected;
    std::string m_rootPrefix;
    std::map<std::string, ScanEntry> m_topLevel;
    // A deque: a tree of a hundred thousand folders grows it without moving the nodes again and again.
    std::deque<DirectoryNode> m_nodes;
    std::vector<std::uint32_t> m_nodeOfTask;
    std::unordered_map<DeviceInode, LinkedFile, DeviceInodeHash> m_links;
    std::vector<ScanEntry> m_largeFiles;
    std::int64_t m_largeMinimum = std::numeric_limits<std::int64_t>::min();
    std::atomic<std::int64_t> m_largeThreshold{std::numeric_limits<std::int64_t>::min()};
    std::vector<AnalysisIndexRecord> m_batch;           // file rows
    std::vector<AnalysisIndexRecord> m_directoryBatch;  // directory rows
    std::vector<std::vector<AnalysisIndexRecord>> m_heldDirectoryRows;
    std::uint64_t m_objects = 0;
    bool m_earlyRows = false;  // directory rows go to the index file while the walk runs
};

void appendEntry(std::string& out, const ScanEntry& entry) {
    out += '{';
    // The walked record only when the walk read it.
    const bool walked = entry.walkedAs.device != 0 || entry.walkedAs.inode != 0;
    if (walked) {
        appendWalkedMember(out, entry.walkedAs, WalkedMember::Device, true);
        appendWalkedMember(out, entry.walkedAs, WalkedMember::Inode);
        out += ',';
    }
    out += "\"is_dir\":";
    out += entry.isDirectory ? "true" : "false";
    if (walked) appendWalkedMember(out, entry.walkedAs, WalkedMember::Mount);
    out += ",\"name\":";
    appendJsonString(out, entry.name);
    out += ",\"path\":";
    appendJsonString(out, entry.path);
    out += ",\"size\":";
    appendSigned(out, entry.size);
    out += '}';
}

void appendEntries(std::string& out, const std::vector<ScanEntry>& entries) {
    out += '[';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ',';
        appendEntry(out, entries[i]);
    }
    out += ']';
}

}  // namespace

void sortEntries(std::vector<ScanEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), ranksBefore);
}

AnalysisSnapshot analyzeFolder(std::string_view path, const WorkerFlags& flags, AnalysisSink& sink,
                               const AnalysisOptions& options) {
    return Analysis(path, flags, sink, options).run();
}

std::string analysisPayload(const AnalysisSnapshot& snapshot) {
    std::string out = "{\"entries\":";
    appendEntries(out, snapshot.entries);
    out += ",\"large_files\":";
    appendEntries(out, snapshot.largeFiles);
    out += ",\"overview\":false,\"path\":";
    appendJsonString(out, snapshot.path);
    out += ",\"total_files\":";
    appendSigned(out, snapshot.totalFiles);
    out += ",\"total_size\":";
    appendSigned(out, snapshot.totalSize);
    out += '}';
    return out;
}

std::string analysisIndexEvent(const std::vector<AnalysisIndexRecord>& rows) {
    std::string out = "{\"records\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (i > 0) out += ',';
        out += '{';
        // The walked record only when the walk read it.
        const bool walked = row.walkedAs.device != 0 || row.walkedAs.inode != 0;
        if (walked) {
            appendWalkedMember(out, row.walkedAs, WalkedMember::Device, true);
            out += ',';
        }
        out += "\"fileCount\":";
        appendUnsigned(out, row.fileCount);
        if (walked) appendWalkedMember(out, row.walkedAs, WalkedMember::Inode);
        out += ",\"isDirectory\":";
        out += row.isDirectory ? "true" : "false";
        if (walked) appendWalkedMember(out, row.walkedAs, WalkedMember::Mount);
        out += ",\"name\":";
        appendJsonString(out, row.name);
        out += ",\"parentPath\":";
        appendJsonString(out, row.parentPath);
        out += ",\"path\":";
        appendJsonString(out, row.path);
        out += ",\"size\":";
        appendSigned(out, row.size);
        out += '}';
    }
    out += "],\"type\":\"analysis_index\"}";
    return out;
}

}  // namespace sorvi::worker
