#include "core/previews/PersonalFileIndex.h"

#include <sched.h>

#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <thread>

#include "core/previews/CategoryCleanupClassifier.h"
#include "core/previews/CategoryNameOrder.h"
#include "core/previews/CategoryTreeWalker.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/ScanProgress.h"
#include "platform/Paths.h"
#include "platform/Saturating.h"

namespace sorvi::previews {
namespace {

using Visit = CategoryTreeWalker::Visit;
using Slot = std::optional<std::pair<CategoryCleanupKind, CategoryCleanupEntry>>;

// The entries of one kind in the order they were classified, each path once. They stay in
// the classified slots they were made in (see IndexState::slots) until the end, so the set
// can hold views of their paths.
struct KindEntries {
    std::vector<CategoryCleanupEntry*> entries;
    std::unordered_set<std::string_view> paths;
};

struct IndexState {
    std::map<CategoryCleanupKind, KindEntries> byKind;
    // The classified slots of every chunk taken, kept whole: moving a vector keeps its
    // elements where they are.
    std::vector<std::vector<Slot>> slots;
    std::int64_t scanned = 0;
    std::int64_t discovered = 0;
    std::int64_t discoveredBytes = 0;
    std::int64_t inaccessible = 0;
};

void report(const PersonalFileIndex::ProgressCallback& onProgress, const IndexState& state, bool complete,
            bool wasCancelled) {
    if (!onProgress) return;
    const scan::ScanProgress progress(state.scanned, state.discovered, state.discoveredBytes, state.discoveredBytes,
                                      complete, wasCancelled);
    onProgress(progress);
}

void mergeSlots(std::vector<Slot>& results, IndexState& state) {
    state.slots.push_back(std::move(results));
    for (Slot& slot : state.slots.back()) {
        if (!slot) continue;
        KindEntries& kind = state.byKind[slot->first];
        const std::int64_t bytes = slot->second.byteCount;
        // The first entry found for a path wins.
        if (kind.paths.insert(slot->second.path).second) {
            kind.entries.push_back(&slot->second);
            ++state.discovered;
            state.discoveredBytes = platform::saturatingAdd(state.discoveredBytes, bytes);
        }
    }
}

// The entries moved out in the order of CategoryFileRules::sortEntries over entries listed by
// path: larger first, then by name, then by path. One sort of light keys; each entry moves
// once.
std::vector<CategoryCleanupEntry> largestFirst(const std::vector<CategoryCleanupEntry*>& found) {
    struct Key {
        std::int64_t bytes;
        std::string name;
        CategoryCleanupEntry* entry;
    };
    std::vector<Key> keys;
    keys.reserve(found.size());
    for (CategoryCleanupEntry* entry : found) {
        keys.push_back(Key{entry->byteCount, sortKeyCaseInsensitive(entry->name), entry});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        if (const int order = a.name.compare(b.name); order != 0) return order < 0;
        return a.entry->path < b.entry->path;
    });
    std::vector<CategoryCleanupEntry> sorted;
    sorted.reserve(found.size());
    for (const Key& key : keys) sorted.push_back(std::move(*key.entry));
    return sorted;
}

// Candidates of one source, classified together by one pool thread.
struct IndexChunk {
    std::vector<PersonalFileCandidate> candidates;
    const CategorySource* source = nullptr;
    std::vector<Slot> results;
    bool done = false;  // guarded by the pool's lock
};

// The threads of one index: started once, fed chunks in walk order, joined at the end.
// Chunks are handed back to the walking thread in the order they were submitted.
class IndexClassifyPool {
public:
    IndexClassifyPool(unsigned threads, const scan::ScanCancellationToken* cancellation)
        : m_cancellation(cancellation) {
        m_threads.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { run(); });
    }
    ~IndexClassifyPool() {
        {
            std::lock_guard guard(m_lock);
            m_closing = true;
        }
        m_wake.notify_all();
        // The jthreads join here.
    }
    IndexClassifyPool(const IndexClassifyPool&) = delete;
    IndexClassifyPool& operator=(const IndexClassifyPool&) = delete;

    void submit(std::shared_ptr<IndexChunk> chunk) {
        {
            std::lock_guard guard(m_lock);
            m_queue.push_back(chunk);
            m_order.push_back(std::move(chunk));
        }
        m_wake.notify_one();
    }

    [[nodiscard]] std::size_t inFlight() {
        std::lock_guard guard(m_lock);
        return m_order.size();
    }

    // Hands the oldest submitted chunks that are finished to `take`, in order; with `wait`,
    // first waits until the oldest one is finished (or none is left).
    template <typename Take>
    void collect(bool wait, Take&& take) {
        for (bool first = true;; first = false) {
            std::shared_ptr<IndexChunk> front;
            {
                std::unique_lock guard(m_lock);
                if (wait && first) m_finished.wait(guard, [&] { return m_order.empty() || m_order.front()->done; });
                if (m_order.empty() || !m_order.front()->done) return;
                front = std::move(m_order.front());
                m_order.pop_front();
            }
            take(*front);
        }
    }

private:
    void run() {
        for (;;) {
            std::shared_ptr<IndexChunk> chunk;
            {
                std::unique_lock guard(m_lock);
                m_wake.wait(guard, [&] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty()) return;
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
            }
            chunk->results.resize(chunk->candidates.size());
            if (!scan::isCancelled(m_cancellation)) {
                for (std::size_t i = 0; i < chunk->candidates.size(); ++i) {
                    chunk->results[i] = PersonalFileIndex::personalEntry(chunk->candidates[i], *chunk->source);
                }
            }
            // The folders close as soon as their files are read.
            chunk->candidates.clear();
            {
                std::lock_guard guard(m_lock);
                chunk->done = true;
            }
            m_finished.notify_all();
        }
    }

    const scan::ScanCancellationToken* m_cancellation;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<IndexChunk>> m_queue;  // not yet started
    std::deque<std::shared_ptr<IndexChunk>> m_order;  // submitted, not yet collected
    bool m_closing = false;
    std::vector<std::jthread> m_threads;  // last: joined before the members above go
};

// Files per chunk, and folders held open per chunk: a chunk is submitted when it reaches
// either. With at most (threads + 2) chunks in flight, the index holds at most about 160
// extra descriptors.
constexpr std::size_t kChunkFiles = 256;
constexpr std::size_t kChunkFolders = 16;

}  // namespace

bool isPersonalFileKind(CategoryCleanupKind kind) noexcept {
    for (CategoryCleanupKind personal : personalFileKinds) {
        if (personal == kind) return true;
    }
    return false;
}

const CategoryCleanupSummary* ClassifiedFileIndex::summary(CategoryCleanupKind kind) const {
    for (const CategoryCleanupSummary& summary : summaries) {
        if (summary.kind == kind) return &summary;
    }
    return nullptr;
}

std::vector<CategorySource> PersonalFileIndex::personalSources(const platform::HomeLayout& layout) {
    std::vector<CategorySource> sources;
    for (const char* name : {"Music", "Movies", "Pictures", "Documents", "Desktop", "Downloads"}) {
        for (CategorySource& source :
             CategorySource::inLayout(layout, name, name, CategoryScanMode::Files, CategoryEligibility::allFiles())) {
            sources.push_back(std::move(source));
        }
    }
    return sources;
}

unsigned PersonalFileIndex::workerCount(long activeProcessorCount) noexcept {
    if (activeProcessorCount < 1) return 1;
    if (activeProcessorCount > 8) return 8;
    return static_cast<unsigned>(activeProcessorCount);
}

long PersonalFileIndex::activeProcessorCount() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<long>(hardware) : 1;
}

std::optional<std::pair<CategoryCleanupKind, CategoryCleanupEntry>>
PersonalFileIndex::personalEntry(const PersonalFileCandidate& candidate, const CategorySource& source) {
    // Data is always on the local disk here (no cloud placeholders on this platform), so the
    // first bytes may be read. The declared type of a file without extension is unknown.
    std::optional<std::string> prefix;
    if (candidate.folder) {
        prefix = platform::readRegularFileHeadAt(candidate.folder->get(), platform::lastPathComponent(candidate.path),
                                                 CategoryCleanupClassifier::contentPrefixLength, &candidate.values);
    } else {
        prefix = CategoryCleanupClassifier::readContentPrefix(candidate.path);
    }
    std::optional<std::string_view> prefixView;
    if (prefix) prefixView = *prefix;
    const CategoryCleanupKind kind = CategoryCleanupClassifier::classify(pathExtension(candidate.path), std::nullopt, prefixView);
    if (!isPersonalFileKind(kind)) return std::nullopt;
    CategoryFileAccounting accounting =
        candidate.folder ? CategoryFileRules::walkedFileAccounting(candidate.path, candidate.values, kind)
                         : CategoryFileRules::fileAccounting(candidate.path, candidate.values, kind);
    auto entry = CategoryFileRules::walkedFileEntry(candidate.path, candidate.values, source, std::move(accounting));
    if (!entry) return std::nullopt;
    return std::pair{kind, std::move(*entry)};
}

std::vector<Slot> PersonalFileIndex::classifyBatch(const std::vector<PersonalFileCandidate>& batch,
                                                   const CategorySource& source, unsigned workers) {
    std::vector<Slot> results(batch.size());
    if (batch.empty()) return results;
    workers = std::max(1u, std::min(workers, 8u));
    const std::size_t chunk = (batch.size() + workers - 1) / workers;
    const auto work = [&](unsigned w) {
        const std::size_t begin = static_cast<std::size_t>(w) * chunk;
        const std::size_t end = std::min(begin + chunk, batch.size());
        for (std::size_t i = begin; i < end; ++i) results[i] = personalEntry(batch[i], source);
    };
    {
        // Each thread writes only its own slots, so no lock is needed.
        std::vector<std::jthread> threads;
        threads.reserve(workers - 1);
        for (unsigned w = 1; w < workers; ++w) {
            if (static_cast<std::size_t>(w) * chunk >= batch.size()) break;
            threads.emplace_back(work, w);
        }
        work(0);
    }
    return results;
}

ClassifiedFileIndex PersonalFileIndex::index(const platform::HomeLayout& layout, const scan::ScanCancellationToken* cancellation,
                                             const ProgressCallback& onProgress) {
    IndexState state;
    const unsigned workers = workerCount(activeProcessorCount());
    const std::string& standardizedHome = layout.home();
    const std::vector<CategorySource> sources = personalSources(layout);
    bool stopped = false;

    // The places the index may offer for the Trash, made once. The walk's paths are
    // standardised already, so each file is compared with them as it is, instead of being
    // standardised again (and the places made again) for every file.
    const std::vector<std::string> trashRoots = scan::ScanPathGuard::allowedTrashRoots(standardizedHome);
    const auto isTrashAllowed = [&trashRoots](const std::string& path) {
        for (const std::string& root : trashRoots) {
            if (path == root || (path.size() > root.size() + 1 && path.starts_with(root) && path[root.size()] == '/')) {
                return true;
            }
        }
        return false;
    };

    IndexClassifyPool pool(workers, cancellation);
    const std::size_t maxInFlight = static_cast<std::size_t>(workers) + 2;
    const auto take = [&](IndexChunk& chunk) { mergeSlots(chunk.results, state); };
    std::shared_ptr<IndexChunk> chunk;
    std::size_t chunkFolders = 0;
    // The folder the last candidate was found in, held for the pool (a copy of the walk's own
    // handle, which closes when the walk leaves the folder).
    std::shared_ptr<const platform::UniqueFd> folder;
    int folderWalkFd = -1;
    std::string folderPath;

    const auto submit = [&] {
        if (!chunk || chunk->candidates.empty()) return;
        pool.submit(std::move(chunk));
        chunk.reset();
        chunkFolders = 0;
        folder.reset();  // a new chunk starts counting its own folders
        folderWalkFd = -1;
        if (pool.inFlight() >= maxInFlight) pool.collect(true, take);
        pool.collect(false, take);
        report(onProgress, state, false, false);
    };

    for (const CategorySource& source : sources) {
        if (stopped || scan::isCancelled(cancellation)) break;
        if (!platform::pathExistsFollowingLinks(source.path)) continue;
        const auto rootStat = platform::lstatPath(source.path);
        if (rootStat.ok() && rootStat.value().isSymbolicLink()) {
            ++state.inaccessible;
            continue;
        }
        if (!platform::isReadable(source.path)) {
            ++state.inaccessible;
            continue;
        }
        std::int64_t errors = 0;
        const platform::Status walked = CategoryTreeWalker::walk(
            source.path, {.skipHidden = true, .skipPackageContents = true},
            [&](const CategoryTreeWalker::Entry& entry) {
                if (scan::isCancelled(cancellation)) {
                    stopped = true;
                    return Visit::Stop;
                }
                ++state.scanned;
                if (entry.stat.isSymbolicLink()) return Visit::SkipDescendants;
                if (entry.stat.isDirectory()) {
                    return CategoryFileRules::isPrunedFolder(entry.path) ? Visit::SkipDescendants : Visit::Descend;
                }
                if (!entry.stat.isRegularFile()) return Visit::SkipDescendants;
                // The walk never enters a link, and the root was checked above, so the file
                // cannot leave the source; only the name rules are left to check.
                if (!isTrashAllowed(entry.path) ||
                    CategoryFileRules::isApplicationPath(entry.path) || CategoryFileRules::isInsidePackage(entry.path)) {
                    return Visit::SkipDescendants;
                }
                const std::string_view parent =
                    std::string_view(entry.path).substr(0, entry.path.size() - entry.name.size() - 1);
                if (!chunk) {
                    chunk = std::make_shared<IndexChunk>(IndexChunk{{}, &source, {}, false});
                    chunk->candidates.reserve(kChunkFiles);
                }
                if (entry.parentFd >= 0 && (entry.parentFd != folderWalkFd || parent != folderPath)) {
                    auto copy = platform::duplicateHandle(entry.parentFd);
                    folder = copy ? std::make_shared<const platform::UniqueFd>(std::move(copy).value()) : nullptr;
                    folderWalkFd = entry.parentFd;
                    folderPath.assign(parent);
                    ++chunkFolders;
                }
                chunk->candidates.push_back(PersonalFileCandidate{entry.path, entry.stat, folder});
                if (chunk->candidates.size() >= kChunkFiles || chunkFolders >= kChunkFolders) {
                    submit();
                } else if (state.scanned % 64 == 0) {
                    report(onProgress, state, false, false);
                }
                return Visit::SkipDescendants;
            },
            [&](const std::string&, int) { ++errors; });
        if (!walked.ok()) {
            ++state.inaccessible;
            continue;
        }
        state.inaccessible += errors;
        if (stopped || scan::isCancelled(cancellation)) {
            stopped = true;
            break;
        }
        submit();  // a chunk holds the files of one source
    }
    chunk.reset();
    folder.reset();
    while (pool.inFlight() > 0) pool.collect(true, take);
    report(onProgress, state, false, false);

    ClassifiedFileIndex result;
    for (CategoryCleanupKind kind : personalFileKinds) {
        KindEntries& found = state.byKind[kind];
        found.paths.clear();  // before the entries move: its keys are views of their paths
        std::vector<CategoryCleanupEntry> entries = largestFirst(found.entries);
        found.entries.clear();
        result.summaries.push_back(CategoryFileRules::summary(kind, std::move(entries), state.inaccessible, true));
    }
    const bool wasCancelled = scan::isCancelled(cancellation);
    report(onProgress, state, !wasCancelled, wasCancelled);
    return result;
}

}  // namespace sorvi::previews
