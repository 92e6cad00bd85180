#include "app/model/models/FreedesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace sorvi::appmodel {

namespace {
const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotifyInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");
constexpr int kNotifyTimeoutMs = 5000;

// An error that says nothing on the bus provides the service: no owner and no way to start one
// (ServiceUnknown, NameHasNoOwner), or the bus could not start the one it knows (Spawn.*).
bool noProvider(const QDBusError& error) {
    const QString name = error.name();
    return error.type() == QDBusError::ServiceUnknown || name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           name.startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn."));
}
}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QObject* parent) : FreedesktopNotifier(QDBusConnection::sessionBus(), parent) {}

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected()) return;
    // A signal not subscribed only means an opened notice does not bring the window forward.
    (void)m_bus.connect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    (void)m_bus.connect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

// Whether anything provides the service: a name owned now, or one the bus can start (asked in
// that order, each asynchronously with a timeout); then the provider itself.
void FreedesktopNotifier::queryPermission(std::function<void(Permission)> done) {
    if (!m_bus.isConnected()) {
        done(Permission::Unavailable);
        return;
    }
    QDBusMessage owned = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, QStringLiteral("NameHasOwner"));
    owned << kNotifyService;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(owned, kNotifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done = std::move(done)](QDBusPendingCallWatcher* w) mutable {
        w->deleteLater();
        const QDBusPendingReply<bool> hasOwner = *w;
        if (hasOwner.isError() || hasOwner.value()) {
            // Owned (or the bus would not say): the provider answers for itself.
            askProvider(std::move(done));
            return;
        }
        const QDBusMessage activatable =
            QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, QStringLiteral("ListActivatableNames"));
        auto* listed = new QDBusPendingCallWatcher(m_bus.asyncCall(activatable, kNotifyTimeoutMs), this);
        connect(listed, &QDBusPendingCallWatcher::finished, this, [this, done = std::move(done)](QDBusPendingCallWatcher* l) mutable {
            l->deleteLater();
            const QDBusPendingReply<QStringList> names = *l;
            if (!names.isError() && !names.value().contains(kNotifyService)) {
                done(Permission::Unavailable);
                return;
            }
            askProvider(std::move(done));
        });
    });
}

void FreedesktopNotifier::askProvider(std::function<void(Permission)> done) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kNotifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!w->isError()) done(Permission::Allowed);
        else done(noProvider(w->error()) ? Permission::Unavailable : Permission::Unknown);
    });
}

void FreedesktopNotifier::post(const QString& title, const QString& body) {
    QDBusConnection& bus = m_bus;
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
    QDBusConnection& bus = m_bus;
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("CloseNotification"));
    call << static_cast<uint>(m_lastId);
    m_lastId = 0;
    // Withdrawing a notice is a courtesy: one the server no longer has, or a server gone, leaves
    // nothing to tell.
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
