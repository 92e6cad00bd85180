// sorvi-window-preview: the main window over a sample model that has every built-in feature
// installed, one of them running and an update available, so screenshots show a full sidebar
// and menus. Obeys the same automation input as Sorvi (always on). Settings come from the
// user's settings store ($XDG_CONFIG_HOME), as in Sorvi.
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "app/window/entry/ApplicationEntry.h"
#include "platform/testing/BuildPath.h"
#include "ui-kit/qml/KitServices.h"

// The tool's main, run by the program sorvi-snapshot when started as sorvi-window-preview.
int runWindowPreview(int argc, char** argv) {
    QElapsedTimer startedAt;
    startedAt.start();
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    sorvi::kit::KitServices kit(
        {sorvi::window::standardSettingsStore(), {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
    std::unique_ptr<QObject> model;
    return sorvi::window::runMainWindow(
        [&model](QQmlEngine& engine) -> QObject* {
            QQmlComponent component(&engine, QUrl::fromLocalFile(QString::fromStdString(::sorvi::testing::buildPath(SORVI_WINDOW_PREVIEW_MODEL))));
            model.reset(component.create());
            if (!model) {
                std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            }
            return model.get();
        },
        startedAt, true);
}
