// sorvi-space-history-snapshot: renders the Space History page over in-memory services.
//   sorvi-space-history-snapshot --out FILE.png [--snapshots N] [--window day|week|month]
//                                [--language chinese|english] [--theme light|dark]
//                                [--events yes|no] [--width N] [--height N] [--home DIR]
//                                [--available-near BYTES]
// The page is rendered at its full height so every block shows. Sample paths are under
// /home/you; nothing on disk is read or changed. --available-near keeps the sample's available
// space within a few megabytes of BYTES (a disk that hardly changed). With --home the snapshots are instead one an
// older version recorded (its Documents folder alone, eight days ago) and two measured now of
// DIR through its Linux layout: DIR is read, never changed.
#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include "core/system-status/StorageHistoryStore.h"
#include "platform/HomeLayout.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/space-history/SpaceHistoryModel.h"
#include "plugins/space-history/SpaceHistoryPlugin.h"
#include "plugins/space-history/tests/SpaceHistorySamples.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_SpaceHistoryPlugin)

// The tool's main, run by the program sorvi-snapshot when started as sorvi-space-history-snapshot.
int runSpaceHistorySnapshot(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    // The charts draw on a graphics scene: they need the widgets application.
    QApplication app(argc, argv);
    const QCommandLineOption count(QStringLiteral("snapshots"), QStringLiteral("Snapshots."), QStringLiteral("n"),
                                   QStringLiteral("5"));
    const QCommandLineOption window(QStringLiteral("window"), QStringLiteral("day, week or month."),
                                    QStringLiteral("window"), QStringLiteral("week"));
    const QCommandLineOption events(QStringLiteral("events"), QStringLiteral("yes or no."), QStringLiteral("events"),
                                    QStringLiteral("yes"));
    const QCommandLineOption measuredHome(QStringLiteral("home"), QStringLiteral("A home folder to measure."),
                                          QStringLiteral("dir"));
    const QCommandLineOption availableNear(QStringLiteral("available-near"),
                                           QStringLiteral("Available bytes the samples stay within a few MB of."),
                                           QStringLiteral("bytes"));
    // The height is where the page starts; it grows to the page's whole height.
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-space-history-snapshot", QString(), {count, window, events, measuredHome, availableNear},
                                      QSize(1000, 900));

    const auto now = std::chrono::system_clock::now();
    sorvi::pluginkit::FakePluginContext fake(sorvi::spacehistory::SpaceHistoryPlugin::metadata(),
                                             QDir::tempPath().toStdString());
    if (snapshot.isSet(measuredHome)) {
        namespace status = sorvi::status;
        const std::string home = snapshot.value(measuredHome).toStdString();
        const auto layout = sorvi::platform::HomeLayout::forHome(home);
        const auto older = status::StorageHistorySnapshot::make(
            "00000000-0000-4000-8000-000000000001", now - std::chrono::hours(24 * 8), std::nullopt, std::nullopt,
            {status::StorageHistoryEntry::make(home + "/Documents", 0, status::StorageHistoryKind::directory, true)});
        fake.storageHistory().setSnapshots({older, status::StorageHistorySampler::capture(layout, now - std::chrono::hours(24)),
                                            status::StorageHistorySampler::capture(layout, now)});
        fake.storageHistory().setPlaces(status::StorageHistoryPlace::tracked(layout));
    } else {
        auto samples = sorvi::spacehistory::samples::snapshots(snapshot.value(count).toInt(), now);
        if (snapshot.isSet(availableNear)) {
            const std::int64_t near = snapshot.value(availableNear).toLongLong();
            const std::int64_t offsets[] = {-2'000'000, 3'500'000, -4'500'000, 1'000'000, 4'000'000, -1'500'000};
            for (std::size_t i = 0; i < samples.size(); ++i) samples[i].volumeAvailableBytes = near + offsets[i % 6];
        }
        fake.storageHistory().setSnapshots(std::move(samples));
        fake.storageHistory().setPlaces(sorvi::status::StorageHistoryPlace::tracked(sorvi::platform::HomeLayout::forHome("/home/you")));
    }
    if (snapshot.value(events) == QLatin1String("yes")) fake.history().setEvents(sorvi::spacehistory::samples::cleanupEvents(now));
    for (const char* id : {"smartClean", "categoryCleanup"}) {
        sorvi::pluginkit::PluginMetadata metadata;
        metadata.id = id;
        metadata.name = std::string(id) == "smartClean" ? sorvi::scan::LocalizedText{"智能清理", "Smart Clean"}
                                                         : sorvi::scan::LocalizedText{"分类清理", "Category Cleanup"};
        metadata.icon = std::string(id) == "smartClean" ? "sparkles" : "square.grid.2x2";
        fake.router().known.emplace(metadata.id, metadata);
    }
    sorvi::spacehistory::SpaceHistoryModel model(fake.context(), [now] { return now; });

    QQuickItem* page = snapshot.loadPage(sorvi::spacehistory::SpaceHistoryPlugin::pageComponent(), &model);
    if (page == nullptr) return 1;
    const QString chosen = snapshot.value(window);
    page->setProperty("window", chosen == QLatin1String("day") ? 0 : chosen == QLatin1String("month") ? 2 : 1);
    // Once laid out, grow the window to the page's whole height so the image shows every block.
    snapshot.after(400, [&snapshot] { snapshot.growToFullHeight(900); });
    return snapshot.render(1200);
}
