#pragma once

#include <QDBusConnection>
#include <QObject>

#include <cstdint>

#include "app/model/models/AppModelServices.h"

namespace sorvi::appmodel {

// Notifications through the session bus's org.freedesktop.Notifications service. Permission
// is "allowed" when the service answers, "unavailable" without a session bus and when nothing on
// the bus provides the service (no owner and none the bus can start, or one it could not start),
// "unknown" when a provider is there but does not answer in time. Each new notice replaces the previous one (the same slot, like one request
// identifier); opening it (its default action) calls onOpen. Every call is asynchronous with
// a timeout; nothing blocks the main thread. Main thread only.
class FreedesktopNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    explicit FreedesktopNotifier(QObject* parent = nullptr);
    // Through `bus` in place of the session bus (tests give a private one).
    explicit FreedesktopNotifier(QDBusConnection bus, QObject* parent = nullptr);

    void queryPermission(std::function<void(Permission)> done) override;
    void post(const QString& title, const QString& body) override;
    void removeDelivered() override;

private Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    // Asks the provider for its capabilities: allowed when it answers.
    void askProvider(std::function<void(Permission)> done);

    QDBusConnection m_bus;
    std::uint32_t m_lastId = 0;
};

}  // namespace sorvi::appmodel
