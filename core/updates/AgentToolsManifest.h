#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace sorvi::updates {

// One release of the command-line tool package. The same JSON object travels in the release
// feed, inside the package and in an installed release.
struct AgentToolsManifest {
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::string productVersion;
    std::string build;
    std::int64_t wireMajor = 1;
    std::int64_t workerProtocolMajor = 1;
    std::string teamIdentifier;
    std::optional<std::string> executableSHA256;
    std::optional<std::string> workerSHA256;

    // productVersion + "-" + build: the release's folder name in the store.
    [[nodiscard]] std::string releaseIdentifier() const { return productVersion + "-" + build; }

    // Whether this release is newer: product versions in numeric text order, then builds.
    [[nodiscard]] bool isNewer(const AgentToolsManifest& other) const;

    friend bool operator==(const AgentToolsManifest&, const AgentToolsManifest&) = default;

    // Decoding requires the six non-optional keys with their JSON types (numbers for the three
    // integers); a digest may be missing or null. Other keys are ignored; values are not judged.
    [[nodiscard]] static platform::Result<AgentToolsManifest> fromJsonText(std::string_view text);
    // The JSON object text (canonical form); absent digests are left out.
    [[nodiscard]] std::string toJsonText() const;
};

// Text order in which runs of decimal digits compare by value ("1.10" > "1.9") and other
// characters by code (letter case counts); a text that is a prefix of the other is smaller.
// Negative, zero or positive.
[[nodiscard]] int compareNumericText(std::string_view a, std::string_view b);

}  // namespace sorvi::updates
