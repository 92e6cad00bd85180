#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "worker/src/lib/DirectoryReader.h"

namespace sorvi::worker {

class EventWriter;
class WalkProgressState;
struct WorkerFlags;

struct PurgeCandidate {
    std::string name;       // the rule that matched: the folder name or ".idea/system"
    std::string directory;  // full path bytes (valid UTF-8: other paths are never offered)
    // The folder's own walked record as the search read it (no-follow); 0 and 0: unknown.
    WalkedAs walkedAs{};
};

struct PurgeObjectEvidence {
    std::string path;
    WalkedAs walkedAs{};
    std::uint64_t hardLinkCount = 0;
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0;
};

struct PurgeEntry {
    std::string name;
    std::string path;
    std::int64_t byteCount = 0;
    std::uint64_t fileCount = 0;
    std::uint64_t directoryCount = 0;
    std::uint8_t evidenceVersion = 0;
    std::vector<PurgeObjectEvidence> objects;
    bool truncated = false;
    std::uint64_t inaccessible = 0;
    // The folder's own walked record (device, inode, mount) as the walk that measured it read
    // it: the folder the search found, and the sizing walked that very folder. 0 and 0 when
    // unknown (the sizing opened another folder under its name, or none): nothing of the entry
    // is then removable.
    WalkedAs walkedAs{};
};

struct PurgeSnapshot {
    std::string rootPath;
    std::vector<PurgeEntry> entries;
    std::uint64_t inaccessible = 0;
};

struct CandidateScan {
    std::vector<PurgeCandidate> candidates;  // discovery order
    std::uint64_t inaccessible = 0;
};

// Whether a folder name is one of the regenerable-folder names (exact, case-sensitive).
[[nodiscard]] bool isPurgeCandidateName(std::string_view name);

// Depth-first scan for regenerable folders below `root`, on the calling thread. Candidates
// are not entered, hidden folders are not entered (but may be candidates), nothing deeper
// than `maxDepth` is examined, and the walk stays on the root's device. Writes throttled
// progress (directories read). Stops at the next entry once either flag is set.
[[nodiscard]] CandidateScan findPurgeCandidates(const std::string& root, std::uint64_t maxDepth, const WorkerFlags& flags,
                                                EventWriter& writer, WalkProgressState& progress);

// Entries without sizes or evidence, ordered by path bytes.
[[nodiscard]] std::vector<PurgeEntry> purgeFastEntries(const std::vector<PurgeCandidate>& candidates);

// Sizes one candidate with the identity of every regular file below it (at most 50,000
// items; `fileBudget` is shared by every candidate of the request and never drops below 0).
// Runs on a scan thread; reads only the flags and the budget of shared state.
[[nodiscard]] PurgeEntry sizePurgeCandidate(const PurgeCandidate& candidate, const WorkerFlags& flags,
                                            std::atomic<std::int64_t>& fileBudget);

struct SizedCandidates {
    std::vector<PurgeEntry> entries;   // candidate order, without those lost with a thread
    std::uint64_t lostCandidates = 0;  // candidates whose scan thread failed
};

// Sizes the candidates on min(processors, n, 8) scan threads, which take them one at a time;
// the candidates are cut into as many consecutive chunks. A failure while sizing a candidate
// loses its whole chunk, which is counted, never retried. `sizeOne` is the per-candidate work
// (sizePurgeCandidate in the worker; tests inject failures).
using CandidateSizer = std::function<PurgeEntry(const PurgeCandidate&, std::atomic<std::int64_t>&)>;
[[nodiscard]] SizedCandidates summarizePurgeCandidates(const std::vector<PurgeCandidate>& candidates,
                                                       const CandidateSizer& sizeOne, unsigned processors);

// Larger byte count first, equal counts by path bytes. Stable.
void sortPurgeEntriesBySize(std::vector<PurgeEntry>& entries);

// {"entries":[…],"inaccessible_item_count":N,"root_path":…}, members in byte order.
[[nodiscard]] std::string purgePayload(const PurgeSnapshot& snapshot);
// The same text appended to `out` (for a writer that builds its line in place).
void appendPurgePayload(std::string& out, const PurgeSnapshot& snapshot);

// The same payload text, appended to `out` in report order while helper threads (up to
// min(processors, 8) threads, the calling one among them) render the entries ahead of it, each
// entry's objects released once rendered. `between` is called after each entry (to write out
// what `out` holds): the line leaves while the rest is still being rendered. Once `between`
// returns false the payload stops there, unfinished. A failure to render (memory) is thrown
// here, as a rendering on one thread would.
void appendPurgePayloadRendering(std::string& out, PurgeSnapshot& snapshot, unsigned processors,
                                 const std::function<bool()>& between);

}  // namespace sorvi::worker
