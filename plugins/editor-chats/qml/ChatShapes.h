#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorvi::editorchats {

// The shapes the views draw with Qt Quick Shapes, from the timeline's and the composition
// bar's geometry: stripes over a rectangle and the segment widths of a bar.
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
};

}  // namespace sorvi::editorchats
