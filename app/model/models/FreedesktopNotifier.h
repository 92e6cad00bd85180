#pragma once

#include <QObject>

#include <cstdint>

#include "app/model/models/AppModelServices.h"

namespace sorvi::appmodel {

// Notifications through the session bus's org.freedesktop.Notifications service. Permission
// is "allowed" when the service answers, "unknown" when it does not, "unavailable" without a
// session bus. Each new notice replaces the previous one (the same slot, like one request
// identifier); opening it (its default action) calls onOpen. Every call is asynchronous with
// a timeout; nothing blocks the main thread. Main thread only.
class FreedesktopNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    explicit FreedesktopNotifier(QObject* parent = nullptr);

    void queryPermission(std::function<void(Permission)> done) override;
    void post(const QString& title, const QString& body) override;
    void removeDelivered() override;

private Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    std::uint32_t m_lastId = 0;
};

}  // namespace sorvi::appmodel
