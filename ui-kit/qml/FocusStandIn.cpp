/*
 * Holds a copy of the control that lost the focus and filters the events of the one standing in
 * for it. standFor starts the signal watch and the filter, and forget undoes both. After
 * wentChanged the owner can try giveBack, which changes nothing until the control, or its remade
 * row, can take the focus.
 */
#include "ui-kit/qml/FocusStandIn.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace sorvi::kit {

FocusStandIn::FocusStandIn(QQuickWindow& window, QObject* parent) : QObject(parent), m_window(window) {}

void FocusStandIn::standFor(const HeldControl& went, QQuickItem& standIn) {
    if (!m_went) {
        m_went = went;
        if (QQuickItem* item = m_went->item) {
            m_watch.push_back(connect(item, &QObject::destroyed, this, &FocusStandIn::wentChanged));
            m_watch.push_back(connect(item, &QQuickItem::visibleChanged, this, &FocusStandIn::wentChanged));
            m_watch.push_back(connect(item, &QQuickItem::enabledChanged, this, &FocusStandIn::wentChanged));
        }
        if (QQuickItem* rows = m_went->rows) {
            m_watch.push_back(connect(rows, &QQuickItem::visibleChanged, this, &FocusStandIn::wentChanged));
            // Connected by name, since QQuickItem itself declares no countChanged.
            m_watch.push_back(connect(rows, SIGNAL(countChanged()), this, SIGNAL(wentChanged())));
        }
    }
    if (m_standIn != nullptr) {
        m_standIn->removeEventFilter(this);
    }
    m_standIn = &standIn;
    standIn.installEventFilter(this);
}

void FocusStandIn::forget() {
    for (const auto& watch : m_watch) {
        QObject::disconnect(watch);
    }
    m_watch.clear();
    m_went.reset();
    if (m_standIn != nullptr) {
        m_standIn->removeEventFilter(this);
    }
    m_standIn = nullptr;
}

bool FocusStandIn::giveBack() {
    QQuickItem* back = m_went ? m_went->backIn(m_window) : nullptr;
    if (back == nullptr) {
        return false;
    }
    const bool ring = m_went->ring;
    forget();
    landFocus(*back, ring);
    return true;
}

bool FocusStandIn::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_standIn && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::TouchBegin)) {
        Q_EMIT touched();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace sorvi::kit
