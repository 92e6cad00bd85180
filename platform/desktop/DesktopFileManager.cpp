/*
 * Turns reveal and Trash requests into one asynchronous D-Bus call each, and opens the request's
 * fallback URL when the bus is not connected or the reply is an error, a timeout included. Both
 * kinds go through send(), which reports the outcome with finished; a request without URIs ends
 * silently. open() uses neither the bus nor the signal.
 */
#include "platform/desktop/DesktopFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include "platform/FileManagerRequest.h"

namespace sorvi::platform {

namespace {

QString desktopText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DesktopFileManager::DesktopFileManager(QObject* parent) : DesktopFileManager(Options{}, parent) {}

DesktopFileManager::DesktopFileManager(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    // Calling an empty std::function throws, so the default goes in here and the other methods
    // call it unchecked.
    if (!m_options.openFallback) {
        m_options.openFallback = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
}

void DesktopFileManager::reveal(const QString& path) { send(FileManagerRequest::reveal(path.toStdString())); }

void DesktopFileManager::open(const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) {
        return;
    }
    m_options.openFallback(QUrl::fromLocalFile(path));
}

void DesktopFileManager::openTrash(const QString& homeTrashFilesFolder) {
    send(FileManagerRequest::openTrash(homeTrashFilesFolder.toStdString()));
}

void DesktopFileManager::send(const FileManagerRequest& request) {
    if (request.uris.empty()) {
        return;
    }
    // Built up front because the reply arrives after `request` is gone; the lambda below keeps its
    // own copy.
    const QUrl fallback(desktopText(request.fallbackUrl), QUrl::StrictMode);
    QDBusConnection bus = m_options.bus;
    if (!bus.isConnected()) {
        // This branch emits finished before send() returns, so receivers must already be
        // connected.
        m_options.openFallback(fallback);
        emit finished(false);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(desktopText(FileManagerRequest::service), desktopText(FileManagerRequest::objectPath),
                                       desktopText(FileManagerRequest::interface), desktopText(request.methodName()));
    QStringList uris;
    for (const auto& uri : request.uris) {
        uris << desktopText(uri);
    }
    call << uris << QString();  // the startup id: none
    // Both the watcher and the connection belong to this object: destroying it while a call is
    // pending runs neither the fallback nor finished.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(m_options.timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, fallback](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<> reply = *done;
        done->deleteLater();
        if (reply.isError()) {
            m_options.openFallback(fallback);
            emit finished(false);
            return;
        }
        emit finished(true);
    });
}

}  // namespace sorvi::platform
