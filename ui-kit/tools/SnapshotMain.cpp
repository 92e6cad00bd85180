// sorvi-kit-snapshot: renders one kit component, or the kit gallery, to a PNG.
//
//   sorvi-kit-snapshot --out FILE.png [--component NAME | --qml FILE] [--fixture FILE.json]
//                      [--theme warm|ink] [--scheme light|dark] [--language chinese|english]
//                      [--width N] [--height N]
//
// Without --component or --qml the gallery is rendered. The fixture is a JSON object whose
// members are set as properties of the root object. Without --width or --height the image takes
// the root's own size. Settings live in memory only.
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QRegularExpression>
#include <memory>

#include "platform/testing/BuildPath.h"
#include "plugin-host/HostProtectionList.h"
#include "ui-kit/qml/ProtectionListService.h"
#include "ui-kit/tools/PageSnapshot.h"

namespace {

// Sets the members of the JSON object in `path` as properties of `root`; why not, or empty.
QString applyFixture(QObject& root, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + file.fileName();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) return QStringLiteral("fixture is not a JSON object: ") + error.errorString();
    const QJsonObject properties = document.object();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (!root.setProperty(it.key().toUtf8().constData(), it.value().toVariant())) {
            return QStringLiteral("no property ") + it.key();
        }
    }
    return {};
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-kit-snapshot.
int runKitSnapshot(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QCommandLineOption component(QStringLiteral("component"), QStringLiteral("Kit component name."), QStringLiteral("name"));
    const QCommandLineOption qml(QStringLiteral("qml"), QStringLiteral("QML file to render."), QStringLiteral("file"));
    const QCommandLineOption fixture(QStringLiteral("fixture"), QStringLiteral("JSON properties."), QStringLiteral("file"));
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-kit-snapshot", QString(), {component, qml, fixture}, QSize(0, 0));

    // The protection-list sheet shows the list through the host's service, as in the application.
    // The service is given before the sheet completes, when it loads the list: to the sheet when
    // it is the component shown, or as a scene's `protectionList` when the scene declares one.
    sorvi::kit::ProtectionListService protectionList(std::make_shared<const sorvi::pluginhost::HostProtectionList>());
    const QVariant service = QVariant::fromValue(&protectionList);

    QQuickItem* root = nullptr;
    if (snapshot.isSet(component)) {
        const QString name = snapshot.value(component);
        if (name.isEmpty() || !name.at(0).isUpper() || name.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")))) {
            return snapshot.fail(QStringLiteral("not a component name: ") + name);
        }
        QVariantMap properties;
        if (name == QLatin1String("ProtectionListSheet")) {
            // A sheet covers a window: it is drawn open over an empty one of its size and a margin.
            properties.insert(QStringLiteral("service"), service);
            root = snapshot.load(QByteArrayLiteral("import QtQuick\nimport Sorvi.Kit\nItem {\n    id: scene\n"
                                                   "    property var service\n    implicitWidth: 760\n    implicitHeight: 600\n"
                                                   "    ProtectionListSheet { service: scene.service }\n}\n"),
                                 properties);
        } else {
            root = snapshot.load(("import QtQuick\nimport Sorvi.Kit\n" + name + " {}\n").toUtf8(), properties);
        }
    } else {
        const QString file = snapshot.isSet(qml) ? snapshot.value(qml) : QString::fromStdString(::sorvi::testing::buildPath(SORVI_KIT_GALLERY));
        QVariantMap properties;
        QFile scene(file);
        if (scene.open(QIODevice::ReadOnly) &&
            scene.readAll().contains("property ProtectionListService protectionList")) {
            properties.insert(QStringLiteral("protectionList"), service);
        }
        root = snapshot.load(QUrl::fromLocalFile(file), properties);
    }
    if (root == nullptr) return 1;
    if (snapshot.isSet(fixture)) {
        const QString error = applyFixture(*root, snapshot.value(fixture));
        if (!error.isEmpty()) return snapshot.fail(error);
    }
    // Positioners and layouts compute implicit sizes when the window first polishes, so the
    // window takes the root's size once that has happened; the grab waits for the layouts to
    // settle and the first animations to start.
    snapshot.fitToImplicitSize(150);
    return snapshot.render(500);
}
