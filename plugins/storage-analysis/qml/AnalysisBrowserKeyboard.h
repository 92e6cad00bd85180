#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace sorvi::storageanalysis {

// The analysis browser's keys: while `active`, a filter on the window of `target` reads every
// key press of the window (arrows move the highlight, Return, keypad Enter and the right arrow
// open the highlighted row, the left arrow and Ctrl+Up go to the parent, Escape clears the
// highlight and is passed on). Keys count only in the active window, with no popup open
// (`suspended`) and no text field focused. The decisions are StorageAnalysisRules'.
class AnalysisBrowserKeyboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool suspended MEMBER m_suspended NOTIFY suspendedChanged)
    Q_PROPERTY(QStringList ids READ ids WRITE setIds NOTIFY idsChanged)
    Q_PROPERTY(QString highlighted READ highlighted WRITE setHighlighted NOTIFY highlightedChanged)

public:
    explicit AnalysisBrowserKeyboard(QObject* parent = nullptr);
    ~AnalysisBrowserKeyboard() override;

    [[nodiscard]] QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* target);
    [[nodiscard]] bool active() const noexcept { return m_active; }
    void setActive(bool active);
    [[nodiscard]] QStringList ids() const { return m_ids; }
    // A highlight no longer among the ids is cleared.
    void setIds(const QStringList& ids);
    [[nodiscard]] QString highlighted() const { return m_highlighted; }
    void setHighlighted(const QString& id);

Q_SIGNALS:
    void targetChanged();
    void activeChanged();
    void suspendedChanged();
    void idsChanged();
    void highlightedChanged();
    void openRequested(const QString& id);
    void parentRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();

    QPointer<QQuickItem> m_target;
    QPointer<QQuickWindow> m_window;
    bool m_active = false;
    bool m_suspended = false;
    QStringList m_ids;
    QString m_highlighted;
};

}  // namespace sorvi::storageanalysis
