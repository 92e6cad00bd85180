// sorvi-notch-views-snapshot: renders the notch panel's content over a recorded sample.
//   sorvi-notch-views-snapshot --out FILE.png [--state normal|lowspace|noreport]
//                              [--expanded yes|no] [--language chinese|english]
//                              [--theme light|dark] [--left METRIC] [--right METRIC]
//   sorvi-notch-views-snapshot --grab-screen FILE.png [--region X,Y,W,H] [--zoom N]
// The second form saves what the primary screen shows (the running application's notch panel on
// an X server, such as Xvfb with the developer override SORVI_NOTCH_HOUSING) and exits.
// The panel is the real coordinator's (over in-memory services and a 185 × 37 camera housing);
// it is drawn below a strip of desktop in the theme's canvas colour, so the black band and its
// corners show. Nothing on disk is read or changed.
#include <QGuiApplication>
#include <QPixmap>
#include <QQuickItem>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

#include "core/system-report/SystemReport.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/notch-overview/NotchOverviewCoordinator.h"
#include "plugins/notch-overview/NotchOverviewPlugin.h"
#include "plugins/notch-overview/NotchOverviewSettings.h"
#include "plugins/notch-overview/desktop/DesktopPanel.h"
#include "plugins/notch-overview/tests/NotchTestDoubles.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_NotchOverviewPlugin)

namespace {

using sorvi::status::SystemReport;

std::vector<double> history(double base, double swing, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(base + swing * ((i * 7) % 11) / 10.0);
    return values;
}

// A sample as the host records it on a laptop: an internal disk beside an external one, eight
// cores, two interfaces and a minute of network history.
std::shared_ptr<const SystemReport> recordedReport(bool lowSpace) {
    auto report = std::make_shared<SystemReport>();
    report->healthScore = lowSpace ? 58 : 87;
    SystemReport::Disk external;
    external.mount = "/media/you/Backup";
    external.total = 2'000'000'000'000;
    external.used = 400'000'000'000;
    external.external = true;
    SystemReport::Disk internal;
    internal.mount = "/";
    internal.total = 500'000'000'000;
    internal.used = lowSpace ? 495'800'000'000 : 371'600'000'000;
    internal.usedPercent = lowSpace ? 99.2 : 74.3;
    internal.external = false;
    report->disks = std::vector<SystemReport::Disk>{external, internal};
    report->memory = SystemReport::Memory{};
    report->memory->usedPercent = lowSpace ? 88.4 : 63.4;
    report->cpu = SystemReport::CPU{};
    report->cpu->usage = lowSpace ? 74.0 : 12.5;
    report->cpu->perCore = lowSpace ? std::vector<double>{92, 88, 71, 69, 75, 80, 60, 95}
                                    : std::vector<double>{18, 4, 22, 9, 35, 2, 11, 0};
    SystemReport::Network wifi;
    wifi.name = "wlan0";
    wifi.rxRateMBs = 1.25;
    wifi.txRateMBs = 0.04;
    SystemReport::Network wired;
    wired.name = "eth0";
    wired.down = 0.0;
    wired.up = 0.0;
    report->network = std::vector<SystemReport::Network>{wifi, wired};
    report->networkHistory = SystemReport::NetworkHistory{};
    report->networkHistory->rxHistory = history(0.3, 1.4, 60);
    report->networkHistory->txHistory = history(0.01, 0.08, 60);
    return report;
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-notch-views-snapshot.
int runNotchViewsSnapshot(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QCommandLineOption expanded(QStringLiteral("expanded"), QStringLiteral("yes or no."), QStringLiteral("expanded"),
                                      QStringLiteral("no"));
    const QCommandLineOption left(QStringLiteral("left"), QStringLiteral("The left metric's raw value."),
                                  QStringLiteral("metric"), QStringLiteral("health"));
    const QCommandLineOption right(QStringLiteral("right"), QStringLiteral("The right metric's raw value."),
                                   QStringLiteral("metric"), QStringLiteral("available"));
    const QCommandLineOption grabScreen(QStringLiteral("grab-screen"), QStringLiteral("Save the primary screen."),
                                        QStringLiteral("file"));
    const QCommandLineOption region(QStringLiteral("region"), QStringLiteral("Grab only X,Y,W,H of the screen."),
                                    QStringLiteral("rect"));
    const QCommandLineOption zoom(QStringLiteral("zoom"), QStringLiteral("Enlarge the grab N times."), QStringLiteral("n"),
                                  QStringLiteral("1"));
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-notch-views-snapshot", QStringLiteral("normal"), {expanded, left, right, grabScreen, region, zoom});
    if (snapshot.isSet(grabScreen)) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QStringList rect = snapshot.value(region).split(QLatin1Char(','));
        QPixmap shot;
        if (screen != nullptr && rect.size() == 4) {
            shot = screen->grabWindow(0, rect[0].toInt(), rect[1].toInt(), rect[2].toInt(), rect[3].toInt());
        } else if (screen != nullptr) {
            shot = screen->grabWindow(0);
        }
        const int factor = std::max(1, snapshot.value(zoom).toInt());
        if (!shot.isNull() && factor > 1) shot = shot.scaled(shot.size() * factor, Qt::KeepAspectRatio, Qt::FastTransformation);
        if (shot.isNull() || !shot.save(snapshot.value(grabScreen))) return snapshot.fail(QStringLiteral("cannot grab the screen"));
        return 0;
    }
    const bool english = snapshot.english();

    sorvi::pluginkit::FakePluginContext fake(sorvi::notch::NotchOverviewPlugin::metadata(), "/home/you");
    if (!snapshot.isState("noreport")) {
        const bool lowSpace = snapshot.isState("lowspace");
        fake.systemStatus().send({recordedReport(lowSpace), lowSpace});
    }
    auto screens = std::make_shared<sorvi::notch::testing::FakeScreens>();
    screens->list = {sorvi::notch::testing::notchedScreen(185, 37)};
    sorvi::notch::NotchPorts ports{screens,
                                   std::make_shared<sorvi::notch::testing::ManualClock>(),
                                   std::make_shared<sorvi::notch::testing::FakePanel>(),
                                   std::make_shared<sorvi::notch::testing::FakeTray>(),
                                   [] { return true; },
                                   [english] {
                                       return english ? sorvi::scan::AppResolvedLanguage::English
                                                      : sorvi::scan::AppResolvedLanguage::Chinese;
                                   },
                                   "/"};
    sorvi::notch::NotchOverviewCoordinator coordinator(fake.context(), ports);
    const auto leftMetric = sorvi::notch::overviewNotchMetricFromRaw(snapshot.value(left).toStdString());
    const auto rightMetric = sorvi::notch::overviewNotchMetricFromRaw(snapshot.value(right).toStdString());
    if (!leftMetric || !rightMetric) return snapshot.fail(QStringLiteral("unknown metric"));
    coordinator.settings().setLeftMetric(*leftMetric);
    coordinator.settings().setRightMetric(*rightMetric);
    coordinator.start();
    if (snapshot.value(expanded) == QLatin1String("yes")) coordinator.setExpanded(true);
    const sorvi::notch::NotchLayout layout = coordinator.layout();
    const double height = layout.activeHeight(coordinator.isExpanded());

    QQuickItem* panel = snapshot.load(sorvi::notch::DesktopPanel::contentComponent(),
                                      {{QStringLiteral("coordinator"), QVariant::fromValue<QObject*>(&coordinator)}});
    if (panel == nullptr) return 1;
    // The panel at the top edge, with desktop around it on the sides and below.
    const int margin = 40;
    snapshot.resize(static_cast<int>(layout.panelWidth) + 2 * margin,
                    static_cast<int>(layout.stripHeight + layout.expandedExtra) + margin);
    panel->setPosition(QPointF(margin, 0));
    panel->setSize(QSizeF(layout.panelWidth, height));
    const int status = snapshot.render(1200);
    coordinator.stop();
    return status;
}
