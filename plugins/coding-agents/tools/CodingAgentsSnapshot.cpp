// sorvi-coding-agents-snapshot: renders the Coding Agents page over in-memory services in one state.
//   sorvi-coding-agents-snapshot --out FILE.png
//       --state empty|scanning|suggested|review|kept|confirming|cleaned
//       [--language chinese|english] [--theme light|dark] [--destination trash|permanent]
//       [--width N] [--height N]
// Entries are sample paths under /home/you; nothing on disk is read or changed.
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

#include <chrono>
#include <cstdio>
#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/tools/CodingAgentsSamples.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_CodingAgentsPlugin)

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-coding-agents-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sorvi::codingagentsfeature;
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Page state."), QStringLiteral("state"),
                                   QStringLiteral("empty"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."),
                                      QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"),
                                   QStringLiteral("light"));
    const QCommandLineOption destination(QStringLiteral("destination"), QStringLiteral("trash or permanent."),
                                         QStringLiteral("destination"), QStringLiteral("permanent"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("900"));
    parser.addOptions({out, state, language, theme, destination, width, height});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const QString shown = parser.value(state);
    const bool english = parser.value(language) == QLatin1String("english");

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    sorvi::pluginkit::FakePluginContext fake(CodingAgentsPlugin::metadata(), QDir::tempPath().toStdString());
    fake.cleanup().setPreferred(sorvi::scan::resolveCleanupDestination(parser.value(destination).toStdString()));
    CodingAgentsPlugin plugin(fake.context(), samples::sampleChecks());
    CodingAgentsModel& model = plugin.model();
    auto settle = [&app](QFuture<void> future) {
        while (!future.isFinished()) app.processEvents(QEventLoop::AllEvents, 20);
    };
    const auto now = std::chrono::system_clock::now();
    if (shown != QLatin1String("empty") && shown != QLatin1String("scanning")) {
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(samples::sampleReport(now));
        fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::codingAgents());
        settle(model.runScan());
    }
    if (shown == QLatin1String("scanning")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{
            english ? "Finding Coding Agent Data" : "正在查找编程助手的数据",
            english ? "Reads folder sizes and dates only. No files are changed." : "只读取文件夹的大小和日期，不会改动文件。",
            0.42, true});
    }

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
    const sorvi::pluginkit::PluginPage page = plugin.makeView();
    QQmlComponent pageComponent(&engine, page.component);
    if (pageComponent.isError()) return fail(pageComponent.errorString());
    std::unique_ptr<QObject> object(pageComponent.createWithInitialProperties(
        {{QStringLiteral("pageModel"), QVariant::fromValue<QObject*>(page.model)}}));
    if (!object) return fail(pageComponent.errorString());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    auto* backdrop = qobject_cast<QQuickItem*>(backdropObject.get());
    if (item == nullptr || backdrop == nullptr) return fail(QStringLiteral("the page is not an item"));
    auto* pageState = item->property("pageState").value<QObject*>();
    if (pageState == nullptr) return fail(QStringLiteral("the page has no state"));
    if (shown == QLatin1String("review")) pageState->setProperty("bucket", 1);
    if (shown == QLatin1String("kept")) pageState->setProperty("bucket", 2);
    if (shown == QLatin1String("review")) QMetaObject::invokeMethod(pageState, "toggle", Q_ARG(QString, "claude-history"));

    QQuickWindow window;
    backdrop->setParentItem(window.contentItem());
    item->setParentItem(backdrop);
    const int w = parser.value(width).toInt();
    const int h = parser.value(height).toInt();
    window.resize(w, h);
    backdrop->setSize(QSizeF(w, h));
    item->setSize(QSizeF(w, h));
    window.show();
    if (shown == QLatin1String("confirming")) {
        QMetaObject::invokeMethod(pageState, "toggle", Q_ARG(QString, "cursor-worktree"));
        QTimer::singleShot(100, &app, [item] { QMetaObject::invokeMethod(item, "askToClean"); });
    }
    if (shown == QLatin1String("cleaned")) {
        QTimer::singleShot(100, &app, [pageState] { QMetaObject::invokeMethod(pageState, "cleanSelection"); });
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
