// sorvi-overview-snapshot: renders the overview page to a PNG, from a recorded page state or
// from this machine's live status.
//
//   sorvi-overview-snapshot --out FILE.png (--fixture FILE.json | --live)
//                           [--theme warm|ink] [--scheme light|dark] [--language chinese|english]
//                           [--width N] [--height N]
//
// The fixture is the page model's recorded state (OverviewPageModel::loadFixture). Without
// --height the image shows the page's whole scrolling height. Settings live in memory only;
// nothing is ended or revealed.
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/overview/page/OverviewPageModel.h"
#include "core/system-status/LocalSystemStatus.h"
#include "core/system-status/ProcessControl.h"
#include "platform/ProcessTable.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_OverviewPlugin)

namespace {

// The page's height until its scrolling height is known.
constexpr int kUnmeasuredHeight = 2400;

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

// The tool's main, run by the program sorvi-snapshot when started as sorvi-overview-snapshot.
int runOverviewSnapshot(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE")) qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QGuiApplication app(argc, argv);
    const QCommandLineOption fixture(QStringLiteral("fixture"), QStringLiteral("Recorded page state."), QStringLiteral("file"));
    const QCommandLineOption live(QStringLiteral("live"), QStringLiteral("Read this machine's status."));
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-overview-snapshot", QString(), {fixture, live}, QSize(1000, 0));
    if (snapshot.isSet(fixture) == snapshot.isSet(live)) return snapshot.fail(QStringLiteral("give one of --fixture and --live"));
    const bool english = snapshot.english();

    sorvi::platform::LinuxProcessTable table;
    sorvi::status::ProcessControl control(table);
    sorvi::overview::OverviewPageModel model(&control, nullptr);
    model.setEnglish(english);
    if (snapshot.isSet(fixture)) {
        const QString error = model.loadFixture(snapshot.value(fixture));
        if (!error.isEmpty()) return snapshot.fail(error);
    } else {
        loadLiveStatus(model, english);
    }

    QQuickItem* page = snapshot.load(QByteArray("import QtQuick\nimport Sorvi.Overview\nOverviewPage {}\n"),
                                     {{QStringLiteral("pageModel"), QVariant::fromValue(&model)}});
    if (page == nullptr) return 1;
    // Without a fixed height the window takes the page's whole scrolling height (its flickable's).
    if (snapshot.height() <= 0) {
        snapshot.resize(snapshot.width(), kUnmeasuredHeight);
        snapshot.after(200, [&snapshot, page] {
            const auto* flick = page->findChild<QQuickItem*>(QString(), Qt::FindDirectChildrenOnly);
            const int height = flick != nullptr ? static_cast<int>(flick->property("contentHeight").toDouble()) : kUnmeasuredHeight;
            snapshot.resize(snapshot.width(), height);
        });
    }
    return snapshot.render(900);
}
