// sorvi-notch-views-snapshot: renders the notch panel's content over a recorded sample.
//   sorvi-notch-views-snapshot --out FILE.png [--state normal|lowspace|noreport]
//                              [--expanded yes|no] [--language chinese|english]
//                              [--theme light|dark] [--left METRIC] [--right METRIC]
//   sorvi-notch-views-snapshot --grab-screen FILE.png
// The second form saves what the primary screen shows (the running application's notch panel on
// an X server, such as Xvfb with the developer override SORVI_NOTCH_HOUSING) and exits.
// The panel is the real coordinator's (over in-memory services and a 185 × 37 camera housing);
// it is drawn below a strip of desktop in the theme's canvas colour, so the black band and its
// corners show. Nothing on disk is read or changed.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

#include "core/system-report/SystemReport.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/notch-overview/NotchOverviewCoordinator.h"
#include "plugins/notch-overview/NotchOverviewPlugin.h"
#include "plugins/notch-overview/NotchOverviewSettings.h"
#include "plugins/notch-overview/desktop/DesktopPanel.h"
#include "plugins/notch-overview/tests/NotchTestDoubles.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_NotchOverviewPlugin)

namespace {

using sorvi::status::SystemReport;

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-notch-views-snapshot: %s\n", qPrintable(message));
    return 1;
}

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

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("normal, lowspace or noreport."),
                                   QStringLiteral("state"), QStringLiteral("normal"));
    const QCommandLineOption expanded(QStringLiteral("expanded"), QStringLiteral("yes or no."), QStringLiteral("expanded"),
                                      QStringLiteral("no"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."),
                                      QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"),
                                   QStringLiteral("light"));
    const QCommandLineOption left(QStringLiteral("left"), QStringLiteral("The left metric's raw value."),
                                  QStringLiteral("metric"), QStringLiteral("health"));
    const QCommandLineOption right(QStringLiteral("right"), QStringLiteral("The right metric's raw value."),
                                   QStringLiteral("metric"), QStringLiteral("available"));
    const QCommandLineOption grabScreen(QStringLiteral("grab-screen"), QStringLiteral("Save the primary screen."),
                                        QStringLiteral("file"));
    parser.addOptions({out, state, expanded, language, theme, left, right, grabScreen});
    parser.process(app);
    if (parser.isSet(grabScreen)) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPixmap shot = screen != nullptr ? screen->grabWindow(0) : QPixmap();
        if (shot.isNull() || !shot.save(parser.value(grabScreen))) return fail(QStringLiteral("cannot grab the screen"));
        return 0;
    }
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const bool english = parser.value(language) != QLatin1String("chinese");

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    sorvi::pluginkit::FakePluginContext fake(sorvi::notch::NotchOverviewPlugin::metadata(), "/home/you");
    if (parser.value(state) != QLatin1String("noreport")) {
        const bool lowSpace = parser.value(state) == QLatin1String("lowspace");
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
    const auto leftMetric = sorvi::notch::overviewNotchMetricFromRaw(parser.value(left).toStdString());
    const auto rightMetric = sorvi::notch::overviewNotchMetricFromRaw(parser.value(right).toStdString());
    if (!leftMetric || !rightMetric) return fail(QStringLiteral("unknown metric"));
    coordinator.settings().setLeftMetric(*leftMetric);
    coordinator.settings().setRightMetric(*rightMetric);
    coordinator.start();
    if (parser.value(expanded) == QLatin1String("yes")) coordinator.setExpanded(true);
    const sorvi::notch::NotchLayout layout = coordinator.layout();
    const double height = layout.activeHeight(coordinator.isExpanded());

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQmlComponent backdropComponent(&engine);
    backdropComponent.setData(QByteArrayLiteral("import QtQuick\nimport Sorvi.Kit\n"
                                                "Rectangle {\n"
                                                "  required property string language\n"
                                                "  required property bool dark\n"
                                                "  color: Theme.canvas\n"
                                                "  Component.onCompleted: { Localization.preference = language; Theme.dark = dark }\n"
                                                "}\n"),
                              QUrl(QStringLiteral("backdrop.qml")));
    std::unique_ptr<QObject> backdropObject(backdropComponent.createWithInitialProperties(
        {{QStringLiteral("language"), english ? QStringLiteral("english") : QStringLiteral("chinese")},
         {QStringLiteral("dark"), parser.value(theme) == QLatin1String("dark")}}));
    if (!backdropObject) return fail(backdropComponent.errorString());
    QQmlComponent rootComponent(&engine, sorvi::notch::DesktopPanel::contentComponent());
    if (rootComponent.isError()) return fail(rootComponent.errorString());
    std::unique_ptr<QObject> rootObject(rootComponent.createWithInitialProperties(
        {{QStringLiteral("coordinator"), QVariant::fromValue<QObject*>(&coordinator)}}));
    if (!rootObject) return fail(rootComponent.errorString());
    auto* backdrop = qobject_cast<QQuickItem*>(backdropObject.get());
    auto* root = qobject_cast<QQuickItem*>(rootObject.get());
    if (backdrop == nullptr || root == nullptr) return fail(QStringLiteral("the panel's content is not an item"));

    // The panel at the top edge, with desktop around it on the sides and below.
    const int margin = 40;
    QQuickWindow view;
    const int w = static_cast<int>(layout.panelWidth) + 2 * margin;
    const int h = static_cast<int>(layout.stripHeight + layout.expandedExtra) + margin;
    view.resize(w, h);
    backdrop->setParentItem(view.contentItem());
    backdrop->setSize(QSizeF(w, h));
    root->setParentItem(backdrop);
    root->setPosition(QPointF(margin, 0));
    root->setSize(QSizeF(layout.panelWidth, height));
    view.show();
    int status = 0;
    QTimer::singleShot(1200, &app, [&] {
        const QImage image = view.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    coordinator.stop();
    return status;
}
