/*
 * Records where a focused control stood and finds it, or its replacement, later. `of` takes the
 * snapshot, using rowOf to climb from the control to the row around it. backIn then answers with
 * the same item while it is in the window, and otherwise goes through controlInRow to the row's
 * current delegate. The tests for usable stops and fallen focus are shared by these lookups and
 * the Tab chain walk.
 */
#include "ui-kit/qml/HeldControl.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>

#include "ui-kit/qml/ShownItem.h"

namespace sorvi::kit {

namespace {

// Tested by class name because the view's C++ class is private to Qt Quick.
bool isItemView(const QQuickItem& item) { return item.inherits("QQuickItemView"); }

// The delegate at `index` of a list or grid (a Qt Quick item view) or of a repeater, or null
// when it is not made.
QQuickItem* rowItem(QQuickItem& rows, int index) {
    QQuickItem* delegate = nullptr;
    // The two kinds name the lookup by index differently: a view's own itemAt takes coordinates.
    // The delegate stays null if the call fails.
    QMetaObject::invokeMethod(&rows, isItemView(rows) ? "itemAtIndex" : "itemAt", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, index));
    return delegate;
}

}  // namespace

HeldControl HeldControl::of(QQuickItem& control) {
    const auto [rows, row] = rowOf(control);
    return HeldControl{&control, control.objectName(), showsRing(control), rows, row};
}

bool HeldControl::isGoneFrom(const QQuickWindow& window) const { return item == nullptr || item->window() != &window; }

QQuickItem* HeldControl::backIn(const QQuickWindow& window) const {
    // A control still in the window is not searched for in its row: while it is hidden or disabled
    // the answer is null, and the caller has to wait for it.
    if (!isGoneFrom(window)) {
        return isUsableStop(*item) && receivesFallenFocus(*item) ? item.data() : nullptr;
    }
    return rows != nullptr && rows->window() == &window ? controlInRow(*rows, row, name) : nullptr;
}

bool isUsableStop(const QQuickItem& item) { return item.activeFocusOnTab() && item.isVisible() && item.isEnabled(); }

bool receivesFallenFocus(const QQuickItem& item) {
    const QVariant receives = item.property("receivesFallenFocus");
    // A control that does not declare the property accepts fallen focus.
    return !receives.isValid() || receives.toBool();
}

bool showsRing(const QQuickItem& item) {
    const QVariant visual = item.property("visualFocus");
    return visual.isValid() ? visual.toBool() : item.hasActiveFocus();
}

bool isWithin(const QQuickItem* item, const QQuickItem* area) {
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        if (at == area) {
            return true;
        }
    }
    return false;
}

QQuickItem* nextStopWithin(QQuickItem& from, const QQuickItem& area) {
    // A chain that starts on an item that is no Tab stop never comes back to it.
    constexpr int stepLimit = 10000;
    QQuickItem* first = nullptr;
    QQuickItem* at = &from;
    for (int step = 0; step < stepLimit; ++step) {
        at = at->nextItemInFocusChain(true);
        // Three ways to end the walk: the chain breaks, returns to `from`, or returns to its first
        // stop. From a plain delegate the chain may run A, B, A, and the second A ends it. `from`
        // itself is therefore never the answer.
        if (at == nullptr || at == &from || at == first) {
            return nullptr;
        }
        if (first == nullptr) {
            first = at;
        }
        if (isWithin(at, &area) && isUsableStop(*at) && receivesFallenFocus(*at)) {
            return at;
        }
    }
    return nullptr;
}

// Qt Quick Controls derive visualFocus from the focus reason: Tab turns it on, Other leaves it
// off.
void landFocus(QQuickItem& control, bool ring) { control.forceActiveFocus(ring ? Qt::TabFocusReason : Qt::OtherFocusReason); }

std::pair<QQuickItem*, int> rowOf(QQuickItem& item) {
    for (QQuickItem* at = &item; at != nullptr; at = at->parentItem()) {
        QQuickItem* content = at->parentItem();
        if (content == nullptr) {
            break;
        }
        QQuickItem* view = content->parentItem();
        if (view != nullptr && isItemView(*view) && view->property("contentItem").value<QQuickItem*>() == content) {
            // The row's centre is asked for, which keeps clear of its edges: a row at y 40 with
            // height 20 asks at y 50.
            int row = -1;
            // A row's position is in the content's coordinates, as the view asks.
            QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, at->x() + at->width() / 2),
                                      Q_ARG(qreal, at->y() + at->height() / 2));
            if (row >= 0) {
                return {view, row};
            }
            // A header or footer lies in the content too but has no index, so the climb goes on to
            // a row that may hold the whole view.
            continue;
        }
        // A repeater puts its delegates beside itself.
        const auto siblings = content->childItems();
        for (QQuickItem* sibling : siblings) {
            if (!sibling->inherits("QQuickRepeater")) {
                continue;
            }
            const int count = sibling->property("count").toInt();
            for (int row = 0; row < count; ++row) {
                if (rowItem(*sibling, row) == at) {
                    return {sibling, row};
                }
            }
        }
    }
    return {nullptr, -1};
}

QQuickItem* controlInRow(QQuickItem& rows, int row, const QString& name) {
    const int count = rows.property("count").toInt();
    if (row < 0 || count <= 0 || !rows.isVisible()) {
        return nullptr;
    }
    // With 3 rows left, a remembered row 5 becomes index 2; the check above has ruled out an empty
    // list, where this would give -1.
    QQuickItem* delegate = rowItem(rows, std::min(row, count - 1));
    if (delegate == nullptr || !delegate->isVisible()) {
        return nullptr;
    }
    if (!name.isEmpty()) {
        if (QQuickItem* named = findShownItem(delegate, name, isUsableStop)) {
            return named;
        }
    }
    // nextStopWithin does not return its starting item, so the delegate is tested first.
    return isUsableStop(*delegate) ? delegate : nextStopWithin(*delegate, *delegate);
}

}  // namespace sorvi::kit
