/*
 * Passes a chosen picture to a WindowBackgroundStore built for the current folder on each call,
 * then publishes the result through chosen().
 */
#include "ui-kit/qml/WindowBackgroundChooser.h"

#include "ui-kit/rules/WindowBackgroundStore.h"

namespace sorvi::kit {

WindowBackgroundChooser::WindowBackgroundChooser(QObject* parent) : QObject(parent) {}

void WindowBackgroundChooser::setFolder(const QString& folder) {
    if (folder != m_folder) {
        m_folder = folder;
        emit folderChanged();
    }
}

bool WindowBackgroundChooser::choose(const QUrl& file) {
    WindowBackgroundStore store(m_folder.toStdString());
    const auto copy = store.importWindowBackground(file.isLocalFile() ? file.toLocalFile().toStdString() : std::string());
    if (!copy) {
        // The URL and revision stay untouched, but chosen() is still emitted because errorMessage
        // is announced by it too.
        m_error = QString::fromStdString(copy.error().describe());
        emit chosen();
        return false;
    }
    m_error.clear();
    m_url = QUrl::fromLocalFile(QString::fromStdString(copy.value()));
    // The copy may have the same URL as the one before, so the revision is what tells a viewer to
    // load again.
    ++m_revision;
    emit chosen();
    return true;
}

bool WindowBackgroundChooser::clear() {
    WindowBackgroundStore store(m_folder.toStdString());
    const auto cleared = store.removeStoredWallpapers();
    m_error = cleared ? QString() : QString::fromStdString(cleared.error().describe());
    // A failed removal keeps the URL and revision, so the picture stays in use and only the error
    // text changes.
    if (cleared) {
        m_url = QUrl();
        ++m_revision;
    }
    emit chosen();
    return cleared.ok();
}

}  // namespace sorvi::kit
