#include "core/worker-client/LocalAnalysis.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <unordered_map>

#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "platform/FileTimes.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"
#include "platform/Saturating.h"

namespace sorvi::workerclient::LocalAnalysis {

namespace {

constexpr std::size_t kReportLimit = 80;
constexpr std::size_t kBatchSize = 256;

std::string childPath(const std::string& parent, const std::string& name) {
    return parent == "/" ? "/" + name : parent + "/" + name;
}

// The folder holding a walked entry.
std::string parentOf(const platform::TreeWalker::Entry& entry) {
    const std::size_t length = entry.path.size() - entry.name.size() - 1;
    return length == 0 ? std::string("/") : entry.path.substr(0, length);
}

struct TopLevelAccumulator {
    std::string name;
    std::string path;
    bool isDirectory = false;
    std::int64_t size = 0;
};

struct DirectoryTotal {
    std::string name;
    std::string path;
    std::string parentPath;
    std::int64_t size = 0;
    std::int64_t fileCount = 0;
};


void sortBySizeDescending(std::vector<AnalysisReport::Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.size.value_or(0) > b.size.value_or(0);
    });
}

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
            m_topLevel.emplace(path, TopLevelAccumulator{name, path, isDirectory, 0});
        }
    }

    void run(AnalysisIndexSession* session) {
        m_session = session;
        using platform::TreeWalker;
        TreeWalker::Options options;
        options.skipHidden = true;
        options.followRootLink = true;
        const auto visitor = [this](const TreeWalker::Entry& entry) {
            if (m_excluded.count(entry.path) != 0) return TreeWalker::Visit::SkipDescendants;
            const std::string parent = parentOf(entry);
            if (entry.stat.isDirectory()) {
                if (entry.onOtherDevice) return TreeWalker::Visit::SkipDescendants;  // another volume below the root
                m_directories.try_emplace(entry.path, DirectoryTotal{std::string(entry.name), entry.path, parent, 0, 0});
            } else if (entry.stat.isRegularFile()) {
                addFile(std::string(entry.name), entry.path, parent, entry.stat.logicalBytes);
            }
            return TreeWalker::Visit::Descend;
        };
        // A folder that cannot be opened keeps its row (size 0): it exists and stays browsable.
        const auto onError = [this](const TreeWalker::Failure& failure) {
            if (failure.step == TreeWalker::Step::Stat && m_excluded.count(failure.path) != 0) return;
            ++m_unreadable;
        };
        m_directories.emplace(m_root, DirectoryTotal{platform::lastComponent(m_root), m_root, platform::parentPath(m_root), 0, 0});
        if (!TreeWalker::walk(m_root, options, visitor, onError).ok()) {
            m_directories.clear();
            m_unreadable = std::max<std::int64_t>(m_unreadable, 1);
            m_enumerated = false;
            return;
        }
        flushBatch();
        std::vector<AnalysisIndexRecord> chunk;
        for (const auto& [path, total] : m_directories) {
            if (path == m_root) continue;
            chunk.push_back(AnalysisIndexRecord::make(total.name, total.path, total.parentPath, total.size, true,
                                                      total.fileCount));
            if (chunk.size() == kBatchSize) feed(chunk);
        }
        feed(chunk);
    }

    AnalysisReport report(const std::string& givenPath) {
        std::vector<AnalysisReport::Entry> entries;
        for (const auto& [path, top] : m_topLevel) entries.push_back({top.name, top.path, top.size, top.isDirectory});
        sortBySizeDescending(entries);
        sortBySizeDescending(m_files);
        if (entries.size() > kReportLimit) entries.resize(kReportLimit);
        if (m_files.size() > kReportLimit) m_files.resize(kReportLimit);
        std::int64_t totalSize = m_totalSize;
        if (!m_enumerated) {
            totalSize = 0;
            for (const auto& entry : entries) totalSize = platform::saturatingAdd<std::int64_t>(totalSize, entry.size.value_or(0));
        }
        return AnalysisReport{givenPath, false, std::move(entries), std::move(m_files), totalSize, m_totalFiles};
    }

    [[nodiscard]] std::int64_t totalSize() const { return m_totalSize; }
    [[nodiscard]] std::int64_t totalFiles() const { return m_totalFiles; }
    [[nodiscard]] std::int64_t unreadable() const { return m_unreadable; }

private:
    void addFile(const std::string& name, const std::string& path, const std::string& parent, std::int64_t size) {
        ++m_totalFiles;
        m_totalSize = platform::saturatingAdd<std::int64_t>(m_totalSize, size);
        for (std::string directory = parent;;) {
            if (directory != m_root && !directory.starts_with(m_prefix)) break;
            auto [it, inserted] = m_directories.try_emplace(
                directory, DirectoryTotal{platform::lastComponent(directory), directory, platform::parentPath(directory), 0, 0});
            it->second.size = platform::saturatingAdd<std::int64_t>(it->second.size, size);
            ++it->second.fileCount;
            if (directory == m_root) break;
            directory = platform::parentPath(directory);
        }
        if (size >= AnalysisIndexRecord::kLargeFileBytes) {
            m_batch.push_back(AnalysisIndexRecord::make(name, path, parent, size, false, 0));
            if (m_batch.size() == kBatchSize) flushBatch();
        }
        if (path.starts_with(m_prefix)) {
            const auto slash = path.find('/', m_prefix.size());
            const std::string key = slash == std::string::npos ? path : path.substr(0, slash);
            auto it = m_topLevel.find(key);
            if (it == m_topLevel.end()) {
                const auto stat = platform::lstatPath(key);
                const bool isDirectory = stat.ok() && stat->isDirectory();
                it = m_topLevel.emplace(key, TopLevelAccumulator{platform::lastComponent(key), key, isDirectory, 0}).first;
            }
            it->second.size = platform::saturatingAdd<std::int64_t>(it->second.size, size);
        }
        m_files.push_back({name, path, size, false});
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
    std::unordered_map<std::string, DirectoryTotal> m_directories;
    std::vector<AnalysisIndexRecord> m_batch;
    std::vector<AnalysisReport::Entry> m_files;
    std::int64_t m_totalSize = 0;
    std::int64_t m_totalFiles = 0;
    std::int64_t m_unreadable = 0;
};

}  // namespace

AnalysisReport snapshot(std::string_view rootPath, bool preferNativeScanner, AnalysisIndexStore& store,
                        std::string_view homeFolder) {
    if (preferNativeScanner) {
        if (auto report = NativeWorkerSnapshotBridge::analysis(rootPath, currentEnvironment())) return *report;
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
        for (const char* relative : {"Desktop", "Documents", "Downloads", "Library/Mobile Documents"}) {
            excluded.insert(platform::standardizePath(home + "/" + relative));
        }
    }

    Walk walk(root, std::move(excluded), store);
    walk.listTopLevel();
    // begin also resets the live view to this root. When it fails — possibly before that reset —
    // the live view is reset here, so this walk's records never mix with an earlier root's.
    auto begun = store.begin(root);
    std::unique_ptr<AnalysisIndexSession> session = begun.ok() ? std::move(begun).value() : nullptr;
    if (!session) store.resetLive(root);
    walk.run(session.get());
    AnalysisReport report = walk.report(given);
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
