// sorvi-space-history-snapshot: renders the Space History page over in-memory services.
//   sorvi-space-history-snapshot --out FILE.png [--snapshots N] [--window day|week|month]
//                                [--language chinese|english] [--theme light|dark]
//                                [--events yes|no] [--width N] [--height N]
// The page is rendered at its full height so every block shows. Sample paths are under
// /home/you; nothing on disk is read or changed.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/space-history/SpaceHistoryModel.h"
#include "plugins/space-history/SpaceHistoryPlugin.h"
#include "plugins/space-history/tests/SpaceHistorySamples.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_SpaceHistoryPlugin)

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-space-history-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    // The charts draw on a graphics scene: they need the widgets application.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption count(QStringLiteral("snapshots"), QStringLiteral("Snapshots."), QStringLiteral("n"),
                                   QStringLiteral("5"));
    const QCommandLineOption window(QStringLiteral("window"), QStringLiteral("day, week or month."),
                                    QStringLiteral("window"), QStringLiteral("week"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."),
                                      QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"),
                                   QStringLiteral("light"));
    const QCommandLineOption events(QStringLiteral("events"), QStringLiteral("yes or no."), QStringLiteral("events"),
                                    QStringLiteral("yes"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1000"));
    parser.addOptions({out, count, window, language, theme, events, width});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    const auto now = std::chrono::system_clock::now();
    sorvi::pluginkit::FakePluginContext fake(sorvi::spacehistory::SpaceHistoryPlugin::metadata(),
                                             QDir::tempPath().toStdString());
    fake.storageHistory().setSnapshots(sorvi::spacehistory::samples::snapshots(parser.value(count).toInt(), now));
    if (parser.value(events) == QLatin1String("yes")) fake.history().setEvents(sorvi::spacehistory::samples::cleanupEvents(now));
    for (const char* id : {"smartClean", "categoryCleanup"}) {
        sorvi::pluginkit::PluginMetadata metadata;
        metadata.id = id;
        metadata.name = std::string(id) == "smartClean" ? sorvi::scan::LocalizedText{"智能清理", "Smart Clean"}
                                                         : sorvi::scan::LocalizedText{"分类清理", "Category Cleanup"};
        metadata.icon = std::string(id) == "smartClean" ? "sparkles" : "square.grid.2x2";
        fake.router().known.emplace(metadata.id, metadata);
    }
    sorvi::spacehistory::SpaceHistoryModel model(fake.context(), [now] { return now; });

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Sorvi.Kit\n"
                                        "Rectangle {\n"
                                        "  required property string language\n"
                                        "  required property bool dark\n"
                                        "  color: Theme.canvas\n"
                                        "  Component.onCompleted: { Localization.preference = language; Theme.dark = dark }\n"
                                        "}\n"),
                      QUrl(QStringLiteral("snapshot.qml")));
    if (component.isError()) return fail(component.errorString());
    std::unique_ptr<QObject> backdropObject(component.createWithInitialProperties(
        {{QStringLiteral("language"), parser.value(language)},
         {QStringLiteral("dark"), parser.value(theme) == QLatin1String("dark")}}));
    if (!backdropObject) return fail(component.errorString());
    QQmlComponent pageComponent(&engine, sorvi::spacehistory::SpaceHistoryPlugin::pageComponent());
    if (pageComponent.isError()) return fail(pageComponent.errorString());
    std::unique_ptr<QObject> object(
        pageComponent.createWithInitialProperties({{QStringLiteral("pageModel"), QVariant::fromValue<QObject*>(&model)}}));
    if (!object) return fail(pageComponent.errorString());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    auto* backdrop = qobject_cast<QQuickItem*>(backdropObject.get());
    if (item == nullptr || backdrop == nullptr) return fail(QStringLiteral("the page is not an item"));
    const QString chosen = parser.value(window);
    item->setProperty("window", chosen == QLatin1String("day") ? 0 : chosen == QLatin1String("month") ? 2 : 1);

    QQuickWindow view;
    backdrop->setParentItem(view.contentItem());
    item->setParentItem(backdrop);
    const int w = parser.value(width).toInt();
    view.resize(w, 900);
    backdrop->setSize(QSizeF(w, 900));
    item->setSize(QSizeF(w, 900));
    view.show();
    int status = 0;
    // Once laid out, grow the window to the page's whole height so the image shows every block.
    QTimer::singleShot(400, &app, [&] {
        const QVariant column = item->property("fullHeight");
        const int h = std::max(900, column.toInt());
        view.resize(w, h);
        backdrop->setSize(QSizeF(w, h));
        item->setSize(QSizeF(w, h));
    });
    QTimer::singleShot(1200, &app, [&] {
        const QImage image = view.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
