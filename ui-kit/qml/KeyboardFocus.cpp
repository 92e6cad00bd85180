#include "ui-kit/qml/KeyboardFocus.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include "ui-kit/rules/FocusNavigation.h"

namespace sorvi::kit {

namespace {

constexpr auto followerName = "sorviKeyboardFocusFollower";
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

void revealItem(QQuickItem& item) {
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

}  // namespace

QQuickItem* findShownItem(QQuickItem* root, const QString& name, bool (*accepts)(const QQuickItem&)) {
    if (root == nullptr || !root->isVisible()) {
        return nullptr;
    }
    if (root->objectName() == name && (accepts == nullptr || accepts(*root))) {
        return root;
    }
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findShownItem(child, name, accepts)) {
            return found;
        }
    }
    return nullptr;
}

KeyboardFocus::KeyboardFocus(QObject* parent) : QObject(parent) {}

bool KeyboardFocus::isButton(QObject* item) const { return item != nullptr && item->inherits("QQuickAbstractButton"); }

bool KeyboardFocus::isPushButton(QObject* item) const {
    if (!isButton(item) || item->property("checkable").toBool()) {
        return false;
    }
    // A tick box or a choice drawn as a button says so to assistive technology.
    const QQmlProperty role(item, QStringLiteral("Accessible.role"), qmlContext(item));
    return !role.isValid() || role.read().toInt() == QAccessible::Button;
}

void KeyboardFocus::clearFocusWithin(QQuickItem* scope) const {
    if (scope == nullptr) {
        return;
    }
    const auto children = scope->childItems();
    for (QQuickItem* child : children) {
        if (child->hasFocus()) {
            child->setFocus(false);
        }
        clearFocusWithin(child);
    }
}

bool KeyboardFocus::pressButton(QQuickItem* item) const {
    if (!isPushButton(item) || !item->isEnabled() || !item->isVisible()) {
        return false;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &release);
    return true;
}

void KeyboardFocus::reveal(QQuickItem* item) const {
    if (item != nullptr) {
        revealItem(*item);
    }
}

QQuickItem* KeyboardFocus::shownControlNamed(QQuickItem* root, const QString& name) const {
    if (name.isEmpty()) {
        return nullptr;
    }
    return findShownItem(root, name, [](const QQuickItem& item) { return item.activeFocusOnTab() && item.isEnabled(); });
}

void KeyboardFocus::follow(QQuickWindow* window) const {
    if (window == nullptr || window->findChild<QObject*>(QLatin1String(followerName), Qt::FindDirectChildrenOnly)) {
        return;
    }
    auto* follower = new QObject(window);
    follower->setObjectName(QLatin1String(followerName));
    connect(window, &QQuickWindow::activeFocusItemChanged, follower, [window] {
        if (QQuickItem* item = window->activeFocusItem(); item != nullptr && item != window->contentItem()) {
            revealItem(*item);
        }
    });
}

}  // namespace sorvi::kit
