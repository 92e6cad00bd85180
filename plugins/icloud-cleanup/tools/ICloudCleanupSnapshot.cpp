// sorvi-icloud-cleanup-snapshot: renders the iCloud Cleanup page over in-memory services in one state.
//   sorvi-icloud-cleanup-snapshot --out FILE.png --state invite|refused|saved|scanning|listing|filter|alert|receipt
//                                 [--language chinese|english] [--theme light|dark] [--width N] [--height N]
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
#include "plugins/icloud-cleanup/ICloudCleanupModel.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/tests/ICloudTestSupport.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_ICloudCleanupPlugin)

namespace {

using sorvi::icloudcleanup::testing::sampleEntry;
using sorvi::icloudcleanup::testing::sampleFolder;

sorvi::apppreviews::ICloudCleanupReport sampleReport() {
    return sorvi::apppreviews::ICloudCleanupReport::fromAllEntries(
        sampleFolder,
        {sampleEntry("Photos Archive 2023.zip", 1'240'000'000, false), sampleEntry("Screen Recording.mov", 734'000'000, true),
         sampleEntry("Keynote Presentation.key", 486'000'000, true), sampleEntry("Thesis Draft.pages", 18'600'000, true),
         sampleEntry("Budget.numbers", 2'400'000, true)},
        1);
}

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-icloud-cleanup-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Page state."), QStringLiteral("state"),
                                   QStringLiteral("invite"));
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
    sorvi::pluginkit::FakePluginContext fake(sorvi::icloudcleanup::ICloudCleanupPlugin::metadata(),
                                             QDir::tempPath().toStdString());
    auto grants = std::make_shared<sorvi::icloudcleanup::testing::InMemoryICloudGrants>();
    sorvi::icloudcleanup::ICloudCleanupPlugin plugin(fake.context(), grants);
    auto& model = plugin.model();
    model.setEnglish(english);
    auto settle = [&app](QFuture<void> future) {
        while (!future.isFinished()) app.processEvents(QEventLoop::AllEvents, 20);
    };
    const bool listed = shown == QLatin1String("listing") || shown == QLatin1String("filter") ||
                        shown == QLatin1String("alert") || shown == QLatin1String("receipt");
    if (shown != QLatin1String("invite") && shown != QLatin1String("refused")) {
        grants->granted = sampleFolder;
        if (listed) {
            sorvi::pluginkit::EngineScanOutcome outcome;
            outcome.result = sorvi::engine::AppScanResult(sampleReport());
            fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::iCloud(sampleFolder));
            settle(model.runScan());
        } else {
            settle(plugin.model().runScan());  // nothing primed: the folder without a listing
        }
    }
    if (shown == QLatin1String("refused")) {
        fake.files().chosenFolder = "/home/you/Desktop";
        settle(model.runAuthorize());
    }
    if (shown == QLatin1String("receipt")) {
        const std::string moved = std::string(sampleFolder) + "/Screen Recording.mov";
        const std::string kept = std::string(sampleFolder) + "/Budget.numbers";
        fake.cleanup().setFailures({{kept, "changed since scan"}});
        settle(model.runRemoval({moved, kept}));
    }
    if (shown == QLatin1String("scanning")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{english ? "Reading iCloud Cloud Files" : "正在读取 iCloud 云端文件",
                                                                english ? "Reads cloud metadata only; files are not downloaded."
                                                                        : "只读取云端元数据，不会下载文件。",
                                                                0.35, true});
    }

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    // The language, the theme and the canvas colour are set through the kit's QML singletons.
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
    if (shown == QLatin1String("filter")) item->setProperty("filter", 1);
    if (shown == QLatin1String("alert")) {
        QStringList selected{QString::fromUtf8(sampleFolder) + QStringLiteral("/Photos Archive 2023.zip"),
                             QString::fromUtf8(sampleFolder) + QStringLiteral("/Keynote Presentation.key")};
        item->setProperty("selectedPaths", selected);
        item->setProperty("showingTrashConfirmation", true);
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
