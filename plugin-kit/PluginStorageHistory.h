#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/system-status/StorageHistory.h"
#include "plugin-kit/PluginResult.h"

namespace sorvi::pluginkit {

using status::StorageHistorySnapshot;

// The application's storage snapshots: the snapshot file of this user and the measuring of the
// home folder's common locations. Every call is synchronous and safe from any thread; capture()
// and the file calls block, so they are made off the main thread (clear() is short enough for
// it).
//
// Writes are serialised: two appends never lose each other's snapshot. Clearing is final: an
// append that carries a generation read before the latest clear() writes nothing, so a
// recording that was in flight never brings the file back. Deleting the feature's data clears
// too, and tells a failure.
class PluginStorageHistory {
public:
    virtual ~PluginStorageHistory() = default;

    // Where the snapshots are kept.
    [[nodiscard]] virtual std::string fileLocation() const = 0;
    // The stored snapshots, oldest first; empty when the file is missing or cannot be read.
    [[nodiscard]] virtual std::vector<StorageHistorySnapshot> load() = 0;
    // Grows with every clear(); read it before capturing.
    [[nodiscard]] virtual std::uint64_t generation() const = 0;
    // The places capture() measures, with what each holds where its folder's name says little.
    // Lexical: nothing is measured.
    [[nodiscard]] virtual std::vector<status::StorageHistoryPlace> places() const = 0;
    // Measures the tracked locations and the volume now; the snapshot is dated `now`. Slow.
    [[nodiscard]] virtual PluginResult<StorageHistorySnapshot> capture(std::chrono::system_clock::time_point now) = 0;
    // Adds the snapshot when the history was not cleared since `generation`
    // (true), writes nothing otherwise (false). A file that cannot be read is never replaced.
    [[nodiscard]] virtual PluginResult<bool> append(const StorageHistorySnapshot& snapshot, std::uint64_t generation) = 0;
    // Removes the file; no file is nothing to do.
    [[nodiscard]] virtual PluginStatus clear() = 0;
};

}  // namespace sorvi::pluginkit
