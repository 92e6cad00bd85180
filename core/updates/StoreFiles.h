#pragma once

// The store's own files: the receipt of a release, the pretty manifest it writes, ISO 8601
// times and the copy that checks a program's digest while it copies. Internal to the module.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/updates/AgentToolsManifest.h"
#include "platform/Result.h"

namespace sorvi::updates {

struct StoreReceipt {
    std::int64_t schemaVersion = 1;
    std::string owner = "com.halvotek.sorvi.agent-tools";
    std::string releaseIdentifier;
    AgentToolsManifest manifest;
    std::chrono::sys_seconds installedAt{};

    [[nodiscard]] static platform::Result<StoreReceipt> fromJsonText(std::string_view text);
    [[nodiscard]] std::string toJsonText() const;
};

[[nodiscard]] std::string prettyManifestJson(const AgentToolsManifest& manifest);

// "2026-12-14T00:31:05Z"
[[nodiscard]] std::string formatIso8601(std::chrono::sys_seconds time);
[[nodiscard]] std::optional<std::chrono::sys_seconds> parseIso8601(std::string_view text);

// Copies the regular file `source` to the new file `destination` (which must not exist),
// computing its SHA-256 on the way; with an expected digest (any letter case) a mismatch
// removes the copy and fails with the store's invalidArtifact("binary digest mismatch").
[[nodiscard]] platform::Status copyFileCheckingDigest(const std::string& source, const std::string& destination,
                                                      const std::optional<std::string>& expectedSha256);

}  // namespace sorvi::updates
