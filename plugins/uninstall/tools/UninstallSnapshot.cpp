// sorvi-uninstall-snapshot: renders the Uninstall page over in-memory services in one state.
//   sorvi-uninstall-snapshot --out FILE.png
//                            --state empty|scanning|results|selecting|confirming|receipt|flatpak-failed|expanded|alert|keptandgone
//                            [--language chinese|english] [--theme light|dark] [--width N] [--height N]
// Rows are sample paths under /home/you; nothing on disk is read or changed.
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <map>
#include <string>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/uninstall/UninstallSystemCalls.h"
#include "ui-kit/tools/PageSnapshot.h"

// Refers to the plugin class so that a statically linked QML module is kept by the linker and can
// be found by the engine. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Sorvi_UninstallPlugin)

namespace {

using sorvi::apppreviews::AppLifecycleComponent;
using sorvi::apppreviews::AppLifecycleKind;
using sorvi::apppreviews::AppLifecycleManagement;
using sorvi::apppreviews::AppLoginItemState;
using sorvi::apppreviews::UninstallPreviewEntry;
using sorvi::apppreviews::UninstallPreviewReport;

// Makes one item that may be moved to the Trash. Its id is derived from the path, so the same path
// gives the same id in each run. Without bytes the item has no size at all; with partial set it
// has its sizes but no reclaimable amount, as for the Maps application.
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

// One leftover of a sample application; sampleEntry turns it into a path, a scan item and a
// component.
struct SampleLeftover {
    AppLifecycleKind kind;
    std::string path;
    std::int64_t bytes;
};

// Fills the entry's lists side by side so that they agree. Obsidian, with one leftover, gets two
// scan items, two components and one leftover path; the orphan com.example.Removed gets one of
// each, since it has no application part.
UninstallPreviewEntry sampleEntry(std::string name, std::string path, std::string source, std::int64_t bytes,
                                  std::vector<SampleLeftover> leftovers, std::optional<int> daysAgo, bool system = false,
                                  bool orphan = false, bool partial = false) {
    UninstallPreviewEntry entry;
    entry.id = path;
    entry.name = std::move(name);
    entry.path = path;
    entry.source = std::move(source);
    // Copied from entry.name, because the name argument has already been moved from at this point.
    entry.uninstallName = entry.name;
    entry.isSystemApp = system;
    entry.isOrphanLeftover = orphan;
    // Counted back from the present, so a sample opened 3 days ago stays 3 days old whenever the
    // picture is made. Without a value the entry has no last use.
    if (daysAgo) entry.lastOpened = std::chrono::system_clock::now() - std::chrono::hours(24 * *daysAgo);
    // An orphan has no application left, so its path and size are not added as a part; the bytes
    // argument is ignored then, and the sample passes 0.
    if (!orphan) {
        entry.scanItems.push_back(sampleItem(path, bytes, partial));
        entry.components.push_back(AppLifecycleComponent::make(AppLifecycleKind::Application, path, bytes, true, system,
                                                               AppLifecycleManagement::TrashWithApp));
    }
    // Leftovers have full sizes even when the application is partial; only the application's own
    // item lacks the reclaimable amount.
    for (const auto& leftover : leftovers) {
        entry.leftoverPaths.push_back(leftover.path);
        entry.scanItems.push_back(sampleItem(leftover.path, leftover.bytes));
        entry.components.push_back(AppLifecycleComponent::make(leftover.kind, leftover.path, leftover.bytes, true, false,
                                                               AppLifecycleManagement::TrashWithApp));
    }
    return entry;
}

// The order of the entries is fixed: 0 Krita, 1 Obsidian, 2 Maps, 3 Builder, 4 Viewer, 5 the
// orphan. runUninstallSnapshot picks entries by these positions, so an entry put in between would
// change which application the receipt and alert states show.
UninstallPreviewReport sampleReport(bool english) {
    const std::string user = english ? "User Apps" : "用户应用";
    // The source text is written by hand and not counted from the list, so its "5 leftovers" has
    // to be kept in step with the five items below.
    auto krita = sampleEntry("Krita", "/home/you/Applications/krita-5.2.2-x86_64.AppImage",
                             user + (english ? " · 5 leftovers · 1 autostart entry" : " · 5 项残留 · 1 个自启动项"),
                             289'406'976,
                             {{AppLifecycleKind::ApplicationSupport, "/home/you/.config/kritarc", 12'288},
                              {AppLifecycleKind::Cache, "/home/you/.cache/krita", 48'234'496},
                              {AppLifecycleKind::ApplicationSupport, "/home/you/.local/share/krita", 5'242'880},
                              {AppLifecycleKind::ApplicationSupport,
                               "/home/you/.local/share/applications/appimagekit_krita.desktop", 4096},
                              {AppLifecycleKind::ApplicationSupport,
                               "/home/you/.local/share/icons/hicolor/256x256/apps/krita.png", 20'480}},
                             120);
    // Holds the text in both languages, Chinese first, while the source given above has only the
    // one of this run.
    krita.sourceText = {"用户应用 · 5 项残留 · 1 个自启动项", "User Apps · 5 leftovers · 1 autostart entry"};
    // One enabled entry and one disabled entry with its place in the archive, so the expanded row
    // shows both states.
    krita.loginItems = {AppLoginItemState::make("krita-tray", "/home/you/.config/autostart/krita-tray.desktop", false),
                        AppLoginItemState::make("krita-sync", "/home/you/.config/autostart/krita-sync.desktop", true,
                                                "/home/you/.local/share/sorvi/DisabledLaunchAgents/krita-sync.desktop")};
    // An icon behind a linked icon folder: it stays, and the row says why.
    AppLifecycleComponent keptIcon = AppLifecycleComponent::make(
        AppLifecycleKind::ApplicationSupport, "/home/you/.local/share/icons/linked/hicolor/256x256/apps/krita.png", 0, false,
        false, AppLifecycleManagement::Informational);
    keptIcon.keptReason = sorvi::platform::KeptPartReason::ReachedThroughLink;
    krita.components.push_back(std::move(keptIcon));
    // The autostart entry is listed as a part too, but as one that can only be disabled: it does
    // not go to the Trash with the application.
    krita.components.push_back(AppLifecycleComponent::make(AppLifecycleKind::LaunchAgent,
                                                           "/home/you/.config/autostart/krita-tray.desktop", 4096, true,
                                                           false, AppLifecycleManagement::DisableOnly, "krita-tray"));
    // The last argument marks the size as partial, and there is no last use, so this row shows how
    // the page deals with both gaps.
    auto maps = sampleEntry(english ? "Maps" : "地图", "/home/you/.local/share/flatpak/app/org.gnome.Maps",
                            user + (english ? " · 1 leftover" : " · 1 项残留"), 34'603'008,
                            {{AppLifecycleKind::Container, "/home/you/.var/app/org.gnome.Maps", 2'097'152}}, std::nullopt,
                            false, false, true);
    maps.isFlatpak = true;
    // A Flatpak on a computer without the `flatpak` program: shown, never offered.
    auto builder = sampleEntry("Builder", "/home/you/.local/share/flatpak/app/org.gnome.Builder",
                               user + (english ? " · 1 leftover" : " · 1 项残留"), 412'090'368,
                               {{AppLifecycleKind::Container, "/home/you/.var/app/org.gnome.Builder", 6'291'456}}, 40);
    builder.isFlatpak = true;
    builder.canUninstall = false;
    return {{krita,
             sampleEntry("Obsidian", "/home/you/Applications/Obsidian-1.5.3.AppImage",
                         user + (english ? " · 1 leftover" : " · 1 项残留"), 118'489'088,
                         {{AppLifecycleKind::ApplicationSupport, "/home/you/.config/obsidian", 73'400'320}}, 3),
             maps, builder,
             sampleEntry("Viewer", "/var/lib/flatpak/app/org.system.Viewer", english ? "System App" : "系统应用",
                         52'428'800, {}, 10, true),
             sampleEntry("com.example.Removed", "/home/you/.var/app/com.example.Removed",
                         english ? "Orphan leftovers · 1 item" : "无主残留 · 1 项", 0,
                         {{AppLifecycleKind::Container, "/home/you/.var/app/com.example.Removed", 15'728'640}},
                         std::nullopt, false, true)}};
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-uninstall-snapshot.
int runUninstallSnapshot(int argc, char** argv) {
    // Set before the application object is created, so that code which reads the home sees the
    // folder the sample paths lie in.
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-uninstall-snapshot", QStringLiteral("empty"), {}, QSize(1100, 800));
    const bool english = snapshot.english();

    sorvi::pluginkit::FakePluginContext fake(sorvi::uninstall::UninstallPlugin::metadata(), QDir::tempPath().toStdString());
    sorvi::uninstall::UninstallPlugin plugin(fake.context());
    auto& model = plugin.model();
    // The model's language has to match the report's, because the sample texts are made for one
    // language only.
    model.setEnglish(english);
    sorvi::pluginkit::EngineScanOutcome outcome;
    outcome.result = sorvi::engine::AppScanResult(sampleReport(english));
    // Has to be in place before runPreview below, which receives this report as the result of its
    // scan.
    fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::uninstall());
    // The preview runs in the background, and settle waits for it to finish. The empty and
    // scanning states skip it, as they show the page without a report; the others need it, since
    // they take their entries from model.report().
    if (!snapshot.isState("empty") && !snapshot.isState("scanning")) snapshot.settle(model.runPreview());
    if (snapshot.isState("receipt") || snapshot.isState("flatpak-failed")) {
        std::map<std::string, std::string> failures;
        // The path is a leftover of Obsidian, so the receipt shows an application that was removed
        // while one of its parts failed.
        if (snapshot.isState("receipt")) failures.emplace("/home/you/.config/obsidian", "changed since scan");
        // A failure of Flatpak's that the route does not recognise: its own message, quoted.
        if (snapshot.isState("flatpak-failed")) {
            // The prefix marks the reason as a message from Flatpak, and what follows it is the
            // text to be quoted.
            failures.emplace("/home/you/.local/share/flatpak/app/org.gnome.Maps",
                             std::string(sorvi::uninstall::kReasonFlatpakFailedPrefix) +
                                 "error: Failed to load summary from remote flathub: Could not resolve hostname");
            // The fake does only what it is told, so the data folder's reason is given by hand to
            // go with the application that stayed.
            failures.emplace("/home/you/.var/app/org.gnome.Maps", sorvi::uninstall::kReasonAppStayed);
        }
        // The failures have to be set before the run starts, because the fake cleanup answers from
        // them.
        fake.cleanup().setFailures(failures);
        // Obsidian, Maps and the orphan, so the receipt covers an AppImage, a Flatpak and a group
        // without an application. The entries are copied, so the run does not depend on the report
        // staying as it is.
        std::vector<UninstallPreviewEntry> chosen{model.report()->entries[1], model.report()->entries[2],
                                                  model.report()->entries[5]};
        snapshot.settle(model.runUninstall(std::move(chosen)));
    }
    // keptandgone: Krita uninstalled; one leftover changed since the scan stays, another was
    // already gone, the application and the other leftovers went.
    if (snapshot.isState("keptandgone")) {
        // Two parts are skipped for different reasons, so the receipt has to tell a part that was
        // kept from one that was already gone.
        fake.cleanup().setSkips({{"/home/you/.cache/krita", "changed since scan"},
                                 {"/home/you/.local/share/krita", "missing"}});
        snapshot.settle(model.runUninstall({model.report()->entries[0]}));
    }
    if (snapshot.isState("scanning")) {
        // No scan runs in this state. The task's title, message and progress of 0.42 are put in
        // directly, which keeps the picture the same each time.
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{english ? "Preview Uninstall Items" : "预览卸载项目",
                                                                english ? "Working, please wait." : "正在处理，请稍等。",
                                                                0.42, true});
    }

    QQuickItem* page = snapshot.loadPage(plugin.pageComponent(), plugin.makeView().model);
    if (page == nullptr) return 1;
    // Runs after the page has been loaded, because these states change the view and not the data.
    // The model and the snapshot are captured by reference; both outlive the render call at the
    // end.
    snapshot.after(100, [&snapshot, &model, page] {
        const QString krita = QStringLiteral("/home/you/Applications/krita-5.2.2-x86_64.AppImage");
        // The confirming state passes through here as well, since a confirmation needs a
        // selection. It covers an AppImage, an orphan and a Flatpak, so the message has to deal
        // with each kind.
        if (snapshot.isState("selecting") || snapshot.isState("confirming")) {
            model.toggleSelecting();
            model.setSelected(krita, true);
            model.setSelected(QStringLiteral("/home/you/.var/app/com.example.Removed"), true);
            model.setSelected(QStringLiteral("/home/you/.local/share/flatpak/app/org.gnome.Maps"), true);
        }
        // The confirmation is a property of the page and not of the model, so it is set on the
        // page item.
        if (snapshot.isState("confirming")) page->setProperty("showingUninstallConfirmation", true);
        if (snapshot.isState("expanded")) {
            model.toggleExpanded(krita);
            model.toggleExpanded(QStringLiteral("/home/you/.local/share/flatpak/app/org.gnome.Maps"));
        }
        if (snapshot.isState("alert")) {
            model.toggleSelecting();
            // Entry 4 is Viewer, the system app. The uninstall is refused, and that brings up the
            // alert this state is meant to show.
            snapshot.settle(model.runUninstall({model.report()->entries[4]}));
        }
    });
    return snapshot.render(800);
}
