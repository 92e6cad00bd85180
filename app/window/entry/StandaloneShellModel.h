#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace sorvi::window {

// The model the window binds while the build holds no application model: it keeps the current
// page and the alert and offers no plugins, no updates and no tasks, so the window shows its
// fixed pages only. It speaks the application model's names so that the window binds either,
// and plays each of its parts itself.
class StandaloneShellModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList pagePlugins READ pagePlugins CONSTANT)
    Q_PROPERTY(QString alertMessage READ alertMessage WRITE setAlertMessage NOTIFY alertMessageChanged)
    Q_PROPERTY(bool isCheckingForUpdates READ no CONSTANT)
    Q_PROPERTY(bool hasUpdateDownloadURL READ no CONSTANT)
    Q_PROPERTY(bool canCancelRunningTask READ no CONSTANT)
    Q_PROPERTY(QString runningPluginId READ none CONSTANT)
    Q_PROPERTY(QString currentPageActionTitle READ none CONSTANT)
    Q_PROPERTY(QObject* navigation READ self CONSTANT)
    Q_PROPERTY(QObject* status READ self CONSTANT)
    Q_PROPERTY(QObject* settings READ self CONSTANT)
    Q_PROPERTY(QObject* updates READ self CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] QString selection() const { return m_selection; }
    void setSelection(const QString& selection);
    [[nodiscard]] QVariantList pagePlugins() const { return {}; }
    [[nodiscard]] QString alertMessage() const { return m_alertMessage; }
    void setAlertMessage(const QString& message);
    [[nodiscard]] bool no() const { return false; }
    [[nodiscard]] QString none() const { return {}; }
    [[nodiscard]] QObject* self() const { return const_cast<StandaloneShellModel*>(this); }

    // Requests the window makes; without an application model there is nothing to act on.
    Q_INVOKABLE void launch() {}
    Q_INVOKABLE void checkForUpdates(bool quiet) { (void)quiet; }
    Q_INVOKABLE void downloadAndInstallUpdate() {}
    Q_INVOKABLE void movePagePlugins(const QStringList& order) { (void)order; }
    Q_INVOKABLE void performCurrentPageAction() {}
    Q_INVOKABLE void cancelRunningTask() {}

Q_SIGNALS:
    void selectionChanged();
    void alertMessageChanged();

private:
    QString m_selection = QStringLiteral("overview");
    QString m_alertMessage;
};

}  // namespace sorvi::window
