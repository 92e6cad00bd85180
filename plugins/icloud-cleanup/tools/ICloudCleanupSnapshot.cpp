// sorvi-icloud-cleanup-snapshot: renders the iCloud Cleanup page over in-memory services in one state.
//   sorvi-icloud-cleanup-snapshot --out FILE.png
//                                 --state invite|drive|refused|saved|scanning|listing|filter|alert|receipt
//                                 [--language chinese|english] [--theme light|dark] [--width N] [--height N]
// "invite" is a computer without iCloud Drive, as this platform always is unless the folder is
// there; every other state has it. The listing's files are all on this computer, as they always
// are here; "filter" shows one kept only in the cloud. Rows are sample paths under /home/you;
// nothing on disk is read or changed.
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/icloud-cleanup/ICloudCleanupModel.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/tests/ICloudTestSupport.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_ICloudCleanupPlugin)

namespace {

using sorvi::icloudcleanup::testing::sampleEntry;
using sorvi::icloudcleanup::testing::sampleFolder;

sorvi::apppreviews::ICloudCleanupReport sampleReport(bool cloudOnly) {
    return sorvi::apppreviews::ICloudCleanupReport::fromAllEntries(
        sampleFolder,
        {sampleEntry("Photos Archive 2023.zip", 1'240'000'000, !cloudOnly), sampleEntry("Screen Recording.mov", 734'000'000, true),
         sampleEntry("Keynote Presentation.key", 486'000'000, true), sampleEntry("Thesis Draft.pages", 18'600'000, true),
         sampleEntry("Budget.numbers", 2'400'000, true)},
        1);
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-icloud-cleanup-snapshot.
int runIcloudCleanupSnapshot(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-icloud-cleanup-snapshot", QStringLiteral("invite"));
    const bool english = snapshot.english();

    sorvi::pluginkit::FakePluginContext fake(sorvi::icloudcleanup::ICloudCleanupPlugin::metadata(),
                                             QDir::tempPath().toStdString());
    auto grants = std::make_shared<sorvi::icloudcleanup::testing::InMemoryICloudGrants>();
    if (!snapshot.isState("invite")) grants->drive = sorvi::icloudcleanup::testing::sampleDrive;
    const bool allowed = !snapshot.isState("invite") && !snapshot.isState("drive") && !snapshot.isState("refused");
    if (allowed) grants->granted = sampleFolder;
    sorvi::icloudcleanup::ICloudCleanupPlugin plugin(fake.context(), grants);
    auto& model = plugin.model();
    snapshot.settle(model.lookAgain());
    model.setEnglish(english);
    const bool listed = snapshot.isState("listing") || snapshot.isState("filter") || snapshot.isState("alert") ||
                        snapshot.isState("receipt");
    if (allowed) {
        if (listed) {
            sorvi::pluginkit::EngineScanOutcome outcome;
            outcome.result = sorvi::engine::AppScanResult(sampleReport(snapshot.isState("filter")));
            fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::iCloud(sampleFolder));
            snapshot.settle(model.runScan());
        } else {
            snapshot.settle(plugin.model().runScan());  // nothing primed: the folder without a listing
        }
    }
    if (snapshot.isState("refused")) {
        fake.files().chosenFolder = "/home/you/Desktop";
        snapshot.settle(model.runAuthorize());
    }
    if (snapshot.isState("receipt")) {
        const std::string moved = std::string(sampleFolder) + "/Screen Recording.mov";
        const std::string kept = std::string(sampleFolder) + "/Budget.numbers";
        fake.cleanup().setFailures({{kept, "changed since scan"}});
        snapshot.settle(model.runRemoval({moved, kept}));
    }
    if (snapshot.isState("scanning")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{english ? "Reading Files in iCloud Drive" : "正在读取 iCloud 云盘里的文件",
                                                                english ? "Reads file metadata only; nothing is changed."
                                                                        : "只读取文件的元数据，不会改动文件。",
                                                                0.35, true});
    }

    QQuickItem* page = snapshot.loadPage(plugin.pageComponent(), plugin.makeView().model);
    if (page == nullptr) return 1;
    if (snapshot.isState("filter")) snapshot.after(0, [page] { page->setProperty("filter", 1); });
    if (snapshot.isState("alert")) {
        snapshot.after(0, [page] {
            QStringList selected{QString::fromUtf8(sampleFolder) + QStringLiteral("/Photos Archive 2023.zip"),
                                 QString::fromUtf8(sampleFolder) + QStringLiteral("/Keynote Presentation.key")};
            page->setProperty("selectedPaths", selected);
            page->setProperty("showingTrashConfirmation", true);
        });
    }
    return snapshot.render(700);
}
