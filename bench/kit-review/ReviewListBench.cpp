// The review list at 100,000 rows, offscreen with the software scene graph: the time to hand the
// list a new presentation model (a model reset), and a full scroll from top to bottom one view
// height at a time, counting the rows that exist at once (only visible rows may be built). The
// same scroll over a bare ListView of one-line texts is the peer: the ratio shows what the review
// rows add over Qt's own minimum.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/previews/ReviewPresentationModel.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/ReviewListModel.h"

// The kit's QML plugin is imported by the benchmarks' executable (QML_PLUGINS in CMakeLists.txt).

namespace {

// Every path holds its own index, so ids and paths never repeat, while i % 97 spreads the files
// over at most 97 folders. Indexes divisible by 7 are blocked from deletion: with a count of 20
// these are 0, 7 and 14, so both dispositions occur even in small lists.
std::vector<sorvi::scan::ScanItem> benchItems(int count) {
    using namespace sorvi::scan;
    std::vector<ScanItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string path = "/home/bench/Downloads/folder-" + std::to_string(i % 97) + "/file-" + std::to_string(i) + ".bin";
        items.emplace_back(ScanItemFields{
            .id = ScanItemID(path),
            .path = path,
            .logicalBytes = ByteMeasurement::exact(1000 + i),
            .allocatedBytes = ByteMeasurement::exact(4096),
            .deletionDisposition = i % 7 == 0 ? DeletionDisposition::blocked(NonDeletableRationale::Other)
                                              : DeletionDisposition::allowed(DeletionMethod::MoveToTrash,
                                                                             DeletionRationale::UserSelected),
            .risk = DeletionRisk::Safe,
            .kind = ScanItemKind::File,
        });
    }
    return items;
}

// steps is at least 1 after a scroll, because the loop counts a step before it tests for the end;
// the per-step divisions in the report rely on this.
struct ScrollResult {
    double milliseconds = 0;
    int steps = 0;
    int maxRows = 0;
};

// Counts the visible children of the list's contentItem that have a height, so hidden or collapsed
// items are left out. The item passed in must have a contentItem property that holds an item.
int benchLiveRows(QQuickItem* list) {
    auto* content = list->property("contentItem").value<QQuickItem*>();
    int rows = 0;
    for (QQuickItem* child : content->childItems()) {
        if (child->isVisible() && child->height() > 0) {
            ++rows;
        }
    }
    return rows;
}

// Reaches the list only through property and method names, so the same loop drives the review
// panel and the bare ListView. With 100,001 rows of 52 the content is 5,200,052 high; a 700 view
// ends at 5,199,352, which takes 7,429 steps, the last one shorter than a view.
ScrollResult benchScroll(QQuickItem* list) {
    ScrollResult result;
    // Settles layout left over from loading or a model change before the clock starts.
    QMetaObject::invokeMethod(list, "forceLayout");
    const double viewHeight = list->height();
    QElapsedTimer timer;
    timer.start();
    double y = 0;
    while (true) {
        list->setProperty("contentY", y);
        // No event loop runs between steps, so the layout is forced here for the count below to
        // see the rows of this position.
        QMetaObject::invokeMethod(list, "forceLayout");
        result.maxRows = std::max(result.maxRows, benchLiveRows(list));
        ++result.steps;
        // Read again at each step because a ListView estimates its content height from the rows it
        // has built. Content shorter than the view gives a negative end, and the loop stops after
        // one step.
        const double end = list->property("contentHeight").toDouble() - viewHeight;
        if (y >= end) {
            break;
        }
        y = std::min(y + viewHeight, end);
    }
    result.milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return result;
}

// The model goes in as an initial property because the QML declares benchModel as required. The
// caller owns the returned item and deletes it: setParentItem sets only the visual parent.
QQuickItem* benchLoad(QQmlEngine& engine, QQuickWindow& window, const QByteArray& qml, QObject* model) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("bench.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties({{QStringLiteral("benchModel"), QVariant::fromValue(model)}}));
    if (item == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(900, 700));
    return item;
}

}  // namespace

int runReviewListBench(int argc, char** argv) {
    // Both variables must be set before the application object and the first window exist, as Qt
    // reads them then.
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    sorvi::kit::KitServices services({nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQuickWindow window;
    window.resize(900, 700);
    window.show();

    sorvi::kit::ReviewListModel model;
    // Both presentations are built before any timer starts, so the reset times leave out making
    // the items.
    auto first = sorvi::previews::ReviewPresentationModel::fromItems(benchItems(rows), {});
    auto second = sorvi::previews::ReviewPresentationModel::fromItems(benchItems(rows + 1), {});
    QQuickItem* panel = benchLoad(engine, window,
                                  "import QtQuick\nimport Sorvi.Kit\nReviewPanel { required property var benchModel; reviewModel: benchModel }\n",
                                  &model);

    // The rows' QML is compiled on first use; that one-time cost is not part of a reset.
    model.setPresentation(sorvi::previews::ReviewPresentationModel::fromItems(benchItems(20), {}));
    QMetaObject::invokeMethod(panel, "forceLayout");

    QElapsedTimer timer;
    timer.start();
    model.setPresentation(std::move(first));
    const double resetFirst = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The copy is made outside the timed part, and second stays intact for the peer's texts below.
    auto secondCopy = second;
    timer.restart();
    model.setPresentation(std::move(secondCopy));
    const double resetSecond = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const ScrollResult review = benchScroll(panel);

    QStringList texts;
    texts.reserve(rows + 1);
    for (const auto& item : second.items) {
        texts << QString::fromStdString(item.path());
    }
    QStringListModel plain(texts);
    // Removed before the peer loads, so the two lists never share the window during a scroll.
    delete panel;
    QQuickItem* bare = benchLoad(engine, window,
                                 "import QtQuick\nListView { required property var benchModel; model: benchModel; clip: true; "
                                 "delegate: Text { required property string display; width: ListView.view.width; height: 52; text: display } }\n",
                                 &plain);
    const ScrollResult peer = benchScroll(bare);

    std::printf("rows: %d\n", rows + 1);
    std::printf("model reset (first / replace): %.1f ms / %.1f ms\n", resetFirst, resetSecond);
    std::printf("review list full scroll: %d steps, %.1f ms (%.2f ms a step), at most %d rows built\n", review.steps,
                review.milliseconds, review.milliseconds / review.steps, review.maxRows);
    std::printf("bare ListView full scroll: %d steps, %.1f ms (%.2f ms a step), at most %d rows built\n", peer.steps,
                peer.milliseconds, peer.milliseconds / peer.steps, peer.maxRows);
    // Compared per step because rows of different heights give the two scrolls different step
    // counts.
    std::printf("ratio review / bare per step: %.1f\n",
                (review.milliseconds / review.steps) / (peer.milliseconds / peer.steps));
    // Goes while its model and the engine, both locals, still exist.
    delete bare;
    return 0;
}
