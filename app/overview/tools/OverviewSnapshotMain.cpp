// sorvi-overview-snapshot: renders the overview page to a PNG, from a recorded page state or
// from this machine's live status.
//
//   sorvi-overview-snapshot --out FILE.png (--fixture FILE.json | --live)
//                           [--theme warm|ink] [--scheme light|dark] [--language chinese|english]
//                           [--width N] [--height N]
//
// The fixture is the page model's recorded state (OverviewPageModel::loadFixture). Settings
// live in memory only; nothing is ended or revealed.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/overview/page/OverviewPageModel.h"
#include "core/system-status/LocalSystemStatus.h"
#include "core/system-status/ProcessControl.h"
#include "platform/ProcessTable.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/Localization.h"
#include "ui-kit/qml/Theme.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_OverviewPlugin)

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-overview-snapshot: %s\n", qPrintable(message));
    return 1;
}

// Two status readings a second apart, so that rates and processor shares compare samples as
// the live page's do from its second refresh on.
void loadLiveStatus(sorvi::overview::OverviewPageModel& model, bool english) {
    const char* home = std::getenv("HOME");
    auto status = sorvi::status::LocalSystemStatus::forThisMachine(
        home != nullptr ? home : "/", english ? sorvi::scan::AppResolvedLanguage::English : sorvi::scan::AppResolvedLanguage::Chinese);
    (void)status->snapshot(status->processSnapshot().rows);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto listing = status->processSnapshot();
    auto report = status->snapshot(listing.rows);
    constexpr std::size_t kShownRows = 40;
    if (listing.rows.size() > kShownRows) listing.rows.resize(kShownRows);
    model.setLiveStatusActive(true);
    model.publish(std::move(report), std::move(listing.rows), std::move(listing.startTicks));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE")) qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG to write."), QStringLiteral("file"));
    const QCommandLineOption fixture(QStringLiteral("fixture"), QStringLiteral("Recorded page state."), QStringLiteral("file"));
    const QCommandLineOption live(QStringLiteral("live"), QStringLiteral("Read this machine's status."));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("warm or ink."), QStringLiteral("theme"), QStringLiteral("warm"));
    const QCommandLineOption scheme(QStringLiteral("scheme"), QStringLiteral("light or dark."), QStringLiteral("scheme"), QStringLiteral("light"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."), QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({out, fixture, live, theme, scheme, language, width, height});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    if (parser.isSet(fixture) == parser.isSet(live)) return fail(QStringLiteral("give one of --fixture and --live"));

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    services.theme().setTheme(parser.value(theme));
    services.theme().setDark(parser.value(scheme) == QLatin1String("dark"));
    services.localization().setPreference(parser.value(language));
    const bool english = services.localization().english();

    sorvi::platform::LinuxProcessTable table;
    sorvi::status::ProcessControl control(table);
    sorvi::overview::OverviewPageModel model(&control, nullptr);
    model.setEnglish(english);
    if (parser.isSet(fixture)) {
        const QString error = model.loadFixture(parser.value(fixture));
        if (!error.isEmpty()) return fail(error);
    } else {
        loadLiveStatus(model, english);
    }

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQmlComponent loader(&engine);
    loader.setData("import QtQuick\nimport Sorvi.Overview\nOverviewPage {}\n", QUrl(QStringLiteral("snapshot.qml")));
    std::unique_ptr<QObject> object(loader.createWithInitialProperties({{QStringLiteral("pageModel"), QVariant::fromValue(&model)}}));
    if (!object) return fail(loader.errorString());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item == nullptr) return fail(QStringLiteral("the page is not an item"));

    QQuickWindow window;
    window.setColor(services.theme().canvas());
    item->setParentItem(window.contentItem());
    const int w = parser.value(width).toInt();
    int h = parser.value(height).toInt();
    window.resize(w, h > 0 ? h : 2400);
    item->setSize(QSizeF(w, h > 0 ? h : 2400));
    window.show();
    // Without a fixed height the window takes the page's whole scrolling height.
    QTimer::singleShot(200, &app, [&] {
        if (h <= 0) {
            const auto* flick = item->findChild<QQuickItem*>(QString(), Qt::FindDirectChildrenOnly);
            h = flick != nullptr ? static_cast<int>(flick->property("contentHeight").toDouble()) : 2400;
            item->setSize(QSizeF(w, h));
            window.resize(w, h);
        }
    });
    int status = 0;
    QTimer::singleShot(900, &app, [&] {
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
