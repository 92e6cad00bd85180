#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

namespace sorvi::platform {

struct FileManagerRequest;

// Asks the desktop's file manager to show an item or the Trash over D-Bus
// (org.freedesktop.FileManager1), asynchronously with a short timeout; when the service is
// missing, fails or does not answer in time, the fallback folder URL is opened instead. Never
// blocks the calling thread; arguments travel as URIs, never through a shell. Main thread only.
class DesktopFileManager : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The bus the file manager is asked on (tests pass a private bus).
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Opens the fallback folder URL (the desktop's URL handler by default).
        std::function<void(const QUrl&)> openFallback;
        std::chrono::milliseconds timeout{2000};
    };

    explicit DesktopFileManager(QObject* parent = nullptr);
    DesktopFileManager(Options options, QObject* parent = nullptr);

    // Shows `path` selected in a file manager window. A relative path does nothing.
    void reveal(const QString& path);
    // Opens the Trash; `homeTrashFilesFolder` is opened when the file manager cannot do it.
    void openTrash(const QString& homeTrashFilesFolder);
    // Opens `path` (a file or folder) in the desktop's default handler, through the same URL
    // handler as the fallback. The path is handed on as a URL and never read here: it may lie on
    // a disk that does not answer. (QML's Qt.openUrlExternally is no substitute: it first runs
    // the engine's file selectors over the URL, which look on the disk beside the file, on the
    // calling thread.) A relative path does nothing.
    void open(const QString& path);

signals:
    // Reported once per request: true when the file manager took it, false when the fallback ran.
    void finished(bool viaFileManager);

private:
    void send(const FileManagerRequest& request);
    Options m_options;
};

}  // namespace sorvi::platform
