#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace sorvi::updates {

// Why an installed release cannot be used in its present form.
struct AgentToolsInstallationDamage {
    enum class Kind : std::uint8_t {
        unsafeSymbolicLink,
        unownedRoot,
        invalidCurrentLink,
        missingCurrentTarget,
        invalidManifest,
        invalidReceipt,
        invalidReleaseLayout,
    };
    Kind kind = Kind::invalidReleaseLayout;
    std::string path;  // unsafeSymbolicLink only

    // The case name; for unsafeSymbolicLink followed by the path in quotes and parentheses.
    [[nodiscard]] std::string text() const;
    [[nodiscard]] static std::string caseName(Kind kind);

    friend bool operator==(const AgentToolsInstallationDamage& a, const AgentToolsInstallationDamage& b) {
        return a.kind == b.kind && (a.kind != Kind::unsafeSymbolicLink || a.path == b.path);
    }
};

// The versioned store's errors. They travel as platform::Error (code 0, the case in the
// operation, the payload in the path, the description as the message) so that the store's
// own file-system errors and these share one result type; from() reads them back.
struct AgentToolsStoreError {
    enum class Kind : std::uint8_t {
        unsafeSymbolicLink,
        invalidArtifact,
        releaseConflict,
        damagedInstallation,
        pathLinkConflict,
        unexpectedManagedContent,
        filesystemOperation,
        unownedRoot,
        invalidManifest,
    };
    Kind kind = Kind::filesystemOperation;
    std::string payload;
    AgentToolsInstallationDamage damage;  // damagedInstallation only

    [[nodiscard]] std::string description() const;
    [[nodiscard]] platform::Error toError() const;
    [[nodiscard]] static std::optional<AgentToolsStoreError> from(const platform::Error& error);

    // An error of `kind`, ready to be returned in a platform::Result.
    [[nodiscard]] static platform::Error make(Kind kind, std::string payload = {}) {
        return AgentToolsStoreError{kind, std::move(payload), {}}.toError();
    }
    [[nodiscard]] static platform::Error damaged(AgentToolsInstallationDamage damage) {
        return AgentToolsStoreError{Kind::damagedInstallation, {}, std::move(damage)}.toError();
    }

    friend bool operator==(const AgentToolsStoreError&, const AgentToolsStoreError&) = default;
};

// The text to show for any error of this module: the message when there is one, else the
// system's description.
[[nodiscard]] std::string errorText(const platform::Error& error);

}  // namespace sorvi::updates
