// sorvi-project-cleanup-snapshot: renders the Project Cleanup page over in-memory services in
// one state.
//   sorvi-project-cleanup-snapshot --out FILE.png --state before|previewing|results|confirming|receipt
//                                  [--language chinese|english] [--theme light|dark]
//                                  [--width N] [--height N]
// Rows are sample paths under /home/you; nothing on disk is read or changed.
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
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
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/tools/ProjectCleanupSamples.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_ProjectCleanupPlugin)

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-project-cleanup-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Page state."), QStringLiteral("state"),
                                   QStringLiteral("before"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."),
                                      QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"),
                                   QStringLiteral("light"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("760"));
    parser.addOptions({out, state, language, theme, width, height});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const QString shown = parser.value(state);
    const bool english = parser.value(language) == QLatin1String("english");

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});

    sorvi::pluginkit::FakePluginContext fake(sorvi::projectcleanup::ProjectCleanupPlugin::metadata(),
                                             QDir::tempPath().toStdString());
    sorvi::projectcleanup::ProjectCleanupPlugin plugin(fake.context());
    auto& model = plugin.model();
    auto settle = [&app](QFuture<void> future) {
        while (!future.isFinished()) app.processEvents(QEventLoop::AllEvents, 20);
    };
    sorvi::pluginkit::EngineScanOutcome outcome;
    outcome.result = sorvi::engine::AppScanResult(sorvi::projectcleanup::samples::sampleReport());
    fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::projectArtifacts("/home/you"));
    if (shown != QLatin1String("before") && shown != QLatin1String("previewing")) settle(model.runScan());
    if (shown == QLatin1String("receipt")) {
        fake.cleanup().setFailures({{"/home/you/Projects/py/.venv", "protected by the protection list"}});
        settle(model.runMoveToTrash({"/home/you/Projects/web/node_modules", "/home/you/Projects/py/.venv",
                                     "/home/you/Projects/py/__pycache__"}));
        settle(model.datingDone());
    }
    if (shown == QLatin1String("previewing")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{
            english ? "Preview Project Files" : "预览项目文件",
            english ? "Scanning the project folder, please wait." : "正在扫描项目目录，请稍等。", 0.42, true});
    }

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Sorvi.Kit\n"
                                        "Rectangle {\n"
                                        "  required property string language\n"
                                        "  required property bool dark\n"
                                        "  color: Theme.canvas\n"
                                        "  Component.onCompleted: { Theme.dark = dark; Localization.preference = language }\n"
                                        "}\n"),
                      QUrl(QStringLiteral("snapshot.qml")));
    if (component.isError()) return fail(component.errorString());
    std::unique_ptr<QObject> backdropObject(
        component.createWithInitialProperties({{QStringLiteral("language"), parser.value(language)},
                                              {QStringLiteral("dark"), parser.value(theme) == QLatin1String("dark")}}));
    if (!backdropObject) return fail(component.errorString());
    QQmlComponent pageComponent(&engine, plugin.pageComponent());
    if (pageComponent.isError()) return fail(pageComponent.errorString());
    std::unique_ptr<QObject> object(pageComponent.createWithInitialProperties(
        {{QStringLiteral("pageModel"), QVariant::fromValue<QObject*>(plugin.makeView().model)}}));
    if (!object) return fail(pageComponent.errorString());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    auto* backdrop = qobject_cast<QQuickItem*>(backdropObject.get());
    if (item == nullptr || backdrop == nullptr) return fail(QStringLiteral("the page is not an item"));

    QQuickWindow window;
    backdrop->setParentItem(window.contentItem());
    item->setParentItem(backdrop);
    const int w = parser.value(width).toInt();
    const int h = parser.value(height).toInt();
    window.resize(w, h);
    backdrop->setSize(QSizeF(w, h));
    item->setSize(QSizeF(w, h));
    window.show();
    if (shown == QLatin1String("results") || shown == QLatin1String("confirming")) {
        QTimer::singleShot(100, &app, [item, &model] {
            item->setProperty("selectedPaths", model.selectAllPaths());
        });
    }
    if (shown == QLatin1String("confirming")) {
        QTimer::singleShot(200, &app, [item] { item->setProperty("showingBatchTrash", true); });
    }
    int status = 0;
    QTimer::singleShot(900, &app, [&] {
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
