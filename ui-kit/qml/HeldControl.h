#pragma once

#include <QPointer>
#include <QString>
#include <utility>

class QQuickItem;
class QQuickWindow;

namespace sorvi::kit {

// A control that held a window's keyboard focus: its name (a list may make it again), whether it
// showed its ring while it held the focus, and the row it lay in: the list or grid (a Qt Quick
// item view) or the repeater that made the row, and its index (null and -1 outside one). Main
// thread only.
struct HeldControl {
    QPointer<QQuickItem> item;
    QString name;
    bool ring = false;
    QPointer<QQuickItem> rows;
    int row = -1;

    // The control as it holds the focus now.
    [[nodiscard]] static HeldControl of(QQuickItem& control);
    // Whether it is destroyed or out of the window.
    [[nodiscard]] bool isGoneFrom(const QQuickWindow& window) const;
    // The control shown where it stood that focus that fell may land on: itself, or when it is
    // gone, the control of its name (else the first) in its row of the list that made it again
    // (in the last row when the list has fewer); null when there is none yet.
    [[nodiscard]] QQuickItem* backIn(const QQuickWindow& window) const;
};

// Whether the item takes the focus from Tab where it stands: shown, enabled and a Tab stop.
[[nodiscard]] bool isUsableStop(const QQuickItem& item);

// Whether focus that fell may land on the control: not on one that declares
// `receivesFallenFocus: false` (it undoes what the person just did).
[[nodiscard]] bool receivesFallenFocus(const QQuickItem& item);

// Whether the item shows its ring for the focus it holds now: a control for focus from the
// keyboard (its visualFocus), a plain item (a card, a row) for any.
[[nodiscard]] bool showsRing(const QQuickItem& item);

// The row that the item lies in, innermost first: the list or grid or the repeater that made it,
// and the row's index; null and -1 outside every row (a view's header is no row).
[[nodiscard]] std::pair<QQuickItem*, int> rowOf(QQuickItem& item);

// The control in row `row` of the shown rows, or in their last row when they have fewer: the one
// named `name`, else the row's first control; null when that row is not made or has none.
[[nodiscard]] QQuickItem* controlInRow(QQuickItem& rows, int row, const QString& name);

// The first Tab stop inside `area` that Tab reaches after `from` and that focus that fell may
// land on, going once round the chain (which wraps inside a popup): the next control of the area
// after `from`, or from the area itself its first control; null when the area has none.
[[nodiscard]] QQuickItem* nextStopWithin(QQuickItem& from, const QQuickItem& area);

// Whether `item` is `area` or lies inside it.
[[nodiscard]] bool isWithin(const QQuickItem* item, const QQuickItem* area);

// Puts the focus on the control, with its ring when `ring` (as Tab would) or without.
void landFocus(QQuickItem& control, bool ring);

}  // namespace sorvi::kit
