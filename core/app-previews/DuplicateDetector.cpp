#include "core/app-previews/DuplicateDetector.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/app-previews/DuplicateKeepPolicy.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/FileInspector.h"
#include "platform/PackageNames.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

using DetectorAttempt = DuplicateHashAttempt;

int detectorReaderThreads(const DuplicateDetector::Options& options) {
    if (options.readerThreads >= 0) return std::min(options.readerThreads, 64);
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(processors, 1u, 8u)) - 1;
}

// Runs one attempt per job on helper threads while the calling thread takes the results in
// list order, so every decision stays on the calling thread and in a fixed order. While a result
// it waits for is not ready, the calling thread reads files itself. A helper that sees
// cancellation leaves its remaining files unread (their result is empty). The destructor stops
// and joins the helpers.
template <class Job, class Result>
class DetectorReadPool {
public:
    using AttemptFunction = Result (*)(const Job&);

    DetectorReadPool(std::vector<Job> jobs, AttemptFunction attempt,
                     const scan::ScanCancellationToken* cancellation, int threads)
        : m_jobs(std::move(jobs)),
          m_attempt(attempt),
          m_cancellation(cancellation),
          m_results(m_jobs.size()),
          m_done(std::make_unique<std::atomic<bool>[]>(m_jobs.size())) {
        const std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 0)),
                                                          m_jobs.size() > 1 ? m_jobs.size() - 1 : 0);
        m_threads.reserve(helpers);
        for (std::size_t i = 0; i < helpers; ++i) {
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed) && runNext()) {
                }
            });
        }
    }

    DetectorReadPool(const DetectorReadPool&) = delete;
    DetectorReadPool& operator=(const DetectorReadPool&) = delete;

    ~DetectorReadPool() {
        m_stop.store(true);
        for (std::thread& thread : m_threads) thread.join();
    }

    // The result of job `index`; empty when it was left unread for cancellation.
    const std::optional<Result>& wait(std::size_t index) {
        while (!m_done[index].load()) {
            if (runNext()) continue;
            std::unique_lock lock(m_lock);
            m_waitingFor.store(index);
            m_ready.wait(lock, [&] { return m_done[index].load(); });
            m_waitingFor.store(kNobody);
        }
        return m_results[index];
    }

private:
    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

    // Claims and runs the next unread job; false when none is left.
    bool runNext() {
        const std::size_t index = m_next.fetch_add(1);
        if (index >= m_jobs.size()) return false;
        if (!scan::isCancelled(m_cancellation)) m_results[index] = m_attempt(m_jobs[index]);
        // Sequentially consistent with the waiter's store of m_waitingFor: either the waiter sees
        // the job done, or this thread sees it waiting and wakes it under the lock.
        m_done[index].store(true);
        if (m_waitingFor.load() == index) {
            { const std::lock_guard lock(m_lock); }
            m_ready.notify_one();
        }
        return true;
    }

    std::vector<Job> m_jobs;
    AttemptFunction m_attempt;
    const scan::ScanCancellationToken* m_cancellation;
    std::vector<std::optional<Result>> m_results;
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_waitingFor{kNobody};
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::vector<std::thread> m_threads;
};

// One scan's working state; lives for one call of scan().
class DetectorRun {
public:
    DetectorRun(const DuplicateScanScope& scope, const std::vector<std::string>& preferredKeepRoots,
                const scan::ScanCancellationToken* cancellation, const DuplicateDetector::ProgressHandler& onProgress,
                const DuplicateDetector::Options& options)
        : m_scope(scope),
          m_preferredRoots(preferredKeepRoots.empty() ? scope.roots : preferredKeepRoots),
          m_cancellation(cancellation),
          m_onProgress(onProgress),
          m_files(options.files != nullptr ? *options.files : platform::systemFileInspector()),
          m_readerThreads(detectorReaderThreads(options)),
          m_askCloudOnly(m_files.mayHoldDatalessFiles()) {}

    DuplicateScanReport run() {
        for (const std::string& root : m_scope.roots) {
            if (cancelled()) return earlyCancelledReport();
            if (!DuplicateScanScope::isReadableRoot(root)) {
                ++m_inaccessible;
                continue;
            }
            collect(root);
        }
        if (cancelled()) return earlyCancelledReport();
        fingerprint();
        confirm();
        const bool wasCancelled = cancelled();
        report(!wasCancelled, wasCancelled);
        std::sort(m_groups.begin(), m_groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
            return a.members.front().path < b.members.front().path;
        });
        return DuplicateScanReport::make(m_scope.roots, std::move(m_groups), m_visited, m_inaccessible, m_changed,
                                         m_bytesRead, m_cloudOnly, wasCancelled, std::chrono::system_clock::now());
    }

private:
    [[nodiscard]] bool cancelled() const { return scan::isCancelled(m_cancellation); }

    void report(bool complete, bool isCancelled) const {
        if (m_onProgress) {
            m_onProgress(DuplicateScanProgress::make(m_visited, m_candidateGroups, static_cast<int>(m_groups.size()),
                                                     complete, isCancelled));
        }
    }

    DuplicateScanReport earlyCancelledReport() {
        if (m_onProgress) m_onProgress(DuplicateScanProgress::make(m_visited, 0, 0, false, true));
        return DuplicateScanReport::make(m_scope.roots, {}, m_visited, m_inaccessible, 0, 0, m_cloudOnly, true,
                                         std::chrono::system_clock::now());
    }

    // What one part of the walk found; parts are merged in a fixed order.
    struct WalkSink {
        std::vector<DuplicateFileSnapshot> candidates;
        int inaccessible = 0;  // files without a snapshot, folders that could not be read
        int cloudOnly = 0;
        bool onCallingThread = false;
    };

    // A folder handed from the listing of its parent to a walk of its own, with the identity the
    // listing saw: the walk refuses to start when the path now leads elsewhere.
    struct Subtree {
        std::string path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    enum class WalkDepth { ListOnly, Whole };

    // Stage 1: every regular, non-empty, locally stored file below the root becomes a candidate.
    // The calling thread lists the top levels until there are enough folders to share out, then
    // the folders below are walked whole on the reading threads too. A walk that sees
    // cancellation stops at its next entry.
    void collect(const std::string& root) {
        WalkSink own;
        own.onCallingThread = true;
        std::vector<Subtree> frontier;
        if (!walkPart(root, std::nullopt, WalkDepth::ListOnly, own, &frontier)) ++own.inaccessible;
        const std::size_t wanted = 4 * (static_cast<std::size_t>(m_readerThreads) + 1);
        for (int level = 0; level < 3 && !frontier.empty() && frontier.size() < wanted && m_readerThreads > 0; ++level) {
            std::vector<Subtree> next;
            for (const Subtree& folder : frontier) {
                if (cancelled()) break;
                walkSubtree(folder, WalkDepth::ListOnly, own, &next);
            }
            frontier = std::move(next);
        }
        if (m_readerThreads == 0) {
            for (const Subtree& folder : frontier) {
                if (cancelled()) break;
                walkSubtree(folder, WalkDepth::Whole, own, nullptr);
            }
            mergeSink(std::move(own));
            return;
        }

        std::vector<WalkSink> parts(frontier.size());
        std::atomic<std::size_t> nextPart{0};
        const auto work = [&](bool callingThread) {
            for (std::size_t i = nextPart.fetch_add(1); i < frontier.size(); i = nextPart.fetch_add(1)) {
                parts[i].onCallingThread = callingThread;
                if (!cancelled()) walkSubtree(frontier[i], WalkDepth::Whole, parts[i], nullptr);
            }
        };
        std::vector<std::thread> helpers;
        const std::size_t helperCount =
            std::min<std::size_t>(static_cast<std::size_t>(m_readerThreads), frontier.size() > 1 ? frontier.size() - 1 : 0);
        helpers.reserve(helperCount);
        for (std::size_t i = 0; i < helperCount; ++i) helpers.emplace_back(work, false);
        work(true);
        for (std::thread& helper : helpers) helper.join();
        mergeSink(std::move(own));
        for (WalkSink& part : parts) mergeSink(std::move(part));
        m_visited = m_visitedSoFar.load();
    }

    void mergeSink(WalkSink&& sink) {
        if (m_candidates.empty()) {
            m_candidates = std::move(sink.candidates);
        } else {
            m_candidates.insert(m_candidates.end(), std::make_move_iterator(sink.candidates.begin()),
                                std::make_move_iterator(sink.candidates.end()));
        }
        m_inaccessible += sink.inaccessible;
        m_cloudOnly += sink.cloudOnly;
        m_visited = m_visitedSoFar.load();
    }

    void walkSubtree(const Subtree& folder, WalkDepth depth, WalkSink& sink, std::vector<Subtree>* folders) {
        const auto identity = std::pair{folder.device, folder.inode};
        if (!walkPart(folder.path, identity, depth, sink, folders)) ++sink.inaccessible;
    }

    // Walks one folder: only its entries (folders below go to `folders`) or everything below it.
    // False when the folder could not be walked at all, except when it lies on a kernel file
    // system, which a walk passes over without a word.
    bool walkPart(const std::string& path, std::optional<std::pair<std::uint64_t, std::uint64_t>> identity,
                  WalkDepth depth, WalkSink& sink, std::vector<Subtree>* folders) {
        int errors = 0;
        platform::TreeWalker::Options walkOptions;
        walkOptions.skipHidden = true;
        walkOptions.crossDevices = true;  // kernel file systems stay refused by the walker
        walkOptions.expectedRoot = identity;
        const auto visit = [&](const platform::TreeWalker::Entry& entry) {
            if (cancelled()) return platform::TreeWalker::Visit::Stop;
            const platform::TreeEntryStat& stat = entry.stat;
            if (stat.isSymbolicLink()) return platform::TreeWalker::Visit::SkipDescendants;
            if (stat.isDirectory()) {
                if (DuplicateScanScope::isExcludedDirectory(entry.path) || platform::isPackageName(entry.name)) {
                    return platform::TreeWalker::Visit::SkipDescendants;
                }
                if (depth == WalkDepth::Whole) return platform::TreeWalker::Visit::Descend;
                folders->push_back(Subtree{entry.path, stat.device, stat.inode});
                return platform::TreeWalker::Visit::SkipDescendants;
            }
            if (!stat.isRegularFile()) return platform::TreeWalker::Visit::SkipDescendants;
            if (m_askCloudOnly && scan::CloudOnlyFile::isCloudOnly(entry.path, m_files)) {
                ++sink.cloudOnly;
                return platform::TreeWalker::Visit::SkipDescendants;
            }
            auto snapshot = DuplicateFileSnapshot::fromStatus(entry.path, stat);
            if (!snapshot) {
                ++sink.inaccessible;
                return platform::TreeWalker::Visit::SkipDescendants;
            }
            sink.candidates.push_back(std::move(*snapshot));
            const int visited = ++m_visitedSoFar;
            // Progress comes from the calling thread only, once per 64 candidates collected.
            if (sink.onCallingThread && visited / 64 > m_reportedBlocks) {
                m_reportedBlocks = visited / 64;
                m_visited = visited;
                report(false, false);
            }
            return platform::TreeWalker::Visit::SkipDescendants;
        };
        const auto status = platform::TreeWalker::walk(path, walkOptions, visit,
                                                       [&](const platform::TreeWalker::Failure&) { ++errors; });
        sink.inaccessible += errors;
        return status.ok() || (identity && status.error().code == EXDEV);
    }

    // Counts an attempt's outcome; true for evidence.
    bool tally(const DetectorAttempt& attempt) {
        switch (attempt.outcome()) {
        case DetectorAttempt::Outcome::Evidence: {
            m_bytesRead = platform::saturatingAdd(m_bytesRead, attempt.evidence()->contentBytesRead);
            return true;
        }
        case DetectorAttempt::Outcome::Changed:
            ++m_changed;
            return false;
        case DetectorAttempt::Outcome::Unreadable:
            ++m_inaccessible;
            return false;
        }
        return false;
    }

    // Stage 2: files sharing a size are fingerprinted; one table serves all sizes because the
    // fingerprint covers the size. Larger sizes go first so the longest reads start early.
    void fingerprint() {
        std::unordered_map<std::int64_t, std::vector<std::size_t>> bySize;
        for (std::size_t i = 0; i < m_candidates.size(); ++i) bySize[m_candidates[i].byteCount].push_back(i);
        std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> sizeGroups;
        for (auto& [size, members] : bySize) {
            if (size >= 1 && members.size() >= 2) sizeGroups.emplace_back(size, std::move(members));
        }
        bySize.clear();
        std::sort(sizeGroups.begin(), sizeGroups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

        std::vector<const DuplicateFileSnapshot*> jobs;
        for (const auto& [size, members] : sizeGroups) {
            for (std::size_t index : members) jobs.push_back(&m_candidates[index]);
        }
        const auto readFingerprint = [](const DuplicateFileSnapshot* const& snapshot) {
            return DuplicateDetector::fingerprintReading(*snapshot);
        };
        DetectorReadPool<const DuplicateFileSnapshot*, DuplicateDetector::FingerprintReading> pool(
            std::move(jobs), readFingerprint, m_cancellation, m_readerThreads);
        m_knownContent.resize(m_candidates.size());
        std::unordered_map<std::string, std::size_t> entryOfDigest;
        std::size_t job = 0;
        for (const auto& [size, members] : sizeGroups) {
            if (cancelled()) return;
            ++m_candidateGroups;
            for (std::size_t index : members) {
                const auto& reading = pool.wait(job++);
                if (!reading || !tally(reading->attempt)) continue;
                m_knownContent[index] = reading->content;
                const auto [found, inserted] =
                    entryOfDigest.try_emplace(reading->attempt.evidence()->digest, m_fingerprints.size());
                if (inserted) m_fingerprints.emplace_back();
                m_fingerprints[found->second].push_back(index);
            }
            if (m_candidateGroups % 32 == 0) report(false, false);
        }
    }

    struct ContentJob {
        const DuplicateFileSnapshot* snapshot;
        const std::optional<platform::Sha256Digest>* content;
    };

    // Stage 3: files sharing a fingerprint are hashed whole; equal digests make a group unless
    // every other copy shares storage with the kept one.
    void confirm() {
        std::vector<const std::vector<std::size_t>*> entries;
        std::vector<ContentJob> jobs;
        for (const auto& members : m_fingerprints) {
            if (members.size() < 2) continue;
            entries.push_back(&members);
            for (std::size_t index : members) jobs.push_back(ContentJob{&m_candidates[index], &m_knownContent[index]});
        }
        // A small file's content digest came with its fingerprint: only its path is checked again.
        const auto readContent = [](const ContentJob& file) {
            return *file.content ? DuplicateDetector::knownContentAttempt(*file.snapshot, **file.content)
                                 : DuplicateDetector::contentHashAttempt(*file.snapshot);
        };
        DetectorReadPool<ContentJob, DetectorAttempt> pool(std::move(jobs), readContent, m_cancellation, m_readerThreads);
        std::size_t job = 0;
        int processed = 0;
        for (const auto* members : entries) {
            if (cancelled()) return;
            std::vector<std::pair<std::string, std::vector<std::size_t>>> byDigest;
            for (std::size_t index : *members) {
                const auto& attempt = pool.wait(job++);
                if (!attempt || !tally(*attempt)) continue;
                const std::string& digest = attempt->evidence()->digest;
                const auto same = std::find_if(byDigest.begin(), byDigest.end(),
                                               [&](const auto& entry) { return entry.first == digest; });
                if (same != byDigest.end()) {
                    same->second.push_back(index);
                } else {
                    byDigest.emplace_back(digest, std::vector<std::size_t>{index});
                }
            }
            for (auto& [digest, indices] : byDigest) {
                if (indices.size() >= 2) makeGroup(digest, indices);
            }
            ++processed;
            if (processed % 32 == 0) report(false, cancelled());
        }
    }

    void makeGroup(const std::string& digest, const std::vector<std::size_t>& indices) {
        std::vector<DuplicateFileMember> members;
        members.reserve(indices.size());
        for (std::size_t index : indices) {
            const DuplicateFileSnapshot& snapshot = m_candidates[index];
            const DuplicateFileMember::TimePoint modified{std::chrono::duration_cast<DuplicateFileMember::TimePoint::duration>(
                std::chrono::nanoseconds(snapshot.modificationTimeNanoseconds))};
            members.push_back(DuplicateFileMember::make(snapshot.path, snapshot.byteCount, modified, snapshot.identity,
                                                        scan::APFSStorageEvidence::read(snapshot.path, m_files)));
        }
        const auto decision = DuplicateKeepPolicy::keepDecision(members, m_preferredRoots);
        if (!decision) return;
        std::vector<std::string> trash = DuplicateKeepPolicy::defaultTrashPaths(members, decision->keepPath);
        if (trash.empty()) return;
        const std::int64_t bytes = DuplicateKeepPolicy::reclaimableBytes(members, trash);
        m_groups.push_back(DuplicateGroup::make(digest, std::move(members), decision->keepPath, std::move(trash), bytes,
                                                decision->reason));
    }

    const DuplicateScanScope& m_scope;
    std::vector<std::string> m_preferredRoots;
    const scan::ScanCancellationToken* m_cancellation;
    const DuplicateDetector::ProgressHandler& m_onProgress;
    const platform::FileInspector& m_files;
    int m_readerThreads;
    bool m_askCloudOnly;

    std::vector<DuplicateFileSnapshot> m_candidates;
    std::vector<std::vector<std::size_t>> m_fingerprints;  // candidate indices per digest, first seen first
    // Per candidate: the content digest its fingerprint reading took (small files only).
    std::vector<std::optional<platform::Sha256Digest>> m_knownContent;
    std::vector<DuplicateGroup> m_groups;
    int m_visited = 0;
    std::atomic<int> m_visitedSoFar{0};  // candidates collected by all walking threads
    int m_reportedBlocks = 0;            // multiples of 64 candidates reported so far
    int m_inaccessible = 0;
    int m_cloudOnly = 0;
    int m_changed = 0;
    std::int64_t m_bytesRead = 0;
    int m_candidateGroups = 0;
};

}  // namespace

DuplicateScanProgress DuplicateScanProgress::make(int visitedFiles, int candidateGroups, int confirmedGroups,
                                                  bool isComplete, bool isCancelled) {
    return {std::max(visitedFiles, 0), std::max(candidateGroups, 0), std::max(confirmedGroups, 0), isComplete,
            isCancelled};
}

DuplicateScanReport DuplicateDetector::scan(const DuplicateScanScope& scope,
                                            const std::vector<std::string>& preferredKeepRoots,
                                            const scan::ScanCancellationToken* cancellation,
                                            const ProgressHandler& onProgress) {
    return scan(scope, preferredKeepRoots, cancellation, onProgress, Options{});
}

DuplicateScanReport DuplicateDetector::scan(const DuplicateScanScope& scope,
                                            const std::vector<std::string>& preferredKeepRoots,
                                            const scan::ScanCancellationToken* cancellation,
                                            const ProgressHandler& onProgress, const Options& options) {
    return DetectorRun(scope, preferredKeepRoots, cancellation, onProgress, options).run();
}

}  // namespace sorvi::apppreviews
