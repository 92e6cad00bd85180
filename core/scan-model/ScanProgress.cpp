/*
 * Provides the two ways to build a progress value: one that corrects negative counters and one
 * that keeps them.
 */
#include "core/scan-model/ScanProgress.h"

#include <algorithm>

namespace sorvi::scan {

// Each counter is clamped by itself; scanned may still exceed discovered. The type is named in
// std::max because a 64-bit counter and the int 0 would not deduce to one type.
ScanProgress::ScanProgress(std::int64_t scannedItems, std::int64_t discoveredItems, std::int64_t scannedBytes,
                           std::int64_t discoveredBytes, bool isComplete, bool isCancelled)
    : m_scannedItems(std::max<std::int64_t>(scannedItems, 0)),
      m_discoveredItems(std::max<std::int64_t>(discoveredItems, 0)),
      m_scannedBytes(std::max<std::int64_t>(scannedBytes, 0)),
      m_discoveredBytes(std::max<std::int64_t>(discoveredBytes, 0)),
      m_isComplete(isComplete),
      m_isCancelled(isCancelled) {}

ScanProgress ScanProgress::fromStored(std::int64_t scannedItems, std::int64_t discoveredItems,
                                      std::int64_t scannedBytes, std::int64_t discoveredBytes, bool isComplete,
                                      bool isCancelled) {
    // Starts idle and sets the members directly, bypassing the clamp: -1 stays -1.
    ScanProgress p;
    p.m_scannedItems = scannedItems;
    p.m_discoveredItems = discoveredItems;
    p.m_scannedBytes = scannedBytes;
    p.m_discoveredBytes = discoveredBytes;
    p.m_isComplete = isComplete;
    p.m_isCancelled = isCancelled;
    return p;
}

}  // namespace sorvi::scan
