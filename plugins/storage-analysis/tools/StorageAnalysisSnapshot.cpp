// sorvi-storage-analysis-snapshot: renders the Storage Analysis page over in-memory services.
//   sorvi-storage-analysis-snapshot --out FILE.png
//       --state empty|analyzing|browsing|large|rows|notices|explainer|confirming|receipt|alert
//       [--language chinese|english] [--theme light|dark|warm|ink] [--width N] [--height N]
// Rows are sample paths under /home/you; nothing on disk is read or changed.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <map>
#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/storage-analysis/StorageAnalysisModel.h"
#include "plugins/storage-analysis/StorageAnalysisPlugin.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_StorageAnalysisPlugin)

namespace {

using sorvi::workerclient::AnalysisReport;
using Entry = AnalysisReport::Entry;
using TimePoint = std::chrono::system_clock::time_point;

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
        downloads.title = english ? "Old downloads" : "旧下载";
        downloads.detail = english ? "Files in Downloads you haven't opened in over 90 days."
                                   : "下载文件夹里超过 90 天没打开过的文件。";
        downloads.byteCount = 3'400'000'000;
        downloads.itemCount = 12;
        downloads.path = "/home/you/Downloads";
        downloads.destination = "analyze";
        sorvi::previews::HiddenSpaceInsight caches;
        caches.kind = Kind::DeveloperCaches;
        caches.title = english ? "Developer caches" : "开发者缓存";
        caches.detail = english ? "Build and package caches that tools rebuild when needed; Smart Clean can remove them."
                                : "构建和包管理缓存，工具需要时会重新生成；智能清理可以清掉它们。";
        caches.byteCount = 1'900'000'000;
        caches.path = "/home/you/.cache";
        caches.destination = "clean";
        report.insights = {downloads, caches};
        return report;
    }
    std::optional<std::pair<sorvi::scan::LocalizedText, sorvi::scan::LocalizedText>> skipReason(
        const sorvi::cleanup::CleanupExecutionReceipt&) override {
        return std::nullopt;
    }
    bool opensWithoutRunning(const std::string&) override { return true; }
    std::string home() const override { return "/home/you"; }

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

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-storage-analysis-snapshot: %s\n", qPrintable(message));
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
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light, dark (the warm theme), warm or ink."), QStringLiteral("theme"),
                                   QStringLiteral("warm"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("760"));
    parser.addOptions({out, state, language, theme, width, height});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const QString shown = parser.value(state);
    const bool english = parser.value(language) == QLatin1String("english");

    sorvi::kit::KitServices kit({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    sorvi::pluginkit::FakePluginContext fake(sorvi::storageanalysis::StorageAnalysisPlugin::metadata(), "/tmp");
    auto services = std::make_shared<SampleServices>();
    services->english = english;
    services->reports["/home/you"] = shown == QLatin1String("rows") ? galleryReport() : homeReport();
    services->recent = shown != QLatin1String("empty") && shown != QLatin1String("analyzing");
    sorvi::storageanalysis::StorageAnalysisPlugin plugin(fake.context(), services);
    auto& model = plugin.model();
    model.setEnglish(english);
    if (shown == QLatin1String("receipt")) {
        model.loadRecentIndex();
        auto future = model.runMoveToTrash(file("/home/you/ubuntu-24.04-desktop-amd64.iso", 4'200'000'000));
        while (!future.isFinished()) app.processEvents(QEventLoop::AllEvents, 20);
    }
    if (shown == QLatin1String("alert")) {
        model.loadRecentIndex();
        fake.cleanup().setFailures({{"/home/you/notes.txt", english ? "Permission denied." : "没有权限。"}});
        auto future = model.runMoveToTrash(file("/home/you/notes.txt", 4'000));
        while (!future.isFinished()) app.processEvents(QEventLoop::AllEvents, 20);
    }
    if (shown == QLatin1String("analyzing")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{
            english ? "Analyzing Storage" : "正在分析空间", english ? "Checked 48210 items · 12.4 GB" : "已检查 48210 项 · 12.4 GB",
            std::nullopt, true});
    }

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Sorvi.Kit\n"
                                        "Rectangle {\n"
                                        "  required property string language\n"
                                        "  required property string themeName\n"
                                        "  required property bool darkMode\n"
                                        "  color: Theme.canvas\n"
                                        "  Component.onCompleted: { Localization.preference = language; Theme.theme = themeName; Theme.dark = darkMode }\n"
                                        "}\n"),
                      QUrl(QStringLiteral("snapshot.qml")));
    if (component.isError()) return fail(component.errorString());
    std::unique_ptr<QObject> backdropObject(component.createWithInitialProperties(
        {{QStringLiteral("language"), parser.value(language)},
         {QStringLiteral("themeName"), parser.value(theme) == QLatin1String("ink") ? QStringLiteral("ink") : QStringLiteral("warm")},
         {QStringLiteral("darkMode"), parser.value(theme) == QLatin1String("dark")}}));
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
    QTimer::singleShot(300, &app, [&] {
        if (shown == QLatin1String("large")) item->setProperty("listMode", QStringLiteral("largeFiles"));
        if (shown == QLatin1String("browsing")) item->setProperty("highlighted", QStringLiteral("/home/you/Downloads"));
        if (shown == QLatin1String("confirming")) {
            QVariantList rows = model.entryRows();
            item->setProperty("pendingTrash", rows.value(5));
        }
        const char* button = shown == QLatin1String("notices") ? "noticesChip"
                             : shown == QLatin1String("explainer") ? "numbersHelpButton" : nullptr;
        if (button != nullptr) {
            if (auto* control = item->findChild<QObject*>(QString::fromLatin1(button))) QMetaObject::invokeMethod(control, "clicked");
        }
    });
    int status = 0;
    QTimer::singleShot(900, &app, [&] {
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
