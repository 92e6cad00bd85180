#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/LocalOptimizeExecutor.h"
#include "core/app-previews/LocalOptimizePreview.h"
#include "core/app-previews/OptimizePreviewCatalog.h"
#include "core/app-previews/OptimizeWhitelistStore.h"
#include "core/app-previews/tests/BuiltWorker.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SizeText.h"
#include "platform/CommandRunner.h"
#include "platform/TreeWalker.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/FakeCommandRunner.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::TempDir;

// Swaps the process-wide language sources for fixed ones and puts the previous ones back on
// destruction, so a failed ASSERT that leaves the test early still restores them. Scopes must end
// in reverse order of creation, because each restores what it found.
class LanguageScope {
public:
    // The member initializer reads the current sources before the body replaces them; reading them
    // in the body after the call would save the fixed ones and lose the originals.
    LanguageScope(scan::AppLanguagePreference preference, std::vector<std::string> system)
        : m_saved(scan::AppLocalization::standardSources()) {
        scan::AppLocalization::setStandardSources(
            {[preference] { return preference; }, [system = std::move(system)] { return system; }});
    }
    ~LanguageScope() { scan::AppLocalization::setStandardSources(m_saved); }

private:
    scan::LanguageSources m_saved;
};

// Keeps the order of the entries, so comparing the returned list checks both which steps are
// present and their sequence.
std::vector<std::string> ids(const std::vector<OptimizePreviewEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
}

// A stand-in for a system command: appends its name to a log and exits with `status`.
std::string standInScript(const TempDir& dir, const std::string& name, int status, const std::string& extra = {}) {
    const std::string path = dir / ("bin/" + name);
    // The log line is written before the extra commands, so a step that is ended while sleeping
    // still shows up as started. The extra text must end with a newline, or the following echo
    // would become part of its last command. The output on both streams is there to show that a
    // chatty command does not disturb the result.
    dir.writeFile("bin/" + name, "#!/bin/sh\necho " + name + " >> '" + (dir / "log") + "'\n" + extra +
                                     "echo noise; echo noise >&2\nexit " + std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(OptimizePreviewTest, TextsFollowThePreferenceOverTheSystemLanguage) {
    TempDir dir;
    const OptimizeSystemFacts facts{dir / "thumbnails", true};
    {
        // The system list says Chinese while the preference says English, so English texts below
        // prove that the preference wins.
        const LanguageScope english(scan::AppLanguagePreference::English, {"zh-Hans"});
        const auto report = LocalOptimizePreview::snapshot(facts, OptimizeSizingRoad::InProcessOnly);
        // An ASSERT, because the checks that follow index three entries and would read past the
        // end of a shorter list.
        ASSERT_EQ(ids(report.entries), (std::vector<std::string>{"system_maintenance", "cache_refresh", "dock_refresh"}));
        EXPECT_EQ(report.entries[0].name, "DNS Cache Refresh");
        EXPECT_EQ(report.entries[0].detail, "Runs resolvectl flush-caches.");
        EXPECT_TRUE(report.entries[0].safe);
        EXPECT_EQ(report.entries[1].description,
                  "Reset the thumbnail cache; useful when previews show wrong or stale content.");
        EXPECT_EQ(report.entries[1].detail, "Thumbnail cache: 0 KB") << "a missing cache is empty";
        EXPECT_TRUE(report.entries[1].safe);
        EXPECT_FALSE(report.entries[2].safe) << "this system has no Dock";
        EXPECT_EQ(report.entries[2].detail, "Not available on this system.");
    }
    // With the preference set to System the choice falls through to the system list, which now
    // yields Chinese. The English scope has already ended with its block, so the two do not
    // overlap.
    const LanguageScope chinese(scan::AppLanguagePreference::System, {"zh-CN"});
    // The folder did not exist for the first snapshot, which therefore reported 0 KB. The size
    // expected now is the space allocated on disk, not the length: with 4 KiB blocks, 20,000 bytes
    // fill five blocks, or 20,480 bytes.
    dir.writeFile("thumbnails/normal/a.png", std::string(20'000, 'p'));
    const auto report = LocalOptimizePreview::snapshot(OptimizeSystemFacts{dir / "thumbnails", false},
                                                       OptimizeSizingRoad::InProcessOnly);
    EXPECT_EQ(report.entries[0].name, "DNS 缓存刷新");
    EXPECT_FALSE(report.entries[0].safe) << "no resolver service to flush";
    EXPECT_EQ(report.entries[1].detail,
              "缩略图缓存：" + scan::SizeText::bytes(sorvi::testing::allocatedBytes(dir / "thumbnails/normal/a.png")));
}

TEST(OptimizePreviewTest, WorkerAndInProcessSizingAgree) {
    const auto worker = testing::builtWorker();
    if (!worker) GTEST_SKIP() << "the scanning worker is not built beside this test";
    TempDir dir;
    dir.writeFile("thumbnails/normal/a.png", std::string(20'000, 'a'));
    dir.writeFile("thumbnails/large/b.png", std::string(70'000, 'b'));
    // The second folder is never created; it must add nothing to the sum on either road rather
    // than make the sizing fail.
    const std::vector<std::string> folders = {dir / "thumbnails", dir / "missing"};
    // This override outlives the call, so it is in place for both the direct summaries and the
    // folder sum, and is cleared before the in-process sizing.
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(*worker);
    const auto summaries = workerclient::NativeWorkerSnapshotBridge::directorySummaries(
        folders, std::numeric_limits<std::int64_t>::max(), workerclient::currentEnvironment());
    const auto viaWorker = LocalOptimizePreview::folderBytes(folders, OptimizeSizingRoad::PreferWorker);
    // Cleared ahead of the ASSERT below, which would return from the test on failure and leave the
    // override set for later tests.
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
    ASSERT_TRUE(summaries) << "the worker accepts the unlimited item count";
    const auto inProcess = LocalOptimizePreview::folderBytes(folders, OptimizeSizingRoad::InProcessOnly);
    EXPECT_EQ(inProcess, sorvi::testing::allocatedBytes(dir / "thumbnails/normal/a.png") +
                             sorvi::testing::allocatedBytes(dir / "thumbnails/large/b.png"));
    // The worker's sum must equal its own summary of the one existing folder, which shows that the
    // missing folder counted for nothing.
    EXPECT_EQ(static_cast<std::uint64_t>(viaWorker), summaries->at(dir / "thumbnails").bytes);
    // The in-process figure is exactly the two files' allocated bytes, but the worker may report
    // more, so this is a lower bound and not an equality.
    EXPECT_GE(viaWorker, inProcess);
}

TEST(OptimizePreviewTest, CatalogueEntriesForUnknownIds) {
    const LanguageScope english(scan::AppLanguagePreference::English, {"en"});
    // An id outside the catalogue is not an error: the id itself serves as the name and the
    // description stays empty.
    const auto bare = OptimizePreviewCatalog::entry("custom_step");
    EXPECT_EQ(bare.name, "custom_step");
    EXPECT_EQ(bare.description, "");
    // For an unknown id the caller's name, description and flag are taken as given. For a
    // catalogue id the passed name loses to the catalogue's own, as the "ignored" case below
    // shows.
    const auto named = OptimizePreviewCatalog::entry("custom_step", "Named", "Text", false);
    EXPECT_EQ(named, (OptimizePreviewEntry{"custom_step", "Named", "Text", false, std::nullopt}));
    EXPECT_EQ(OptimizePreviewCatalog::entry("dock_refresh", "ignored").name, "Restart Desktop Panel");
    EXPECT_EQ(OptimizeWhitelistOption{"dock_refresh"}.detail(),
              "Skipped during optimization: Relaunch the desktop panel; useful when icons or badges look wrong.");
    EXPECT_EQ(OptimizeWhitelistOption{"other"}.title(), "other");
    EXPECT_EQ(OptimizeWhitelistOption{"other"}.detail(), "Skip this optimization step.");
}

TEST(OptimizeWhitelistStoreTest, ParsesEveryLineBreakCommentsAndUnknownKeys) {
    // The first part holds keys the catalogue knows, the second keeps the unknown ones in the
    // order they appear in the text.
    const OptimizeWhitelistState expected{{"dock_refresh", "cache_refresh"}, {"my_key", "other"}};
    for (const std::string& text : {
             // The four texts must give the same state. They use plain newlines; CRLF with
             // comments, blank lines, padding and a repeated my_key that is kept once; carriage
             // return, vertical tab and form feed; and the UTF-8 forms of U+0085, U+2028 and
             // U+2029. The literal after \x85 is split because a hex escape swallows all hex
             // digits that follow, and "cac" of cache_refresh would be read as part of it.
             std::string("dock_refresh\ncache_refresh\nmy_key\nother\n"),
             std::string("# header\r\n\r\n  dock_refresh  \r\n\tcache_refresh\r\n# note\r\nmy_key\r\nother\r\nmy_key\r\n"),
             std::string("dock_refresh\rcache_refresh\vmy_key\fother"),
             std::string("dock_refresh\xC2\x85" "cache_refresh\xE2\x80\xA8my_key\xE2\x80\xA9other"),
         }) {
        EXPECT_EQ(OptimizeWhitelistStore::parse(text), expected) << text;
    }
}

TEST(OptimizeWhitelistStoreTest, ReadsLegacyListsUntilTheFirstSave) {
    TempDir config;
    // With no list at all, loading succeeds with an empty state; a missing file is not a failure.
    auto empty = OptimizeWhitelistStore::load(config.path());
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, OptimizeWhitelistState{});

    config.writeFile("quarn/whitelist_checks", "dock_refresh\nsome_check\n");
    auto legacy = OptimizeWhitelistStore::load(config.path());
    ASSERT_TRUE(legacy);
    EXPECT_EQ(*legacy, (OptimizeWhitelistState{{"dock_refresh"}, {"some_check"}}));
    // Both older lists now exist, and this one replaces whitelist_checks instead of being merged
    // with it: dock_refresh is gone from the loaded keys.
    config.writeFile("quarn/whitelist_optimize", "cache_refresh\n");
    EXPECT_EQ(OptimizeWhitelistStore::load(config.path())->selectedKeys, std::set<std::string>{"cache_refresh"});

    // Saves the state read from whitelist_checks, which differs from the cache_refresh still
    // standing in quarn/whitelist_optimize. The load after it can therefore tell which file was
    // read.
    ASSERT_TRUE(OptimizeWhitelistStore::save(*legacy, config.path()));
    EXPECT_EQ(sorvi::testing::readFileText(config / "sorvi/whitelist_optimize"), std::string(OptimizeWhitelistStore::header) +
                                                                  "\n\ndock_refresh\nsome_check\n");
    EXPECT_EQ(*OptimizeWhitelistStore::load(config.path()), *legacy) << "only our own list is read now";
    EXPECT_EQ(sorvi::testing::readFileText(config / "quarn/whitelist_checks"), "dock_refresh\nsome_check\n") << "never touched";

    TempDir linked;
    linked.makeDir("real-config");
    linked.makeSymlink(linked / "real-config", "config");
    // Saves through the link and loads through the real folder, so the list must have landed
    // behind the link rather than beside it.
    ASSERT_TRUE(OptimizeWhitelistStore::save(*legacy, linked / "config")) << "a configuration folder reached by a link";
    EXPECT_EQ(*OptimizeWhitelistStore::load(linked / "real-config"), *legacy);
}

TEST(OptimizeWhitelistStoreTest, RendersCatalogueOrderOnceEach) {
    // An empty state still renders the header, but without the blank line that separates it from
    // keys.
    EXPECT_EQ(OptimizeWhitelistStore::render({}), std::string(OptimizeWhitelistStore::header) + "\n");
    // Covers ordering and duplicates together. The selected keys come out in catalogue order, so
    // system_maintenance precedes dock_refresh, and not_a_step is dropped because the catalogue
    // lacks it. Of the unknown keys, the second x and the already rendered dock_refresh are left
    // out, which leaves x and y.
    const OptimizeWhitelistState state{{"dock_refresh", "system_maintenance", "not_a_step"},
                                       {"x", "dock_refresh", "x", "y"}};
    EXPECT_EQ(OptimizeWhitelistStore::render(state),
              std::string(OptimizeWhitelistStore::header) + "\n\nsystem_maintenance\ndock_refresh\nx\ny\n");
}

TEST(OptimizeWhitelistStoreTest, UnreadableOrUnwritableListsAreErrors) {
    TempDir config;
    // The bytes FF and FE can never occur in UTF-8. The whole load fails, although the first line
    // by itself is a valid key, so a damaged list is not mistaken for a shorter one.
    config.writeFile("sorvi/whitelist_optimize", "dock_refresh\n\xff\xfe\n");
    EXPECT_FALSE(OptimizeWhitelistStore::load(config.path()));

    TempDir blocked;
    // A plain file occupies the name of the folder the list belongs in. Saving must report failure
    // and leave that file's content as it was.
    blocked.writeFile("sorvi", "a file where the folder should be");
    EXPECT_FALSE(OptimizeWhitelistStore::save({{"dock_refresh"}, {}}, blocked.path()));
    EXPECT_EQ(sorvi::testing::readFileText(blocked / "sorvi"), "a file where the folder should be");
}

TEST(LocalOptimizeExecutorTest, RunsStandInsInOrderAndSkipsWhatTheSafeguardListNames) {
    TempDir dir;
    dir.writeFile("config/sorvi/whitelist_optimize", "# mine\ncache_refresh\n");
    const auto safeguard = OptimizeWhitelistStore::load(dir / "config");
    ASSERT_TRUE(safeguard);
    // Gives the steps commands that differ in outcome: dock exits with 1, and slow sleeps for 30
    // seconds against a limit of 3. The unsafe step has a working command on purpose, so its
    // absence from the log is due to the entry's flag and not to a missing command.
    OptimizeCommandTable table = {
        {"system_maintenance", OptimizeCommand{{standInScript(dir, "flush", 0), "-flushcache"}}},
        {"cache_refresh", OptimizeCommand{{standInScript(dir, "thumbs", 0)}}},
        {"dock_refresh", OptimizeCommand{{standInScript(dir, "dock", 1)}}},
        {"slow_step", OptimizeCommand{{standInScript(dir, "slow", 0, "sleep 30\n")}}},
        {"unsafe_step", OptimizeCommand{{standInScript(dir, "unsafe", 0)}}},
    };
    platform::LinuxCommandRunner runner;
    // Each stand-in has ample time to start and write its line even on a busy machine; only the
    // slow one, still sleeping, is ended by the limit.
    const LocalOptimizeExecutor executor(table, runner, std::chrono::seconds(3));
    OptimizePreviewReport report;
    for (const auto& item : OptimizePreviewCatalog::items()) report.entries.push_back(item.localizedEntry());
    report.entries.push_back(OptimizePreviewCatalog::entry("slow_step"));
    report.entries.push_back(OptimizePreviewCatalog::entry("unsafe_step", std::nullopt, std::nullopt, false));
    // This id has no row in the table, so it ends up as unavailable rather than failed.
    report.entries.push_back(OptimizePreviewCatalog::entry("no_command"));
    // Both named in the skip set and flagged as not safe. It must be listed as skipped, which
    // fixes the precedence: the skip set is consulted before the flag.
    OptimizePreviewEntry skippedUnsafe = OptimizePreviewCatalog::entry("skipped_unsafe", std::nullopt, std::nullopt, false);
    report.entries.push_back(skippedUnsafe);
    auto skipped = safeguard->selectedKeys;
    skipped.insert("skipped_unsafe");

    // The report's order decides the run order: the three catalogue steps first, then the appended
    // ones. Of the seven entries, one completes, two are skipped, two fail and two are
    // unavailable, so none is lost or listed twice.
    const auto result = executor.run(report, skipped);
    EXPECT_EQ(ids(result.completed), std::vector<std::string>{"system_maintenance"});
    EXPECT_EQ(ids(result.skipped), (std::vector<std::string>{"cache_refresh", "skipped_unsafe"}));
    // Only steps that ran count as failed; a step this system cannot run is not a failure.
    EXPECT_EQ(ids(result.failed), (std::vector<std::string>{"dock_refresh", "slow_step"}));
    EXPECT_EQ(ids(result.unavailable), (std::vector<std::string>{"unsafe_step", "no_command"}));
    EXPECT_EQ(sorvi::testing::readFileText(dir / "log"), "flush\ndock\nslow\n") << "in order; skipped and unsafe steps never start";

    // An empty report is valid input and gives a result equal to a default one, with nothing in
    // its lists.
    EXPECT_EQ(executor.run({}, {}), LocalOptimizeResult{});
}

TEST(LocalOptimizeExecutorTest, LinuxTableNeverStartsKillallAndResetsTheThumbnailCacheInPlace) {
    TempDir dir;
    dir.writeFile("thumbnails/normal/a.png", "png");
    dir.writeFile("thumbnails/large/b.png", "png");
    dir.writeFile("outside/keep.png", "keep");
    // The link points out of the cache at a folder with a file in it. A reset that followed links
    // would delete keep.png, which is checked at the end.
    dir.makeSymlink(dir / "outside", "thumbnails/link");
    const OptimizeSystemFacts facts{dir / "thumbnails", true};
    const auto table = LocalOptimizeExecutor::linuxCommandTable(facts);
    EXPECT_EQ(table.count("dock_refresh"), 0u);

    // The fake answers for resolvectl, so the host's resolver is left alone and the recorded calls
    // show exactly what would have been started.
    platform::testing::FakeCommandRunner runner;
    platform::CommandOutcome ok;
    ok.exitCode = 0;
    runner.respond("/usr/bin/resolvectl", {"flush-caches"}, ok);
    OptimizePreviewReport report;
    // Even a report that claims every step is safe cannot start a Dock restart here.
    for (const auto& item : OptimizePreviewCatalog::items()) report.entries.push_back(item.localizedEntry());
    const auto result = LocalOptimizeExecutor(table, runner).run(report, {});
    EXPECT_EQ(ids(result.completed), (std::vector<std::string>{"system_maintenance", "cache_refresh"}));
    EXPECT_TRUE(result.failed.empty());
    ASSERT_EQ(ids(result.unavailable), std::vector<std::string>{"dock_refresh"});
    // The entry in the result carries the unavailable text as its detail, in place of whatever the
    // report's entry said.
    EXPECT_EQ(result.unavailable[0].detail, OptimizePreviewCatalog::unavailableDetail());
    // Two steps completed but one call was recorded: the thumbnail reset works on the files
    // directly and starts no program.
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].program, "/usr/bin/resolvectl");
    EXPECT_FALSE(runner.calls()[0].standardInput.has_value()) << "standard input is /dev/null";
    for (const auto& call : runner.calls()) EXPECT_EQ(call.program.find("killall"), std::string::npos);

    // Listing has to succeed and come back empty, so the cache folder itself survives the reset
    // and just its contents go.
    const auto left = platform::listDirectoryNames(dir / "thumbnails");
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->empty());
    EXPECT_EQ(sorvi::testing::readFileText(dir / "outside/keep.png"), "keep") << "a link inside the cache is removed, not followed";

    // Without a running resolver service the table has no row for the DNS step, which is how the
    // executor comes to treat it as unavailable.
    const auto noResolver = LocalOptimizeExecutor::linuxCommandTable(OptimizeSystemFacts{dir / "thumbnails", false});
    EXPECT_EQ(noResolver.count("system_maintenance"), 0u);
}

// A thumbnail cache with one subfolder that is not the user's to change (left by a run under
// sudo): everything else goes, and the step is told as done in part with what went, what
// stayed and why, on which entry. Run as another user than root, who may change anything.
TEST(LocalOptimizeExecutorTest, AResetThatCannotRemoveEverythingIsPartialWithItsCause) {
    const LanguageScope english(scan::AppLanguagePreference::English, {"en"});
    TempDir dir;
    dir.writeFile("thumbnails/normal/a.png", "png");
    dir.writeFile("thumbnails/normal/b.png", "png");
    dir.writeFile("thumbnails/x.png", "png");
    dir.writeFile("thumbnails/large/c.png", "png");
    const std::string large = dir / "thumbnails/large";
    // The child may run as another user and must be able to pass through the temporary folder to
    // reach the cache inside it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    if (::geteuid() == 0) {
        // The cache is the unprivileged user's, its "large" folder stays root's.
        const auto uid = static_cast<uid_t>(sorvi::testing::kUnprivilegedUser);
        // The "large" folder and its c.png are left out of this list so that they keep root as
        // owner. The parent folders come before their contents, but the order does not matter
        // here.
        for (const char* path : {"thumbnails", "thumbnails/normal", "thumbnails/normal/a.png", "thumbnails/normal/b.png",
                                 "thumbnails/x.png"}) {
            ASSERT_EQ(::lchown((dir / path).c_str(), uid, uid), 0) << path;
        }
    }
    // Removing a file needs write permission on its folder, not on the file, so taking it from
    // "large" is what keeps c.png in place. This also makes the case work when the test does not
    // run as root and owns the folder itself. The mode is put back once the child is done, ahead
    // of the possible skip, so the folder can be cleaned up.
    ASSERT_EQ(::chmod(large.c_str(), 0555), 0);
    OptimizePreviewReport report;
    report.entries.push_back(OptimizePreviewCatalog::entry("cache_refresh"));
    const std::string name = report.entries[0].name;
    const auto table = LocalOptimizeExecutor::linuxCommandTable(OptimizeSystemFacts{dir / "thumbnails", false});
    // The child hands its findings back as text and the parent compares them, so the loss of
    // privileges does not reach the test process or later tests.
    const sorvi::testing::ChildOutcome child = sorvi::testing::runInChild([&]() -> std::string {
        // A non-empty string says why the user could not be changed. It is returned as the child's
        // whole answer, and the parent turns it into a skip if it starts with "SKIP:".
        if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        platform::testing::FakeCommandRunner runner;
        const auto result = LocalOptimizeExecutor(table, runner).run(report, {});
        std::string text = "completed " + std::to_string(result.completed.size()) + ", partial " +
                           std::to_string(result.partial.size()) + ", failed " + std::to_string(result.failed.size());
        // The lookup gives a null pointer when the step has no shortfall; the second line of text
        // is then missing and the comparison below fails visibly.
        if (const auto* shortfall = result.shortfallOf("cache_refresh")) {
            text += "\n" + std::to_string(shortfall->removed) + " went, " + std::to_string(shortfall->stayed) +
                    " stayed, " + shortfall->subject + ": " + shortfall->cause;
        }
        return text + "\n" + optimizeResultLine(result, false) + "\n" + optimizeResultLine(result, true);
    });
    ::chmod(large.c_str(), 0755);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test;
    // the 5 characters cut off are "SKIP:".
    if (child.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << child.text.substr(5);
    EXPECT_TRUE(child.exited);
    // Four went: a.png, b.png, x.png and the emptied "normal" folder. One stayed: c.png, while the
    // "large" folder that had to remain with it is not counted. The Chinese line translates the
    // sentence and the cause, but the step name keeps the language the entry was made in.
    EXPECT_EQ(child.text, "completed 0, partial 1, failed 0\n"
                          "4 went, 1 stayed, large/c.png: Permission denied\n"
                          "Completed 0, " + name + " partly done: removed 4 items, 1 item could not be removed "
                          "(large/c.png: Permission denied).\n"
                          "已完成 0 项，" + name + " 只完成了一部分：已删除 4 项，1 项没能删除（large/c.png：没有权限）。");
    EXPECT_EQ(sorvi::testing::sortedNames(dir / "thumbnails"), std::vector<std::string>{"large"});
    EXPECT_EQ(sorvi::testing::readFileText(large + "/c.png"), "png");
}

// A reset that removes nothing, and a program that fails, are told with their cause.
TEST(LocalOptimizeExecutorTest, AFailedStepCarriesItsCause) {
    const LanguageScope english(scan::AppLanguagePreference::English, {"en"});
    TempDir dir;
    // A plain file at the cache path makes the reset fail before it removes anything, so the step
    // counts as failed and not as partial.
    dir.writeFile("thumbnails", "a file where the cache folder should be");
    OptimizeSystemFacts facts{dir / "thumbnails", true};
    facts.resolverControlProgram = "/usr/bin/resolvectl";
    platform::testing::FakeCommandRunner runner;
    platform::CommandOutcome exited;
    exited.exitCode = 3;
    runner.respond("/usr/bin/resolvectl", {"flush-caches"}, exited);
    OptimizePreviewReport report;
    report.entries.push_back(OptimizePreviewCatalog::entry("system_maintenance"));
    report.entries.push_back(OptimizePreviewCatalog::entry("cache_refresh"));
    // The first step fails through the program's exit status, the second through the file system.
    // The run goes on after the first failure, since both are listed.
    const auto result = LocalOptimizeExecutor(LocalOptimizeExecutor::linuxCommandTable(facts), runner).run(report, {});
    EXPECT_EQ(ids(result.failed), (std::vector<std::string>{"system_maintenance", "cache_refresh"}));
    EXPECT_TRUE(result.partial.empty());
    const std::string dns = report.entries[0].name;
    const std::string thumbnails = report.entries[1].name;
    // The cause names a program by its last path component, resolvectl, but names the cache by its
    // full path. The exit status is the 3 set up above.
    EXPECT_EQ(optimizeResultLine(result, false),
              "Completed 0, " + dns + " did not succeed (resolvectl: exited with status 3), " + thumbnails +
                  " did not succeed (" + (dir / "thumbnails") + ": Not a directory).");
    EXPECT_EQ(optimizeResultLine(result, true),
              "已完成 0 项，" + dns + " 没有成功（resolvectl：退出状态为 3），" + thumbnails + " 没有成功（" +
                  (dir / "thumbnails") + "：不是文件夹）。");
    EXPECT_EQ(sorvi::testing::readFileText(dir / "thumbnails"), "a file where the cache folder should be");
}

TEST(LocalOptimizeExecutorTest, TheResultLineNamesOnlyStepsThatRanAndFailed) {
    const LanguageScope english(scan::AppLanguagePreference::English, {"en"});
    const auto entry = [](const char* id) { return OptimizePreviewCatalog::entry(id); };
    // On a default desktop: the thumbnail reset ran, the DNS flush and the Dock have no counterpart.
    LocalOptimizeResult result;
    result.completed = {entry("cache_refresh")};
    // Unavailable steps leave no trace in the line: two are listed here, yet the text is just
    // "Completed 1."
    result.unavailable = {entry("system_maintenance"), entry("dock_refresh")};
    EXPECT_EQ(optimizeResultLine(result, false), "Completed 1.");
    EXPECT_EQ(optimizeResultLine(result, true), "已完成 1 项。");

    result.skipped = {entry("x")};
    // These failures are set by hand and have no recorded cause, so the line gives bare names
    // without brackets. The unknown slow_step appears under its id. The same result also has
    // cache_refresh as completed, which shows that the line is formed from the lists as they
    // stand.
    result.failed = {entry("cache_refresh"), entry("slow_step")};
    EXPECT_EQ(optimizeResultLine(result, false),
              "Completed 1, skipped 1 safeguarded, Thumbnail Cache Reset, slow_step did not succeed.");
    EXPECT_EQ(optimizeResultLine(result, true),
              "已完成 1 项，按保护项跳过 1 项，Thumbnail Cache Reset、slow_step 没有成功。");
    EXPECT_EQ(optimizeResultLine({}, false), "Completed 0.");
}

TEST(OptimizeSystemFactsTest, OnlyAnAbsoluteTestingStandInReplacesTheResolver) {
    OptimizeSystemFacts facts;
    facts.thumbnailCache = "/cache/thumbnails";
    // Builds fresh settings for one value and applies them; an empty optional leaves the key
    // unset. The facts come back as a new value, so the shared ones stay unchanged between cases.
    const auto with = [&](std::optional<std::string> program) {
        platform::testing::FakeSettingsStore settings;
        if (program) {
            // An EXPECT is required here: ASSERT macros return without a value, which does not
            // compile in a lambda that returns the facts.
            EXPECT_TRUE(settings.setValue(OptimizeSystemFacts::testingResolverControlProgramKey, *program));
        }
        return facts.withTestingSettings(settings);
    };
    // Unset, empty and relative values are all ignored. The bare name "resolvectl" is the telling
    // case: it is not looked up, and the default absolute path stays.
    for (const auto& ignored : {std::optional<std::string>(), std::optional<std::string>(""),
                                std::optional<std::string>("resolvectl")}) {
        const auto same = with(ignored);
        EXPECT_FALSE(same.dnsCacheServiceRunning);
        EXPECT_EQ(same.resolverControlProgram, "/usr/bin/resolvectl");
    }
    // An absolute path replaces the program and also marks the DNS service as running, though the
    // original facts said otherwise. Without that second change the table would have no row for
    // the step and the lookup below would throw.
    const auto standIn = with("/tmp/fixture/resolvectl");
    EXPECT_TRUE(standIn.dnsCacheServiceRunning);
    EXPECT_EQ(standIn.resolverControlProgram, "/tmp/fixture/resolvectl");
    EXPECT_EQ(standIn.thumbnailCache, "/cache/thumbnails");
    EXPECT_EQ(LocalOptimizeExecutor::linuxCommandTable(standIn).at(std::string(OptimizePreviewCatalog::dnsStepID)),
              OptimizeAction(OptimizeCommand{{"/tmp/fixture/resolvectl", "flush-caches"}}));
}

}  // namespace
}  // namespace sorvi::apppreviews
