// Runs the window's Qt Quick Test cases with the kit's services on an in-memory settings
// store, so no test reads or writes the user's settings.
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>
#include <memory>

#include "platform/testing/FakeSettingsStore.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

class WindowQuickTestSetup : public QObject {
    Q_OBJECT

public:
    WindowQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(sorvi::kit::KitServices::Options{
              std::make_shared<sorvi::platform::testing::FakeSettingsStore>(), {"en-US"},
              sorvi::kit::KitServices::FollowDesktop::No})) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) { sorvi::kit::KitServices::prepareEngine(*engine); }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("Window", SorviWindow, WindowQuickTestSetup)

#include "WindowQuickTestMain.moc"
