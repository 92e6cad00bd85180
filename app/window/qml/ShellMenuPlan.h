#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorvi::window {

// What the menu bar and the sidebar show for the model's state: the View menu's plugin items
// with the key each is bound to (every key bound once), which items of the application and
// Actions menus are shown and enabled, and the page whose task runs. Inputs are the model's
// values as QML reads them; outputs are recomputed when any input changes. Main thread only.
//
// A page plugin is a map with "id", "name", "icon" and "shortcut" (text, may be empty). The page
// action is a map with "title" and "isEnabled", or null when the page offers none.
class ShellMenuPlan : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList pagePlugins MEMBER m_pagePlugins NOTIFY inputsChanged)
    Q_PROPERTY(bool isCheckingForUpdates MEMBER m_isCheckingForUpdates NOTIFY inputsChanged)
    Q_PROPERTY(bool hasUpdateDownloadURL MEMBER m_hasUpdateDownloadURL NOTIFY inputsChanged)
    Q_PROPERTY(QVariant currentPageAction MEMBER m_currentPageAction NOTIFY inputsChanged)
    Q_PROPERTY(QString runningPluginId MEMBER m_runningPluginId NOTIFY inputsChanged)
    Q_PROPERTY(bool canCancelRunningTask MEMBER m_canCancelRunningTask NOTIFY inputsChanged)

    // Each entry: the plugin's map plus "key" (the bound key, "" for none) and "sequence"
    // ("Ctrl+<key>", "" for none).
    Q_PROPERTY(QVariantList viewItems READ viewItems NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList pluginIds READ pluginIds NOTIFY inputsChanged)
    Q_PROPERTY(bool checkForUpdatesEnabled READ checkForUpdatesEnabled NOTIFY inputsChanged)
    Q_PROPERTY(bool downloadUpdateVisible READ downloadUpdateVisible NOTIFY inputsChanged)
    Q_PROPERTY(bool pageActionVisible READ pageActionVisible NOTIFY inputsChanged)
    Q_PROPERTY(bool pageActionEnabled READ pageActionEnabled NOTIFY inputsChanged)
    Q_PROPERTY(bool cancelTaskVisible READ cancelTaskVisible NOTIFY inputsChanged)
    Q_PROPERTY(QString runningPage READ runningPage NOTIFY inputsChanged)

public:
    explicit ShellMenuPlan(QObject* parent = nullptr);

    [[nodiscard]] QVariantList viewItems() const;
    [[nodiscard]] QVariantList pluginIds() const;
    [[nodiscard]] bool checkForUpdatesEnabled() const;
    [[nodiscard]] bool downloadUpdateVisible() const;
    [[nodiscard]] bool pageActionVisible() const;
    [[nodiscard]] bool pageActionEnabled() const;
    [[nodiscard]] bool cancelTaskVisible() const;
    [[nodiscard]] QString runningPage() const;

Q_SIGNALS:
    void inputsChanged();

private:
    QVariantList m_pagePlugins;
    bool m_isCheckingForUpdates = false;
    bool m_hasUpdateDownloadURL = false;
    QVariant m_currentPageAction;
    QString m_runningPluginId;
    bool m_canCancelRunningTask = false;
};

}  // namespace sorvi::window
