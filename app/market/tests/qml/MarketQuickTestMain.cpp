// Runs the feature market's Qt Quick Test cases with one set of kit services over an
// in-memory settings store, so no test reads or writes the user's settings.
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <memory>

#include "platform/testing/FakeSettingsStore.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_MarketPlugin)

class MarketQuickTestSetup : public QObject {
    Q_OBJECT

public:
    MarketQuickTestSetup()
        : m_store(std::make_shared<sorvi::platform::testing::FakeSettingsStore>()),
          m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{m_store, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No})) {}

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) { sorvi::kit::KitServices::prepareEngine(*engine); }

private:
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
};

QUICK_TEST_MAIN_WITH_SETUP(SorviMarket, MarketQuickTestSetup)

#include "MarketQuickTestMain.moc"
