// sorvi-uninstall-snapshot: renders the Uninstall page over in-memory services in one state.
//   sorvi-uninstall-snapshot --out FILE.png --state empty|scanning|results|selecting|confirming|receipt|expanded|alert
//                            [--language chinese|english] [--theme light|dark] [--width N] [--height N]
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
#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_UninstallPlugin)

namespace {

using sorvi::apppreviews::AppLifecycleComponent;
using sorvi::apppreviews::AppLifecycleKind;
using sorvi::apppreviews::AppLifecycleManagement;
using sorvi::apppreviews::AppLoginItemState;
using sorvi::apppreviews::UninstallPreviewEntry;
using sorvi::apppreviews::UninstallPreviewReport;

sorvi::scan::ScanItem sampleItem(const std::string& path, std::optional<std::int64_t> bytes, bool partial = false) {
    sorvi::scan::ScanItemFields fields;
    fields.id = sorvi::scan::ScanItemID::deterministic("uninstall", path);
    fields.path = path;
    if (bytes) {
        fields.allocatedBytes = sorvi::scan::ByteMeasurement::exact(*bytes);
        fields.logicalBytes = sorvi::scan::ByteMeasurement::exact(*bytes);
        if (!partial) fields.reclaimableBytes = sorvi::scan::ReclaimableBytes::upperBound(*bytes);
    }
    fields.deletionDisposition = sorvi::scan::DeletionDisposition::allowed(
        sorvi::scan::DeletionMethod::MoveToTrash, sorvi::scan::DeletionRationale::ApplicationLeftover);
    fields.source = sorvi::scan::ScanItemSource::uninstall();
    return sorvi::scan::ScanItem(std::move(fields));
}

struct SampleLeftover {
    AppLifecycleKind kind;
    std::string path;
    std::int64_t bytes;
};

UninstallPreviewEntry sampleEntry(std::string name, std::string path, std::string source, std::int64_t bytes,
                                  std::vector<SampleLeftover> leftovers, std::optional<int> daysAgo, bool system = false,
                                  bool orphan = false, bool partial = false) {
    UninstallPreviewEntry entry;
    entry.id = path;
    entry.name = std::move(name);
    entry.path = path;
    entry.source = std::move(source);
    entry.uninstallName = entry.name;
    entry.isSystemApp = system;
    entry.isOrphanLeftover = orphan;
    if (daysAgo) entry.lastOpened = std::chrono::system_clock::now() - std::chrono::hours(24 * *daysAgo);
    if (!orphan) {
        entry.scanItems.push_back(sampleItem(path, bytes, partial));
        entry.components.push_back(AppLifecycleComponent::make(AppLifecycleKind::Application, path, bytes, true, system,
                                                               AppLifecycleManagement::TrashWithApp));
    }
    for (const auto& leftover : leftovers) {
        entry.leftoverPaths.push_back(leftover.path);
        entry.scanItems.push_back(sampleItem(leftover.path, leftover.bytes));
        entry.components.push_back(AppLifecycleComponent::make(leftover.kind, leftover.path, leftover.bytes, true, false,
                                                               AppLifecycleManagement::TrashWithApp));
    }
    return entry;
}

UninstallPreviewReport sampleReport(bool english) {
    const std::string user = english ? "User Apps" : "用户应用";
    auto krita = sampleEntry("Krita", "/home/you/Applications/krita-5.2.2-x86_64.AppImage",
                             user + (english ? " · 3 leftovers · 1 login agents" : " · 3 项残留 · 1 个启动项"), 289'406'976,
                             {{AppLifecycleKind::Preferences, "/home/you/.config/kritarc", 12'288},
                              {AppLifecycleKind::Cache, "/home/you/.cache/krita", 48'234'496},
                              {AppLifecycleKind::ApplicationSupport, "/home/you/.local/share/krita", 5'242'880}},
                             120);
    krita.loginItems = {AppLoginItemState::make("krita-tray", "/home/you/.config/autostart/krita-tray.desktop", false),
                        AppLoginItemState::make("krita-sync", "/home/you/.config/autostart/krita-sync.desktop", true,
                                                "/home/you/.local/share/sorvi/DisabledLaunchAgents/krita-sync.desktop")};
    krita.components.push_back(AppLifecycleComponent::make(AppLifecycleKind::LaunchAgent,
                                                           "/home/you/.config/autostart/krita-tray.desktop", 4096, true,
                                                           false, AppLifecycleManagement::DisableOnly, "krita-tray"));
    return {{krita,
             sampleEntry("Obsidian", "/home/you/Applications/Obsidian-1.5.3.AppImage",
                         user + (english ? " · 1 leftovers" : " · 1 项残留"), 118'489'088,
                         {{AppLifecycleKind::Preferences, "/home/you/.config/obsidian", 73'400'320}}, 3),
             sampleEntry(english ? "Maps" : "地图", "/home/you/.local/share/flatpak/app/org.gnome.Maps",
                         user + (english ? " · 1 leftovers" : " · 1 项残留"), 34'603'008,
                         {{AppLifecycleKind::Container, "/home/you/.var/app/org.gnome.Maps", 2'097'152}}, std::nullopt,
                         false, false, true),
             sampleEntry("Viewer", "/var/lib/flatpak/app/org.system.Viewer", english ? "System App" : "系统应用",
                         52'428'800, {}, 10, true),
             sampleEntry("com.example.Removed", "/home/you/.var/app/com.example.Removed",
                         english ? "Orphan leftovers · 1 items" : "无主残留 · 1 项", 0,
                         {{AppLifecycleKind::Container, "/home/you/.var/app/com.example.Removed", 15'728'640}},
                         std::nullopt, false, true)}};
}

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-uninstall-snapshot: %s\n", qPrintable(message));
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
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"),
                                   QStringLiteral("light"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1100"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("800"));
    parser.addOptions({out, state, language, theme, width, height});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const QString shown = parser.value(state);
    const bool english = parser.value(language) == QLatin1String("english");

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});

    sorvi::pluginkit::FakePluginContext fake(sorvi::uninstall::UninstallPlugin::metadata(), QDir::tempPath().toStdString());
    sorvi::uninstall::UninstallPlugin plugin(fake.context());
    auto& model = plugin.model();
    model.setEnglish(english);
    auto settle = [&app](QFuture<void> future) {
        while (!future.isFinished()) app.processEvents(QEventLoop::AllEvents, 20);
    };
    sorvi::pluginkit::EngineScanOutcome outcome;
    outcome.result = sorvi::engine::AppScanResult(sampleReport(english));
    fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::uninstall());
    if (shown != QLatin1String("empty") && shown != QLatin1String("scanning")) settle(model.runPreview());
    if (shown == QLatin1String("receipt")) {
        fake.cleanup().setFailures({{"/home/you/.config/obsidian", "Changed since the scan."}});
        std::vector<UninstallPreviewEntry> chosen{model.report()->entries[1], model.report()->entries[4]};
        settle(model.runUninstall(std::move(chosen)));
    }
    if (shown == QLatin1String("scanning")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{english ? "Preview Uninstall Items" : "预览卸载项目",
                                                                english ? "Working, please wait." : "正在处理，请稍等。",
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
                                        "  Component.onCompleted: { Theme.dark = dark; Localization.preference = language }\n"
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
    QTimer::singleShot(100, &app, [&, item] {
        const QString krita = QStringLiteral("/home/you/Applications/krita-5.2.2-x86_64.AppImage");
        if (shown == QLatin1String("selecting") || shown == QLatin1String("confirming")) {
            model.toggleSelecting();
            model.setSelected(krita, true);
            model.setSelected(QStringLiteral("/home/you/.var/app/com.example.Removed"), true);
        }
        if (shown == QLatin1String("confirming")) item->setProperty("showingUninstallConfirmation", true);
        if (shown == QLatin1String("expanded")) model.toggleExpanded(krita);
        if (shown == QLatin1String("alert")) {
            model.toggleSelecting();
            settle(model.runUninstall({model.report()->entries[3]}));
        }
    });
    int status = 0;
    QTimer::singleShot(800, &app, [&] {
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
