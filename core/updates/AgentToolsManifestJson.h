#pragma once

// The manifest's JSON object form, for the module's own files that embed it in larger
// documents (the release record, the store's receipt). Includes nlohmann-json: keep it out of
// widely included headers.

#include "core/updates/AgentToolsManifest.h"
#include "platform/Json.h"

namespace sorvi::updates {

[[nodiscard]] platform::Result<AgentToolsManifest> manifestFromJson(const platform::json::Json& object);
[[nodiscard]] platform::json::Json manifestToJson(const AgentToolsManifest& manifest);

}  // namespace sorvi::updates
