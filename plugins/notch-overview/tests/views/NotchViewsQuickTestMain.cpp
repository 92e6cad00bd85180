// Runs the notch views' Qt Quick Test cases offscreen with the kit's singletons (English
// system language, nothing persisted) and `notchSupport`, which makes real coordinators over
// in-memory services and desktop doubles (a built-in display with a 185 × 37 camera housing).
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <vector>

#include "core/system-report/SystemReport.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/notch-overview/NotchOverviewCoordinator.h"
#include "plugins/notch-overview/NotchOverviewPlugin.h"
#include "plugins/notch-overview/tests/NotchTestDoubles.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

using sorvi::status::SystemReport;

// Score 87, 128.4 GB free of the internal disk, memory at 63.4 %, the processor at 12.5 % on
// four cores, 1.25 MB/s down and 0.04 MB/s up.
std::shared_ptr<const SystemReport> typicalReport() {
    auto report = std::make_shared<SystemReport>();
    report->healthScore = 87;
    SystemReport::Disk disk;
    disk.mount = "/";
    disk.total = 500'000'000'000;
    disk.used = 371'600'000'000;
    disk.external = false;
    report->disks = std::vector<SystemReport::Disk>{disk};
    report->memory = SystemReport::Memory{};
    report->memory->usedPercent = 63.4;
    report->cpu = SystemReport::CPU{};
    report->cpu->usage = 12.5;
    report->cpu->perCore = std::vector<double>{10, 20, 75, 95};
    SystemReport::Network wifi;
    wifi.name = "wlan0";
    wifi.rxRateMBs = 1.25;
    wifi.txRateMBs = 0.04;
    report->network = std::vector<SystemReport::Network>{wifi};
    return report;
}

// One coordinator over a fake context, started on a notched display.
class NotchViewsFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* coordinator READ coordinator CONSTANT)

public:
    explicit NotchViewsFixture(QObject* parent)
        : QObject(parent),
          m_fake(sorvi::notch::NotchOverviewPlugin::metadata(), "/home/you"),
          m_screens(std::make_shared<sorvi::notch::testing::FakeScreens>()) {
        m_screens->list = {sorvi::notch::testing::notchedScreen(185, 37)};
        sorvi::notch::NotchPorts ports{m_screens,
                                       std::make_shared<sorvi::notch::testing::ManualClock>(),
                                       std::make_shared<sorvi::notch::testing::FakePanel>(),
                                       std::make_shared<sorvi::notch::testing::FakeTray>(),
                                       [] { return false; },
                                       [] { return sorvi::scan::AppResolvedLanguage::English; },
                                       "/"};
        m_coordinator = new sorvi::notch::NotchOverviewCoordinator(m_fake.context(), ports, this);
        m_coordinator->start();
    }
    ~NotchViewsFixture() override { m_coordinator->stop(); }

    [[nodiscard]] QObject* coordinator() const { return m_coordinator; }
    // Delivers the typical sample, with or without the low-space flag.
    Q_INVOKABLE void sendReport(bool lowSpace) { m_fake.systemStatus().send({typicalReport(), lowSpace}); }
    Q_INVOKABLE [[nodiscard]] int overviewOpenings() const { return m_fake.router().overviewOpenings(); }

private:
    sorvi::pluginkit::FakePluginContext m_fake;
    std::shared_ptr<sorvi::notch::testing::FakeScreens> m_screens;
    sorvi::notch::NotchOverviewCoordinator* m_coordinator = nullptr;
};

class NotchViewsSupport : public QObject {
    Q_OBJECT

public:
    // Owned by this object; the test destroys it when done.
    Q_INVOKABLE QObject* newFixture() { return new NotchViewsFixture(this); }
};

class NotchViewsQuickTestSetup : public QObject {
    Q_OBJECT

public:
    NotchViewsQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No})) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("notchSupport"), &m_support);
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    NotchViewsSupport m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("NotchViews", SorviNotchViews, NotchViewsQuickTestSetup)

#include "NotchViewsQuickTestMain.moc"
