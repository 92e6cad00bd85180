#pragma once

#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

#include "ui-kit/qml/HeldControl.h"

class QQuickItem;
class QQuickWindow;

namespace sorvi::kit {

// The stand-in rule of a window's FocusKeeper: remembers the control that went away while the
// focus waits on a control standing in for it, watches it (or the list that made it), and gives
// the focus back to it once it returns. Main thread only.
class FocusStandIn : public QObject {
    Q_OBJECT

public:
    FocusStandIn(QQuickWindow& window, QObject* parent);

    // `standIn` takes the focus for `went`; while a stand-in is there already, the new one
    // stands for the control the first stood for.
    void standFor(const HeldControl& went, QQuickItem& standIn);
    // Nothing stands in any more.
    void forget();
    // The control a stand-in stands for, or null when none does.
    [[nodiscard]] const HeldControl* went() const { return m_went ? &*m_went : nullptr; }
    [[nodiscard]] bool isStandIn(const QQuickItem* item) const { return item != nullptr && item == m_standIn; }
    // Gives the focus back to the control that went once it is back (itself, or its list's
    // control in its place) with the ring it showed, and forgets it; false while it is not.
    bool giveBack();

Q_SIGNALS:
    // The control that went, or its list, changed: it may be back.
    void wentChanged();
    // A key or a press reached the stand-in: it is the person's now.
    void touched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow& m_window;
    std::optional<HeldControl> m_went;
    QPointer<QQuickItem> m_standIn;
    // The signals that tell the control that went (or its list) is back.
    std::vector<QMetaObject::Connection> m_watch;
};

}  // namespace sorvi::kit
