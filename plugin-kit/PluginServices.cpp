/*
 * Turns remembered locations into JSON text and back, decides which paths can be remembered, and
 * carries photo deletion errors through the general PluginError. Both path checks use the same
 * lstat lookup, so a place that rememberablePlace accepts passes holdsKind for as long as an
 * object of that kind stays there. toPluginError and from are a pair: the enum value travels as
 * the code, and kDomain marks whose code it is.
 */
#include "plugin-kit/PluginServices.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include "core/scan-model/SystemMessageText.h"
#include "platform/Paths.h"
#include "platform/TreeEntryStat.h"
#include "platform/TreeWalker.h"

namespace sorvi::pluginkit {

// lastKnownPath must be UTF-8, because dump() throws a type_error on other bytes. The bookmark may
// hold any bytes, since base64 turns them into ASCII.
std::string RememberedLocation::toJson() const {
    const QByteArray raw(reinterpret_cast<const char*>(bookmark.data()), static_cast<qsizetype>(bookmark.size()));
    nlohmann::ordered_json json;
    json["bookmark"] = raw.toBase64().toStdString();
    json["lastKnownPath"] = lastKnownPath;
    return json.dump();
}

platform::Result<RememberedLocation> RememberedLocation::fromJson(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value instead of a throw, and leaves
    // by the same error as valid JSON of another type, such as [1].
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return platform::Error::make("RememberedLocation", "The location is not a JSON object.");
    const auto bookmark = json.find("bookmark");
    const auto path = json.find("lastKnownPath");
    if (bookmark == json.end() || !bookmark->is_string())
        return platform::Error::make("RememberedLocation", "The location has no \"bookmark\" text.");
    if (path == json.end() || !path->is_string())
        return platform::Error::make("RememberedLocation", "The location has no \"lastKnownPath\" text.");
    const auto encoded = QByteArray::fromStdString(bookmark->get<std::string>());
    // Without the abort option Qt skips characters outside the alphabet and would return a
    // different bookmark as if it were good.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return platform::Error::make("RememberedLocation", "The bookmark is not base64.");
    RememberedLocation location;
    location.bookmark.assign(decoded.decoded.begin(), decoded.decoded.end());
    location.lastKnownPath = path->get<std::string>();
    return location;
}

namespace {

// A failed lstat gives the same answer as an unsupported kind, so callers can't tell the two
// apart.
std::optional<RememberedKind> kindAt(const std::string& standardPath) {
    const auto status = platform::lstatPath(standardPath);
    if (!status) return std::nullopt;
    if (status->isDirectory()) return RememberedKind::Folder;
    if (status->isRegularFile()) return RememberedKind::File;
    return std::nullopt;  // a link, a device, a socket, a pipe
}

}  // namespace

std::optional<RememberablePlace> rememberablePlace(const std::string& path) {
    if (path.empty() || path.front() != '/' || !platform::isValidUtf8(path)) return std::nullopt;
    std::string standard = platform::standardizePath(path);
    if (standard.empty()) return std::nullopt;
    // The kind is read from the standard form, the very string the caller gets back, not from the
    // path as given.
    const auto kind = kindAt(standard);
    if (!kind) return std::nullopt;
    return RememberablePlace{std::move(standard), *kind};
}

bool holdsKind(const std::string& standardPath, RememberedKind kind) {
    // An empty optional equals neither kind, so a place that has vanished or become a link gives
    // false.
    return !standardPath.empty() && standardPath.front() == '/' && kindAt(standardPath) == kind;
}

LocalizedText PhotoLibraryDeletionError::localizedDescription() const {
    switch (kind) {
        case Case::Failed:
        {
            const LocalizedText cause = scan::SystemMessageText::localized(message);
            return {"「照片」没能删除这些照片：" + cause.zh, "Photos couldn't remove these photos: " + cause.en};
        }
        case Case::NotAuthorized:
            return {"Sorvi 没有修改「照片」图库的权限。请在桌面环境的隐私设置里允许 Sorvi 访问。",
                    "Sorvi isn't allowed to change your Photos library. Allow it in your desktop's privacy settings."};
        case Case::Declined:
            return {"你在「照片」里取消了删除。", "You cancelled in Photos."};
    }
    // Reached only when kind holds a number outside the enum; from() lets no such code in.
    return {};
}

std::string PhotoLibraryDeletionError::description() const {
    const LocalizedText text = localizedDescription();
    return scan::AppLocalization::currentText(text.zh, text.en);
}

// The code is the enumerator's position, so Declined travels as 2; reordering Case would change
// what from() reads out of it.
PluginError PhotoLibraryDeletionError::toPluginError() const {
    // A Failed error carries Photos' own message; the others carry their English description.
    return PluginError::failed(kind == Case::Failed ? message : localizedDescription().en, kDomain,
                               static_cast<int>(kind));
}

std::optional<PhotoLibraryDeletionError> PhotoLibraryDeletionError::from(const PluginError& error) {
    if (error.kind != PluginError::Kind::Failed || error.domain != kDomain) return std::nullopt;
    // Declined has to stay the last enumerator: the check takes 0 to 2, and a case added after it
    // would be refused here.
    if (error.code < 0 || error.code > static_cast<int>(Case::Declined)) return std::nullopt;
    PhotoLibraryDeletionError result;
    result.kind = static_cast<Case>(error.code);
    // For the other cases the message is only the English description. Leaving it out makes a
    // round trip compare equal to an error that had no message.
    if (result.kind == Case::Failed) result.message = error.message;
    return result;
}

PluginError featureUnsupportedError() {
    return PluginError::failed("The operation couldn't be completed. (The feature is not supported.)",
                               kFeatureUnsupportedDomain, 3328);
}

}  // namespace sorvi::pluginkit
