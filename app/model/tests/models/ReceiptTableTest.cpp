// Every page that removes files, driven as the application drives it: the page's own model over
// the host's scanning engine (the scanning worker of this build) and the host's removal road, on
// a temporary home and a temporary Trash. On each page one item goes, one is rewritten after the
// scan (kept) and one is removed by another program (already gone); the receipt banner then
// tells the same truth on every page, in both languages, and the page's list no longer shows
// what went. Then the same with a Trash that refuses and with the folder holding the item made
// unwritable, where the item that would have gone is told as failed; with the folder holding it
// made unreadable, where it could not be read; and a Coding Agents clean of both its roads at once.
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupHistory.h"
#include "core/coding-agents/CodingAgentReport.h"
#include "core/scan-model/SystemMessageText.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/worker-client/tests/UsingWorker.h"
#include "engine/LiveEngineDependencies.h"
#include "engine/SorviEngine.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/ProcessBeside.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugin-host/HostScanning.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "app/model/tests/models/PageHost.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/fakes/InMemoryDefaults.h"
#include "plugins/category-cleanup/CategoryCleanupModel.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "plugins/coding-agents/CodingAgentsModel.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"
#include "plugins/duplicates/DuplicatesModel.h"
#include "plugins/duplicates/DuplicatesPlugin.h"
#include "plugins/icloud-cleanup/ICloudCleanupModel.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/host/HostICloudGrants.h"
#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/storage-analysis/StorageAnalysisModel.h"
#include "plugins/storage-analysis/StorageAnalysisPlugin.h"
#include "plugins/storage-analysis/host/LiveAnalysisServices.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "ui-kit/qml/ReceiptBannerModel.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/ReceiptLines.h"

namespace sorvi::appmodel {
namespace {

using sorvi::testing::TempDir;
using pagetest::PageHost;
using pagetest::settled;

// What a page showed after its removal: its receipt as the banner reads it, and what its list
// still shows.
struct PageOutcome {
    QVariantMap receipt;
    std::vector<std::string> listed;
    // A page that removes one row at a time: the receipts of the went, the kept and the gone
    // item's removals, in that order (`receipt` is unused).
    std::vector<QVariantMap> oneAtATime = {};
};

// The three items of a page (relative to the home): the one that goes, the one rewritten after
// the scan, and the one another program removes after the scan.
struct Three {
    std::string went;
    std::string kept;
    std::string gone;
};

struct PageRow {
    std::string plugin;
    std::string page;
    Three items;
    pluginkit::PluginMetadata metadata;
    // Lays out the three items (and whatever the page needs to find them) in the home.
    std::function<void(const TempDir& home)> make;
    // Scans through the page's model, calls `afterScan`, then removes the three items through the
    // page's model as the page does; gives what the page shows then.
    std::function<PageOutcome(PageHost& host, const std::function<void()>& afterScan)> run;
    // A page whose rows hold several items, where the rows of the went and the gone item hold
    // another item that went: "Requested 3 · Succeeded 2" and one row skipped (the kept one).
    bool rowsHoldSeveral = false;
    // The folder that holds what goes of the went item (relative to the home); empty: the went
    // item's own folder.
    std::string wentIn = {};

    [[nodiscard]] std::string wentHeldIn() const {
        return wentIn.empty() ? std::filesystem::path(items.went).parent_path().string() : wentIn;
    }
};

// Where iCloud Drive lies below a home.
constexpr std::string_view kICloudDriveInHome = "Library/Mobile Documents/com~apple~CloudDocs";

std::vector<std::string> projectListed(const projectcleanup::ProjectCleanupModel& model) {
    std::vector<std::string> out;
    for (const auto& group : model.shownGroups())
        for (const auto& entry : group.entries) out.push_back(entry.path);
    return out;
}

std::vector<PageRow> pages() {
    return {
        {projectcleanup::ProjectCleanupPlugin::metadata().id.rawValue, "Project Cleanup",
         {"code/a/node_modules", "code/b/node_modules", "code/c/node_modules"},
         projectcleanup::ProjectCleanupPlugin::metadata(),
         [](const TempDir& home) {
             for (const std::string project : {"a", "b", "c"}) {
                 home.writeFile("code/" + project + "/package.json", "{}");
                 home.writeFile("code/" + project + "/node_modules/pad/index.js", "module " + project);
             }
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             projectcleanup::ProjectCleanupModel model(host.context, host.home / "code");
             EXPECT_TRUE(settled(model.runScan()));
             EXPECT_TRUE(settled(model.datingDone()));
             EXPECT_EQ(projectListed(model).size(), 3u) << "the scan did not list the three projects";
             afterScan();
             std::vector<std::string> paths;
             for (const std::string project : {"a", "b", "c"}) paths.push_back(host.home / ("code/" + project + "/node_modules"));
             EXPECT_TRUE(settled(model.runMoveToTrash(paths)));
             return PageOutcome{model.bannerReceipt(), projectListed(model)};
         }},
        {codingagentsfeature::CodingAgentsPlugin::metadata().id.rawValue, "Coding Agents",
         {".claude/debug/old.txt", ".claude/statsig/cache.json", ".claude/telemetry/events.json"},
         codingagentsfeature::CodingAgentsPlugin::metadata(),
         [](const TempDir& home) {
             home.writeFile(".local/share/claude/versions/2.0.14", std::string(30000, 'r'));
             home.makeSymlink(home / ".local/share/claude/versions/2.0.14", ".local/bin/claude");
             // Three days old, as data an agent left behind is. Each row holds a second file that goes.
             for (const std::string file : {".claude/debug/old.txt", ".claude/statsig/cache.json", ".claude/telemetry/events.json",
                                            ".claude/debug/older.txt", ".claude/statsig/other.json", ".claude/telemetry/other.json"}) {
                 home.writeFile(file, std::string(5000, 'd'));
                 std::filesystem::last_write_time(home / file,
                                                  std::filesystem::file_time_type::clock::now() - std::chrono::hours(72));
             }
             home.writeFile(".claude/settings.json", "{}");
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             codingagentsfeature::CodingAgentsModel model(host.context, features::codingAgentsLiveChecks());
             EXPECT_TRUE(settled(model.runScan()));
             EXPECT_TRUE(model.report().has_value()) << "no report";
             std::set<std::string> chosen;
             if (model.report()) {
                 for (const auto& entry : model.report()->entries())
                     for (const auto& member : entry.members())
                         if (platform::isWithin(member.path(), host.home / ".claude")) chosen.insert(entry.id());
             }
             afterScan();
             EXPECT_TRUE(settled(model.runClean(chosen)));
             PageOutcome out;
             const auto shown = model.shownReceipts();
             EXPECT_EQ(shown.size(), 1u);
             if (!shown.empty()) out.receipt = kit::receiptVariant(shown.front());
             if (model.report())
                 for (const auto& entry : model.report()->entries())
                     for (const auto& member : entry.members()) out.listed.push_back(member.path());
             return out;
         },
         true},
        {smartclean::SmartCleanPlugin::metadata().id.rawValue, "Smart Clean",
         // Three locations, each a row of its own.
         {".npm", ".gradle/caches", ".cargo/registry/cache"}, smartclean::SmartCleanPlugin::metadata(),
         [](const TempDir& home) {
             for (const std::string row : {".npm", ".gradle/caches", ".cargo/registry/cache"})
                 home.writeFile(row + "/blob", "cache " + row);
             home.writeFile(".config/user-dirs.dirs", "");
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             smartclean::SmartCleanModel model(host.context);
             EXPECT_TRUE(settled(model.runPreview()));
             std::vector<std::string> rows;
             if (model.report())
                 for (const auto& entry : model.report()->entries()) rows.push_back(entry.path());
             afterScan();
             EXPECT_TRUE(settled(model.runClean(rows, scan::CleanupDestination::Trash)));
             PageOutcome out{model.receiptMap(), {}};
             if (model.report())
                 for (const auto& entry : model.report()->entries()) out.listed.push_back(entry.path());
             return out;
         },
         // A location row: what it holds goes, the folder stays.
         false, ".npm"},
        {categorycleanup::CategoryCleanupPlugin::metadata().id.rawValue, "Category Cleanup",
         {"Documents/went.txt", "Documents/kept.txt", "Documents/gone.txt"},
         categorycleanup::CategoryCleanupPlugin::metadata(),
         [](const TempDir& home) {
             for (const std::string name : {"went", "kept", "gone"}) home.writeFile("Documents/" + name + ".txt", "letter " + name);
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             categorycleanup::CategoryCleanupModel model(host.context);
             EXPECT_TRUE(settled(model.runScan()));
             const auto& kinds = previews::allCategoryCleanupKinds;
             const int documents = static_cast<int>(
                 std::find(kinds.begin(), kinds.end(), previews::CategoryCleanupKind::Documents) - kinds.begin());
             std::vector<std::string> paths;
             for (const QString& path : model.entryPaths(documents)) paths.push_back(path.toStdString());
             afterScan();
             EXPECT_TRUE(settled(model.runRemoval(paths, previews::CategoryCleanupKind::Documents)));
             PageOutcome out{model.receiptMap(), {}};
             for (const QString& path : model.entryPaths(documents)) out.listed.push_back(path.toStdString());
             return out;
         }},
        {installers::InstallersPlugin::metadata().id.rawValue, "Installers",
         {"Downloads/went_1.0_amd64.deb", "Downloads/kept_1.0_amd64.deb", "Downloads/gone_1.0_amd64.deb"},
         installers::InstallersPlugin::metadata(),
         [](const TempDir& home) {
             for (const std::string name : {"went", "kept", "gone"})
                 home.writeFile("Downloads/" + name + "_1.0_amd64.deb", "installer " + name);
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             installers::InstallersModel model(host.context);
             EXPECT_TRUE(settled(model.runScan()));
             std::vector<std::string> paths;
             for (const QString& path : model.entryPaths()) paths.push_back(path.toStdString());
             afterScan();
             EXPECT_TRUE(settled(model.runMoveToTrash(paths)));
             PageOutcome out{model.receiptMap(), {}};
             for (const QString& path : model.entryPaths()) out.listed.push_back(path.toStdString());
             return out;
         }},
        {duplicates::DuplicatesPlugin::metadata().id.rawValue, "Duplicates",
         {"Downloads/set/went-copy.bin", "Downloads/set/kept-copy.bin", "Downloads/set/gone-copy.bin"},
         duplicates::DuplicatesPlugin::metadata(),
         [](const TempDir& home) {
             // Three pairs of copies: each copy goes, the first of each pair is kept by the page.
             for (const std::string name : {"went", "kept", "gone"}) {
                 const std::string content(4096, name.front());
                 home.writeFile("Downloads/set/" + name + ".bin", content);
                 home.writeFile("Downloads/set/" + name + "-copy.bin", content);
             }
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             host.fake.files().chosenFolder = host.home / "Downloads";
             duplicates::DuplicatesModel model(host.context);
             EXPECT_TRUE(settled(model.runChooseFolder()));
             EXPECT_TRUE(settled(model.runScan()));
             std::vector<std::string> paths;
             for (const std::string name : {"went", "kept", "gone"}) paths.push_back(host.home / ("Downloads/set/" + name + "-copy.bin"));
             afterScan();
             EXPECT_TRUE(settled(model.runMoveToTrash(paths)));
             PageOutcome out{model.receiptMap(), {}};
             if (model.report())
                 for (const auto& group : model.report()->groups)
                     for (const auto& member : group.members) out.listed.push_back(member.path);
             return out;
         }},
        {icloudcleanup::ICloudCleanupPlugin::metadata().id.rawValue, "iCloud Cleanup",
         {std::string(kICloudDriveInHome) + "/notes/went.pages", std::string(kICloudDriveInHome) + "/notes/kept.pages",
          std::string(kICloudDriveInHome) + "/notes/gone.pages"},
         icloudcleanup::ICloudCleanupPlugin::metadata(),
         [](const TempDir& home) {
             for (const std::string name : {"went", "kept", "gone"})
                 home.writeFile(std::string(kICloudDriveInHome) + "/notes/" + name + ".pages", "notes " + name);
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             auto grants = std::make_shared<icloudcleanup::HostICloudGrants>(host.defaults, host.home.path());
             // The person allows the folder (the page's chooser answers with it).
             host.fake.files().chosenFolder = host.home / kICloudDriveInHome;
             icloudcleanup::ICloudCleanupModel model(host.context, grants);
             EXPECT_TRUE(settled(model.runAuthorize()));
             EXPECT_TRUE(settled(model.runScan()));
             std::vector<std::string> paths;
             for (const QString& path : model.entryPaths(0)) paths.push_back(path.toStdString());
             afterScan();
             EXPECT_TRUE(settled(model.runRemoval(paths)));
             PageOutcome out{model.receiptMap(), {}};
             for (const QString& path : model.entryPaths(0)) out.listed.push_back(path.toStdString());
             return out;
         }},
        {storageanalysis::StorageAnalysisPlugin::metadata().id.rawValue, "Storage Analysis",
         {"Archive/went.iso", "Archive/kept.iso", "Archive/gone.iso"}, storageanalysis::StorageAnalysisPlugin::metadata(),
         [](const TempDir& home) {
             for (const std::string name : {"went", "kept", "gone"})
                 home.writeFile("Archive/" + name + ".iso", std::string(1 << 16, name.front()));
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             auto services = std::make_shared<features::LiveAnalysisServices>(
                 host.home.path(), workerclient::AnalysisIndexStore(host.data / "analysis-index"),
                 platform::HomeLayout::forHome(host.home.path()), true);
             storageanalysis::StorageAnalysisModel model(host.context, services);
             EXPECT_TRUE(settled(model.runOpenFolder(host.home / "Archive")));
             std::vector<workerclient::AnalysisReport::Entry> rows;
             if (model.report())
                 for (const std::string name : {"went", "kept", "gone"})
                     for (const auto& entry : model.report()->entries)
                         if (entry.path == host.home / ("Archive/" + name + ".iso")) rows.push_back(entry);
             EXPECT_EQ(rows.size(), 3u) << "the analysis did not list the three files";
             afterScan();
             PageOutcome out;
             for (const auto& entry : rows) {
                 EXPECT_TRUE(settled(model.runMoveToTrash(entry)));
                 out.oneAtATime.push_back(model.receiptMap());
                 model.clearAlert();
             }
             if (model.report())
                 for (const auto& entry : model.report()->entries) out.listed.push_back(entry.path.value_or(""));
             return out;
         }},
        {uninstall::UninstallPlugin::metadata().id.rawValue, "Uninstall",
         // The application goes, its settings are kept and its menu entry is already gone.
         {"Applications/Tool-1.0-x86_64.AppImage", ".config/Tool", ".local/share/applications/appimagekit_1a2b-tool.desktop"},
         uninstall::UninstallPlugin::metadata(),
         [](const TempDir& home) {
             home.writeFile("Applications/Tool-1.0-x86_64.AppImage", std::string(4096, 'e'));
             home.writeFile(".local/share/applications/appimagekit_1a2b-tool.desktop",
                            "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" +
                                (home / "Applications/Tool-1.0-x86_64.AppImage") + "\" %U\nIcon=tool\n");
             home.writeFile(".config/Tool/settings.conf", "settings");
         },
         [](PageHost& host, const std::function<void()>& afterScan) {
             uninstall::UninstallModel model(host.context);
             EXPECT_TRUE(settled(model.runPreview()));
             std::vector<uninstall::UninstallPreviewEntry> chosen;
             if (model.report())
                 for (const auto& entry : model.report()->entries) {
                     if (entry.path != host.home / "Applications/Tool-1.0-x86_64.AppImage") continue;
                     chosen.push_back(entry);
                 }
             EXPECT_EQ(chosen.size(), 1u) << "the preview did not list the application";
             afterScan();
             EXPECT_TRUE(settled(model.runUninstall(chosen)));
             PageOutcome out{model.receiptMap(), {}};
             if (model.report())
                 // What a row still holds: the application's row stays for its kept settings alone.
                 for (const auto& entry : model.report()->entries) {
                     for (const auto& item : entry.scanItems) out.listed.push_back(item.path());
                     for (const auto& leftover : entry.leftoverPaths) out.listed.push_back(leftover);
                 }
             return out;
         }},
    };
}

// The banner's texts of `receipt` in one language, read as the page's banner reads them.
struct BannerTexts {
    std::string counts, skipped, failed, trashNote, openTrash, kept, gone, failureExample;
};

BannerTexts bannerOf(const QVariantMap& receipt, bool english, const std::string& home) {
    kit::ReceiptBannerModel banner;
    banner.setHomePath(QString::fromStdString(home));
    banner.setEnglish(english);
    banner.setReceipt(receipt);
    return {banner.countsText().toStdString(),     banner.skippedText().toStdString(),
            banner.failedText().toStdString(),     banner.trashNote().toStdString(),
            banner.openTrashTitle().toStdString(), banner.keptText().toStdString(),
            banner.goneText().toStdString(),       banner.failureExample().toStdString()};
}

std::string nameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A place below `home` as the banner names it: from "~" on, so a person can find it.
std::string fromHome(const std::string& path, const std::string& home) { return "~" + path.substr(home.size()); }

// The receipt of one removal of the three items.
void expectOneReceipt(const QVariantMap& receipt, const std::string& home, const std::string& kept,
                      const std::string& goneRelative, bool inTrash, bool rowsHoldSeveral) {
    const std::int64_t wentRows = rowsHoldSeveral ? 2 : 1;
    const std::string wentText = std::to_string(wentRows);
    const std::string keptText = std::to_string(3 - wentRows);
    const auto requested = receipt.value("requestedCount").toLongLong();
    const auto succeeded = receipt.value("succeededCount").toLongLong();
    const auto skipped = receipt.value("skippedCount").toLongLong();
    const auto failed = receipt.value("failedCount").toLongLong();
    EXPECT_EQ(requested, succeeded + skipped + failed);
    EXPECT_EQ(requested, 3);
    EXPECT_EQ(succeeded, wentRows) << "the kept item or the one already gone counted as succeeded";

    const BannerTexts en = bannerOf(receipt, true, home);
    const BannerTexts zh = bannerOf(receipt, false, home);
    EXPECT_EQ(en.counts, "Requested 3 · Succeeded " + wentText);
    EXPECT_EQ(zh.counts, "请求 3 项 · 成功 " + wentText);
    EXPECT_EQ(en.skipped, "Skipped " + keptText);
    EXPECT_EQ(zh.skipped, "跳过 " + keptText);
    EXPECT_EQ(en.failed, "");
    EXPECT_EQ(en.trashNote, inTrash ? "Moved to Trash. You can restore from Trash." : "");
    EXPECT_EQ(zh.trashNote, inTrash ? "已移到回收站，可从回收站恢复。" : "");
    EXPECT_EQ(en.openTrash, inTrash ? "Open Trash" : "");
    EXPECT_EQ(zh.openTrash, inTrash ? "打开回收站" : "");
    EXPECT_TRUE(en.kept.starts_with("Kept: " + fromHome(kept, home) + " — ")) << en.kept;
    EXPECT_TRUE(zh.kept.starts_with("保留了：" + fromHome(kept, home) + " — ")) << zh.kept;
    EXPECT_EQ(en.gone, "Already gone: ~/" + goneRelative);
    EXPECT_EQ(zh.gone, "已经不在原处：~/" + goneRelative);
}

// The receipts of three removals of one item each: the one that went, the kept one, the gone one.
void expectEachReceipt(const std::vector<QVariantMap>& receipts, const std::string& home, const std::string& kept,
                       const std::string& goneRelative, bool inTrash) {
    for (const QVariantMap& receipt : receipts) {
        EXPECT_EQ(receipt.value("requestedCount").toLongLong(),
                  receipt.value("succeededCount").toLongLong() + receipt.value("skippedCount").toLongLong() +
                      receipt.value("failedCount").toLongLong());
    }
    const BannerTexts wentEn = bannerOf(receipts[0], true, home);
    const BannerTexts wentZh = bannerOf(receipts[0], false, home);
    EXPECT_EQ(wentEn.counts, "Requested 1 · Succeeded 1");
    EXPECT_EQ(wentZh.counts, "请求 1 项 · 成功 1");
    EXPECT_EQ(wentEn.trashNote, inTrash ? "Moved to Trash. You can restore from Trash." : "");
    EXPECT_EQ(wentZh.trashNote, inTrash ? "已移到回收站，可从回收站恢复。" : "");
    EXPECT_EQ(wentEn.openTrash, inTrash ? "Open Trash" : "");
    EXPECT_EQ(wentZh.openTrash, inTrash ? "打开回收站" : "");
    for (const bool english : {true, false}) {
        const BannerTexts keptTexts = bannerOf(receipts[1], english, home);
        const BannerTexts goneTexts = bannerOf(receipts[2], english, home);
        for (const BannerTexts& texts : {keptTexts, goneTexts}) {
            EXPECT_EQ(texts.counts, english ? "Requested 1 · Succeeded 0" : "请求 1 项 · 成功 0");
            EXPECT_EQ(texts.skipped, english ? "Skipped 1" : "跳过 1");
            EXPECT_EQ(texts.trashNote, "") << "nothing went, yet the banner speaks of the Trash";
            EXPECT_EQ(texts.openTrash, "");
        }
        EXPECT_TRUE(keptTexts.kept.starts_with((english ? "Kept: " : "保留了：") + fromHome(kept, home) + " — "))
            << keptTexts.kept;
        EXPECT_EQ(keptTexts.gone, "");
        EXPECT_EQ(goneTexts.kept, "");
        EXPECT_EQ(goneTexts.gone, (english ? "Already gone: ~/" : "已经不在原处：~/") + goneRelative);
    }
}

// Lays out a page's three items, scans through its model, then rewrites the kept item and removes
// the gone one as another program would, both after the scan (and does `alsoAfterScan`), and
// removes the three through the page's model; gives what the page shows then.
PageOutcome drive(const PageRow& row, PageHost& host, const std::function<void()>& alsoAfterScan = {}) {
    row.make(host.home);
    const std::string kept = host.home / row.items.kept;
    const std::string gone = host.home / row.items.gone;
    return row.run(host, [&] {
        // Another object put in the kept item's place (a file rewritten, a folder made anew)
        // and the gone item removed by another program, both after the scan.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(kept))) {
            std::filesystem::rename(kept, kept + ".before");
            host.home.writeFile(row.items.kept + "/made/after.txt", "made after the scan");
        } else {
            host.home.writeFile(row.items.kept, "rewritten after the scan, longer than before");
        }
        std::filesystem::remove_all(gone);
        if (alsoAfterScan) alsoAfterScan();
    });
}

// On every page: requested = succeeded + failed + skipped, the kept item is not counted as
// succeeded, the Trash note and Open Trash show as soon as anything went to the Trash, Kept and
// Already gone name the kept and the gone item, and the page's list no longer shows what went.
TEST(ReceiptTableTest, EveryPageTellsWhatWentWhatWasKeptAndWhatWasAlreadyGone) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    for (const PageRow& row : pages()) {
        SCOPED_TRACE(row.page);
        PageHost host(row.metadata);
        const std::string went = host.home / row.items.went;
        const std::string kept = host.home / row.items.kept;
        const PageOutcome outcome = drive(row, host);
        // What went: the item, or all a location row held.
        EXPECT_TRUE(!platform::pathExists(went) ||
                    (std::filesystem::is_directory(std::filesystem::symlink_status(went)) && std::filesystem::is_empty(went)))
            << went << " did not go";
        EXPECT_TRUE(platform::pathExists(kept)) << kept << " did not stay";
        bool inTrash = false;
        for (const std::string& trashed : host.trashed()) {
            EXPECT_FALSE(platform::isWithin(kept, trashed) || platform::isWithin(trashed, kept)) << trashed;
            inTrash = inTrash || platform::isWithin(went, trashed) || platform::isWithin(trashed, went);
        }

        if (outcome.oneAtATime.empty()) {
            expectOneReceipt(outcome.receipt, host.home.path(), kept, row.items.gone, inTrash, row.rowsHoldSeveral);
        } else {
            ASSERT_EQ(outcome.oneAtATime.size(), 3u);
            expectEachReceipt(outcome.oneAtATime, host.home.path(), kept, row.items.gone, inTrash);
        }

        for (const std::string& listed : outcome.listed) {
            EXPECT_FALSE(platform::isWithin(listed, went) || platform::isWithin(went, listed))
                << "the page still lists " << listed;
        }
    }
}

// How the removal's road fails the item that would have gone, after the scan.
enum class RoadFailure {
    // The Trash refuses (whoever runs the suite, root included): every item the page removes fails.
    RefusingTrash,
    // The folder holding the item is made unwritable: that item alone fails.
    UnwritableFolder,
};

// A folder made unwritable (0555) for as long as this lives, then writable again (so that its
// temporary home can be removed).
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string folder) : m_folder(std::move(folder)) {
        std::filesystem::permissions(m_folder, std::filesystem::perms(0555));
    }
    ~UnwritableFolder() { std::filesystem::permissions(m_folder, std::filesystem::perms(0755)); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    std::string m_folder;
};

// On every page an item the removal's road fails is told as failed: "Failed 1" and its example
// line in both languages, never counted as a success nor shown as a skip, and it stays in place
// and on the page's list. With a Trash that refuses, a page whose rows hold several items fails
// every row that held one; with a folder made unwritable, the row that held the item fails alone
// and the others tell what they told before (kept, already gone, or went with what they held).
void expectTheRoadsFailureOnEveryPage(RoadFailure failure) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    for (const PageRow& row : pages()) {
        SCOPED_TRACE(row.page);
        PageHost host(row.metadata, scan::CleanupDestination::Trash);
        const std::string went = host.home / row.items.went;
        std::optional<UnwritableFolder> unwritable;
        const PageOutcome outcome = drive(row, host, [&] {
            if (failure == RoadFailure::RefusingTrash) {
                host.breakTrash();
            } else {
                unwritable.emplace(host.home / row.wentHeldIn());
            }
        });
        EXPECT_TRUE(platform::pathExists(went)) << went << " went though the road failed it";
        EXPECT_FALSE(std::filesystem::is_directory(std::filesystem::symlink_status(went)) && std::filesystem::is_empty(went))
            << "what " << went << " held went though the road failed it";

        const QVariantMap& receipt = outcome.oneAtATime.empty() ? outcome.receipt : outcome.oneAtATime.at(0);
        const std::int64_t requested = outcome.oneAtATime.empty() ? 3 : 1;
        const bool allFail = failure == RoadFailure::RefusingTrash;
        const std::int64_t failed = allFail && row.rowsHoldSeveral ? 3 : 1;
        // With the folder unwritable, the gone item's row of a page whose rows hold several still went.
        const std::int64_t succeeded = !allFail && row.rowsHoldSeveral ? 1 : 0;
        EXPECT_EQ(receipt.value("requestedCount").toLongLong(), requested);
        EXPECT_EQ(receipt.value("succeededCount").toLongLong(), succeeded) << "a failed item counted as succeeded";
        EXPECT_EQ(receipt.value("failedCount").toLongLong(), failed) << "a failed item shown as a skip";
        EXPECT_EQ(receipt.value("skippedCount").toLongLong(), requested - failed - succeeded);
        const std::string r = std::to_string(requested);
        const std::string f = std::to_string(failed);
        const std::string s = std::to_string(succeeded);
        const BannerTexts en = bannerOf(receipt, true, host.home.path());
        const BannerTexts zh = bannerOf(receipt, false, host.home.path());
        EXPECT_EQ(en.counts, "Requested " + r + " · Succeeded " + s);
        EXPECT_EQ(zh.counts, "请求 " + r + " 项 · 成功 " + s);
        EXPECT_EQ(en.failed, "Failed " + f);
        EXPECT_EQ(zh.failed, "失败 " + f);
        EXPECT_TRUE(en.failureExample.starts_with("Failed: ")) << en.failureExample;
        EXPECT_TRUE(zh.failureExample.starts_with("失败：")) << zh.failureExample;
        // The entry that failed, named from "~": the item, or what failed of it (the entry of a
        // location row the road could not move).
        if (!row.rowsHoldSeveral) {
            EXPECT_TRUE(en.failureExample.starts_with("Failed: ~/" + row.items.went)) << en.failureExample;
            EXPECT_TRUE(zh.failureExample.starts_with("失败：~/" + row.items.went)) << zh.failureExample;
            EXPECT_NE(en.failureExample.find(" — "), std::string::npos) << en.failureExample;
        }
        for (const std::string& line : {en.failureExample, zh.failureExample}) {
            for (const char* call : {"unlinkat", "openat", "renameat", "fstatat", "mkdirat"}) {
                EXPECT_EQ(line.find(call), std::string::npos) << line;
            }
        }
        if (succeeded == 0) {
            EXPECT_EQ(en.trashNote, "") << "nothing went, yet the banner speaks of the Trash";
        }
        // What was kept reads in the page's language; the uninstall's part already gone (a name
        // of its own there) is told as gone, never as kept with its application.
        EXPECT_EQ(zh.kept.find("系统信息"), std::string::npos) << zh.kept;
        if (row.page == "Uninstall") {
            EXPECT_EQ(en.kept.find(nameOf(row.items.gone)), std::string::npos) << en.kept;
            EXPECT_EQ(en.gone, "Already gone: ~/" + row.items.gone);
        }
        // The item receipts of what the failed item held read failed, never skipped.
        std::size_t told = 0;
        for (const QVariant& value : receipt.value("itemReceipts").toList()) {
            const QVariantMap item = value.toMap();
            const std::string path = item.value("path").toString().toStdString();
            if (!platform::isWithin(path, went)) continue;
            ++told;
            EXPECT_EQ(item.value("result").toString().toStdString(), "failed") << path;
        }
        EXPECT_GT(told, 0u) << "the receipt does not name " << went;
        EXPECT_TRUE(std::ranges::any_of(outcome.listed, [&](const std::string& listed) {
            return platform::isWithin(went, listed) || platform::isWithin(listed, went);
        })) << "the page no longer lists " << went;
    }
}

TEST(ReceiptTableTest, OnEveryPageAnItemTheRoadFailsIsToldAsFailedInBothLanguages) {
    expectTheRoadsFailureOnEveryPage(RoadFailure::RefusingTrash);
}

// The folder holding the item made unwritable after the list is shown: the road fails the item
// as it acts, which is a failure, never a skip. Root writes into any folder: this needs an
// ordinary user (scripts/tests/as-user-test.sh runs it as one).
TEST(ReceiptTableTest, OnEveryPageAnItemInAFolderMadeUnwritableIsToldAsFailedInBothLanguages) {
    if (sorvi::testing::overridesFolderModes())
        GTEST_SKIP() << sorvi::testing::needsOrdinaryUser("root writes into a folder made unwritable");
    expectTheRoadsFailureOnEveryPage(RoadFailure::UnwritableFolder);
}

// A folder made unreadable (0000: neither listed nor searched) for as long as this lives, then
// readable again (so that its temporary home can be removed).
class UnreadableFolder {
public:
    explicit UnreadableFolder(std::string folder) : m_folder(std::move(folder)) {
        std::filesystem::permissions(m_folder, std::filesystem::perms::none);
    }
    ~UnreadableFolder() { std::filesystem::permissions(m_folder, std::filesystem::perms(0755)); }
    UnreadableFolder(const UnreadableFolder&) = delete;
    UnreadableFolder& operator=(const UnreadableFolder&) = delete;

private:
    std::string m_folder;
};

// The folder holding the item that would have gone, made unreadable after the scan, right before the
// removal: on every page, whichever road and whichever of its steps meets it, each item in that
// folder is told in one form, failed because it "could not be read" with the system's cause, in
// both languages ("could not be read: Permission denied" / "无法读取：没有权限"; pages told it
// "identity unavailable", "no longer exists or has no stable identity" and "changed since
// scan"), and nothing in that folder goes. Root reads any folder: this needs an ordinary user
// (scripts/tests/as-user-test.sh runs it as one).
TEST(ReceiptTableTest, OnEveryPageAnItemInAFolderMadeUnreadableIsToldAsNotReadInBothLanguages) {
    if (sorvi::testing::overridesFolderModes())
        GTEST_SKIP() << sorvi::testing::needsOrdinaryUser("root reads a folder made unreadable");
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    for (const PageRow& row : pages()) {
        SCOPED_TRACE(row.page);
        PageHost host(row.metadata, scan::CleanupDestination::Trash);
        const std::string folder = host.home / row.wentHeldIn();
        std::vector<std::string> held;  // what the folder held when it was made unreadable
        std::optional<UnreadableFolder> unreadable;
        const PageOutcome outcome = drive(row, host, [&] {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) held.push_back(entry.path());
            unreadable.emplace(folder);
        });
        unreadable.reset();
        ASSERT_FALSE(held.empty());
        for (const std::string& path : held) EXPECT_TRUE(platform::pathExists(path)) << path << " went though it could not be read";

        const std::vector<QVariantMap> receipts =
            outcome.oneAtATime.empty() ? std::vector<QVariantMap>{outcome.receipt} : outcome.oneAtATime;
        std::size_t told = 0;
        for (const QVariantMap& receipt : receipts) {
            EXPECT_EQ(receipt.value("requestedCount").toLongLong(),
                      receipt.value("succeededCount").toLongLong() + receipt.value("skippedCount").toLongLong() +
                          receipt.value("failedCount").toLongLong());
            bool inFolder = false;
            for (const QVariant& value : receipt.value("itemReceipts").toList()) {
                const QVariantMap item = value.toMap();
                const std::string path = item.value("path").toString().toStdString();
                if (!platform::isWithin(path, folder) && !platform::isWithin(folder, path)) continue;
                inFolder = true;
                ++told;
                EXPECT_EQ(item.value("result").toString().toStdString(), "failed") << path;
                const std::optional<std::string> reason =
                    item.contains("reason") ? std::optional(item.value("reason").toString().toStdString()) : std::nullopt;
                for (const bool english : {true, false}) {
                    const auto language = english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
                    EXPECT_EQ(kit::ReceiptLines::failed(path, reason, host.home.path(), language).reason,
                              english ? "could not be read: Permission denied" : "无法读取：没有权限")
                        << path << ": " << reason.value_or("no reason");
                }
            }
            if (!inFolder) continue;
            const BannerTexts en = bannerOf(receipt, true, host.home.path());
            const BannerTexts zh = bannerOf(receipt, false, host.home.path());
            EXPECT_TRUE(en.failureExample.starts_with("Failed: ~/") &&
                        en.failureExample.ends_with(" — could not be read: Permission denied"))
                << en.failureExample;
            EXPECT_TRUE(zh.failureExample.starts_with("失败：~/") && zh.failureExample.ends_with(" — 无法读取：没有权限"))
                << zh.failureExample;
        }
        EXPECT_GT(told, 0u) << "no receipt tells what the unreadable folder held";
    }
}

// Storage Analysis moves one row at a time and alerts a move that took nothing. Each real way a
// move takes nothing (the file rewritten after the analysis, removed by another program, failed
// by the road) and in both languages, the alert names the item by its place from "~" and gives
// the cause in the very words the receipt banner under it gives that item (it told the three in
// three forms), the system's message with its paths from "~" and its reason in Chinese.
void expectStorageAnalysisAlertsInTheBannersWords(RoadFailure failure) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    PageHost host(storageanalysis::StorageAnalysisPlugin::metadata(), scan::CleanupDestination::Trash);
    // The home messages write "~" for, as the application sets it.
    struct MessageHome {
        std::string saved = scan::SystemMessageText::homeFolder();
        explicit MessageHome(const std::string& home) { scan::SystemMessageText::setHomeFolder(home); }
        ~MessageHome() { scan::SystemMessageText::setHomeFolder(saved); }
    } messageHome(host.home.path());
    for (const std::string name : {"went", "kept", "gone"})
        host.home.writeFile("Archive/" + name + ".iso", std::string(1 << 16, name.front()));
    auto services = std::make_shared<features::LiveAnalysisServices>(
        host.home.path(), workerclient::AnalysisIndexStore(host.data / "analysis-index"),
        platform::HomeLayout::forHome(host.home.path()), true);
    storageanalysis::StorageAnalysisModel model(host.context, services);
    ASSERT_TRUE(settled(model.runOpenFolder(host.home / "Archive")));
    ASSERT_TRUE(model.report());
    std::vector<std::pair<std::string, workerclient::AnalysisReport::Entry>> rows;
    for (const std::string name : {"went", "kept", "gone"})
        for (const auto& entry : model.report()->entries)
            if (entry.path == host.home / ("Archive/" + name + ".iso")) rows.emplace_back(name, entry);
    ASSERT_EQ(rows.size(), 3u) << "the analysis did not list the three files";

    host.home.writeFile("Archive/kept.iso", "rewritten after the analysis");
    std::filesystem::remove(host.home / "Archive/gone.iso");
    std::optional<UnwritableFolder> unwritable;
    if (failure == RoadFailure::RefusingTrash) {
        host.breakTrash();
    } else {
        unwritable.emplace(host.home / "Archive");
    }

    for (const auto& [name, entry] : rows) {
        for (const bool english : {true, false}) {
            SCOPED_TRACE(name + (english ? " in English" : " in Chinese"));
            model.setEnglish(english);
            model.clearAlert();
            ASSERT_TRUE(settled(model.runMoveToTrash(entry)));
            ASSERT_TRUE(model.alert()) << "a move that took nothing gave no alert";
            const std::string& alert = *model.alert();
            const BannerTexts banner = bannerOf(model.receiptMap(), english, host.home.path());
            // The banner's words for the item: its Kept line's reason, its Failed line's, or
            // the title of its gone line.
            const std::string& line = name == "went" ? banner.failureExample : name == "kept" ? banner.kept : banner.gone;
            ASSERT_FALSE(line.empty()) << "the banner does not tell " << name << ".iso as "
                                       << (name == "went" ? "failed" : name == "kept" ? "kept" : "gone");
            const std::string words = name == "gone" ? line.substr(0, line.find(english ? ": " : "："))
                                                     : line.substr(line.find(" — ") + std::string(" — ").size());
            const std::string opening =
                (english ? "Not moved to Trash: ~/Archive/" : "没有移到回收站：~/Archive/") + name + ".iso — ";
            EXPECT_TRUE(alert.starts_with(opening + words)) << alert << "\nthe banner: " << line;
            EXPECT_EQ(alert.find(host.home.path()), std::string::npos) << "a place not written from ~: " << alert;
            if (!english) {
                EXPECT_EQ(alert.find("系统信息"), std::string::npos) << "a reason left in English: " << alert;
            }
        }
    }
    EXPECT_TRUE(platform::pathExists(host.home / "Archive/went.iso"));
    EXPECT_TRUE(platform::pathExists(host.home / "Archive/kept.iso"));
}

TEST(ReceiptTableTest, TheStorageAnalysisAlertOfEveryRefusedMoveSaysWhatItsBannerSays) {
    expectStorageAnalysisAlertsInTheBannersWords(RoadFailure::RefusingTrash);
}

// The same with the folder made unwritable after the analysis, which root writes into all the same.
TEST(ReceiptTableTest, TheStorageAnalysisAlertOfAMoveOutOfAFolderMadeUnwritableSaysWhatItsBannerSays) {
    if (sorvi::testing::overridesFolderModes())
        GTEST_SKIP() << sorvi::testing::needsOrdinaryUser("root writes into a folder made unwritable");
    expectStorageAnalysisAlertsInTheBannersWords(RoadFailure::UnwritableFolder);
}

// Claude Code's caches, deleted for good, and its "Session history" row, moved to the Trash,
// chosen together while another process holds one transcript open: the held transcript was
// chosen for the Trash, so the Trash's receipt, counts and history event tell it, and the
// deletion's tell only what was chosen for deletion (it said "Requested 6 · Succeeded 5 ·
// Skipped 1" above a Trash receipt of "Requested 2 · Succeeded 2").
TEST(ReceiptTableTest, AMixedCodingAgentsCleanTellsEachRoadsTruth) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    PageHost host(codingagentsfeature::CodingAgentsPlugin::metadata());  // the Settings method: delete for good
    host.home.writeFile(".local/share/claude/versions/2.0.14", std::string(30000, 'r'));
    host.home.makeSymlink(host.home / ".local/share/claude/versions/2.0.14", ".local/bin/claude");
    host.home.writeFile(".claude/settings.json", "{}");
    const auto age = [&](const std::string& file, std::chrono::hours hours) {
        std::filesystem::last_write_time(host.home / file, std::filesystem::file_time_type::clock::now() - hours);
    };
    for (const std::string cache : {".claude/debug/old.txt", ".claude/statsig/cache.json"}) {
        host.home.writeFile(cache, std::string(5000, 'd'));
        age(cache, std::chrono::hours(72));
    }
    const std::string went = ".claude/projects/-home-u-code/first.jsonl";
    const std::string held = ".claude/projects/-home-u-code/second.jsonl";
    for (const std::string& transcript : {went, held}) {
        host.home.writeFile(transcript, "{\"type\":\"user\"}\n");
        age(transcript, std::chrono::hours(24 * 45));
    }

    codingagentsfeature::CodingAgentsModel model(host.context, features::codingAgentsLiveChecks());
    ASSERT_TRUE(settled(model.runScan()));
    ASSERT_TRUE(model.report().has_value());
    std::set<std::string> chosen;
    bool historyChosen = false;
    for (const auto& entry : model.report()->entries()) {
        for (const auto& member : entry.members()) {
            if (!platform::isWithin(member.path(), host.home / ".claude")) continue;
            chosen.insert(entry.id());
            historyChosen = historyChosen || member.path() == host.home / held;
        }
    }
    ASSERT_TRUE(historyChosen) << "the scan did not list the transcripts";
    // Another program writes the second transcript from now on.
    const sorvi::testing::ProcessBeside writer(sorvi::testing::ProcessBeside::Dumpable::Yes, host.home / held);
    ASSERT_GT(writer.pid(), 0);
    ASSERT_TRUE(settled(model.runClean(chosen)));

    EXPECT_TRUE(platform::pathExists(host.home / held));
    EXPECT_FALSE(platform::pathExists(host.home / went));
    EXPECT_TRUE(host.trashed().contains(host.home / went));
    const auto shown = model.shownReceipts();
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[0].receipt().destination, scan::CleanupDestination::Permanent);
    ASSERT_EQ(shown[1].receipt().destination, scan::CleanupDestination::Trash);
    const QVariantMap deleted = kit::receiptVariant(shown[0]);
    const QVariantMap trashed = kit::receiptVariant(shown[1]);
    for (const bool english : {true, false}) {
        const BannerTexts deletion = bannerOf(deleted, english, host.home.path());
        const BannerTexts trash = bannerOf(trashed, english, host.home.path());
        const std::int64_t rows = deleted.value("requestedCount").toLongLong();
        EXPECT_GT(rows, 0);
        EXPECT_EQ(deletion.counts, english ? "Requested " + std::to_string(rows) + " · Succeeded " + std::to_string(rows)
                                           : "请求 " + std::to_string(rows) + " 项 · 成功 " + std::to_string(rows));
        EXPECT_EQ(deletion.skipped, "") << "the held transcript is told by the deletion";
        EXPECT_EQ(deletion.kept, "");
        EXPECT_EQ(deletion.trashNote, "");
        // The history row kept a transcript: not a success.
        EXPECT_EQ(trash.counts, english ? "Requested 1 · Succeeded 0" : "请求 1 项 · 成功 0");
        EXPECT_EQ(trash.skipped, english ? "Skipped 1" : "跳过 1");
        EXPECT_TRUE(trash.kept.starts_with((english ? "Kept: ~/" : "保留了：~/") + held + " — ")) << trash.kept;
        EXPECT_EQ(trash.trashNote, english ? "Moved to Trash. You can restore from Trash." : "已移到回收站，可从回收站恢复。");
        EXPECT_EQ(trash.failed, "");
    }
    // The cleanup history: the Trash's event counts the held transcript, the deletion's does not.
    const auto events = host.history->load();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events) {
        if (event.destination == scan::CleanupDestination::Trash) {
            EXPECT_EQ(event.succeededCount, 1);
            EXPECT_EQ(event.skippedCount, 1);
        } else {
            EXPECT_GT(event.succeededCount, 0);
            EXPECT_EQ(event.skippedCount, 0);
        }
        EXPECT_EQ(event.failedCount, 0);
    }
}

// The table covers every registered feature that moves files to the Trash or deletes them: a
// feature added later fails here until its page is in the table above. Photo Cleanup tells its
// removal in a done banner of its own (PhotoCleanupModel::lastCleanup), not the receipt banner,
// and is not in the table yet: it is the one page named apart, so that no other can slip by.
TEST(ReceiptTableTest, TheTableCoversEveryFeatureThatRemovesFiles) {
    const std::set<std::string> ownBanner{"photoCleanup"};
    std::set<std::string> covered;
    for (const PageRow& row : pages()) covered.insert(row.plugin);
    pagetest::expectEveryRemovingFeatureIn(covered, ownBanner);
    EXPECT_FALSE(covered.contains("photoCleanup")) << "Photo Cleanup is in the table: it is named apart no longer";
}

}  // namespace
}  // namespace sorvi::appmodel
