// sorvi-pages-snapshot: renders a scene of the settings page or the feature market to a PNG,
// offscreen and with settings in memory only.
//
//   sorvi-pages-snapshot --qml SCENE.qml --out FILE.png [--theme warm|ink] [--scheme light|dark]
//                        [--language chinese|english] [--set name=value ...] [--width N]
//
// Each --set assigns a property of the scene's root (numbers and true/false are converted).
// The height is the scene's implicit height, so a scrolling page is rendered in full.
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

#include "plugin-host/HostProtectionList.h"
#include "ui-kit/qml/ProtectionListService.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_MarketPlugin)

namespace {

QVariant pagesSnapshotValue(const QString& text) {
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    return isNumber ? QVariant(number) : QVariant(text);
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-pages-snapshot.
int runPagesSnapshot(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QCommandLineOption qml(QStringLiteral("qml"), QStringLiteral("Scene to render."), QStringLiteral("file"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("name=value for the scene."), QStringLiteral("assignment"));
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-pages-snapshot", QString(), {qml, set}, QSize(1180, 0));
    if (!snapshot.isSet(qml)) return snapshot.fail(QStringLiteral("--qml is required"));

    // The protection-list sheet shows the list through the host's service, as in the application.
    sorvi::kit::ProtectionListService protectionList(std::make_shared<const sorvi::pluginhost::HostProtectionList>());
    snapshot.engine().rootContext()->setContextProperty(QStringLiteral("hostProtectionList"), &protectionList);

    QQuickItem* scene = snapshot.load(QUrl::fromLocalFile(snapshot.value(qml)), {});
    if (scene == nullptr) return 1;
    for (const QString& assignment : snapshot.values(set)) {
        const auto split = assignment.indexOf(QLatin1Char('='));
        if (split <= 0) return snapshot.fail(QStringLiteral("not name=value: ") + assignment);
        if (!scene->setProperty(assignment.left(split).toUtf8().constData(), pagesSnapshotValue(assignment.mid(split + 1)))) {
            return snapshot.fail(QStringLiteral("no property ") + assignment.left(split));
        }
    }
    // Layouts settle over a few polishes; the window takes the scene's full height then.
    snapshot.fitToImplicitSize(300);
    return snapshot.render(900);
}
