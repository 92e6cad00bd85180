#include "ui-kit/qml/ReviewListKeyboard.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "ui-kit/qml/ModalSheets.h"
#include "ui-kit/qml/ReviewListModel.h"

namespace sorvi::kit {

ReviewListKeyboard::ReviewListKeyboard(QObject* parent) : QObject(parent) {}

ReviewListKeyboard::~ReviewListKeyboard() {
    if (m_installedOn) {
        m_installedOn->removeEventFilter(this);
    }
}

void ReviewListKeyboard::setWindow(QQuickWindow* window) {
    if (window == m_window) {
        return;
    }
    m_window = window;
    reinstall();
    emit windowChanged();
}

void ReviewListKeyboard::setModel(ReviewListModel* model) {
    if (model == m_model) {
        return;
    }
    m_model = model;
    emit modelChanged();
}

void ReviewListKeyboard::setActive(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    reinstall();
    emit activeChanged();
}

void ReviewListKeyboard::reinstall() {
    QQuickWindow* wanted = m_active ? m_window.data() : nullptr;
    if (wanted == m_installedOn) {
        return;
    }
    if (m_installedOn) {
        m_installedOn->removeEventFilter(this);
    }
    m_installedOn = wanted;
    if (m_installedOn) {
        m_installedOn->installEventFilter(this);
    }
}

bool ReviewListKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || watched != m_installedOn || !m_model) {
        return false;
    }
    if (!m_installedOn->isActive()) {
        return false;
    }
    // A sheet or dialog over the page keeps every key: the list beneath must not change the
    // selection the sheet is about to act on.
    if (windowHasModalSheet(*m_installedOn)) {
        return false;
    }
    // A text field being edited keeps every key.
    if (QObject* focus = m_installedOn->focusObject();
        focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"))) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    QObject* focus = m_installedOn->focusObject();
    const bool controlFocused = focus && focus->inherits("QQuickAbstractButton");
    // The focus ring says what Space does: a button, switch or segment that shows it (it came
    // there from the keyboard) presses; otherwise the highlighted row toggles.
    if (key->key() == Qt::Key_Space && controlFocused && focus->property("visualFocus").toBool()) {
        return false;
    }
    const bool consumed = m_model->handleKey(key->key(), static_cast<int>(key->modifiers()));
    // Moving the highlight takes the focus off a control, so the next Space toggles the row
    // just highlighted and no ring is left on a control that would not take it.
    if (consumed && controlFocused && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        if (auto* control = qobject_cast<QQuickItem*>(focus)) {
            control->setFocus(false);
        }
    }
    return consumed;
}

}  // namespace sorvi::kit
