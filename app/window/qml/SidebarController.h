#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app/window/rules/SidebarDragMachine.h"

namespace sorvi::window {

// The sidebar's view-local state for QML: the press-hold-drag reordering and the icon pop of
// newly installed plugins, driven by SidebarDragMachine on the steady clock. The sidebar feeds
// it the page plugins' identifiers, the rows' frames and the press events of its rows, and
// shows `displayedIds`; the new order leaves through `reorderRequested`. Main thread only.
class SidebarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList pluginIds READ pluginIds WRITE setPluginIds NOTIFY pluginIdsChanged)
    Q_PROPERTY(QStringList displayedIds READ displayedIds NOTIFY stateChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY stateChanged)
    Q_PROPERTY(QString dragId READ dragId NOTIFY stateChanged)
    Q_PROPERTY(double liftedTop READ liftedTop NOTIFY stateChanged)
    Q_PROPERTY(double liftedX READ liftedX NOTIFY stateChanged)
    Q_PROPERTY(double liftedWidth READ liftedWidth NOTIFY stateChanged)
    Q_PROPERTY(double liftedHeight READ liftedHeight NOTIFY stateChanged)
    Q_PROPERTY(bool pressing READ pressing NOTIFY stateChanged)
    Q_PROPERTY(bool suppressSelection READ suppressSelection NOTIFY stateChanged)
    Q_PROPERTY(QStringList justInstalled READ justInstalled NOTIFY stateChanged)

public:
    explicit SidebarController(QObject* parent = nullptr);
    ~SidebarController() override;

    [[nodiscard]] QStringList pluginIds() const { return m_pluginIds; }
    void setPluginIds(const QStringList& ids);
    [[nodiscard]] QStringList displayedIds() const;
    [[nodiscard]] bool dragging() const;
    [[nodiscard]] QString dragId() const;
    [[nodiscard]] double liftedTop() const;
    [[nodiscard]] double liftedX() const;
    [[nodiscard]] double liftedWidth() const;
    [[nodiscard]] double liftedHeight() const;
    [[nodiscard]] bool pressing() const;
    [[nodiscard]] bool suppressSelection() const;
    [[nodiscard]] QStringList justInstalled() const;

    // A row's frame in the plugin list's coordinates; rows report whenever they move or resize.
    Q_INVOKABLE void reportRowFrame(const QString& id, double x, double y, double width, double height);
    Q_INVOKABLE void forgetRowFrame(const QString& id);
    // A pointer event of a press on the row `id`: current and start y, and the translation.
    Q_INVOKABLE void pressChanged(const QString& id, double locationY, double startLocationY, double translationX,
                                  double translationY);
    Q_INVOKABLE void pressEnded();
    // Move Up (-1) and Move Down (+1) of a plugin row; emits the whole new order, or nothing at
    // the ends of the list.
    Q_INVOKABLE void movePlugin(const QString& id, int step);

Q_SIGNALS:
    void pluginIdsChanged();
    void stateChanged();
    void reorderRequested(const QStringList& order);
    void lifted();

private:
    void schedule();

    QStringList m_pluginIds;
    RowFrameMap m_frames;
    std::unique_ptr<SidebarClock> m_clock;
    std::unique_ptr<SidebarDragMachine> m_machine;
    QTimer m_timer;
    bool m_pressing = false;
};

}  // namespace sorvi::window
