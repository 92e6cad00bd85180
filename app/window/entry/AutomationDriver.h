#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPoint>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <memory>

class QQuickWindow;

namespace sorvi::window {

// Drives a window from lines on standard input, through the same input path a user's keys and
// pointer take (Qt's window-system entry points), for the end-to-end test and the start-up
// benchmark. One command a line:
//   key <sequence>            a key press and release, e.g. "key Ctrl+2"
//   press <objectName>        the pointer goes down at the centre of that item
//   move <dx> <dy>            the pressed pointer moves to the press point plus (dx, dy)
//   release                   the pointer goes up where it is
//   wait <ms>                 the next command runs that much later
//   print <objectName> <prop> prints "<objectName>.<prop>=<value>"
//   resize <width> <height>   resizes the window
//   snapshot <file.png>       saves what the window shows
//   quit                      closes the window
// Writes "first-frame <ms since start>" once the window has drawn its first frame, "ok <line>"
// after every command and "error <message>" for a command it cannot run. Main thread only.
class AutomationDriver : public QObject {
    Q_OBJECT

public:
    AutomationDriver(QQuickWindow& window, QElapsedTimer startedAt);

private:
    void readInput();
    void runNext();
    void run(const QString& line);
    void say(const QString& text);

    QQuickWindow& m_window;
    QElapsedTimer m_startedAt;
    QFile m_input;
    QFile m_output;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_pending;
    QStringList m_queue;
    QTimer m_next;
    QPoint m_pressAt;
    QPoint m_pointer;
    bool m_firstFrame = false;
};

}  // namespace sorvi::window
