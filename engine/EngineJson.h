#pragma once

// JSON forms of the engine's records: keys are the field names, absent optionals are left out
// (never null), enumerations are their raw texts. Reading fails as a whole (no partial value)
// when a required key is missing or null, a value has the wrong type or range, or a raw text
// names no case; a missing or null optional is absent; unknown keys are ignored.

#include <nlohmann/json.hpp>

#include "engine/EngineCommand.h"
#include "engine/EngineEvent.h"
#include "engine/EngineResult.h"
#include "engine/SorviError.h"
#include "platform/Result.h"

namespace sorvi::engine {

[[nodiscard]] nlohmann::json toJson(const SorviError& error);
[[nodiscard]] nlohmann::json toJson(const JobID& id);  // {"rawValue": upper-case UUID}
[[nodiscard]] nlohmann::json toJson(const RequestID& id);
[[nodiscard]] nlohmann::json toJson(const SorviCapabilities& capabilities);
[[nodiscard]] nlohmann::json toJson(const SorviVersionInfo& version);
[[nodiscard]] nlohmann::json toJson(const EngineWarning& warning);
[[nodiscard]] nlohmann::json toJson(const AuthorizationRequirement& requirement);
[[nodiscard]] nlohmann::json toJson(const EngineCompletion& completion);
[[nodiscard]] nlohmann::json toJson(const SystemStatusResult& result);
[[nodiscard]] nlohmann::json toJson(const AnalysisResult& result);
[[nodiscard]] nlohmann::json toJson(const CategorySummaryResult& result);
[[nodiscard]] nlohmann::json toJson(const ScanItemResult& result);

// Specialised for every type above.
template <typename T>
[[nodiscard]] platform::Result<T> engineFromJson(const nlohmann::json& json);

}  // namespace sorvi::engine
