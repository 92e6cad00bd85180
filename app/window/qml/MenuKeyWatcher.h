#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvi::window {

class MenuKeys;

// Watches a window's keys for the menu bar (the rules are MenuKeys'): Alt pressed and released
// alone asks for the bar's keyboard focus, Alt with a menu's letter asks for that menu, and the
// arrows walk the bar and its open menus. The keys it answers reach nothing else. Main thread
// only.
class MenuKeyWatcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    // The menus' letters in bar order, e.g. "SVA".
    Q_PROPERTY(QString letters READ letters WRITE setLetters NOTIFY lettersChanged)
    // Where the keyboard is: on the bar with no menu open, or in one of its open menus.
    Q_PROPERTY(bool barFocused MEMBER m_barFocused NOTIFY barStateChanged)
    Q_PROPERTY(bool menuOpen MEMBER m_menuOpen NOTIFY barStateChanged)

public:
    explicit MenuKeyWatcher(QObject* parent = nullptr);
    ~MenuKeyWatcher() override;

    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    [[nodiscard]] QString letters() const { return m_letters; }
    void setLetters(const QString& letters);

Q_SIGNALS:
    void windowChanged();
    void lettersChanged();
    void barStateChanged();
    void barFocusRequested();
    void barLeaveRequested();
    void menuRequested(int index);
    void currentMenuRequested();
    // -1: the menu before, +1: the one after (wrapping).
    void stepRequested(int step);
    // A pointer went down anywhere in the window.
    void pointerPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> m_window;
    QString m_letters;
    bool m_barFocused = false;
    bool m_menuOpen = false;
    std::unique_ptr<MenuKeys> m_keys;
};

}  // namespace sorvi::window
