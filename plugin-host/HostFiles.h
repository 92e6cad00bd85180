#pragma once

#include <memory>

#include "plugin-host/FilePanels.h"
#include "plugin-kit/PluginServices.h"

namespace sorvi::pluginhost {

// The host's file service: panels through the application's FilePanels (none given: every
// panel answers as cancelled), and remembered locations. This platform has no bookmarks; a
// remembered location stores the path and the kind of what is there (a folder or a file, never
// a link; pluginkit::rememberablePlace), and resolves to that path while something of that
// kind is there: a share mounted again and a folder restored from a copy are found again, and
// what is removed is checked by the removal road, by its identity, as everywhere. Panel calls on
// the main thread; remember and resolve on any thread but the main one (they read the disk).
class HostFiles final : public pluginkit::PluginFiles {
public:
    explicit HostFiles(std::shared_ptr<FilePanels> panels = nullptr);

    [[nodiscard]] QFuture<std::vector<std::string>> chooseFiles(std::vector<std::string> types,
                                                                bool allowsMultiple) override;
    // The button reads "选择" or "Choose", and the message is resolved, in the language of the call.
    [[nodiscard]] QFuture<std::optional<std::string>> chooseFolder(std::optional<pluginkit::LocalizedText> message,
                                                                   std::optional<std::string> startingAt) override;
    [[nodiscard]] QFuture<std::optional<std::string>> chooseSaveLocation(std::string suggestedName,
                                                                         std::vector<std::string> types) override;
    [[nodiscard]] std::optional<pluginkit::RememberedLocation> remember(const std::string& path) override;
    [[nodiscard]] std::optional<std::string> resolve(const pluginkit::RememberedLocation& location) override;

private:
    std::shared_ptr<FilePanels> m_panels;
};

}  // namespace sorvi::pluginhost
