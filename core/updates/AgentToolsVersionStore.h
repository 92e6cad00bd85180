#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/updates/AgentToolsManifest.h"
#include "core/updates/AgentToolsStoreError.h"
#include "platform/Result.h"

namespace sorvi::updates {

// One installed release of the command-line tool.
struct AgentToolsInstallation {
    AgentToolsManifest manifest;
    std::string releasePath;
    std::string executablePath;  // releasePath + "/bin/sorvi"
    std::string workerPath;      // releasePath + "/libexec/sorvi-scanner-worker"
    std::chrono::sys_seconds installedAt{};
    friend bool operator==(const AgentToolsInstallation&, const AgentToolsInstallation&) = default;
};

struct AgentToolsInstallationState {
    enum class Case : std::uint8_t { installed, damaged, notInstalled };
    Case state = Case::notInstalled;
    std::optional<AgentToolsInstallation> installation;  // installed
    std::optional<AgentToolsInstallationDamage> damage;   // damaged
    friend bool operator==(const AgentToolsInstallationState&, const AgentToolsInstallationState&) = default;
};

enum class AgentToolsPathLinkStatus : std::uint8_t { missing, linked, conflict };

struct AgentToolsPathLinkResult {
    enum class Case : std::uint8_t { created, alreadyInstalled };
    Case result = Case::created;
    std::string linkPath;
    friend bool operator==(const AgentToolsPathLinkResult&, const AgentToolsPathLinkResult&) = default;
};

enum class AgentToolsNodeKind : std::uint8_t { missing, symbolicLink, directory, regularFile, other };

// Whether the command link is removed only when it is the store's own (strict: anything
// else at its place is an error) or left alone quietly.
enum class PathLinkRemoval : std::uint8_t { strict, lenient };

// The versioned store of the command-line tool below the user's data folder:
//   .sorvi-agent-tools.json    owner marker
//   releases/<id>/...          manifest.json, receipt.json, bin/sorvi, libexec/sorvi-scanner-worker
//   current -> releases/<id>   the active release (relative link)
// and the command link home/.local/bin/sorvi -> root/current/bin/sorvi.
// The store never deletes, overwrites or writes into what it does not own: links in its
// paths are refused, its root must carry its marker, foreign entries are errors, and moves
// into it never replace an existing entry. A plain value: every call reads the disk again.
class AgentToolsVersionStore {
public:
    static constexpr std::string_view ownershipIdentifier = "com.halvotek.sorvi.agent-tools";

    // `rootPath` empty: home + "/.local/share/Sorvi/AgentTools" (the user data folder's place
    // for it on this platform).
    AgentToolsVersionStore(std::string rootPath, std::string homePath);

    [[nodiscard]] const std::string& rootPath() const noexcept { return m_root; }
    [[nodiscard]] const std::string& homePath() const noexcept { return m_home; }
    [[nodiscard]] std::string releasesPath() const;
    [[nodiscard]] std::string currentPath() const;
    [[nodiscard]] std::string pathLinkPath() const;
    // root + "/current/bin/sorvi": the command link's destination text and the program path
    // the configuration snippets name.
    [[nodiscard]] std::string pathLinkTarget() const;

    // Installs the release held in a verified folder (manifest.json with sorvi and
    // sorvi-scanner-worker beside it or in bin/ and libexec/), or reuses an identical
    // installed one, and makes it active. Each program is copied with its digest checked
    // while copying (against the manifest's digest when it has one).
    [[nodiscard]] platform::Result<AgentToolsInstallation> activateVerifiedArtifact(const std::string& artifactPath) const;
    // Removes the store's own command link, every release, `current`, `releases`, the
    // marker, staging leftovers of interrupted activations, and the root when it is empty.
    [[nodiscard]] platform::Status remove() const;

    [[nodiscard]] AgentToolsInstallationState inspect() const;
    [[nodiscard]] AgentToolsPathLinkStatus pathLinkStatus() const;
    [[nodiscard]] platform::Result<AgentToolsPathLinkResult> installPathLink() const;
    [[nodiscard]] platform::Status removePathLink() const;
    // Whether a link was removed.
    [[nodiscard]] platform::Result<bool> removePathLinkIfOwned(PathLinkRemoval mode) const;

    // Building blocks, public for the installer and tests.
    [[nodiscard]] static platform::Result<AgentToolsNodeKind> nodeKind(const std::string& path);
    [[nodiscard]] static bool isValidReleaseIdentifier(std::string_view text);
    [[nodiscard]] static bool containsNonHexDigit(std::string_view text);
    [[nodiscard]] static platform::Status validateManifest(const AgentToolsManifest& manifest);
    [[nodiscard]] platform::Result<AgentToolsInstallation> loadInstallation(const std::string& releasePath) const;
    [[nodiscard]] platform::Status switchCurrent(std::string_view releaseName) const;

private:
    [[nodiscard]] platform::Status prepareRoot() const;
    [[nodiscard]] platform::Status verifyMarker() const;
    [[nodiscard]] platform::Result<std::vector<std::string>> managedReleasePaths() const;
    [[nodiscard]] AgentToolsInstallationState inspectOwnedRoot() const;

    std::string m_root;
    std::string m_home;
};

}  // namespace sorvi::updates
