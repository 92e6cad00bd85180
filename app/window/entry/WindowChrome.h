#pragma once

#include <QObject>

class QWindow;

namespace sorvi::window {

// Keeps the platform window in shape: the minimum size, a first frame fitted to the screen's
// available area and centred on it, and, on later passes (the window changing screen or being
// activated), a window lost above or outside the available area brought back. A maximised or
// full-screen window is left alone. Main thread only; lives as long as the window.
class WindowChrome : public QObject {
    Q_OBJECT

public:
    explicit WindowChrome(QWindow& window);
    // Applies the first frame; later passes follow the window's own signals.
    void applyFirstPass();

private:
    void pass(bool first);

    QWindow& m_window;
    bool m_didApplyInitialLayout = false;
};

}  // namespace sorvi::window
