#pragma once

#include <optional>
#include <string_view>

#include "core/worker-client/AnalysisIndexStore.h"
#include "core/worker-client/AnalysisReport.h"

// The application's own analysis of a folder, for when the worker's streaming job is not used:
// its top-level entries with sizes, its 80 largest files and its totals. The in-process walk
// also writes a new analysis index and feeds the store's live view, so the folder browser can
// open subfolders afterwards.
namespace sorvi::workerclient::LocalAnalysis {

// Analyses `rootPath`. With `preferNativeScanner`, a one-shot worker run is tried first and its
// report returned as it is (no index, no live view); the worker counts space on disk (allocated
// blocks, each hard-linked file once). The in-process walk counts file lengths instead (st_size,
// every link of a hard-linked file), so its figures are the files' own sizes: a sparse file
// counts its whole length and a small file less than the block it occupies. A file of at least
// 1 MiB by length gets an index row. Otherwise — or when the worker gives
// nothing — the folder is walked in process: hidden entries are skipped, symbolic links are
// neither counted nor followed, the walk stays on the root's device and never descends into
// pseudo file systems (proc, sysfs, cgroup, …). When the root is `homeFolder`, its Desktop,
// Documents, Downloads and Library/Mobile Documents are left out entirely. Never fails: places
// that cannot be read make the index partial; a missing root gives an empty report. Runs on the
// calling thread and checks no cancellation itself. The report keeps `rootPath` as given.
[[nodiscard]] AnalysisReport snapshot(std::string_view rootPath, bool preferNativeScanner, AnalysisIndexStore& store,
                                      std::string_view homeFolder);

// What the store already knows about `rootPath` (index file or live view), without age limit.
[[nodiscard]] std::optional<AnalysisReport> cachedSnapshot(std::string_view rootPath, const AnalysisIndexStore& store);

}  // namespace sorvi::workerclient::LocalAnalysis
