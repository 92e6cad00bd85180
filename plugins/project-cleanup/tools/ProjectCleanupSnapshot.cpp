// sorvi-project-cleanup-snapshot: renders the Project Cleanup page over in-memory services in
// one state.
//   sorvi-project-cleanup-snapshot --out FILE.png --state before|previewing|results|confirming|removing|receipt|keptandgone|locked
//                                  [--language chinese|english] [--theme light|dark]
//                                  [--width N] [--height N]
// Rows are sample paths under /home/you; nothing on disk is read or changed.
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/tools/ProjectCleanupSamples.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_ProjectCleanupPlugin)

// The tool's main, run by the program sorvi-snapshot when started as sorvi-project-cleanup-snapshot.
int runProjectCleanupSnapshot(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-project-cleanup-snapshot", QStringLiteral("before"));
    const bool english = snapshot.english();

    sorvi::pluginkit::FakePluginContext fake(sorvi::projectcleanup::ProjectCleanupPlugin::metadata(),
                                             QDir::tempPath().toStdString());
    sorvi::projectcleanup::ProjectCleanupPlugin plugin(fake.context());
    auto& model = plugin.model();
    sorvi::pluginkit::EngineScanOutcome outcome;
    auto report = sorvi::projectcleanup::samples::sampleReport();
    // locked: `sudo npm install` left the web project's node_modules to root; its road refuses it.
    if (snapshot.isState("locked")) {
        for (auto& entry : report.entries) {
            if (entry.path != "/home/you/Projects/web/node_modules") continue;
            entry.removalRefusal = sorvi::cleanup::RemovalRefusal{sorvi::scan::NonDeletableRationale::PermissionDenied,
                                                                  "permission denied"};
        }
    }
    outcome.result = sorvi::engine::AppScanResult(std::move(report));
    fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::projectArtifacts("/home/you"));
    if (!snapshot.isState("before") && !snapshot.isState("previewing")) snapshot.settle(model.runScan());
    if (snapshot.isState("receipt")) {
        fake.cleanup().setFailures({{"/home/you/Projects/py/.venv", "Permission denied"}});
        snapshot.settle(model.runMoveToTrash({"/home/you/Projects/web/node_modules", "/home/you/Projects/py/.venv",
                                              "/home/you/Projects/py/__pycache__"}));
        snapshot.settle(model.datingDone());
    }
    // keptandgone: one chosen folder found already gone, one changed since the scan, one moved.
    if (snapshot.isState("keptandgone")) {
        fake.cleanup().setSkips({{"/home/you/Projects/web/node_modules", "missing"},
                                 {"/home/you/Projects/py/.venv", "changed since scan"}});
        snapshot.settle(model.runMoveToTrash({"/home/you/Projects/web/node_modules", "/home/you/Projects/py/.venv",
                                              "/home/you/Projects/py/__pycache__"}));
        snapshot.settle(model.datingDone());
    }
    if (snapshot.isState("previewing")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{
            english ? "Preview Project Files" : "预览项目文件",
            english ? "Scanning the project folder, please wait." : "正在扫描项目目录，请稍等。", 0.42, true});
    }


    QQuickItem* page = snapshot.loadPage(plugin.pageComponent(), plugin.makeView().model);
    if (page == nullptr) return 1;
    if (snapshot.isState("results") || snapshot.isState("confirming") || snapshot.isState("locked")) {
        snapshot.after(100, [&model] { model.list()->selectAll(); });
    }
    if (snapshot.isState("confirming")) {
        snapshot.after(200, [page] { page->setProperty("showingBatchTrash", true); });
    }
    if (snapshot.isState("removing")) {
        // Two thirds of the selection moved; a removal cannot be cancelled.
        snapshot.after(100, [&fake, english] {
            fake.tasks().status().setCurrent(sorvi::scan::TaskState{
                english ? "Moving to Trash" : "正在移到回收站",
                english ? "Processing the selected items, please wait." : "正在处理选中的项目，请稍等。", 0.66, false});
        });
    }
    return snapshot.render(900);
}
