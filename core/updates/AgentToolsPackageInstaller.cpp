/*
 * Takes a package from archive to activated release through a fixed chain of checks, each
 * returning an error value at the first failure. The archive file is checked before it is opened,
 * the signature before the payload is read, and the manifest before the two programs are hashed,
 * so each step can rely on what the earlier ones established. The extracted folder belongs to a
 * local variable of install, so the store must finish copying from it before that function
 * returns.
 */
#include "core/updates/AgentToolsPackageInstaller.h"

#include "core/updates/AgentToolsRelease.h"
#include "core/updates/StoreFiles.h"
#include "platform/AtomicFile.h"
#include "platform/TextFields.h"

namespace sorvi::updates {
namespace {

using platform::Error;
using platform::Result;
using platform::Status;
using InstallerErrorKind = AgentToolsInstallerError::Kind;

// A path whose kind cannot be determined and one of the wrong kind give the same error; the label
// only tells the reader which entry it was.
Status requirePackageEntry(const std::string& path, AgentToolsNodeKind wanted, const std::string& label) {
    auto kind = AgentToolsVersionStore::nodeKind(path);
    if (!kind || *kind != wanted) return AgentToolsInstallerError::invalidArtifact(label + " is missing or is a symbolic link");
    return {};
}

}  // namespace

AgentToolsPackageInstaller::AgentToolsPackageInstaller(AgentToolsVersionStore store, Configuration configuration)
    : m_store(std::move(store)), m_configuration(std::move(configuration)) {}

Result<AgentToolsInstallation> AgentToolsPackageInstaller::install(
    const std::string& archivePath, const std::optional<AgentToolsManifest>& expectedManifest,
    const std::optional<std::string>& expectedArchiveSha256) const {
    if (Status archive = requirePackageEntry(archivePath, AgentToolsNodeKind::regularFile, "package"); !archive) {
        return archive.error();
    }
    if (expectedArchiveSha256) {
        auto digest = fileSha256Hex(archivePath);
        if (!digest) return digest.error();
        // The comparison is textual, so the published digest is lowercased first: "AB12" matches a
        // computed "ab12".
        if (*digest != platform::asciiLowercased(*expectedArchiveSha256)) {
            return AgentToolsInstallerError::make(InstallerErrorKind::archiveDigestMismatch);
        }
    }
    auto extracted = extractPackageArchive(archivePath, m_configuration.temporaryFolder, "sorvi-agent-tools-package-",
                                           m_configuration.limits);
    // The extraction error is rewrapped as an invalid package, keeping its message as the reason,
    // or its describe() text when the message is empty.
    if (!extracted) return AgentToolsInstallerError::invalidArtifact(extracted.error().message.empty()
                                                                         ? extracted.error().describe()
                                                                         : extracted.error().message);
    const PackageVerifier verifier(m_configuration.trustedPublicKeys, std::string(bundleIdentifier));
    auto signedManifest = verifier.verify(extracted->path());
    if (!signedManifest) {
        return AgentToolsInstallerError::invalidArtifact(signedManifest.error().message.empty()
                                                             ? signedManifest.error().describe()
                                                             : signedManifest.error().message);
    }

    const std::string payload = extracted->path() + "/SorviAgentTools";
    const std::string executable = payload + "/sorvi";
    const std::string worker = payload + "/sorvi-scanner-worker";
    const std::string manifestPath = payload + "/manifest.json";
    // The folder is checked before its contents, and all four kinds are settled before the
    // manifest is read or a program is hashed.
    for (const auto& [path, kind, label] :
         {std::tuple{payload, AgentToolsNodeKind::directory, "payload"},
          std::tuple{executable, AgentToolsNodeKind::regularFile, "sorvi"},
          std::tuple{worker, AgentToolsNodeKind::regularFile, "worker"},
          std::tuple{manifestPath, AgentToolsNodeKind::regularFile, "manifest"}}) {
        if (Status entry = requirePackageEntry(path, kind, label); !entry) return entry.error();
    }
    auto manifestText = platform::readFileLimited(manifestPath, 1024 * 1024);
    if (!manifestText) return manifestText.error();
    auto manifest = AgentToolsManifest::fromJsonText(*manifestText);
    if (!manifest) return manifest.error();
    // Equality covers every manifest field, including the optional digests: a feed that leaves out
    // a digest the package states counts as different.
    if (expectedManifest && !(*expectedManifest == *manifest)) {
        return AgentToolsInstallerError::invalidArtifact("release feed and package manifest differ");
    }
    // The signed version is the release's own: a package cannot claim another one.
    if (signedManifest->version != manifest->releaseIdentifier()) {
        return AgentToolsInstallerError::invalidArtifact("signed version and package manifest differ");
    }
    if (manifest->teamIdentifier != m_configuration.expectedTeamIdentifier) {
        return AgentToolsInstallerError::wrongTeam(m_configuration.expectedTeamIdentifier, manifest->teamIdentifier);
    }
    // Only major version 1 is accepted for both protocols; 0 and 2 are refused alike.
    if (manifest->wireMajor != 1 || manifest->workerProtocolMajor != 1) {
        return AgentToolsInstallerError::invalidArtifact("unsupported protocol version");
    }
    // Decoding lets digests be absent, so this has to come before the loop below, which
    // dereferences both.
    if (!manifest->executableSHA256 || !manifest->workerSHA256) {
        return AgentToolsInstallerError::invalidArtifact("signed manifest is missing binary digests");
    }
    for (const auto& [path, expected, label] : {std::tuple{executable, *manifest->executableSHA256, "sorvi"},
                                                std::tuple{worker, *manifest->workerSHA256, "worker"}}) {
        // Checked before the digest, so a package built for another kind of machine gets that
        // reason.
        if (!isProgramForThisMachine(path)) {
            return AgentToolsInstallerError::invalidArtifact(std::string(label) + " is not a program for this machine");
        }
        auto digest = fileSha256Hex(path);
        if (!digest) return digest.error();
        if (*digest != platform::asciiLowercased(expected)) return AgentToolsInstallerError::invalidArtifact("binary digest mismatch");
    }
    // The store copies from our private folder and checks the digests again while copying.
    return m_store.activateVerifiedArtifact(payload);
}

}  // namespace sorvi::updates
