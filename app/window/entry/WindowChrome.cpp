/*
 * Fits a window's minimum size and frame to its screen. The explicit first call and the window's
 * own screen and activation signals all run through one pass, which gathers the geometry, lets
 * windowFrameForPass() decide, and moves the window only when that returns a frame. One flag
 * separates the first pass from later ones.
 */
#include "app/window/entry/WindowChrome.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/window/rules/WindowFrame.h"

namespace sorvi::window {

WindowChrome::WindowChrome(QWindow& window) : QObject(&window), m_window(window) {
    connect(&m_window, &QWindow::screenChanged, this, [this] { pass(false); });
    connect(&m_window, &QWindow::activeChanged, this, [this] { pass(false); });
}

void WindowChrome::applyFirstPass() {
    pass(!m_didApplyInitialLayout);
}

void WindowChrome::pass(bool first) {
    const QSize minimum(static_cast<int>(kMinimumWindowWidth), static_cast<int>(kMinimumWindowHeight));
    if (m_window.minimumSize() != minimum) {
        m_window.setMinimumSize(minimum);
    }
    // A window without a screen is measured against the primary one. With no screen at all the
    // pass ends before the flag is set, so a first pass can still follow.
    QScreen* screen = m_window.screen() != nullptr ? m_window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const FrameRect available{static_cast<double>(area.x()), static_cast<double>(area.y()),
                              static_cast<double>(area.width()), static_cast<double>(area.height())};
    const QRect current = m_window.frameGeometry();
    const FrameRect frame{static_cast<double>(current.x()), static_cast<double>(current.y()),
                          static_cast<double>(current.width()), static_cast<double>(current.height())};
    const WindowZoom zoom = (m_window.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0
                                ? WindowZoom::MaximizedOrFullScreen
                                : WindowZoom::Normal;
    const auto target = windowFrameForPass(frame, available, first ? WindowPass::First : WindowPass::Later, zoom);
    // Set even when no move is needed: any pass that gets this far, signal-driven or not, makes a
    // following applyFirstPass() a later pass.
    m_didApplyInitialLayout = true;
    if (!target) {
        return;
    }
    m_window.setGeometry(QRect(static_cast<int>(target->x), static_cast<int>(target->y),
                               static_cast<int>(target->width), static_cast<int>(target->height)));
}

}  // namespace sorvi::window
