#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/updates/AgentToolsRelease.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "platform/Result.h"

namespace sorvi::updates {

// The self-updater's feed record.
struct UpdateInfo {
    std::string version;
    std::optional<std::string> build;
    std::optional<std::string> downloadURL;
    std::optional<std::string> releaseNotesURL;
    std::optional<std::string> releaseNotes;
    std::optional<std::string> sha256;

    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;

    // "version" required; the other keys optional (missing or null: absent); the URL keys
    // must hold URLs, the download's an https one; unknown keys ignored.
    [[nodiscard]] static platform::Result<UpdateInfo> fromJsonText(std::string_view text);
    // "v" + version.
    [[nodiscard]] std::string displayVersion() const { return "v" + version; }
    // downloadURL (which may be absent) when this release is newer than the running one.
    [[nodiscard]] std::optional<std::string> installableDownloadURL(std::string_view currentVersion,
                                                                    const std::optional<std::string>& currentBuild) const;
};

struct UpdateVersionComparator {
    UpdateVersionComparator() = delete;
    // Pieces between dots (empty ones dropped), each read from its leading digits (0 when
    // there are none or they overflow).
    [[nodiscard]] static std::vector<std::int64_t> versionComponents(std::string_view version);
    // Negative, zero or positive; missing components count as 0.
    [[nodiscard]] static int compareVersions(std::string_view a, std::string_view b);
    // Trimmed, optional sign, ASCII digits, in range; anything else is nothing.
    [[nodiscard]] static std::optional<std::int64_t> parseBuildNumber(const std::optional<std::string>& build);
    [[nodiscard]] static bool isUpdateAvailable(std::string_view currentVersion, const std::optional<std::string>& currentBuild,
                                                std::string_view latestVersion, const std::optional<std::string>& latestBuild);
};

struct UpdateConfiguration {
    UpdateConfiguration() = delete;
    static constexpr std::string_view feedKey = "SorviUpdateFeedURL";
    // The trimmed URL under feedKey; nothing for a missing, blank or unparsable value. The
    // environment is never consulted.
    [[nodiscard]] static std::optional<std::string> feedURL(const BundleInfo& bundle, const platform::Environment& environment);
};

struct UpdateServiceError {
    enum class Kind : std::uint8_t { serverStatus, invalidResponse };
    Kind kind = Kind::invalidResponse;
    long status = 0;
    // In the language in force when it is read.
    [[nodiscard]] std::string description() const;
    [[nodiscard]] platform::Error toError() const;
    [[nodiscard]] static std::optional<UpdateServiceError> from(const platform::Error& error);
    friend bool operator==(const UpdateServiceError&, const UpdateServiceError&) = default;
};

// Fetches the feed: one GET with a time limit, a 1 MiB body cap, https only.
class UpdateService {
public:
    static constexpr std::int64_t maximumFeedBytes = 1024 * 1024;
    explicit UpdateService(const platform::HttpClient& client,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30))
        : m_client(client), m_timeout(timeout) {}
    // Status outside 200-299: serverStatus; transport and decoding errors are passed on.
    [[nodiscard]] platform::Result<UpdateInfo> fetchLatest(const std::string& feedURL) const;

private:
    const platform::HttpClient& m_client;
    std::chrono::milliseconds m_timeout;
};

}  // namespace sorvi::updates
