#include "core/previews/PersonalFileIndex.h"

#include <sched.h>

#include <array>
#include <cerrno>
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
#include "platform/MemoryPrefault.h"
#include "platform/Paths.h"
#include "platform/RegularFileExaminer.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {
namespace {

using Visit = CategoryTreeWalker::Visit;
using Slot = std::optional<std::pair<CategoryCleanupKind, CategoryCleanupEntry>>;

// A file the pool classified and its row, made on the pool thread: a walked file read through
// its folder gets a compact row (its path, bytes, time and the figures of its accounting
// object); one read by its path the row holding its object.
struct ClassifiedFile {
    CategoryCleanupKind kind;
    CategoryCleanupEntry row;
};

// The rows of one kind in the order they were classified, each path once, in blocks of their
// own: a block never grows past its first capacity, so each row stays where it was put (the set
// holds views of their paths) until the kind is put in order, and a block, released once its
// rows are moved out, frees whole pages rather than holes between other kinds' rows.
struct KindEntries {
    static constexpr std::size_t blockRows = 4096;

    std::vector<std::vector<CategoryCleanupEntry>> blocks;
    std::size_t count = 0;
    std::unordered_set<std::string_view> paths;

    // The part of a block about to be filled is backed in one call (a page fault costs far more
    // than its share of it), a chunk's worth at a time so a kind's last block holds no unused pages.
    static constexpr std::size_t backedRows = 256;

    CategoryCleanupEntry& add(CategoryCleanupEntry row) {
        if (blocks.empty() || blocks.back().size() == blockRows) blocks.emplace_back().reserve(blockRows);
        std::vector<CategoryCleanupEntry>& block = blocks.back();
        if (block.size() % backedRows == 0) {
            platform::prefaultForWriting(block.data() + block.size(), backedRows * sizeof(CategoryCleanupEntry));
        }
        ++count;
        return block.emplace_back(std::move(row));
    }
    [[nodiscard]] CategoryCleanupEntry& at(std::size_t i) { return blocks[i / blockRows][i % blockRows]; }
};

struct IndexState {
    std::map<CategoryCleanupKind, KindEntries> byKind;
    // Whether one source lies within another, so a path can be found twice. One walk finds
    // each path once, so sources side by side need no set of paths.
    bool sourcesNest = true;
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

void mergeClassified(std::vector<ClassifiedFile>& results, IndexState& state) {
    for (ClassifiedFile& file : results) {
        KindEntries& kind = state.byKind[file.kind];
        // The first entry found for a path wins.
        if (state.sourcesNest && kind.paths.contains(file.row.path)) continue;
        ++state.discovered;
        state.discoveredBytes = platform::saturatingAdd(state.discoveredBytes, file.row.byteCount);
        CategoryCleanupEntry& kept = kind.add(std::move(file.row));
        if (state.sourcesNest) kind.paths.insert(kept.path);
    }
    std::vector<ClassifiedFile>().swap(results);
}

// The positions of a kind's rows in the order of CategoryFileRules::sortEntries over entries
// listed by path: larger first, then by name, then by path. The rows are sorted by size alone,
// then each run of rows of one size by name, comparing names where the sort needs it (most
// through the collator's table of characters) rather than making a collation key for each row.
std::vector<std::uint32_t> largestFirst(KindEntries& found, const CaseInsensitiveNameOrder& names) {
    struct BySize {
        std::int64_t bytes;
        std::uint32_t position;
    };
    std::vector<BySize> sizes;
    sizes.reserve(found.count);
    platform::prefaultForWriting(sizes.data(), found.count * sizeof(BySize));
    for (std::size_t i = 0; i < found.count; ++i) {
        sizes.push_back(BySize{found.at(i).byteCount, static_cast<std::uint32_t>(i)});
    }
    std::sort(sizes.begin(), sizes.end(), [](const BySize& a, const BySize& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.position < b.position;
    });
    std::vector<std::uint32_t> order;
    order.reserve(found.count);
    struct ByName {
        CaseInsensitiveNameOrder::Name name;
        std::uint32_t position;
    };
    std::vector<ByName> run;
    for (std::size_t begin = 0; begin < sizes.size();) {
        std::size_t end = begin + 1;
        while (end < sizes.size() && sizes[end].bytes == sizes[begin].bytes) ++end;
        if (end - begin == 1) {
            order.push_back(sizes[begin].position);
            begin = end;
            continue;
        }
        run.clear();
        run.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            run.push_back(ByName{names.prepare(found.at(sizes[i].position).nameView()), sizes[i].position});
        }
        std::sort(run.begin(), run.end(), [&](const ByName& a, const ByName& b) {
            const int byName = names.compare(a.name, b.name);
            if (byName != 0) return byName < 0;
            return found.at(a.position).path < found.at(b.position).path;
        });
        for (const ByName& entry : run) order.push_back(entry.position);
        begin = end;
    }
    return order;
}

// Puts a kind's rows in the order given (order[i]: the position of the row that goes to i),
// moving them within their blocks one cycle of the permutation at a time.
void arrange(KindEntries& found, std::vector<std::uint32_t>& order) {
    constexpr std::uint32_t placed = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == placed || order[start] == start) continue;
        CategoryCleanupEntry held = std::move(found.at(start));
        std::size_t to = start;
        for (;;) {
            const std::size_t from = order[to];
            order[to] = placed;
            if (from == start) {
                found.at(to) = std::move(held);
                break;
            }
            found.at(to) = std::move(found.at(from));
            to = from;
        }
    }
}

// A kind's rows, in their blocks' order, moved into one list; each block released as soon as its
// rows are out, so the kind is held about once while its list is filled.
std::vector<CategoryCleanupEntry> takeRows(KindEntries& found) {
    std::vector<CategoryCleanupEntry> rows;
    rows.reserve(found.count);
    for (std::vector<CategoryCleanupEntry>& block : found.blocks) {
        // The part of the list this block fills is backed in one call (a page fault costs far
        // more than its share of it), a block at a time so the list grows as the blocks go.
        platform::prefaultForWriting(rows.data() + rows.size(), block.size() * sizeof(CategoryCleanupEntry));
        for (CategoryCleanupEntry& row : block) rows.push_back(std::move(row));
        std::vector<CategoryCleanupEntry>().swap(block);
    }
    found.blocks.clear();
    found.count = 0;
    return rows;
}

// A folder of a chunk: the copy of the walk's handle the files are read through, and its path.
struct ChunkFolder {
    std::shared_ptr<const platform::UniqueFd> handle;
    std::string path;
};

// A file of a chunk: its name in the chunk's name buffer, its folder in the chunk's list, and
// what the walk saw of it. The walking thread allocates nothing per file.
struct ChunkFile {
    std::uint32_t nameOffset = 0;
    std::uint32_t nameLength = 0;
    std::uint32_t folder = 0;
    bool statusDeferred = false;
    platform::TreeEntryStat values;
};

// Files of one source, classified together by one pool thread.
struct IndexChunk {
    std::vector<ChunkFolder> folders;
    std::string names;
    std::vector<ChunkFile> files;
    const CategorySource* source = nullptr;
    std::vector<ClassifiedFile> results;  // in candidate order, only the files given an entry
    std::int64_t unreadable = 0;          // files that could not be examined
    bool done = false;                    // guarded by the pool's lock
};

// What examining a walked file found: its kind and its status.
struct ExaminedFile {
    CategoryCleanupKind kind;
    platform::TreeEntryStat values;
};

using HeadBuffer = std::array<char, CategoryCleanupClassifier::contentPrefixLength>;

// The personal kind and status of one walked file, or nothing (not a personal kind, gone).
// A file with its folder's handle comes with what examining it there found (`examined`, its
// first bytes in `head`). `unreadable` is set for a file the walk listed that could then not be
// examined at all, which the walk would have counted as a failure had it examined the file itself.
std::optional<ExaminedFile> examineCandidate(const PersonalFileCandidate& candidate,
                                             const platform::Result<platform::RegularFileHead>* examined,
                                             const HeadBuffer& head, bool* unreadable) {
    // Data is always on the local disk here (no cloud placeholders on this platform), so the
    // first bytes may be read. The declared type of a file without extension is unknown.
    std::optional<std::string_view> prefix;
    std::optional<std::string> prefixByPath;
    platform::TreeEntryStat values = candidate.values;
    if (candidate.folder) {
        if (candidate.statusDeferred) {
            if (!*examined) {
                // Gone since the listing: a failure, as when the walk examines a vanished name;
                // replaced by a link or something else: not a file of the index any more.
                const int error = examined->error().code;
                if (error != ELOOP && error != EINVAL) *unreadable = true;
                return std::nullopt;
            }
            values = examined->value().status;
        }
        // Read only while the name holds the object whose figures the entry is made from.
        if (*examined && examined->value().headBytes && examined->value().status.device == values.device &&
            examined->value().status.inode == values.inode) {
            prefix = std::string_view(head.data(), *examined->value().headBytes);
        }
    } else {
        if (candidate.statusDeferred) {
            auto status = platform::lstatPath(candidate.path);
            if (!status) {
                *unreadable = true;
                return std::nullopt;
            }
            if (!status.value().isRegularFile()) return std::nullopt;
            values = status.value();
        }
        prefixByPath = CategoryCleanupClassifier::readContentPrefix(candidate.path);
        if (prefixByPath) prefix = *prefixByPath;
    }
    const CategoryCleanupKind kind = CategoryCleanupClassifier::classify(pathExtension(candidate.path), std::nullopt, prefix);
    if (!isPersonalFileKind(kind)) return std::nullopt;
    return ExaminedFile{kind, values};
}

// The same for a file examined here on its own.
std::optional<ExaminedFile> examineCandidate(const PersonalFileCandidate& candidate, bool* unreadable) {
    HeadBuffer head{};
    if (!candidate.folder) return examineCandidate(candidate, nullptr, head, unreadable);
    const auto examined =
        platform::examineRegularFileAt(candidate.folder->get(), platform::lastPathComponent(candidate.path), head);
    return examineCandidate(candidate, &examined, head, unreadable);
}

// The entry of a walked file holding its accounting object, as personalEntry hands it out; a
// file without its folder's handle is inspected by its path.
std::optional<CategoryCleanupEntry> fullEntry(const PersonalFileCandidate& candidate, const ExaminedFile& file,
                                              const CategorySource& source) {
    if (!candidate.folder) {
        return CategoryFileRules::walkedFileEntry(candidate.path, file.values, source,
                                                  CategoryFileRules::fileAccounting(candidate.path, file.values, file.kind));
    }
    return CategoryFileRules::walkedFileEntry(
        candidate.path, file.values, source,
        CategoryFileRules::walkedFileAccounting(candidate.path, file.values, file.kind));
}

// The kind and entry of one walked file, or nothing (not a personal kind, no bytes, gone).
Slot classifyCandidate(const PersonalFileCandidate& candidate, const CategorySource& source, bool* unreadable) {
    const std::optional<ExaminedFile> file = examineCandidate(candidate, unreadable);
    if (!file) return std::nullopt;
    std::optional<CategoryCleanupEntry> entry = fullEntry(candidate, *file, source);
    if (!entry) return std::nullopt;
    return std::pair{file->kind, std::move(*entry)};
}

// The index's row of one walked file, or nothing (not a personal kind, no bytes, gone), from
// what examining it found. A file read through its folder gets a compact row: the figures its
// accounting object is made from, not the object, which is made again only for rows read.
std::optional<ClassifiedFile> classifyForIndex(const PersonalFileCandidate& candidate,
                                               const std::optional<ExaminedFile>& file, const CategorySource& source) {
    if (!file) return std::nullopt;
    if (!candidate.folder) {
        std::optional<CategoryCleanupEntry> entry = fullEntry(candidate, *file, source);
        if (!entry) return std::nullopt;
        return ClassifiedFile{file->kind, std::move(*entry)};
    }
    const std::optional<CategoryWalkedRow> row = CategoryFileRules::walkedRow(file->values, file->kind);
    if (!row) return std::nullopt;
    return ClassifiedFile{file->kind, CategoryFileRules::compactEntry(candidate.path, source, *row)};
}

// Classifies a chunk's files on a pool thread, a batch at a time: the files read through their
// folders are examined together (platform::RegularFileExaminer), the others one by one.
class ChunkClassifier {
public:
    void classify(IndexChunk& chunk) {
        m_candidates.resize(platform::RegularFileExaminer::batchLimit);
        m_heads.resize(platform::RegularFileExaminer::batchLimit);
        for (std::size_t begin = 0; begin < chunk.files.size(); begin += platform::RegularFileExaminer::batchLimit) {
            const std::size_t count = std::min(platform::RegularFileExaminer::batchLimit, chunk.files.size() - begin);
            m_requests.clear();
            for (std::size_t i = 0; i < count; ++i) {
                const ChunkFile& file = chunk.files[begin + i];
                const ChunkFolder& folder = chunk.folders[file.folder];
                PersonalFileCandidate& candidate = m_candidates[i];
                candidate.path.assign(folder.path).append(1, '/').append(chunk.names, file.nameOffset, file.nameLength);
                candidate.values = file.values;
                candidate.folder = folder.handle;
                candidate.statusDeferred = file.statusDeferred;
                if (candidate.folder) {
                    m_requests.push_back(platform::RegularFileExaminer::Request{
                        candidate.folder->get(), platform::lastPathComponent(candidate.path), m_heads[i]});
                }
            }
            m_examiner.examine(m_requests, m_examined);
            std::size_t next = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const PersonalFileCandidate& candidate = m_candidates[i];
                const platform::Result<platform::RegularFileHead>* examined =
                    candidate.folder ? &m_examined[next++] : nullptr;
                bool unreadable = false;
                const std::optional<ExaminedFile> file = examineCandidate(candidate, examined, m_heads[i], &unreadable);
                if (unreadable) ++chunk.unreadable;
                std::optional<ClassifiedFile> classified = classifyForIndex(candidate, file, *chunk.source);
                if (classified) chunk.results.push_back(std::move(*classified));
            }
        }
        for (PersonalFileCandidate& candidate : m_candidates) candidate.folder.reset();
    }

private:
    platform::RegularFileExaminer m_examiner;
    std::vector<PersonalFileCandidate> m_candidates;
    std::vector<HeadBuffer> m_heads;
    std::vector<platform::RegularFileExaminer::Request> m_requests;
    std::vector<platform::Result<platform::RegularFileHead>> m_examined;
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
        ChunkClassifier classifier;
        for (;;) {
            std::shared_ptr<IndexChunk> chunk;
            {
                std::unique_lock guard(m_lock);
                m_wake.wait(guard, [&] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty()) return;
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (!scan::isCancelled(m_cancellation)) {
                chunk->results.reserve(chunk->files.size());
                platform::prefaultForWriting(chunk->results.data(), chunk->files.size() * sizeof(ClassifiedFile));
                classifier.classify(*chunk);
            }
            // The folders close as soon as their files are read.
            chunk->folders.clear();
            chunk->files.clear();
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
    bool unreadable = false;
    return classifyCandidate(candidate, source, &unreadable);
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
        return scan::ScanPathGuard::liesInTrashRoots(path, trashRoots);
    };

    state.sourcesNest = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (std::size_t j = 0; j < sources.size(); ++j) {
            if (i != j && platform::isWithin(sources[i].path, sources[j].path)) state.sourcesNest = true;
        }
    }

    IndexClassifyPool pool(workers, cancellation);
    const std::size_t maxInFlight = static_cast<std::size_t>(workers) + 2;
    const auto take = [&](IndexChunk& chunk) {
        state.inaccessible += chunk.unreadable;
        mergeClassified(chunk.results, state);
    };
    std::shared_ptr<IndexChunk> chunk;
    // The walk's handle of the chunk's last folder (whose copy the chunk holds for the pool,
    // as the walk's own closes when the walk leaves the folder).
    int folderWalkFd = -1;

    const auto submit = [&] {
        if (!chunk || chunk->files.empty()) return;
        pool.submit(std::move(chunk));
        chunk.reset();
        folderWalkFd = -1;  // a new chunk holds its own folders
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
        // Every folder the walk enters passed the name rules (a pruned one is not entered), so a
        // file breaks them only through its root's components, checked here once, or its name.
        const bool rootPruned = CategoryFileRules::isPrunedFolder(source.path);
        std::int64_t errors = 0;
        const platform::Status walked = CategoryTreeWalker::walk(
            source.path, {.skipHidden = true, .skipPackageContents = true, .deferFileStatus = true},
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
                if (rootPruned || !isTrashAllowed(entry.path) || CategoryFileRules::isPrunedFolder(entry.name)) {
                    return Visit::SkipDescendants;
                }
                const std::string_view parent =
                    std::string_view(entry.path).substr(0, entry.path.size() - entry.name.size() - 1);
                if (!chunk) {
                    chunk = std::make_shared<IndexChunk>();
                    chunk->source = &source;
                    chunk->files.reserve(kChunkFiles);
                    chunk->names.reserve(kChunkFiles * 16);
                }
                if (chunk->folders.empty() || entry.parentFd != folderWalkFd || parent != chunk->folders.back().path) {
                    std::shared_ptr<const platform::UniqueFd> handle;
                    if (entry.parentFd >= 0) {
                        if (auto copy = platform::duplicateHandle(entry.parentFd)) {
                            handle = std::make_shared<const platform::UniqueFd>(std::move(copy).value());
                        }
                    }
                    chunk->folders.push_back(ChunkFolder{std::move(handle), std::string(parent)});
                    folderWalkFd = entry.parentFd;
                }
                chunk->files.push_back(ChunkFile{static_cast<std::uint32_t>(chunk->names.size()),
                                                 static_cast<std::uint32_t>(entry.name.size()),
                                                 static_cast<std::uint32_t>(chunk->folders.size() - 1),
                                                 entry.statusDeferred, entry.stat});
                chunk->names.append(entry.name);
                if (chunk->files.size() >= kChunkFiles || chunk->folders.size() >= kChunkFolders) {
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
    while (pool.inFlight() > 0) pool.collect(true, take);
    report(onProgress, state, false, false);

    // Each kind is put in order in place, then its rows are moved into its list block by block,
    // each block released once emptied, so the index never holds a kind's rows twice. The kinds
    // are sorted one after the other on this thread: side by side, each sorting thread's keys,
    // collator and heap would come on top of every row at once (about 6 MiB for 200,000 files).
    const CaseInsensitiveNameOrder names;
    for (CategoryCleanupKind kind : personalFileKinds) {
        KindEntries& found = state.byKind[kind];
        std::unordered_set<std::string_view>().swap(found.paths);  // its keys are views of the rows' paths
        std::vector<std::uint32_t> order = largestFirst(found, names);
        arrange(found, order);
    }
    ClassifiedFileIndex result;
    result.summaries.reserve(personalFileKinds.size());
    // The sets of paths were freed in small pieces: their pages go back before
    // the lists are filled.
    platform::returnFreeHeapPages();
    for (std::size_t i = 0; i < personalFileKinds.size(); ++i) {
        std::vector<CategoryCleanupEntry> rows = takeRows(state.byKind.at(personalFileKinds[i]));
        platform::returnFreeHeapPages();
        result.summaries.push_back(
            CategoryFileRules::summary(personalFileKinds[i], std::move(rows), state.inaccessible, true));
    }
    const bool wasCancelled = scan::isCancelled(cancellation);
    report(onProgress, state, !wasCancelled, wasCancelled);
    return result;
}

}  // namespace sorvi::previews
