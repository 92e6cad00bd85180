/*
 * Tests the scanner's stages against throw-away home folders: planning decides whether an agent is
 * present and a leftover, measuring fills tables of sizes, newest dates and walked identities, and
 * a whole scan turns both into a report with progress. Expected sizes come from the allocated
 * bytes of the same files on disk, so they don't depend on the file system's block size. The
 * worker path is a static setting that outlives a test, so tests that set it clear it again before
 * they end. The replacement tests rest on one order: walk start first, then measuring, then the
 * change, then reading the identity.
 */
#include "core/coding-agents/CodingAgentScanner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "core/coding-agents/CodingAgentCatalog.h"
#include "core/coding-agents/tests/AgentTestSupport.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanProgress.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "platform/TreeWalker.h"
#include "platform/testing/ReplacedAfterWalk.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::allocatedBytes;
using sorvi::testing::TempDir;
using testsupport::daysBefore;
using testsupport::referenceNow;
using testsupport::setModified;

// Builds an agent without rules whose command and process name are both the id plus "-cli", so the
// id "agent" is matched by a running "agent-cli". Roots are given relative to the home folder.
// Tests that need entries by kind assign rules afterwards.
CodingAgent simpleAgent(const std::string& id, std::vector<std::string> roots, bool leftovers = true) {
    CodingAgent agent;
    agent.id = id;
    agent.name = {id, id};
    agent.commands = {id + "-cli"};
    agent.processNames = {id + "-cli"};
    agent.roots = std::move(roots);
    agent.leftoversAllowed = leftovers;
    return agent;
}

// A plan needs a real folder: a missing root gives none, and neither does a root that is a
// symlink, even though its target exists.
TEST(CodingAgentScannerTest, AgentsWithNothingOnDiskHaveNoPlan) {
    TempDir home("scanner-none");
    TempDir elsewhere("scanner-elsewhere");
    home.makeSymlink(elsewhere.path(), ".linked");
    const auto environment = testsupport::fixedEnvironment(home.path());
    EXPECT_FALSE(CodingAgentScanner::plan(simpleAgent("a", {".missing"}), environment, {}, {}));
    EXPECT_FALSE(CodingAgentScanner::plan(simpleAgent("a", {".linked"}), environment, {}, {}));

    // With no command to look for, the folder on disk is enough evidence, so this agent is planned
    // as installed although nothing of it can be found on the search path.
    home.makeDir(".undetectable");
    CodingAgent undetectable = simpleAgent("u", {".undetectable"});
    undetectable.commands.clear();
    const auto plan = CodingAgentScanner::plan(undetectable, environment, {}, {});
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->installed);
}

// Pins the limit as strictly more than thirty days: exactly 30 days is still in use, 30 days and
// one second is a leftover.
TEST(CodingAgentScannerTest, LeftoverWhenUnusedForMoreThanThirtyDays) {
    TempDir home("scanner-leftover");
    const Date now = referenceNow();
    home.writeFile(".agent/data.bin", "x");
    const auto environment = testsupport::fixedEnvironment(home.path(), now);
    // Dates the one file and plans again. The result is dereferenced without a check, which holds
    // because .agent exists in every call, so a plan is always there.
    const auto plan = [&](double days, std::vector<std::string> processes = {}) {
        setModified(home / ".agent/data.bin", daysBefore(now, days));
        return *CodingAgentScanner::plan(simpleAgent("agent", {".agent"}), environment, processes, {});
    };
    const auto atLimit = plan(30);
    EXPECT_FALSE(atLimit.leftover);
    // The last use is the date of the file inside, not that of the .agent folder, which was
    // created a moment ago and would otherwise make the agent look fresh.
    EXPECT_EQ(atLimit.lastUsed, daysBefore(now, 30));
    setModified(home / ".agent/data.bin", daysBefore(now, 30) - std::chrono::seconds(1));
    const auto beyond = *CodingAgentScanner::plan(simpleAgent("agent", {".agent"}), environment, {}, {});
    ASSERT_TRUE(beyond.leftover);
    EXPECT_EQ(beyond.leftover->members, (std::vector<std::string>{home / ".agent"}));
    // At 90 days the age alone would make a leftover. The last part of the process path,
    // "agent-cli", equals the name from simpleAgent, and that keeps the agent.
    EXPECT_FALSE(plan(90, {"/opt/agent-cli"}).leftover);  // running, though not installed

    // An empty folder holds no file to take a date from, so the last use stays unset. A missing
    // date doesn't protect the agent: it is still a leftover, unless the agent forbids leftovers,
    // as the plan with false shows on the same folder.
    home.makeDir(".undated");
    const auto undated = *CodingAgentScanner::plan(simpleAgent("u", {".undated"}), environment, {}, {});
    EXPECT_TRUE(undated.leftover);
    EXPECT_FALSE(undated.lastUsed);
    EXPECT_FALSE(CodingAgentScanner::plan(simpleAgent("n", {".undated"}, false), environment, {}, {})->leftover);
}

TEST(CodingAgentScannerTest, ForeignRootsAreOtherAgentsRootsStrictlyInside) {
    TempDir home("scanner-foreign");
    home.makeDir("a/b");
    // Of the four candidates, "a" is the root itself and not inside it, and "ab" merely shares its
    // first letter, so both drop out. "a/b" was given twice and stays twice: duplicates are passed
    // through.
    const auto plan = CodingAgentScanner::plan(simpleAgent("x", {"a"}), testsupport::fixedEnvironment(home.path()), {},
                                               {home / "a/b", home / "a", home / "ab", home / "a/b"});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->foreignRoots, (std::vector<std::string>{home / "a/b", home / "a/b"}));
}

TEST(CodingAgentScannerTest, MeasuresNestedRootsWholeAndItemsByKind) {
    TempDir home("scanner-measure");
    home.writeFile("a/own", std::string(10000, 'a'));
    home.writeFile("a/b/inner", std::string(5000, 'b'));
    home.writeFile("items/file.log", std::string(3000, 'l'));
    home.writeFile("items/dated/x", std::string(2000, 'x'));
    home.writeFile("items/plain/y", std::string(6000, 'y'));
    // The date goes on the file inside items/dated, not on the folder, so the date expected below
    // can come only from walking the contents.
    const Date old = daysBefore(referenceNow(), 9);
    setModified(home / "items/dated/x", old);
    // Roots, items and the items that need a date are separate arguments. The root "a/b" lies
    // inside "a" and is also given as "a/./b", so overlapping and differently spelled roots must
    // not disturb each other's sizes.
    const auto [sizes, dates, walked] = CodingAgentScanner::measure(
        {home / "a", home / "a/b", home / "a/./b"}, {home / "items/file.log", home / "items/dated", home / "items/plain"},
        {home / "items/dated"}, CodingAgentEnvironment::Sizing::InProcess, nullptr, nullptr);
    // A nested root isn't taken out of the outer one: the file under a/b counts in the size of "a"
    // and again in that of "a/b". Whoever adds up root sizes must allow for this overlap.
    EXPECT_EQ(sizes.at(home / "a"), allocatedBytes(home / "a/own") + allocatedBytes(home / "a/b/inner"));
    EXPECT_EQ(sizes.at(home / "a/b"), allocatedBytes(home / "a/b/inner"));
    EXPECT_EQ(sizes.at(home / "items/file.log"), allocatedBytes(home / "items/file.log"));
    EXPECT_EQ(sizes.at(home / "items/dated"), allocatedBytes(home / "items/dated/x"));
    EXPECT_EQ(sizes.at(home / "items/plain"), allocatedBytes(home / "items/plain/y"));
    EXPECT_EQ(dates.at(home / "items/dated"), old);
    // The file has a date although it wasn't in the dated set, while the folder items/plain has
    // none. A date for a folder must be asked for, as it was for items/dated.
    EXPECT_TRUE(dates.contains(home / "items/file.log"));
    EXPECT_FALSE(dates.contains(home / "items/plain"));
    // Each item as the measuring read it: its device, inode and mount, a file's bytes; roots are no
    // items.
    ASSERT_EQ(walked.size(), 3u);
    // The expected identity is built from a fresh lstat of the same path, so it matches only as
    // long as nothing touches the items between the measuring and this loop.
    for (const char* item : {"items/file.log", "items/dated", "items/plain"}) {
        const auto status = platform::lstatPath(home / item).value();
        EXPECT_EQ(walked.at(home / item).walkedAs, scan::walkedIdentityOf(status)) << item;
        EXPECT_EQ(walked.at(home / item).isDirectory, status.isDirectory()) << item;
    }
    EXPECT_EQ(walked.at(home / "items/file.log").bytes, allocatedBytes(home / "items/file.log"));
}

TEST(CodingAgentScannerTest, CancelledScanReturnsAnEmptyReportAndSaysSo) {
    TempDir home("scanner-cancel");
    home.writeFile(".agent/cache/x", "x");
    auto token = std::make_shared<scan::ScanCancellationToken>();
    // Cancelled before the scan begins, so the outcome doesn't depend on how far a running scan
    // would have come.
    token->cancel();
    std::vector<scan::ScanProgress> reports;
    const auto report = CodingAgentScanner::scan({simpleAgent("agent", {".agent"})}, testsupport::fixedEnvironment(home.path()),
                                                 token, [&](const scan::ScanProgress& p) { reports.push_back(p); });
    EXPECT_TRUE(report.agents().empty());
    EXPECT_TRUE(report.entries().empty());
    // Even a scan that did nothing reports once. That report is marked cancelled and not complete,
    // so a caller can tell it from a finished scan that found nothing.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].isCancelled());
    EXPECT_FALSE(reports[0].isComplete());

    // The same vector collects the second scan's reports, so the cancelled one must be cleared out
    // before counting.
    reports.clear();
    // A null token means the scan can't be cancelled. It ends with one complete report whose item
    // count equals the number of entries.
    const auto whole = CodingAgentScanner::scan({simpleAgent("agent", {".agent"})}, testsupport::fixedEnvironment(home.path()),
                                                nullptr, [&](const scan::ScanProgress& p) { reports.push_back(p); });
    EXPECT_EQ(whole.agents().size(), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].isComplete());
    EXPECT_EQ(reports[0].discoveredItems(), static_cast<std::int64_t>(whole.entries().size()));
}

// The worker gives the same report as the in-process measuring, and a missing worker falls back
// to it.
TEST(CodingAgentScannerTest, WorkerSizingMatchesInProcessSizing) {
    TempDir home("scanner-worker");
    home.writeFile(".agent/cache/blob", std::string(40000, 'c'));
    home.writeFile(".agent/logs/a.log", std::string(9000, 'l'));
    home.writeFile(".agent/nested/inner", std::string(7000, 'n'));
    // Hard links: one file under three names, counted once on both roads.
    std::filesystem::create_hard_link(home / ".agent/cache/blob", home / ".agent/nested/blob");
    std::filesystem::create_hard_link(home / ".agent/cache/blob", home / ".agent/blob");
    // The second root lies inside the first, so the files under .agent/nested can be reached from
    // both. The agent's total must still count them once.
    CodingAgent agent = simpleAgent("agent", {".agent", ".agent/nested"});
    agent.rules = {{CodingAgentRule::Regenerable{".agent/cache", CodingAgentEntry::Kind::Cache,
                                                 CodingAgentRule::Removal::Contents, CodingAgentRule::WhileRunning::Skip}},
                   {CodingAgentRule::Regenerable{".agent/logs", CodingAgentEntry::Kind::Log,
                                                 CodingAgentRule::Removal::Items, CodingAgentRule::WhileRunning::Skip}}};
    // Uses the real clock, so the files written a moment ago have an age near zero when the scan
    // plans the agent.
    auto environment = testsupport::fixedEnvironment(home.path(), std::chrono::system_clock::now());
    const auto inProcess = CodingAgentScanner::scan({agent}, environment, nullptr, nullptr);
    ASSERT_EQ(inProcess.agents().size(), 1u);
    // Traced: the 40000-byte blob has three names and adds its blocks once, the log adds its own,
    // and nested/inner adds its own once although two roots lead to it.
    EXPECT_EQ(inProcess.agents()[0].totalBytes(), allocatedBytes(home / ".agent/cache/blob") +
                                                      allocatedBytes(home / ".agent/logs/a.log") +
                                                      allocatedBytes(home / ".agent/nested/inner"));

    environment.sizing = CodingAgentEnvironment::Sizing::Worker;
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(home / "no-worker-here");
    // Compares whole reports rather than totals, so a fallback that found the right number of
    // bytes but lost an entry would fail too.
    EXPECT_EQ(CodingAgentScanner::scan({agent}, environment, nullptr, nullptr), inProcess);

    // The worker is located from the running test binary, two folders up and then worker/src. The
    // current folder doesn't matter, but moving either target in the build tree breaks this path,
    // and the test is then skipped.
    const auto worker = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../worker/src/sorvi-scanner-worker";
    if (!std::filesystem::exists(worker)) {
        // Cleared before the skip, because GTEST_SKIP returns from the test at once and the next
        // test would inherit the path that leads nowhere.
        workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
        GTEST_SKIP() << "the scanning worker is not built";
    }
    // canonical removes the ".." parts but throws when the file doesn't exist, so the existence
    // check above has to come first.
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::filesystem::canonical(worker).string());
    const auto measured = CodingAgentScanner::scan({agent}, environment, nullptr, nullptr);
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
    EXPECT_EQ(measured, inProcess);
}

// The scanning worker of this build, made the one the scanner starts; nothing when it is not built.
std::optional<std::string> useBuiltWorker() {
    const auto worker = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../worker/src/sorvi-scanner-worker";
    // Returns before the client is touched, so a missing worker leaves the current setting as it
    // is.
    if (!std::filesystem::exists(worker)) return std::nullopt;
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::filesystem::canonical(worker).string());
    // The returned path still contains the ".." parts, unlike the one given to the client. Callers
    // here at most test whether there is a value.
    return worker.string();
}

// A member the measuring read (a file by its status; a folder by its walk, in process or in the
// worker, the application's road), replaced after the measuring in each of the four ways before
// its identity is read: it keeps none (nothing is ever removed of it), while members left alone
// keep theirs.
TEST(CodingAgentScannerTest, AMemberReplacedAfterItsMeasuringKeepsNoIdentity) {
    using sorvi::testing::ReplacedAfterWalk;
    using Sizing = CodingAgentEnvironment::Sizing;
    struct Case {
        const char* what;
        std::string path;  // below the fixture
        bool dated;        // measured in process for its newest date
    };
    const std::vector<Case> members{{"a file", "home/agent/logs/run.log", false},
                                      {"a folder", "home/agent/cache/pack", false},
                                      {"a dated folder", "home/agent/sessions/s1", true}};
    const std::vector<std::string> untouched{"home/kept/notes.log", "home/kept/pack"};
    // Called here just to learn whether the worker exists. The call also selects that worker, so
    // the next line clears it again before the in-process round.
    const bool workerBuilt = useBuiltWorker().has_value();
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
    for (const Sizing sizing : {Sizing::InProcess, Sizing::Worker}) {
        // Without a worker that round is passed over and the test isn't marked as skipped, since
        // the in-process round still runs.
        if (sizing == Sizing::Worker && !workerBuilt) continue;
        for (const auto way : sorvi::testing::kEveryReplacement) {
            for (const Case& member : members) {
                SCOPED_TRACE(std::string(sizing == Sizing::Worker ? "worker: " : "in process: ") + member.what + ", " +
                             std::string(sorvi::testing::nameOf(way)));
                // A new tree for each combination, because the replacement changes it. With the
                // worker that makes 2 sizings, 4 ways and 3 members, so 24 runs, and 12 without
                // it.
                TempDir dir("scanner-replaced");
                dir.writeFile("home/agent/logs/run.log", std::string(3000, 'l'));
                dir.writeFile("home/agent/cache/pack/blob", std::string(40000, 'b'));
                dir.writeFile("home/agent/sessions/s1/turns.jsonl", std::string(9000, 's'));
                dir.writeFile("home/kept/notes.log", std::string(3000, 'k'));
                dir.writeFile("home/kept/pack/blob", std::string(40000, 'k'));
                // Set up before the measuring and applied after it. The "aside" path lies next to
                // home and is no item, so it doesn't enter the sizes.
                ReplacedAfterWalk replaced(dir / member.path, way, dir / "aside");
                std::vector<std::string> items{dir / member.path};
                for (const auto& path : untouched) items.push_back(dir / path);
                std::set<std::string> dated;
                // Puts the member on the date-reading road. It is then measured in process even in
                // the worker round, so both rounds cover that road.
                if (member.dated) dated.insert(dir / member.path);

                if (sizing == Sizing::Worker) (void)useBuiltWorker();
                // Must come before the measuring. With a later start, a change made between the
                // reading of a member and the start would count as older than the walk and pass
                // unnoticed.
                const scan::WalkStart start = scan::WalkStart::now();
                const FolderMeasure::Tables tables = CodingAgentScanner::measure({}, items, dated, sizing, nullptr, nullptr);
                workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
                replaced.apply();

                // The identity is read here, from the replaced path, while the tables still
                // describe the object that was measured. The mismatch must leave it empty.
                EXPECT_FALSE(FolderMeasure::member(dir / member.path, tables, start).identity());
                // The control group: if these lost their identities too, the empty one above would
                // prove nothing about the replacement.
                for (const auto& path : untouched) {
                    EXPECT_TRUE(FolderMeasure::member(dir / path, tables, start).identity()) << path;
                }
                EXPECT_TRUE(replaced.intact());
            }
        }
    }
}

// A member changed while the scan sizes it, after the measuring read it, in a way only its change
// time tells (a file written again in place, as long and with its times set back; a folder given
// another file): it keeps no identity, as the scan's walk start is taken before anything is
// measured. Members left alone keep theirs, on both roads.
TEST(CodingAgentScannerTest, AMemberChangedWhileTheScanSizesItKeepsNoIdentity) {
    using Sizing = CodingAgentEnvironment::Sizing;
    // Both rules remove contents, so the children of cache and logs become the report's members.
    // That is why single paths such as .agent/logs/run.log can be looked up below.
    CodingAgent agent = simpleAgent("agent", {".agent"});
    agent.rules = {{CodingAgentRule::Regenerable{".agent/cache", CodingAgentEntry::Kind::Cache,
                                                 CodingAgentRule::Removal::Contents, CodingAgentRule::WhileRunning::Skip}},
                   {CodingAgentRule::Regenerable{".agent/logs", CodingAgentEntry::Kind::Log,
                                                 CodingAgentRule::Removal::Contents, CodingAgentRule::WhileRunning::Skip}}};
    const Date written = daysBefore(std::chrono::system_clock::now(), 2);
    struct Change {
        const char* what;
        std::string member;  // below the home
        std::function<void(const TempDir&)> make;
    };
    // Both changes keep the sizes as measured: the log gets 3000 new bytes in place of 3000 old
    // ones, and late.bin is empty. A comparison of bytes alone would miss either.
    const std::vector<Change> changes{
        {"a file written again in place", ".agent/logs/run.log",
         [&](const TempDir& home) {
             // Opening for reading and writing without truncation keeps the same file and inode,
             // so the new bytes replace the old ones in place.
             std::fstream file(home / ".agent/logs/run.log", std::ios::in | std::ios::out | std::ios::binary);
             file << std::string(3000, 'w');
             // Closed before the time is set back. Bytes still in the stream's buffer would
             // otherwise be written later and renew the modification time.
             file.close();
             setModified(home / ".agent/logs/run.log", written);
         }},
        {"a folder given another file", ".agent/cache/pack",
         [](const TempDir& home) { home.writeFile(".agent/cache/pack/late.bin", ""); }},
    };
    const std::vector<std::string> untouched{".agent/logs/kept.log", ".agent/cache/kept"};
    const bool workerBuilt = useBuiltWorker().has_value();
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
    for (const Sizing sizing : {Sizing::InProcess, Sizing::Worker}) {
        if (sizing == Sizing::Worker && !workerBuilt) continue;
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(sizing == Sizing::Worker ? "worker: " : "in process: ") + change.what);
            TempDir home("scanner-changed-while-sizing");
            home.writeFile(".agent/logs/run.log", std::string(3000, 'l'));
            home.writeFile(".agent/logs/kept.log", std::string(3000, 'k'));
            home.writeFile(".agent/cache/pack/blob", std::string(40000, 'b'));
            home.writeFile(".agent/cache/kept/blob", std::string(40000, 'k'));
            // Both logs get the date that the change later restores, so the modification time of
            // run.log is the same before and after it.
            for (const char* file : {".agent/logs/run.log", ".agent/logs/kept.log"}) setModified(home / file, written);
            auto environment = testsupport::fixedEnvironment(home.path(), std::chrono::system_clock::now());
            environment.sizing = sizing;
            int sized = 0;
            // Wraps the real measuring and makes the change right after it, inside the running
            // scan. The tables are therefore filled from the old state, while identities are read
            // from the new one. The generic lambda passes on whatever arguments a Sizer takes.
            const CodingAgentScanner::Sizer sizer = [&](const auto&... arguments) {
                FolderMeasure::Tables tables = CodingAgentScanner::measure(arguments...);
                ++sized;
                change.make(home);
                return tables;
            };
            if (sizing == Sizing::Worker) (void)useBuiltWorker();
            const CodingAgentReport report = CodingAgentScanner::scan({agent}, environment, nullptr, nullptr, sizer);
            workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
            // The scan must size in a single call. A second call would read the member after it
            // had already been changed, and the case would no longer be the one described.
            EXPECT_EQ(sized, 1);

            // Maps each member path to its identity, where an empty optional means none. emplace
            // keeps the first value if a path turns up in several entries.
            std::map<std::string, std::optional<scan::ObjectIdentity>> identities;
            for (const CodingAgentEntry& entry : report.entries()) {
                for (const auto& member : entry.members()) identities.emplace(member.path(), member.identity());
            }
            // Checked first, so that a member absent from the report isn't mistaken for one
            // without an identity.
            ASSERT_TRUE(identities.contains(home / change.member));
            EXPECT_FALSE(identities.at(home / change.member)) << change.member;
            for (const std::string& kept : untouched) {
                ASSERT_TRUE(identities.contains(home / kept)) << kept;
                EXPECT_TRUE(identities.at(home / kept)) << kept;
            }
        }
    }
}

// A fixed environment over a Linux home with the XDG folders at their defaults.
CodingAgentEnvironment linuxEnvironment(const TempDir& home) {
    // The folders are spelled out instead of being read from the XDG variables, so settings of the
    // machine running the tests can't move them.
    platform::UserFolders folders{home.path(), home / ".local/share", home / ".cache", home / ".config"};
    auto environment = testsupport::fixedEnvironment(home.path(), std::chrono::system_clock::now());
    environment.layout = platform::HomeLayout::linuxDesktop(folders, "");
    return environment;
}

// Returns a copy of the catalogue's agent. An unknown id gives a default-built agent, not an
// error, so a mistyped id shows itself only in the expectations that follow.
CodingAgent catalogAgent(std::string_view id) {
    for (const auto& agent : CodingAgentCatalog::all()) {
        if (agent.id == id) return agent;
    }
    return {};
}

// A Linux home: application data that the catalogue names under "Library/Application Support"
// is found in the configuration folder, agent folders stay where they are.
TEST(CodingAgentScannerTest, FindsEditorStateInTheLinuxConfigurationFolder) {
    TempDir home("scanner-linux");
    // The workspace names a project folder under this home that is never created. Its state is the
    // one entry the report should hold.
    home.writeFile(".config/Code/User/workspaceStorage/abc/workspace.json",
                   R"({"folder": "file://)" + home.path() + R"(/projects/deleted"})");
    home.writeFile(".vscode/argv.json", "{}");
    const auto environment = linuxEnvironment(home);
    const auto report = CodingAgentScanner::scan({catalogAgent("vscode")}, environment, nullptr, nullptr);
    ASSERT_EQ(report.entries().size(), 1u);
    EXPECT_EQ(report.entries()[0].id(), "vscode.workspaces.16");
    EXPECT_EQ(report.entries()[0].members()[0].path(), home / ".config/Code/User/workspaceStorage/abc");
}

// Zed keeps its settings, its data (downloads, logs, database) and its cache in lower-case
// folders on Linux.
TEST(CodingAgentScannerTest, FindsZedInItsLinuxFolders) {
    TempDir home("scanner-zed");
    home.writeFile(".config/zed/settings.json", "{}");
    home.writeFile(".local/share/zed/node/node-v22/bin/node", "node");
    home.writeFile(".local/share/zed/logs/Zed.log", "log");
    home.writeFile(".cache/zed/cache.bin", "cache");
    const auto planned = CodingAgentScanner::plan(catalogAgent("zed"), linuxEnvironment(home), {}, {});
    ASSERT_TRUE(planned);
    // Compared as a set, so the order of the roots is free. The logs folder is listed as a root of
    // its own although it lies inside .local/share/zed.
    const std::set<std::string> roots(planned->roots.begin(), planned->roots.end());
    EXPECT_EQ(roots, (std::set<std::string>{home / ".config/zed", home / ".local/share/zed", home / ".cache/zed",
                                            home / ".local/share/zed/logs"}));
    // The plan keeps its candidates in several lists, so they are joined before the search.
    std::vector<std::string> candidates;
    for (const auto& list : planned->candidates) candidates.insert(candidates.end(), list.paths.begin(), list.paths.end());
    for (const std::string& folder : {home / ".cache/zed", home / ".local/share/zed/node", home / ".local/share/zed/logs"}) {
        // Accepts the folder itself or anything below it. The added slash keeps a sibling such as
        // "node-old" from passing for "node".
        EXPECT_TRUE(std::any_of(candidates.begin(), candidates.end(),
                                [&](const std::string& path) { return path == folder || path.starts_with(folder + "/"); }))
            << folder << " in " << ::testing::PrintToString(candidates);
    }
}

}  // namespace
}  // namespace sorvi::codingagents
