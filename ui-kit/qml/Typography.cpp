/*
 * Builds the QFont values that QML binds to. Role getters combine a role, the language and serif
 * switches and the text scale into a FontSpec through the rules functions, and makeFont() turns
 * that into a QFont. Nothing is cached, so fontsChanged only has to make bindings read again. The
 * engine obtains the object through create(), which prefers the instance registered with
 * setInstance().
 */
#include "ui-kit/qml/Typography.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <cmath>

#include "ui-kit/qml/Localization.h"
#include "ui-kit/qml/Theme.h"
#include "ui-kit/rules/Typography.h"

namespace sorvi::kit {

Typography* Typography::s_instance = nullptr;

namespace {

QFont makeFont(const FontSpec& spec) {
    QFont font;
    // Inter has no CJK glyphs: each design lists a CJK face after its Latin one so Chinese text
    // never falls back to boxes. No rounded face ships with the system, so rounded uses Inter.
    switch (spec.design) {
    case FontDesign::Serif:
        font.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Serif")});
        break;
    case FontDesign::Monospaced:
        font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC")});
        break;
    case FontDesign::Default:
    case FontDesign::Rounded:
        font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Sans CJK SC")});
        break;
    }
    // Qt takes whole pixel sizes above 0 only, so the size is rounded and then raised to at least
    // 1: 12.5 becomes 13, and 0.3 rounds to 0 and becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.pixelSize))));
    switch (spec.weight) {
    case FontWeight::Regular: font.setWeight(QFont::Normal); break;
    case FontWeight::Medium: font.setWeight(QFont::Medium); break;
    case FontWeight::Semibold: font.setWeight(QFont::DemiBold); break;
    case FontWeight::Bold: font.setWeight(QFont::Bold); break;
    }
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// QML passes a plain number, so a negative one stands for "no size given" and becomes an empty
// optional. Zero is passed on as a real size.
std::optional<double> sizeArgument(double size) { return size < 0 ? std::nullopt : std::optional<double>(size); }

}  // namespace

Typography::Typography(Localization* localization, Theme* theme, QObject* parent)
    : QObject(parent), m_localization(localization), m_theme(theme) {
    // Signals are chained directly to fontsChanged. Without a localization or theme object there
    // is nothing to listen to, and the matching switch stays false.
    if (m_localization != nullptr) {
        connect(m_localization, &Localization::languageChanged, this, &Typography::fontsChanged);
    }
    if (m_theme != nullptr) {
        connect(m_theme, &Theme::themeChanged, this, &Typography::fontsChanged);
    }
}

void Typography::setTextScale(double scale) {
    // The finite test comes first because NaN would pass both comparisons after it. An equal scale
    // returns early, so bindings are not evaluated again for nothing.
    if (!std::isfinite(scale) || scale <= 0 || scale == m_textScale) {
        return;
    }
    m_textScale = scale;
    emit fontsChanged();
}

namespace {
TypographySwitches switchesOf(const Localization* localization, const Theme* theme) {
    // Read afresh on each getter call, so a font always matches the language and theme of that
    // moment. A null pointer counts as not English or as no serif titles.
    return {localization != nullptr && localization->english(), theme != nullptr && theme->usesSerifTitles()};
}
}  // namespace

QFont Typography::pageTitle() const { return makeFont(roleFont(AppTypeRole::PageTitle, switchesOf(m_localization, m_theme), m_textScale)); }
QFont Typography::pageSubtitle() const { return makeFont(roleFont(AppTypeRole::PageSubtitle, switchesOf(m_localization, m_theme), m_textScale)); }
QFont Typography::sectionTitle() const { return makeFont(roleFont(AppTypeRole::SectionTitle, switchesOf(m_localization, m_theme), m_textScale)); }
QFont Typography::sectionSubtitle() const { return makeFont(roleFont(AppTypeRole::SectionSubtitle, switchesOf(m_localization, m_theme), m_textScale)); }
QFont Typography::body() const { return makeFont(roleFont(AppTypeRole::Body, switchesOf(m_localization, m_theme), m_textScale)); }
QFont Typography::bodyStrong() const { return makeFont(roleFont(AppTypeRole::BodyStrong, switchesOf(m_localization, m_theme), m_textScale)); }
QFont Typography::caption() const { return makeFont(roleFont(AppTypeRole::Caption, switchesOf(m_localization, m_theme), m_textScale)); }
// Takes neither the switches nor the text scale, which is what lets the property be declared
// CONSTANT.
QFont Typography::badge() const { return makeFont(makerFont(FontMaker::Badge, {})); }

// The kit:: prefix is required: inside the class the plain name finds this member, not the rules
// function. m_textScale is not applied here.
QFont Typography::bodyFont(double size) const { return makeFont(kit::bodyFont(sizeArgument(size))); }
QFont Typography::captionFont(double size) const { return makeFont(kit::captionFont(sizeArgument(size))); }

QFont Typography::system(double size, const QString& weight, const QString& design) const {
    // The spec starts as regular and default, so those two names need no branch, and an unknown
    // name falls back to them as well. The size is used without the text scale.
    FontSpec spec{size, FontWeight::Regular, FontDesign::Default};
    if (weight == QLatin1String("medium")) spec.weight = FontWeight::Medium;
    else if (weight == QLatin1String("semibold")) spec.weight = FontWeight::Semibold;
    else if (weight == QLatin1String("bold")) spec.weight = FontWeight::Bold;
    if (design == QLatin1String("serif")) spec.design = FontDesign::Serif;
    else if (design == QLatin1String("rounded")) spec.design = FontDesign::Rounded;
    else if (design == QLatin1String("monospaced")) spec.design = FontDesign::Monospaced;
    return makeFont(spec);
}

QString Typography::textFamily() const { return QStringLiteral("Inter"); }

void Typography::setInstance(Typography* instance) { s_instance = instance; }

Typography* Typography::create(QQmlEngine* engine, QJSEngine*) {
    if (s_instance != nullptr) {
        // Without this the QML engine could take ownership and delete an object that C++ code
        // still holds.
        QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
        return s_instance;
    }
    // With no registered instance the engine gets its own object as its child, which is destroyed
    // with it and follows neither language nor theme.
    return new Typography(nullptr, nullptr, engine);
}

}  // namespace sorvi::kit
