// Runs the settings page's Qt Quick Test cases with one set of kit services over an in-memory
// settings store, so no test reads or writes the user's settings.
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <memory>

#include "core/updates/AgentToolsConfigurationHost.h"
#include "platform/testing/FakeSettingsStore.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_SettingsPlugin)

// What the tests need beyond QML: the real configuration snippets and the clipboard.
class SettingsTestSupport : public QObject {
    Q_OBJECT

public:
    // Puts the host's snippet for `path` on the clipboard, as the application model does.
    Q_INVOKABLE bool copySnippet(const QString& host, const QString& path, bool allowCleanup) const {
        const auto parsed = sorvi::updates::configurationHostFromRawValue(host.toStdString());
        if (!parsed) {
            return false;
        }
        const auto snippet = sorvi::updates::configurationSnippet(
            *parsed, path.toStdString(),
            allowCleanup ? sorvi::updates::CleanupPermission::allowed : sorvi::updates::CleanupPermission::denied);
        if (!snippet) {
            return false;
        }
        QGuiApplication::clipboard()->setText(QString::fromStdString(*snippet));
        return true;
    }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void clearClipboard() const { QGuiApplication::clipboard()->setText(QString()); }
};

class SettingsQuickTestSetup : public QObject {
    Q_OBJECT

public:
    SettingsQuickTestSetup()
        : m_store(std::make_shared<sorvi::platform::testing::FakeSettingsStore>()),
          m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{m_store, {"zh-CN"}, sorvi::kit::KitServices::FollowDesktop::No})) {}

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("settingsTestSupport"), &m_support);
    }

private:
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    SettingsTestSupport m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(SorviSettings, SettingsQuickTestSetup)

#include "SettingsQuickTestMain.moc"
