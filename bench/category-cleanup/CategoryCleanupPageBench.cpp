// The Category Cleanup scan as a person sees it: the Sorvi executable is started offscreen in
// automation mode on a home, the page opened by its shortcut, the scan button pressed, and the
// run waits until the page shows the finished report; then Sorvi quits. One whole process, to
// pair with `find HOME -printf …` under a whole-process timer (farm-bench). It also prints its
// own figure: milliseconds from the press of the button to the shown report.
//
//   bench_category_cleanup_page HOME
//
// HOME is a generated tree (bench_category_scan generate HOME 200000). Sorvi's own settings,
// data and caches go into HOME/config, HOME/data and HOME/cache; nothing outside HOME is written.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "app/testing/AutomationSession.h"
#include "bench/window/BenchHome.h"

int runCategoryCleanupPageBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_category_cleanup_page HOME\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    const std::string root = home.toStdString();
    sorvi::testing::writeFileAt(root + "/config/Sorvi/settings.json",
                                "{\"format\": \"sorvi-settings\", \"version\": 1, \"values\": {"
                                "\"plugins.installed\": {\"array\": [{\"string\": \"categoryCleanup\"}]}, "
                                "\"plugins.onboardingVersion\": {\"int\": 3}}}\n");
    QProcessEnvironment environment = benchHomeEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    std::filesystem::create_directories(root + "/runtime");
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);

    sorvi::testing::automation::SorviSession sorvi;
    const auto fail = [&sorvi](const char* what) {
        std::fprintf(stderr, "bench_category_cleanup_page: %s\n%s\n", what, sorvi.transcript().c_str());
        return 1;
    };
    if (!sorvi.start(environment)) return fail("Sorvi did not start");
    if (sorvi.run(QStringLiteral("key Ctrl+3")).startsWith(QStringLiteral("error")) ||
        !sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:categoryCleanup"), 20000)) {
        return fail("the page did not open");
    }
    if (sorvi.run(QStringLiteral("press scanButton")).startsWith(QStringLiteral("error"))) return fail("no scan button");
    QElapsedTimer clock;
    clock.start();
    (void)sorvi.run(QStringLiteral("release"));
    // Asked every 10 ms: the figure is at most that much late.
    while (sorvi.print(QStringLiteral("categoryCleanupPage"), QStringLiteral("scanFinished")) != QStringLiteral("true")) {
        if (clock.elapsed() > 600000) return fail("no report within 10 minutes");
        (void)sorvi.run(QStringLiteral("wait 10"));
    }
    const qint64 elapsed = clock.elapsed();
    const QString counts = sorvi.print(QStringLiteral("categoryCleanupPage"), QStringLiteral("tabStatusLine"));
    std::printf("button-to-report-ms %lld\ntabs %s\n", static_cast<long long>(elapsed), qPrintable(counts));
    return sorvi.quit() == 0 ? 0 : fail("Sorvi did not quit cleanly");
}
