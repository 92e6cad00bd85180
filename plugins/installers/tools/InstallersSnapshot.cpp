// sorvi-installers-snapshot: renders the Installer Cleanup page over in-memory services.
//   sorvi-installers-snapshot --out FILE.png --state results|selecting|notremovable
//                             [--language chinese|english] [--theme light|dark] [--width N] [--height N]
// Rows are sample paths under /home/you and a download folder on another disk (/mnt/data);
// nothing on disk is read or changed.
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include "core/cleanup/RemovalPreCheck.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersPlugin.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_InstallersPlugin)

namespace {

using sorvi::apppreviews::InstallerPreviewEntry;
using sorvi::apppreviews::InstallerPreviewReport;

InstallerPreviewEntry sample(const std::string& path, const std::string& source, std::int64_t bytes) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return InstallerPreviewEntry::make(path + "#", name, path, source, bytes);
}

// The sample's files; with `refusals`, as the scan marks those the Trash road would refuse.
InstallerPreviewReport sampleReport(bool refusals) {
    std::vector<InstallerPreviewEntry> entries{
        sample("/home/you/Downloads/Setup Assistant 2.4.dmg", "Downloads", 48'000'000),
        sample("/home/you/Downloads/app_1.2.0_amd64.deb", "Downloads", 8'400'000),
        sample("/home/you/Desktop/Krita-5.2.AppImage", "Desktop", 120'000'000),
        sample("/mnt/data/Downloads/ubuntu-24.04-desktop-amd64.iso", "Downloads", 6'100'000'000),
        sample("/home/you/.cache/Homebrew/wget--1.24.pkg", "Homebrew", 2'300'000),
    };
    if (refusals) {
        // The download folder on another disk lies outside the road's roots; the Homebrew cache
        // was made by a command run as another user.
        const sorvi::cleanup::RemovalPreCheck check = sorvi::cleanup::RemovalPreCheck::forTrashRoad(
            "/home/you", [](const std::string& folder) { return folder != "/home/you/.cache/Homebrew"; });
        for (auto& entry : entries) {
            if (const auto refusal = check.refusal(entry.path, false)) entry.scanItem = refusal->applied(entry.scanItem);
        }
    }
    return InstallerPreviewReport(std::move(entries), std::chrono::system_clock::now(), 0);
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-installers-snapshot.
int runInstallersSnapshot(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-installers-snapshot", QStringLiteral("results"));

    sorvi::pluginkit::FakePluginContext fake(sorvi::installers::InstallersPlugin::metadata(), "/tmp");
    sorvi::installers::InstallersPlugin plugin(fake.context());
    auto& model = plugin.model();
    model.setEnglish(snapshot.english());
    sorvi::pluginkit::EngineScanOutcome outcome;
    outcome.result = sorvi::engine::AppScanResult(sampleReport(snapshot.isState("notremovable")));
    fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::installers());
    snapshot.settle(model.runScan());

    QQuickItem* page = snapshot.loadPage(plugin.pageComponent(), plugin.makeView().model);
    if (page == nullptr) return 1;
    if (snapshot.isState("selecting") || snapshot.isState("notremovable")) {
        snapshot.after(200, [page] {
            QMetaObject::invokeMethod(page, "toggleSelectionMode");
            page->setProperty("selectedPaths", QStringList{QStringLiteral("/home/you/Downloads/app_1.2.0_amd64.deb")});
        });
    }
    return snapshot.render(700);
}
