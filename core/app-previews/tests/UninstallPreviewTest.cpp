#include "core/app-previews/UninstallPreview.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "core/app-previews/LaunchAgentManager.h"
#include "core/app-previews/tests/BuiltWorker.h"
#include "core/app-previews/tests/UninstallFixture.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/SizeText.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "platform/CommandRunner.h"
#include "platform/ProcessIdentity.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::allocatedBytes;

// Fixes the language for the whole process, since the expected row texts are English and must not
// depend on the settings of the machine running the tests.
void useEnglishUninstallTexts() {
    scan::AppLocalization::setStandardSources(
        {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{"en-US"}; }});
}

// Three applications (one in the shared folder, one in the home's own, one more shared) with
// containers, caches, preferences and launch agents, plus leftovers of an application that is gone.
class UninstallPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        useEnglishUninstallTexts();
        // The cache is shared by the process, so a report kept by an earlier test must be dropped
        // before the new tree is scanned.
        LocalUninstallPreview::invalidateCache();
        editor = fx.makeApp("Applications", "Editor.app", {.bundleID = "com.example.editor", .name = "Editor"});
        // The lower-case name tests the sort order, and the binary property list tests that the
        // scan reads both formats.
        tool = fx.makeApp("home/Applications", "Tool.app",
                          {.bundleID = "com.example.tool", .name = "tool", .format = platform::PropertyListFormat::Binary});
        viewer = fx.makeApp("Applications", "Viewer.app", {.bundleID = "org.sample.viewer", .name = "Viewer"});

        fx.dir.writeFile("home/Library/Containers/com.example.editor/Data/Library/state.db", std::string(9000, 'c'));
        fx.dir.writeFile("home/Library/Caches/com.example.editor/cache.bin", std::string(20000, 'c'));
        fx.dir.writeFile("home/Library/Preferences/com.example.editor.plist", "prefs");
        fx.writeAgent("home/Library/LaunchAgents/com.example.editor.helper.plist", "com.example.editor.helper",
                      editor + "/Contents/MacOS/helper");
        fx.dir.writeFile("home/Library/Caches/com.example.tool/c", std::string(3000, 't'));
        fx.dir.writeFile("home/Library/Preferences/com.example.tool.plist", "prefs");
        fx.dir.writeFile("home/Library/Application Support/Viewer/library.db", std::string(7000, 'v'));
        fx.dir.writeFile("home/Library/Caches/org.sample.viewer/c", "c");
        // The program lies outside the bundle, unlike that of the editor's agent, so its path
        // cannot tie this agent to the viewer.
        fx.writeAgent("home/Library/LaunchAgents/org.sample.viewer.agent.plist", "org.sample.viewer.agent",
                      "/usr/local/bin/viewer-agent");
        // No bundle has this identifier. The cache folder and the preference file must end up
        // together in one orphan row.
        fx.dir.writeFile("home/Library/Caches/com.gone.app/old", std::string(5000, 'g'));
        fx.dir.writeFile("home/Library/Preferences/com.gone.app.plist", "old");
        fx.dir.writeFile("home/Library/Preferences/com.apple.finder.plist", "system");
        fx.dir.makeDir("home/Library/Containers/com.example.empty");
    }

    // Redirects the shared and the system application folders into the temporary tree, so that
    // applications installed on the machine cannot add rows. `currentUserHome` equals the scanned
    // home, which makes this a scan of the user's own files; one test changes just that field to
    // get the other case.
    [[nodiscard]] UninstallScanSetup setup() const {
        UninstallScanSetup s{UninstallHomeLayout::designed(fx.home)};
        s.currentUserHome = fx.home;
        s.applicationsFolder = fx.applications;
        s.systemApplicationFolders = {fx.path("System/Applications")};
        return s;
    }

    // The pointer refers to an element of `report`, so the report must stay alive and unchanged
    // while it is used. Null means that no row has this name.
    [[nodiscard]] static const UninstallPreviewEntry* find(const UninstallPreviewReport& report, std::string_view name) {
        for (const auto& entry : report.entries) {
            if (entry.name == name) return &entry;
        }
        return nullptr;
    }

    testing::UninstallFixture fx;
    std::string editor;
    std::string tool;
    std::string viewer;
};

TEST_F(UninstallPreviewTest, ListsEachApplicationWithItsLeftoversSizesAndAgentsThenOrphans) {
    const auto report = LocalUninstallPreview::snapshot(setup(), false, nullptr, {});

    std::vector<std::string> names;
    for (const auto& entry : report.entries) names.push_back(entry.name);
    // Names sort without regard to case: a byte order would put "tool" after "Viewer". The orphan
    // comes last whatever its name, although "com.gone.app" would sort before "Editor".
    EXPECT_EQ(names, (std::vector<std::string>{"Editor", "tool", "Viewer", "com.gone.app"}));

    const auto* e = find(report, "Editor");
    ASSERT_NE(e, nullptr);
    const std::string lib = fx.home + "/Library";
    // The agent is counted as an autostart entry and not among the three leftovers, so it is also
    // missing from the leftover paths below.
    EXPECT_EQ(e->source, "App · 3 leftovers · 1 autostart entry");
    EXPECT_EQ(e->uninstallName, "com.example.editor");
    EXPECT_EQ(e->leftoverPaths, (std::vector<std::string>{lib + "/Caches/com.example.editor",
                                                          lib + "/Containers/com.example.editor",
                                                          lib + "/Preferences/com.example.editor.plist"}));
    // Expected sizes add up the allocated bytes of the files, which depend on the file system, so
    // they are measured here and not written as constants.
    const std::int64_t appBytes =
        allocatedBytes(editor + "/Contents/Info.plist") + allocatedBytes(editor + "/Contents/MacOS/binary");
    EXPECT_EQ(e->appSizeBytes, appBytes);
    EXPECT_EQ(e->appSizeText, scan::SizeText::bytes(appBytes));
    // The agent's file is a matched leftover: its size counts although it is only disabled, never trashed.
    const std::int64_t leftoverBytes = allocatedBytes(lib + "/Caches/com.example.editor/cache.bin") +
                                       allocatedBytes(lib + "/Containers/com.example.editor/Data/Library/state.db") +
                                       allocatedBytes(lib + "/Preferences/com.example.editor.plist") +
                                       allocatedBytes(lib + "/LaunchAgents/com.example.editor.helper.plist");
    EXPECT_EQ(e->leftoverSizeText, scan::SizeText::bytes(leftoverBytes));

    // One item for the bundle and one for each of the three leftovers. The agent gets none because
    // it cannot be moved to the trash.
    ASSERT_EQ(e->scanItems.size(), 4u);
    EXPECT_EQ(e->scanItems[0].path(), editor);
    EXPECT_EQ(e->scanItems[0].kind(), scan::ScanItemKind::ApplicationPackage);
    EXPECT_EQ(e->scanItems[3].path(), lib + "/Preferences/com.example.editor.plist");
    EXPECT_EQ(e->scanItems[3].deletionDisposition().allowedReason(), scan::DeletionRationale::ApplicationLeftover);

    ASSERT_EQ(e->loginItems.size(), 1u);
    EXPECT_EQ(e->loginItems[0].label, "com.example.editor.helper");
    EXPECT_FALSE(e->loginItems[0].isDisabled);
    // The components include the agent, so there is one more than there are scan items: the
    // bundle, three leftovers and the agent.
    ASSERT_EQ(e->components.size(), 5u);
    EXPECT_EQ(e->components[0].kind, AppLifecycleKind::Application);
    EXPECT_EQ(e->components[1].kind, AppLifecycleKind::Cache);
    EXPECT_EQ(e->components[2].kind, AppLifecycleKind::Container);
    EXPECT_EQ(e->components[2].byteCount, allocatedBytes(lib + "/Containers/com.example.editor/Data/Library/state.db"));
    EXPECT_EQ(e->components[4].kind, AppLifecycleKind::LaunchAgent);
    EXPECT_EQ(e->components[4].management, AppLifecycleManagement::DisableOnly);
    EXPECT_EQ(e->components[4].launchAgentLabel, "com.example.editor.helper");

    const auto* t = find(report, "tool");
    ASSERT_NE(t, nullptr);
    // The label depends on the folder: this application lies in the home's own Applications
    // folder, the other two in the shared one.
    EXPECT_EQ(t->source, "User Apps · 2 leftovers");
    // The line in both languages, whatever the language of the scan: a page switched to Chinese
    // afterwards shows it in Chinese.
    EXPECT_EQ(t->sourceText, (scan::LocalizedText{"用户应用 · 2 项残留", "User Apps · 2 leftovers"}));
    EXPECT_TRUE(t->loginItems.empty());

    // The viewer's support folder is named after the application, its agent after its identifier.
    const auto* v = find(report, "Viewer");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->source, "App · 2 leftovers · 1 autostart entry");
    EXPECT_EQ(v->sourceText.zh, "应用 · 2 项残留 · 1 个自启动项");
    EXPECT_EQ(v->leftoverPaths, (std::vector<std::string>{lib + "/Application Support/Viewer",
                                                          lib + "/Caches/org.sample.viewer"}));

    const auto& orphan = report.entries.back();
    EXPECT_TRUE(orphan.isOrphanLeftover);
    EXPECT_EQ(orphan.source, "Orphan leftovers · 2 items");
    EXPECT_EQ(orphan.sourceText.zh, "无主残留 · 2 项");
    EXPECT_EQ(orphan.bundleID, "com.gone.app");
    // An orphan has no bundle, so its application size is empty, its path is that of the first
    // leftover, and `size` holds the total of both leftovers.
    EXPECT_FALSE(orphan.appSizeBytes.has_value());
    EXPECT_EQ(orphan.path, lib + "/Caches/com.gone.app");
    EXPECT_EQ(orphan.size, scan::SizeText::bytes(allocatedBytes(lib + "/Caches/com.gone.app/old") +
                                                 allocatedBytes(lib + "/Preferences/com.gone.app.plist")));
    // Apple's own files and an empty sandbox container are never offered.
    for (const auto& entry : report.entries) {
        for (const auto& path : entry.leftoverPaths) {
            EXPECT_EQ(path.find("com.apple"), std::string::npos) << path;
            EXPECT_EQ(path.find("com.example.empty"), std::string::npos) << path;
        }
    }
}

TEST_F(UninstallPreviewTest, RootsDependOnWhoseHomeIsScanned) {
    // Each application below gets a cache folder, so one that is wrongly forgotten shows up as an
    // orphan row instead of passing unnoticed.
    fx.makeApp("Applications/Utilities", "Console.app", {.bundleID = "com.example.console", .name = "Console"});
    fx.dir.writeFile("home/Library/Caches/com.example.console/c", "c");
    fx.makeApp("Applications", "Daemon.app", {.bundleID = "com.example.daemon", .name = "Daemon", .backgroundOnly = true});
    fx.dir.writeFile("home/Library/Caches/com.example.daemon/c", "c");
    fx.makeApp("System/Applications", "Calculator.app", {.bundleID = "com.example.calc", .name = "Calculator"});
    fx.dir.writeFile("home/Library/Caches/com.example.calc/c", "c");
    fx.makeApp("elsewhere", "Real.app", {.bundleID = "com.example.real", .name = "Real"});
    // The row is called "Real", after the name in the target's Info.plist, and not "Linked" after
    // the link.
    fx.dir.makeSymlink(fx.path("elsewhere/Real.app"), "Applications/Linked.app");
    fx.dir.makeDir("Applications/Lower.APP");
    fx.dir.makeDir("Applications/.Hidden.app");

    const auto own = LocalUninstallPreview::snapshot(setup(), false, nullptr, {});
    std::vector<std::string> names;
    for (const auto& entry : own.entries) names.push_back(entry.name);
    // Nested, background-only and system applications get no row but still own their leftovers;
    // a link named ".app" is an application, "Lower.APP" and hidden names are not.
    EXPECT_EQ(names, (std::vector<std::string>{"Editor", "Real", "tool", "Viewer", "com.gone.app"}));

    // Only the current user differs; the scanned home and all its files stay the same.
    UninstallScanSetup other = setup();
    other.currentUserHome = fx.path("someone-else");
    const auto foreign = LocalUninstallPreview::snapshot(other, false, nullptr, {});
    names.clear();
    for (const auto& entry : foreign.entries) names.push_back(entry.name);
    // Another user's home lists only its own applications and knows no system application; the
    // shared folder's nested applications still own their leftovers (no console orphan), its
    // top-level ones do not.
    EXPECT_EQ(names, (std::vector<std::string>{"tool", "com.example.calc", "com.example.daemon", "com.example.editor",
                                               "com.gone.app", "org.sample.viewer"}));
}

TEST_F(UninstallPreviewTest, LoginItemBundlesAreShownAndSystemApplicationsKeepOnlyTheirBundleItem) {
    fx.makeApp("Applications/Editor.app/Contents/Library/LoginItems", "EditorHelper.app", {.name = "Helper"});
    // Notes lies in the ordinary shared folder, so it is its "com.apple" identifier that makes it
    // a system application.
    const std::string notes = fx.makeApp("Applications", "Notes.app", {.bundleID = "com.apple.notes", .name = "Notes"});
    fx.makeApp("Applications/Notes.app/Contents/Library/LoginItems", "NotesHelper.app", {.name = "NotesHelper"});
    fx.dir.writeFile("home/Library/Caches/com.apple.notes/c", "c");
    fx.writeAgent("home/Library/LaunchAgents/com.apple.notes.agent.plist", "com.apple.notes.agent", "/bin/notes");
    const auto report = LocalUninstallPreview::snapshot(setup(), false, nullptr, {});

    const auto* e = find(report, "Editor");
    ASSERT_NE(e, nullptr);
    const auto& helper = e->components.back();
    EXPECT_EQ(helper.kind, AppLifecycleKind::LoginItemBundle);
    EXPECT_EQ(helper.path, editor + "/Contents/Library/LoginItems/EditorHelper.app");
    EXPECT_EQ(helper.management, AppLifecycleManagement::Informational);
    EXPECT_FALSE(helper.isSystemProtected);
    // The helper adds a component but no scan item: it lies inside the bundle and goes with it.
    EXPECT_EQ(e->scanItems.size(), 4u);
    // The nested bundle is not entered when the application is measured.
    EXPECT_EQ(e->appSizeBytes,
              allocatedBytes(editor + "/Contents/Info.plist") + allocatedBytes(editor + "/Contents/MacOS/binary"));

    const auto* n = find(report, "Notes");
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->isSystemApp);
    EXPECT_FALSE(n->selectableByDefault());
    EXPECT_EQ(n->source, "System App · 1 leftover");
    // The agent file written above matches by identifier, yet a system application must not offer
    // it for disabling.
    EXPECT_TRUE(n->loginItems.empty());
    // The row text still counts the cache folder as a leftover, but only the bundle gets a scan
    // item, so the folder does not become a removal target.
    ASSERT_EQ(n->scanItems.size(), 1u);
    EXPECT_EQ(n->scanItems[0].path(), notes);
    EXPECT_EQ(n->components.front().management, AppLifecycleManagement::Informational);
    EXPECT_TRUE(n->components.back().isSystemProtected);
    EXPECT_EQ(n->components.back().kind, AppLifecycleKind::LoginItemBundle);
}

TEST_F(UninstallPreviewTest, CachesWorkerPreferredReportsPerHomeForTwoMinutes) {
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(1000));
    UninstallScanSetup s = setup();
    // Captures `now` by reference, so advancing the variable moves the time seen by later scans
    // without waiting.
    s.clock = [&now] { return now; };
    // An empty result means that the batch measured nothing, and the scan measures in process
    // instead. The worker-preferred path and its cache can so be tested without a worker.
    s.batchSizer = [](const auto&, const auto&, const auto&) { return std::nullopt; };

    const auto first = LocalUninstallPreview::snapshot(s, true, nullptr, {});
    fx.makeApp("Applications", "Later.app", {.bundleID = "com.example.later", .name = "Later"});
    auto cancelled = std::make_shared<scan::ScanCancellationToken>();
    cancelled->cancel();
    now += std::chrono::seconds(119);
    // The report is 119 seconds old and still valid. It comes back even with a cancelled token,
    // which shows that the cache is consulted before cancellation, and "Later" is missing because
    // nothing was scanned.
    EXPECT_EQ(LocalUninstallPreview::snapshot(s, true, cancelled, {}), first);
    // Without the worker preferred the cache is neither read nor written.
    EXPECT_EQ(LocalUninstallPreview::snapshot(s, false, nullptr, {}).entries.size(), first.entries.size() + 1);
    EXPECT_EQ(LocalUninstallPreview::snapshot(s, true, nullptr, {}), first);

    // A cancelled scan reports nothing and leaves the cache as it was.
    now += std::chrono::seconds(1);
    EXPECT_TRUE(LocalUninstallPreview::snapshot(s, true, cancelled, {}).entries.empty());
    const auto second = LocalUninstallPreview::snapshot(s, true, nullptr, {});
    EXPECT_EQ(second.entries.size(), first.entries.size() + 1);

    fx.makeApp("Applications", "Latest.app", {.bundleID = "com.example.latest", .name = "Latest"});
    // The second report started a new period at the current time, so "Latest" stays unseen until
    // the cache is dropped by hand.
    EXPECT_EQ(LocalUninstallPreview::snapshot(s, true, nullptr, {}), second);
    LocalUninstallPreview::invalidateCache();
    EXPECT_EQ(LocalUninstallPreview::snapshot(s, true, nullptr, {}).entries.size(), second.entries.size() + 1);
}

TEST_F(UninstallPreviewTest, BatchMeasurementIsUsedOnceForAllTargetsAndReportsProgress) {
    std::vector<std::vector<std::string>> runs;
    UninstallScanSetup s = setup();
    // Stands in for the worker: it records the paths of every run, reports progress and answers
    // for just two of the targets.
    s.batchSizer = [&](const std::vector<std::string>& paths, const auto&, const auto& onProgress) {
        runs.push_back(paths);
        onProgress(-3);
        onProgress(12);
        std::map<std::string, workerclient::NativeWorkerSnapshotBridge::DirectorySummary> summaries;
        // The largest unsigned value does not fit the signed size field. The scan must cap it at
        // the signed maximum, as wrapping round would give -1.
        summaries[editor] = {std::numeric_limits<std::uint64_t>::max(), 1, false, 0};
        // The third value is true here and false for the editor, and it is what makes the tool's
        // component incomplete below.
        summaries[tool] = {4096, 1, true, 0};
        return std::optional(summaries);
    };
    std::vector<std::int64_t> progress;
    const auto report = LocalUninstallPreview::snapshot(
        s, true, nullptr, [&](const scan::ScanProgress& p) { progress.push_back(p.scannedItems()); });

    // One run covers the targets of all applications. The list is sorted and has no neighbouring
    // equals, so no path is measured twice.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(std::is_sorted(runs[0].begin(), runs[0].end()));
    EXPECT_EQ(std::adjacent_find(runs[0].begin(), runs[0].end()), runs[0].end());
    // The negative count is raised to 0, so callers never see progress below zero.
    EXPECT_EQ(progress, (std::vector<std::int64_t>{0, 12}));
    EXPECT_EQ(find(report, "Editor")->appSizeBytes, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(find(report, "tool")->appSizeBytes, 4096);
    EXPECT_FALSE(find(report, "tool")->components[0].isComplete);
    // A target the batch did not cover is measured in process.
    EXPECT_EQ(find(report, "Viewer")->appSizeBytes,
              allocatedBytes(viewer + "/Contents/Info.plist") + allocatedBytes(viewer + "/Contents/MacOS/binary"));
}

TEST_F(UninstallPreviewTest, ACancellationDuringSizingGivesAnEmptyReportAndKeepsTheCache) {
    auto token = std::make_shared<scan::ScanCancellationToken>();
    UninstallScanSetup s = setup();
    // Cancels in the middle of the scan, after applications and leftovers have been collected,
    // which a token cancelled beforehand would not exercise.
    s.batchSizer = [&token](const auto&, const auto&, const auto&) {
        token->cancel();
        return std::nullopt;
    };
    EXPECT_TRUE(LocalUninstallPreview::snapshot(s, true, token, {}).entries.empty());
    s.batchSizer = [](const auto&, const auto&, const auto&) { return std::nullopt; };
    // The full four rows show that the empty report of the cancelled scan was not cached.
    EXPECT_EQ(LocalUninstallPreview::snapshot(s, true, nullptr, {}).entries.size(), 4u);
}

TEST_F(UninstallPreviewTest, TheScanningWorkerMeasuresLikeTheInProcessWalk) {
    const auto worker = testing::builtWorker();
    // Builds without the worker skip the comparison instead of failing.
    if (!worker) GTEST_SKIP() << "the scanning worker is not part of this build";
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(*worker);
    UninstallScanSetup s = setup();
    bool answered = false;
    const auto native = UninstallTargetSizing::workerBatchSizer();
    // Wraps the real sizer to note whether it answered for every path. Targets it misses are
    // measured in process, so without this flag a silent worker would let the scan be compared
    // with itself and pass.
    s.batchSizer = [&](const auto& paths, const auto& cancellation, const auto& onProgress) {
        auto result = native(paths, cancellation, onProgress);
        answered = result.has_value() && result->size() == paths.size();
        return result;
    };
    const auto walked = LocalUninstallPreview::snapshot(s, false, nullptr, {});
    const auto measured = LocalUninstallPreview::snapshot(s, true, nullptr, {});
    // The cache and the worker override are reset before the first assertion, because a failing
    // ASSERT leaves the test at once and would hand both on to later tests.
    LocalUninstallPreview::invalidateCache();
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
    ASSERT_TRUE(answered);
    ASSERT_EQ(measured.entries.size(), walked.entries.size());
    for (std::size_t i = 0; i < walked.entries.size(); ++i) {
        EXPECT_EQ(measured.entries[i].appSizeBytes, walked.entries[i].appSizeBytes) << walked.entries[i].name;
        EXPECT_EQ(measured.entries[i].leftoverSizeText, walked.entries[i].leftoverSizeText) << walked.entries[i].name;
        EXPECT_EQ(measured.entries[i].components, walked.entries[i].components) << walked.entries[i].name;
    }
}

// Uses the Linux layout with its own folder tree, hence no fixture. Cache, data and autostart
// entry share one identifier and look like a complete set of leftovers, yet no row may appear.
TEST(UninstallPreviewLinuxTest, ListsNothingAndCallsNoFolderAnOrphanOnAHomeWithoutAppImagesOrFlatpaks) {
    useEnglishUninstallTexts();
    const sorvi::testing::TempDir dir;
    dir.writeFile("home/.cache/org.example.Tool/cache", "c");
    dir.writeFile("home/.local/share/org.example.Tool/data", "d");
    dir.writeFile("home/.config/autostart/org.example.Tool.desktop", "[Desktop Entry]\nExec=/usr/bin/tool\n");
    platform::UserFolders folders{dir / "home", dir / "home/.local/share", dir / "home/.cache", dir / "home/.config"};
    platform::LinuxApplicationFolders applications = platform::LinuxApplicationFolders::forUser(folders);
    // Clears the system-wide locations that `forUser` may have filled in, so software installed on
    // the test machine cannot become a row.
    applications.systemFlatpakApplications = {};
    applications.systemDesktopEntries = {};
    UninstallScanSetup s{UninstallHomeLayout::linuxDesktop(folders).withLinuxApplications(applications)};
    s.currentUserHome = folders.home;
    s.applicationsFolder = dir / "Applications";
    s.systemApplicationFolders = {};
    EXPECT_TRUE(LocalUninstallPreview::snapshot(s, false, nullptr, {}).entries.empty());
}

TEST_F(UninstallPreviewTest, DisablingAndRestoringAnAgentMovesExactlyThatFileAndRunsLaunchctl) {
    const std::string log = fx.path("launchctl.log");
    fx.dir.writeFile("launchctl", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log +
                                      "'\necho --- >> '" + log + "'\n");
    // The runner starts the script as a program, so it needs the execute permission.
    std::filesystem::permissions(fx.path("launchctl"), std::filesystem::perms::owner_all);

    LaunchctlSettings launchctl;
    launchctl.runner = std::make_shared<platform::LinuxCommandRunner>();
    launchctl.launchctlPath = fx.path("launchctl");
    launchctl.currentUserHome = fx.home;
    // A fixed user id makes the launchctl domain predictable: 501 gives "gui/501" in the log.
    launchctl.userId = 501;
    const AppLaunchAgentManager manager(UninstallHomeLayout::designed(fx.home), std::nullopt, launchctl);

    const std::string agent = fx.home + "/Library/LaunchAgents/org.sample.viewer.agent.plist";
    const std::string otherAgent = fx.home + "/Library/LaunchAgents/com.example.editor.helper.plist";
    const std::string agentBytes = sorvi::testing::readFileText(agent);
    // The label passed in has no effect: the returned state carries "org.sample.viewer.agent", the
    // label in the property list. Passing "ignored" proves that the file decides.
    const auto disabled = manager.disable("ignored", agent);
    ASSERT_TRUE(disabled.ok()) << disabled.error().errorDescription();
    const std::string archived =
        fx.home + "/Library/Application Support/Sorvi/DisabledLaunchAgents/org.sample.viewer.agent.plist";
    EXPECT_EQ(disabled.value(), AppLoginItemState::make("org.sample.viewer.agent", agent, true, archived));
    EXPECT_FALSE(std::filesystem::exists(agent));
    EXPECT_EQ(sorvi::testing::readFileText(archived), agentBytes);
    EXPECT_TRUE(std::filesystem::exists(otherAgent));
    // Exactly one call, which names the agent by domain and label; the other agent is neither
    // moved nor unloaded.
    EXPECT_EQ(sorvi::testing::readFileText(log), "bootout\ngui/501/org.sample.viewer.agent\n---\n");

    // The next scan shows the agent as disabled, lying in the archive, still counted for the viewer.
    const auto report = LocalUninstallPreview::snapshot(setup(), false, nullptr, {});
    const auto* v = find(report, "Viewer");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->loginItems.size(), 1u);
    EXPECT_TRUE(v->loginItems[0].isDisabled);
    // The login item keeps the original location, where a restore would put the file, while the
    // component points to the archive, where the file lies now.
    EXPECT_EQ(v->loginItems[0].plistPath, agent);
    EXPECT_EQ(v->components.back().path, archived);
    EXPECT_EQ(v->source, "App · 2 leftovers · 1 autostart entry");

    // A file that appeared in its old place meanwhile is never overwritten.
    fx.dir.writeFile("home/Library/LaunchAgents/org.sample.viewer.agent.plist", "newer");
    const auto refused = manager.restore("org.sample.viewer.agent", archived);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, AppLaunchAgentError::Kind::DestinationExists);
    EXPECT_EQ(refused.error().errorDescription(), "Destination already exists: " + agent);
    EXPECT_EQ(sorvi::testing::readFileText(agent), "newer");
    EXPECT_EQ(sorvi::testing::readFileText(archived), agentBytes);

    // With the newer file out of the way, the same restore call can succeed.
    std::filesystem::remove(agent);
    const auto restored = manager.restore("ignored", archived);
    ASSERT_TRUE(restored.ok()) << restored.error().errorDescription();
    EXPECT_EQ(restored.value(), AppLoginItemState::make("org.sample.viewer.agent", agent, false));
    EXPECT_EQ(sorvi::testing::readFileText(agent), agentBytes);
    EXPECT_FALSE(std::filesystem::exists(archived));
    // The log gained a single bootstrap call with the domain and the path of the restored file.
    // The refused restore left no trace in it, so it stopped before calling launchctl.
    EXPECT_EQ(sorvi::testing::readFileText(log), "bootout\ngui/501/org.sample.viewer.agent\n---\nbootstrap\ngui/501\n" + agent + "\n---\n");
}

}  // namespace
}  // namespace sorvi::apppreviews
