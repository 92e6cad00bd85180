#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace sorvi::kit {

class Localization;
class Theme;

// The fonts of the interface: Inter for text with Noto Sans CJK for Chinese, Noto Serif CJK
// for serif titles, DejaVu Sans Mono for data. Role fonts are re-announced when the language,
// the theme or the text scale changes. Main thread only.
class Typography : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY fontsChanged)
    Q_PROPERTY(QFont pageTitle READ pageTitle NOTIFY fontsChanged)
    Q_PROPERTY(QFont pageSubtitle READ pageSubtitle NOTIFY fontsChanged)
    Q_PROPERTY(QFont sectionTitle READ sectionTitle NOTIFY fontsChanged)
    Q_PROPERTY(QFont sectionSubtitle READ sectionSubtitle NOTIFY fontsChanged)
    Q_PROPERTY(QFont body READ body NOTIFY fontsChanged)
    Q_PROPERTY(QFont bodyStrong READ bodyStrong NOTIFY fontsChanged)
    Q_PROPERTY(QFont caption READ caption NOTIFY fontsChanged)
    Q_PROPERTY(QFont badge READ badge CONSTANT)

public:
    // Both may be null (Chinese-default, warm switches).
    Typography(Localization* localization, Theme* theme, QObject* parent = nullptr);

    [[nodiscard]] double textScale() const { return m_textScale; }
    // The user's text-size factor; values that are not positive finite numbers are refused.
    void setTextScale(double scale);

    [[nodiscard]] QFont pageTitle() const;
    [[nodiscard]] QFont pageSubtitle() const;
    [[nodiscard]] QFont sectionTitle() const;
    [[nodiscard]] QFont sectionSubtitle() const;
    [[nodiscard]] QFont body() const;
    [[nodiscard]] QFont bodyStrong() const;
    [[nodiscard]] QFont caption() const;
    [[nodiscard]] QFont badge() const;

    // A text style chosen from a point size (a negative size means "the default style").
    Q_INVOKABLE [[nodiscard]] QFont bodyFont(double size) const;
    Q_INVOKABLE [[nodiscard]] QFont captionFont(double size) const;
    // Fixed-size fonts: weight "regular", "medium", "semibold" or "bold"; design "default",
    // "serif", "rounded" or "monospaced".
    Q_INVOKABLE [[nodiscard]] QFont system(double size, const QString& weight, const QString& design) const;
    // The family of the text face (for the few controls that take a family name).
    Q_INVOKABLE [[nodiscard]] QString textFamily() const;

    static void setInstance(Typography* instance);
    static Typography* create(QQmlEngine* engine, QJSEngine* scriptEngine);

signals:
    void fontsChanged();

private:
    Localization* m_localization;
    Theme* m_theme;
    double m_textScale = 1.0;
    static Typography* s_instance;
};

}  // namespace sorvi::kit
