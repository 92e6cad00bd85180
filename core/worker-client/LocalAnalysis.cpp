#include "core/worker-client/LocalAnalysis.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/scan-model/WalkStart.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "platform/FileTimes.h"
#include "platform/Paths.h"
#include "platform/ProtectedLocations.h"
#include "platform/TreeWalker.h"
#include "platform/Saturating.h"

namespace sorvi::workerclient::LocalAnalysis {

namespace {

constexpr std::size_t kReportLimit = 80;
constexpr std::size_t kBatchSize = 256;

std::string childPath(const std::string& parent, const std::string& name) {
    return parent == "/" ? "/" + name : parent + "/" + name;
}

// The folder holding a path, as the walk gives it: its text before the last "/", or "/".
std::string_view parentText(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string_view::npos ? std::string_view("/") : path.substr(0, slash);
}

// What a status the walk read says an object is: its device, inode and mount.
scan::WalkedIdentity walkedAs(const platform::TreeEntryStat& stat) { return scan::walkedIdentityOf(stat); }

struct TopLevelAccumulator {
    std::string name;
    std::string path;
    bool isDirectory = false;
    std::int64_t size = 0;
    scan::WalkedIdentity walkedAs{};
};

// The files below one folder; its name and parent are read from its path when its row is made.
struct DirectoryTotal {
    std::int64_t size = 0;
    std::int64_t fileCount = 0;
    scan::WalkedIdentity walkedAs{};
};

// A file of the report's largest-files list, before its texts are made.
struct LargeFileCandidate {
    std::int64_t size = 0;
    std::uint64_t order = 0;  // walk order: of two files of one size, the earlier ranks first
    std::string name;
    std::string path;
    scan::WalkedIdentity walkedAs{};
};

// Ranks first: the larger file, then the one walked earlier (a stable sort of walk order by
// size, largest first).
bool ranksBefore(const LargeFileCandidate& a, const LargeFileCandidate& b) {
    return a.size != b.size ? a.size > b.size : a.order < b.order;
}

void sortBySizeDescending(std::vector<AnalysisReport::Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.size.value_or(0) > b.size.value_or(0);
    });
}

// One pass over the tree on the caller's thread. Each file is added to its own folder only;
// a folder's totals go to its parent when the depth-first walk leaves it, so the work per
// file does not grow with its depth. Only the largest files seen so far are kept.
class Walk {
public:
    Walk(std::string root, std::set<std::string> excluded, AnalysisIndexStore& store)
        : m_root(std::move(root)),
          m_prefix(m_root.ends_with('/') ? m_root : m_root + "/"),
          m_excluded(std::move(excluded)),
          m_store(store) {}

    void listTopLevel() {
        const auto names = platform::listDirectoryNames(m_root, /*followLink=*/true);
        if (!names) return;
        const auto rootStat = platform::statFollowingLinks(m_root);
        for (const std::string& name : *names) {
            if (name.front() == '.') continue;
            const std::string path = childPath(m_root, name);
            if (m_excluded.count(path) != 0) continue;
            const auto stat = platform::lstatPath(path);
            const bool isDirectory = stat.ok() && stat->isDirectory();
            // The walk stays on the root's device: a folder mounted from elsewhere is not part
            // of this analysis, so it is not listed as an empty entry either.
            if (isDirectory && rootStat.ok() && stat->device != rootStat->device) continue;
            m_topLevel.emplace(path, TopLevelAccumulator{name, path, isDirectory, 0,
                                                         stat.ok() ? walkedAs(*stat) : scan::WalkedIdentity{}});
        }
    }

    void run(AnalysisIndexSession* session) {
        m_session = session;
        using platform::TreeWalker;
        TreeWalker::Options options;
        options.skipHidden = true;
        options.followRootLink = true;
        const auto visitor = [this](const TreeWalker::Entry& entry) {
            if (!m_excluded.empty() && m_excluded.count(entry.path) != 0) return TreeWalker::Visit::SkipDescendants;
            leaveFoldersDownTo(entry.depth);
            if (entry.depth == 1) m_currentTop = nullptr;
            if (entry.stat.isDirectory()) {
                if (entry.onOtherDevice) return TreeWalker::Visit::SkipDescendants;  // another volume below the root
                auto [it, inserted] = m_directories.try_emplace(entry.path);
                it->second.walkedAs = walkedAs(entry.stat);
                m_open.push_back(OpenFolder{&it->second, entry.depth, entry.depth == 1 ? &it->first : nullptr});
                if (entry.depth == 1) measuredTopLevel(entry.path, entry.stat);
            } else if (entry.stat.isRegularFile()) {
                if (entry.depth == 1) measuredTopLevel(entry.path, entry.stat);
                addFile(entry.name, entry.path, entry.depth, entry.stat.logicalBytes, walkedAs(entry.stat));
            }
            return TreeWalker::Visit::Descend;
        };
        // A folder that cannot be opened keeps its row (size 0): it exists and stays browsable.
        const auto onError = [this](const TreeWalker::Failure& failure) {
            if (failure.step == TreeWalker::Step::Stat && m_excluded.count(failure.path) != 0) return;
            ++m_unreadable;
        };
        auto rootEntry = m_directories.try_emplace(m_root).first;
        m_open.push_back(OpenFolder{&rootEntry->second, 0, nullptr});
        if (!TreeWalker::walk(m_root, options, visitor, onError).ok()) {
            m_directories.clear();
            m_open.clear();
            m_unreadable = std::max<std::int64_t>(m_unreadable, 1);
            m_enumerated = false;
            return;
        }
        leaveFoldersDownTo(1);
        m_open.clear();
        flushBatch();
        // Each folder's row is made in the map's order and the folder dropped at once (erasing
        // keeps the order of the rest), so the live view grows as the map shrinks.
        std::vector<AnalysisIndexRecord> chunk;
        for (auto it = m_directories.begin(); it != m_directories.end(); it = m_directories.erase(it)) {
            const std::string& path = it->first;
            if (path == m_root) continue;
            chunk.push_back(AnalysisIndexRecord::make(std::string(platform::lastPathComponent(path)), path,
                                                      parentText(path), it->second.size, true, it->second.fileCount,
                                                      it->second.walkedAs));
            if (chunk.size() == kBatchSize) feed(chunk);
        }
        feed(chunk);
    }

    AnalysisReport report(const std::string& givenPath) {
        std::vector<AnalysisReport::Entry> entries;
        for (const auto& [path, top] : m_topLevel) {
            entries.push_back({top.name, top.path, top.size, top.isDirectory, top.walkedAs});
        }
        sortBySizeDescending(entries);
        if (entries.size() > kReportLimit) entries.resize(kReportLimit);
        std::sort(m_largest.begin(), m_largest.end(), ranksBefore);
        std::vector<AnalysisReport::Entry> files;
        files.reserve(m_largest.size());
        for (LargeFileCandidate& file : m_largest) {
            files.push_back({std::move(file.name), std::move(file.path), file.size, false, file.walkedAs});
        }
        m_largest.clear();
        std::int64_t totalSize = m_totalSize;
        if (!m_enumerated) {
            totalSize = 0;
            for (const auto& entry : entries) totalSize = platform::saturatingAdd<std::int64_t>(totalSize, entry.size.value_or(0));
        }
        return AnalysisReport{givenPath, false, std::move(entries), std::move(files), totalSize, m_totalFiles};
    }

    [[nodiscard]] std::int64_t totalSize() const { return m_totalSize; }
    [[nodiscard]] std::int64_t totalFiles() const { return m_totalFiles; }
    [[nodiscard]] std::int64_t unreadable() const { return m_unreadable; }

private:
    // A folder the walk is inside of: its totals, its depth (0 for the root) and, at depth 1,
    // its path (the key of its top-level entry).
    struct OpenFolder {
        DirectoryTotal* total;
        int depth;
        const std::string* topLevelPath;
    };

    // Closes the open folders at `depth` or deeper (the walk has left them), adding each one's
    // totals to its parent's. Sizes are never negative, so saturating sums do not depend on
    // the order they are taken in.
    void leaveFoldersDownTo(int depth) {
        while (m_open.size() > 1 && m_open.back().depth >= depth) {
            const DirectoryTotal done = *m_open.back().total;
            m_open.pop_back();
            DirectoryTotal& parent = *m_open.back().total;
            parent.size = platform::saturatingAdd<std::int64_t>(parent.size, done.size);
            parent.fileCount += done.fileCount;
        }
    }

    // A top-level entry takes the device and inode the walk read: the object its figures are of.
    // (What listTopLevel read stays for an entry the walk does not visit.)
    void measuredTopLevel(const std::string& path, const platform::TreeEntryStat& stat) {
        const auto it = m_topLevel.find(path);
        if (it == m_topLevel.end()) return;
        it->second.isDirectory = stat.isDirectory();
        it->second.walkedAs = walkedAs(stat);
    }

    void addFile(std::string_view name, const std::string& path, int depth, std::int64_t size,
                 scan::WalkedIdentity identity) {
        ++m_totalFiles;
        m_totalSize = platform::saturatingAdd<std::int64_t>(m_totalSize, size);
        // The folder holding the file is the deepest open one (the root for depth 1).
        DirectoryTotal& folder = *m_open.back().total;
        folder.size = platform::saturatingAdd<std::int64_t>(folder.size, size);
        ++folder.fileCount;
        if (size >= AnalysisIndexRecord::kLargeFileBytes) {
            m_batch.push_back(AnalysisIndexRecord::make(std::string(name), path, parentText(path), size, false, 0, identity));
            if (m_batch.size() == kBatchSize) flushBatch();
        }
        if (path.starts_with(m_prefix)) {
            TopLevelAccumulator& top = topLevelOf(path, depth, identity);
            top.size = platform::saturatingAdd<std::int64_t>(top.size, size);
        }
        keepIfLarge(name, path, size, identity);
    }

    // The top-level entry a walked file is counted under: the file itself at depth 1, else
    // the depth-1 folder above it (looked up once per such folder).
    TopLevelAccumulator& topLevelOf(const std::string& path, int depth, scan::WalkedIdentity fileIdentity) {
        if (depth > 1 && m_currentTop != nullptr) return *m_currentTop;
        const std::string key = depth == 1 || m_open.size() < 2 || m_open[1].topLevelPath == nullptr
                                    ? path.substr(0, std::min(path.find('/', m_prefix.size()), path.size()))
                                    : *m_open[1].topLevelPath;
        auto it = m_topLevel.find(key);
        if (it == m_topLevel.end()) {
            // Not listed before the walk (made since): the file itself, or the folder the walk went
            // through above it, as the walk read them.
            const bool isDirectory = depth > 1;
            const scan::WalkedIdentity identity =
                !isDirectory ? fileIdentity : m_open.size() >= 2 ? m_open[1].total->walkedAs : scan::WalkedIdentity{};
            it = m_topLevel.emplace(key, TopLevelAccumulator{platform::lastComponent(key), key, isDirectory, 0, identity})
                     .first;
        }
        if (depth > 1) m_currentTop = &it->second;
        return it->second;
    }

    // Keeps the file while it is among the kReportLimit largest seen so far. The kept set
    // is a heap whose front is the file that ranks last.
    void keepIfLarge(std::string_view name, const std::string& path, std::int64_t size, scan::WalkedIdentity identity) {
        const std::uint64_t order = m_filesSeen++;
        if (m_largest.size() == kReportLimit) {
            // A later file of the same size ranks after every kept one.
            if (size <= m_largest.front().size) return;
            std::pop_heap(m_largest.begin(), m_largest.end(), ranksBefore);
            m_largest.back() = LargeFileCandidate{size, order, std::string(name), path, identity};
        } else {
            m_largest.push_back(LargeFileCandidate{size, order, std::string(name), path, identity});
        }
        std::push_heap(m_largest.begin(), m_largest.end(), ranksBefore);
    }

    void feed(std::vector<AnalysisIndexRecord>& records) {
        if (records.empty()) return;
        m_store.ingest(records);
        if (m_session != nullptr) (void)m_session->append(records);
        records.clear();
    }

    void flushBatch() { feed(m_batch); }

    const std::string m_root;
    const std::string m_prefix;
    const std::set<std::string> m_excluded;
    AnalysisIndexStore& m_store;
    AnalysisIndexSession* m_session = nullptr;
    bool m_enumerated = true;
    std::map<std::string, TopLevelAccumulator> m_topLevel;
    TopLevelAccumulator* m_currentTop = nullptr;  // of the depth-1 folder the walk is in
    // Every folder of the walk by path, in the order the walk met them; the index rows are
    // made in this map's order.
    std::unordered_map<std::string, DirectoryTotal> m_directories;
    std::vector<OpenFolder> m_open;  // the root, then each folder the walk is inside of
    std::vector<AnalysisIndexRecord> m_batch;
    std::vector<LargeFileCandidate> m_largest;
    std::uint64_t m_filesSeen = 0;
    std::int64_t m_totalSize = 0;
    std::int64_t m_totalFiles = 0;
    std::int64_t m_unreadable = 0;
};

}  // namespace

AnalysisReport snapshot(std::string_view rootPath, bool preferNativeScanner, AnalysisIndexStore& store,
                        std::string_view homeFolder) {
    // Before anything of the folder is read: the report's entries are held to it.
    const scan::WalkStart walkStart = scan::WalkStart::now();
    if (preferNativeScanner) {
        if (auto report = NativeWorkerSnapshotBridge::analysis(rootPath, currentEnvironment())) {
            report->walkStartedAt = walkStart;
            return *report;
        }
    }
    const std::string given(rootPath);
    const std::string root = standardizedIndexPath(rootPath);
    // A symbolic link whose target is missing counts as nothing: no walk, and no empty index
    // replaces the current one.
    if (root.empty() || !platform::pathExistsFollowingLinks(root)) {
        return AnalysisReport{given, false, {}, {}, 0, 0};
    }
    std::set<std::string> excluded;
    const std::string home = homeFolder.empty() ? std::string() : standardizedIndexPath(homeFolder);
    if (!home.empty() && root == home) {
        for (const std::string_view relative : platform::permissionGuardedHomeFolders()) {
            excluded.insert(platform::standardizePath(home + "/" + std::string(relative)));
        }
    }

    Walk walk(root, std::move(excluded), store);
    walk.listTopLevel();
    // begin also resets the live view to this root. When it fails — possibly before that reset —
    // the live view is reset here, so this walk's records never mix with an earlier root's.
    auto begun = store.begin(root, walkStart);
    std::unique_ptr<AnalysisIndexSession> session = begun.ok() ? std::move(begun).value() : nullptr;
    if (!session) store.resetLive(root, walkStart);
    walk.run(session.get());
    AnalysisReport report = walk.report(given);
    report.walkStartedAt = walkStart;
    store.completeLive(walk.totalSize(), walk.totalFiles());
    if (session) {
        (void)session->finish(report, walk.unreadable() > 0, std::chrono::system_clock::now());
    }
    return report;
}

std::optional<AnalysisReport> cachedSnapshot(std::string_view rootPath, const AnalysisIndexStore& store) {
    return store.snapshot(rootPath);
}

}  // namespace sorvi::workerclient::LocalAnalysis
