// sorvi-pages-snapshot: renders a scene of the settings page or the feature market to a PNG,
// offscreen and with settings in memory only.
//
//   sorvi-pages-snapshot --qml SCENE.qml --out FILE.png [--theme warm|ink] [--scheme light|dark]
//                        [--language chinese|english] [--set name=value ...] [--width N]
//
// Each --set assigns a property of the scene's root (numbers and true/false are converted).
// The height is the scene's implicit height, so a scrolling page is rendered in full.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>
#include <cstdio>
#include <memory>

#include "plugin-host/HostProtectionList.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/Localization.h"
#include "ui-kit/qml/ProtectionListService.h"
#include "ui-kit/qml/Theme.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_MarketPlugin)

namespace {

int pagesSnapshotFail(const QString& message) {
    std::fprintf(stderr, "sorvi-pages-snapshot: %s\n", qPrintable(message));
    return 1;
}

QVariant pagesSnapshotValue(const QString& text) {
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    return isNumber ? QVariant(number) : QVariant(text);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG to write."), QStringLiteral("file"));
    const QCommandLineOption qml(QStringLiteral("qml"), QStringLiteral("Scene to render."), QStringLiteral("file"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("warm or ink."), QStringLiteral("theme"), QStringLiteral("warm"));
    const QCommandLineOption scheme(QStringLiteral("scheme"), QStringLiteral("light or dark."), QStringLiteral("scheme"), QStringLiteral("light"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."), QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("name=value for the scene."), QStringLiteral("assignment"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1180"));
    parser.addOptions({out, qml, theme, scheme, language, set, width});
    parser.process(app);
    if (!parser.isSet(out) || !parser.isSet(qml)) return pagesSnapshotFail(QStringLiteral("--out and --qml are required"));

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    services.theme().setTheme(parser.value(theme));
    services.theme().setDark(parser.value(scheme) == QLatin1String("dark"));
    services.localization().setPreference(parser.value(language));

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    // The protection-list sheet shows the list through the host's service, as in the application.
    sorvi::kit::ProtectionListService protectionList(std::make_shared<const sorvi::pluginhost::HostProtectionList>());
    engine.rootContext()->setContextProperty(QStringLiteral("hostProtectionList"), &protectionList);
    QQmlComponent loader(&engine, QUrl::fromLocalFile(parser.value(qml)));
    std::unique_ptr<QObject> object(loader.create());
    if (!object) return pagesSnapshotFail(loader.errorString());
    for (const QString& assignment : parser.values(set)) {
        const auto split = assignment.indexOf(QLatin1Char('='));
        if (split <= 0) return pagesSnapshotFail(QStringLiteral("not name=value: ") + assignment);
        if (!object->setProperty(assignment.left(split).toUtf8().constData(), pagesSnapshotValue(assignment.mid(split + 1)))) {
            return pagesSnapshotFail(QStringLiteral("no property ") + assignment.left(split));
        }
    }
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item == nullptr) return pagesSnapshotFail(QStringLiteral("the scene is not an item"));

    QQuickWindow window;
    window.setColor(services.theme().canvas());
    item->setParentItem(window.contentItem());
    const int w = parser.value(width).toInt();
    item->setWidth(w);
    window.resize(w, 800);
    window.show();
    int h = 0;
    // Layouts settle over a few polishes; size the window to the scene's full height then.
    QTimer::singleShot(300, &app, [&] {
        h = static_cast<int>(std::ceil(item->implicitHeight()));
        if (h > 0) {
            item->setHeight(h);
            window.resize(w, h);
        }
    });
    int status = 0;
    QTimer::singleShot(900, &app, [&] {
        if (h <= 0) {
            status = pagesSnapshotFail(QStringLiteral("the scene has no height"));
        } else {
            const QImage image = window.grabWindow();
            if (image.isNull() || !image.save(parser.value(out))) status = pagesSnapshotFail(QStringLiteral("cannot write ") + parser.value(out));
        }
        app.quit();
    });
    app.exec();
    return status;
}
