#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlComponent>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvi::kit {

// The one current tooltip of a window's content: which anchor it belongs to (a frame in the
// host's coordinates), its maximum width and its content (a text, or a component with data).
// Anchors show, move and hide their tip by the token that show returned, so a late hide of an
// older tip never closes a newer one. One store per QML engine; main thread only.
class TooltipStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY sessionChanged)
    Q_PROPERTY(int token READ token NOTIFY sessionChanged)
    Q_PROPERTY(QRectF anchor READ anchor NOTIFY sessionChanged)
    Q_PROPERTY(double maxWidth READ maxWidth NOTIFY sessionChanged)
    Q_PROPERTY(QString text READ text NOTIFY sessionChanged)
    Q_PROPERTY(QQmlComponent* tip READ tip NOTIFY sessionChanged)
    Q_PROPERTY(QVariant tipData READ tipData NOTIFY sessionChanged)

public:
    explicit TooltipStore(QObject* parent = nullptr);

    [[nodiscard]] bool active() const noexcept { return m_token != 0; }
    [[nodiscard]] int token() const noexcept { return m_token; }
    [[nodiscard]] QRectF anchor() const { return m_anchor; }
    [[nodiscard]] double maxWidth() const noexcept { return m_maxWidth; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QQmlComponent* tip() const { return m_tip; }
    [[nodiscard]] QVariant tipData() const { return m_tipData; }

    // Replaces any current tip; returns its token (never 0; unique for the first 2^31 tips of a
    // run, far more than a session shows).
    Q_INVOKABLE int show(const QRectF& anchor, double maxWidth, const QString& text, QQmlComponent* tip = nullptr,
                            const QVariant& tipData = {});
    // Moves the current tip when `token` is still current.
    Q_INVOKABLE void move(int token, const QRectF& anchor);
    // Removes the current tip when `token` is still current.
    Q_INVOKABLE void hide(int token);
    Q_INVOKABLE void hideAll();

    // The tip's top-left corner for its measured size (the maximum width by 1 before it was
    // measured) in a host of `hostSize`.
    Q_INVOKABLE [[nodiscard]] QPointF origin(const QRectF& anchor, const QSizeF& tipSize, const QSizeF& hostSize) const;

signals:
    void sessionChanged();

private:
    int m_nextToken = 0;
    int m_token = 0;
    QRectF m_anchor;
    double m_maxWidth = 0;
    QString m_text;
    QPointer<QQmlComponent> m_tip;
    QVariant m_tipData;
};

}  // namespace sorvi::kit
