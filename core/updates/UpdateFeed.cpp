/*
 * Fetches the update feed, decodes it and decides whether the release it names is newer than the
 * running one. fetchLatest collects the body in memory and hands it to UpdateInfo::fromJsonText,
 * which refuses malformed fields; installableDownloadURL then asks UpdateVersionComparator, where
 * version numbers decide and the build counts only on a tie. Service failures travel as plain
 * platform errors with the kind packed into their fields, so toError and from must be changed
 * together.
 */
#include "core/updates/UpdateFeed.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <limits>

#include "core/scan-model/AppLocalization.h"
#include "core/updates/UrlText.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/TextFields.h"

namespace sorvi::updates {
namespace {

namespace json = platform::json;
constexpr std::string_view kUpdateServiceErrorPrefix = "UpdateServiceError/";

// An absent value is a success that holds nothing; only a value that is there has to be a URL.
platform::Result<std::optional<std::string>> optionalUrl(const json::Json& object, std::string_view key) {
    auto value = json::readOptionalString(object, key);
    if (!value) return value.error();
    if (*value && !isAbsoluteUrl(**value)) {
        return platform::Error::make("read JSON", "the value is not a URL", std::string(key));
    }
    return std::move(value).value();
}

}  // namespace

platform::Result<UpdateInfo> UpdateInfo::fromJsonText(std::string_view text) {
    auto parsed = json::parseStrict(text);
    if (!parsed) return parsed.error();
    UpdateInfo info;
    auto version = json::readString(*parsed, "version");
    if (!version) return version.error();
    info.version = std::move(version).value();
    // Each key is paired with the field it fills, so one loop body treats them alike; the first
    // bad value fails the whole feed.
    for (auto [key, field] : {std::pair{"build", &info.build}, std::pair{"release_notes", &info.releaseNotes},
                              std::pair{"sha256", &info.sha256}}) {
        auto value = json::readOptionalString(*parsed, key);
        if (!value) return value.error();
        *field = std::move(value).value();
    }
    for (auto [key, field] : {std::pair{"download_url", &info.downloadURL},
                              std::pair{"release_notes_url", &info.releaseNotesURL}}) {
        auto value = optionalUrl(*parsed, key);
        if (!value) return value.error();
        *field = std::move(value).value();
    }
    // The package is fetched from this address: only over https, never a local file or
    // another scheme.
    if (info.downloadURL && !platform::HttpClient::isHttpsUrl(*info.downloadURL)) {
        // An http address gets through optionalUrl and is stopped here. The release notes address
        // has no such limit.
        return platform::Error::make("read JSON", "the download address must use https", "download_url");
    }
    return info;
}

std::optional<std::string> UpdateInfo::installableDownloadURL(std::string_view currentVersion,
                                                              const std::optional<std::string>& currentBuild) const {
    // An empty result has two meanings for the caller: no newer release, or a newer one whose feed
    // entry gave no address.
    if (!UpdateVersionComparator::isUpdateAvailable(currentVersion, currentBuild, version, build)) return std::nullopt;
    return downloadURL;
}

// "1.2-beta.x3" gives 1, 2, 0: reading stops at the first character that is no number, and a piece
// without leading digits counts as 0. "1..2" and "1.2." both give 1, 2, since empty pieces add
// nothing.
std::vector<std::int64_t> UpdateVersionComparator::versionComponents(std::string_view version) {
    std::vector<std::int64_t> components;
    size_t start = 0;
    while (start <= version.size()) {
        size_t dot = version.find('.', start);
        if (dot == std::string_view::npos) dot = version.size();
        const std::string_view piece = version.substr(start, dot - start);
        start = dot + 1;
        if (piece.empty()) {
            if (dot == version.size()) break;
            continue;
        }
        // The leading run of characters that are numbers in the Unicode sense.
        int32_t index = 0;
        // U8_NEXT moves index past the character that ends the run as well, so the end of the
        // accepted part is kept apart: for "2b" index reaches 2 while runEnd stays 1.
        int32_t runEnd = 0;
        bool asciiOnly = true;
        const auto length = static_cast<int32_t>(piece.size());
        while (index < length) {
            UChar32 scalar = 0;
            U8_NEXT(piece.data(), index, length, scalar);
            if (scalar < 0 || u_getNumericValue(scalar) == U_NO_NUMERIC_VALUE) break;
            // A digit of another script still belongs to the run, but from_chars cannot read it,
            // so the whole piece becomes 0 rather than the value of its ASCII beginning.
            if (scalar < '0' || scalar > '9') asciiOnly = false;
            runEnd = index;
        }
        std::int64_t value = 0;
        if (runEnd > 0 && asciiOnly) {
            const auto result = std::from_chars(piece.data(), piece.data() + runEnd, value);
            if (result.ec != std::errc{}) value = 0;
        }
        components.push_back(value);
        if (dot == version.size()) break;
    }
    return components;
}

int UpdateVersionComparator::compareVersions(std::string_view a, std::string_view b) {
    const auto left = versionComponents(a);
    const auto right = versionComponents(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // Padding with 0 makes 1.2 equal to 1.2.0, and comparing numbers puts 1.10 above 1.9.
        const std::int64_t x = i < left.size() ? left[i] : 0;
        const std::int64_t y = i < right.size() ? right[i] : 0;
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

std::optional<std::int64_t> UpdateVersionComparator::parseBuildNumber(const std::optional<std::string>& build) {
    if (!build) return std::nullopt;
    std::string text = std::string(platform::trimmedAscii(*build));
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    // from_chars takes a minus but no plus, so the sign is cut off and only a minus put back:
    // "+42" is read as 42. The digit test below then refuses a second sign, as in "--7".
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const std::string signedText = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto result = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (result.ec != std::errc{} || result.ptr != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

bool UpdateVersionComparator::isUpdateAvailable(std::string_view currentVersion, const std::optional<std::string>& currentBuild,
                                                std::string_view latestVersion, const std::optional<std::string>& latestBuild) {
    const int order = compareVersions(latestVersion, currentVersion);
    // 1.4.0 build 7 against a feed with 1.4.0 build 9 is a tie, so the builds decide and 9 is an
    // update. A feed with 1.3.0 build 99 is none, since its version already lost. On a tie, a
    // build that cannot be read on either side means no update.
    if (order != 0) return order > 0;
    const auto latest = parseBuildNumber(latestBuild);
    if (!latest) return false;
    const auto current = parseBuildNumber(currentBuild);
    if (!current) return false;
    return *current < *latest;
}

std::optional<std::string> UpdateConfiguration::feedURL(const BundleInfo& bundle, const platform::Environment& /*environment*/) {
    auto value = bundle.value(feedKey);
    if (!value) return std::nullopt;
    std::string trimmed = std::string(platform::trimmedAscii(*value));
    if (trimmed.empty() || !isAbsoluteUrl(trimmed)) return std::nullopt;
    return trimmed;
}

std::string UpdateServiceError::description() const {
    if (kind == Kind::serverStatus) {
        const std::string code = std::to_string(status);
        return scan::AppLocalization::currentText("更新检查没有成功，服务器返回 " + code + "。",
                                                  "The update check failed with server status " + code + ".");
    }
    return scan::AppLocalization::currentText("更新信息格式不正确。", "The update information is invalid.");
}

platform::Error UpdateServiceError::toError() const {
    // The kind goes into operation and the status into path: status 503 becomes
    // "UpdateServiceError/serverStatus" with path "503". The message is worded now and does not
    // follow a later change of language.
    return platform::Error{0,
                           std::string(kUpdateServiceErrorPrefix) + (kind == Kind::serverStatus ? "serverStatus" : "invalidResponse"),
                           kind == Kind::serverStatus ? std::to_string(status) : std::string{}, description()};
}

std::optional<UpdateServiceError> UpdateServiceError::from(const platform::Error& error) {
    if (error.code != 0) return std::nullopt;
    if (error.operation == std::string(kUpdateServiceErrorPrefix) + "serverStatus") {
        // path must hold the decimal number toError wrote there; std::stol throws on text without
        // one.
        return UpdateServiceError{Kind::serverStatus, std::stol(error.path)};
    }
    if (error.operation == std::string(kUpdateServiceErrorPrefix) + "invalidResponse") {
        return UpdateServiceError{Kind::invalidResponse, 0};
    }
    return std::nullopt;
}

platform::Result<UpdateInfo> UpdateService::fetchLatest(const std::string& feedURL) const {
    platform::HttpRequest request;
    request.url = feedURL;
    request.timeout = m_timeout;
    request.maxBodyBytes = maximumFeedBytes;
    std::string body;
    auto response = m_client.get(
        request,
        [](const platform::HttpResponseHead& head) -> platform::Status {
            // Judging the status on the head keeps an error page from being parsed as a feed.
            if (head.status < 200 || head.status > 299) return UpdateServiceError{UpdateServiceError::Kind::serverStatus, head.status}.toError();
            return {};
        },
        [&body](std::string_view piece) -> platform::Status {
            body.append(piece);
            return {};
        });
    if (!response) return response.error();
    return UpdateInfo::fromJsonText(body);
}

}  // namespace sorvi::updates
