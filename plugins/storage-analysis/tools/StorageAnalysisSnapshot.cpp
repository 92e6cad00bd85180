// sorvi-storage-analysis-snapshot: renders the Storage Analysis page over in-memory services.
//   sorvi-storage-analysis-snapshot --out FILE.png
//       --state empty|analyzing|browsing|large|rows|notices|explainer|confirming|receipt|alert|
//               changed|gone|notremovable|outside|notrash
//       [--language chinese|english] [--theme light|dark|warm|ink] [--width N] [--height N]
// Rows are sample paths under /home/you; nothing on disk is read or changed.
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <map>
#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/storage-analysis/StorageAnalysisModel.h"
#include "plugins/storage-analysis/StorageAnalysisPlugin.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_StorageAnalysisPlugin)

namespace {

using sorvi::workerclient::AnalysisReport;
using Entry = AnalysisReport::Entry;
using TimePoint = std::chrono::system_clock::time_point;

// A backup disk mounted in the sample home.
constexpr const char* kBackupDisk = "/home/you/Backup Disk";

Entry folder(const std::string& path, std::int64_t size) {
    return {path.substr(path.find_last_of('/') + 1), path, size, true};
}
Entry file(const std::string& path, std::int64_t size) {
    return {path.substr(path.find_last_of('/') + 1), path, size, false};
}

// Sample reports by folder, sample notices; nothing is read from disk.
class SampleServices final : public sorvi::storageanalysis::AnalysisServices {
public:
    std::map<std::string, AnalysisReport> reports;
    bool recent = false;

    std::optional<AnalysisReport> snapshot(const std::string& path) override {
        const auto it = reports.find(path);
        return it == reports.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::pair<AnalysisReport, TimePoint>> recentSnapshot(const std::string& path, std::chrono::seconds,
                                                                       TimePoint now) override {
        if (!recent) return std::nullopt;
        auto report = snapshot(path);
        if (!report) return std::nullopt;
        return std::pair{*report, now - std::chrono::minutes(4)};
    }
    void remove(const std::set<std::string>&) override {}
    void removeAll() override {}
    std::optional<sorvi::scan::CapacitySummary> inspectFile(const std::string&) override {
        return sorvi::scan::CapacitySummary{sorvi::scan::ByteMeasurement::exact(4'200'000'000),
                                            sorvi::scan::ByteMeasurement::exact(4'200'003'072),
                                            sorvi::scan::AggregateReclaimable::upperBound(4'200'003'072)};
    }
    sorvi::previews::HiddenSpaceReport hiddenSpace(TimePoint now) override {
        using Kind = sorvi::previews::HiddenSpaceInsight::Kind;
        sorvi::previews::HiddenSpaceReport report;
        report.generatedAt = now;
        sorvi::previews::HiddenSpaceInsight downloads;
        downloads.kind = Kind::StaleDownloads;
        // Notices carry both languages, as the scanner makes them; the page shows its own.
        downloads.title = "Old downloads";
        downloads.detail = "Files in Downloads you haven't opened in over 90 days.";
        downloads.titleText = sorvi::scan::LocalizedText{"旧下载", downloads.title};
        downloads.detailText = sorvi::scan::LocalizedText{"下载文件夹里超过 90 天没打开过的文件。", downloads.detail};
        downloads.byteCount = 3'400'000'000;
        downloads.itemCount = 12;
        downloads.path = "/home/you/Downloads";
        downloads.destination = "analyze";
        sorvi::previews::HiddenSpaceInsight caches;
        caches.kind = Kind::DeveloperCaches;
        caches.title = "Developer caches";
        caches.detail = "Build and package caches that tools rebuild when needed; Smart Clean can remove them.";
        caches.titleText = sorvi::scan::LocalizedText{"开发者缓存", caches.title};
        caches.detailText = sorvi::scan::LocalizedText{"构建和包管理缓存，工具需要时会重新生成；智能清理可以清掉它们。", caches.detail};
        caches.byteCount = 1'900'000'000;
        caches.path = "/home/you/.cache";
        caches.destination = "clean";
        report.insights = {downloads, caches};
        return report;
    }
    bool opensWithoutRunning(const std::string&) override { return true; }
    std::string home() const override { return "/home/you"; }
    std::optional<sorvi::cleanup::RemovalRefusal> removalRefusal(const std::string& path, bool isDirectory) override {
        // The sample's system folder is one the user may not change.
        // The sample's build folder, made by a command run as another user, is one the user may
        // not change.
        // The sample's backup disk, mounted in the home with a top folder that is root's, has no
        // Trash for the user.
        return sorvi::cleanup::RemovalPreCheck::forTrashRoad(
                   home(), [](const std::string& folder) { return folder != "/home/you/build-as-root"; },
                   [](const std::string& folder) { return !folder.starts_with(kBackupDisk); })
            .refusal(path, isDirectory);
    }

    bool english = true;
};

AnalysisReport homeReport() {
    AnalysisReport report;
    report.path = "/home/you";
    report.totalSize = 96'400'000'000;
    report.totalFiles = 184'233;
    report.entries = {folder("/home/you/Videos", 41'200'000'000), folder("/home/you/.cache", 12'600'000'000),
                      folder("/home/you/Downloads", 9'800'000'000), folder("/home/you/Projects", 7'300'000'000),
                      folder("/home/you/Pictures", 4'100'000'000), file("/home/you/ubuntu-24.04-desktop-amd64.iso", 4'200'000'000),
                      folder("/home/you/Documents", 820'000'000), folder("/home/you/.local", 310'000'000),
                      file("/home/you/notes.txt", 4'000)};
    report.largeFiles = {file("/home/you/ubuntu-24.04-desktop-amd64.iso", 4'200'000'000),
                         file("/home/you/Videos/Holiday 2025/GX010034.MP4", 3'900'000'000),
                         file("/home/you/Projects/app/build/intermediates/very/deep/folder/structure/app-debug.apk",
                              610'000'000),
                         file("/home/you/Downloads/backup.tar.gz", 480'000'000)};
    return report;
}

// The share bar's cases: nothing, a sliver, 13% and everything.
AnalysisReport galleryReport() {
    AnalysisReport report;
    report.path = "/home/you";
    report.totalSize = 1'000'000;
    report.totalFiles = 4;
    report.entries = {folder("/home/you/everything", 1'000'000), folder("/home/you/thirteen-percent", 125'000),
                      file("/home/you/a-sliver.txt", 4'000), file("/home/you/empty.txt", 0),
                      Entry{std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    return report;
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-storage-analysis-snapshot.
int runStorageAnalysisSnapshot(int argc, char** argv) {
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    // --theme warm is the default palette in light.
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-storage-analysis-snapshot", QStringLiteral("empty"));
    const bool english = snapshot.english();

    sorvi::pluginkit::FakePluginContext fake(sorvi::storageanalysis::StorageAnalysisPlugin::metadata(), "/tmp");
    auto services = std::make_shared<SampleServices>();
    services->english = english;
    services->reports["/home/you"] = snapshot.isState("rows") ? galleryReport() : homeReport();
    if (snapshot.isState("notremovable") || snapshot.isState("outside")) {
        // A folder the user may not change in the home, and a folder browsed outside it.
        services->reports["/home/you"].entries.insert(services->reports["/home/you"].entries.begin() + 2,
                                                      folder("/home/you/build-as-root", 11'900'000'000));
        AnalysisReport media;
        media.path = "/srv/media";
        media.totalSize = 62'000'000'000;
        media.totalFiles = 311;
        media.entries = {folder("/srv/media/films", 51'000'000'000), file("/srv/media/backup.img", 11'000'000'000)};
        services->reports["/srv/media"] = media;
    }
    if (snapshot.isState("notrash")) {
        AnalysisReport disk;
        disk.path = kBackupDisk;
        disk.totalSize = 212'000'000'000;
        disk.totalFiles = 5'120;
        disk.entries = {folder(std::string(kBackupDisk) + "/photos", 180'000'000'000),
                        file(std::string(kBackupDisk) + "/laptop-2025.img", 32'000'000'000)};
        services->reports[kBackupDisk] = disk;
    }
    services->recent = !snapshot.isState("empty") && !snapshot.isState("analyzing");
    sorvi::storageanalysis::StorageAnalysisPlugin plugin(fake.context(), services);
    auto& model = plugin.model();
    model.setEnglish(english);
    if (snapshot.isState("receipt")) {
        snapshot.settle(model.loadRecentIndex());
        snapshot.settle(model.runMoveToTrash(file("/home/you/ubuntu-24.04-desktop-amd64.iso", 4'200'000'000)));
    }
    if (snapshot.isState("changed")) {
        // Another program rewrote the file after the analysis: the road refuses it.
        snapshot.settle(model.loadRecentIndex());
        fake.cleanup().setSkips({{"/home/you/notes.txt", "changed since scan"}});
        snapshot.settle(model.runMoveToTrash(file("/home/you/notes.txt", 4'000)));
    }
    if (snapshot.isState("notremovable") || snapshot.isState("outside") || snapshot.isState("notrash"))
        snapshot.settle(model.loadRecentIndex());
    if (snapshot.isState("outside")) snapshot.settle(model.runOpenFolder("/srv/media"));
    if (snapshot.isState("notrash")) snapshot.settle(model.runOpenFolder(kBackupDisk));
    if (snapshot.isState("alert")) {
        snapshot.settle(model.loadRecentIndex());
        // The road failed the move with the system's message (in English, as the system gives it).
        fake.cleanup().setFailures({{"/home/you/notes.txt", "Permission denied"}});
        snapshot.settle(model.runMoveToTrash(file("/home/you/notes.txt", 4'000)));
    }
    if (snapshot.isState("gone")) {
        // Another program removed the file after the analysis (nothing of the sample home is on disk).
        snapshot.settle(model.loadRecentIndex());
        fake.cleanup().setSeesTheDisk(true);
        snapshot.settle(model.runMoveToTrash(file("/home/you/notes.txt", 4'000)));
    }
    if (snapshot.isState("analyzing")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{
            english ? "Analyzing Storage" : "正在分析空间", english ? "Checked 48210 items · 12.4 GB" : "已检查 48210 项 · 12.4 GB",
            std::nullopt, true});
    }

    QQuickItem* page = snapshot.loadPage(plugin.pageComponent(), plugin.makeView().model);
    if (page == nullptr) return 1;
    snapshot.after(300, [&snapshot, &model, page] {
        if (snapshot.isState("large")) page->setProperty("listMode", QStringLiteral("largeFiles"));
        if (snapshot.isState("browsing")) page->setProperty("highlighted", QStringLiteral("/home/you/Downloads"));
        if (snapshot.isState("confirming")) {
            QVariantList rows = model.entryRows();
            page->setProperty("pendingTrash", rows.value(5));
        }
        const char* button = snapshot.isState("notices") ? "noticesChip" : snapshot.isState("explainer") ? "numbersHelpButton" : nullptr;
        if (button != nullptr) {
            if (auto* control = page->findChild<QObject*>(QString::fromLatin1(button))) QMetaObject::invokeMethod(control, "clicked");
        }
    });
    return snapshot.render(900);
}
