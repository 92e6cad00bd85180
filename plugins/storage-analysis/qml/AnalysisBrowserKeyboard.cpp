/*
 * Turns key presses in a Quick window into highlight changes and open or parent requests. The
 * event filter sits on the target's window, not on the target, and is installed only while the
 * object is active and the target has a window. Changes of target, window or activity go through
 * attach and detach, which keep m_window equal to the window that holds the filter. For each key
 * press the filter gathers the ids, the highlight and the focus state, lets decideBrowserKey
 * choose, and carries out the decision.
 */
#include "AnalysisBrowserKeyboard.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include "plugins/storage-analysis/StorageAnalysisRules.h"

namespace sorvi::storageanalysis {

namespace {

BrowserKey browserKey(int key) {
    switch (key) {
        case Qt::Key_Left: return BrowserKey::Left;
        case Qt::Key_Right: return BrowserKey::Right;
        case Qt::Key_Up: return BrowserKey::Up;
        case Qt::Key_Down: return BrowserKey::Down;
        case Qt::Key_Return: return BrowserKey::Return;
        case Qt::Key_Enter: return BrowserKey::KeypadEnter;
        case Qt::Key_Escape: return BrowserKey::Escape;
        default: return BrowserKey::Other;
    }
}

// Ctrl stands for Command here; the keypad flag is ignored.
KeyModifiers modifiersOf(Qt::KeyboardModifiers flags) {
    KeyModifiers m;
    m.shift = flags.testFlag(Qt::ShiftModifier);
    m.command = flags.testFlag(Qt::ControlModifier);
    m.option = flags.testFlag(Qt::AltModifier);
    m.control = flags.testFlag(Qt::MetaModifier);
    return m;
}

bool isTextField(const QQuickItem* item) {
    // The classes behind TextInput and TextEdit are private to Qt Quick, so they are matched by
    // name; inherits also accepts types derived from them. No focused item counts as no text
    // field.
    return item != nullptr && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

}  // namespace

AnalysisBrowserKeyboard::AnalysisBrowserKeyboard(QObject* parent) : QObject(parent) {}

AnalysisBrowserKeyboard::~AnalysisBrowserKeyboard() { detach(); }

void AnalysisBrowserKeyboard::setTarget(QQuickItem* target) {
    if (target == m_target) return;
    // Without this the old target's windowChanged would still run the lambda below and reattach
    // the filter.
    if (m_target) disconnect(m_target, nullptr, this, nullptr);
    detach();
    m_target = target;
    // An item may get its window only later or move to another one, so the filter follows it.
    // Detaching must come first, since attach does nothing while m_window is set.
    if (m_target) connect(m_target, &QQuickItem::windowChanged, this, [this] {
        detach();
        attach();
    });
    attach();
    Q_EMIT targetChanged();
}

void AnalysisBrowserKeyboard::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    if (m_active) {
        attach();
    } else {
        detach();
    }
    Q_EMIT activeChanged();
}

void AnalysisBrowserKeyboard::setIds(const QStringList& ids) {
    if (ids == m_ids) return;
    m_ids = ids;
    Q_EMIT idsChanged();
    // Runs after idsChanged, so handlers of that signal can still see the old highlight. With ids
    // a, b and b highlighted, a new list of only a clears the highlight; a new list of b, a keeps
    // it.
    if (!m_highlighted.isEmpty() && !m_ids.contains(m_highlighted)) setHighlighted({});
}

void AnalysisBrowserKeyboard::setHighlighted(const QString& id) {
    if (id == m_highlighted) return;
    m_highlighted = id;
    Q_EMIT highlightedChanged();
}

void AnalysisBrowserKeyboard::attach() {
    // The m_window test keeps repeated calls from installing the filter again. A target with no
    // window yet leaves m_window null, and windowChanged tries again.
    if (!m_active || !m_target || m_window) return;
    m_window = m_target->window();
    if (m_window) m_window->installEventFilter(this);
}

void AnalysisBrowserKeyboard::detach() {
    // m_window is a QPointer and turns null when the window is destroyed, so detaching late or
    // twice does nothing.
    if (m_window) m_window->removeEventFilter(this);
    m_window = nullptr;
}

bool AnalysisBrowserKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || watched != m_window) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    KeyContext context;
    context.activeWindow = m_window->isActive();
    context.popupOpen = m_suspended;
    context.textFieldFocused = isTextField(m_window->activeFocusItem());
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(m_ids.size()));
    for (const QString& id : m_ids) ids.push_back(id.toStdString());
    std::optional<std::string> highlighted;
    // An empty highlight string means no row is highlighted and is passed on as nullopt, not as an
    // empty id.
    if (!m_highlighted.isEmpty()) highlighted = m_highlighted.toStdString();
    const KeyDecision decision =
        decideBrowserKey(browserKey(key->key()), modifiersOf(key->modifiers()), ids, highlighted, context);
    switch (decision.kind) {
        case KeyDecision::Kind::Highlight: setHighlighted(QString::fromStdString(decision.id)); break;
        case KeyDecision::Kind::Open: Q_EMIT openRequested(QString::fromStdString(decision.id)); break;
        case KeyDecision::Kind::Parent: Q_EMIT parentRequested(); break;
        case KeyDecision::Kind::ClearHighlight: setHighlighted({}); break;
        case KeyDecision::Kind::Ignore: break;
    }
    // Returning true stops the event here; false lets the window handle the key as usual, even if
    // the highlight was just changed.
    return decision.used();
}

}  // namespace sorvi::storageanalysis
