// sorvi-optimize-snapshot: renders the Optimize page over in-memory services in one state.
//   sorvi-optimize-snapshot --out FILE.png --state empty|previewing|preview|confirming|run|run-partial|sheet|sheet-error
//                           [--language chinese|english] [--theme light|dark] [--width N] [--height N]
// The preview and the safeguard list come from the real host over a temporary folder; the
// system service is in memory, so nothing runs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "core/scan-model/AppLocalization.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/optimize/OptimizeModel.h"
#include "plugins/optimize/OptimizePlugin.h"
#include "plugins/optimize/fakes/FakeMaintenance.h"
#include "plugins/optimize/host/LiveOptimizeHost.h"
#include "ui-kit/tools/PageSnapshot.h"

// Refers to the plugin class of a statically linked QML module so that the linker keeps its type
// registration; without it the engine might not find the page's types.
Q_IMPORT_QML_PLUGIN(Sorvi_OptimizePlugin)

namespace {

// Makes the parent folders first, so a caller can name a nested path in an empty folder. Old
// content is replaced, and a file that cannot be opened is passed over silently.
void writeFile(const std::string& path, const QByteArray& content) {
    const QString name = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content);
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-optimize-snapshot.
int runOptimizeSnapshot(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-optimize-snapshot", QStringLiteral("empty"));
    const bool english = snapshot.english();

    // The preview's texts follow the same language as the page's.
    const auto preference = english ? sorvi::scan::AppLanguagePreference::English : sorvi::scan::AppLanguagePreference::Chinese;
    // Installed before the host and the model are built, so that no text is made under another
    // language.
    sorvi::scan::AppLocalization::setStandardSources(
        {[preference] { return preference; }, [] { return std::vector<std::string>{}; }});

    // Declared ahead of the host, the fake context and the plugin, so it is destroyed after them:
    // the folder goes away only when they no longer need its files.
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    // Two files in two subfolders, 180,000 + 420,000 = 600,000 bytes of content, give the cache
    // something to measure.
    writeFile(root + "/cache/thumbnails/normal/a.png", QByteArray(180'000, 'a'));
    writeFile(root + "/cache/thumbnails/large/b.png", QByteArray(420'000, 'b'));
    writeFile(root + "/config/sorvi/whitelist_optimize", "dock_refresh\nlegacy_check\n");
    sorvi::features::LiveOptimizeHost::Options options;
    options.configHome = root + "/config";
    options.facts.thumbnailCache = root + "/cache/thumbnails";
    options.facts.dnsCacheServiceRunning = true;
    options.sizing = sorvi::apppreviews::OptimizeSizingRoad::InProcessOnly;
    auto host = std::make_shared<const sorvi::features::LiveOptimizeHost>(options);

    // The plugin is built on this object's context, so the fake must be declared first and outlive
    // it.
    sorvi::pluginkit::FakePluginContext fake(sorvi::optimize::OptimizePlugin::metadata(), QDir::tempPath().toStdString());
    sorvi::optimize::OptimizePlugin plugin(fake.context(), host);
    sorvi::optimize::answerMaintenance(fake.system());
    auto& model = plugin.model();
    model.setEnglish(english);
    // The states that need a finished preview; "empty" and "previewing" go without a report.
    const bool withReport = snapshot.isState("preview") || snapshot.isState("confirming") || snapshot.isState("run") ||
                            snapshot.isState("run-partial") || snapshot.isState("sheet") || snapshot.isState("sheet-error");
    // Comes before the run states below, whose maintenance call carries a report of steps.
    if (withReport) snapshot.settle(model.runPreview());
    if (snapshot.isState("run")) {
        sorvi::optimize::answerMaintenance(fake.system(), {"cache_refresh"});
        snapshot.settle(model.runOptimize());
    }
    if (snapshot.isState("run-partial")) {
        // A thumbnail reset that could not remove one folder left to root.
        fake.system().answer(sorvi::optimize::kRunMaintenance, [](const sorvi::pluginkit::SystemOperationCall& call)
                                 -> sorvi::pluginkit::PluginResult<sorvi::pluginkit::SystemOperationValue> {
            sorvi::apppreviews::LocalOptimizeResult result;
            // Each step lands in exactly one list. The id is tested first, so cache_refresh is
            // partial whatever its safe flag says.
            for (const auto& step : call.input.as<sorvi::optimize::MaintenanceCall>()->report.entries) {
                if (step.id == "cache_refresh") result.partial.push_back(step);
                else if (!step.safe) result.unavailable.push_back(step);
                else result.completed.push_back(step);
            }
            // The id has to match the step put in the partial list above, so that the shortfall
            // belongs to a step of this result.
            result.shortfalls = {{"cache_refresh", 41, 3, "large/0a1b2c.png", "Permission denied", std::nullopt, std::nullopt}};
            return sorvi::pluginkit::SystemOperationValue::of(std::move(result));
        });
        snapshot.settle(model.runOptimize());
    }
    // Sets the task status by hand, with no task behind it, so the working state holds still for
    // the picture.
    if (snapshot.isState("previewing")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{english ? "Preview Optimization Items" : "预览优化项目",
                                                                english ? "Working, please wait." : "正在处理，请稍等。",
                                                                std::nullopt, false});
    }

    // Loaded after the preview and the run, so the page opens on their results. The dialogs below
    // are opened later, on the loaded page.
    if (snapshot.loadPage(plugin.pageComponent(), plugin.makeView().model) == nullptr) return 1;
    if (snapshot.isState("confirming")) {
        snapshot.after(100, [&model] { model.setConfirmingRun(true); });
    }
    if (snapshot.isState("sheet") || snapshot.isState("sheet-error")) {
        // The reference to the model stays valid: the plugin that owns it lives until this
        // function returns, after rendering.
        snapshot.after(100, [&model] {
            model.openSafeguards();
            model.toggleSafeguard(QStringLiteral("system_maintenance"));
        });
    }
    if (snapshot.isState("sheet-error")) {
        // A save that cannot replace the list: the sheet stays open with the error.
        snapshot.after(250, [&model, root] {
            // The folder must go first, as a file cannot be opened for writing where a folder
            // stands. With a plain file named sorvi in its place, the list has no folder to be
            // saved in. The 250 delay lets the sheet open and the toggle happen at 100 before
            // this.
            QDir(QString::fromStdString(root + "/config/sorvi")).removeRecursively();
            writeFile(root + "/config/sorvi", "blocked");
            model.saveSafeguards();
        });
    }
    // The 800 lies past the delays of 100 and 250 above, so the delayed steps come before the
    // picture.
    return snapshot.render(800);
}
