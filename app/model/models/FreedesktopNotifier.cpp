#include "app/model/models/FreedesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace sorvi::appmodel {

namespace {
const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotifyInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kNotifyTimeoutMs = 5000;
}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

void FreedesktopNotifier::queryPermission(std::function<void(Permission)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(Permission::Unavailable);
        return;
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kNotifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        done(w->isError() ? Permission::Unknown : Permission::Allowed);
    });
}

void FreedesktopNotifier::post(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("Notify"));
    // The body is plain text from our own texts; markup-capable servers would read '<' as a tag.
    QString plain = body;
    plain.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    call << QStringLiteral("Sorvi") << static_cast<uint>(m_lastId) << QString() << title << plain
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << QVariantMap() << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kNotifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        if (!reply.isError()) m_lastId = reply.value();
    });
}

void FreedesktopNotifier::removeDelivered() {
    if (m_lastId == 0) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("CloseNotification"));
    call << static_cast<uint>(m_lastId);
    m_lastId = 0;
    (void)bus.asyncCall(call, kNotifyTimeoutMs);
}

void FreedesktopNotifier::actionInvoked(uint id, const QString& actionKey) {
    // Only our own notice: other applications' actions arrive on the same signal.
    if (id == 0 || id != m_lastId || actionKey != QStringLiteral("default")) return;
    if (onOpen) onOpen();
}

void FreedesktopNotifier::notificationClosed(uint id, uint /*reason*/) {
    if (id == m_lastId) m_lastId = 0;
}

}  // namespace sorvi::appmodel
