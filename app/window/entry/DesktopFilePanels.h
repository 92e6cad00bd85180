#pragma once

#include <QFuture>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugin-host/FilePanels.h"

class QFileDialog;

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::window {

// The desktop's open and save panels (Qt's file dialogs) behind the host's file service. Each
// call opens one application-modal panel and answers when it closes: the chosen paths, or an
// empty list / nothing when it was dismissed. Content types (uniform type identifiers) become
// the panel's MIME filters where this desktop knows one; an unknown type allows any file.
// A panel the feature names no folder for opens in the user's folder of its kind from the run's
// home layout (whose user-dirs file went through the platform's bounded reader; Qt's own reader
// of that file would wait for ever on a FIFO put in its place), else in the home folder.
// The window never waits on a place for a panel: where it starts, and which of the places Qt's
// panels remember (last folder, history, sidebar) it may show, is decided off the window's
// thread, and a folder that does not answer within a moment (a share whose server went away)
// is passed over: the panel opens at the next place that answers, a moment after the call.
// A closed panel is let go (its widgets, the thread that lists its folders and its file watcher)
// as soon as that thread is done; one whose listing waits on a share that stopped answering is
// kept, hidden, until it is done, and its folder is passed over meanwhile. The application quits
// at once with panels kept.
// Main thread only; needs a QApplication.
class DesktopFilePanels final : public pluginhost::FilePanels {
public:
    // `layout`: the run's home layout; none: the layout of this process's environment, read
    // again for each panel.
    explicit DesktopFilePanels(std::shared_ptr<const platform::HomeLayout> layout);
    ~DesktopFilePanels() override;

    [[nodiscard]] QFuture<std::vector<std::string>> chooseFiles(OpenFiles request) override;
    [[nodiscard]] QFuture<std::optional<std::string>> chooseFolder(OpenFolder request) override;
    [[nodiscard]] QFuture<std::optional<std::string>> chooseSaveLocation(Save request) override;

    // The folders where the listing of a closed panel has been waiting for longer than a place may
    // take to answer (a folder on a share that stopped answering, or one that holds its mount
    // point); no panel starts in them meanwhile.
    [[nodiscard]] static std::set<std::string> waitingPlaces();

    // The MIME filters of these content types; empty when any file will do.
    [[nodiscard]] static QStringList mimeFilters(const std::vector<std::string>& types);

private:
    std::shared_ptr<const platform::HomeLayout> m_layout;
};

}  // namespace sorvi::window
