#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include "ui-kit/qml/ReviewListModel.h"

namespace sorvi::kit {

// Works a review list from the keyboard: while active, an event filter on the window hands
// key presses to the model's key map. Keys pass on untouched when the window is not the active
// one, while a sheet or dialog is attached to it (windowHasModalSheet), when a text field has
// the focus, or when the map does not use them. Space goes to a focused control only while it
// shows its focus ring; Up and Down take the focus off a control. One filter per
// instance, installed while active and removed when inactive or destroyed. Main thread only.
class ReviewListKeyboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(sorvi::kit::ReviewListModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit ReviewListKeyboard(QObject* parent = nullptr);
    ~ReviewListKeyboard() override;

    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    [[nodiscard]] ReviewListModel* model() const { return m_model; }
    void setModel(ReviewListModel* model);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void windowChanged();
    void modelChanged();
    void activeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reinstall();

    QPointer<QQuickWindow> m_window;
    QPointer<ReviewListModel> m_model;
    QPointer<QQuickWindow> m_installedOn;
    bool m_active = true;
};

}  // namespace sorvi::kit
