/*
 * Runs LocalCleanPreview over a made-up home folder in a temporary directory and compares the
 * report's rows, sizes, notes and totals with figures measured on that same folder. A snapshot
 * takes its figures either from a worker callback or from a walk in the process, and the tests
 * steer between the two with preferNativeScanner and a fake worker. Reports can be kept in a cache
 * shared by the whole process, so tests that could meet an older report clear it first. Later
 * tests cover cancellation, process names, the location list and folders replaced between
 * measuring and reading their identity. Where the real worker is built, its figures are held
 * against the walk's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/previews/LocalCleanPreview.h"
#include "core/previews/SmartCleanRunningApps.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/SizeText.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/previews/tests/SmartCleanFixture.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/FakeCommandRunner.h"
#include "platform/testing/FakeProcessTable.h"
#include "platform/testing/ReplacedAfterWalk.h"

namespace sorvi::previews {
namespace {

using testfixture::allocatedBelow;
using Status = CleanPreviewEntryStatus;

class LocalCleanPreviewTest : public ::testing::Test {
protected:
    // Language and cache are process-wide state. English is pinned because the tests compare whole
    // sentences, and the cache is emptied so that no report from an earlier test can answer a
    // snapshot here.
    void SetUp() override {
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
        LocalCleanPreview::invalidateCache();
    }
    void TearDown() override { LocalCleanPreview::invalidateCache(); }

    // Baseline for the tests: walk in the process, with the running applications given explicitly
    // so that whatever runs on the test machine has no influence. Tests that need the worker or
    // the cache switch preferNativeScanner on afterwards.
    LocalCleanPreview::Options options(RunningProcessNames running = {}) const {
        LocalCleanPreview::Options o;
        o.home = fixture.home;
        o.layout = platform::HomeLayout::macOS(fixture.home);
        o.preferNativeScanner = false;
        o.runningApps = std::move(running);
        o.freedesktopTrash = fixture.freedesktopTrash();
        return o;
    }

    // Indexes rows by their path text. Two rows with the same path would collapse into the later
    // one, so tests that care about the number of rows compare entries() instead.
    static std::map<std::string, const CleanPreviewEntry*> byPath(const CleanPreviewReport& report) {
        std::map<std::string, const CleanPreviewEntry*> rows;
        for (const auto& entry : report.entries()) rows[entry.path()] = &entry;
        return rows;
    }
    // The rows point into the report, so it must outlive them.
    static void byPath(const CleanPreviewReport&&) = delete;

    // Must stay declared before the fixture: members are built in this order and the fixture's
    // constructor uses the directory. Destruction runs in reverse, so the directory goes last.
    testing::TempDir dir{"sorvi-smartclean"};
    testfixture::FixtureHome fixture{dir, false};
};

TEST_F(LocalCleanPreviewTest, FixtureHomeGivesTheExpectedRowsAndSizes) {
    const CleanPreviewReport report = LocalCleanPreview::snapshot(options());
    const auto rows = byPath(report);
    const auto at = [&](const std::string& relative) { return fixture.at(relative); };

    // The cache folder leaves out the locations of their own below it.
    const auto* caches = rows.at(at("Library/Caches"));
    // These three have rows of their own, so their bytes must be subtracted here. Otherwise the
    // same files would be counted once in the parent row and again in the child row.
    const std::vector<std::string> cacheChildren{at("Library/Caches/Google/Chrome"), at("Library/Caches/Yarn"),
                                                 at("Library/Caches/com.apple.Safari")};
    EXPECT_EQ(caches->allocatedBytes(), allocatedBelow(at("Library/Caches"), cacheChildren));
    std::vector<std::string> nested;
    // Derives the expected exclusions from the location list itself, so a newly added location
    // below the cache folder is picked up without editing this test. The trailing slash in the
    // prefix keeps the cache folder from listing itself.
    for (const auto& location : LocalCleanPreview::traversalLocations(platform::HomeLayout::macOS(fixture.home), {})) {
        if (location.starts_with(at("Library/Caches/"))) nested.push_back(location);
    }
    // The folders the default protection list keeps are measured apart too, never counted.
    for (const char* kept : {"Library/Caches/com.apple.finder", "Library/Caches/com.nssurge.surge-mac",
                             "Library/Caches/org.R-project.R/R/renv", "Library/Caches/tealdeer/tldr-pages"}) {
        nested.push_back(fixture.home + "/" + kept);
    }
    // The comparison is between ordered lists, so the report has to give its excluded paths in
    // ascending order, not just the right set.
    std::sort(nested.begin(), nested.end());
    EXPECT_EQ(caches->excludedDescendantPaths(), nested);
    EXPECT_EQ(caches->section(), "User essentials");
    EXPECT_EQ(caches->status(), Status::Cleanable);
    EXPECT_EQ(rows.at(at("Library/Caches/Yarn"))->allocatedBytes(), allocatedBelow(at("Library/Caches/Yarn")));
    EXPECT_EQ(rows.at(at("Library/Caches/Yarn"))->section(), "Developer tools");

    // DerivedData and its nested module cache are both rows; each counts its own part.
    const std::string derived = at("Library/Developer/Xcode/DerivedData");
    const std::string moduleCache = derived + "/ModuleCache.noindex";
    // The outer row is measured without the module cache and the inner row on its own, so adding
    // the two gives the size of the whole tree exactly once.
    EXPECT_EQ(rows.at(derived)->allocatedBytes(), allocatedBelow(derived, {moduleCache}));
    EXPECT_EQ(rows.at(derived)->excludedDescendantPaths(), std::vector<std::string>{moduleCache});
    EXPECT_EQ(rows.at(moduleCache)->allocatedBytes(), allocatedBelow(moduleCache));

    const auto* archives = rows.at(at("Library/Developer/Xcode/Archives"));
    EXPECT_EQ(archives->status(), Status::Review);
    // Only the two ends of the note are checked. The size text between them depends on how the
    // file system allocates the fixture's files.
    EXPECT_TRUE(archives->note()->ends_with(" · Can't be rebuilt")) << *archives->note();
    EXPECT_TRUE(archives->note()->starts_with("Xcode Archives · ")) << *archives->note();

    // An empty folder offers nothing to clean: no row, whatever its group.
    EXPECT_FALSE(rows.contains(at("Library/Application Support/Google/Chrome/Default/Code Cache")));

    EXPECT_EQ(rows.at(at(".Trash"))->section(), "Trash");
    EXPECT_EQ(rows.at(fixture.freedesktopTrash())->allocatedBytes(), allocatedBelow(fixture.freedesktopTrash()));

    // Totals: cleanable rows only; the review row does not count.
    std::int64_t bytes = 0;
    std::int64_t items = 0;
    std::set<std::string> sections;
    // Recomputes the totals from the rows. Sections go into a set because the summary counts
    // distinct categories: two rows under "Developer tools" add two sets of bytes and items but
    // one category.
    for (const auto& entry : report.entries()) {
        if (entry.status() != Status::Cleanable) continue;
        bytes += *entry.allocatedBytes();
        items += *entry.measuredItemCount();
        sections.insert(entry.section());
    }
    EXPECT_FALSE(report.hasPartialCapacityEvidence());
    // With complete evidence the estimate is an upper bound equal to the observed bytes. As soon
    // as one figure is partial the estimate is withdrawn, as the truncated worker answer further
    // down shows.
    EXPECT_EQ(report.estimatedReclaimable(), scan::AggregateReclaimable::upperBound(bytes));
    EXPECT_EQ(report.observedAllocatedBytes(), bytes);
    EXPECT_EQ(*report.summary(), "Disk usage: " + scan::SizeText::bytes(bytes) + " | Items: " + std::to_string(items) +
                                     " | Categories: " + std::to_string(sections.size()));
}

TEST_F(LocalCleanPreviewTest, LinkedLocationsGiveNoRowAndMarkTheFiguresPartial) {
    // The linked home needs a directory of its own, because the class fixture has already laid out
    // its link-free home in the other one.
    testing::TempDir linkedDir{"sorvi-smartclean-links"};
    const testfixture::FixtureHome linked(linkedDir, true);
    auto o = options();
    // Home, layout and trash have to be switched together. Leaving one on the class fixture would
    // mix locations of two homes in one report.
    o.home = linked.home;
    o.layout = platform::HomeLayout::macOS(linked.home);
    o.freedesktopTrash = linked.freedesktopTrash();
    const CleanPreviewReport report = LocalCleanPreview::snapshot(o);
    const auto rows = byPath(report);
    EXPECT_FALSE(rows.contains(linked.at(".gradle/caches")));      // under a linked folder
    EXPECT_FALSE(rows.contains(linked.at("Library/pnpm/store")));  // a link itself
    EXPECT_TRUE(rows.contains(linked.at("Library/Caches")));
    // These options do not prefer the worker, so this second snapshot walks again instead of
    // reading the cache. The partial mark therefore comes from the links on every run, not from a
    // stored report.
    EXPECT_TRUE(LocalCleanPreview::snapshot(o).hasPartialCapacityEvidence());
    EXPECT_FALSE(LocalCleanPreview::isReachableWithoutLinks(linked.home, linked.at(".gradle/caches/x")));
    EXPECT_TRUE(LocalCleanPreview::isReachableWithoutLinks(linked.home, linked.at("Library/Caches/Yarn")));
    EXPECT_FALSE(LocalCleanPreview::isReachableWithoutLinks(linked.home, linkedDir / "outside"));
}

TEST_F(LocalCleanPreviewTest, RunningApplicationsAreSkippedAndHeldBackFromTheirFolders) {
    // Chrome is recognised through its helper process: only "Google Chrome Helper" is in the set,
    // yet the row speaks of Google Chrome.
    const CleanPreviewReport report = LocalCleanPreview::snapshot(options({"Google Chrome Helper", "Slack"}));
    const auto rows = byPath(report);
    // A skipped row carries its message in the path field, which is why the lookup uses a
    // sentence. The folder is still measured, so the user sees how much was held back, but it no
    // longer appears under its real path.
    const auto* chrome = rows.at("Google Chrome is running, cache cleanup skipped");
    EXPECT_EQ(chrome->status(), Status::Skipped);
    EXPECT_EQ(chrome->allocatedBytes(), allocatedBelow(fixture.at("Library/Caches/Google/Chrome")));
    EXPECT_FALSE(rows.contains(fixture.at("Library/Caches/Google/Chrome")));

    const auto* slack = rows.at("Slack is running, cache cleanup skipped");
    EXPECT_EQ(slack->section(), "Running apps");
    // When nothing runs, Slack's cache has no row and counts as part of the general cache folder.
    // Skipping it therefore takes an exclusion on that parent row as well, or cleaning the parent
    // would remove the files of a running application.
    const std::string slackCache = fixture.at("Library/Caches/com.tinyspeck.slackmacgap");
    const auto* caches = rows.at(fixture.at("Library/Caches"));
    EXPECT_NE(std::find(caches->excludedDescendantPaths().begin(), caches->excludedDescendantPaths().end(), slackCache),
              caches->excludedDescendantPaths().end());

    // Without Slack running its cache is simply part of the cache folder.
    const CleanPreviewReport idleReport = LocalCleanPreview::snapshot(options());
    // The report needs a variable of its own. Passing the snapshot's result straight to byPath
    // would pick the deleted overload, since the returned pointers would dangle once the temporary
    // is gone.
    const auto idle = byPath(idleReport);
    const auto& idleExcluded = idle.at(fixture.at("Library/Caches"))->excludedDescendantPaths();
    EXPECT_EQ(std::find(idleExcluded.begin(), idleExcluded.end(), slackCache), idleExcluded.end());
    // The idle figure must be strictly larger, because it includes the Slack and
    // Chrome-independent remainder plus the Slack folder that was excluded before.
    EXPECT_GT(*idle.at(fixture.at("Library/Caches"))->allocatedBytes(), *caches->allocatedBytes());
}

TEST_F(LocalCleanPreviewTest, WorkerAnswersAreUsedAndBadAnswersFallBackToTheWalk) {
    auto o = options();
    o.preferNativeScanner = true;
    int workerCalls = 0;
    nlohmann::json seen;
    // Stores a copy of the request so that it can be inspected after the snapshot returns. The
    // reply is valid JSON without a "summaries" member, so it passes parsing and has to be
    // rejected for its shape.
    o.worker = [&](const nlohmann::json& operation, const scan::ScanCancellationToken*,
                   const std::function<void(std::int64_t)>&) -> std::optional<std::string> {
        ++workerCalls;
        seen = operation;
        return std::string(R"({"unexpected": true})");
    };
    const auto fallback = LocalCleanPreview::snapshot(o);
    // One request carries all locations, and an unusable answer is not retried: the snapshot goes
    // straight on to the walk.
    EXPECT_EQ(workerCalls, 1);
    EXPECT_EQ(seen["kind"], "summaries");
    EXPECT_EQ(seen["itemLimit"], 20000);
    EXPECT_EQ(seen["partition"], true);
    EXPECT_EQ(seen["paths"][0], fixture.at("Library/Caches"));
    // This comparison run does not prefer the worker and so bypasses the cache. It is a second,
    // independent walk and not the fallback report handed back.
    const auto walked = LocalCleanPreview::snapshot(options());
    // Must be an ASSERT, because the loop below uses one index for both lists and would read past
    // the shorter one.
    ASSERT_EQ(fallback.entries().size(), walked.entries().size());
    for (std::size_t i = 0; i < walked.entries().size(); ++i) {
        EXPECT_EQ(fallback.entries()[i].path(), walked.entries()[i].path());
        EXPECT_EQ(fallback.entries()[i].allocatedBytes(), walked.entries()[i].allocatedBytes());
    }

    // A usable answer: a truncated location makes the whole figure partial.
    LocalCleanPreview::invalidateCache();
    // The cache has to be empty at this point. The options have the same running set and no token,
    // so a stored report could be returned without this worker ever being called.
    o.worker = [&](const nlohmann::json&, const scan::ScanCancellationToken*,
                   const std::function<void(std::int64_t)>&) -> std::optional<std::string> {
        // The inner pairs form one JSON object, and the extra braces around it make "summaries" an
        // array of one. Locations the answer leaves out get no row, so exactly one entry is
        // expected although many were asked for.
        const nlohmann::json answer{{"summaries",
                                     {{{"path", fixture.at("Library/Logs")}, {"bytes", 4096}, {"items", 20000},
                                       {"truncated", true}}}}};
        return answer.dump();
    };
    const auto partial = LocalCleanPreview::snapshot(o);
    ASSERT_EQ(partial.entries().size(), 1u);
    EXPECT_EQ(partial.entries()[0].allocatedBytes(), 4096);
    EXPECT_NE(partial.entries()[0].note()->find(" · at least "), std::string::npos);
    EXPECT_TRUE(partial.hasPartialCapacityEvidence());
    // The 4096 bytes remain visible as observed, but no estimate is given from a count that
    // stopped early. In the summary the same uncertainty shows as a plus sign after both the size
    // and the item count.
    EXPECT_EQ(partial.estimatedReclaimable(), scan::AggregateReclaimable::unavailable());
    EXPECT_EQ(partial.observedAllocatedBytes(), 4096);
    EXPECT_EQ(*partial.summary(), "Disk usage counted: " + scan::SizeText::bytes(4096) + "+ | Items: 20000+ | Categories: 1");
}

TEST_F(LocalCleanPreviewTest, WorkerSizesPastTheLargestTotalHoldTheProgressAtTheCap) {
    auto o = options();
    o.preferNativeScanner = true;
    // Chosen so that the next addition overflows: (max - 10) + 4096 would be 4086 past the largest
    // 64-bit value. Signed overflow is undefined in C++, so the running total has to be limited
    // before adding.
    constexpr std::int64_t nearMax = std::numeric_limits<std::int64_t>::max() - 10;
    o.worker = [&](const nlohmann::json&, const scan::ScanCancellationToken*,
                   const std::function<void(std::int64_t)>&) -> std::optional<std::string> {
        const nlohmann::json answer{{"summaries",
                                     {{{"path", fixture.at("Library/Caches")}, {"bytes", nearMax}, {"items", 1}},
                                      {{"path", fixture.at("Library/Logs")}, {"bytes", 4096}, {"items", 1}}}}};
        return answer.dump();
    };
    std::vector<std::int64_t> scannedBytes;
    o.onProgress = [&](const scan::ScanProgress& p) { scannedBytes.push_back(p.scannedBytes()); };
    (void)LocalCleanPreview::snapshot(o);
    // The total does not fit: it stops at the largest value instead of keeping a smaller one.
    ASSERT_FALSE(scannedBytes.empty());
    // The peak is compared because progress is reported several times with different totals. Had
    // the second size been dropped instead of capped, the peak would be max - 10 and this would
    // fail.
    EXPECT_EQ(*std::max_element(scannedBytes.begin(), scannedBytes.end()), std::numeric_limits<std::int64_t>::max());
}

TEST_F(LocalCleanPreviewTest, CacheIsUsedOnlyWithoutTokenForTheSameRunningSet) {
    auto o = options();
    o.preferNativeScanner = true;
    // Returning nothing makes the snapshot walk, yet the result is still cached. What decides
    // about caching is that the worker is preferred, not that it answered.
    o.worker = [](const nlohmann::json&, const scan::ScanCancellationToken*,
                  const std::function<void(std::int64_t)>&) { return std::optional<std::string>(); };
    // Counts progress calls as a probe for real work: a report served from the cache makes none,
    // so the counter must stand still on the second snapshot.
    int progress = 0;
    o.onProgress = [&](const scan::ScanProgress&) { ++progress; };
    const auto first = LocalCleanPreview::snapshot(o);
    const int afterFirst = progress;
    EXPECT_GT(afterFirst, 0);
    const auto second = LocalCleanPreview::snapshot(o);
    EXPECT_EQ(second, first);  // generatedAt and row identities included
    EXPECT_EQ(progress, afterFirst);

    auto otherSet = o;
    otherSet.runningApps = RunningProcessNames{"Firefox"};
    // A different generation time shows that a new run took place. The running set has to match
    // because it decides which folders are skipped, and a report for another set would offer the
    // wrong rows.
    EXPECT_NE(LocalCleanPreview::snapshot(otherSet).generatedAt(), first.generatedAt());

    // A token skips the cache but a finished run replaces it.
    scan::ScanCancellationToken token;
    auto withToken = o;
    withToken.cancellation = &token;
    const auto fresh = LocalCleanPreview::snapshot(withToken);
    EXPECT_NE(fresh.generatedAt(), first.generatedAt());
    // Without the token the options match the stored report again, and what comes back is the
    // newer run, so the tokened snapshot was written to the cache although it did not read from
    // it.
    EXPECT_EQ(LocalCleanPreview::snapshot(o), fresh);

    // Without the worker preferred the cache is neither read nor written.
    auto walkOnly = o;
    walkOnly.preferNativeScanner = false;
    // Two checks on one run: its new time shows the cache was not read, and the following line,
    // which still gets the earlier report, shows it was not overwritten.
    EXPECT_NE(LocalCleanPreview::snapshot(walkOnly).generatedAt(), fresh.generatedAt());
    EXPECT_EQ(LocalCleanPreview::snapshot(o), fresh);
}

TEST_F(LocalCleanPreviewTest, CancellationGivesTheCancelledReport) {
    auto cancelledToken = std::make_shared<scan::ScanCancellationToken>();
    cancelledToken->cancel();
    auto o = options();
    std::vector<scan::ScanProgress> reports;
    o.onProgress = [&](const scan::ScanProgress& p) { reports.push_back(p); };
    // Goes through the service, which takes the token as a separate argument. As it is cancelled
    // before the start, nothing is measured: figures are unavailable rather than zero, and there
    // is exactly one progress report.
    const auto report = CleanPreviewService::snapshot(o, cancelledToken);
    EXPECT_TRUE(report.entries().empty());
    EXPECT_EQ(report.summary(), "Preview cancelled");
    EXPECT_EQ(report.estimatedReclaimable(), scan::AggregateReclaimable::unavailable());
    EXPECT_EQ(report.observedAllocatedBytes(), std::nullopt);
    EXPECT_TRUE(report.hasPartialCapacityEvidence());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], scan::ScanProgress(0, 0, 0, 0, false, true));

    // Cancelled while measuring: partial, not cached, final progress cancelled.
    scan::ScanCancellationToken token;
    auto during = options();
    during.preferNativeScanner = true;
    during.cancellation = &token;
    during.worker = [&](const nlohmann::json&, const scan::ScanCancellationToken* t,
                        const std::function<void(std::int64_t)>&) {
        // Cancels from inside the worker call, which is the moment between the start and the first
        // figures. The callback only gets a const pointer; the cast is valid because the token
        // behind it is declared non-const above.
        const_cast<scan::ScanCancellationToken*>(t)->cancel();
        return std::optional<std::string>();
    };
    std::optional<scan::ScanProgress> last;
    during.onProgress = [&](const scan::ScanProgress& p) { last = p; };
    const auto interrupted = LocalCleanPreview::snapshot(during);
    EXPECT_TRUE(interrupted.hasPartialCapacityEvidence());
    EXPECT_TRUE(interrupted.summary()->starts_with("Disk usage counted: "));
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->isCancelled());
    EXPECT_FALSE(last->isComplete());
    auto cached = during;
    cached.cancellation = nullptr;
    // The earlier worker cancels through its token pointer, which is not set here, so it has to be
    // replaced. If the interrupted report had been cached, this snapshot would return it and still
    // be partial.
    cached.worker = [](const nlohmann::json&, const scan::ScanCancellationToken*,
                       const std::function<void(std::int64_t)>&) { return std::optional<std::string>(); };
    EXPECT_FALSE(LocalCleanPreview::snapshot(cached).hasPartialCapacityEvidence());
}

TEST(SmartCleanRunningAppsTest, ProcessTableAndPsGiveExecutableNames) {
    platform::testing::FakeProcessTable table;
    platform::ProcessRecord chrome;
    chrome.pid = 10;
    // Linux cuts this name at 15 characters, which is why "Google Chrome Helper" arrives
    // shortened. The full name comes from the last part of the executable path, without the "
    // (deleted)" that Linux appends once the file was replaced or removed.
    chrome.comm = "Google Chrome H";
    chrome.executable = "/opt/google/Google Chrome Helper (deleted)";
    table.add(chrome);
    platform::ProcessRecord script;
    script.pid = 11;
    script.comm = "node";
    script.executable = "/usr/bin/node";
    // A script runs under its interpreter, so only the first argument reveals the program's name.
    // Its last path component is added next to "node", which is listed once although two fields
    // supply it.
    script.firstArgument = "/home/u/.local/bin/claude";
    table.add(script);
    const auto names = ProcessTableRunningApplications(table).runningProcessNames();
    EXPECT_EQ(names, (RunningProcessNames{"Google Chrome H", "Google Chrome Helper", "claude", "node"}));

    // Each line is reduced to its last path component. Blank lines are dropped, a bare name such
    // as "zsh" is kept as it is, and non-ASCII names pass through unchanged.
    EXPECT_EQ(parsePsCommandNames("/Applications/Slack.app/Contents/MacOS/Slack\n\nzsh\n/usr/bin/微信\n"),
              (RunningProcessNames{"Slack", "zsh", "微信"}));

    platform::testing::FakeCommandRunner runner;
    runner.respondOutput("/bin/ps", {"-axo", "comm="}, "/usr/bin/Discord\n");
    EXPECT_EQ(PsRunningApplications(runner).runningProcessNames(), RunningProcessNames{"Discord"});
    platform::CommandOutcome failed;
    // A non-zero exit code discards the output even though it holds a usable name, so the result
    // is empty and not a possibly incomplete list.
    failed.exitCode = 1;
    failed.standardOutput = "Discord\n";
    runner.respond("/bin/ps", {"-axo", "comm="}, failed);
    EXPECT_TRUE(PsRunningApplications(runner).runningProcessNames().empty());
    ASSERT_FALSE(runner.calls().empty());
    // Requires a time limit on the call, so that a hanging ps cannot block the preview. The ASSERT
    // before it is needed because back() on an empty list is undefined.
    EXPECT_GT(runner.calls().back().timeout.count(), 0);
}

// A row's note counts exactly one item in the singular in English; "1+" stays plural.
TEST_F(LocalCleanPreviewTest, SizeNotesCountOneItemInTheSingular) {
    // Takes the size wording from SizeText, so these cases pin down only the sentence around it.
    // The arguments are bytes, items and whether the count was cut short.
    const std::string zero = scan::SizeText::bytes(0);
    EXPECT_EQ(LocalCleanPreview::sizeNote(0, 0, false), zero + " disk usage, 0 items");
    EXPECT_EQ(LocalCleanPreview::sizeNote(0, 1, false), zero + " disk usage, 1 item");
    EXPECT_EQ(LocalCleanPreview::sizeNote(0, 2, false), zero + " disk usage, 2 items");
    EXPECT_EQ(LocalCleanPreview::sizeNote(0, 1, true), "at least " + zero + " disk usage counted, 1+ items");
}

TEST(LocalCleanPreviewLocationsTest, LocationOrderAndRepeats) {
    const auto plain = LocalCleanPreview::traversalLocations(platform::HomeLayout::macOS("/h"), {});
    // The list has two fixed groups, 29 locations ending with the trash at index 28 and 30 more
    // starting at index 29. The order matters to callers that show or request locations in
    // sequence.
    ASSERT_EQ(plain.size(), 29u + 30u);
    EXPECT_EQ(plain[0], "/h/Library/Caches");
    EXPECT_EQ(plain[28], "/h/.Trash");
    EXPECT_EQ(plain[29], "/h/Library/Application Support/Cursor/Cache");
    // A running editor's folders are already locations; a running chat app adds its own.
    const auto running = LocalCleanPreview::traversalLocations(platform::HomeLayout::macOS("/h"), {"Cursor", "Discord"}, "/h/.local/share/Trash");
    // Cursor adds nothing because its folders are already in the second group. Discord adds one at
    // index 29 + 30 = 59, and the extra trash folder comes last at index 60.
    ASSERT_EQ(running.size(), 29u + 30u + 1u + 1u);
    EXPECT_EQ(running[59], "/h/Library/Caches/com.hnc.Discord");
    EXPECT_EQ(running[60], "/h/.local/share/Trash");
}

}  // namespace
}  // namespace sorvi::previews

namespace sorvi::previews {
namespace {

// A row's location (a folder) replaced in each of the four ways after its measuring, before the
// preview reads its identity: the row keeps none (the clean leaves it), while a location left
// alone keeps its own. The worker's road (the application's) and the in-process walk.
TEST(LocalCleanPreviewReplacedTest, ALocationReplacedAfterItsMeasuringKeepsNoIdentity) {
    // This test has no fixture class, so it pins the language itself and clears the cache around
    // each worker run.
    scan::AppLocalization::setStandardSources(
        {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
#ifdef SORVI_REAL_WORKER
    const std::string worker = ::sorvi::testing::buildPath(SORVI_REAL_WORKER);
#else
    const std::string worker;
#endif
    for (const bool throughWorker : {true, false}) {
        // An empty path means the worker is not available in this build. Only the worker road is
        // left out then; the walk is still tested.
        if (throughWorker && worker.empty()) continue;
        for (const auto way : sorvi::testing::kEveryReplacement) {
            SCOPED_TRACE(std::string(throughWorker ? "worker: " : "in process: ") +
                         std::string(sorvi::testing::nameOf(way)));
            // Every round gets a new directory, because the replacement changes the folder and
            // would spoil the next way of replacing it.
            testing::TempDir dir{"sorvi-smartclean-replaced"};
            dir.writeFile("home/Library/Caches/Yarn/.yarn-state", std::string(300, 's'));
            dir.writeFile("home/Library/Caches/Yarn/v6/pkg.tgz", std::string(9000, 'y'));
            dir.writeFile("home/.npm/_cacache/index", std::string(5000, 'n'));
            const std::string row = dir / "home/Library/Caches/Yarn";
            const std::string untouched = dir / "home/.npm";
            sorvi::testing::ReplacedAfterWalk replaced(row, way, dir / "aside");

            LocalCleanPreview::Options o;
            o.home = dir / "home";
            o.layout = platform::HomeLayout::macOS(o.home);
            o.runningApps = RunningProcessNames{};
            o.preferNativeScanner = throughWorker;
            std::optional<CleanPreviewReport> report;
            if (throughWorker) {
                // A process-wide setting, put back with nullopt below before any assertion can
                // leave the function early.
                workerclient::NativeWorkerClient::useWorkerForBenchmarks(worker);
                const auto native = LocalCleanPreview::nativeWorkerRun();
                o.worker = [&](const nlohmann::json& operation, const scan::ScanCancellationToken* token,
                               const std::function<void(std::int64_t)>& progress) {
                    // The order is the point of the test: the worker finishes measuring, the
                    // folder is replaced, and only then does the snapshot get the answer and read
                    // identities. Replacing first would simply measure the new folder.
                    auto payload = native(operation, token, progress);
                    replaced.apply();
                    return payload;
                };
                // A report stored by an earlier round would be returned without calling the
                // worker, and then the replacement would never happen.
                LocalCleanPreview::invalidateCache();
                report = LocalCleanPreview::snapshot(o);
                LocalCleanPreview::invalidateCache();
                workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
            }
            // Separates three results: a missing key means no row, false a row without identity,
            // true a row with one.
            std::map<std::string, bool> identified;
            if (report) {
                for (const auto& entry : report->entries()) identified[entry.path()] = entry.identity().has_value();
            } else {
                // The walk's figures, then the replacement, then the rows read from the figures.
                const auto measured = LocalCleanPreview::measureLocations(o, RunningProcessNames{});
                replaced.apply();
                for (const std::string& path : {row, untouched}) {
                    const auto summary = LocalCleanPreview::measuredSummary(o.home, path, measured);
                    // A location without a summary is not entered in the map, so the ASSERT below
                    // can tell a vanished row from one that merely lost its identity.
                    if (summary) identified[path] = summary->identity.has_value();
                }
            }
            ASSERT_TRUE(identified.contains(row));
            EXPECT_FALSE(identified[row]);
            // The control case: without it, code that dropped every identity would pass. A missing
            // row fails here too, since operator[] inserts false.
            EXPECT_TRUE(identified[untouched]);
            EXPECT_TRUE(replaced.intact());
        }
    }
}

#ifdef SORVI_REAL_WORKER
// Both ways of measuring must be interchangeable, because a snapshot falls back from one to the
// other without telling the user. One unchanged fixture is measured twice and compared row by row.
TEST(LocalCleanPreviewWorkerTest, RealWorkerMeasuresLikeTheInProcessWalk) {
    const std::string worker = ::sorvi::testing::buildPath(SORVI_REAL_WORKER);
    if (worker.empty()) GTEST_SKIP() << "the scanning worker is not part of this build";
    scan::AppLocalization::setStandardSources(
        {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(worker);
    testing::TempDir dir{"sorvi-smartclean-worker"};
    const testfixture::FixtureHome fixture(dir, false);
    LocalCleanPreview::Options o;
    o.home = fixture.home;
    o.layout = platform::HomeLayout::macOS(fixture.home);
    o.runningApps = RunningProcessNames{};
    o.freedesktopTrash = fixture.freedesktopTrash();
    o.preferNativeScanner = false;
    const auto walked = LocalCleanPreview::snapshot(o);
    o.preferNativeScanner = true;
    // Guards against an empty success. If the worker gave no answer, the snapshot would fall back
    // to the walk and the test would compare the walk with itself.
    bool workerAnswered = false;
    const auto native = LocalCleanPreview::nativeWorkerRun();
    o.worker = [&](const nlohmann::json& operation, const scan::ScanCancellationToken* token,
                   const std::function<void(std::int64_t)>& progress) {
        auto payload = native(operation, token, progress);
        workerAnswered = payload.has_value();
        return payload;
    };
    LocalCleanPreview::invalidateCache();
    const auto measured = LocalCleanPreview::snapshot(o);
    LocalCleanPreview::invalidateCache();
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // override in place for later tests.
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
    ASSERT_TRUE(workerAnswered);
    ASSERT_EQ(measured.entries().size(), walked.entries().size());
    for (std::size_t i = 0; i < walked.entries().size(); ++i) {
        EXPECT_EQ(measured.entries()[i].path(), walked.entries()[i].path());
        EXPECT_EQ(measured.entries()[i].allocatedBytes(), walked.entries()[i].allocatedBytes())
            << walked.entries()[i].path();
        EXPECT_EQ(measured.entries()[i].measuredItemCount(), walked.entries()[i].measuredItemCount())
            << walked.entries()[i].path();
        // Equal sizes alone could hide two differing exclusions that happen to weigh the same, so
        // the excluded paths are compared as well.
        EXPECT_EQ(measured.entries()[i].excludedDescendantPaths(), walked.entries()[i].excludedDescendantPaths());
    }
}
#endif

}  // namespace
}  // namespace sorvi::previews
