#include "core/app-previews/DuplicateDetector.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <sys/resource.h>

#include "core/app-previews/DuplicateKeepPolicy.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/FileInspector.h"
#include "platform/PackageNames.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"
#include "platform/UniqueFd.h"

namespace sorvi::apppreviews {

namespace {

using DetectorAttempt = DuplicateHashAttempt;
using Reading = DuplicateDetector::DigestReading;

// Digests are uniformly spread: their first bytes are a good hash already.
struct DigestHash {
    std::size_t operator()(const platform::Sha256Digest& digest) const noexcept {
        std::size_t value = 0;
        std::memcpy(&value, digest.data(), sizeof(value));
        return value;
    }
};

// How many folders one scan holds open for reading their files by name: a quarter of the
// descriptors the process may open, at most 4,096. Files of folders beyond that are read by path.
int heldFolderLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return 4096;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 4, 4096));
}

// How many files of one size a reading thread holds open and compares at most: a quarter of the
// descriptors the process may open, shared by the threads, 2 to 64. The files of a size shared by
// more are fingerprinted one by one.
std::size_t filesComparedBySize(int readerThreads) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    const rlim_t share = limit.rlim_cur == RLIM_INFINITY ? 64 : limit.rlim_cur / 4 / static_cast<rlim_t>(readerThreads + 1);
    return static_cast<std::size_t>(std::clamp<rlim_t>(share, 2, 64));
}

// Where the walk found a candidate: the index of its folder among the folders the scan holds
// open (-1: none), and where its name starts in its path.
struct CandidatePlace {
    std::int32_t folder = -1;
    std::uint32_t nameOffset = 0;
};

struct FileJob {
    const DuplicateFileSnapshot* snapshot;
    DuplicateDetector::FilePlace place;
};

// How many helpers a stage's work is worth: one per `filesPerHelper` files to open (or found by
// the walk) and one per `bytesPerHelper` bytes to read, whichever asks for more. Below that the
// work is done quickly by the calling thread alone, and every thread a process adds costs
// processor time of its own: its start and end, its heap and buffers, and the kernel's shared
// locks and counts (the descriptor table, the address space) that threads opening and closing
// files contend for. Bytes are weighted more: copying and comparing them gains from more threads
// without contending.
struct HelperWork {
    std::size_t filesPerHelper = 2560;
    std::int64_t bytesPerHelper = std::int64_t{32} << 20;

    static HelperWork of(const DuplicateDetector::Options& options) {
        HelperWork work;
        if (options.filesPerHelper > 0) work.filesPerHelper = options.filesPerHelper;
        if (options.bytesPerHelper > 0) work.bytesPerHelper = options.bytesPerHelper;
        return work;
    }

    [[nodiscard]] std::size_t helpersFor(std::size_t files, std::int64_t bytes) const {
        return std::max(files / filesPerHelper, static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0) / bytesPerHelper));
    }
};

int detectorReaderThreads(const DuplicateDetector::Options& options) {
    if (options.readerThreads >= 0) return std::min(options.readerThreads, 64);
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(processors, 1u, 8u)) - 1;
}

// The helper threads of one scan: started when a stage first has work for more of them, and kept
// until the scan ends, so the walk and both reading stages share them and their buffers. A stage
// hands its work with start(), which returns at once, may ask for more helpers with grow() while
// the work runs, and calls finish() before the work's state goes: from then on no helper takes
// the work, and finish() returns once every helper that took it has left it.
class DetectorCrew {
public:
    explicit DetectorCrew(int limit) : m_limit(static_cast<std::size_t>(std::max(limit, 0))) {}

    DetectorCrew(const DetectorCrew&) = delete;
    DetectorCrew& operator=(const DetectorCrew&) = delete;

    ~DetectorCrew() {
        {
            const std::lock_guard lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }

    // `work` runs on up to `helpers` helper threads (at most the limit), each calling it once.
    void start(std::function<void()> work, std::size_t helpers) {
        if (m_limit == 0) return;
        {
            const std::lock_guard lock(m_lock);
            m_work = std::move(work);
            ++m_generation;
            m_taken = 0;
            m_wanted = 0;
            m_running = true;
        }
        grow(helpers);
    }

    // Lets up to `helpers` helpers in all (at most the limit) take the running work; fewer are
    // never asked for. Nothing once the work has been finished.
    void grow(std::size_t helpers) {
        helpers = std::min(helpers, m_limit);
        {
            const std::lock_guard lock(m_lock);
            if (!m_running || helpers <= m_wanted) return;
            m_wanted = helpers;
            while (m_threads.size() < helpers) m_threads.emplace_back([this] { serve(); });
        }
        m_wake.notify_all();
    }

    void finish() {
        if (m_limit == 0) return;
        std::unique_lock lock(m_lock);
        m_running = false;
        m_wanted = m_taken;
        m_idle.wait(lock, [&] { return m_active == 0; });
        m_work = nullptr;
    }

private:
    void serve() {
        std::uint64_t seen = 0;
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return m_quit || (m_generation != seen && m_taken < m_wanted); });
            if (m_quit) return;
            seen = m_generation;
            ++m_taken;
            ++m_active;
            const std::function<void()> work = m_work;
            lock.unlock();
            work();
            lock.lock();
            if (--m_active == 0) m_idle.notify_all();
        }
    }

    const std::size_t m_limit;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::function<void()> m_work;
    std::uint64_t m_generation = 0;
    std::size_t m_taken = 0;
    std::size_t m_wanted = 0;
    std::size_t m_active = 0;
    bool m_running = false;  // between start() and finish()
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

// Runs one attempt per job on the crew's helper threads while the calling thread takes the results
// in list order, so every decision stays on the calling thread and in a fixed order. While a
// result it waits for is not ready, the calling thread reads files itself. A helper that sees
// cancellation leaves its remaining files unread (their result is empty). The destructor stops
// the helpers and waits until they left the work.
template <class Job, class Result>
class DetectorReadPool {
public:
    using AttemptFunction = Result (*)(const Job&);

    // `helpers`: how many helpers the work is worth (see HelperWork); never more than jobs
    // besides the one the calling thread reads.
    DetectorReadPool(std::vector<Job> jobs, AttemptFunction attempt,
                     const scan::ScanCancellationToken* cancellation, DetectorCrew& crew, std::size_t helpers)
        : m_jobs(std::move(jobs)),
          m_attempt(attempt),
          m_cancellation(cancellation),
          m_results(m_jobs.size()),
          m_done(std::make_unique<std::atomic<bool>[]>(m_jobs.size())),
          m_crew(crew) {
        m_crew.start(
            [this] {
                while (!m_stop.load(std::memory_order_relaxed) && runNext()) {
                }
            },
            std::min(helpers, m_jobs.size() > 1 ? m_jobs.size() - 1 : 0));
    }

    DetectorReadPool(const DetectorReadPool&) = delete;
    DetectorReadPool& operator=(const DetectorReadPool&) = delete;

    ~DetectorReadPool() {
        m_stop.store(true);
        m_crew.finish();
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

    // Frees the result of job `index`, which wait() gave and the caller is done with: its memory
    // serves the results still to come.
    void release(std::size_t index) { m_results[index].reset(); }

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
    DetectorCrew& m_crew;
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
          m_askCloudOnly(m_files.mayHoldDatalessFiles()),
          m_folderLimit(heldFolderLimit()),
          m_filesComparedBySize(filesComparedBySize(m_readerThreads)),
          m_helperWork(HelperWork::of(options)),
          m_crew(m_readerThreads) {}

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
        auto report = DuplicateScanReport::make(m_scope.roots, std::move(m_groups), m_visited, m_inaccessible, m_changed,
                                                m_bytesRead, m_cloudOnly, wasCancelled, std::chrono::system_clock::now());
        report.excludedSystemFolderCount = m_excludedSystem;
        return report;
    }

private:
    // A run of files read one after the other by one thread: [begin, end) in m_bySize (the
    // fingerprint stage) or in m_fingerprintMembers (the content stage).
    struct MemberJob {
        const DetectorRun* run;
        std::size_t begin;
        std::size_t end;
    };
    using Readings = std::vector<std::optional<Reading>>;

    [[nodiscard]] bool cancelled() const { return scan::isCancelled(m_cancellation); }

    void report(bool complete, bool isCancelled) const {
        if (m_onProgress) {
            m_onProgress(DuplicateScanProgress::make(m_visited, m_candidateGroups, static_cast<int>(m_groups.size()),
                                                     complete, isCancelled));
        }
    }

    DuplicateScanReport earlyCancelledReport() {
        if (m_onProgress) m_onProgress(DuplicateScanProgress::make(m_visited, 0, 0, false, true));
        auto report = DuplicateScanReport::make(m_scope.roots, {}, m_visited, m_inaccessible, 0, 0, m_cloudOnly, true,
                                                std::chrono::system_clock::now());
        report.excludedSystemFolderCount = m_excludedSystem;
        return report;
    }

    // What one part of the walk found; parts are merged in a fixed order.
    struct WalkSink {
        std::vector<DuplicateFileSnapshot> candidates;
        std::vector<CandidatePlace> places;      // one per candidate
        std::vector<platform::UniqueFd> folders;  // the folders `places` name, held open or not
        std::string lastFolder;                   // the path of folders.back(), with its final "/"
        int inaccessible = 0;  // files without a snapshot, folders that could not be read
        int cloudOnly = 0;
        int excludedSystem = 0;  // system folders not entered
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

        // The folders are shared out one by one. The calling thread starts alone; how much the
        // walk holds is learnt as it goes, from the files found in the folders taken so far, and
        // helpers join as the estimate of what is left grows (see HelperWork).
        std::vector<WalkSink> parts(frontier.size());
        std::atomic<std::size_t> nextPart{0};
        const int visitedBefore = m_visitedSoFar.load();
        m_growWalk = [&] {
            const std::size_t taken = std::min(nextPart.load(), frontier.size());
            if (taken == 0 || taken == frontier.size()) return;
            const auto found = static_cast<std::size_t>(std::max(m_visitedSoFar.load() - visitedBefore, 0));
            const std::size_t left = frontier.size() - taken;
            m_crew.grow(std::min(m_helperWork.helpersFor(found / taken * left, 0), left));
        };
        const auto work = [&](bool callingThread) {
            for (std::size_t i = nextPart.fetch_add(1); i < frontier.size(); i = nextPart.fetch_add(1)) {
                parts[i].onCallingThread = callingThread;
                if (!cancelled()) walkSubtree(frontier[i], WalkDepth::Whole, parts[i], nullptr);
                if (callingThread) m_growWalk();
            }
        };
        m_crew.start([&] { work(false); }, 0);
        work(true);
        m_crew.finish();
        m_growWalk = nullptr;
        std::size_t total = m_candidates.size() + own.candidates.size();
        for (const WalkSink& part : parts) total += part.candidates.size();
        m_candidates.reserve(total);
        m_places.reserve(total);
        mergeSink(std::move(own));
        for (WalkSink& part : parts) mergeSink(std::move(part));
        m_visited = m_visitedSoFar.load();
    }

    void mergeSink(WalkSink&& sink) {
        if (m_candidates.empty() && m_candidates.capacity() < sink.candidates.size()) {
            m_candidates = std::move(sink.candidates);
        } else {
            m_candidates.insert(m_candidates.end(), std::make_move_iterator(sink.candidates.begin()),
                                std::make_move_iterator(sink.candidates.end()));
        }
        const auto firstFolder = static_cast<std::int32_t>(m_folders.size());
        for (CandidatePlace place : sink.places) {
            if (place.folder >= 0) place.folder += firstFolder;
            m_places.push_back(place);
        }
        m_folders.insert(m_folders.end(), std::make_move_iterator(sink.folders.begin()),
                         std::make_move_iterator(sink.folders.end()));
        m_inaccessible += sink.inaccessible;
        m_cloudOnly += sink.cloudOnly;
        m_excludedSystem += sink.excludedSystem;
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
                    if (DuplicateScanScope::isSystemDirectory(entry.path)) ++sink.excludedSystem;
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
            sink.places.push_back(placeFound(entry, sink));
            const int visited = ++m_visitedSoFar;
            // Progress comes from the calling thread only, once per 64 candidates collected.
            if (sink.onCallingThread && visited / 64 > m_reportedBlocks) {
                m_reportedBlocks = visited / 64;
                m_visited = visited;
                report(false, false);
                if (m_growWalk) m_growWalk();
            }
            return platform::TreeWalker::Visit::SkipDescendants;
        };
        const auto status = platform::TreeWalker::walk(path, walkOptions, visit,
                                                       [&](const platform::TreeWalker::Failure&) { ++errors; });
        sink.inaccessible += errors;
        return status.ok() || (identity && status.error().code == EXDEV);
    }

    // The place of a file the walk has just found: its folder is the last one of the sink unless
    // the walk has moved to another, which the sink then holds open while the limit allows.
    CandidatePlace placeFound(const platform::TreeWalker::Entry& entry, WalkSink& sink) {
        const std::size_t nameOffset = entry.path.size() - entry.name.size();
        const std::string_view folder(entry.path.data(), nameOffset);
        if (sink.folders.empty() || folder != sink.lastFolder) {
            sink.lastFolder.assign(folder);
            platform::UniqueFd held;
            if (entry.parentFd >= 0 && m_heldFolders.fetch_add(1) < m_folderLimit) {
                if (auto copy = platform::duplicateHandle(entry.parentFd)) held = std::move(copy).value();
            }
            sink.folders.push_back(std::move(held));
        }
        return CandidatePlace{static_cast<std::int32_t>(sink.folders.size() - 1), static_cast<std::uint32_t>(nameOffset)};
    }

    // Where a reading finds candidate `index`: in its folder held open, else by its path.
    [[nodiscard]] FileJob fileJob(std::size_t index) const {
        const DuplicateFileSnapshot& snapshot = m_candidates[index];
        const CandidatePlace& place = m_places[index];
        const int folderFd = place.folder >= 0 ? m_folders[static_cast<std::size_t>(place.folder)].get() : -1;
        if (folderFd < 0) return FileJob{&snapshot, {}};
        return FileJob{&snapshot, {folderFd, std::string_view(snapshot.path).substr(place.nameOffset)}};
    }

    // Counts a reading's outcome; true for evidence.
    bool tally(const Reading& reading) {
        switch (reading.outcome) {
        case DetectorAttempt::Outcome::Evidence: {
            m_bytesRead = platform::saturatingAdd(m_bytesRead, reading.bytesRead);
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

    // Stage 2: files sharing a size are fingerprinted and grouped by fingerprint within their
    // size (a file read whole by its fingerprint by its content digest, which groups the files of
    // one size alike). Larger sizes go first so the longest reads start early; files of one size
    // in the order the walk found them.
    void fingerprint() {
        m_bySize.resize(m_candidates.size());
        for (std::size_t i = 0; i < m_bySize.size(); ++i) m_bySize[i] = i;
        std::sort(m_bySize.begin(), m_bySize.end(), [&](std::size_t a, std::size_t b) {
            const std::int64_t sizeA = m_candidates[a].byteCount;
            const std::int64_t sizeB = m_candidates[b].byteCount;
            return sizeA != sizeB ? sizeA > sizeB : a < b;
        });
        // Runs of one size with two or more files: [begin, end) in m_bySize. A run of up to
        // m_filesComparedBySize files is one job, whose files are compared with each other; the
        // files of a longer run are fingerprinted one job each.
        std::vector<std::pair<std::size_t, std::size_t>> sizeGroups;
        std::vector<MemberJob> jobs;
        std::vector<std::size_t> jobSizes;
        std::size_t filesToRead = 0;
        std::int64_t bytesToRead = 0;  // at most: the fingerprints, and the contents of files compared side by side
        for (std::size_t begin = 0; begin < m_bySize.size();) {
            const std::int64_t size = m_candidates[m_bySize[begin]].byteCount;
            std::size_t end = begin + 1;
            while (end < m_bySize.size() && m_candidates[m_bySize[end]].byteCount == size) ++end;
            if (size >= 1 && end - begin >= 2) {
                sizeGroups.emplace_back(begin, end);
                const std::size_t step = end - begin <= m_filesComparedBySize ? end - begin : 1;
                for (std::size_t first = begin; first < end; first += step) {
                    jobs.push_back(MemberJob{this, first, first + step});
                    jobSizes.push_back(step);
                }
                filesToRead += end - begin;
                const std::int64_t perFile = step > 1 ? size : std::min(size, DuplicateDetector::kWholeFingerprintBytes);
                for (std::size_t i = begin; i < end; ++i) bytesToRead = platform::saturatingAdd(bytesToRead, perFile);
            }
            begin = end;
        }
        const std::size_t jobCount = jobs.size();
        const auto readFingerprints = [](const MemberJob& job) { return job.run->readSizeRun(job.begin, job.end); };
        DetectorReadPool<MemberJob, Readings> pool(std::move(jobs), readFingerprints, m_cancellation, m_crew,
                                                   m_helperWork.helpersFor(filesToRead, bytesToRead));
        m_knownContentOf.assign(m_candidates.size(), kNoKnownContent);
        // Each fingerprint read becomes (entry of its digest, candidate), entries numbered in the
        // order their digest was first seen within its size.
        std::vector<std::pair<std::size_t, std::size_t>> sightings;
        std::size_t entries = 0;
        sightings.reserve(jobCount);
        std::size_t job = 0;
        for (const auto& [begin, end] : sizeGroups) {
            if (cancelled()) break;
            ++m_candidateGroups;
            // A table of its own for each size (clearing one grown by a large size would cost
            // its whole bucket array for every later size).
            std::unordered_map<platform::Sha256Digest, std::size_t, DigestHash> entryOfDigest;
            for (std::size_t first = begin; first < end; first += jobSizes[job++]) {
                const auto& readings = pool.wait(job);
                if (!readings) continue;
                for (std::size_t i = first; i < first + jobSizes[job]; ++i) {
                    const std::size_t index = m_bySize[i];
                    const auto& reading = (*readings)[i - first];
                    if (!reading || !tally(*reading)) continue;
                    if (reading->hasContent) {
                        m_knownContentOf[index] = static_cast<std::uint32_t>(m_knownContent.size());
                        m_knownContent.push_back(KnownContent{reading->content, reading->contentOutcome, reading->contentIsToken});
                    }
                    const auto [found, inserted] = entryOfDigest.try_emplace(reading->digest, entries);
                    if (inserted) ++entries;
                    sightings.emplace_back(found->second, index);
                }
                pool.release(job);
            }
            if (m_candidateGroups % 32 == 0) report(false, false);
        }
        if (cancelled()) return;
        // The members of each entry in the order they were read (a counting sort of the sightings).
        std::vector<std::size_t> counts(entries + 1, 0);
        for (const auto& sighting : sightings) ++counts[sighting.first + 1];
        for (std::size_t entry = 1; entry < counts.size(); ++entry) counts[entry] += counts[entry - 1];
        m_fingerprintStarts = counts;
        m_fingerprintMembers.resize(sightings.size());
        for (const auto& [entry, index] : sightings) m_fingerprintMembers[counts[entry]++] = index;
    }

    // Fingerprints the files m_bySize[begin, end) of one size; a file left unread for
    // cancellation has no reading. A single file is fingerprinted alone (the digest groups the
    // files of one size, see readGroupingFingerprint). Several are read side by side and
    // compared byte for byte instead, and the contents of equal files read in the same go
    // (DuplicateDetector::readFilesOfOneSize).
    [[nodiscard]] Readings readSizeRun(std::size_t begin, std::size_t end) const {
        if (end - begin == 1) {
            Readings readings(1);
            if (!cancelled()) {
                const FileJob file = fileJob(m_bySize[begin]);
                readings.front() = DuplicateDetector::readGroupingFingerprint(*file.snapshot, file.place);
            }
            return readings;
        }
        std::vector<DuplicateDetector::ContentFile> files;
        files.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            const FileJob file = fileJob(m_bySize[i]);
            files.push_back({file.snapshot, file.place});
        }
        return DuplicateDetector::readFilesOfOneSize(files, threadContentMemory(), m_cancellation);
    }

    // One content memory per reading thread, kept for its life.
    static DuplicateDetector::ContentMemory& threadContentMemory() {
        thread_local DuplicateDetector::ContentMemory memory;
        return memory;
    }

    // Members a content job takes at most: files up to the content memory's size are read by one
    // thread in runs of this many, so the copies after the first are compared, not hashed. The
    // larger files of one fingerprint are one job, read side by side.
    static constexpr std::size_t kMembersPerContentJob = 16;

    // Reads the members of one job; a member left unread for cancellation has no reading. A
    // member whose content its fingerprint's reading took already (with that reading's checks
    // before opening and after reading) is not read again.
    [[nodiscard]] Readings readMembers(std::size_t begin, std::size_t end) const {
        DuplicateDetector::ContentMemory& memory = threadContentMemory();
        Readings readings(end - begin);
        // The members of one entry come from one reading of their size: their contents were all
        // taken with their fingerprints, or none.
        if (end - begin >= 2 && !knownContent(m_fingerprintMembers[begin]) &&
            m_candidates[m_fingerprintMembers[begin]].byteCount > DuplicateDetector::kContentMemoryBytes) {
            if (cancelled()) return readings;
            std::vector<DuplicateDetector::ContentFile> files;
            files.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) {
                const FileJob file = fileJob(m_fingerprintMembers[i]);
                files.push_back({file.snapshot, file.place});
            }
            auto sideBySide = DuplicateDetector::readContentsSideBySide(files, memory);
            for (std::size_t i = 0; i < sideBySide.size(); ++i) readings[i] = sideBySide[i];
            return readings;
        }
        for (std::size_t i = begin; i < end; ++i) {
            if (cancelled()) break;
            const std::size_t index = m_fingerprintMembers[i];
            const FileJob file = fileJob(index);
            if (const KnownContent* known = knownContent(index)) {
                Reading reading;
                reading.outcome = known->outcome;
                if (known->outcome == DetectorAttempt::Outcome::Evidence) {
                    reading.digest = known->digest;
                    reading.digestIsToken = known->isToken;
                    reading.bytesRead = file.snapshot->byteCount;
                }
                readings[i - begin] = reading;
                continue;
            }
            readings[i - begin] = DuplicateDetector::readContent(*file.snapshot, file.place, memory);
        }
        return readings;
    }

    // Stage 3: files sharing a fingerprint are hashed whole, or compared whole with each other
    // where they were read side by side; equal digests, or equal tokens of one reading (their
    // bytes were compared equal, so no digest was taken), make a group unless every other copy
    // shares storage with the kept one. A group of equal tokens has no content hash.
    void confirm() {
        std::vector<std::pair<std::size_t, std::size_t>> entries;  // [begin, end) in m_fingerprintMembers
        std::vector<MemberJob> jobs;
        std::vector<std::size_t> jobSizes;
        std::size_t filesToRead = 0;  // members whose content their fingerprint's reading did not take
        std::int64_t bytesToRead = 0;
        for (std::size_t entry = 0; entry + 1 < m_fingerprintStarts.size(); ++entry) {
            const std::size_t begin = m_fingerprintStarts[entry];
            const std::size_t end = m_fingerprintStarts[entry + 1];
            if (end - begin < 2) continue;
            entries.emplace_back(begin, end);
            for (std::size_t i = begin; i < end; ++i) {
                const std::size_t index = m_fingerprintMembers[i];
                if (knownContent(index) != nullptr) continue;
                ++filesToRead;
                bytesToRead = platform::saturatingAdd(bytesToRead, m_candidates[index].byteCount);
            }
            const bool remembered =
                m_candidates[m_fingerprintMembers[begin]].byteCount <= DuplicateDetector::kContentMemoryBytes;
            const std::size_t step = remembered ? kMembersPerContentJob : end - begin;
            for (std::size_t first = begin; first < end; first += step) {
                const std::size_t last = std::min(end, first + step);
                jobs.push_back(MemberJob{this, first, last});
                jobSizes.push_back(last - first);
            }
        }
        const auto readContents = [](const MemberJob& job) { return job.run->readMembers(job.begin, job.end); };
        DetectorReadPool<MemberJob, Readings> pool(std::move(jobs), readContents, m_cancellation, m_crew,
                                                   m_helperWork.helpersFor(filesToRead, bytesToRead));
        std::size_t job = 0;
        int processed = 0;
        // (token or digest, the members), in the order first seen.
        std::vector<std::pair<std::pair<bool, platform::Sha256Digest>, std::vector<std::size_t>>> byDigest;
        for (const auto& [begin, end] : entries) {
            if (cancelled()) return;
            byDigest.clear();
            for (std::size_t first = begin; first < end; first += jobSizes[job++]) {
                const auto& readings = pool.wait(job);
                if (!readings) continue;
                for (std::size_t i = first; i < first + jobSizes[job]; ++i) {
                    const auto& reading = (*readings)[i - first];
                    if (!reading || !tally(*reading)) continue;
                    const std::size_t index = m_fingerprintMembers[i];
                    const std::pair key{reading->digestIsToken, reading->digest};
                    const auto same = std::find_if(byDigest.begin(), byDigest.end(),
                                                   [&](const auto& entry) { return entry.first == key; });
                    if (same != byDigest.end()) {
                        same->second.push_back(index);
                    } else {
                        byDigest.emplace_back(key, std::vector<std::size_t>{index});
                    }
                }
                pool.release(job);
            }
            for (auto& [key, indices] : byDigest) {
                if (indices.size() >= 2) makeGroup(key.first ? std::string() : DuplicateDetector::hexDigest(key.second), indices);
            }
            ++processed;
            if (processed % 32 == 0) report(false, cancelled());
        }
    }

    // `digest` empty: the members' bytes were compared equal, and the group has no content hash.
    void makeGroup(const std::string& digest, const std::vector<std::size_t>& indices) {
        std::vector<DuplicateFileMember> members;
        members.reserve(indices.size());
        for (std::size_t index : indices) {
            const DuplicateFileSnapshot& snapshot = m_candidates[index];
            const DuplicateFileMember::TimePoint modified{std::chrono::duration_cast<DuplicateFileMember::TimePoint::duration>(
                std::chrono::nanoseconds(snapshot.modificationTimeNanoseconds))};
            members.push_back(DuplicateFileMember::make(snapshot.path, snapshot.byteCount, modified, snapshot.identity,
                                                        scan::APFSStorageEvidence::read(snapshot.path, m_files),
                                                        snapshot.bornAtNanoseconds));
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
    int m_folderLimit;
    std::size_t m_filesComparedBySize;
    HelperWork m_helperWork;

    std::vector<DuplicateFileSnapshot> m_candidates;
    std::vector<std::size_t> m_bySize;  // candidate indices, larger sizes first, then in walk order
    std::vector<CandidatePlace> m_places;      // one per candidate
    std::vector<platform::UniqueFd> m_folders;  // folders of candidates, held open until the scan ends
    std::atomic<int> m_heldFolders{0};         // folders the walk tried to hold open
    // Candidate indices per fingerprint digest, digests first seen first: entry e holds
    // m_fingerprintMembers[m_fingerprintStarts[e] .. m_fingerprintStarts[e + 1]).
    std::vector<std::size_t> m_fingerprintStarts;
    std::vector<std::size_t> m_fingerprintMembers;
    // Per candidate: the content its fingerprint's reading took, if any.
    struct KnownContent {
        platform::Sha256Digest digest;
        DetectorAttempt::Outcome outcome;
        bool isToken;  // the files compared equal in one reading share it (see DigestReading)
    };
    // Per candidate, the index of its entry in m_knownContent (kNoKnownContent: none): most
    // candidates have none, and a table of indices costs a tenth of one entry per candidate.
    static constexpr std::uint32_t kNoKnownContent = 0xffffffff;
    std::vector<std::uint32_t> m_knownContentOf;
    std::vector<KnownContent> m_knownContent;

    [[nodiscard]] const KnownContent* knownContent(std::size_t index) const {
        const std::uint32_t entry = m_knownContentOf[index];
        return entry == kNoKnownContent ? nullptr : &m_knownContent[entry];
    }
    std::vector<DuplicateGroup> m_groups;
    int m_visited = 0;
    std::atomic<int> m_visitedSoFar{0};  // candidates collected by all walking threads
    int m_reportedBlocks = 0;            // multiples of 64 candidates reported so far
    int m_inaccessible = 0;
    int m_cloudOnly = 0;
    int m_excludedSystem = 0;
    int m_changed = 0;
    std::int64_t m_bytesRead = 0;
    int m_candidateGroups = 0;
    // While the walk below the top folders runs: lets more helpers join it as the work seen grows.
    std::function<void()> m_growWalk;
    // Last: its helpers are joined before anything they read goes.
    DetectorCrew m_crew;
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
