// The Optimize plugin and model over in-memory services, with the real host over a temporary
// configuration folder (the safeguard list is a file there) and a temporary thumbnail cache.
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/app-previews/OptimizePreviewCatalog.h"
#include "core/app-previews/OptimizeWhitelistStore.h"
#include "core/scan-model/SystemMessageText.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/optimize/OptimizeModel.h"
#include "plugins/optimize/OptimizePlugin.h"
#include "plugins/optimize/OptimizeTexts.h"
#include "plugins/optimize/fakes/FakeMaintenance.h"
#include "plugins/optimize/host/LiveOptimizeHost.h"
#include "plugins/optimize/host/OptimizeRegistration.h"
#include "platform/testing/TempDir.h"

namespace sorvi::optimize {
namespace {

namespace fs = std::filesystem;

using apppreviews::OptimizePreviewCatalog;
using apppreviews::OptimizeWhitelistStore;
using features::LiveOptimizeHost;
using pluginkit::FakePluginContext;
using pluginkit::FakeSystem;

// The ids double as the keys written in the list file: the tests below read and write them there
// as system_maintenance, cache_refresh and dock_refresh.
const std::string kDns(OptimizePreviewCatalog::dnsStepID);
const std::string kThumbnails(OptimizePreviewCatalog::thumbnailStepID);
const std::string kDock(OptimizePreviewCatalog::dockStepID);

// Waits by running the event loop, so work that is posted back to the test's thread can finish;
// blocking on the future at once would hold up that work. For a void future the return is compiled
// out and the call is only a wait.
template <typename T>
T settled(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

// One name serves as id and title. Since letters such as "X" are not catalogue ids, a result line
// writes them as given in both languages.
OptimizePreviewEntry entry(const std::string& name) { return {name, name, "", true, std::nullopt}; }

// Joins the real host, which reads and writes files below a temporary folder, to a fake context
// that holds settings, tasks and system calls in memory. Member order matters: members are
// destroyed in reverse, so the plugin goes first, then the host, the context it was given, and
// last the folder.
class OptimizeModelTest : public ::testing::Test {
protected:
    OptimizeModelTest() {
        m_dir.makeDir("config");
        m_dir.makeDir("cache/thumbnails/normal");
        LiveOptimizeHost::Options options;
        options.configHome = m_dir / "config";
        options.facts.thumbnailCache = m_dir / "cache/thumbnails";
        options.facts.dnsCacheServiceRunning = true;  // the resolver is never started: the fake system runs nothing
        // Replaces the default PreferWorker, so measuring the thumbnail cache does not depend on a
        // worker.
        options.sizing = apppreviews::OptimizeSizingRoad::InProcessOnly;
        m_host = std::make_shared<const LiveOptimizeHost>(std::move(options));
        // The host is also kept in the fixture, so a test can build a second plugin over the same
        // files and settings.
        m_plugin = std::make_unique<OptimizePlugin>(m_fake.context(), m_host);
        // Installs the ordinary answer before any run can start. A test that needs a failed or
        // partial step installs another one later, and that one then counts.
        answerMaintenance(m_fake.system());
    }

    [[nodiscard]] std::string listPath() const { return m_dir / "config/sorvi/whitelist_optimize"; }
    void writeList(const std::string& text) const { m_dir.writeFile("config/sorvi/whitelist_optimize", text); }
    [[nodiscard]] OptimizeModel& model() const { return m_plugin->model(); }
    // Tells two cases apart: nullopt means that no operation was requested at all, an empty set
    // means that one was requested with nothing safeguarded.
    [[nodiscard]] std::optional<std::set<std::string>> lastSkipping() const {
        const auto calls = m_fake.system().calls();
        if (calls.empty()) return std::nullopt;
        return calls.back().input.as<MaintenanceCall>()->skipping;
    }
    // Read from the settings and not from the model, so the tests see what was stored and not
    // merely what the page shows.
    [[nodiscard]] double storedDate() const { return m_fake.settings().get(OptimizeModel::lastOptimizeDateKey); }
    [[nodiscard]] std::int64_t storedCount() const { return m_fake.settings().get(OptimizeModel::lastOptimizeCountKey); }

    testing::TempDir m_dir{"sorvi-optimize"};
    FakePluginContext m_fake{OptimizePlugin::metadata()};
    std::shared_ptr<const LiveOptimizeHost> m_host;
    std::unique_ptr<OptimizePlugin> m_plugin;
};

// The change declared by the registered operation has to be the one the plugin's metadata
// discloses, RunsSystemCommands; the metadata test below checks the other side.
TEST(OptimizeMaintenanceTest, TheRegisteredOperationAndTheTestsAnswerFollowTheExecutorsRule) {
    pluginhost::FeatureRegistry registry;
    features::registerOptimize(registry);
    ASSERT_NE(registry.systemOperations.find(kRunMaintenance), nullptr);
    EXPECT_EQ(registry.systemOperations.find(kRunMaintenance)->change, pluginkit::PluginChange::RunsSystemCommands);

    FakeSystem system;
    // The second argument lists the step ids that are to fail. With b and x skipped, the four
    // entries part as follows: a completes, b is skipped, c fails, and d, marked not safe, is
    // unavailable.
    answerMaintenance(system, {"c"});
    OptimizePreviewReport report;
    for (const char* id : {"a", "b", "c"}) report.entries.push_back({id, id, id, true, std::nullopt});
    report.entries.push_back({"d", "d", "d", false, std::nullopt});
    const auto result = pluginkit::answerAs<LocalOptimizeResult>(settled(system.perform(maintenanceCall(report, {"b", "x"}))));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().completed.size(), 1u);
    EXPECT_EQ(result.value().skipped.at(0).id, "b");
    EXPECT_EQ(result.value().failed.at(0).id, "c");
    EXPECT_EQ(result.value().unavailable.at(0).id, "d");
    // The key x matches no entry, yet it arrives in the call: the skip set is passed on whole and
    // is not cut down to the report's steps.
    EXPECT_EQ(system.calls().at(0).input.as<MaintenanceCall>()->skipping, (std::set<std::string>{"b", "x"}));
}

TEST(OptimizeTextsTest, ResultLineInBothLanguages) {
    struct Case {
        LocalOptimizeResult result;
        std::string english;
        std::string chinese;
    };
    // A thumbnail reset that removed most of the cache and left one folder it may not change.
    LocalOptimizeResult partly;
    // The carried title is Chinese, while the English line expects "Thumbnail Cache Reset". The
    // name must therefore come from the step's id and the language asked for, not from the title
    // in the entry.
    partly.partial = {{kThumbnails, "缩略图缓存重置", "", true, std::nullopt}};
    partly.failed = {entry("X")};
    // The two numbers are the entries removed (41) and the entries left (2), followed by one path
    // that stayed and its cause. The cause is held as English system text and translated only when
    // the Chinese line is written.
    partly.shortfalls = {{kThumbnails, 41, 2, "large/a.png", "Permission denied", std::nullopt, std::nullopt}};
    // The first four brace groups are the completed, skipped, failed and unavailable steps. The
    // completed count is written even at zero, while an empty group among the other three adds no
    // words to the line.
    const std::vector<Case> cases = {
        {{}, "Completed 0.", "已完成 0 项。"},
        {{{entry("A"), entry("B")}, {entry("C")}, {}, {}, {}, {}},
         "Completed 2, skipped 1 safeguarded.",
         "已完成 2 项，按保护项跳过 1 项。"},
        {{{entry("A")}, {}, {entry("X"), entry("Y")}, {}, {}, {}},
         "Completed 1, X, Y did not succeed.",
         "已完成 1 项，X、Y 没有成功。"},
        {{{}, {entry("A"), entry("B"), entry("C")}, {}, {}, {}, {}},
         "Completed 0, skipped 3 safeguarded.",
         "已完成 0 项，按保护项跳过 3 项。"},
        // A step this system cannot run is named, never counted as completed or failed.
        {{{entry("A")}, {entry("B")}, {entry("X")}, {entry("Restart Desktop Panel")}, {}, {}},
         "Completed 1, skipped 1 safeguarded, X did not succeed, Restart Desktop Panel not available on this system.",
         "已完成 1 项，按保护项跳过 1 项，X 没有成功，Restart Desktop Panel 在此系统上不可用。"},
        // Done in part: what went, what stayed and why, the step named in the line's language.
        {partly,
         "Completed 0, Thumbnail Cache Reset partly done: removed 41 items, 2 items could not be removed "
         "(large/a.png: Permission denied), X did not succeed.",
         "已完成 0 项，缩略图缓存重置 只完成了一部分：已删除 41 项，2 项没能删除（large/a.png：没有权限），X 没有成功。"},
    };
    // The same result object goes through both languages, so nothing in it may be tied to the
    // language in which it was made.
    for (const auto& c : cases) {
        EXPECT_EQ(OptimizeTexts::resultLine(c.result, AppResolvedLanguage::English), c.english);
        EXPECT_EQ(OptimizeTexts::resultLine(c.result, AppResolvedLanguage::Chinese), c.chinese);
    }
}

// A stored date of 0 means that no run has taken place: there is no line then, even with a count
// of 3.
TEST(OptimizeTextsTest, LastRunLineOnlyAfterARun) {
    const auto now = std::chrono::system_clock::now();
    EXPECT_FALSE(OptimizeTexts::lastRunLine(0, 3, now, AppResolvedLanguage::English));
    // The date is passed as seconds since the clock's epoch in a double. Only the fixed start and
    // the count at the end of the line are compared; the wording of the time between them is left
    // open.
    const double oneHourAgo = std::chrono::duration<double>((now - std::chrono::hours(1)).time_since_epoch()).count();
    const auto english = OptimizeTexts::lastRunLine(oneHourAgo, 2, now, AppResolvedLanguage::English);
    ASSERT_TRUE(english);
    EXPECT_TRUE(english->starts_with("Last optimized ") && english->ends_with(" · 2 items")) << *english;
    const auto chinese = OptimizeTexts::lastRunLine(oneHourAgo, 2, now, AppResolvedLanguage::Chinese);
    ASSERT_TRUE(chinese);
    EXPECT_TRUE(chinese->starts_with("上次优化 ") && chinese->ends_with(" · 执行 2 项")) << *chinese;
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(OptimizeTextsTest, EnglishCountsOfOneTakeTheSingular) {
    const auto now = std::chrono::system_clock::now();
    const double oneHourAgo = std::chrono::duration<double>((now - std::chrono::hours(1)).time_since_epoch()).count();
    const auto english = AppResolvedLanguage::English;
    const auto chinese = AppResolvedLanguage::Chinese;
    struct Case {
        std::size_t n;
        std::string last, steps, preview, custom;
    };
    // The count changes more than the noun: for one, the preview text says "running it" and the
    // custom line says "is". Zero takes the plural forms, as two does.
    for (const Case& c : {
             Case{0, " · 0 items", "0 steps", "0 items. You will confirm again before running them.",
                  "0 custom items are also preserved."},
             Case{1, " · 1 item", "1 step", "1 item. You will confirm again before running it.",
                  "1 custom item is also preserved."},
             Case{2, " · 2 items", "2 steps", "2 items. You will confirm again before running them.",
                  "2 custom items are also preserved."},
         }) {
        const std::string k = std::to_string(c.n);
        // The last-run line takes the signed type of the stored count, while the other texts take
        // a size.
        const auto count = static_cast<std::int64_t>(c.n);
        EXPECT_TRUE(OptimizeTexts::lastRunLine(oneHourAgo, count, now, english)->ends_with(c.last)) << c.n;
        EXPECT_TRUE(OptimizeTexts::lastRunLine(oneHourAgo, count, now, chinese)->ends_with(" · 执行 " + k + " 项")) << c.n;
        EXPECT_EQ(OptimizeTexts::contractSubtitle(c.n, english), c.steps);
        EXPECT_EQ(OptimizeTexts::contractSubtitle(c.n, chinese), "共 " + k + " 项");
        EXPECT_EQ(OptimizeTexts::previewSubtitle(c.n, english), c.preview);
        EXPECT_EQ(OptimizeTexts::previewSubtitle(c.n, chinese), k + " 项，正式执行前仍会再次确认。");
        EXPECT_EQ(OptimizeTexts::customKeysLine(c.n, english), c.custom);
        EXPECT_EQ(OptimizeTexts::customKeysLine(c.n, chinese), "另外保留了 " + k + " 个自定义项。");
    }
}

TEST_F(OptimizeModelTest, PluginMetadataAndPrimaryAction) {
    const auto& metadata = OptimizePlugin::metadata();
    EXPECT_EQ(metadata.id, pluginkit::PluginID("optimize"));
    EXPECT_EQ(metadata.disclosure.changes, (std::set<pluginkit::PluginChange>{pluginkit::PluginChange::RunsSystemCommands}));
    ASSERT_EQ(metadata.settingsSchema.size(), 2u);
    EXPECT_EQ(metadata.settingsSchema[0]->name(), "lastOptimizeDate");
    EXPECT_EQ(metadata.settingsSchema[1]->name(), "lastOptimizeCount");
    // Has to come before the first use of model(), which hands out a reference and so needs a
    // model to exist. Building the plugin alone makes none.
    EXPECT_FALSE(m_plugin->hasModel());

    EXPECT_EQ(m_plugin->primaryAction()->title, (LocalizedText{"预览优化项目", "Preview Optimization Items"}));
    EXPECT_EQ(m_plugin->makeView().model, m_plugin->makeSettingsSection()->model) << "one model for page and settings";
    settled(model().runPreview());
    ASSERT_TRUE(model().hasReport());
    // The title depends on whether a report is held, not on whether a run took place, so it stays
    // "Re-preview" after the run below as well.
    EXPECT_EQ(m_plugin->primaryAction()->title, (LocalizedText{"重新预览", "Re-preview"}));
    settled(model().runOptimize());
    EXPECT_TRUE(model().hasReport()) << "a run keeps the report";
    EXPECT_EQ(m_plugin->primaryAction()->title, (LocalizedText{"重新预览", "Re-preview"}));
}

// The order of the rows is part of what is checked: the Dock is looked up as the third entry by
// its position. The subtitle counts all three rows, including the Dock, which cannot run here.
TEST_F(OptimizeModelTest, PreviewListsTheCatalogueAndLeavesTheResultLine) {
    EXPECT_EQ(model().headerTitle(), QStringLiteral("Not optimized yet"));
    settled(model().runPreview());
    ASSERT_TRUE(model().report());
    std::vector<std::string> ids;
    for (const auto& row : model().report()->entries) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{kDns, kThumbnails, kDock}));
    EXPECT_FALSE(model().report()->entries[2].safe) << "the Dock has no counterpart here";
    EXPECT_EQ(model().previewSubtitle(), QStringLiteral("3 items. You will confirm again before running them."));

    // A run comes first so that there is a result line for the second preview to leave alone.
    settled(model().runOptimize());
    const QString line = model().lastResultDetail();
    settled(model().runPreview());
    EXPECT_EQ(model().lastResultDetail(), line) << "a preview never clears the result line";
}

TEST_F(OptimizeModelTest, SaveWritesTheListsExactBytes) {
    // Covers each kind of line the reader must handle: a comment with and without a space after
    // the sign, a key with blanks around it, an empty line, and two keys that belong to no step.
    // Those two stay in file order, custom-b before custom-a, and are not sorted.
    writeList("# mine\n  dock_refresh \n\ncustom-b\n#system_maintenance\nsystem_maintenance\ncustom-a\n");
    model().openSafeguards();
    EXPECT_TRUE(model().showingSafeguards());
    EXPECT_EQ(model().selection(), (std::set<std::string>{kDock, kDns})) << "trimmed, comments and blank lines skipped";
    EXPECT_EQ(model().customKeys(), (std::vector<std::string>{"custom-b", "custom-a"}));
    EXPECT_EQ(model().customKeysLine(), QStringLiteral("2 custom items are also preserved."));
    // The language is switched while the sheet is open; the line is worded anew from the keys
    // already loaded.
    model().setEnglish(false);
    EXPECT_EQ(model().customKeysLine(), QStringLiteral("另外保留了 2 个自定义项。"));

    // Starting from Dock and DNS, the first toggle takes the Dock out and the second puts the
    // thumbnails in, which leaves DNS and thumbnails to be saved.
    model().toggleSafeguard(QString::fromStdString(kDock));
    model().toggleSafeguard(QString::fromStdString(kThumbnails));
    model().saveSafeguards();
    EXPECT_FALSE(model().showingSafeguards()) << "a save closes the sheet";
    // The file is written anew: the header, a blank line, the chosen steps, then the custom keys
    // in the order they were read. The steps follow the catalogue's order; the sorted selection
    // set would put cache_refresh first. The comment "# mine" is not carried over.
    EXPECT_EQ(sorvi::testing::readFileText(listPath()),
              "# Sorvi Optimization Whitelist - These optimization steps will be skipped\n\n"
              "system_maintenance\ncache_refresh\ncustom-b\ncustom-a\n");

    // Restore Defaults then Save: no step, the custom keys still there.
    model().openSafeguards();
    model().restoreDefaults();
    EXPECT_TRUE(model().selection().empty());
    EXPECT_EQ(model().customKeys().size(), 2u);
    model().saveSafeguards();
    EXPECT_EQ(sorvi::testing::readFileText(listPath()),
              "# Sorvi Optimization Whitelist - These optimization steps will be skipped\n\ncustom-b\ncustom-a\n");
}

TEST_F(OptimizeModelTest, TogglingTwiceAndCancelWriteNothing) {
    writeList("cache_refresh\n");
    model().openSafeguards();
    const auto before = model().selection();
    // Two toggles of the same step cancel out, so the selection must equal the one that was
    // loaded.
    model().toggleSafeguard(QString::fromStdString(kDns));
    model().toggleSafeguard(QString::fromStdString(kDns));
    EXPECT_EQ(model().selection(), before);
    // Leaves a real edit pending, so that the cancel has something to drop; the file and the
    // reopened sheet must both lack the Dock.
    model().toggleSafeguard(QString::fromStdString(kDock));
    model().cancelSafeguards();
    EXPECT_FALSE(model().showingSafeguards());
    EXPECT_EQ(sorvi::testing::readFileText(listPath()), "cache_refresh\n");
    // Opening again, from anywhere, shows the saved list.
    model().openSafeguards();
    EXPECT_EQ(model().selection(), (std::set<std::string>{kThumbnails}));
}

// Sets the two possible sources against each other. The file names the DNS step while the working
// copy is emptied by Restore Defaults, and a cancelled sheet leaves that copy empty in memory. The
// run has to read the file again, so it still skips DNS.
TEST_F(OptimizeModelTest, RunSkipsWhatTheFileSaysNotTheWorkingCopy) {
    writeList("system_maintenance\n");
    settled(model().runPreview());
    model().openSafeguards();
    model().restoreDefaults();
    model().cancelSafeguards();
    EXPECT_TRUE(model().selection().empty());

    settled(model().runOptimize());
    EXPECT_EQ(lastSkipping(), (std::set<std::string>{kDns}));
    // Of the three steps, DNS is skipped, the thumbnail reset completes and the Dock cannot run
    // here. The stored count is therefore 1, and neither the skipped nor the unavailable step adds
    // to it.
    EXPECT_EQ(model().lastResultDetail(),
              QStringLiteral("Completed 1, skipped 1 safeguarded, Restart Desktop Panel not available on this system."));
    EXPECT_EQ(storedCount(), 1);
    EXPECT_GT(storedDate(), 0);
    EXPECT_TRUE(model().headerTitle().startsWith(QStringLiteral("Last optimized "))) << model().headerTitle().toStdString();
}

TEST_F(OptimizeModelTest, TheCountStoresCompletedStepsOnly) {
    settled(model().runPreview());
    // Takes the place of the fixture's answer, so that the thumbnail step now fails.
    answerMaintenance(m_fake.system(), {kThumbnails});
    settled(model().runOptimize());
    EXPECT_EQ(storedCount(), 1) << "the DNS step; the thumbnail reset failed and the Dock is unavailable";
    EXPECT_EQ(model().lastOptimizeCount(), 1);
    EXPECT_EQ(model().lastResultDetail(),
              QStringLiteral("Completed 1, Thumbnail Cache Reset did not succeed, Restart Desktop Panel not available on this "
                             "system."));
}

// A thumbnail reset done in part reaches the page as such, with its counts and its cause, in
// both languages; the header counts it with the completed steps: it ran and removed entries.
TEST_F(OptimizeModelTest, APartialResetReadsAsPartialWithItsReason) {
    // The preview supplies the entries that the answer below sorts; without a report the run would
    // hand over none.
    settled(model().runPreview());
    m_fake.system().answer(kRunMaintenance, [](const pluginkit::SystemOperationCall& call)
                                                -> pluginkit::PluginResult<pluginkit::SystemOperationValue> {
        const auto* input = call.input.as<MaintenanceCall>();
        LocalOptimizeResult result;
        for (const auto& step : input->report.entries) {
            // The thumbnail step is picked out first, then the steps that cannot run here. The
            // real catalogue thus gives one partial step (thumbnails), one unavailable (Dock) and
            // one completed (DNS).
            if (step.id == kThumbnails) result.partial.push_back(step);
            else if (!step.safe) result.unavailable.push_back(step);
            else result.completed.push_back(step);
        }
        // Twelve entries removed and one left gives a plural and a singular in the same English
        // sentence.
        result.shortfalls = {{kThumbnails, 12, 1, "large/c.png", "Permission denied", std::nullopt, std::nullopt}};
        return pluginkit::SystemOperationValue::of(std::move(result));
    });
    settled(model().runOptimize());
    EXPECT_EQ(model().headerCaption(),
              QStringLiteral("Completed 1, Thumbnail Cache Reset partly done: removed 12 items, 1 item could not be "
                             "removed (large/c.png: Permission denied), Restart Desktop Panel not available on this "
                             "system."));
    model().setEnglish(false);
    EXPECT_EQ(model().headerCaption(),
              QStringLiteral("已完成 1 项，缩略图缓存重置 只完成了一部分：已删除 12 项，1 项没能删除（large/c.png：没有权限），"
                             "重启桌面面板 在此系统上不可用。"));
    model().setEnglish(true);
    // One completed step plus one partial step makes 2, although the line itself says "Completed
    // 1".
    EXPECT_EQ(storedCount(), 2);
    EXPECT_EQ(model().lastOptimizeCount(), 2);
}

// The only step that did anything was a thumbnail reset that removed 5 entries and kept one:
// the header says one step ran, never "0 items", and a new page reads the same from the
// settings. A run where nothing ran at all still counts none.
TEST_F(OptimizeModelTest, TheHeaderCountsAStepThatRanInPart) {
    settled(model().runPreview());
    // Builds both runs from one rule: the thumbnail step is partial or failed depending on the
    // flag, and every other step is unavailable. The completed list therefore stays empty in both
    // runs, and only the partial step can raise the count.
    const auto answer = [this](bool removedSome) {
        m_fake.system().answer(kRunMaintenance, [removedSome](const pluginkit::SystemOperationCall& call)
                                                    -> pluginkit::PluginResult<pluginkit::SystemOperationValue> {
            LocalOptimizeResult result;
            for (const auto& step : call.input.as<MaintenanceCall>()->report.entries) {
                if (step.id == kThumbnails) (removedSome ? result.partial : result.failed).push_back(step);
                else result.unavailable.push_back(step);
            }
            // The shortfall agrees with the chosen list: 5 removed and 1 left for the partial run,
            // 0 removed and 1 left for the failed one.
            result.shortfalls = {{kThumbnails, removedSome ? 5 : 0, 1, "large/c.png", "Permission denied", std::nullopt,
                                  std::nullopt}};
            return pluginkit::SystemOperationValue::of(std::move(result));
        });
    };
    answer(true);
    settled(model().runOptimize());
    EXPECT_EQ(storedCount(), 1);
    EXPECT_TRUE(model().headerTitle().endsWith(QStringLiteral(" · 1 item"))) << model().headerTitle().toStdString();
    model().setEnglish(false);
    EXPECT_TRUE(model().headerTitle().endsWith(QStringLiteral(" · 执行 1 项"))) << model().headerTitle().toStdString();
    model().setEnglish(true);
    // A second plugin over the same context has no run of its own, so the 1 it shows can come only
    // from the stored settings.
    const OptimizePlugin next(m_fake.context(), m_host);
    EXPECT_EQ(next.model().lastOptimizeCount(), 1);

    // The run takes the preview again; the next run starts once it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_fake.tasks().status().current(); }, 30000));
    answer(false);
    settled(model().runOptimize());
    // A run in which nothing worked still overwrites the earlier count: the 1 from the first run
    // becomes 0, and the header keeps its last-run form.
    EXPECT_EQ(storedCount(), 0);
    EXPECT_TRUE(model().headerTitle().endsWith(QStringLiteral(" · 0 items"))) << model().headerTitle().toStdString();
}

// The thumbnail line showed the size from before the run until the next preview; the run takes
// the preview again. The result line is written in the language it is read in, step names too.
TEST_F(OptimizeModelTest, ARunTakesThePreviewAgainAndItsLineFollowsTheLanguage) {
    // Large enough that the size shown cannot read as 0 KB, which is the value expected once the
    // file is gone.
    m_dir.writeFile("cache/thumbnails/normal/a.png", std::string(256 * 1024, 'x'));
    settled(model().runPreview());
    // Reads the rows in the form the page gets them and finds the step by its id. If there is no
    // such row the result is an empty string, which fails the checks on the line's start and on
    // its final text.
    const auto thumbnailLine = [this] {
        for (const QVariant& row : model().entries()) {
            const QVariantMap map = row.toMap();
            if (map.value(QStringLiteral("id")).toString().toStdString() == kThumbnails) {
                return map.value(QStringLiteral("detail")).toString();
            }
        }
        return QString();
    };
    // Has to be taken before the file is removed, since it stands for the size from before the
    // run.
    const QString before = thumbnailLine();
    ASSERT_TRUE(before.startsWith(QStringLiteral("Thumbnail cache: "))) << before.toStdString();
    ASSERT_NE(before, QStringLiteral("Thumbnail cache: 0 KB"));
    // What the reset does: the cache is emptied (the fake system runs nothing itself).
    std::filesystem::remove(m_dir / "cache/thumbnails/normal/a.png");
    settled(model().runOptimize());
    // The run's future can finish before the preview that follows it, so the line is waited for
    // and not read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbnailLine() == QStringLiteral("Thumbnail cache: 0 KB"); }, 30000))
        << thumbnailLine().toStdString();

    EXPECT_EQ(model().lastResultDetail(), QStringLiteral("Completed 2, Restart Desktop Panel not available on this system."));
    model().setEnglish(false);
    EXPECT_EQ(model().lastResultDetail(), QStringLiteral("已完成 2 项，重启桌面面板 在此系统上不可用。"));
    EXPECT_EQ(model().headerCaption(), model().lastResultDetail());
    model().setEnglish(true);
}

TEST_F(OptimizeModelTest, ARunWithoutAPreviewRunsNothingAndIsStillRecorded) {
    settled(model().runOptimize());
    // The empty set shows that the operation was requested, with nothing to skip; nullopt would
    // mean that no request was made. With no entries to sort, the result is "Completed 0." and the
    // date is stored beside a count of 0.
    EXPECT_EQ(lastSkipping(), std::set<std::string>{});
    EXPECT_EQ(model().lastResultDetail(), QStringLiteral("Completed 0."));
    EXPECT_EQ(storedCount(), 0);
    EXPECT_GT(storedDate(), 0);
}

TEST_F(OptimizeModelTest, AnUnreadableListRefusesTheRunAndWarnsInTheSheet) {
    // A folder where the list should be: unreadable as a list, whoever runs the test.
    m_dir.makeDir("config/sorvi/whitelist_optimize");
    settled(model().runPreview());
    // Empties the working copy on purpose. A run that fell back on it when the file cannot be read
    // would skip nothing and start the steps, and the check for no calls would then fail.
    model().setSelection({});
    settled(model().runOptimize());
    EXPECT_TRUE(m_fake.system().calls().empty()) << "no step may run";
    // A refused run is not recorded: the date stays 0, which reads as never run, and no result
    // line appears.
    EXPECT_EQ(storedDate(), 0);
    EXPECT_EQ(model().lastResultDetail(), QString());
    // Builds the refusal text directly with a made-up cause, to check that it names the list's
    // place and says that nothing ran.
    const std::string message = OptimizeTexts::unreadableListForRun(listPath(), "reason", AppResolvedLanguage::English);
    EXPECT_NE(message.find(listPath()), std::string::npos);
    EXPECT_NE(message.find("No step was run"), std::string::npos);

    model().openSafeguards();
    EXPECT_TRUE(model().showingSafeguards());
    EXPECT_TRUE(model().safeguardError().contains(QString::fromStdString(listPath()))) << model().safeguardError().toStdString();
    EXPECT_FALSE(model().canSaveSafeguards());
    // Called although canSaveSafeguards() is false: the save must refuse by itself and not rely on
    // a disabled button. The sheet stays open and the folder stays where it was.
    model().saveSafeguards();
    EXPECT_TRUE(model().showingSafeguards()) << "nothing replaces a list that could not be read";
    EXPECT_TRUE(fs::is_directory(listPath()));
}

// The list's place and the system's cause read as every message writes them: the place from the
// home folder on, the cause translated in Chinese (never the English system text).
TEST_F(OptimizeModelTest, AnUnreadableListIsToldWithItsPlaceFromTheHomeAndItsCauseInTheLanguage) {
    m_dir.makeDir("config/sorvi/whitelist_optimize");
    // The home folder is a setting of the whole process, so the old value is kept and put back
    // before the checks; otherwise later tests would shorten their paths against this folder.
    const std::string savedHome = scan::SystemMessageText::homeFolder();
    scan::SystemMessageText::setHomeFolder(m_dir.path());
    model().openSafeguards();
    const std::string english = model().safeguardError().toStdString();
    model().setEnglish(false);
    // The list is opened again after the switch, so that the error is written anew in Chinese.
    model().openSafeguards();
    const std::string chinese = model().safeguardError().toStdString();
    model().setEnglish(true);
    scan::SystemMessageText::setHomeFolder(savedHome);
    for (const std::string& message : {english, chinese}) {
        // The path must begin at "~" after a space, and the full temporary path may appear nowhere
        // in the message.
        EXPECT_NE(message.find(" ~/config/sorvi/whitelist_optimize"), std::string::npos) << message;
        EXPECT_EQ(message.find(m_dir.path()), std::string::npos) << message;
    }
    EXPECT_NE(english.find(": not a regular file)"), std::string::npos) << english;
    EXPECT_EQ(chinese.find("not a regular file"), std::string::npos) << chinese;
    EXPECT_NE(chinese.find("（打开 ~/config/sorvi/whitelist_optimize：不是普通文件）"), std::string::npos) << chinese;
}

TEST_F(OptimizeModelTest, AFailedSaveKeepsTheSheetOpenWithTheEdits) {
    writeList("cache_refresh\n");
    model().openSafeguards();
    // The sheet is opened while the list can still be read, so the failure comes from the save
    // alone. The working copy then holds the thumbnails from the file and the Dock from this edit.
    model().toggleSafeguard(QString::fromStdString(kDock));
    // The list's folder replaced by a file: the save cannot write there, whoever runs the test.
    fs::remove_all(m_dir / "config/sorvi");
    m_dir.writeFile("config/sorvi", "not a folder");
    model().saveSafeguards();
    EXPECT_TRUE(model().showingSafeguards());
    // Unlike a successful save, a failed one keeps both the sheet and the selection, so the user
    // can try again without ticking the steps anew.
    EXPECT_EQ(model().selection(), (std::set<std::string>{kThumbnails, kDock}));
    EXPECT_TRUE(model().safeguardError().startsWith(QStringLiteral("Could not save ")))
        << model().safeguardError().toStdString();
    EXPECT_EQ(sorvi::testing::readFileText(m_dir / "config/sorvi"), "not a folder");
}

TEST_F(OptimizeModelTest, ARefusedRunLeavesEverythingAsItWas) {
    settled(model().runPreview());
    settled(model().runOptimize());
    const double date = storedDate();
    const QString line = model().lastResultDetail();
    // From here on the task service turns new work away, so the second run is refused before it
    // reaches the system.
    m_fake.tasks().setBlocked(true);
    settled(model().runOptimize());
    EXPECT_EQ(storedDate(), date);
    EXPECT_EQ(model().lastResultDetail(), line);
    // The one call is that of the first run; the refused run added none.
    EXPECT_EQ(m_fake.system().calls().size(), 1u);
}

TEST_F(OptimizeModelTest, DeleteStoredDataRemovesOnlyOurList) {
    writeList("cache_refresh\n");
    // A list of the same name in a neighbouring folder, which the deletion must leave alone. It
    // names the Dock, so it can be told from our list, which names the thumbnails.
    m_dir.writeFile("config/quarn/whitelist_optimize", "dock_refresh\n");
    // nullopt means that there is nothing to tell the user; a text comes back only when the list
    // could not be deleted.
    EXPECT_EQ(m_plugin->deleteStoredData(), std::nullopt);
    EXPECT_FALSE(fs::exists(listPath()));
    EXPECT_TRUE(fs::exists(m_dir / "config/quarn/whitelist_optimize"));
    EXPECT_EQ(m_plugin->deleteStoredData(), std::nullopt);  // nothing left: silent
    model().openSafeguards();
    EXPECT_EQ(model().selection(), (std::set<std::string>{kDock})) << "the earlier tool's list is read again";

    // A list that cannot be reached (a file where its folder belongs, as root too) is said to
    // have stayed, with the cause.
    fs::remove_all(m_dir / "config/sorvi");
    m_dir.writeFile("config/sorvi", "not a folder");
    // The path now runs through a plain file, so the system answers "Not a directory". That is a
    // different case from a list that is simply absent, which was silent above.
    const std::optional<std::string> told = m_plugin->deleteStoredData();
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->starts_with("The optimization safeguard list could not be deleted and stayed: ")) << *told;
    EXPECT_NE(told->find("Not a directory"), std::string::npos) << *told;
}

}  // namespace
}  // namespace sorvi::optimize
