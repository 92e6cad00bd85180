#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPoint>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace sorvi::window {

// Drives a window from lines on standard input, through the same input path a user's keys and
// pointer take (Qt's window-system entry points), for the end-to-end tests and the start-up
// benchmark. One command a line:
//   key <sequence>               a key press and release, e.g. "key Ctrl+2", "key Esc"
//   type <text>                  the rest of the line typed into the focused item
//   press <target> [<x> <y>]     the pointer goes down at the centre of that item, or at (x, y)
//                                in the item's own coordinates
//   move <dx> <dy>               the pressed pointer moves to the press point plus (dx, dy)
//   release                      the pointer goes up where it is
//   click <target> [<x> <y>]     press and release there
//   hover <target> [<x> <y>]     the pointer moves there with no button down
//   wheel <target> <notches>     the wheel turns over the item's centre; a positive count
//                                scrolls toward the end
//   wait <ms>                    the next command runs that much later
//   print <target> <path>        prints "<target>.<path>=<value>"; the path names a property,
//                                and a dotted path reads on through objects, maps ("a.b") and
//                                lists ("a.0", "a.length")
//   set <target> <prop> <value>  writes a property (the text converted to its type; a `var`
//                                property takes a JSON list or object as a list or map)
//   answer-save <path>           the open save panel chooses that path and is accepted
//   menus                        prints "menus=<entries>": each open pop-up menu's visible
//                                entries joined by "|" ("-" a separator, " (disabled)" after a
//                                disabled one), menus joined by " || "
//   focus                        prints "focus=<name>;shown=<bool>;ring=<bool>;in=<a/b/c>": the
//                                item with the keyboard focus, whether it and its ring show, and
//                                the named items it lies in, outermost first
//   frames                       prints "frames=<n>", the frames the window has drawn so far
//   where <target>               prints "where=<x> <y>": the item's centre on the screen, for a
//                                pointer driven from outside the application
//   resize <width> <height>      resizes the window
//   snapshot <file.png>          saves what the window shows, an open file panel drawn over its middle
//   panel <path>|cancel          answers the open file panel with the path (the rest of the
//                                line) or cancels it
//   quit                         closes the window
// A target is "window", a singleton of the interface kit ("Theme", "Localization", ...) or a
// visible item by object name; "a/b" is the item b inside the visible item a. Pointer commands
// refuse a point outside the window (an item scrolled out of view). Pointer commands and print
// first let the window lay out what changed, so they see items where the next frame shows them.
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
    void settle();
    [[nodiscard]] QObject* target(const QString& name) const;
    // The window point of a pointer command: the item's centre or the given item coordinates.
    [[nodiscard]] std::optional<QPoint> pointOf(const QStringList& words) const;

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
    qint64 m_frames = 0;
};

}  // namespace sorvi::window
