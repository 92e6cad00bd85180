#include "ui-kit/qml/ModalSheets.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace sorvi::kit {

namespace {

bool isOpenModalPopup(const QObject& object) {
    return object.inherits("QQuickPopup") && object.property("modal").toBool() && object.property("opened").toBool();
}

bool isShownSheet(const QObject& object) {
    const auto* item = qobject_cast<const QQuickItem*>(&object);
    return item != nullptr && item->isVisible() && object.property("kitModalSheet").toBool();
}

}  // namespace

int cancelOpenSheets(const QQuickWindow& window) {
    int asked = 0;
    const auto objects = window.findChildren<QObject*>();
    for (QObject* object : objects) {
        const bool sheet = object->property("kitModalSheet").toBool() &&
                           (object->inherits("QQuickPopup") ? object->property("opened").toBool() : isShownSheet(*object));
        if (!sheet || object->metaObject()->indexOfMethod("pressEscape()") < 0) continue;
        QMetaObject::invokeMethod(object, "pressEscape");
        ++asked;
    }
    return asked;
}

bool windowHasModalSheet(const QQuickWindow& window) {
    // Popups are owned by the object that declares them, items by their parent: the window's
    // object tree holds both, whether a page came from a loader or a view's delegate.
    const auto objects = window.findChildren<QObject*>();
    for (const QObject* object : objects) {
        if (isOpenModalPopup(*object) || isShownSheet(*object)) {
            return true;
        }
    }
    return false;
}

}  // namespace sorvi::kit
