// Runs the feature market's Qt Quick Test cases with one set of kit services over an
// in-memory settings store, so no test reads or writes the user's settings. Besides the
// doubles of the QML files, the cases reach the real application model (`realModel`) made over
// in-memory settings and a temporary home with a plugin data folder (`realModelSupport`), knowing
// the application's registered plugins by their metadata.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>
#include <memory>

#include "app/model/models/AppModel.h"
#include "app/testing/BuiltInPlugins.h"
#include "platform/SafeFs.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/testing/TempDir.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

// What a case checks of the real model's surroundings: the stored settings and the plugins'
// data folder of the temporary home.
class RealModelSupport : public QObject {
    Q_OBJECT

public:
    RealModelSupport(std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> store, const sorvi::testing::TempDir& home)
        : m_store(std::move(store)), m_home(home) {}

    [[nodiscard]] std::string pluginsFolder() const { return m_home / "Plugins"; }

    // The stored installed list, in order.
    Q_INVOKABLE [[nodiscard]] QStringList storedInstalled() const {
        QStringList list;
        for (const auto& id : m_store->stringArrayValue("plugins.installed").value_or(std::vector<std::string>{})) {
            list.append(QString::fromStdString(id));
        }
        return list;
    }
    Q_INVOKABLE [[nodiscard]] bool hasSetting(const QString& key) const {
        return m_store->value(key.toStdString()).has_value();
    }
    // Gives a plugin a setting and a data folder with a file, and puts a file beside the
    // plugins' data folder that no removal may touch.
    Q_INVOKABLE void makePluginData(const QString& id) const {
        (void)m_store->setValue("plugin." + id.toStdString() + ".lastScan", std::string("2026-12-01"));
        m_home.makeDir("Plugins/" + id.toStdString());
        m_home.writeFile("Plugins/" + id.toStdString() + "/cache.json", "{}");
        m_home.writeFile("plugins-notes.txt", "keep");
    }
    Q_INVOKABLE [[nodiscard]] bool pluginFolderExists(const QString& id) const {
        return marketEntryExists(pluginsFolder(), id.toStdString());
    }
    Q_INVOKABLE [[nodiscard]] bool outsideFileExists() const { return marketEntryExists(m_home.path(), "plugins-notes.txt"); }

private:
    [[nodiscard]] static bool marketEntryExists(const std::string& folder, const std::string& name) {
        const auto root = sorvi::platform::SafeFs::openRoot(folder);
        return root && sorvi::platform::SafeFs::statEntry(root.value().get(), name).ok();
    }

    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    const sorvi::testing::TempDir& m_home;
};

class MarketQuickTestSetup : public QObject {
    Q_OBJECT

public:
    MarketQuickTestSetup()
        : m_store(std::make_shared<sorvi::platform::testing::FakeSettingsStore>()),
          m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{m_store, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_modelStore(std::make_shared<sorvi::platform::testing::FakeSettingsStore>()),
          m_support(m_modelStore, m_home) {
        m_home.makeDir("Plugins");
        sorvi::appmodel::AppModelServices services;
        services.defaults = m_modelStore;
        services.homePath = m_home.path();
        services.windowBackgroundFolder = m_home / "data/Sorvi/WindowBackground";
        services.applicationDataFolder = m_home.path();  // plugins keep their files in its "Plugins" folder
        services.registrations = sorvi::appmodel::testing::builtInPlugins();
        m_model = std::make_unique<sorvi::appmodel::AppModel>(std::move(services));
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("realModel"), m_model.get());
        engine->rootContext()->setContextProperty(QStringLiteral("realModelSupport"), &m_support);
    }

private:
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    sorvi::testing::TempDir m_home{"sorvi-market-test"};
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_modelStore;
    RealModelSupport m_support;
    std::unique_ptr<sorvi::appmodel::AppModel> m_model;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("Market", SorviMarket, MarketQuickTestSetup)

#include "MarketQuickTestMain.moc"
