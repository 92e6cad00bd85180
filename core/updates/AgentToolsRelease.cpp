/*
 * Reads the release feed, downloads the package it names, and turns failures into errors that can
 * be carried through the general error type and read back. A release from fetchLatest is meant to
 * be passed to download, which checks the address again because a release can also be built
 * elsewhere. Both requests share the check of the response head and the translation of transport
 * errors, and both enforce their size cap on the declared length and again on the bytes received.
 * The service keeps no state between calls beyond its settings and a reference to the client.
 */
#include "core/updates/AgentToolsRelease.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/updates/AgentToolsManifestJson.h"
#include "core/updates/StoreFiles.h"
#include "core/updates/UrlText.h"
#include "platform/FileAccess.h"
#include "platform/Json.h"
#include "platform/Random.h"
#include "platform/Sha256.h"
#include "platform/TextFields.h"

namespace sorvi::updates {
namespace {

namespace json = platform::json;
using platform::Error;
using platform::Result;
using platform::Status;
using InstallerErrorKind = AgentToolsInstallerError::Kind;

constexpr std::string_view kInstallerErrorPrefix = "AgentToolsInstallerError/";
// Indexed by the numeric value of Kind in toError and searched in from, so the order must match
// the enum; a new case needs its name at the same position.
constexpr std::array<std::string_view, 8> kInstallerErrorNames{
    "serverStatus", "commandFailed", "invalidArtifact", "wrongTeamIdentifier",
    "invalidFeed", "insecureDownloadURL", "archiveTooLarge", "archiveDigestMismatch"};

// The result of fclose is dropped here, which suits a file that is being abandoned; download
// closes a completed file itself so that it can look at the result.
struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

// A key stored with empty text gives an empty string, not nothing; feedURL rejects that case after
// trimming.
std::optional<std::string> BundleInfo::value(std::string_view key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

// The text is for display only. Reading an error back uses the operation and path, so wording can
// change here without affecting from.
std::string AgentToolsInstallerError::description() const {
    switch (kind) {
        case InstallerErrorKind::serverStatus: return "The Agent Tools server returned HTTP " + std::to_string(status) + ".";
        case InstallerErrorKind::commandFailed: return "Agent Tools validation failed while running " + text + ".";
        case InstallerErrorKind::invalidArtifact: return "The Agent Tools package is invalid: " + text;
        case InstallerErrorKind::wrongTeamIdentifier:
            return "Agent Tools signing team mismatch. Expected " + text + ", found " + actual.value_or("none") + ".";
        case InstallerErrorKind::invalidFeed: return "The Agent Tools release feed is invalid.";
        case InstallerErrorKind::insecureDownloadURL: return "Agent Tools must be downloaded over HTTPS.";
        case InstallerErrorKind::archiveTooLarge: return "The Agent Tools download is larger than the allowed limit.";
        case InstallerErrorKind::archiveDigestMismatch: return "The Agent Tools download did not match its published SHA-256.";
    }
    return {};
}

// The path field carries whatever the case needs to be rebuilt. A status of 404 becomes the
// operation "AgentToolsInstallerError/serverStatus" with the path "404"; cases without a payload
// leave the path empty.
Error AgentToolsInstallerError::toError() const {
    std::string operation(kInstallerErrorPrefix);
    operation += kInstallerErrorNames.at(static_cast<size_t>(kind));
    std::string path;
    switch (kind) {
        case InstallerErrorKind::serverStatus: path = std::to_string(status); break;
        case InstallerErrorKind::commandFailed:
        case InstallerErrorKind::invalidArtifact: path = text; break;
        case InstallerErrorKind::wrongTeamIdentifier:
            path = text;
            // The newline is written only when a found team exists, so a missing team and an empty
            // one stay distinct: "A" against "A" followed by a newline.
            if (actual) path += "\n" + *actual;
            break;
        default: break;
    }
    return Error{0, std::move(operation), std::move(path), description()};
}

// Reverses toError. A nonzero code, another prefix or an unknown case name gives nothing, so
// callers can try it on errors from other sources; the message is not looked at.
std::optional<AgentToolsInstallerError> AgentToolsInstallerError::from(const Error& error) {
    std::string_view operation = error.operation;
    if (error.code != 0 || operation.substr(0, kInstallerErrorPrefix.size()) != kInstallerErrorPrefix) {
        return std::nullopt;
    }
    operation.remove_prefix(kInstallerErrorPrefix.size());
    for (size_t i = 0; i < kInstallerErrorNames.size(); ++i) {
        if (kInstallerErrorNames[i] != operation) continue;
        AgentToolsInstallerError result;
        result.kind = static_cast<Kind>(i);
        switch (result.kind) {
            case InstallerErrorKind::serverStatus: result.status = std::stol(error.path); break;
            case InstallerErrorKind::commandFailed:
            case InstallerErrorKind::invalidArtifact: result.text = error.path; break;
            case InstallerErrorKind::wrongTeamIdentifier: {
                // Splits at the first newline, so the expected team must not contain one. Without
                // a newline, substr takes the whole text and actual stays unset.
                const auto newline = error.path.find('\n');
                result.text = error.path.substr(0, newline);
                if (newline != std::string::npos) result.actual = error.path.substr(newline + 1);
                break;
            }
            default: break;
        }
        return result;
    }
    return std::nullopt;
}

std::string_view rawValue(AgentToolsInstallStage stage) {
    switch (stage) {
        case AgentToolsInstallStage::downloading: return "downloading";
        case AgentToolsInstallStage::validating: return "validating";
        case AgentToolsInstallStage::activating: return "activating";
        case AgentToolsInstallStage::removing: return "removing";
    }
    return "";
}

// Compares against rawValue so that each spelling exists once. A new stage has to be added to this
// list as well, or its text will not be read back.
std::optional<AgentToolsInstallStage> installStageFromRawValue(std::string_view raw) {
    for (auto stage : {AgentToolsInstallStage::downloading, AgentToolsInstallStage::validating,
                       AgentToolsInstallStage::activating, AgentToolsInstallStage::removing}) {
        if (rawValue(stage) == raw) return stage;
    }
    return std::nullopt;
}

// Stops at the first key that fails. The address only has to be absolute here, since https is
// required later by fetchLatest and download, and the digest may be any string: a malformed one
// shows up as a mismatch after the download.
Result<AgentToolsRelease> AgentToolsRelease::fromJsonText(std::string_view text) {
    auto parsed = json::parseStrict(text);
    if (!parsed) return parsed.error();
    auto manifestObject = json::readObject(*parsed, "manifest");
    if (!manifestObject) return manifestObject.error();
    auto manifest = manifestFromJson(**manifestObject);
    if (!manifest) return manifest.error();
    auto url = json::readString(*parsed, "downloadURL");
    if (!url) return url.error();
    if (!isAbsoluteUrl(*url)) return Error::make("read JSON", "downloadURL is not a URL", "downloadURL");
    auto digest = json::readString(*parsed, "archiveSHA256");
    if (!digest) return digest.error();
    return AgentToolsRelease{std::move(manifest).value(), std::move(url).value(), std::move(digest).value()};
}

std::string AgentToolsRelease::toJsonText() const {
    json::Json object = json::Json::object();
    object["manifest"] = manifestToJson(manifest);
    object["downloadURL"] = downloadURL;
    object["archiveSHA256"] = archiveSHA256;
    auto text = json::writeCanonical(object);
    // A failure to write the JSON comes back as an empty string, since this method has no error to
    // return.
    return text ? std::move(text).value() : std::string{};
}

std::optional<std::string> AgentToolsConfiguration::feedURL(const BundleInfo& bundle,
                                                            const platform::Environment& /*environment*/) {
    auto value = bundle.value(feedKey);
    if (!value) return std::nullopt;
    std::string trimmed = std::string(platform::trimmedAscii(*value));
    // All three unusable cases give the same empty result, so a caller cannot tell a bad address
    // from a missing one.
    if (trimmed.empty() || !isAbsoluteUrl(trimmed) || !platform::HttpClient::isHttpsUrl(trimmed)) return std::nullopt;
    return trimmed;
}

// The environment function itself may be empty, which is tested before the call. A relative value
// such as "tmp/x" falls back to /tmp, because it would depend on the current directory.
std::string temporaryFolder(const platform::Environment& environment) {
    if (environment) {
        if (auto tmp = environment("TMPDIR"); tmp && !tmp->empty() && tmp->front() == '/') return *tmp;
    }
    return "/tmp";
}

// The client is kept by reference and must outlive the service; the folder path is moved in.
AgentToolsReleaseService::AgentToolsReleaseService(const platform::HttpClient& client, std::int64_t maximumArchiveBytes,
                                                   std::string temporaryFolderPath, Limits limits)
    : m_client(client),
      m_maximumArchiveBytes(maximumArchiveBytes),
      m_temporaryFolder(std::move(temporaryFolderPath)),
      m_limits(limits) {}

namespace {

// The checks every response of the feed and the download share, on the response's head.
Status checkToolResponseHead(const platform::HttpResponseHead& head) {
    // Tests the address the response reports, not the one requested, so a request that ended at a
    // non-https address is refused. It runs before the status test, so such a response reports the
    // address problem even with status 404.
    if (!platform::HttpClient::isHttpsUrl(head.finalUrl)) return AgentToolsInstallerError::make(InstallerErrorKind::insecureDownloadURL);
    if (head.status < 200 || head.status > 299) return AgentToolsInstallerError::serverStatusError(head.status);
    return {};
}

// Client errors about https become the tool's insecure-address error.
Error toolTransportError(const Error& error) {
    // Only this code is translated; other transport errors keep their code, operation and path.
    if (error.code == EPROTONOSUPPORT) return AgentToolsInstallerError::make(InstallerErrorKind::insecureDownloadURL);
    return error;
}

}  // namespace

// Collects the whole record in memory under a cap of 1,048,576 bytes and then decodes it. An
// oversized or undecodable record becomes invalidFeed, while a non-https address is reported as
// insecure.
Result<AgentToolsRelease> AgentToolsReleaseService::fetchLatest(const std::string& feedURL) const {
    if (!platform::HttpClient::isHttpsUrl(feedURL)) return AgentToolsInstallerError::make(InstallerErrorKind::insecureDownloadURL);
    platform::HttpRequest request;
    request.url = feedURL;
    request.timeout = m_limits.feedTimeout;
    request.stallTime = m_limits.stallTime;
    // One byte over the cap is what tells "too large" apart from "exactly the cap".
    request.maxBodyBytes = maximumFeedBytes + 1;
    std::string body;
    auto head = m_client.get(
        request,
        [](const platform::HttpResponseHead& responseHead) -> Status {
            if (Status checked = checkToolResponseHead(responseHead); !checked) return checked;
            // Refuses a declared oversize before any body arrives. The count in the body callback
            // is still needed, because the declared length does not bound what is received.
            if (responseHead.contentLength > maximumFeedBytes) return AgentToolsInstallerError::make(InstallerErrorKind::invalidFeed);
            return {};
        },
        [&body](std::string_view piece) -> Status {
            // Tested before appending, so body never grows past the cap; exactly 1,048,576 bytes
            // still pass.
            if (static_cast<std::int64_t>(body.size() + piece.size()) > maximumFeedBytes) {
                return AgentToolsInstallerError::make(InstallerErrorKind::invalidFeed);
            }
            body.append(piece);
            return {};
        });
    if (!head) {
        if (head.error().code == EFBIG) return AgentToolsInstallerError::make(InstallerErrorKind::invalidFeed);
        return toolTransportError(head.error());
    }
    auto release = AgentToolsRelease::fromJsonText(body);
    // The decoder's own reason is dropped here; callers see one feed error whichever key was
    // wrong.
    if (!release) return AgentToolsInstallerError::make(InstallerErrorKind::invalidFeed);
    if (!platform::HttpClient::isHttpsUrl(release->downloadURL)) {
        return AgentToolsInstallerError::make(InstallerErrorKind::insecureDownloadURL);
    }
    return release;
}

// Streams the body through a 64 KiB buffer into a new file while hashing it, then syncs, closes
// and compares the digest. The path is returned only after the digest matches.
Result<std::string> AgentToolsReleaseService::download(const AgentToolsRelease& release) const {
    if (!platform::HttpClient::isHttpsUrl(release.downloadURL)) {
        return AgentToolsInstallerError::make(InstallerErrorKind::insecureDownloadURL);
    }
    // A fresh UUID in each name keeps downloads that run side by side from sharing a file.
    const std::string path = m_temporaryFolder + "/sorvi-agent-tools-" + platform::makeUuid() + ".archive";
    std::unique_ptr<std::FILE, FileCloser> file;
    platform::Sha256 hash;
    std::string buffer;
    buffer.reserve(65536);
    std::int64_t received = 0;
    // Hashes and writes the same bytes in the same order, so the final digest describes what was
    // handed to the file. The buffer is cleared only after a complete write.
    auto flushBuffer = [&]() -> Status {
        if (buffer.empty()) return {};
        hash.update(buffer);
        if (std::fwrite(buffer.data(), 1, buffer.size(), file.get()) != buffer.size()) {
            return Error::fromErrno(errno, "write", path);
        }
        buffer.clear();
        return {};
    };

    platform::HttpRequest request;
    request.url = release.downloadURL;
    request.timeout = m_limits.downloadTimeout;
    request.stallTime = m_limits.stallTime;
    request.maxBodyBytes = m_maximumArchiveBytes + 1;
    auto head = m_client.get(
        request,
        [&](const platform::HttpResponseHead& responseHead) -> Status {
            // The head is judged before the file is opened, so a refused response creates nothing
            // on disk.
            if (Status checked = checkToolResponseHead(responseHead); !checked) return checked;
            if (responseHead.contentLength > m_maximumArchiveBytes) {
                return AgentToolsInstallerError::make(InstallerErrorKind::archiveTooLarge);
            }
            // "x": created new, never an existing file or a link's target.
            file.reset(std::fopen(path.c_str(), "wbx"));
            if (!file) return AgentToolsInstallerError::invalidArtifact("could not create a temporary download");
            return {};
        },
        [&](std::string_view piece) -> Status {
            // Counts the piece before buffering it: a total equal to the maximum passes, one byte
            // more stops the transfer.
            received += static_cast<std::int64_t>(piece.size());
            if (received > m_maximumArchiveBytes) return AgentToolsInstallerError::make(InstallerErrorKind::archiveTooLarge);
            while (!piece.empty()) {
                // Room is never zero, because a full buffer is flushed at once. With 60,000 bytes
                // buffered and a piece of 10,000, the first pass takes 5,536 and flushes, and the
                // second buffers the remaining 4,464.
                const size_t room = 65536 - buffer.size();
                const size_t take = std::min(room, piece.size());
                buffer.append(piece.substr(0, take));
                piece.remove_prefix(take);
                if (buffer.size() == 65536) {
                    if (Status flushed = flushBuffer(); !flushed) return flushed;
                }
            }
            return {};
        });

    auto discard = [&](Error error) -> Result<std::string> {
        // Noted before the reset clears the handle. When the response was refused early, no file
        // was opened and nothing is deleted.
        const bool created = static_cast<bool>(file);
        file.reset();
        if (created) {
            std::error_code ignored;
            // A failed removal is ignored so that the caller gets the error that ended the
            // download.
            std::filesystem::remove(path, ignored);
        }
        return error;
    };
    if (!head) {
        Error error = head.error();
        if (error.code == EFBIG) return discard(AgentToolsInstallerError::make(InstallerErrorKind::archiveTooLarge));
        return discard(toolTransportError(error));
    }
    // The last bytes rarely fill the buffer, so they must be flushed before the sync and before
    // the digest is finished, or both would miss the tail.
    if (Status flushed = flushBuffer(); !flushed) return discard(flushed.error());
    if (platform::Status synced = platform::syncToDisk(file.get(), path); !synced) return discard(synced.error());
    if (std::fclose(file.release()) != 0) return discard(Error::fromErrno(errno, "close", path));
    if (hash.finishHex() != platform::asciiLowercased(release.archiveSHA256)) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return AgentToolsInstallerError::make(InstallerErrorKind::archiveDigestMismatch);
    }
    return path;
}

}  // namespace sorvi::updates
