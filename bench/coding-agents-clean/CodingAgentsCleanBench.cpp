// The Coding Agents clean as the page runs it, beside `rm -r` and `gio trash`, in paired rounds:
// per round a fresh tree of small files (16 bytes, 1,000 to a folder) is made in a scratch home;
// half of the folders are the members of a suggested entry (deleted permanently, the default
// method) and half of a review entry (moved to the home's freedesktop Trash). Sorvi runs the
// model's clean (live checks, the host's deletion and Trash with sealed plans, receipts); then a
// fresh tree of the same shape is removed by `rm -r` (the suggested folders) and `gio trash` (the
// review folders), HOME and XDG_DATA_HOME pointing into the scratch home. Prints each round and
// the median ratio Sorvi / (rm + gio). No real Trash is touched.
//
//   bench_coding_agents_clean [FILES] [ROUNDS]    # default 100000 files, 3 rounds
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <chrono>
#include <set>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/coding-agents/CodingAgentScanner.h"
#include "core/coding-agents/FolderMeasure.h"
#include "platform/HomeLayout.h"
#include "platform/Trash.h"
#include "plugin-host/HostTrash.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi;
using codingagentsfeature::CodingAgentEntry;

constexpr int kPerFolder = 1000;

// `count` files in folders of 1,000 below `base`; the folders.
std::vector<std::string> makeTree(const std::string& base, int count) {
    std::vector<std::string> folders;
    const std::string content(16, 'x');
    for (int i = 0; i < count; ++i) {
        if (i % kPerFolder == 0) {
            folders.push_back(base + "/f" + std::to_string(i / kPerFolder));
            fs::create_directories(folders.back());
        }
        std::ofstream(folders.back() + "/" + std::to_string(i) + ".log") << content;
    }
    return folders;
}

// The members as the scan records them: each folder with its whole identity.
std::vector<CodingAgentEntry::Member> membersOf(const std::vector<std::string>& folders) {
    std::vector<CodingAgentEntry::Member> members;
    const auto walkStart = scan::WalkStart::now();
    const codingagents::FolderMeasure::Tables measured = codingagents::CodingAgentScanner::measure(
        {}, folders, {}, codingagents::CodingAgentEnvironment::Sizing::InProcess, nullptr, nullptr);
    for (const auto& folder : folders) members.push_back(codingagents::FolderMeasure::member(folder, measured, walkStart));
    return members;
}

double runPeer(const QString& program, const std::vector<std::string>& paths, const std::string& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home + "/.local/share"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process.setProcessEnvironment(environment);
    QStringList arguments;
    if (program.endsWith(QStringLiteral("gio"))) arguments << QStringLiteral("trash");
    else arguments << QStringLiteral("-r");
    for (const auto& path : paths) arguments << QString::fromStdString(path);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int runCodingAgentsCleanBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(2 * kPerFolder, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    char scratch[] = "/tmp/sorvi-agents-clean-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) return 1;
    const std::string home = std::string(scratch) + "/home";
    const std::string dataHome = home + "/.local/share";
    fs::create_directories(dataHome);
    qputenv("HOME", home.c_str());  // the live checks read the layout of the process names from it

    platform::FreedesktopTrashOptions trashOptions;
    trashOptions.dataHome = dataHome;
    trashOptions.uid = ::getuid();
    pluginhost::HostTrashEnvironment trashEnvironment;
    trashEnvironment.home = home;
    trashEnvironment.planStore = std::make_shared<cleanup::CleanupPlanStore>(dataHome + "/Sorvi/CleanupPlans");
    trashEnvironment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
    trashEnvironment.layout = std::make_shared<const platform::HomeLayout>(platform::HomeLayout::forHome(home));
    auto history = std::make_shared<cleanup::CleanupHistoryStore>(
        cleanup::CleanupHistoryStore::defaultFileURL(dataHome + "/Sorvi"));
    const auto& metadata = codingagentsfeature::CodingAgentsPlugin::metadata();
    auto hostTrash = std::make_shared<pluginhost::HostTrash>(metadata.id, history, trashEnvironment, nullptr, nullptr);
    pluginkit::FakePluginContext fake(metadata);
    pluginkit::PluginServices services = fake.services();
    services.trash = hostTrash;
    services.deletion = hostTrash;
    auto context = std::make_shared<pluginkit::PluginContext>(metadata, std::move(services));
    codingagentsfeature::CodingAgentsModel model(context, features::codingAgentsLiveChecks());

    std::printf("%d files of 16 bytes, %d rounds; half deleted permanently, half to the Trash\n", files, rounds);
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const std::string tag = std::to_string(round);
        auto suggested = makeTree(home + "/agent-data/s" + tag, files / 2);
        auto review = makeTree(home + "/agent-data/r" + tag, files - files / 2);
        const std::vector<CodingAgentEntry> entries{
            CodingAgentEntry("bench.cache", "bench", CodingAgentEntry::Kind::Cache, {"缓存", "Cache"}, std::nullopt,
                             membersOf(suggested), suggested.front(), CodingAgentEntry::Handling::suggested(),
                             std::nullopt, false),
            CodingAgentEntry("bench.leftover", "bench", CodingAgentEntry::Kind::Leftover, {"残留", "Leftovers"},
                             std::nullopt, membersOf(review), review.front(), CodingAgentEntry::Handling::review(),
                             std::nullopt, false)};
        // The report the page would show: a scan through the in-memory engine, not timed.
        pluginkit::EngineScanOutcome outcome;
        outcome.result = engine::AppScanResult(codingagentsfeature::CodingAgentReport(
            {codingagentsfeature::CodingAgentReport::Agent("bench", {"Bench", "Bench"},
                                                           codingagentsfeature::CodingAgentReport::Agent::State::Installed,
                                                           16LL * files, std::nullopt)},
            entries, std::chrono::system_clock::now(), true));
        fake.engine().setOutcome(outcome, engine::ScanKind::codingAgents());
        auto scanned = model.runScan();
        while (!scanned.isFinished()) app.processEvents(QEventLoop::AllEvents, 5);

        QElapsedTimer timer;
        timer.start();
        auto cleaned = model.runClean(std::set<std::string>{"bench.cache", "bench.leftover"});
        while (!cleaned.isFinished()) app.processEvents(QEventLoop::AllEvents, 5);
        const double sorvi = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        std::int64_t succeeded = 0;
        for (const auto& receipt : model.receipts()) succeeded += receipt.succeededCount;

        auto peerSuggested = makeTree(home + "/agent-data/ps" + tag, files / 2);
        auto peerReview = makeTree(home + "/agent-data/pr" + tag, files - files / 2);
        const double rm = runPeer(QStringLiteral("/usr/bin/rm"), peerSuggested, home);
        const double gio = runPeer(QStringLiteral("/usr/bin/gio"), peerReview, home);
        const double ratio = rm > 0 && gio > 0 ? sorvi / (rm + gio) : -1;
        if (ratio > 0) ratios.push_back(ratio);
        std::printf("round %d: sorvi %.3f s (%lld folders removed); rm -r %.3f s + gio trash %.3f s; ratio %.2f\n", round,
                    sorvi, static_cast<long long>(succeeded), rm, gio, ratio);
    }
    std::printf("median ratio sorvi / (rm -r + gio trash): %.2f\n", median(ratios));
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
