// Runs the Storage Analysis page's Qt Quick Test cases over in-memory services: the plugin's
// model on a fake context, with a fixed index of a sample home and sample notices.
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <map>
#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/storage-analysis/StorageAnalysisModel.h"
#include "plugins/storage-analysis/StorageAnalysisPlugin.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

using sorvi::workerclient::AnalysisReport;
using Entry = AnalysisReport::Entry;
using TimePoint = std::chrono::system_clock::time_point;

// Reports of /home/ann and two folders below it; notices with and without a destination.
class QuickTestServices final : public sorvi::storageanalysis::AnalysisServices {
public:
    // The sizes agree across the three reports: 6,000 + 3,000 + 1,000 makes the home's 10,000, and
    // the Projects and Downloads totals equal their rows in the home report. Change a size in both
    // places. The folder vm has no report of its own, so a lookup of it finds nothing.
    QuickTestServices() {
        AnalysisReport home;
        home.path = "/home/ann";
        home.totalSize = 10'000;
        home.totalFiles = 12'345;
        home.entries = {{"Projects", "/home/ann/Projects", 6'000, true}, {"Downloads", "/home/ann/Downloads", 3'000, true},
                        {"notes.txt", "/home/ann/notes.txt", 1'000, false}};
        home.largeFiles = {{"disk.img", "/home/ann/Projects/vm/disk.img", 5'000, false}};
        m_reports["/home/ann"] = home;
        AnalysisReport projects;
        projects.path = "/home/ann/Projects";
        projects.totalSize = 6'000;
        projects.entries = {{"vm", "/home/ann/Projects/vm", 6'000, true}};
        m_reports["/home/ann/Projects"] = projects;
        AnalysisReport downloads;
        downloads.path = "/home/ann/Downloads";
        downloads.totalSize = 3'000;
        downloads.entries = {{"old.iso", "/home/ann/Downloads/old.iso", 3'000, false}};
        m_reports["/home/ann/Downloads"] = downloads;
    }
    // The path must match a key exactly, so "/home/ann/" with a trailing slash yields nullopt. The
    // caller gets a copy, and changing it leaves the stored report alone.
    std::optional<AnalysisReport> snapshot(const std::string& path) override {
        const auto it = m_reports.find(path);
        return it == m_reports.end() ? std::nullopt : std::optional(it->second);
    }
    // The age limit is ignored and the report is stamped with the caller's own `now`, so a known
    // path comes back with an age of zero.
    std::optional<std::pair<AnalysisReport, TimePoint>> recentSnapshot(const std::string& path, std::chrono::seconds,
                                                                       TimePoint now) override {
        auto report = snapshot(path);
        if (!report) return std::nullopt;
        return std::pair{*report, now};
    }
    // Removal changes nothing here: after a move, snapshot("/home/ann") still lists the moved
    // item.
    void remove(const std::set<std::string>&) override {}
    void removeAll() override {}
    std::optional<sorvi::scan::CapacitySummary> inspectFile(const std::string&) override { return std::nullopt; }
    sorvi::previews::HiddenSpaceReport hiddenSpace(TimePoint now) override {
        using Kind = sorvi::previews::HiddenSpaceInsight::Kind;
        // Size, count and path match the Downloads report, which holds one file of 3,000, so
        // following this path with snapshot() finds a report.
        sorvi::previews::HiddenSpaceInsight downloads{Kind::StaleDownloads, "Old downloads", "Older than 90 days.",
                                                      3'000, 1, "/home/ann/Downloads", "analyze", std::nullopt, std::nullopt};
        // This notice has a count of 2 but neither a size nor a path, which covers the case with
        // nothing to open.
        sorvi::previews::HiddenSpaceInsight snapshots{Kind::TimeMachineSnapshots, "Snapshots", "Managed by the system.",
                                                      std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        return {{downloads, snapshots}, now};
    }
    bool opensWithoutRunning(const std::string&) override { return false; }
    std::string home() const override { return "/home/ann"; }
    // The decision comes from the real pre-check, built for the sample home rather than the
    // temporary HOME, with a predicate that answers true for every path.
    std::optional<sorvi::cleanup::RemovalRefusal> removalRefusal(const std::string& path, bool isDirectory) override {
        return sorvi::cleanup::RemovalPreCheck::forTrashRoad(home(), [](const std::string&) { return true; })
            .refusal(path, isDirectory);
    }

private:
    std::map<std::string, AnalysisReport> m_reports;
};

// Makes a fresh model per test case over the shared fake context.
class StorageAnalysisTestSupport : public QObject {
    Q_OBJECT

public:
    explicit StorageAnalysisTestSupport(sorvi::pluginkit::FakePluginContext& fake) : m_fake(fake), m_context(fake.context()) {}

    // Owned by this object (a parent keeps QML from collecting it).
    Q_INVOKABLE QObject* newModel() {
        // Each model gets its own services, while the context is shared between models. Models
        // stay alive until this object is destroyed.
        return new sorvi::storageanalysis::StorageAnalysisModel(m_context, std::make_shared<QuickTestServices>(), this);
    }

    // The host leaves `path` where it is with `reason` ("changed since scan" ...); "" for none.
    Q_INVOKABLE void skipMovesOf(const QString& path, const QString& reason) {
        // The map starts empty on each call, so at most one path is handed over, and an empty
        // `path` hands over an empty map.
        std::map<std::string, std::string> skips;
        if (!path.isEmpty()) skips[path.toStdString()] = reason.toStdString();
        m_fake.cleanup().setSkips(std::move(skips));
    }

private:
    sorvi::pluginkit::FakePluginContext& m_fake;
    std::shared_ptr<sorvi::pluginkit::PluginContext> m_context;
};

class StorageAnalysisQuickTestSetup : public QObject {
    Q_OBJECT

public:
    StorageAnalysisQuickTestSetup() {
        // HOME must point at the temporary folder before the services and the fake context are
        // built, so that nothing they look up there comes from the real home.
        qputenv("HOME", m_home.path().toUtf8());
        m_services = std::make_unique<sorvi::kit::KitServices>(
            sorvi::kit::KitServices::Options{nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
        m_fake = std::make_unique<sorvi::pluginkit::FakePluginContext>(
            sorvi::storageanalysis::StorageAnalysisPlugin::metadata(), m_home.path().toStdString());
        // The support object keeps a reference to the fake, so the fake has to exist first.
        m_support = std::make_unique<StorageAnalysisTestSupport>(*m_fake);
    }

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name through the meta-object and calls it before the
    // test's QML is loaded. The context property does not take ownership, so `m_support` must
    // outlive the engine's use of it.
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("storageAnalysisSupport"), m_support.get());
    }

private:
    // Members are destroyed in reverse order: the support object and its models go first, then the
    // fake they refer to, and the temporary folder last. Keep this order.
    QTemporaryDir m_home;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    std::unique_ptr<sorvi::pluginkit::FakePluginContext> m_fake;
    std::unique_ptr<StorageAnalysisTestSupport> m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("StorageAnalysis", SorviStorageAnalysis, StorageAnalysisQuickTestSetup)

#include "StorageAnalysisQuickTestMain.moc"
