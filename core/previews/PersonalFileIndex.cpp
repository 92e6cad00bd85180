#include "core/previews/PersonalFileIndex.h"

#include <sched.h>

#include <limits>
#include <map>
#include <thread>

#include "core/previews/CategoryCleanupClassifier.h"
#include "core/previews/CategoryTreeWalker.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/ScanProgress.h"
#include "platform/Paths.h"

namespace sorvi::previews {
namespace {

using Visit = CategoryTreeWalker::Visit;
using Slot = std::optional<std::pair<CategoryCleanupKind, CategoryCleanupEntry>>;

struct IndexState {
    std::map<CategoryCleanupKind, std::map<std::string, CategoryCleanupEntry>> byKind;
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

void flush(std::vector<PersonalFileCandidate>& buffer, const CategorySource& source, unsigned workers,
           IndexState& state) {
    std::vector<Slot> results = PersonalFileIndex::classifyBatch(buffer, source, workers);
    for (Slot& slot : results) {
        if (!slot) continue;
        auto& entries = state.byKind[slot->first];
        const std::int64_t bytes = slot->second.byteCount;
        // The first entry found for a path wins.
        if (entries.try_emplace(slot->second.path, std::move(slot->second)).second) {
            ++state.discovered;
            std::int64_t sum = 0;
            if (!__builtin_add_overflow(state.discoveredBytes, bytes, &sum)) state.discoveredBytes = sum;
        }
    }
    buffer.clear();
}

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
    const CategoryCleanupKind kind = CategoryCleanupClassifier::classifyFile(candidate.path, std::nullopt, true);
    if (!isPersonalFileKind(kind)) return std::nullopt;
    CategoryFileAccounting accounting = CategoryFileRules::fileAccounting(candidate.path, candidate.values, kind);
    auto entry = CategoryFileRules::fileEntry(candidate.path, candidate.values, source, std::move(accounting));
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
    std::vector<PersonalFileCandidate> buffer;
    buffer.reserve(batchSize);
    bool stopped = false;

    for (const CategorySource& source : personalSources(layout)) {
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
                if (!scan::ScanPathGuard::isTrashAllowed(entry.path, standardizedHome) ||
                    CategoryFileRules::isApplicationPath(entry.path) || CategoryFileRules::isInsidePackage(entry.path)) {
                    return Visit::SkipDescendants;
                }
                buffer.push_back(PersonalFileCandidate{entry.path, entry.stat});
                if (buffer.size() >= batchSize) {
                    flush(buffer, source, workers, state);
                    report(onProgress, state, false, false);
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
            buffer.clear();
            break;
        }
        flush(buffer, source, workers, state);
        report(onProgress, state, false, false);
    }

    ClassifiedFileIndex result;
    for (CategoryCleanupKind kind : personalFileKinds) {
        std::vector<CategoryCleanupEntry> entries;
        for (auto& [path, entry] : state.byKind[kind]) entries.push_back(std::move(entry));
        CategoryFileRules::sortEntries(entries);
        result.summaries.push_back(CategoryFileRules::summary(kind, std::move(entries), state.inaccessible, true));
    }
    const bool wasCancelled = scan::isCancelled(cancellation);
    report(onProgress, state, !wasCancelled, wasCancelled);
    return result;
}

}  // namespace sorvi::previews
