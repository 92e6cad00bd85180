// sorvi-smart-clean-snapshot: renders the Smart Clean page over in-memory services in one state.
//   sorvi-smart-clean-snapshot --out FILE.png --state empty|scanning|results|live|confirming|receipt
//                              [--language chinese|english] [--destination trash|permanent]
//                              [--bucket 0|1|2] [--width N] [--height N]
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
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_SmartCleanPlugin)

namespace {

using sorvi::previews::CleanPreviewEntry;
using sorvi::previews::CleanPreviewReport;
using Status = sorvi::previews::CleanPreviewEntryStatus;

CleanPreviewEntry sampleEntry(const char* section, const char* path, Status status, std::optional<std::int64_t> bytes,
                              std::optional<std::string> note = std::nullopt) {
    return CleanPreviewEntry(std::string(path) + "#", section, path, std::move(note), status, bytes, 10, false, {});
}

CleanPreviewReport sampleReport(bool afterClean) {
    std::vector<CleanPreviewEntry> rows;
    if (!afterClean) {
        rows.push_back(sampleEntry("User Caches", "/home/you/.cache/chromium", Status::Cleanable, 734'003'200));
        rows.push_back(sampleEntry("User Caches", "/home/you/.cache/mozilla", Status::Cleanable, 412'090'368));
        rows.push_back(sampleEntry("Developer Cache", "/home/you/.cache/pip", Status::Cleanable, 96'468'992));
    }
    rows.push_back(sampleEntry("User Caches", "/home/you/.cache/thumbnails", Status::Review, 41'943'040));
    rows.push_back(sampleEntry("User Caches", "/home/you/.cache/spotify", Status::Skipped, std::nullopt,
                               "Application is running"));
    rows.push_back(sampleEntry("Trash", "/home/you/.local/share/Trash", Status::Info, std::nullopt, "Empty"));
    return CleanPreviewReport(std::move(rows), CleanPreviewReport::Clock::now(), std::nullopt,
                              sorvi::scan::AggregateReclaimable::upperBound(afterClean ? 41'943'040 : 1'284'505'600),
                              std::nullopt, false);
}

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-smart-clean-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Page state."), QStringLiteral("state"),
                                   QStringLiteral("empty"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."),
                                      QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption destination(QStringLiteral("destination"), QStringLiteral("trash or permanent."),
                                         QStringLiteral("destination"), QStringLiteral("trash"));
    const QCommandLineOption bucket(QStringLiteral("bucket"), QStringLiteral("Shown bucket."), QStringLiteral("n"),
                                    QStringLiteral("0"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("760"));
    parser.addOptions({out, state, language, destination, bucket, width, height});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const QString shown = parser.value(state);

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    const bool english = parser.value(language) == QLatin1String("english");

    sorvi::pluginkit::FakePluginContext fake(sorvi::smartclean::SmartCleanPlugin::metadata(), QDir::tempPath().toStdString());
    fake.cleanup().setPreferred(sorvi::scan::resolveCleanupDestination(parser.value(destination).toStdString()));
    sorvi::smartclean::SmartCleanPlugin plugin(fake.context());
    auto& model = plugin.model();
    auto settle = [&app](QFuture<void> future) {
        while (!future.isFinished()) app.processEvents(QEventLoop::AllEvents, 20);
    };
    sorvi::pluginkit::EngineScanOutcome outcome;
    outcome.result = sorvi::engine::AppScanResult(sampleReport(false));
    fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::smartClean());
    // "live": the preview finishes while the page is shown, so the page's own selection reset runs.
    const bool live = shown == QLatin1String("live");
    if (shown != QLatin1String("empty") && shown != QLatin1String("scanning") && !live) settle(model.runPreview());
    if (shown == QLatin1String("receipt")) {
        outcome.result = sorvi::engine::AppScanResult(sampleReport(true));
        fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::smartClean());
        fake.cleanup().setFailures({{"/home/you/.cache/pip", "Changed since the scan."}});
        settle(model.runClean({"/home/you/.cache/chromium", "/home/you/.cache/mozilla", "/home/you/.cache/pip"},
                              fake.cleanup().preferredDestination()));
    }
    if (shown == QLatin1String("scanning")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{
            english ? "Previewing Cleanup Items" : "正在预览清理项",
            english ? "Scan in progress. You can cancel anytime." : "扫描进行中，可随时取消。",
            0.42, true});
    }

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    // The language and the canvas colour are set through the kit's QML singletons.
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Sorvi.Kit\n"
                                        "Rectangle {\n"
                                        "  required property string language\n"
                                        "  color: Theme.canvas\n"
                                        "  Component.onCompleted: Localization.preference = language\n"
                                        "}\n"),
                      QUrl(QStringLiteral("snapshot.qml")));
    if (component.isError()) return fail(component.errorString());
    std::unique_ptr<QObject> backdropObject(
        component.createWithInitialProperties({{QStringLiteral("language"), parser.value(language)}}));
    if (!backdropObject) return fail(component.errorString());
    QQmlComponent pageComponent(&engine, plugin.pageComponent());
    if (pageComponent.isError()) return fail(pageComponent.errorString());
    std::unique_ptr<QObject> object(pageComponent.createWithInitialProperties(
        {{QStringLiteral("pageModel"), QVariant::fromValue<QObject*>(plugin.makeView().model)}}));
    if (!object) return fail(pageComponent.errorString());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    auto* backdrop = qobject_cast<QQuickItem*>(backdropObject.get());
    if (item == nullptr || backdrop == nullptr) return fail(QStringLiteral("the page is not an item"));
    model.setBucket(parser.value(bucket).toInt());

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
        QTimer::singleShot(100, &app, [item] { QMetaObject::invokeMethod(item, "askToClean"); });
    }
    if (live) {
        QTimer::singleShot(100, &app, [&model] { model.preview(); });
    }
    int status = 0;
    QTimer::singleShot(700, &app, [&] {
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
