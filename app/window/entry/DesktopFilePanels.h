#pragma once

#include <QFuture>

#include <optional>
#include <string>
#include <vector>

#include "plugin-host/FilePanels.h"

class QFileDialog;

namespace sorvi::window {

// The desktop's open and save panels (Qt's file dialogs) behind the host's file service. Each
// call opens one application-modal panel and answers when it closes: the chosen paths, or an
// empty list / nothing when it was dismissed. Content types (uniform type identifiers) become
// the panel's MIME filters where this desktop knows one; an unknown type allows any file.
// Main thread only; needs a QApplication.
class DesktopFilePanels final : public pluginhost::FilePanels {
public:
    [[nodiscard]] QFuture<std::vector<std::string>> chooseFiles(OpenFiles request) override;
    [[nodiscard]] QFuture<std::optional<std::string>> chooseFolder(OpenFolder request) override;
    [[nodiscard]] QFuture<std::optional<std::string>> chooseSaveLocation(Save request) override;

    // The MIME filters of these content types; empty when any file will do.
    [[nodiscard]] static QStringList mimeFilters(const std::vector<std::string>& types);
};

}  // namespace sorvi::window
