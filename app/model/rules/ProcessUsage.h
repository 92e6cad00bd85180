#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/system-report/SystemReport.h"

namespace sorvi::appmodel {

using ProcessInfo = status::SystemReport::ProcessInfo;

// The busiest processes: the `limit` leaders by CPU followed by the `limit` leaders by memory
// that are not listed yet (a row's key is its pid, else its name, else nothing). A list of at
// most `limit` rows is returned unchanged. Both sorts are stable; a missing value counts as 0.
[[nodiscard]] std::vector<ProcessInfo> topProcessUsage(const std::vector<ProcessInfo>& rows, std::size_t limit);

// A copy of the report without the rows of `pid` in its top processes; everything else kept.
[[nodiscard]] status::SystemReport removingProcess(const status::SystemReport& report, std::int64_t pid);

// The disk the model reads free space from: the first one not marked external, else the first.
[[nodiscard]] const status::SystemReport::Disk* firstInternalDisk(const status::SystemReport& report);

}  // namespace sorvi::appmodel
