#include "ChatShapes.h"

#include <QPointF>

#include "plugins/editor-chats/WeeklyTimeline.h"

namespace sorvi::editorchats {

double ChatShapes::stripeWidth() { return kStripeWidth; }

QVariantList ChatShapes::stripes(double width, double height) {
    QVariantList paths;
    for (const StripeLine& line : stripeLines(0, 0, width, height)) {
        paths.append(QVariant(QVariantList{QPointF(line.x1, line.y1), QPointF(line.x2, line.y2)}));
    }
    return paths;
}

}  // namespace sorvi::editorchats
