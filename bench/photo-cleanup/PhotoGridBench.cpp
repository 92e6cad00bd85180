// The month grid of all photos at 100,000 photos, offscreen with the software scene graph: the
// time to build the list over a new report (the rows worked out and the first view of tiles
// made) and a full scroll from top to bottom one view height at a time, counting the tile items
// alive at once and made in all. A grid that built every photo would make 100,000 tiles at once.
//
//   bench_photo_grid [photos]    # default 100,000
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/photo-cleanup/PhotoCalendar.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "platform/testing/TempDir.h"
#include "ui-kit/qml/KitServices.h"

// The QML plugins are imported by the benchmarks' executable (QML_PLUGINS in CMakeLists.txt).

namespace {

using namespace sorvi::photocleanup;

// `count` photos a few per hour back from December 2026 over about eight years, 1 % undated.
PhotoCleanupReport benchReport(int count) {
    using namespace std::chrono;
    PhotoCleanupReport report;
    report.all.reserve(static_cast<std::size_t>(count));
    const auto newest = sys_days(year(2026) / December / 1);
    for (int i = 0; i < count; ++i) {
        PhotoItem item;
        item.reference = PhotoItem::Reference::file("/bench/Pictures/IMG_" + std::to_string(i) + ".jpg");
        item.name = "IMG_" + std::to_string(i) + ".jpg";
        if (i % 100 != 99) item.date = Instant(newest - minutes(41 * i));
        item.pixelWidth = 4032;
        item.pixelHeight = 3024;
        item.byteSize = 2'000'000 + i;
        report.all.push_back(std::move(item));
    }
    report.scannedCount = count;
    PhotoCleanupReport::sortNewestFirst(report.all);
    report.months = PhotoCleanupReport::monthGroups(report.all, PhotoCalendar::gregorian("UTC"));
    report.generatedAt = Instant(newest);
    return report;
}

double since(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int runPhotoGridBench(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100'000;
    sorvi::testing::TempDir home("photo-grid-bench");
    sorvi::kit::KitServices services({nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQuickWindow window;
    window.resize(1000, 760);
    window.show();

    sorvi::pluginkit::FakePluginContext fake(PhotoCleanupPlugin::metadata(), home.path());
    PhotoCleanupModel model(fake.context(), nullptr, {});
    const PhotoCleanupReport report = benchReport(photos);

    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Sorvi.PhotoCleanup\n"
                      "PhotoCategoryContent { category: \"all\" }\n",
                      QUrl(QStringLiteral("bench.qml")));
    auto* content = qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}}));
    if (content == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    content->setParentItem(window.contentItem());
    content->setSize(QSizeF(1000, 760));
    auto* list = content->property("list").value<QQuickItem*>();
    // The photos' image provider, as the page installs it (the bench's photos have no files).
    QQmlComponent images(&engine);
    images.setData("import Sorvi.PhotoCleanup\nPhotoImages {}\n", QUrl(QStringLiteral("images.qml")));
    std::unique_ptr<QObject> provider(images.create());

    QElapsedTimer timer;
    timer.start();
    model.showReport(report, report.generatedAt);
    QMetaObject::invokeMethod(list, "forceLayout");
    const double build = since(timer);
    const int rows = content->property("rows").value<QObject*>()->property("count").toInt();
    int maxAlive = content->property("tilesAlive").toInt();

    timer.restart();
    const double viewHeight = list->height();
    int steps = 0;
    double y = 0;
    while (true) {
        list->setProperty("contentY", y);
        QMetaObject::invokeMethod(list, "forceLayout");
        // Rows scrolled away are deleted later, as between two frames.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int alive = content->property("tilesAlive").toInt();
        maxAlive = std::max(maxAlive, alive);
        ++steps;
        const double end = list->property("contentHeight").toDouble() - viewHeight;
        if (y >= end) break;
        y = std::min(y + viewHeight, end);
    }
    const double scroll = since(timer);
    const int createdInAll = content->property("tilesMade").toInt();

    std::printf("photo grid: %d photos in %zu months, %d rows\n", photos, report.months.size(), rows);
    std::printf("  build (new report, first view):  %8.1f ms\n", build);
    std::printf("  full scroll (%d steps):          %8.1f ms  (%.2f ms a view)\n", steps, scroll, scroll / steps);
    std::printf("  tile items alive at most:         %8d\n", maxAlive);
    std::printf("  tile items made in all:           %8d  (one per photo passed: %d)\n", createdInAll, photos);
    delete content;
    return 0;
}
