#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorvi::editorchats {

// The shapes the views draw with Qt Quick Shapes, from the timeline's geometry: stripes over a
// rectangle and a timeline bar cut into its parts. Outlines come as SVG path data for PathSvg.
class ChatShapes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double stripeWidth READ stripeWidth CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static double stripeWidth();
    // [[start, end], …] of the strokes over a width × height rectangle at the origin.
    Q_INVOKABLE static QVariantList stripes(double width, double height);
    // The strokes' outlines over the rectangle, cut to it with its corners rounded by `radius`.
    Q_INVOKABLE static QString stripesWithin(double width, double height, double radius);
    // {rest, shown, marked, stripes}: a bar `width` wide with its parts' heights, top down.
    Q_INVOKABLE static QVariantMap bar(double width, double rest, double shown, double marked);
};

}  // namespace sorvi::editorchats
