/*
 * Pins down how Category Cleanup words its results, narrows a selection and drives scans and
 * removals, with fakes in place of the engine, the task runner and the host's removal. The text
 * and rule tests call their functions directly on hand-built summaries. The model tests prime the
 * fake engine with a list of events, run a scan or removal to its end, then read the model, the
 * stored settings and the requests the fakes recorded. Priming has to come before the run. Each
 * test gets its own fixture, so the process environment is the state to put back, and the fixture
 * does that.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/category-cleanup/CategoryCleanupModel.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "plugins/category-cleanup/CategoryCleanupRules.h"
#include "plugins/category-cleanup/CategoryCleanupTexts.h"
#include "core/scan-model/SizeText.h"
#include "ui-kit/rules/CapacityTexts.h"

namespace sorvi::categorycleanup {
namespace {

namespace ev = engine::event;
using cleanup::CleanupItemResult;
using pluginkit::EngineEvent;
using pluginkit::FakePluginContext;
using previews::CategoryCleanupEntry;
using previews::CategoryCleanupSummary;
using scan::AppResolvedLanguage;
using scan::CleanupDestination;
using Kind = previews::CategoryCleanupKind;

constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;

// Waits for a future while the event loop keeps turning, so work queued to this thread can still
// run; blocking on the future at once could leave that work stuck.
template <typename T>
T settled(QFuture<T> future) {
    // A timeout after 30000 ms only records a failure and does not leave the function. For a
    // future with a value, result() below then blocks until the value is there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

// Wraps an event in the envelope the engine would send. The request id, job id and the other
// envelope fields are the same for each event, so tests differ only in the kinds and their order.
EngineEvent at(engine::EngineEventKind kind) {
    return EngineEvent{engine::RequestID("r"), engine::JobID(engine::JobID::Bytes{}), 0, {}, std::move(kind)};
}

// Builds a listed entry named after the last part of its path. An inode of 0 means the entry has
// no file identity; another number gives one, so 77 becomes FileIdentity{1, 77}, which the removal
// test looks for in the request.
CategoryCleanupEntry entry(const std::string& path, std::int64_t bytes, std::uint64_t inode = 0) {
    std::optional<scan::FileIdentity> identity;
    if (inode != 0) identity = scan::FileIdentity{1, inode};
    const auto name = std::filesystem::path(path).filename().string();
    return CategoryCleanupEntry::make(name, path, "test", bytes, std::nullopt, false, std::nullopt, std::nullopt,
                                      identity, std::nullopt);
}

// Builds a summary whose total is the sum of the listed entries, while the count can be set apart
// to imitate a truncated list. Entries of 4096 and 1024 bytes with discovered = 900 give a total
// of 5120 and a count of 900.
CategoryCleanupSummary summary(Kind kind, std::vector<CategoryCleanupEntry> entries, std::int64_t discovered = -1,
                               std::int64_t inaccessible = 0) {
    std::int64_t total = 0;
    for (const auto& e : entries) total += e.byteCount;
    // The default of -1 means "count the entries"; a plain 0 would not do as the marker, because
    // it is a count a caller may want.
    const auto count = discovered >= 0 ? discovered : static_cast<std::int64_t>(entries.size());
    return CategoryCleanupSummary::make(kind, std::move(entries), total, count, inaccessible);
}

engine::AppScanResult resultOf(std::vector<CategoryCleanupSummary> summaries) {
    return engine::AppScanResult(CategoryCleanupReport(std::move(summaries)));
}

// ---- texts -------------------------------------------------------------------------------

TEST(CategoryCleanupTexts, TabStatusBeforeDuringAndAfterAScan) {
    // An empty summary is a finished category with nothing in it. It must read differently from a
    // null pointer, which stands for a category with no result yet.
    const auto empty = CategoryCleanupSummary::empty(Kind::Music);
    const auto truncated = summary(Kind::Documents, {entry("/h/Documents/a.txt", 2048)}, 700);
    struct Case {
        const CategoryCleanupSummary* summary;
        bool scanning;
        AppResolvedLanguage language;
        std::string expected;
    } cases[] = {
        {nullptr, false, kEnglish, "Not scanned"},
        {nullptr, false, kChinese, "尚未扫描"},
        {nullptr, true, kEnglish, "Waiting"},
        {nullptr, true, kChinese, "等待扫描"},
        {&empty, false, kEnglish, "0 KB · 0 items"},
        {&empty, true, kChinese, "0 KB · 0 项"},
        // A truncated list still counts everything discovered.
        {&truncated, false, kEnglish, truncated.sizeText() + " · 700 items"},
    };
    // The expected text doubles as the failure message, since the loop gives each case the same
    // source line.
    for (const auto& c : cases) {
        EXPECT_EQ(CategoryCleanupTexts::tabStatus(c.summary, c.scanning, c.language), c.expected) << c.expected;
    }
}

TEST(CategoryCleanupTexts, SummaryLineAddsTruncationAndUnreadableLocations) {
    // One entry listed and one discovered, so neither extra sentence applies. The next two
    // summaries each discover 900 items but list only two and one, which brings in the truncation
    // note.
    const auto plain = summary(Kind::Videos, {entry("/h/Videos/a.mkv", 4096)});
    const auto cut = summary(Kind::Videos, {entry("/h/Videos/a.mkv", 4096), entry("/h/Videos/b.mkv", 1024)}, 900);
    const auto unreadable = summary(Kind::Videos, {entry("/h/Videos/a.mkv", 4096)}, 900, 2);
    // The capacity part comes from the same helper the line is built with, so this test fixes the
    // order and separators of the parts and leaves the helper's own wording free.
    const std::string detailEn = kit::CapacityTexts::summaryDetail(plain.capacity, kEnglish);
    const std::string detailZh = kit::CapacityTexts::summaryDetail(plain.capacity, kChinese);
    EXPECT_EQ(CategoryCleanupTexts::summaryLine(plain, scan::CleanupDestination::Trash, kEnglish), "1 item · " + detailEn);
    EXPECT_EQ(CategoryCleanupTexts::summaryLine(plain, scan::CleanupDestination::Trash, kChinese), "1 项 · " + detailZh);
    EXPECT_EQ(CategoryCleanupTexts::summaryLine(cut, scan::CleanupDestination::Trash, kEnglish),
              "900 items · " + kit::CapacityTexts::summaryDetail(cut.capacity, kEnglish) + " · Showing the largest 2");
    EXPECT_EQ(CategoryCleanupTexts::summaryLine(cut, scan::CleanupDestination::Trash, kChinese),
              "900 项 · " + kit::CapacityTexts::summaryDetail(cut.capacity, kChinese) + " · 显示最大的 2 项");
    // The unreadable summary lists the same single 4096-byte entry as the plain one, which is why
    // the plain detail text is expected here again. The truncation note comes before the note on
    // unreadable locations.
    EXPECT_EQ(CategoryCleanupTexts::summaryLine(unreadable, scan::CleanupDestination::Trash, kEnglish),
              "900 items · " + detailEn + " · Showing the largest 1 · Some locations were unreadable; totals may be incomplete");
    EXPECT_EQ(CategoryCleanupTexts::summaryLine(unreadable, scan::CleanupDestination::Trash, kChinese),
              "900 项 · " + detailZh + " · 显示最大的 1 项 · 部分位置无法读取，合计可能不完整");
}

TEST(CategoryCleanupTexts, ReviewAreaAndEmptyStateFollowTheSummary) {
    using Area = CategoryReviewArea;
    const auto nothing = CategoryCleanupSummary::empty(Kind::Mail);
    // Empty as well, but with one location that could not be read; that alone changes the message,
    // because "nothing was found" would claim more than the scan knows.
    const auto unreadable = CategoryCleanupSummary::empty(Kind::Mail, 1);
    const auto some = summary(Kind::Mail, {entry("/h/a.pdf", 10)});
    EXPECT_EQ(CategoryCleanupTexts::reviewArea(nullptr, false), Area::ChooseCategory);
    EXPECT_EQ(CategoryCleanupTexts::reviewArea(nullptr, true), Area::Waiting);
    // A summary that is already there wins over the running scan: the category shows its own
    // outcome while others are still being scanned.
    EXPECT_EQ(CategoryCleanupTexts::reviewArea(&nothing, true), Area::Empty);
    EXPECT_EQ(CategoryCleanupTexts::reviewArea(&some, false), Area::List);
    EXPECT_EQ(CategoryCleanupTexts::emptyStateText(nothing, kEnglish), "No downloaded mail attachments were found.");
    EXPECT_EQ(CategoryCleanupTexts::emptyStateText(nothing, kChinese), "没有发现已下载的邮件附件。");
    EXPECT_EQ(CategoryCleanupTexts::emptyStateText(unreadable, kEnglish),
              "Some locations could not be read. Check that your account can read them, then try again.");
}

TEST(CategoryCleanupTexts, CategoriesInTabOrderWithTheirSymbolsAndTints) {
    // The order of the rows matters, not just their content. The page addresses categories by
    // position, and the model tests below rely on 0 for Developer, 2 for Documents and 3 for
    // Music.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> expected{
        {"开发者", "Developer", "hammer.fill", "accent"},
        {"创作者缓存", "Creator Caches", "video.fill", "info"},
        {"文档", "Documents", "doc.fill", "quiet"},
        {"音乐", "Music", "music.note", "danger"},
        {"视频", "Videos", "film.fill", "danger"},
        {"照片", "Photos", "photo.on.rectangle.angled", "amber"},
        {"邮件", "Mail", "envelope.fill", "info"},
        {"其他", "Other", "questionmark.folder.fill", "quiet"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Kind kind = previews::allCategoryCleanupKinds[i];
        EXPECT_EQ(CategoryCleanupTexts::title(kind).zh, std::get<0>(expected[i]));
        EXPECT_EQ(CategoryCleanupTexts::title(kind).en, std::get<1>(expected[i]));
        EXPECT_EQ(CategoryCleanupTexts::symbol(kind), std::get<2>(expected[i]));
        EXPECT_EQ(CategoryCleanupTexts::tint(kind), std::get<3>(expected[i]));
        // Descriptions and empty messages need only be present; their wording can change without
        // touching this test.
        EXPECT_FALSE(CategoryCleanupTexts::description(kind).en.empty());
        EXPECT_FALSE(CategoryCleanupTexts::emptyMessage(kind).zh.empty());
    }
}

TEST(CategoryCleanupTexts, HeaderAndConfirmationTexts) {
    // The current time is passed in, so the relative date in the headline is worked out from the
    // same instant as the test's own hour-old date.
    const auto now = std::chrono::system_clock::now();
    // A date of 0 means no scan has finished yet.
    EXPECT_EQ(CategoryCleanupTexts::headline(false, 0, now, kEnglish), "Not scanned yet");
    EXPECT_EQ(CategoryCleanupTexts::headline(false, 0, now, kChinese), "还没有扫描过");
    // A running scan takes precedence over the date: 5 is a valid earlier date here, yet the
    // headline speaks of the scan.
    EXPECT_EQ(CategoryCleanupTexts::headline(true, 5, now, kEnglish), "Scanning Categories");
    // Scan dates are seconds since the epoch held in a double, so an hour ago is the current value
    // less 3600.
    const double hourAgo = std::chrono::duration<double>(now.time_since_epoch()).count() - 3600;
    // Finding the prefix at position 0 means the headline starts with it; the relative time that
    // follows is left unchecked.
    EXPECT_EQ(CategoryCleanupTexts::headline(false, hourAgo, now, kEnglish).rfind("Last scanned ", 0), 0u);
    EXPECT_EQ(CategoryCleanupTexts::headline(false, hourAgo, now, kChinese).rfind("上次扫描 ", 0), 0u);
    // The first counter is read as categories and the second as items, so 3 and 41 become "3
    // categories" and "41 items", with 2048 bytes as the size.
    const scan::ScanProgress progress(3, 41, 0, 2048, false, false);
    EXPECT_EQ(CategoryCleanupTexts::detailLine(true, progress, kEnglish),
              "Scanned 3 categories · Found 41 items · " + scan::SizeText::bytes(2048));
    EXPECT_EQ(CategoryCleanupTexts::detailLine(true, progress, kChinese),
              "已扫 3 类 · 发现 41 项 · " + scan::SizeText::bytes(2048));
    // Without a running scan the same progress is ignored and the fixed explanation appears
    // instead.
    EXPECT_EQ(CategoryCleanupTexts::detailLine(false, progress, kEnglish),
              "Only items Sorvi can safely present are counted. Scanning changes nothing.");

    EXPECT_EQ(CategoryCleanupTexts::confirmationTitle(CleanupDestination::Trash).en, "Move to Trash?");
    EXPECT_EQ(CategoryCleanupTexts::confirmationTitle(CleanupDestination::Permanent).zh, "直接删除？");
    EXPECT_EQ(CategoryCleanupTexts::destructiveTitle(CleanupDestination::Permanent).en, "Delete Permanently");
    // The detail is handed over without a full stop and the message adds one in the language's own
    // form, as "d" turning into "d." and "d。" below shows.
    EXPECT_EQ(CategoryCleanupTexts::confirmationMessage(CleanupDestination::Trash, 2, "Disk usage 8 KB", kEnglish),
              "The selected 2 items will move to Trash. Disk usage 8 KB. Moving to Trash does not immediately "
              "increase available space.");
    EXPECT_EQ(CategoryCleanupTexts::confirmationMessage(CleanupDestination::Trash, 2, "磁盘占用 8 KB", kChinese),
              "会把选中的 2 项移到回收站。磁盘占用 8 KB。移入回收站不会立即增加可用空间。");
    EXPECT_EQ(CategoryCleanupTexts::confirmationMessage(CleanupDestination::Permanent, 1, "d", kEnglish),
              "The selected 1 item will be permanently deleted and cannot be restored from Trash. d.");
    EXPECT_EQ(CategoryCleanupTexts::confirmationMessage(CleanupDestination::Permanent, 1, "d", kChinese),
              "会直接删除选中的 1 项，无法从回收站恢复。d。");
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(CategoryCleanupTexts, EnglishCountsOfOneTakeTheSingular) {
    struct Case {
        std::int64_t n;
        std::string detail, trash, permanent;
    };
    // 0, 1 and 2 cover both sides of the singular: English says "0 items" and "2 items", and only
    // 1 drops the plural.
    for (const Case& c : {
             Case{0, "Scanned 0 categories · Found 0 items · ", "The selected 0 items will move to Trash. ",
                  "The selected 0 items will be permanently deleted"},
             Case{1, "Scanned 1 category · Found 1 item · ", "The selected 1 item will move to Trash. ",
                  "The selected 1 item will be permanently deleted"},
             Case{2, "Scanned 2 categories · Found 2 items · ", "The selected 2 items will move to Trash. ",
                  "The selected 2 items will be permanently deleted"},
         }) {
        const std::string k = std::to_string(c.n);
        const auto size = static_cast<std::size_t>(c.n);
        // One number serves as both the category count and the item count, so a single line tests
        // both words.
        const scan::ScanProgress progress(c.n, c.n, 0, 0, false, false);
        // Only the start is compared, because the size text that follows comes from another
        // helper.
        EXPECT_TRUE(CategoryCleanupTexts::detailLine(true, progress, kEnglish).starts_with(c.detail)) << c.n;
        EXPECT_TRUE(CategoryCleanupTexts::detailLine(true, progress, kChinese).starts_with("已扫 " + k + " 类 · 发现 " + k + " 项 · "));
        EXPECT_TRUE(CategoryCleanupTexts::confirmationMessage(CleanupDestination::Trash, size, "d", kEnglish).starts_with(c.trash));
        EXPECT_TRUE(CategoryCleanupTexts::confirmationMessage(CleanupDestination::Trash, size, "d", kChinese)
                        .starts_with("会把选中的 " + k + " 项移到回收站。"));
        EXPECT_TRUE(CategoryCleanupTexts::confirmationMessage(CleanupDestination::Permanent, size, "d", kEnglish)
                        .starts_with(c.permanent));
    }
}

// The page runs on Linux: no fixed text names another system's storage categories.
TEST(CategoryCleanupTexts, FixedTextsNameNoOtherSystem) {
    using Fixed = CategoryCleanupTexts::Fixed;
    // Walks the enumeration by number, which needs its values to run without gaps from 0 and
    // Cancel to stay the last one. An enumerator added after Cancel would not be visited.
    for (int index = 0; index <= static_cast<int>(Fixed::Cancel); ++index) {
        const auto& text = CategoryCleanupTexts::fixed(static_cast<Fixed>(index));
        EXPECT_EQ(text.en.find("macOS"), std::string::npos) << text.en;
        EXPECT_EQ(text.zh.find("macOS"), std::string::npos) << text.zh;
    }
    EXPECT_EQ(CategoryCleanupTexts::fixed(Fixed::PageSubtitle).en,
              "Review personal files by familiar storage categories. Applications remain in Uninstall Apps.");
}

TEST(CategoryCleanupRules, SelectionIsNarrowedToTheListedEntriesInListOrder) {
    // The list order b, a, c differs from the alphabet and from the order of the selection, so the
    // result can only match by following the list.
    const auto listed = summary(Kind::Photos, {entry("/p/b.jpg", 30), entry("/p/a.jpg", 20), entry("/p/c.jpg", 10)});
    // The selection names c, a path that is not listed, and b. The unlisted one is dropped and the
    // rest comes back as b, c.
    EXPECT_EQ(CategoryCleanupRules::narrowedSelection({"/p/c.jpg", "/gone.jpg", "/p/b.jpg"}, &listed, CleanupDestination::Trash),
              (std::vector<std::string>{"/p/b.jpg", "/p/c.jpg"}));
    // Without a summary nothing can be confirmed as listed, so even a plausible path is dropped.
    EXPECT_TRUE(CategoryCleanupRules::narrowedSelection({"/p/a.jpg"}, nullptr, CleanupDestination::Trash).empty());
}

// ---- model -------------------------------------------------------------------------------

// A temporary home as HOME (the removal's scope test reads the layout of this machine).
class CategoryCleanupModelTest : public ::testing::Test {
protected:
    // HOME is switched before the test body runs, so a model made there sees the temporary folder.
    // The old value is kept first, since it could not be recovered afterwards.
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
    }
    // HOME belongs to the whole process. Left as it was, it would point later tests at a folder
    // that is deleted along with this fixture.
    void TearDown() override { qputenv("HOME", m_savedHome); }

    [[nodiscard]] std::string home() const { return m_home.path().toStdString(); }
    // Writes a file below the temporary home and makes the parent folders first, because opening a
    // stream does not create them. The stream is closed by the end of the statement, so the
    // content is on disk for the next step.
    void write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path path = home() + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
    // Sets what the engine will report for a category scan. It has to be called before runScan,
    // and again for a scan that should go differently.
    void primeScan(std::vector<EngineEvent> events) const {
        fake.engine().setEvents(std::move(events), engine::ScanKind::categoryClean());
    }
    // Brings a model to the state after a complete scan and hands back a copy of its report. The
    // report is read without a check, so this suits only scans that are expected to leave one.
    CategoryCleanupReport scanned(CategoryCleanupModel& model, std::vector<CategoryCleanupSummary> summaries) const {
        primeScan({at(ev::Items{resultOf(summaries)}), at(ev::Completed{{false}})});
        settled(model.runScan());
        return *model.report();
    }

    // Models made in a test body hold this context; as a fixture member it outlives them, since
    // locals are destroyed before the fixture is.
    FakePluginContext fake{CategoryCleanupPlugin::metadata(), ::testing::TempDir()};

private:
    QTemporaryDir m_home;
    QByteArray m_savedHome;
};

TEST_F(CategoryCleanupModelTest, PluginDescribesTheFeatureAndItsPrimaryActionFollowsTheReport) {
    const auto& metadata = CategoryCleanupPlugin::metadata();
    EXPECT_EQ(metadata.id.rawValue, "categoryCleanup");
    EXPECT_EQ(metadata.name.zh, "分类清理");
    EXPECT_EQ(metadata.icon, "square.grid.2x2");
    EXPECT_EQ(metadata.settingsSchema.size(), 1u);
    // Both kinds of change have to be disclosed, because the destination depends on the category:
    // documents go to the Trash, while developer data may be deleted for good.
    EXPECT_TRUE(metadata.disclosure.changes.contains(pluginkit::PluginChange::DeletesPermanently));
    EXPECT_TRUE(metadata.disclosure.changes.contains(pluginkit::PluginChange::MovesToTrash));

    CategoryCleanupPlugin plugin(fake.context());
    // The model is made on first need. Asking for the primary action below is enough to create it,
    // since the title depends on whether there is a report.
    EXPECT_FALSE(plugin.hasModel());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Scan");
    EXPECT_TRUE(plugin.hasModel());
    EXPECT_TRUE(fake.tasks().startedSpecs().empty());  // creating the model starts nothing
    // The report holds one category with nothing in it. It still counts as a report, so the action
    // changes from "Scan" to "Rescan".
    primeScan({at(ev::Items{resultOf({CategoryCleanupSummary::empty(Kind::Music)})}), at(ev::Completed{{false}})});
    settled(plugin.model().runScan());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Rescan");
    EXPECT_EQ(plugin.primaryAction()->title.zh, "重新扫描");
    EXPECT_EQ(plugin.makeView().model, &plugin.model());
}

TEST_F(CategoryCleanupModelTest, AFinishedScanKeepsTheReportAndStoresItsDate) {
    CategoryCleanupModel model(fake.context());
    EXPECT_EQ(model.lastScanDate(), 0);
    EXPECT_EQ(model.homePath().toStdString(), home());
    // Each Items event carries the whole report so far, not an addition: the second repeats
    // Documents and adds Music, and the model ends with two summaries rather than three.
    primeScan({at(ev::Progress{scan::ScanProgress(7197, 5, 0, 100, false, false)}),
               at(ev::Items{resultOf({summary(Kind::Documents, {entry(home() + "/Documents/a.txt", 10)})})}),
               at(ev::Progress{scan::ScanProgress(2, 6, 0, 120, false, false)}),
               at(ev::Items{resultOf({summary(Kind::Documents, {entry(home() + "/Documents/a.txt", 10)}),
                                      CategoryCleanupSummary::empty(Kind::Music)})}),
               at(ev::Completed{{false}})});
    QSignalSpy changes(&model, &CategoryCleanupModel::changed);
    const auto before = std::chrono::system_clock::now();
    settled(model.runScan());
    ASSERT_TRUE(model.report());
    EXPECT_EQ(model.report()->summaries().size(), 2u);
    // The slack of one second keeps rounding in the conversion to double from failing the
    // comparison.
    EXPECT_GE(model.lastScanDate(), std::chrono::duration<double>(before.time_since_epoch()).count() - 1);
    EXPECT_EQ(fake.settings().get(CategoryCleanupModel::lastScanDateKey), model.lastScanDate());
    // The first progress is forwarded at once, counting finished categories (none yet, whatever
    // the engine's first counter says); the report of each finished category too.
    EXPECT_EQ(model.progress().scannedItems(), 0);
    // 5 comes from the first progress event. The second one, with 6 items, follows right behind it
    // and does not show in the model's progress at the end.
    EXPECT_EQ(model.progress().discoveredItems(), 5);
    // A lower bound, so further change signals do no harm.
    EXPECT_GE(changes.count(), 4);
    ASSERT_FALSE(fake.tasks().startedSpecs().empty());
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.en, "Scanning Categories");
    // Position 3 is Music, scanned and empty, so it gets figures rather than "Not scanned".
    // Position 0 below was not part of the report.
    EXPECT_EQ(model.tabStatus(3).toStdString(), "0 KB · 0 items");
    EXPECT_EQ(model.reviewArea(3), "empty");
    EXPECT_EQ(model.reviewArea(0), "choose");  // no developer summary, nothing running
}

TEST_F(CategoryCleanupModelTest, ACancelledScanKeepsItsPartialReportAndTheOldDate) {
    // Stored before the model is made, so the next check shows that a new model starts from the
    // saved date.
    fake.settings().set(CategoryCleanupModel::lastScanDateKey, 1234.0);
    CategoryCleanupModel model(fake.context());
    EXPECT_EQ(model.lastScanDate(), 1234.0);
    // One category finishes before the scan is cancelled, which leaves a partial report worth
    // showing.
    primeScan({at(ev::Items{resultOf({summary(Kind::Developer, {entry(home() + "/.cache/x", 10)})})}),
               at(ev::Cancelled{})});
    fake.tasks().setCancelAtCheck(1);
    settled(model.runScan());
    ASSERT_TRUE(model.report());
    ASSERT_NE(model.report()->summary(Kind::Developer), nullptr);
    // The date stands for the last complete scan, so a cancelled one changes neither the model's
    // value nor the stored one, even though the report is new.
    EXPECT_EQ(model.lastScanDate(), 1234.0);
    EXPECT_EQ(fake.settings().get(CategoryCleanupModel::lastScanDateKey), 1234.0);

    // Cancelled before any category finished: the report from before the scan comes back.
    const CategoryCleanupReport kept = *model.report();
    primeScan({at(ev::Cancelled{})});
    fake.tasks().setCancelAtCheck(1);
    settled(model.runScan());
    EXPECT_EQ(model.report(), kept);
}

TEST_F(CategoryCleanupModelTest, ARefusedScanRestoresTheOldReportWithoutReceiptOrProgress) {
    CategoryCleanupModel model(fake.context());
    (void)scanned(model, {summary(Kind::Documents, {entry(home() + "/Documents/a.txt", 10)})});
    // This removal is here for its receipt alone, so that the refused scan below has one to clear.
    settled(model.runRemoval({"/etc/hosts"}, Kind::Documents));
    ASSERT_TRUE(model.lastReceipt());
    const CategoryCleanupReport report = *model.report();
    const double date = model.lastScanDate();

    fake.tasks().setBlocked(true);
    // The event would move the progress if the engine were reached; the idle progress checked
    // below shows that it was not.
    primeScan({at(ev::Progress{scan::ScanProgress(1, 1, 0, 1, false, false)})});
    settled(model.runScan());
    EXPECT_EQ(model.report(), report);
    // The receipt goes although the scan was refused, while the report and its date stay as they
    // were.
    EXPECT_FALSE(model.lastReceipt());
    EXPECT_EQ(model.progress(), scan::ScanProgress::idle());
    EXPECT_EQ(model.lastScanDate(), date);

    // Refused with no earlier report: none again, and the primary action says "Scan".
    CategoryCleanupPlugin plugin(fake.context());
    // A second plugin on the same blocked context has a model of its own with no report, so there
    // is nothing to restore.
    settled(plugin.model().runScan());
    EXPECT_FALSE(plugin.model().report());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Scan");
}

// The removal goes to the feature's route on the host, which checks the category's scope (see
// CategoryCleanupRouteTest), with what the scan saw of the chosen entries.
TEST_F(CategoryCleanupModelTest, TheRemovalAsksTheCategoryRouteWithWhatTheScanSaw) {
    const std::string document = home() + "/Documents/report.txt";
    CategoryCleanupModel model(fake.context());
    (void)scanned(model, {summary(Kind::Documents, {entry(document, 10, 77), entry(home() + "/Documents/b.txt", 20, 78)})});
    // The choice mixes a listed file with a path outside the home and the category's folder
    // itself. The model does not filter them; judging the scope is left to the host.
    settled(model.runRemoval({document, "/etc/hosts", home() + "/Documents"}, Kind::Documents));

    // Held in a variable because the request and destination below are references into it.
    const auto deletions = fake.cleanup().deletions();
    ASSERT_EQ(deletions.size(), 1u);
    const auto& [request, destination] = deletions.front();
    EXPECT_EQ(request.paths, (std::vector<std::string>{document, "/etc/hosts", home() + "/Documents"}));
    EXPECT_EQ(request.route, CategoryCleanupPlugin::removalRoute);
    ASSERT_NE(request.payloadAs<Kind>(), nullptr);
    // The category travels as the payload. The host needs it to know which scope applies, and a
    // request without it is refused.
    EXPECT_EQ(*request.payloadAs<Kind>(), Kind::Documents);
    EXPECT_EQ(request.scope, cleanup::CleanupPlanScope::CategoryClean);
    EXPECT_EQ(request.source, scan::ScanItemSource::category("documents"));
    EXPECT_EQ(request.source->stableID, "category.documents");
    // What the scan saw of the chosen entry travels along, so a replaced file is not removed.
    ASSERT_EQ(request.knownItems.size(), 1u);
    // Three paths were asked for but only this one is in the report, so it alone has scan data to
    // send.
    EXPECT_EQ(request.knownItems.front()->path(), document);
    EXPECT_EQ(request.knownItems.front()->fileIdentity(), (scan::FileIdentity{1, 77}));

    // Only what succeeded leaves the report; the scan date stays.
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->requestedCount, 3);
    const auto* documents = model.report()->summary(Kind::Documents);
    ASSERT_NE(documents, nullptr);
    ASSERT_EQ(documents->entries.size(), 1u);
    EXPECT_EQ(documents->entries.front().path, home() + "/Documents/b.txt");

    // An empty choice starts nothing.
    const auto started = fake.tasks().startedSpecs().size();
    // No task is started, so the count of started tasks stays the same.
    settled(model.runRemoval({}, Kind::Documents));
    EXPECT_EQ(fake.tasks().startedSpecs().size(), started);
}

// Another program deletes a listed file after the scan, before the removal: the removal finds it
// gone, and it leaves the list, the counts and the selection as the removed one does. A file
// the removal could not take stays with its row.
TEST_F(CategoryCleanupModelTest, AFileGoneBeforeTheRemovalLeavesTheListAndItsFigures) {
    for (const char* name : {"gone.txt", "goes.txt", "stays.txt"}) write(std::string("Documents/") + name, "text");
    const std::string gone = home() + "/Documents/gone.txt";
    const std::string goes = home() + "/Documents/goes.txt";
    const std::string stays = home() + "/Documents/stays.txt";
    // Makes the fake removal look at the real files, without which the file deleted below would
    // not be noticed as missing.
    fake.cleanup().setSeesTheDisk(true);
    fake.cleanup().setFailures({{stays, "removal failed"}});
    CategoryCleanupModel model(fake.context());
    (void)scanned(model, {summary(Kind::Documents, {entry(gone, 33'000, 1), entry(goes, 20, 2), entry(stays, 10, 3)})});
    const int documents = 2;
    // Taken before the removal, this plays the part of a selection the page still holds
    // afterwards.
    const QStringList all = model.entryPaths(documents);
    ASSERT_EQ(all.size(), 3);

    // Deleted behind the model's back: the report still lists the file when the removal starts.
    std::filesystem::remove(gone);
    settled(model.runRemoval({gone, goes, stays}, Kind::Documents));

    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->skippedCount, 1);
    EXPECT_EQ(model.entryPaths(documents), QStringList{QString::fromStdString(stays)});
    // The old selection of three paths shrinks to the one still listed, so nothing already gone
    // can be chosen again.
    EXPECT_EQ(model.narrowed(documents, all), QStringList{QString::fromStdString(stays)});
    const auto* summary = model.report()->summary(Kind::Documents);
    ASSERT_NE(summary, nullptr);
    // Of three items one was removed and one was missing, which leaves 1. The bytes follow: 33030
    // less 33000 and 20 is 10.
    EXPECT_EQ(summary->discoveredCount, 1);
    EXPECT_EQ(summary->totalByteCount, 10);
    model.setEnglish(true);
    EXPECT_TRUE(model.tabStatus(documents).endsWith(QStringLiteral(" · 1 item"))) << model.tabStatus(documents).toStdString();
}

TEST_F(CategoryCleanupModelTest, DocumentsGoToTheTrashWhileDeveloperDataFollowsSettings) {
    write("Documents/a.txt", "text");
    CategoryCleanupModel model(fake.context());
    scanned(model, {summary(Kind::Documents, {entry(home() + "/Documents/a.txt", 10)})});
    // Changed after the model was made and scanned, and still seen by the checks below. Developer
    // follows the preference, while Documents keeps to the Trash whatever it says.
    fake.cleanup().setPreferred(CleanupDestination::Permanent);
    EXPECT_EQ(model.destination(Kind::Documents), CleanupDestination::Trash);
    EXPECT_EQ(model.destination(Kind::Developer), CleanupDestination::Permanent);
    EXPECT_EQ(model.confirmationTitle(2).toStdString(), "Move to Trash?");
    EXPECT_EQ(model.confirmationTitle(0).toStdString(), "Delete Permanently?");
    EXPECT_EQ(model.destructiveTitle(0).toStdString(), "Delete Permanently");
    model.setEnglish(false);
    EXPECT_EQ(model.confirmationTitle(2).toStdString(), "移到回收站？");

    settled(model.runRemoval({home() + "/Documents/a.txt"}, Kind::Documents));
    ASSERT_EQ(fake.cleanup().deletions().size(), 1u);
    // The preference is still Permanent at this point, so the Trash comes from the category's own
    // rule.
    EXPECT_EQ(fake.cleanup().deletions().back().second, CleanupDestination::Trash);
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.en, "Moving to Trash");

    // The destination is read when the removal starts; a later change of Settings leaves it.
    auto removal = model.runRemoval({home() + "/.cache/JetBrains/x"}, Kind::Developer);
    // The preference was Permanent when the removal was asked for and is Trash before it is waited
    // on. Had the destination been read late, files the user agreed to delete would land in the
    // Trash, or the other way round.
    fake.cleanup().setPreferred(CleanupDestination::Trash);
    settled(removal);
    EXPECT_EQ(fake.cleanup().deletions().back().second, CleanupDestination::Permanent);
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.en, "Deleting");
}

}  // namespace
}  // namespace sorvi::categorycleanup
