#pragma once

#include <string>

#include "core/system-report/SystemReport.h"

namespace sorvi::status {

// A plain-text rendering of a status record for the command line, one figure per line.
// A figure the system could not read is written "unknown", never as 0.
[[nodiscard]] std::string describeReport(const status::SystemReport& report);

}  // namespace sorvi::status
