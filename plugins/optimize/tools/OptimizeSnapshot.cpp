// sorvi-optimize-snapshot: renders the Optimize page over in-memory services in one state.
//   sorvi-optimize-snapshot --out FILE.png --state empty|previewing|preview|confirming|run|sheet|sheet-error
//                           [--language chinese|english] [--theme light|dark] [--width N] [--height N]
// The preview and the safeguard list come from the real host over a temporary folder; the
// system service is in memory, so nothing runs.
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

#include "core/scan-model/AppLocalization.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/optimize/OptimizeModel.h"
#include "plugins/optimize/OptimizePlugin.h"
#include "plugins/optimize/fakes/FakeMaintenance.h"
#include "plugins/optimize/host/LiveOptimizeHost.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_OptimizePlugin)

namespace {

void writeFile(const std::string& path, const QByteArray& content) {
    const QString name = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content);
}

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-optimize-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Page state."), QStringLiteral("state"),
                                   QStringLiteral("empty"));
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
    // The preview's texts follow the same language as the page's.
    const auto preference = english ? sorvi::scan::AppLanguagePreference::English : sorvi::scan::AppLanguagePreference::Chinese;
    sorvi::scan::AppLocalization::setStandardSources(
        {[preference] { return preference; }, [] { return std::vector<std::string>{}; }});

    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    writeFile(root + "/cache/thumbnails/normal/a.png", QByteArray(180'000, 'a'));
    writeFile(root + "/cache/thumbnails/large/b.png", QByteArray(420'000, 'b'));
    writeFile(root + "/config/sorvi/whitelist_optimize", "dock_refresh\nlegacy_check\n");
    sorvi::features::LiveOptimizeHost::Options options;
    options.configHome = root + "/config";
    options.facts.thumbnailCache = root + "/cache/thumbnails";
    options.facts.dnsCacheServiceRunning = true;
    options.sizing = sorvi::apppreviews::OptimizeSizingRoad::InProcessOnly;
    auto host = std::make_shared<const sorvi::features::LiveOptimizeHost>(options);

    sorvi::pluginkit::FakePluginContext fake(sorvi::optimize::OptimizePlugin::metadata(), QDir::tempPath().toStdString());
    sorvi::optimize::OptimizePlugin plugin(fake.context(), host);
    sorvi::optimize::answerMaintenance(fake.system());
    auto& model = plugin.model();
    model.setEnglish(english);
    auto settle = [&app](QFuture<void> future) {
        while (!future.isFinished()) app.processEvents(QEventLoop::AllEvents, 20);
    };
    const bool withReport = shown == QLatin1String("preview") || shown == QLatin1String("confirming") ||
                            shown == QLatin1String("run") || shown == QLatin1String("sheet") ||
                            shown == QLatin1String("sheet-error");
    if (withReport) settle(model.runPreview());
    if (shown == QLatin1String("run")) {
        sorvi::optimize::answerMaintenance(fake.system(), {"cache_refresh"});
        settle(model.runOptimize());
    }
    if (shown == QLatin1String("previewing")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{english ? "Preview Optimization Items" : "预览优化项目",
                                                                english ? "Working, please wait." : "正在处理，请稍等。",
                                                                std::nullopt, false});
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
    if (shown == QLatin1String("confirming")) {
        QTimer::singleShot(100, &app, [&model] { model.setConfirmingRun(true); });
    }
    if (shown == QLatin1String("sheet") || shown == QLatin1String("sheet-error")) {
        QTimer::singleShot(100, &app, [&model] {
            model.openSafeguards();
            model.toggleSafeguard(QStringLiteral("system_maintenance"));
        });
    }
    if (shown == QLatin1String("sheet-error")) {
        // A save that cannot replace the list: the sheet stays open with the error.
        QTimer::singleShot(250, &app, [&model, root] {
            QDir(QString::fromStdString(root + "/config/sorvi")).removeRecursively();
            writeFile(root + "/config/sorvi", "blocked");
            model.saveSafeguards();
        });
    }
    int status = 0;
    QTimer::singleShot(800, &app, [&] {
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
