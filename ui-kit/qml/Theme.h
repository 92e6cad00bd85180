#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "platform/Result.h"

class QQmlEngine;
class QJSEngine;

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::kit {

// The appearance theme (warm or ink, persisted under "appearanceTheme"), the colour scheme and
// contrast the desktop asks for, and the colour roles they resolve to. Every role property is
// re-announced when any of the three changes, so bound colours follow at once. QML reads a
// role by name with `Theme[roleName]` so that the read is tracked. Main thread only.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY appearanceChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast WRITE setIncreasedContrast NOTIFY appearanceChanged)
    Q_PROPERTY(double glassFillOpacity READ glassFillOpacity NOTIFY appearanceChanged)
    // The window backdrop's opacities of the current theme.
    Q_PROPERTY(double healthAuraOpacityLight READ healthAuraOpacityLight NOTIFY appearanceChanged)
    Q_PROPERTY(double healthAuraOpacityDark READ healthAuraOpacityDark NOTIFY appearanceChanged)
    Q_PROPERTY(double backdropImageOverlayLight READ backdropImageOverlayLight NOTIFY appearanceChanged)
    Q_PROPERTY(double backdropImageOverlayDark READ backdropImageOverlayDark NOTIFY appearanceChanged)
    Q_PROPERTY(double outlineWidth READ outlineWidth NOTIFY appearanceChanged)
    Q_PROPERTY(bool usesSerifTitles READ usesSerifTitles NOTIFY appearanceChanged)
#define SORVI_KIT_ROLE(name) Q_PROPERTY(QColor name READ name NOTIFY appearanceChanged)
    SORVI_KIT_ROLE(canvas)
    SORVI_KIT_ROLE(background)
    SORVI_KIT_ROLE(sidebar)
    SORVI_KIT_ROLE(surface)
    SORVI_KIT_ROLE(raisedSurface)
    SORVI_KIT_ROLE(row)
    SORVI_KIT_ROLE(field)
    SORVI_KIT_ROLE(selectedRow)
    SORVI_KIT_ROLE(primary)
    SORVI_KIT_ROLE(ink)
    SORVI_KIT_ROLE(secondary)
    SORVI_KIT_ROLE(muted)
    SORVI_KIT_ROLE(quiet)
    SORVI_KIT_ROLE(line)
    SORVI_KIT_ROLE(accent)
    SORVI_KIT_ROLE(info)
    SORVI_KIT_ROLE(success)
    SORVI_KIT_ROLE(successSoft)
    SORVI_KIT_ROLE(amber)
    SORVI_KIT_ROLE(amberSoft)
    SORVI_KIT_ROLE(danger)
    SORVI_KIT_ROLE(dangerSoft)
    SORVI_KIT_ROLE(dangerFill)
    SORVI_KIT_ROLE(dangerOn)
#undef SORVI_KIT_ROLE

public:
    // `store` may be null (the choice is not persisted).
    explicit Theme(std::shared_ptr<platform::SettingsStore> store, QObject* parent = nullptr);
    ~Theme() override;

    [[nodiscard]] QString theme() const;
    // "warm" or "ink"; any other text is refused. Stored on every assignment; a theme the store
    // refuses is not taken (the next start would not show it): `themeChanged` tells the controls
    // to show the stored one again and `settingNotSaved` gives the store's cause.
    void setTheme(const QString& theme);
    [[nodiscard]] bool dark() const { return m_dark; }
    void setDark(bool dark);
    [[nodiscard]] bool increasedContrast() const { return m_increasedContrast; }
    void setIncreasedContrast(bool increased);
    [[nodiscard]] double glassFillOpacity() const;
    [[nodiscard]] double healthAuraOpacityLight() const;
    [[nodiscard]] double healthAuraOpacityDark() const;
    [[nodiscard]] double backdropImageOverlayLight() const;
    [[nodiscard]] double backdropImageOverlayDark() const;
    [[nodiscard]] double outlineWidth() const;
    [[nodiscard]] bool usesSerifTitles() const;

    // The colour of a role by its name; an unknown name gives an invalid colour.
    Q_INVOKABLE [[nodiscard]] QColor color(const QString& role) const;

    // Surfaces by role name ("panel", "row", "field", "tag", "control", "selectedControl",
    // "primaryControl"): the colour role of the fill, its opacity under `theme`, its default radius.
    Q_INVOKABLE [[nodiscard]] QString surfaceFillRole(const QString& surface) const;
    Q_INVOKABLE [[nodiscard]] double surfaceFillOpacity(const QString& surface, const QString& theme) const;
    Q_INVOKABLE [[nodiscard]] double surfaceRadius(const QString& surface) const;

    // Status figures to the name of the colour role that draws them; null/undefined is "quiet".
    Q_INVOKABLE [[nodiscard]] QString healthRole(const QVariant& score) const;
    Q_INVOKABLE [[nodiscard]] QString pressureRole(const QVariant& percent) const;
    Q_INVOKABLE [[nodiscard]] QString batteryLevelRole(const QVariant& percent) const;
    Q_INVOKABLE [[nodiscard]] QString batteryHealthRole(const QVariant& percent) const;

#define SORVI_KIT_ROLE(name) [[nodiscard]] QColor name() const { return color(QStringLiteral(#name)); }
    SORVI_KIT_ROLE(canvas)
    SORVI_KIT_ROLE(background)
    SORVI_KIT_ROLE(sidebar)
    SORVI_KIT_ROLE(surface)
    SORVI_KIT_ROLE(raisedSurface)
    SORVI_KIT_ROLE(row)
    SORVI_KIT_ROLE(field)
    SORVI_KIT_ROLE(selectedRow)
    SORVI_KIT_ROLE(primary)
    SORVI_KIT_ROLE(ink)
    SORVI_KIT_ROLE(secondary)
    SORVI_KIT_ROLE(muted)
    SORVI_KIT_ROLE(quiet)
    SORVI_KIT_ROLE(line)
    SORVI_KIT_ROLE(accent)
    SORVI_KIT_ROLE(info)
    SORVI_KIT_ROLE(success)
    SORVI_KIT_ROLE(successSoft)
    SORVI_KIT_ROLE(amber)
    SORVI_KIT_ROLE(amberSoft)
    SORVI_KIT_ROLE(danger)
    SORVI_KIT_ROLE(dangerSoft)
    SORVI_KIT_ROLE(dangerFill)
    SORVI_KIT_ROLE(dangerOn)
#undef SORVI_KIT_ROLE

    static void setInstance(Theme* instance);
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void themeChanged();
    void appearanceChanged();
    void settingNotSaved(const sorvi::platform::Error& cause);

private:
    std::shared_ptr<platform::SettingsStore> m_store;
    bool m_ink = false;
    bool m_dark = false;
    bool m_increasedContrast = false;
    static Theme* s_instance;
};

}  // namespace sorvi::kit
