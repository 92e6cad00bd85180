// sorvi-coding-agents-snapshot: renders the Coding Agents page over in-memory services in one state.
//   sorvi-coding-agents-snapshot --out FILE.png
//       --state empty|scanning|suggested|review|kept|confirming|cleaned|cleanedkept|keptandgone|mixed|
//               locked|lockedreview|lockedsessions
//       [--language chinese|english] [--theme light|dark] [--destination trash|permanent]
//       [--width N] [--height N]
// Entries are sample paths under /home/you; nothing on disk is read or changed.
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/tools/CodingAgentsSamples.h"
#include "ui-kit/tools/PageSnapshot.h"

Q_IMPORT_QML_PLUGIN(Sorvi_CodingAgentsPlugin)

// The tool's main, run by the program sorvi-snapshot when started as sorvi-coding-agents-snapshot.
int runCodingAgentsSnapshot(int argc, char** argv) {
    using namespace sorvi::codingagentsfeature;
    qputenv("HOME", "/home/you");
    QGuiApplication app(argc, argv);
    const QCommandLineOption destination(QStringLiteral("destination"), QStringLiteral("trash or permanent."),
                                         QStringLiteral("destination"), QStringLiteral("permanent"));
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-coding-agents-snapshot", QStringLiteral("empty"), {destination}, QSize(1000, 900));
    const bool english = snapshot.english();

    sorvi::pluginkit::FakePluginContext fake(CodingAgentsPlugin::metadata(), QDir::tempPath().toStdString());
    fake.cleanup().setPreferred(sorvi::scan::resolveCleanupDestination(snapshot.value(destination).toStdString()));
    CleanChecks checks = samples::sampleChecks();
    // mixed: the caches deleted for good and the session history moved to the Trash in one clean,
    // one transcript held back because another program has it open.
    const std::string heldTranscript = "/home/you/.claude/projects/app/session-0.jsonl";
    if (snapshot.isState("mixed")) {
        checks.plan = [plan = checks.plan, heldTranscript](const std::vector<CodingAgentEntry>& entries,
                                                           std::int64_t retentionDays, Date scanned,
                                                           const sorvi::codingagentsfeature::CleanStop& stop) {
            CleanPlan made = plan(entries, retentionDays, scanned, stop);
            if (std::erase(made.toTrash, heldTranscript) > 0) {
                made.skipped.push_back({heldTranscript, sorvi::cleanup::CleanupItemResult::Skipped, "in use"});
            }
            return made;
        };
    }
    CodingAgentsPlugin plugin(fake.context(), checks);
    CodingAgentsModel& model = plugin.model();
    const auto now = std::chrono::system_clock::now();
    if (!snapshot.isState("empty") && !snapshot.isState("scanning")) {
        sorvi::pluginkit::EngineScanOutcome outcome;
        CodingAgentReport report = samples::sampleReport(now);
        // locked, lockedsessions: `sudo claude` left one transcript's folder and the logs to root.
        if (snapshot.isState("locked") || snapshot.isState("lockedreview") || snapshot.isState("lockedsessions")) {
            report = report.withRemovalRefusals([](const CodingAgentEntry&, const CodingAgentEntry::Member& member) {
                const sorvi::cleanup::RemovalRefusal denied{sorvi::scan::NonDeletableRationale::PermissionDenied,
                                                            "permission denied"};
                const bool rooted = member.path() == "/home/you/.claude/projects/app/session-1.jsonl" ||
                                    member.path() == "/home/you/.claude/logs";
                return rooted ? sorvi::cleanup::RoadRefusals{denied, denied} : sorvi::cleanup::RoadRefusals{};
            });
        }
        outcome.result = sorvi::engine::AppScanResult(std::move(report));
        fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::codingAgents());
        snapshot.settle(model.runScan());
    }
    if (snapshot.isState("scanning")) {
        fake.tasks().status().setCurrent(sorvi::scan::TaskState{
            english ? "Finding Coding Agent Data" : "正在查找编程助手的数据",
            english ? "Reads folder sizes and dates only. No files are changed." : "只读取文件夹的大小和日期，不会改动文件。",
            0.42, true});
    }

    const sorvi::pluginkit::PluginPage view = plugin.makeView();
    QQuickItem* page = snapshot.loadPage(view.component, view.model);
    if (page == nullptr) return 1;
    auto* pageState = page->property("pageState").value<QObject*>();
    if (pageState == nullptr) return snapshot.fail(QStringLiteral("the page has no state"));
    if (snapshot.isState("review")) pageState->setProperty("bucket", 1);
    // locked: the suggested rows, the logs' locked; lockedreview: the review rows after Select All.
    if (snapshot.isState("lockedreview")) {
        pageState->setProperty("bucket", 1);
        snapshot.after(100, [pageState] { QMetaObject::invokeMethod(pageState, "selectAllShown"); });
    }
    if (snapshot.isState("lockedsessions")) {
        snapshot.after(100, [&model] { model.lookInside(QStringLiteral("claude-history")); });
        // The older sessions, the root-owned one among them, all checked: it stays unchecked.
        snapshot.after(300, [&model] {
            CodingAgentSessionsModel* sessions = model.openSessions();
            if (sessions == nullptr) return;
            sessions->setFilter(SessionFilter::Older);
            sessions->markAllListed();
            sessions->setSelectedIDText(QStringLiteral("/home/you/.claude/projects/app/session-1"));
        });
    }
    if (snapshot.isState("kept")) pageState->setProperty("bucket", 2);
    if (snapshot.isState("review")) QMetaObject::invokeMethod(pageState, "toggle", Q_ARG(QString, "claude-history"));
    if (snapshot.isState("confirming")) {
        snapshot.after(0, [pageState] { QMetaObject::invokeMethod(pageState, "toggle", Q_ARG(QString, "cursor-worktree")); });
        snapshot.after(100, [page] { QMetaObject::invokeMethod(page, "askToClean"); });
    }
    if (snapshot.isState("cleaned")) {
        snapshot.after(100, [pageState] { QMetaObject::invokeMethod(pageState, "cleanSelection"); });
    }
    // cleanedkept: the old conversations cleaned, one of them left where it was (changed since
    // the scan) while the others went.
    if (snapshot.isState("cleanedkept")) {
        fake.cleanup().setSkips({{"/home/you/.claude/projects/app/session-0.jsonl", "changed since scan"}});
        pageState->setProperty("bucket", 1);
        snapshot.after(0, [pageState] {
            QMetaObject::invokeMethod(pageState, "clearSelection");
            QMetaObject::invokeMethod(pageState, "toggle", Q_ARG(QString, "claude-history"));
        });
        snapshot.after(100, [pageState] { QMetaObject::invokeMethod(pageState, "cleanSelection"); });
    }
    // keptandgone: three rows cleaned; one of them left where it was (changed since the scan),
    // another found already gone, the third removed.
    if (snapshot.isState("keptandgone")) {
        fake.cleanup().setSkips({{"/home/you/.claude/logs", "changed since scan"},
                                 {"/home/you/.local/share/claude/versions/1.0.88", "missing"}});
        snapshot.after(0, [pageState] {
            QMetaObject::invokeMethod(pageState, "clearSelection");
            for (const char* id : {"claude-cache", "claude-logs", "claude-versions"})
                QMetaObject::invokeMethod(pageState, "toggle", Q_ARG(QString, QString::fromLatin1(id)));
        });
        snapshot.after(100, [pageState] { QMetaObject::invokeMethod(pageState, "cleanSelection"); });
    }
    if (snapshot.isState("mixed")) {
        snapshot.after(0, [pageState] {
            QMetaObject::invokeMethod(pageState, "clearSelection");
            for (const char* id : {"claude-cache", "claude-history"})
                QMetaObject::invokeMethod(pageState, "toggle", Q_ARG(QString, QString::fromLatin1(id)));
        });
        snapshot.after(100, [pageState] { QMetaObject::invokeMethod(pageState, "cleanSelection"); });
    }
    // The clean of both roads takes longer than the others on a busy machine.
    return snapshot.render(snapshot.isState("mixed") ? 3000 : 900);
}
