#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worker/src/index_db/AnalysisIndexWriter.h"
#include "worker/src/lib/ParallelWalker.h"

namespace sorvi::worker {

struct WorkerFlags;

// One entry of an analysis result. `name` and `path` are the file system's bytes; the
// payload writer turns them into text. `walkedAs` is what the walk read (no-follow) of the
// object it measured there (device, inode and mount); device and inode 0 when it read nothing.
struct ScanEntry {
    std::string name;
    std::string path;
    std::int64_t size = 0;
    bool isDirectory = false;
    WalkedAs walkedAs{};
};

struct AnalysisSnapshot {
    std::string path;
    std::vector<ScanEntry> entries;     // the folder's own entries, at most 80, largest first
    std::vector<ScanEntry> largeFiles;  // regular files anywhere below, at most 80, largest first
    std::int64_t totalSize = 0;         // allocated bytes of regular files, hard links once
    std::int64_t totalFiles = 0;
    std::uint64_t unreadable = 0;
    // The first places (at most 8) that could not be read, with errno. The wire format has
    // no member for them; they are kept for callers in process and for diagnostics.
    std::vector<UnreadablePlace> unreadablePlaces;
    bool cancelled = false;
    std::optional<std::string> walkFailure;  // a walker thread failed: the result is void
};

// Where the analysis hands its output while it runs, on the calling thread.
class AnalysisSink {
public:
    virtual ~AnalysisSink() = default;
    virtual void progress(std::uint64_t objects, std::int64_t bytes) = 0;
    // Batches of at most 256 rows: file rows during the walk (those of files of several links
    // once it has ended); after the walk, the directory rows that storeEarly did not take.
    virtual void rows(std::vector<AnalysisIndexRecord>&& batch) = 0;
    // Whether directory rows may be offered while the walk runs (an index file is open). When
    // not, they are made after the walk and handed to rows().
    [[nodiscard]] virtual bool acceptsEarlyRows() const = 0;
    // Directory rows offered while the walk runs (and, for folders that hold a file of several
    // links and so complete only once the walk has ended, before walkEnded). True when the sink
    // took the batch for good (moved out of `batch`; stored inside the index transaction, which
    // a cancelled analysis abandons); false, `batch` untouched, when the analysis must hold it
    // and hand it to rows() after the walk. Once it returned false, nothing more is offered.
    virtual bool storeEarly(std::vector<AnalysisIndexRecord>& batch) = 0;
    // The walk ended without cancellation; called before the held directory rows.
    virtual void walkEnded() = 0;
};

struct AnalysisOptions {
    std::optional<std::string> home;  // $HOME: its Desktop, Documents, Downloads and
                                      // Library/Mobile Documents are skipped when the
                                      // analysed path is exactly this text
    unsigned threads = 0;             // 0: walkerThreadCount()
};

// Walks `path` in parallel and returns its top-level entries, largest files and totals,
// handing index rows (directories below the folder, files above 1,048,575 bytes) and
// progress to `sink`. Sizes are allocated bytes; a file with several hard links counts once,
// in its link with the smallest path (the same on every run, whatever order the walk takes).
// Cancellation (either flag) is checked on every consumer call and every 256 objects; a
// cancelled analysis returns no entries and hands over no directory rows.
[[nodiscard]] AnalysisSnapshot analyzeFolder(std::string_view path, const WorkerFlags& flags, AnalysisSink& sink,
                                             const AnalysisOptions& options);

// The analysis payload, members in byte order:
// {"entries":[…],"large_files":[…],"overview":false,"path":…,"total_files":N,"total_size":N}
// with entries {"device":N,"inode":N,"is_dir":b,"mount":N,"name":…,"path":…,"size":N} (the
// walked record, appendWalkedMember, only when the walk read it).
[[nodiscard]] std::string analysisPayload(const AnalysisSnapshot& snapshot);

// The "analysis_index" event body for rows that could not go into the index file.
[[nodiscard]] std::string analysisIndexEvent(const std::vector<AnalysisIndexRecord>& rows);

// Larger size first; equal sizes by path bytes ascending. Stable.
void sortEntries(std::vector<ScanEntry>& entries);

}  // namespace sorvi::worker
