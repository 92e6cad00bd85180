// The desktop notifier on a private session bus: what the settings page calls the notification
// permission follows whether anything on the bus provides notifications.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string_view>

#include "app/model/models/FreedesktopNotifier.h"

namespace sorvi::appmodel {
namespace {

// A notification server that answers GetCapabilities.
class FakeNotificationServer final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("GetCapabilities")) return false;
        return connection.send(message.createReply(QStringList{QStringLiteral("body"), QStringLiteral("actions")}));
    }
};

// One private session bus: `activatable` adds a service file that names the notification
// service with a program that exits at once (a provider the bus knows but cannot start).
class PrivateBus {
public:
    explicit PrivateBus(bool activatable) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid()) return;
        QByteArray services;
        if (activatable) {
            QFile service(m_dir.filePath(QStringLiteral("org.freedesktop.Notifications.service")));
            if (!service.open(QIODevice::WriteOnly)) return;
            service.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
            services = "<servicedir>" + m_dir.path().toUtf8() + "</servicedir>";
        }
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write("<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8() + "</listen>" + services +
                     "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        config.close();
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 30000)) return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    [[nodiscard]] bool running() const { return !m_address.isEmpty(); }
    [[nodiscard]] QDBusConnection connect(const QString& name) {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

std::optional<DesktopNotifier::Permission> permissionOf(FreedesktopNotifier& notifier) {
    std::optional<DesktopNotifier::Permission> answer;
    notifier.queryPermission([&answer](DesktopNotifier::Permission permission) { answer = permission; });
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, 30000);
    return answer;
}

// A session bus where nothing provides notifications is told as no bus at all is: no desktop
// notification service was found. A provider that answers allows them.
TEST(FreedesktopNotifierTest, PermissionFollowsWhetherAnythingOnTheBusProvidesNotifications) {
    struct Row {
        std::string_view name;
        bool activatable;   // the bus knows a provider it cannot start
        bool served;        // a provider owns the name and answers
        DesktopNotifier::Permission expected;
    };
    const Row rows[] = {
        {"nothing owns the name, nothing can be started", false, false, DesktopNotifier::Permission::Unavailable},
        {"a provider the bus cannot start", true, false, DesktopNotifier::Permission::Unavailable},
        {"a provider that answers", false, true, DesktopNotifier::Permission::Allowed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateBus bus(row.activatable);
        ASSERT_TRUE(bus.running()) << "dbus-daemon is needed (scripts/setup.sh installs it)";
        FakeNotificationServer server;
        QDBusConnection serving = bus.connect(QStringLiteral("notifications-server"));
        if (row.served) {
            ASSERT_TRUE(serving.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server));
            ASSERT_TRUE(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }
        FreedesktopNotifier notifier(bus.connect(QStringLiteral("notifications-client")));
        EXPECT_EQ(permissionOf(notifier), row.expected);
    }

    // No bus at all.
    FreedesktopNotifier unconnected(QDBusConnection(QStringLiteral("no-such-connection")));
    EXPECT_EQ(permissionOf(unconnected), DesktopNotifier::Permission::Unavailable);
}

}  // namespace
}  // namespace sorvi::appmodel
