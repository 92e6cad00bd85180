/*
 * Turns store receipts, manifests and times into text and back, and copies files while hashing
 * them. Reading a receipt runs from strict JSON parsing through its fields to manifestFromJson and
 * parseIso8601, and the first failure ends it. The two time functions have to agree on one fixed
 * layout, or a receipt written here could not be read again. The functions share no state, so
 * their calls need no order.
 */
#include "core/updates/StoreFiles.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/updates/AgentToolsManifestJson.h"
#include "core/updates/AgentToolsStoreError.h"
#include "platform/Json.h"
#include "platform/Sha256.h"
#include "platform/TextFields.h"

namespace sorvi::updates {
namespace json = platform::json;

std::string formatIso8601(std::chrono::sys_seconds time) {
    const std::time_t seconds = time.time_since_epoch().count();
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

std::optional<std::chrono::sys_seconds> parseIso8601(std::string_view text) {
    // The length is tested first, so that the positions up to 19 exist. Fractions of a second and
    // offsets such as +08:00 do not fit and are refused.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    auto number = [&](size_t at, size_t count) -> int {
        int value = 0;
        for (size_t i = at; i < at + count; ++i) {
            // -1 falls below each range tested later, so "1a" or " 7" is refused there; a sign is
            // no digit either.
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    // Second 60 passes and carries over in the sum below: 23:59:60 comes out as 00:00:00 of the
    // next day.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Days up to 31 have passed for each month so far; ok() knows month lengths and leap years and
    // refuses 2026-02-30.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
           std::chrono::seconds{second};
}

std::string prettyManifestJson(const AgentToolsManifest& manifest) {
    auto text = json::writePretty(manifestToJson(manifest));
    // An empty string is the only sign that writing failed.
    return text ? std::move(text).value() : std::string{};
}

platform::Result<StoreReceipt> StoreReceipt::fromJsonText(std::string_view text) {
    auto parsed = json::parseStrict(text);
    if (!parsed) return parsed.error();
    StoreReceipt receipt;
    auto schema = json::readInt64(*parsed, "schemaVersion");
    if (!schema) return schema.error();
    auto owner = json::readString(*parsed, "owner");
    if (!owner) return owner.error();
    auto identifier = json::readString(*parsed, "releaseIdentifier");
    if (!identifier) return identifier.error();
    auto manifestObject = json::readObject(*parsed, "manifest");
    if (!manifestObject) return manifestObject.error();
    auto manifest = manifestFromJson(**manifestObject);
    if (!manifest) return manifest.error();
    auto installedAt = json::readString(*parsed, "installedAt");
    if (!installedAt) return installedAt.error();
    auto time = parseIso8601(*installedAt);
    if (!time) return platform::Error::make("read JSON", "installedAt is not an ISO 8601 time", "installedAt");
    // The receipt is filled only once each field has been read. Any schemaVersion and owner are
    // taken as they come, so a caller that depends on them must compare them.
    receipt.schemaVersion = *schema;
    receipt.owner = std::move(owner).value();
    receipt.releaseIdentifier = std::move(identifier).value();
    receipt.manifest = std::move(manifest).value();
    receipt.installedAt = *time;
    return receipt;
}

std::string StoreReceipt::toJsonText() const {
    json::Json object = json::Json::object();
    object["schemaVersion"] = schemaVersion;
    object["owner"] = owner;
    object["releaseIdentifier"] = releaseIdentifier;
    object["manifest"] = manifestToJson(manifest);
    object["installedAt"] = formatIso8601(installedAt);
    auto text = json::writePretty(object);
    return text ? std::move(text).value() : std::string{};
}

platform::Status copyFileCheckingDigest(const std::string& source, const std::string& destination,
                                        const std::optional<std::string>& expectedSha256) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return platform::Error::make("open", "could not read the file", source);
    // symlink_status does not follow a link, so a dangling one counts as existing too. Opening the
    // path would otherwise write through the link to its target.
    if (std::filesystem::symlink_status(destination).type() != std::filesystem::file_type::not_found) {
        return platform::Error::fromErrno(EEXIST, "create", destination);
    }
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) return platform::Error::make("create", "could not create the file", destination);
    platform::Sha256 hash;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // A short last block sets the stream's fail state, but its bytes still count: 100000 bytes
        // arrive as 65536 and 34464, then the loop ends.
        const auto count = in.gcount();
        if (count <= 0) break;
        const std::string_view piece(buffer.data(), static_cast<size_t>(count));
        hash.update(piece);
        out.write(piece.data(), count);
        if (!out) break;
    }
    // bad() is asked because reaching the end of the file also sets the fail bit, which would make
    // a complete copy look like an error.
    const bool readFailed = in.bad();
    out.flush();
    const bool writeFailed = !out;
    out.close();
    auto discard = [&] {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
    };
    if (readFailed || writeFailed) {
        discard();
        return platform::Error::make(readFailed ? "read" : "write", "could not copy the file", destination);
    }
    const std::string digest = hash.finishHex();
    // The digest is known only after the last byte, so the copy already exists when it is judged
    // and has to be removed on a mismatch.
    if (expectedSha256 && platform::asciiLowercased(*expectedSha256) != digest) {
        discard();
        return AgentToolsStoreError::make(AgentToolsStoreError::Kind::invalidArtifact, "binary digest mismatch");
    }
    return {};
}

}  // namespace sorvi::updates
