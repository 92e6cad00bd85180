#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/updates/AgentToolsManifest.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "platform/Result.h"

namespace sorvi::updates {

// Deployment values built into the application (this platform's stand-in for the bundle's
// information dictionary): key to text.
struct BundleInfo {
    std::map<std::string, std::string, std::less<>> values;
    [[nodiscard]] std::optional<std::string> value(std::string_view key) const;
};

// The errors of the tool's feed, download and package installer. They travel as
// platform::Error (code 0, the case in the operation, the payload in the path, the
// description as the message); from() reads them back.
struct AgentToolsInstallerError {
    enum class Kind : std::uint8_t {
        serverStatus,
        commandFailed,
        invalidArtifact,
        wrongTeamIdentifier,
        invalidFeed,
        insecureDownloadURL,
        archiveTooLarge,
        archiveDigestMismatch,
    };
    Kind kind = Kind::invalidFeed;
    long status = 0;                    // serverStatus
    std::string text;                   // commandFailed: command; invalidArtifact: reason; wrongTeamIdentifier: expected
    std::optional<std::string> actual;  // wrongTeamIdentifier

    [[nodiscard]] std::string description() const;
    [[nodiscard]] platform::Error toError() const;
    [[nodiscard]] static std::optional<AgentToolsInstallerError> from(const platform::Error& error);

    [[nodiscard]] static platform::Error make(Kind kind) { return AgentToolsInstallerError{kind, 0, {}, {}}.toError(); }
    [[nodiscard]] static platform::Error serverStatusError(long code) {
        return AgentToolsInstallerError{Kind::serverStatus, code, {}, {}}.toError();
    }
    [[nodiscard]] static platform::Error invalidArtifact(std::string reason) {
        return AgentToolsInstallerError{Kind::invalidArtifact, 0, std::move(reason), {}}.toError();
    }
    [[nodiscard]] static platform::Error commandFailed(std::string command) {
        return AgentToolsInstallerError{Kind::commandFailed, 0, std::move(command), {}}.toError();
    }
    [[nodiscard]] static platform::Error wrongTeam(std::string expected, std::optional<std::string> found) {
        return AgentToolsInstallerError{Kind::wrongTeamIdentifier, 0, std::move(expected), std::move(found)}.toError();
    }

    friend bool operator==(const AgentToolsInstallerError&, const AgentToolsInstallerError&) = default;
};

// What the application is doing during an install or a removal.
enum class AgentToolsInstallStage : std::uint8_t { downloading, validating, activating, removing };
[[nodiscard]] std::string_view rawValue(AgentToolsInstallStage stage);
[[nodiscard]] std::optional<AgentToolsInstallStage> installStageFromRawValue(std::string_view raw);

// The record the tool's release feed serves.
struct AgentToolsRelease {
    AgentToolsManifest manifest;
    std::string downloadURL;
    std::string archiveSHA256;
    friend bool operator==(const AgentToolsRelease&, const AgentToolsRelease&) = default;

    // All three keys required ("downloadURL" must be an absolute URL); others ignored.
    [[nodiscard]] static platform::Result<AgentToolsRelease> fromJsonText(std::string_view text);
    [[nodiscard]] std::string toJsonText() const;
};

struct AgentToolsConfiguration {
    AgentToolsConfiguration() = delete;
    static constexpr std::string_view feedKey = "SorviAgentToolsFeedURL";
    // The trimmed https address under feedKey; nothing for a missing, blank or non-https
    // value. The environment is never consulted.
    [[nodiscard]] static std::optional<std::string> feedURL(const BundleInfo& bundle,
                                                            const platform::Environment& environment);
};

// The network side of the tool install: the release record and the streamed, size-capped,
// digest-checked download of the package. Stateless; downloads may run side by side.
class AgentToolsReleaseService {
public:
    static constexpr std::int64_t maximumFeedBytes = 1024 * 1024;

    struct Limits {
        std::chrono::milliseconds feedTimeout{30'000};
        std::chrono::milliseconds downloadTimeout{30 * 60'000};
        std::chrono::seconds stallTime{30};
    };

    // `temporaryFolder`: where downloads are written (the user's temporary folder).
    AgentToolsReleaseService(const platform::HttpClient& client, std::int64_t maximumArchiveBytes,
                             std::string temporaryFolder, Limits limits);
    AgentToolsReleaseService(const platform::HttpClient& client, std::int64_t maximumArchiveBytes,
                             std::string temporaryFolder)
        : AgentToolsReleaseService(client, maximumArchiveBytes, std::move(temporaryFolder), Limits{}) {}

    [[nodiscard]] platform::Result<AgentToolsRelease> fetchLatest(const std::string& feedURL) const;
    // The path of a new file holding the verified package; the caller removes it. Nothing is
    // left behind on failure.
    [[nodiscard]] platform::Result<std::string> download(const AgentToolsRelease& release) const;

private:
    const platform::HttpClient& m_client;
    std::int64_t m_maximumArchiveBytes;
    std::string m_temporaryFolder;
    Limits m_limits;
};

// The user's temporary folder: $TMPDIR when it is an absolute path, else /tmp.
[[nodiscard]] std::string temporaryFolder(const platform::Environment& environment);

}  // namespace sorvi::updates
