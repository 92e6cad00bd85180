#include "plugin-host/HostFiles.h"

#include "core/scan-model/AppLocalization.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::pluginhost {

namespace {

constexpr const char* kBookmarkFormat = "sorvi-location-1";

}  // namespace

HostFiles::HostFiles(std::shared_ptr<FilePanels> panels) : m_panels(std::move(panels)) {}

QFuture<std::vector<std::string>> HostFiles::chooseFiles(std::vector<std::string> types, bool allowsMultiple) {
    if (!m_panels) return QtFuture::makeReadyFuture(std::vector<std::string>{});
    return m_panels->chooseFiles({std::move(types), allowsMultiple, std::nullopt});
}

QFuture<std::optional<std::string>> HostFiles::chooseFolder(std::optional<pluginkit::LocalizedText> message,
                                                            std::optional<std::string> startingAt) {
    if (!m_panels) return QtFuture::makeReadyFuture(std::optional<std::string>());
    FilePanels::OpenFolder request;
    request.buttonTitle = scan::AppLocalization::currentText("选择", "Choose");
    request.message = message ? scan::AppLocalization::currentText(message->zh, message->en) : std::string();
    request.startingAt = std::move(startingAt);
    return m_panels->chooseFolder(std::move(request));
}

QFuture<std::optional<std::string>> HostFiles::chooseSaveLocation(std::string suggestedName,
                                                                  std::vector<std::string> types) {
    if (!m_panels) return QtFuture::makeReadyFuture(std::optional<std::string>());
    return m_panels->chooseSaveLocation({std::move(suggestedName), std::move(types)});
}

// The bookmark: {"device", "format", "inode", "kind", "path"}. A location resolves to its path
// while what is there is of its kind; the device and inode are written for earlier releases,
// which read a location by them, and read here only for a bookmark of theirs (without "kind").
std::optional<pluginkit::RememberedLocation> HostFiles::remember(const std::string& path) {
    const auto place = pluginkit::rememberablePlace(path);
    if (!place) return std::nullopt;
    const auto status = platform::lstatPath(place->path);
    if (!status) return std::nullopt;
    const platform::json::Json bookmark{{"device", status->device},
                                        {"format", kBookmarkFormat},
                                        {"inode", status->inode},
                                        {"kind", place->kind == pluginkit::RememberedKind::Folder ? "folder" : "file"},
                                        {"path", place->path}};
    const auto text = platform::json::writeCanonical(bookmark);
    if (!text) return std::nullopt;
    return pluginkit::RememberedLocation{{text.value().begin(), text.value().end()}, place->path};
}

std::optional<std::string> HostFiles::resolve(const pluginkit::RememberedLocation& location) {
    const std::string text(location.bookmark.begin(), location.bookmark.end());
    const auto parsed = platform::json::parseStrict(text);
    if (!parsed || !parsed.value().is_object()) return std::nullopt;
    const auto format = platform::json::readString(parsed.value(), "format");
    const auto path = platform::json::readString(parsed.value(), "path");
    if (!format || format.value() != kBookmarkFormat || !path || platform::standardizePath(path.value()) != path.value())
        return std::nullopt;
    if (parsed.value().contains("kind")) {
        const auto kind = platform::json::readString(parsed.value(), "kind");
        if (!kind || (kind.value() != "folder" && kind.value() != "file")) return std::nullopt;
        const auto wanted = kind.value() == "folder" ? pluginkit::RememberedKind::Folder : pluginkit::RememberedKind::File;
        if (!pluginkit::holdsKind(path.value(), wanted)) return std::nullopt;
        return path.value();
    }
    // An earlier release's bookmark: it named only folders a person chose, by their identity. A
    // folder at its path now, whatever its identity; anything else there is not what was chosen,
    // even an object that happens to reuse the folder's inode number.
    const auto device = platform::json::readUInt64(parsed.value(), "device");
    const auto inode = platform::json::readUInt64(parsed.value(), "inode");
    if (!device || !inode) return std::nullopt;
    if (!pluginkit::holdsKind(path.value(), pluginkit::RememberedKind::Folder)) return std::nullopt;
    return path.value();
}

}  // namespace sorvi::pluginhost
