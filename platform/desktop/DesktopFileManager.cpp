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

DesktopFileManager::DesktopFileManager(QObject* parent, std::chrono::milliseconds timeout)
    : QObject(parent), m_timeout(timeout) {}

void DesktopFileManager::reveal(const QString& path) { send(FileManagerRequest::reveal(path.toStdString())); }

void DesktopFileManager::openTrash(const QString& homeTrashFilesFolder) {
    send(FileManagerRequest::openTrash(homeTrashFilesFolder.toStdString()));
}

void DesktopFileManager::send(const FileManagerRequest& request) {
    if (request.uris.empty()) {
        return;
    }
    const QUrl fallback(desktopText(request.fallbackUrl), QUrl::StrictMode);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(fallback);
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
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(m_timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, fallback](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<> reply = *done;
        done->deleteLater();
        if (reply.isError()) {
            QDesktopServices::openUrl(fallback);
            emit finished(false);
            return;
        }
        emit finished(true);
    });
}

}  // namespace sorvi::platform
