#include "ui-kit/qml/FlickableReveal.h"

#include <QQuickItem>
#include <QVariant>

#include "ui-kit/rules/FocusNavigation.h"

namespace sorvi::kit {

namespace {

constexpr double revealMargin = 12;

bool isFlickable(const QQuickItem& item) { return item.inherits("QQuickFlickable"); }

// Scrolls one flickable along one axis so that [start, start + length) (in the flickable's own
// coordinates) shows; the offset is kept within the content.
void revealAlong(QQuickItem& flickable, const char* offsetName, const char* originName, const char* contentName,
                 double viewport, double start, double length) {
    const double offset = flickable.property(offsetName).toDouble();
    const double origin = flickable.property(originName).toDouble();
    const double content = flickable.property(contentName).toDouble();
    if (content <= viewport) {
        return;
    }
    // The offset rule counts from the content's start; a list's content may start elsewhere.
    const double wanted =
        offsetRevealing(offset - origin, viewport, content, offset - origin + start, length, revealMargin) + origin;
    if (wanted != offset) {
        flickable.setProperty(offsetName, wanted);
    }
}

}  // namespace

void revealInFlickables(QQuickItem& item) {
    for (QQuickItem* around = item.parentItem(); around != nullptr; around = around->parentItem()) {
        if (!isFlickable(*around)) {
            continue;
        }
        // Mapped again for each flickable: scrolling an inner one moved the item.
        const QRectF shown = item.mapRectToItem(around, QRectF(0, 0, item.width(), item.height()));
        revealAlong(*around, "contentY", "originY", "contentHeight", around->height(), shown.y(), shown.height());
        revealAlong(*around, "contentX", "originX", "contentWidth", around->width(), shown.x(), shown.width());
    }
}

}  // namespace sorvi::kit
