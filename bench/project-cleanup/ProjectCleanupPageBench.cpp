// Project Cleanup with many small projects as a person meets it, in the Sorvi executable
// (offscreen, automation mode) on a generated home: the preview, Select All, one project's
// toggle, the batch removal to the Trash and the quit, each timed from the click to the page
// showing its outcome, with the longest single wait for an answer (while the window is busy it
// answers nothing, so that figure is how long it stood still: the longest stall of its main
// thread in that stage, give or take the 10 ms a poll waits by itself). The polls ask for small
// values only (a count, a flag), so no answer is slow for its own size.
//
//   bench_project_cleanup_page COUNT [FILES] [--linked] [--quit-after-confirm]
//
// COUNT projects under ~/Projects, each with a package.json, a node_modules folder of FILES
// small files (1 by default; safe by default) and a dist folder (needs review): three list rows
// per project. With --linked, each node_modules file is a hard link to one file of a package
// store outside the projects (as pnpm lays out its dependencies), so every project counts the
// same FILES files. With
// --quit-after-confirm, Ctrl+Q is pressed right after the batch confirmation instead of after the
// receipt: the figure is then the time until the process ended. Everything lies in a temporary
// folder that is removed at the end.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/testing/FeatureEndToEnd.h"
#include "bench/BenchTiming.h"

namespace {

using sorvi::testing::automation::FixtureHome;
using sorvi::testing::automation::SorviSession;

const QString kPage = QStringLiteral("projectCleanupPage");
constexpr int kAnswerTimeoutMs = 30 * 60 * 1000;

// The time of one stage, the longest stall of Sorvi's main thread in it and the longest time any
// command waited for its answer.
struct Stage {
    double seconds = -1;
    double longestStallSeconds = 0;
    double longestAnswerSeconds = 0;
};

// How many probes between two looks at the page: a look draws a frame into an image first.
constexpr int kProbesPerLook = 5;

// Runs commands through `session`, timing each answer. A probe (`wait 10`) is answered as soon as
// the main thread reads it, so its wait is how long the main thread was busy when it came: a
// stall. Every other command that reads the page (`print`, a press) first draws a frame into an
// image (the automation's way to let the window lay itself out), which takes tens of
// milliseconds at these sizes by itself: its wait is the longest answer, an upper bound.
class TimedSession {
public:
    explicit TimedSession(SorviSession& session) : m_session(session) {}

    // A window that stands still answers late, never not at all: the waits have no useful limit.
    QString print(const QString& object, const QString& property) {
        return timed([&] { return m_session.print(object, property, kAnswerTimeoutMs); }, false);
    }
    bool click(const QString& object) {
        return !run(QStringLiteral("press ") + object).startsWith(QStringLiteral("error")) &&
               !run(QStringLiteral("release")).startsWith(QStringLiteral("error"));
    }
    QString run(const QString& command) {
        return timed([&] { return m_session.run(command, kAnswerTimeoutMs); }, false);
    }
    // Probes for a while, then looks whether `done` holds, until it does; the stage from `begin`
    // (the clock already running).
    Stage until(const QElapsedTimer& begin, const std::function<bool()>& done, int timeoutMs) {
        while (!done()) {
            if (begin.elapsed() > timeoutMs) return {};
            for (int probe = 0; probe < kProbesPerLook; ++probe) {
                (void)timed([&] { return m_session.run(QStringLiteral("wait 10"), kAnswerTimeoutMs); }, true);
            }
        }
        return {static_cast<double>(begin.elapsed()) / 1000.0, m_longestStall, m_longestAnswer};
    }
    void resetLongest() {
        m_longestStall = 0;
        m_longestAnswer = 0;
    }

private:
    QString timed(const std::function<QString()>& call, bool probe) {
        QElapsedTimer clock;
        clock.start();
        QString answer = call();
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        m_longestAnswer = std::max(m_longestAnswer, seconds);
        if (probe) m_longestStall = std::max(m_longestStall, seconds);
        return answer;
    }

    SorviSession& m_session;
    double m_longestStall = 0;
    double m_longestAnswer = 0;
};

void printStage(const char* name, const Stage& stage) {
    if (stage.seconds < 0) {
        std::printf("%-26s did not finish\n", name);
        return;
    }
    std::printf("%-26s %8.3f s   longest stall %6.3f s   longest answer %6.3f s\n", name, stage.seconds,
                stage.longestStallSeconds, stage.longestAnswerSeconds);
}

}  // namespace

int runProjectCleanupPageBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_project_cleanup_page COUNT [FILES] [--linked] [--quit-after-confirm]\n");
        return 2;
    }
    const int count = std::max(1, std::atoi(argv[1]));
    int files = 1;
    bool quitAfterConfirm = false;
    bool linked = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--quit-after-confirm") quitAfterConfirm = true;
        else if (std::string(argv[i]) == "--linked") linked = true;
        else files = std::max(1, std::atoi(argv[i]));
    }

    FixtureHome root("sorvi-bench-project-page");
    const auto moduleFile = [](int file) {
        return "package-" + std::to_string(file / 50) + "/file-" + std::to_string(file) + ".js";
    };
    const std::string store = "home/.local/share/pnpm/store/";
    if (linked) {
        for (int file = 0; file < files; ++file) root.writeFile(store + moduleFile(file), "module.exports = 1;\n", 2000);
    }
    for (int i = 0; i < count; ++i) {
        const std::string project = "home/Projects/project-" + std::to_string(i);
        root.writeFile(project + "/package.json", "{\"name\": \"p\"}\n");
        root.writeFile(project + "/src/index.js", "console.log(1);\n");
        for (int file = 0; file < files; ++file) {
            const std::string path = project + "/node_modules/" + moduleFile(file);
            if (!linked) {
                root.writeFile(path, "module.exports = 1;\n", 2000);
                continue;
            }
            root.makeDir(path.substr(0, path.rfind('/')));
            std::filesystem::create_hard_link(root / (store + moduleFile(file)), root / path);
        }
        root.writeFile(project + "/dist/app.js", "bundle\n", 1000);
    }
    root.writeSettings({"purge"});
    std::printf("%d projects (%d list rows), %d files in each node_modules%s, load %s\n", count, 3 * count, files,
                linked ? " (hard links to one store)" : "", sorvi::bench::loadAverage().c_str());

    SorviSession sorvi;
    const auto fail = [&sorvi](const char* what) {
        std::fprintf(stderr, "bench_project_cleanup_page: %s\n%s\n", what, sorvi.transcript().c_str());
        return 1;
    };
    if (!sorvi.start(root.environment())) return fail("Sorvi did not start");
    if (sorvi.run(QStringLiteral("key Ctrl+7")).startsWith(QStringLiteral("error")) ||
        !sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:purge"), 20000)) {
        return fail("the page did not open");
    }
    TimedSession timed(sorvi);
    const int timeoutMs = 30 * 60 * 1000;

    // The preview: until the list holds the projects' rows.
    QElapsedTimer clock;
    clock.start();
    if (!timed.click(QStringLiteral("previewButton"))) return fail("no preview button");
    const Stage preview = timed.until(clock, [&] {
        return timed.print(kPage, QStringLiteral("previewFinished")) == QStringLiteral("true") &&
               timed.print(QStringLiteral("resultsList"), QStringLiteral("count")).toInt() >= 3 * count;
    }, timeoutMs);
    printStage("preview to the listed rows", preview);
    if (preview.seconds < 0) return fail("the preview did not finish");

    timed.resetLongest();
    clock.restart();
    if (!timed.click(QStringLiteral("selectButton"))) return fail("no Select All");
    const QString selectedCount = timed.print(QStringLiteral("countText"), QStringLiteral("text"));
    std::printf("%-26s %8.3f s\n", "Select All", static_cast<double>(clock.elapsed()) / 1000.0);
    std::printf("  the bar reads \"%s\"\n", qPrintable(selectedCount));

    timed.resetLongest();
    clock.restart();
    if (!timed.click(QStringLiteral("projectToggle"))) return fail("no project toggle");
    (void)timed.print(QStringLiteral("countText"), QStringLiteral("text"));
    std::printf("%-26s %8.3f s\n", "one project's toggle", static_cast<double>(clock.elapsed()) / 1000.0);

    if (!timed.click(QStringLiteral("commitButton")) ||
        !sorvi.waitFor(QStringLiteral("confirmBatch"), QStringLiteral("visible"), QStringLiteral("true"), 60000)) {
        return fail("no batch confirmation");
    }
    const double cpuBefore = sorvi::bench::processCpuSeconds(sorvi.processId());
    timed.resetLongest();
    clock.restart();
    if (!timed.click(QStringLiteral("confirmBatch"))) return fail("no confirm button");
    if (quitAfterConfirm) {
        (void)sorvi.run(QStringLiteral("key Ctrl+Q"));
        const int code = sorvi.waitForExit(timeoutMs);
        std::printf("%-26s %8.3f s   exit code %d\n", "confirm, Ctrl+Q, exit", static_cast<double>(clock.elapsed()) / 1000.0,
                    code);
        return code == 0 ? 0 : 1;
    }
    // The receipt's count, not the receipt: its text names every removed folder.
    const Stage removal = timed.until(clock, [&] {
        const QString succeeded = timed.print(kPage, QStringLiteral("pageModel.receipt.succeededCount"));
        return !succeeded.isEmpty() && !succeeded.startsWith(QLatin1Char('<')) &&
               timed.print(kPage, QStringLiteral("previewFinished")) == QStringLiteral("true") &&
               timed.print(QStringLiteral("resultsList"), QStringLiteral("count")).toInt() > 0;
    }, timeoutMs);
    const double cpuAfter = sorvi::bench::processCpuSeconds(sorvi.processId());
    printStage("confirm to the receipt", removal);
    const QJsonObject receipt =
        QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("receiptJson")).toUtf8()).object();
    const int succeeded = receipt.value(QStringLiteral("succeededCount")).toInt();
    std::printf("  receipt: %d succeeded, %d skipped, %d failed\n", succeeded,
                receipt.value(QStringLiteral("skippedCount")).toInt(), receipt.value(QStringLiteral("failedCount")).toInt());
    // Sorvi's processor time (every thread) from the confirmation to the receipt, per folder
    // removed: flat as the count grows when the removal's cost grows with its items alone.
    if (cpuBefore >= 0 && cpuAfter >= 0 && succeeded > 0) {
        std::printf("  processor time %.2f s, %.3f ms per removed folder\n", cpuAfter - cpuBefore,
                    (cpuAfter - cpuBefore) * 1000.0 / succeeded);
    }

    clock.restart();
    (void)sorvi.run(QStringLiteral("key Ctrl+Q"));
    const int code = sorvi.waitForExit(timeoutMs);
    std::printf("%-26s %8.3f s   exit code %d\n", "Ctrl+Q to the exit", static_cast<double>(clock.elapsed()) / 1000.0, code);
    return code == 0 ? 0 : 1;
}
