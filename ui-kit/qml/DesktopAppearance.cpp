/*
 * Carries three desktop settings from the settings portal on the session bus into Theme and
 * Motion. start() subscribes to changes and then sends one asynchronous read per setting. Read
 * replies and change signals both pass through unwrap() and end in apply(), which picks the setter
 * by group and key.
 */
#include "ui-kit/qml/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "ui-kit/qml/Motion.h"
#include "ui-kit/qml/Theme.h"

namespace sorvi::kit {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
constexpr int portalTimeoutMs = 2000;

// Read returns the value wrapped in one or two variants depending on the portal's version.
QVariant unwrap(QVariant value) {
    // A value wrapped twice takes two passes and a plain one none; the bound of three keeps the
    // loop finite.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>(); ++i) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

DesktopAppearance::DesktopAppearance(Theme& theme, Motion& motion, QObject* parent)
    : QObject(parent), m_theme(theme), m_motion(motion) {}

void DesktopAppearance::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Subscribed before the reads, so a change made while they are pending is still delivered. The
    // slot is looked up by this text at run time, so it must match the declaration in the header.
    bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(appearanceGroup, QStringLiteral("color-scheme"));
    read(appearanceGroup, QStringLiteral("contrast"));
    read(gnomeInterfaceGroup, QStringLiteral("enable-animations"));
}

void DesktopAppearance::read(const QString& group, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, portalTimeoutMs), this);
    // Group and key are captured by copy because the reply arrives after read() has returned. An
    // error, including a timeout, leaves Theme and Motion as they are.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        const QDBusPendingReply<QVariant> reply = *watcher;
        if (!reply.isError()) {
            apply(group, key, unwrap(reply.value()));
        }
        // Deleted later because the watcher is still emitting its signal here.
        watcher->deleteLater();
    });
}

void DesktopAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    apply(group, key, unwrap(value.variant()));
}

void DesktopAppearance::apply(const QString& group, const QString& key, const QVariant& value) {
    if (group == appearanceGroup && key == QLatin1String("color-scheme")) {
        // 0 no preference, 1 prefer dark, 2 prefer light.
        m_theme.setDark(value.toUInt() == 1);
    } else if (group == appearanceGroup && key == QLatin1String("contrast")) {
        m_theme.setIncreasedContrast(value.toUInt() == 1);
    } else if (group == gnomeInterfaceGroup && key == QLatin1String("enable-animations")) {
        // The portal says whether animations are on, Motion whether to reduce them, hence the
        // negation: false gives true.
        m_motion.setReduceMotion(!value.toBool());
    }
}

}  // namespace sorvi::kit
