// sorvi-smart-clean-snapshot: renders the Smart Clean page over in-memory services in one state.
//   sorvi-smart-clean-snapshot --out FILE.png --state empty|scanning|results|live|confirming|receipt|keptandgone|
//                                                     entryfailed|unreadable|wentwith
//                              [--language chinese|english] [--theme light|dark]
//                              [--destination trash|permanent] [--bucket 0|1|2] [--width N] [--height N]
// Rows are sample paths under /home/you; nothing on disk is read or changed.
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include "core/cleanup/RemovalPreCheck.h"
#include "core/scan-model/SystemMessageText.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_SmartCleanPlugin)

namespace {

using sorvi::previews::CleanPreviewEntry;
using sorvi::previews::CleanPreviewReport;
using Status = sorvi::previews::CleanPreviewEntryStatus;

CleanPreviewEntry sampleEntry(const char* section, const char* path, Status status, std::optional<std::int64_t> bytes,
                              std::optional<std::string> note = std::nullopt) {
    return CleanPreviewEntry(std::string(path) + "#", section, path, std::move(note), status, bytes, 10, false, {});
}

CleanPreviewReport sampleReport(bool afterClean) {
    std::vector<CleanPreviewEntry> rows;
    // Chromium's cache is removed in part: what stayed of it is still listed.
    rows.push_back(sampleEntry("User Caches", "/home/you/.cache/chromium", Status::Cleanable,
                               afterClean ? 31'457'280 : 734'003'200));
    if (!afterClean) {
        rows.push_back(sampleEntry("User Caches", "/home/you/.cache/mozilla/firefox", Status::Cleanable, 412'090'368));
        rows.push_back(sampleEntry("Developer Cache", "/home/you/.cache/pip", Status::Cleanable, 96'468'992));
    }
    rows.push_back(sampleEntry("User Caches", "/home/you/.cache/thumbnails", Status::Review, 41'943'040));
    // The excluded rows carry their texts in both languages, as the preview makes them.
    rows.push_back(sampleEntry("Running apps", "Spotify is running, cache cleanup skipped", Status::Skipped, 52'428'800,
                               "52.4 MB disk usage, 310 items")
                       .withTexts(sorvi::previews::CleanPreviewEntryTexts{
                           {"正在运行的应用", "Running apps"},
                           sorvi::scan::LocalizedText{"磁盘占用 52.4 MB, 310 项", "52.4 MB disk usage, 310 items"},
                           sorvi::scan::LocalizedText{"Spotify 正在运行，缓存清理已跳过",
                                                      "Spotify is running, cache cleanup skipped"}}));
    rows.push_back(sampleEntry("User essentials", "/home/you/.cache/kept", Status::Skipped, 8'388'608,
                               "On the protection list, not cleaned")
                       .withTexts(sorvi::previews::CleanPreviewEntryTexts{
                           {"用户基础项目", "User essentials"},
                           sorvi::scan::LocalizedText{"在保护名单中，不会清理", "On the protection list, not cleaned"},
                           std::nullopt}));
    // Leftovers of a program run as another user: the user may not empty the folder, so the
    // preview lists it with the reason instead of offering it.
    const sorvi::scan::LocalizedText refused =
        sorvi::cleanup::RemovalRefusal{sorvi::scan::NonDeletableRationale::PermissionDenied, "permission denied"}.text();
    rows.push_back(sampleEntry("Developer Cache", "/home/you/.cache/npm-root", Status::Skipped, 61'440,
                               refused.en + " · 61.4 KB disk usage, 12 items")
                       .withTexts(sorvi::previews::CleanPreviewEntryTexts{
                           {"开发者缓存", "Developer Cache"},
                           sorvi::scan::LocalizedText{refused.zh + " · 磁盘占用 61.4 KB, 12 项",
                                                      refused.en + " · 61.4 KB disk usage, 12 items"},
                           std::nullopt}));
    // The cache folder whose only content of its own is folders the user may not empty: shown
    // with the same reason, at the size of what stays.
    rows.push_back(sampleEntry("User essentials", "/home/you/.cache", Status::Skipped, 245'760,
                               refused.en + " · 245.8 KB disk usage, 6 items")
                       .withTexts(sorvi::previews::CleanPreviewEntryTexts{
                           {"用户基础项目", "User essentials"},
                           sorvi::scan::LocalizedText{refused.zh + " · 磁盘占用 245.8 KB, 6 项",
                                                      refused.en + " · 245.8 KB disk usage, 6 items"},
                           std::nullopt}));
    rows.push_back(sampleEntry("Trash", "/home/you/.local/share/Trash", Status::Info, std::nullopt, "Empty")
                       .withTexts(sorvi::previews::CleanPreviewEntryTexts{
                           {"回收站", "Trash"}, sorvi::scan::LocalizedText{"空", "Empty"}, std::nullopt}));
    // Some folder could not be read whole: the figures are partial, as a real home's often are.
    return CleanPreviewReport(std::move(rows), CleanPreviewReport::Clock::now(), std::nullopt,
                              sorvi::scan::AggregateReclaimable::unavailable(),
                              afterClean ? 73'400'320 : 1'284'505'600, true);
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-smart-clean-snapshot.
int runSmartCleanSnapshot(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    const QCommandLineOption destination(QStringLiteral("destination"), QStringLiteral("trash or permanent."),
                                         QStringLiteral("destination"), QStringLiteral("trash"));
    const QCommandLineOption bucket(QStringLiteral("bucket"), QStringLiteral("Shown bucket."), QStringLiteral("n"),
                                    QStringLiteral("0"));
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-smart-clean-snapshot", QStringLiteral("empty"), {destination, bucket});
    const bool english = snapshot.english();

    sorvi::pluginkit::FakePluginContext fake(sorvi::smartclean::SmartCleanPlugin::metadata(), QDir::tempPath().toStdString());
    fake.cleanup().setPreferred(sorvi::scan::resolveCleanupDestination(snapshot.value(destination).toStdString()));
    sorvi::smartclean::SmartCleanPlugin plugin(fake.context());
    auto& model = plugin.model();
    sorvi::pluginkit::EngineScanOutcome outcome;
    outcome.result = sorvi::engine::AppScanResult(sampleReport(false));
    fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::smartClean());
    // "live": the preview finishes while the page is shown, so the page's own selection reset runs.
    const bool live = snapshot.isState("live");
    if (!snapshot.isState("empty") && !snapshot.isState("scanning") && !live) snapshot.settle(model.runPreview());
    if (snapshot.isState("receipt")) {
        outcome.result = sorvi::engine::AppScanResult(sampleReport(true));
        fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::smartClean());
        fake.cleanup().setFailures({{"/home/you/.cache/pip", "Changed since the scan."}});
        using sorvi::cleanup::CleanupItemResult;
        fake.cleanup().setRemovedInPart(
            {{"/home/you/.cache/chromium",
              {{1286, 702'545'920},
               {{"/home/you/.cache/chromium/Default/Cache", CleanupItemResult::Failed, "Device or resource busy"},
                {"/home/you/.cache/chromium/Default/Code Cache", CleanupItemResult::Failed, "Permission denied"}}}}});
        snapshot.settle(model.runClean({"/home/you/.cache/chromium", "/home/you/.cache/mozilla/firefox", "/home/you/.cache/pip"},
                                       fake.cleanup().preferredDestination()));
    }
    // keptandgone: a link put in the folder on the way to one row (kept: a link), another row
    // emptied since the preview (already gone), the third cleaned.
    if (snapshot.isState("keptandgone")) {
        fake.cleanup().setSkips({{"/home/you/.cache/mozilla/firefox", "symbolic link"}, {"/home/you/.cache/pip", "missing"}});
        snapshot.settle(model.runClean({"/home/you/.cache/chromium", "/home/you/.cache/mozilla/firefox", "/home/you/.cache/pip"},
                                       fake.cleanup().preferredDestination()));
    }
    // entryfailed: a file inside a folder made unwritable after the preview stayed (the cause
    // names it, as the permanent road stores it); unreadable: a row's folder that can no longer
    // be listed; wentwith: the Firefox row behind a link, its files gone with ~/.cache.
    const std::vector<std::string> three{"/home/you/.cache/chromium", "/home/you/.cache/mozilla/firefox",
                                         "/home/you/.cache/pip"};
    if (snapshot.isState("entryfailed")) {
        fake.cleanup().setFailures({{"/home/you/.cache/pip", sorvi::scan::SystemMessageText::entriesInsideCause(
                                                                  1, "/home/you/.cache/pip/http/ab/data.bin", "Permission denied")}});
        snapshot.settle(model.runClean(three, fake.cleanup().preferredDestination()));
    }
    if (snapshot.isState("unreadable")) {
        fake.cleanup().setFailures({{"/home/you/.cache/pip", "could not be read: Permission denied"}});
        snapshot.settle(model.runClean(three, fake.cleanup().preferredDestination()));
    }
    if (snapshot.isState("wentwith")) {
        fake.cleanup().setWentWith({{"/home/you/.cache/mozilla/firefox", "/home/you/.cache"}});
        snapshot.settle(model.runClean({"/home/you/.cache", "/home/you/.cache/mozilla/firefox"},
                                       fake.cleanup().preferredDestination()));
    }
    if (snapshot.isState("scanning")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{
            english ? "Previewing Cleanup Items" : "正在预览清理项",
            english ? "Scan in progress. You can cancel anytime." : "扫描进行中，可随时取消。",
            0.42, true});
    }

    QQuickItem* page = snapshot.loadPage(plugin.pageComponent(), plugin.makeView().model);
    if (page == nullptr) return 1;
    model.setBucket(snapshot.value(bucket).toInt());
    if (snapshot.isState("confirming")) {
        snapshot.after(100, [page] { QMetaObject::invokeMethod(page, "askToClean"); });
    }
    if (live) snapshot.after(100, [&model] { model.preview(); });
    return snapshot.render(700);
}
