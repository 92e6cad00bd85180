#pragma once

#include "core/scan-model/ScanItem.h"
#include "core/scan-model/WalkStart.h"

namespace sorvi::scan {

// `item`, read of its path after a walk that began at `start` and measured `walked` there (the
// inspection of a row the walk listed), with the identity of that very object only: the one
// identitySinceWalk keeps, or none at all, and then nothing of the row can be removed (the
// removal answers it as changed since the scan). The item's other fields stay as read.
[[nodiscard]] ScanItem withIdentitySinceWalk(const ScanItem& item, WalkStart start, const WalkedObject& walked);

}  // namespace sorvi::scan
