// The Duplicates scan as a person sees it, beside jdupes, in one paired run: per round the Sorvi
// executable is started offscreen in automation mode on a scratch home whose download folder is
// the generated tree, the Duplicates page opened by its shortcut and its scan button pressed; the
// figure is the time from the press to the shown groups. Then `jdupes -r -q TREE` runs as a whole
// process on the same tree. The first round also checks that both found the same groups, compared
// as sets of paths (exit status 2 when they differ). Warm cache: one untimed round of each first.
//
//   bench_duplicates_page TREE SCRATCH [ROUNDS]    # default 5 rounds
//
// TREE is the duplicate benchmark's tree (bench_duplicates generates it, see
// bench/duplicates/README.md); SCRATCH is an empty folder for Sorvi's home, settings and caches.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/testing/AutomationSession.h"
#include "bench/window/BenchHome.h"
#include "bench/BenchTiming.h"

namespace {

using GroupSets = std::set<std::set<std::string>>;

GroupSets fromJson(const QString& text) {
    GroupSets groups;
    for (const QJsonValue& group : QJsonDocument::fromJson(text.toUtf8()).array()) {
        std::set<std::string> members;
        for (const QJsonValue& path : group.toArray()) members.insert(path.toString().toStdString());
        if (members.size() >= 2) groups.insert(std::move(members));
    }
    return groups;
}

GroupSets blankSeparated(const QByteArray& text) {
    GroupSets groups;
    std::set<std::string> current;
    std::istringstream lines(text.toStdString());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            if (current.size() >= 2) groups.insert(current);
            current.clear();
        } else {
            current.insert(line);
        }
    }
    if (current.size() >= 2) groups.insert(current);
    return groups;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

using sorvi::bench::loadAverage;

struct PageRun {
    double seconds = -1;
    GroupSets groups;
};

// One Sorvi process: open the page, press Scan, wait for the shown report; the groups are read
// only when asked (after the clock stopped).
PageRun runPage(const QProcessEnvironment& environment, const QString& tree, bool readGroups) {
    PageRun out;
    sorvi::testing::automation::SorviSession sorvi;
    const auto fail = [&sorvi](const char* what) {
        std::fprintf(stderr, "bench_duplicates_page: %s\n%s\n", what, sorvi.transcript().c_str());
    };
    if (!sorvi.start(environment)) return fail("Sorvi did not start"), out;
    if (sorvi.run(QStringLiteral("key Ctrl+0")).startsWith(QStringLiteral("error")) ||
        !sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:duplicates"), 20000)) {
        return fail("the page did not open"), out;
    }
    if (sorvi.print(QStringLiteral("folderRow"), QStringLiteral("path")) != tree) return fail("the folder is not the tree"), out;
    if (sorvi.run(QStringLiteral("press scanButton")).startsWith(QStringLiteral("error"))) return fail("no scan button"), out;
    QElapsedTimer clock;
    clock.start();
    (void)sorvi.run(QStringLiteral("release"));
    (void)sorvi.run(QStringLiteral("wait 10"));
    // Asked every 10 ms: the figure is at most that much late.
    while (sorvi.print(QStringLiteral("duplicatesPage"), QStringLiteral("scanFinished")) != QStringLiteral("true")) {
        if (clock.elapsed() > 600000) return fail("no report within 10 minutes"), out;
        (void)sorvi.run(QStringLiteral("wait 10"));
    }
    out.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    if (readGroups) {
        out.groups = fromJson(sorvi.print(QStringLiteral("duplicatesPage"), QStringLiteral("pageModel.groupsJson")));
    }
    (void)sorvi.quit();
    return out;
}

double runJdupes(const QString& tree, GroupSets* groups) {
    QProcess jdupes;
    QElapsedTimer clock;
    clock.start();
    jdupes.start(QStringLiteral("/usr/bin/jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), tree});
    jdupes.waitForFinished(-1);
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const QByteArray text = jdupes.readAllStandardOutput();
    if (groups != nullptr) *groups = blankSeparated(text);
    return seconds;
}

}  // namespace

int runDuplicatesPageBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_duplicates_page TREE SCRATCH [ROUNDS]\n");
        return 2;
    }
    const QString tree = QString::fromLocal8Bit(argv[1]);
    const QString home = QString::fromLocal8Bit(argv[2]);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string root = home.toStdString();
    sorvi::testing::writeFileAt(root + "/config/Sorvi/settings.json",
                                "{\"format\": \"sorvi-settings\", \"version\": 1, \"values\": {"
                                "\"plugins.installed\": {\"array\": [{\"string\": \"duplicates\"}]}, "
                                "\"plugins.onboardingVersion\": {\"int\": 3}}}\n");
    // The download folder is the tree: the page starts there.
    sorvi::testing::writeFileAt(root + "/config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + tree.toStdString() + "\"\n");
    QProcessEnvironment environment = benchHomeEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    std::filesystem::create_directories(root + "/runtime");
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);

    // Untimed: fills the page cache and compares the groups.
    const PageRun first = runPage(environment, tree, true);
    GroupSets peer;
    (void)runJdupes(tree, &peer);
    if (first.seconds < 0) return 1;
    std::printf("groups: sorvi %zu, jdupes %zu\n", first.groups.size(), peer.size());
    if (first.groups != peer) {
        std::printf("the groups differ\n");
        return 2;
    }
    std::printf("load before %s\n", loadAverage().c_str());
    std::vector<double> page;
    std::vector<double> jdupes;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const PageRun run = runPage(environment, tree, false);
        if (run.seconds < 0) return 1;
        page.push_back(run.seconds);
        jdupes.push_back(runJdupes(tree, nullptr));
        ratios.push_back(page.back() / jdupes.back());
        std::printf("round %d: sorvi page %.3f s, jdupes %.3f s, ratio %.2f\n", round + 1, page.back(), jdupes.back(),
                    ratios.back());
    }
    std::printf("load after %s\n", loadAverage().c_str());
    std::printf("median: sorvi page %.3f s, jdupes %.3f s, ratio of medians %.2f, median of ratios %.2f\n", median(page),
                median(jdupes), median(page) / median(jdupes), median(ratios));
    return 0;
}
