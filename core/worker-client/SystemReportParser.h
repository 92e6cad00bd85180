#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/worker-client/AnalysisReport.h"
#include "core/system-report/SystemReport.h"
#include "platform/Result.h"

namespace sorvi::workerclient {

// Readers of the report records' JSON forms. Keys match exactly (snake_case, no
// conversion); unknown keys are ignored; a missing key or null means absent (an empty list
// for the list fields). A value of the wrong kind fails the whole record: integers must be
// whole JSON numbers that fit in 64 bits, texts JSON strings, flags true or false; numbers
// written as strings are refused. Stateless and thread-safe.
namespace SystemReportParser {

// One JSON document holding a system report. Besides the general rules: "network" may hold
// one object instead of a list, and an unreadable "network" is simply absent; "batteries"
// falls back to a single "battery" object and, when neither reads, to an empty list.
[[nodiscard]] platform::Result<status::SystemReport> parseStatus(std::string_view text);

// One JSON document holding an analysis report.
[[nodiscard]] platform::Result<AnalysisReport> parseAnalysis(std::string_view text);

// The same decoders for an already parsed JSON value (it must be an object).
[[nodiscard]] platform::Result<status::SystemReport> decodeStatus(const nlohmann::json& value);
[[nodiscard]] platform::Result<AnalysisReport> decodeAnalysis(const nlohmann::json& value);

}  // namespace SystemReportParser

}  // namespace sorvi::workerclient
