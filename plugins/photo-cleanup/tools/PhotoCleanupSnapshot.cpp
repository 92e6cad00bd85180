// sorvi-photo-cleanup-snapshot: renders the Photo Cleanup page over in-memory services and a
// generated photo folder (in a temporary folder, removed afterwards).
//   sorvi-photo-cleanup-snapshot --out FILE.png
//       [--state intro|scanning|empty|nofindings|report|preview|removal|done|notice|review|
//                reviewdrag|reviewend]
//       [--category similar|screenshots|blurry|all] [--language chinese|english]
//       [--theme light|dark] [--width N]
// The page is rendered at its full height so every block shows (sheets over a 900-point window).
#include <QCommandLineParser>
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

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"
#include "plugins/photo-cleanup/testing/PhotoPageSamples.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_PhotoCleanupPlugin)

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-photo-cleanup-snapshot: %s\n", qPrintable(message));
    return 1;
}

template <typename T>
void settle(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption stateOption(QStringLiteral("state"), QStringLiteral("What the page shows."),
                                         QStringLiteral("state"), QStringLiteral("report"));
    const QCommandLineOption categoryOption(QStringLiteral("category"), QStringLiteral("The open category."),
                                            QStringLiteral("category"), QString());
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."),
                                      QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"),
                                   QStringLiteral("light"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1000"));
    parser.addOptions({out, stateOption, categoryOption, language, theme, width});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const QString state = parser.value(stateOption);

    QTemporaryDir home;
    if (!home.isValid()) return fail(QStringLiteral("no temporary folder"));
    const std::string folder = home.path().toStdString();
    if (state == QLatin1String("nofindings")) sorvi::photocleanup::samples::writePlainFolder(folder);
    else if (state != QLatin1String("empty")) sorvi::photocleanup::samples::writeSampleFolder(folder);

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    sorvi::pluginkit::FakePluginContext fake(sorvi::photocleanup::PhotoCleanupPlugin::metadata(), folder);
    sorvi::photocleanup::PhotoCleanupModel model(fake.context(), nullptr, {folder});
    model.setEnglish(parser.value(language) != QLatin1String("chinese"));

    if (state != QLatin1String("intro") && state != QLatin1String("scanning")) settle(model.runScan());
    if (parser.isSet(categoryOption)) model.setCategoryText(parser.value(categoryOption));
    if (state == QLatin1String("done")) {
        settle(model.runRemoval());
        model.setCategoryText(QStringLiteral("all"));
    }
    if (state == QLatin1String("notice")) {
        // The last photo of a wholly marked group: it stays and the notice explains why.
        const QVariantList groups = model.groups();
        if (!groups.isEmpty()) {
            const QVariantList items = groups.front().toMap().value(QStringLiteral("items")).toList();
            if (!items.isEmpty()) model.toggle(items.front().toMap().value(QStringLiteral("id")).toString());
        }
    }
    if (state == QLatin1String("review")) model.startReview(QStringLiteral("similar"));
    // The review mid-drag (the card held 95 points to the left), or at its end after one
    // removal and keeping the rest.
    if (state == QLatin1String("reviewdrag") || state == QLatin1String("reviewend")) {
        model.startReview(QStringLiteral("similar"));
        if (state == QLatin1String("reviewend")) {
            model.decideReview(true);
            while (model.state().review && model.state().review->index < model.state().review->items.size())
                model.decideReview(false);
        }
    }
    if (state == QLatin1String("scanning")) {
        const auto chosen = parser.value(language) == QLatin1String("chinese") ? sorvi::scan::AppResolvedLanguage::Chinese
                                                                                : sorvi::scan::AppResolvedLanguage::English;
        sorvi::scan::TaskState running;
        running.title = sorvi::photocleanup::PhotoCleanupTexts::scanTaskTitle().in(chosen);
        running.detail = sorvi::photocleanup::PhotoCleanupTexts::scanTaskDetail().in(chosen);
        running.progress = 0.4;
        running.canCancel = true;
        fake.tasks().status().setCurrent(running);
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
    QQmlComponent pageComponent(&engine, sorvi::photocleanup::PhotoCleanupPlugin::pageComponent());
    if (pageComponent.isError()) return fail(pageComponent.errorString());
    std::unique_ptr<QObject> object(
        pageComponent.createWithInitialProperties({{QStringLiteral("pageModel"), QVariant::fromValue<QObject*>(&model)}}));
    if (!object) return fail(pageComponent.errorString());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    auto* backdrop = qobject_cast<QQuickItem*>(backdropObject.get());
    if (item == nullptr || backdrop == nullptr) return fail(QStringLiteral("the page is not an item"));
    const bool sheet = state == QLatin1String("preview") || state == QLatin1String("removal") ||
                       state.startsWith(QLatin1String("review"));

    QQuickWindow view;
    backdrop->setParentItem(view.contentItem());
    item->setParentItem(backdrop);
    const int w = parser.value(width).toInt();
    view.resize(w, 900);
    backdrop->setSize(QSizeF(w, 900));
    item->setSize(QSizeF(w, 900));
    view.show();
    int status = 0;
    QTimer::singleShot(400, &app, [&] {
        if (state == QLatin1String("preview")) {
            const QVariantList all = model.photos(QStringLiteral("all"));
            if (!all.isEmpty()) item->setProperty("preview", all.front());
        }
        if (state == QLatin1String("removal")) item->setProperty("confirmingRemoval", true);
        if (state == QLatin1String("reviewdrag")) {
            if (auto* review = item->findChild<QObject*>(QStringLiteral("reviewSheet"))) review->setProperty("offset", -95);
        }
        if (sheet) return;
        // Grow the window to the page's whole height so the image shows every block.
        const int h = std::max(900, item->property("fullHeight").toInt());
        view.resize(w, h);
        backdrop->setSize(QSizeF(w, h));
        item->setSize(QSizeF(w, h));
    });
    QTimer::singleShot(2500, &app, [&] {
        const QImage image = view.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
