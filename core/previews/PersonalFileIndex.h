#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/CategoryFileRules.h"
#include "platform/UniqueFd.h"

namespace sorvi::scan {
class ScanCancellationToken;
class ScanProgress;
}  // namespace sorvi::scan

namespace sorvi::previews {

// The five personal kinds, in the order the index lists its summaries.
inline constexpr std::array<CategoryCleanupKind, 5> personalFileKinds{
    CategoryCleanupKind::Documents, CategoryCleanupKind::Music, CategoryCleanupKind::Videos,
    CategoryCleanupKind::Photos, CategoryCleanupKind::Other};

[[nodiscard]] bool isPersonalFileKind(CategoryCleanupKind kind) noexcept;

// One summary per personal kind.
struct ClassifiedFileIndex {
    std::vector<CategoryCleanupSummary> summaries;

    [[nodiscard]] const CategoryCleanupSummary* summary(CategoryCleanupKind kind) const;
};

// A file found by the walk, waiting to be classified.
struct PersonalFileCandidate {
    std::string path;  // standardised
    platform::TreeEntryStat values;
    // The folder holding the file, held open from the walk. With it the file is read relative
    // to that folder, only while it is still the object of `values`, and its item is made
    // from `values`; without it the file is read and inspected by its path.
    std::shared_ptr<const platform::UniqueFd> folder{};
    // The walk reported the file without examining it (`values` holds its type only): it is
    // examined once, through the handle it is read with, and its item made from that.
    bool statusDeferred = false;
};

// Walks Music, Movies, Pictures, Documents, Desktop and Downloads of a home folder once and
// files every regular file under documents, music, videos, photos or other. The walk runs on
// the caller's thread and only lists folders; examining and classifying each file (one open
// relative to its folder held open from the walk, fstat, one read, close) and making its entry
// run meanwhile on one pool of at most eight threads, sized from the processors this process
// may run on, started once per index. Results are merged in walk order, so the outcome does
// not depend on the threads; the kinds are sorted side by side at the end. The progress
// callback is only ever called on the caller's thread.
class PersonalFileIndex {
public:
    using ProgressCallback = std::function<void(const scan::ScanProgress&)>;

    static constexpr std::size_t batchSize = 1024;

    PersonalFileIndex() = delete;

    // Never fails: what it cannot read it counts in every summary's inaccessibleRootCount.
    // A cancelled call returns the summaries of the batches classified before the stop.
    [[nodiscard]] static ClassifiedFileIndex index(const platform::HomeLayout& layout,
                                                   const scan::ScanCancellationToken* cancellation,
                                                   const ProgressCallback& onProgress);

    // The personal sources of a home folder, in walk order: the places of the six user folders
    // in the layout (a folder the platform does not have gives none).
    [[nodiscard]] static std::vector<CategorySource> personalSources(const platform::HomeLayout& layout);

    // Threads used for a batch: the active processor count, at least 1, at most 8.
    [[nodiscard]] static unsigned workerCount(long activeProcessorCount) noexcept;
    // The processors this process may run on (its CPU affinity), at least 1.
    [[nodiscard]] static long activeProcessorCount() noexcept;

    // Slot i holds the kind and entry of candidate i, or nothing (not a personal kind, no bytes).
    // Uses up to `workers` threads; returns when all are done.
    [[nodiscard]] static std::vector<std::optional<std::pair<CategoryCleanupKind, CategoryCleanupEntry>>>
    classifyBatch(const std::vector<PersonalFileCandidate>& batch, const CategorySource& source, unsigned workers);

    [[nodiscard]] static std::optional<std::pair<CategoryCleanupKind, CategoryCleanupEntry>>
    personalEntry(const PersonalFileCandidate& candidate, const CategorySource& source);
};

}  // namespace sorvi::previews
