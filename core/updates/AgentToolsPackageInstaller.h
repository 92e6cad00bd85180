#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/updates/AgentToolsManifest.h"
#include "core/updates/AgentToolsVersionStore.h"
#include "core/updates/SignedPackage.h"
#include "platform/Result.h"

namespace sorvi::updates {

// Verifies a package of the command-line tool and hands its payload to the store. The
// package is a tar or zip archive holding a signed manifest (see SignedPackage.h) and the
// folder SorviAgentTools with sorvi, sorvi-scanner-worker and manifest.json. Nothing in it is
// trusted: the archive's digest (when the feed published one) is checked before the archive
// is opened, it is extracted into a private folder refusing links and unsafe names, its
// signature must come from a trusted key, and each program must be a program for this
// machine with the manifest's digest. The private folder is always removed.
class AgentToolsPackageInstaller {
public:
    static constexpr std::string_view bundleIdentifier = "com.halvotek.sorvi.agent-tools";

    struct Configuration {
        std::string expectedTeamIdentifier;
        std::vector<std::string> trustedPublicKeys;  // raw Ed25519 keys, at most two
        std::string temporaryFolder;
        ExtractionLimits limits;
    };

    AgentToolsPackageInstaller(AgentToolsVersionStore store, Configuration configuration);

    // `expectedManifest`: the feed's manifest for a download, nothing for a package the user
    // picked. `expectedArchiveSha256`: the feed's digest of the archive, when known.
    [[nodiscard]] platform::Result<AgentToolsInstallation> install(
        const std::string& archivePath, const std::optional<AgentToolsManifest>& expectedManifest,
        const std::optional<std::string>& expectedArchiveSha256 = std::nullopt) const;

private:
    AgentToolsVersionStore m_store;
    Configuration m_configuration;
};

}  // namespace sorvi::updates
