/*
 * Offers QML the keyboard-focus helpers, which keep no state of their own. The lasting part is the
 * FocusKeeper that follow attaches to a window, found again by its object name. The remaining
 * calls act at once on the item or window passed in, and null is accepted as nothing to do.
 */
#include "ui-kit/qml/KeyboardFocus.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include "ui-kit/qml/FlickableReveal.h"
#include "ui-kit/qml/FocusKeeper.h"
#include "ui-kit/qml/ModalSheets.h"
#include "ui-kit/qml/ShownItem.h"

namespace sorvi::kit {

namespace {

constexpr auto followerName = "sorviKeyboardFocusFollower";

}  // namespace

KeyboardFocus::KeyboardFocus(QObject* parent) : QObject(parent) {}

bool KeyboardFocus::isButton(QObject* item) const { return item != nullptr && item->inherits("QQuickAbstractButton"); }

bool KeyboardFocus::isPushButton(QObject* item) const {
    if (!isButton(item) || item->property("checkable").toBool()) {
        return false;
    }
    // A tick box or a choice drawn as a button says so to assistive technology.
    const QQmlProperty role(item, QStringLiteral("Accessible.role"), qmlContext(item));
    // A control without a readable role counts as a push button, since it is already known to be
    // an uncheckable button.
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
        // Descends even below a child without focus, because a nested focus scope remembers its
        // own focused item.
        clearFocusWithin(child);
    }
}

bool KeyboardFocus::pressButton(QQuickItem* item) const {
    if (!isPushButton(item) || !item->isEnabled() || !item->isVisible()) {
        return false;
    }
    // Both halves are needed: a button goes down on the Space press and clicks on its release.
    // Sending them straight to the item works whether or not it holds the focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &release);
    return true;
}

void KeyboardFocus::reveal(QQuickItem* item) const {
    if (item != nullptr) {
        revealInFlickables(*item);
    }
}

QQuickItem* KeyboardFocus::shownControlNamed(QQuickItem* root, const QString& name) const {
    if (name.isEmpty()) {
        return nullptr;
    }
    return findShownItem(root, name, [](const QQuickItem& item) { return item.activeFocusOnTab() && item.isEnabled(); });
}

void KeyboardFocus::follow(QQuickWindow* window, QQuickItem* home) const {
    if (window == nullptr) {
        return;
    }
    // Finding the keeper by name makes repeated calls share one; a second keeper would react to
    // the same focus changes.
    auto* keeper = window->findChild<FocusKeeper*>(QLatin1String(followerName), Qt::FindDirectChildrenOnly);
    if (keeper == nullptr) {
        keeper = new FocusKeeper(*window);
        keeper->setObjectName(QLatin1String(followerName));
    }
    // A call without a home leaves the one given earlier in place.
    if (home != nullptr) {
        keeper->setHome(home);
    }
}

int KeyboardFocus::cancelSheets(QQuickWindow* window) const { return window == nullptr ? 0 : cancelOpenSheets(*window); }

}  // namespace sorvi::kit
