#pragma once

#include <QObject>
#include <QString>

class QDBusVariant;
class QDBusPendingCallWatcher;

namespace sorvi::kit {

class Theme;
class Motion;

// Follows the desktop's colour scheme, contrast and animation preference through the
// freedesktop settings portal on the session bus. Every call is asynchronous with a timeout;
// without a portal (or without a session bus) nothing changes and the interface stays light,
// standard contrast, animated. Main thread only.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    DesktopAppearance(Theme& theme, Motion& motion, QObject* parent = nullptr);

    // Reads the current values and subscribes to changes.
    void start();

    // Applies one portal setting: org.freedesktop.appearance color-scheme (1 = prefer dark) and
    // contrast (1 = high), org.gnome.desktop.interface enable-animations (false = reduce motion).
    // Other settings are ignored.
    void apply(const QString& group, const QString& key, const QVariant& value);

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);

    Theme& m_theme;
    Motion& m_motion;
};

}  // namespace sorvi::kit
