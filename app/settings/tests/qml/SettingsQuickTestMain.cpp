// Runs the settings page's Qt Quick Test cases with one set of kit services over an in-memory
// settings store, so no test reads or writes the user's settings. Besides the doubles of the
// QML files, the cases reach the real application model (`realModel`) over in-memory settings,
// a temporary home and a desktop notification service double (`realModelSupport`).
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>
#include <memory>

#include "app/model/models/AppModel.h"
#include "app/model/tests/models/FakeServices.h"
#include "core/updates/AgentToolsConfigurationHost.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/testing/TempDir.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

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

// The real model's stored settings and its notification service's answer.
class RealModelSupport : public QObject {
    Q_OBJECT

public:
    RealModelSupport(std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> store,
                     std::shared_ptr<sorvi::appmodel::testing::FakeNotifier> notifier)
        : m_store(std::move(store)), m_notifier(std::move(notifier)) {}

    // "allowed" or "denied": what the desktop answers from now on.
    Q_INVOKABLE void setNotificationAnswer(const QString& answer) const {
        using Permission = sorvi::appmodel::DesktopNotifier::Permission;
        m_notifier->answer = answer == QLatin1String("denied") ? Permission::Denied : Permission::Allowed;
    }
    Q_INVOKABLE [[nodiscard]] double storedNumber(const QString& key) const {
        return static_cast<double>(m_store->int64Value(key.toStdString()).value_or(-1));
    }
    Q_INVOKABLE [[nodiscard]] QString storedText(const QString& key) const {
        return QString::fromStdString(m_store->stringValue(key.toStdString()).value_or(std::string()));
    }

private:
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    std::shared_ptr<sorvi::appmodel::testing::FakeNotifier> m_notifier;
};

class SettingsQuickTestSetup : public QObject {
    Q_OBJECT

public:
    SettingsQuickTestSetup()
        : m_store(std::make_shared<sorvi::platform::testing::FakeSettingsStore>()),
          m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{m_store, {"zh-CN"}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_modelStore(std::make_shared<sorvi::platform::testing::FakeSettingsStore>(
              sorvi::platform::SettingValue::Dictionary{{"lowSpaceAlertsEnabled", true}, {"plugins.onboardingVersion", 3}})),
          m_notifier(std::make_shared<sorvi::appmodel::testing::FakeNotifier>()),
          m_realSupport(m_modelStore, m_notifier) {
        sorvi::appmodel::AppModelServices services;
        services.defaults = m_modelStore;
        services.homePath = m_home.path();
        services.windowBackgroundFolder = m_home / "data/Sorvi/WindowBackground";
        services.notifier = m_notifier;
        m_model = std::make_unique<sorvi::appmodel::AppModel>(std::move(services));
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("settingsTestSupport"), &m_support);
        engine->rootContext()->setContextProperty(QStringLiteral("realModel"), m_model.get());
        engine->rootContext()->setContextProperty(QStringLiteral("realModelSupport"), &m_realSupport);
    }

private:
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    SettingsTestSupport m_support;
    sorvi::testing::TempDir m_home{"sorvi-settings-test"};
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_modelStore;
    std::shared_ptr<sorvi::appmodel::testing::FakeNotifier> m_notifier;
    RealModelSupport m_realSupport;
    std::unique_ptr<sorvi::appmodel::AppModel> m_model;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("Settings", SorviSettings, SettingsQuickTestSetup)

#include "SettingsQuickTestMain.moc"
