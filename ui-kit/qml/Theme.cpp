/*
 * Answers QML's questions about colours, surfaces and status roles from the current appearance.
 * Three flags hold that appearance: ink or warm, dark or light, and increased or standard
 * contrast. Most getters pick the theme's tokens from the first flag and pass them to the shared
 * rules, adding the others where they matter. The theme choice is read from the settings store at
 * construction and written back by setTheme, while the other two flags are only set from outside.
 * appearanceChanged tells bindings to read again.
 */
#include "ui-kit/qml/Theme.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/Settings.h"
#include "ui-kit/rules/ColorRoles.h"
#include "ui-kit/rules/Surfaces.h"
#include "ui-kit/rules/ThemeTokens.h"

namespace sorvi::kit {

// The instance that create hands to QML, held without ownership.
Theme* Theme::s_instance = nullptr;

namespace {

// Names are matched exactly, case included. An unknown one gives nothing, and the callers here
// then use the panel surface.
std::optional<AppSurfaceRole> surfaceRoleFromName(const QString& name) {
    static constexpr std::array<std::pair<const char*, AppSurfaceRole>, 7> names{{
        {"panel", AppSurfaceRole::Panel},
        {"row", AppSurfaceRole::Row},
        {"field", AppSurfaceRole::Field},
        {"tag", AppSurfaceRole::Tag},
        {"control", AppSurfaceRole::Control},
        {"selectedControl", AppSurfaceRole::SelectedControl},
        {"primaryControl", AppSurfaceRole::PrimaryControl},
    }};
    for (const auto& [key, role] : names) {
        if (name == QLatin1String(key)) {
            return role;
        }
    }
    return std::nullopt;
}

QString statusRoleName(StatusRole status) {
    const std::string_view name = colorRoleName(colorRole(status));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A finite or NaN number from QML; null, undefined and non-numbers are absent.
std::optional<double> optionalNumber(const QVariant& value) {
    // NaN passes through as a number, so a caller that cannot use it must test for it, as
    // healthRole does.
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

}  // namespace

Theme::Theme(std::shared_ptr<platform::SettingsStore> store, QObject* parent) : QObject(parent), m_store(std::move(store)) {
    std::optional<std::string> stored;
    if (m_store) {
        stored = m_store->stringValue(appearanceThemeStorageKey);
    }
    // The view points into stored, which outlives this call. Without a store or a saved value, the
    // rule receives nullopt and picks the default.
    m_ink = storedAppearanceTheme(stored ? std::optional<std::string_view>(*stored) : std::nullopt) == AppearanceTheme::Ink;
}

Theme::~Theme() {
    // Another Theme, such as one that create made for an engine, must not unregister the shared
    // instance when it is destroyed.
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

QString Theme::theme() const { return m_ink ? QStringLiteral("ink") : QStringLiteral("warm"); }

void Theme::setTheme(const QString& theme) {
    const auto parsed = appearanceThemeFromRaw(theme.toStdString());
    if (!parsed) {
        qWarning("Theme: unknown appearance theme %s", qPrintable(theme));
        return;
    }
    if (m_store) {
        // Saving comes before the change, so a failed write leaves the old theme active.
        // themeChanged is still emitted then, so that a control already showing the new choice
        // reads the old value back.
        if (const platform::Status saved = m_store->setValue(appearanceThemeStorageKey, std::string(rawValue(*parsed)));
            !saved.ok()) {
            emit themeChanged();
            emit settingNotSaved(saved.error());
            return;
        }
    }
    m_ink = *parsed == AppearanceTheme::Ink;
    emit themeChanged();
    emit appearanceChanged();
}

void Theme::setDark(bool dark) {
    if (dark != m_dark) {
        m_dark = dark;
        emit appearanceChanged();
    }
}

void Theme::setIncreasedContrast(bool increased) {
    if (increased != m_increasedContrast) {
        m_increasedContrast = increased;
        emit appearanceChanged();
    }
}

double Theme::healthAuraOpacityLight() const {
    return tokens(m_ink ? AppearanceTheme::Ink : AppearanceTheme::Warm).healthAuraOpacityLight;
}

double Theme::healthAuraOpacityDark() const {
    return tokens(m_ink ? AppearanceTheme::Ink : AppearanceTheme::Warm).healthAuraOpacityDark;
}

double Theme::backdropImageOverlayLight() const {
    return tokens(m_ink ? AppearanceTheme::Ink : AppearanceTheme::Warm).backdropImageOverlayLight;
}

double Theme::backdropImageOverlayDark() const {
    return tokens(m_ink ? AppearanceTheme::Ink : AppearanceTheme::Warm).backdropImageOverlayDark;
}

double Theme::glassFillOpacity() const {
    return tokens(m_ink ? AppearanceTheme::Ink : AppearanceTheme::Warm).glassFillOpacity;
}

double Theme::outlineWidth() const {
    return surfaceLook(AppSurfaceRole::Panel, tokens(m_ink ? AppearanceTheme::Ink : AppearanceTheme::Warm),
                       m_increasedContrast ? Contrast::Increased : Contrast::Standard)
        .outlineWidth;
}

bool Theme::usesSerifTitles() const { return tokens(m_ink ? AppearanceTheme::Ink : AppearanceTheme::Warm).usesSerifTitles; }

QColor Theme::color(const QString& role) const {
    const auto parsed = colorRoleFromName(role.toStdString());
    if (!parsed) {
        return {};
    }
    const std::uint32_t word = resolveColor(tokens(m_ink ? AppearanceTheme::Ink : AppearanceTheme::Warm), *parsed,
                                            m_dark ? ColorScheme::Dark : ColorScheme::Light,
                                            m_increasedContrast ? Contrast::Increased : Contrast::Standard);
    // The top byte is forced to full alpha, so a word of 0x336699 becomes 0xFF336699, an opaque
    // colour.
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | word));
}

QString Theme::surfaceFillRole(const QString& surface) const {
    const std::string_view name = colorRoleName(surfaceFill(surfaceRoleFromName(surface).value_or(AppSurfaceRole::Panel)));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Uses the theme passed in, not the active one, so either can be asked about at any time. Any name
// but "ink" means warm, and contrast is always standard here.
double Theme::surfaceFillOpacity(const QString& surface, const QString& theme) const {
    const AppearanceTheme t = theme == QLatin1String("ink") ? AppearanceTheme::Ink : AppearanceTheme::Warm;
    return surfaceLook(surfaceRoleFromName(surface).value_or(AppSurfaceRole::Panel), tokens(t), Contrast::Standard)
        .fillOpacity;
}

double Theme::surfaceRadius(const QString& surface) const {
    return defaultCornerRadius(surfaceRoleFromName(surface).value_or(AppSurfaceRole::Panel));
}

QString Theme::healthRole(const QVariant& score) const {
    // A score that is not a finite number is treated as no score.
    const auto value = optionalNumber(score);
    if (!value || !std::isfinite(*value)) {
        return statusRoleName(healthStatus(std::nullopt));
    }
    // The clamp keeps the cast defined, since converting a double outside the range of int is
    // undefined behaviour: 5e12 becomes 1000000000, which fits. The cast drops the fraction, so
    // 72.9 is judged as 72. NaN has to be excluded earlier, because a clamp lets it through.
    return statusRoleName(healthStatus(static_cast<int>(std::clamp(*value, -1e9, 1e9))));
}

QString Theme::pressureRole(const QVariant& percent) const { return statusRoleName(pressureStatus(optionalNumber(percent))); }

QString Theme::batteryLevelRole(const QVariant& percent) const {
    return statusRoleName(batteryLevelStatus(optionalNumber(percent)));
}

QString Theme::batteryHealthRole(const QVariant& percent) const {
    return statusRoleName(batteryHealthStatus(optionalNumber(percent)));
}

void Theme::setInstance(Theme* instance) { s_instance = instance; }

Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    if (s_instance != nullptr) {
        // Without this the QML engine could take ownership of the shared instance and delete it
        // while C++ still uses it.
        QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
        return s_instance;
    }
    // With no instance set, the engine gets a Theme of its own as a child. It has no store, so it
    // starts with the default theme and setTheme changes it in memory only.
    return new Theme(nullptr, engine);
}

}  // namespace sorvi::kit
