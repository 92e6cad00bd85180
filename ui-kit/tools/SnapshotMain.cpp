// sorvi-kit-snapshot: renders one kit component, or the kit gallery, to a PNG.
//
//   sorvi-kit-snapshot --out FILE.png [--component NAME | --qml FILE] [--fixture FILE.json]
//                      [--theme warm|ink] [--scheme light|dark] [--language chinese|english]
//                      [--width N] [--height N]
//
// Without --component or --qml the gallery is rendered. The fixture is a JSON object whose
// members are set as properties of the root object. Settings live in memory only.
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/testing/BuildPath.h"
#include "plugin-host/HostProtectionList.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/Localization.h"
#include "ui-kit/qml/ProtectionListService.h"
#include "ui-kit/qml/Theme.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-kit-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG to write."), QStringLiteral("file"));
    const QCommandLineOption component(QStringLiteral("component"), QStringLiteral("Kit component name."), QStringLiteral("name"));
    const QCommandLineOption qml(QStringLiteral("qml"), QStringLiteral("QML file to render."), QStringLiteral("file"));
    const QCommandLineOption fixture(QStringLiteral("fixture"), QStringLiteral("JSON properties."), QStringLiteral("file"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("warm or ink."), QStringLiteral("theme"), QStringLiteral("warm"));
    const QCommandLineOption scheme(QStringLiteral("scheme"), QStringLiteral("light or dark."), QStringLiteral("scheme"), QStringLiteral("light"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."), QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({out, component, qml, fixture, theme, scheme, language, width, height});
    parser.process(app);
    if (!parser.isSet(out)) {
        return fail(QStringLiteral("--out is required"));
    }

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    services.theme().setTheme(parser.value(theme));
    services.theme().setDark(parser.value(scheme) == QLatin1String("dark"));
    services.localization().setPreference(parser.value(language));

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    // The protection-list sheet shows the list through the host's service, as in the application.
    sorvi::kit::ProtectionListService protectionList(std::make_shared<const sorvi::pluginhost::HostProtectionList>());
    QQmlComponent loader(&engine);
    if (parser.isSet(component)) {
        const QString name = parser.value(component);
        if (name.isEmpty() || !name.at(0).isUpper() || name.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")))) {
            return fail(QStringLiteral("not a component name: ") + name);
        }
        loader.setData(("import QtQuick\nimport Sorvi.Kit\n" + name + " {}\n").toUtf8(), QUrl(QStringLiteral("snapshot.qml")));
    } else {
        const QString file = parser.isSet(qml) ? parser.value(qml) : QString::fromStdString(::sorvi::testing::buildPath(SORVI_KIT_GALLERY));
        loader.loadUrl(QUrl::fromLocalFile(file));
    }
    // The service is given before the sheet completes, when it loads the list: the gallery's
    // `protectionList`, or the sheet's own `service` when it is the component shown.
    std::unique_ptr<QObject> object(loader.beginCreate(engine.rootContext()));
    if (!object) {
        return fail(loader.errorString());
    }
    for (const char* name : {"protectionList", "service"}) {
        if (object->metaObject()->indexOfProperty(name) >= 0) object->setProperty(name, QVariant::fromValue(&protectionList));
    }
    loader.completeCreate();
    if (parser.isSet(fixture)) {
        QFile file(parser.value(fixture));
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("cannot read ") + file.fileName());
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (!document.isObject()) {
            return fail(QStringLiteral("fixture is not a JSON object: ") + error.errorString());
        }
        const QJsonObject properties = document.object();
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            if (!object->setProperty(it.key().toUtf8().constData(), it.value().toVariant())) {
                return fail(QStringLiteral("no property ") + it.key());
            }
        }
    }
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item == nullptr) {
        return fail(QStringLiteral("the root object is not an item"));
    }

    QQuickWindow window;
    window.setColor(services.theme().canvas());
    item->setParentItem(window.contentItem());
    const int fixedWidth = parser.value(width).toInt();
    const int fixedHeight = parser.value(height).toInt();
    // Positioners and layouts compute implicit sizes when the window first polishes, so the
    // window is shown first and sized once that has happened.
    window.resize(fixedWidth > 0 ? fixedWidth : 1200, fixedHeight > 0 ? fixedHeight : 800);
    window.show();
    int w = 0;
    int h = 0;
    QTimer::singleShot(150, &app, [&] {
        w = fixedWidth > 0 ? fixedWidth : static_cast<int>(std::ceil(item->implicitWidth()));
        h = fixedHeight > 0 ? fixedHeight : static_cast<int>(std::ceil(item->implicitHeight()));
        if (w > 0 && h > 0) {
            item->setSize(QSizeF(w, h));
            window.resize(w, h);
        }
    });

    int status = 0;
    // Let layouts settle and the first animations start before grabbing.
    QTimer::singleShot(500, &app, [&] {
        if (w <= 0 || h <= 0) {
            status = fail(QStringLiteral("the item has no size; pass --width and --height"));
            app.quit();
            return;
        }
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) {
            status = fail(QStringLiteral("cannot write ") + parser.value(out));
        }
        app.quit();
    });
    app.exec();
    return status;
}
