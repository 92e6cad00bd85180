/*
 * Tests the iCloud cleanup page beneath its widgets: the filter counts and texts made from a
 * report, the rule for which folders may be allowed, and the model's path from allowing a folder
 * through a scan to a removal. The grants work on a real temporary home, while the engine,
 * cleanup, tasks, file chooser and settings are fakes, so a listing is whatever primeListing
 * stored. Keepers made by grants() share one store, which lets a second model stand for the next
 * run of the app. Work on the model is asynchronous, so tests pass its futures to settle before
 * they read results.
 */
#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/scan-model/CapacitySummary.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/HomeLayout.h"
#include "platform/testing/TempDir.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/fakes/InMemoryDefaults.h"
#include "plugins/icloud-cleanup/ICloudCleanupModel.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/ICloudCleanupTexts.h"
#include "plugins/icloud-cleanup/host/HostICloudGrants.h"

namespace sorvi::icloudcleanup {
namespace {

using cleanup::CleanupItemResult;
using pluginkit::EngineScanOutcome;
using pluginkit::FakePluginContext;
using scan::AppResolvedLanguage;

constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;
// There is no trailing slash, so kDrive + "/Docs" names a folder inside the drive while kDrive +
// "X" names a sibling that merely shares the prefix.
const std::string kDrive = "Library/Mobile Documents/com~apple~CloudDocs";

// qWaitFor keeps the event loop running while it polls, so work that the model posts back to this
// thread can complete; simply blocking on the future would hold that work up. After 30 seconds the
// expectation fails, and the test goes on instead of hanging.
void settle(QFuture<void> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
}

// The identity is computed from the path, so entries built twice for one path agree within a run.
// The same byte count fills both size arguments. A downloaded value of nullopt stands for a state
// that was not reported, which is different from false.
CategoryCleanupEntry entry(const std::string& path, std::int64_t bytes, std::optional<bool> downloaded = true) {
    return CategoryCleanupEntry::make(std::filesystem::path(path).filename().string(), path, "iCloud Drive", bytes,
                                      std::nullopt, false, bytes, downloaded, scan::FileIdentity{1, std::hash<std::string>{}(path)},
                                      std::nullopt);
}

// The totals are left to fromAllEntries, so they follow from the entries given. The truncated
// report below uses the constructor directly because its totals must exceed what it lists.
ICloudCleanupReport report(const std::string& root, std::vector<CategoryCleanupEntry> entries,
                           std::int64_t inaccessible = 0) {
    return ICloudCleanupReport::fromAllEntries(root, std::move(entries), inaccessible);
}

// ---- filter, tiles and texts -----------------------------------------------------------------

TEST(ICloudCleanupTexts, FilterCountsTakeAnUnreportedStateAsDownloaded) {
    // The three entries cover the three states: downloaded, cloud only and not reported. The
    // unreported /d/c is shown under Downloaded beside /d/a, so the two narrower filters, 2 and 1,
    // still add up to the 3 of All.
    const auto listed = report("/d", {entry("/d/a", 10, true), entry("/d/b", 20, false), entry("/d/c", 30, std::nullopt)});
    const auto unreported = report("/d", {entry("/d/a", 10, std::nullopt), entry("/d/b", 20, std::nullopt)});
    struct Case {
        // A pointer, so that the last case can pass null for a page without a listing: it shows
        // nothing and its label counts 0. The other cases point at the two reports above.
        const ICloudCleanupReport* report;
        ICloudFileFilter filter;
        std::vector<std::string> shown;
        std::string english;
        std::string chinese;
    } cases[] = {
        {&listed, ICloudFileFilter::All, {"/d/a", "/d/b", "/d/c"}, "All 3", "全部 3"},
        {&listed, ICloudFileFilter::CloudOnly, {"/d/b"}, "Cloud Only 1", "仅云端 1"},
        {&listed, ICloudFileFilter::Downloaded, {"/d/a", "/d/c"}, "Downloaded 2", "已下载 2"},
        {&unreported, ICloudFileFilter::CloudOnly, {}, "Cloud Only 0", "仅云端 0"},
        {&unreported, ICloudFileFilter::Downloaded, {"/d/a", "/d/b"}, "Downloaded 2", "已下载 2"},
        {nullptr, ICloudFileFilter::All, {}, "All 0", "全部 0"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> shown;
        for (const auto* e : visibleEntries(c.report, c.filter)) shown.push_back(e->path);
        EXPECT_EQ(shown, c.shown) << c.english;
        // The number in the label is the size of the list just filtered, not a counter of the
        // report. For a truncated listing the two differ, as the next test shows.
        EXPECT_EQ(ICloudCleanupTexts::filterLabel(c.filter, shown.size(), kEnglish), c.english);
        EXPECT_EQ(ICloudCleanupTexts::filterLabel(c.filter, shown.size(), kChinese), c.chinese);
    }
}

TEST(ICloudCleanupTexts, TilesOfATruncatedPartialListingUseTheOverallCounters) {
    std::vector<CategoryCleanupEntry> listed;
    // Every fifth file, where i % 5 is 0, is cloud only. That makes 100 of the 500 listed, the
    // number the Cloud Only filter finds below, while the report's overall counter says 300.
    for (int i = 0; i < 500; ++i) listed.push_back(entry("/d/f" + std::to_string(i), 1000, i % 5 != 0));
    // 700 found, 500 listed; 300 only in iCloud, 400 on this machine.
    const ICloudCleanupReport truncated("/d", listed, 700'000, 400'000, 700, 300, 400, 2, std::nullopt);
    ASSERT_TRUE(truncated.isTruncated());
    const auto english = ICloudCleanupTexts::metrics(truncated, kEnglish);
    EXPECT_EQ(english[0], (ICloudMetric{"Files", "700", "Showing largest 500", "doc.on.doc"}));
    // The size text is taken from the report itself, so this checks the tile's wording and its
    // place and does not pin how bytes are formatted.
    EXPECT_EQ(english[1], (ICloudMetric{"Total Size", truncated.logicalSizeText(), "Partial scan; current total may be low", "icloud"}));
    EXPECT_EQ(english[2], (ICloudMetric{"Storage Status", "300 cloud only", "400 downloaded", "icloud.and.arrow.down"}));
    const auto chinese = ICloudCleanupTexts::metrics(truncated, kChinese);
    EXPECT_EQ(chinese[0], (ICloudMetric{"文件", "700", "显示最大的 500 项", "doc.on.doc"}));
    EXPECT_EQ(chinese[1].detail, "部分位置未读取，当前总计可能偏低");
    EXPECT_EQ(chinese[2], (ICloudMetric{"存储状态", "300 项仅云端", "400 项已下载", "icloud.and.arrow.down"}));
    // The segments count only what is listed.
    EXPECT_EQ(visibleEntries(&truncated, ICloudFileFilter::All).size(), 500u);
    EXPECT_EQ(visibleEntries(&truncated, ICloudFileFilter::CloudOnly).size(), 100u);

    // With nothing listed, truncated or unreadable, the tiles fall back to their plain details,
    // and a total of zero reads "0 KB" instead of being left blank.
    const auto complete = ICloudCleanupTexts::metrics(report("/d", {}), kEnglish);
    EXPECT_EQ(complete[0].detail, "In the chosen folder");
    EXPECT_EQ(complete[1].value, "0 KB");
    EXPECT_EQ(complete[1].detail, "Logical file size");
    // Every file listed here is on this computer: no tile, title or detail calls them cloud files.
    for (const auto language : {kEnglish, kChinese}) {
        for (const ICloudMetric& metric : ICloudCleanupTexts::metrics(report("/d", {entry("/d/a", 10)}), language)) {
            EXPECT_EQ(metric.title.find("Cloud"), std::string::npos) << metric.title;
            EXPECT_EQ(metric.title.find("云端"), std::string::npos) << metric.title;
        }
        for (const auto text : {ICloudCleanupTexts::Fixed::ListTitle, ICloudCleanupTexts::Fixed::ScanTaskTitle}) {
            const std::string& title = ICloudCleanupTexts::fixed(text).in(language);
            // The search is for "Cloud Files" and not for "Cloud" alone, which would also match a
            // title that mentions iCloud.
            EXPECT_EQ(title.find("Cloud Files"), std::string::npos) << title;
            EXPECT_EQ(title.find("云端"), std::string::npos) << title;
        }
    }

    const std::string size = truncated.logicalSizeText();
    EXPECT_EQ(ICloudCleanupTexts::listSubtitle(truncated, 500, kEnglish),
              "Showing 500 items · " + size + " in this folder · Showing the largest 500 · Some locations were "
              "unreadable; the current total may be low");
    // The two counts have different sources. The 100 is the argument, the number of rows now
    // shown, while the 500 in the same line is the size of the report's listing and stays when a
    // filter narrows the rows.
    EXPECT_EQ(ICloudCleanupTexts::listSubtitle(truncated, 100, kChinese),
              "当前显示 100 项 · 这个文件夹共 " + size + " · 显示最大的 500 项 · 部分位置无法读取，当前总计可能偏低");
    EXPECT_EQ(ICloudCleanupTexts::listSubtitle(report("/d", {entry("/d/a", 10)}), 1, kEnglish),
              "Showing 1 item · " + report("/d", {entry("/d/a", 10)}).logicalSizeText() + " in this folder");

    // Without a file kept only in the cloud (no file provider keeps one here), the storage tile
    // says every file is on this computer instead of counting "0 cloud only".
    const ICloudCleanupReport local = report("/d", {entry("/d/a", 10), entry("/d/b", 20)});
    EXPECT_EQ(ICloudCleanupTexts::metrics(local, kEnglish)[2],
              (ICloudMetric{"Storage Status", "2 on this computer", "None kept only in the cloud", "internaldrive"}));
    EXPECT_EQ(ICloudCleanupTexts::metrics(local, kChinese)[2],
              (ICloudMetric{"存储状态", "2 项在这台电脑上", "没有只存在云端的文件", "internaldrive"}));
}

// The removal says what happens here: the files leave the folder for this computer's Trash and
// nothing is deleted from an iCloud account (a sync tool of the folder's may pass the change on).
TEST(ICloudCleanupTexts, TheConfirmationSaysWhatHappensOnThisComputerInBothLanguages) {
    // The placeholder shows where the detail is placed and that the message adds the full stop
    // itself, "." in English and "。" in Chinese. A detail that ended in its own stop would get
    // two.
    EXPECT_EQ(ICloudCleanupTexts::confirmationMessage(2, "DETAIL", kEnglish),
              "The selected 2 items will move from this folder to the Trash on this computer. DETAIL. Sorvi deletes "
              "nothing from any iCloud account; a sync tool that keeps this folder may pass the change on. The files "
              "stay restorable in the Trash, and their space is freed only when the Trash is emptied.");
    EXPECT_EQ(ICloudCleanupTexts::confirmationMessage(1, "DETAIL", kChinese),
              "会把选中的 1 项从这个文件夹移到这台电脑的回收站。DETAIL。Sorvi 不会从任何 iCloud 账户删除文件；"
              "如果有同步工具在同步这个文件夹，它可能会把这次更改同步出去。文件在回收站里仍可恢复，清空回收站后才会释放空间。");
    using Fixed = ICloudCleanupTexts::Fixed;
    const std::vector<std::tuple<Fixed, std::string, std::string>> said{
        {Fixed::MoveToTrash, "Move to Trash", "移到回收站"},
        {Fixed::ConfirmationTitle, "Move These Files to the Trash?", "把这些文件移到回收站？"},
        {Fixed::ConfirmDeletion, "Confirm before moving to the Trash", "移到回收站前确认"},
        {Fixed::RemovalTaskTitle, "Moving to the Trash", "正在移到回收站"},
        {Fixed::RemovalTaskDetail,
         "Files move from this folder to the Trash on this computer; nothing is deleted from any iCloud account.",
         "文件会从这个文件夹移到这台电脑的回收站，不会从任何 iCloud 账户删除。"},
    };
    for (const auto& [text, english, chinese] : said) {
        EXPECT_EQ(ICloudCleanupTexts::fixed(text).en, english);
        EXPECT_EQ(ICloudCleanupTexts::fixed(text).zh, chinese);
    }
    // No text of the removal says it deletes from iCloud.
    for (const Fixed text : ICloudCleanupTexts::allFixed()) {
        // The search is case-sensitive, so RemovalTaskDetail may keep "nothing is deleted from any
        // iCloud account". The Chinese check looks for "删除这些" for the same reason: "删除" alone
        // occurs in the sentence that denies it.
        EXPECT_EQ(ICloudCleanupTexts::fixed(text).en.find("Delete"), std::string::npos) << ICloudCleanupTexts::fixed(text).en;
        EXPECT_EQ(ICloudCleanupTexts::fixed(text).zh.find("删除这些"), std::string::npos);
    }
    // An empty selection still gives a full sentence with zeros, so the dialog needs no separate
    // text for it.
    const scan::CapacitySummary nothing{scan::ByteMeasurement::exact(0), scan::ByteMeasurement::exact(0),
                                        scan::AggregateReclaimable::exact(0)};
    EXPECT_EQ(ICloudCleanupTexts::selectionDetail(nothing, kEnglish),
              "File size 0 KB · Disk usage 0 KB, estimated reclaimable 0 KB");
}

// English takes the singular for exactly one; Chinese stays as it is.
TEST(ICloudCleanupTexts, EnglishCountsOfOneTakeTheSingular) {
    // The report holds one entry in all three rounds while n changes, so the wording has to follow
    // the argument and not the size of the listing. Zero takes the plural.
    const auto listed = report("/d", {entry("/d/a", 10)});
    for (const auto& [n, showing, selected] : std::vector<std::tuple<std::size_t, std::string, std::string>>{
             {0, "Showing 0 items · ", "The selected 0 items will move from this folder"},
             {1, "Showing 1 item · ", "The selected 1 item will move from this folder"},
             {2, "Showing 2 items · ", "The selected 2 items will move from this folder"}}) {
        const std::string k = std::to_string(n);
        // Only the beginning is compared, as the folder's size follows it. The " · " after "1
        // item" matters: without it the prefix would also match "1 items".
        EXPECT_TRUE(ICloudCleanupTexts::listSubtitle(listed, n, kEnglish).starts_with(showing)) << n;
        EXPECT_TRUE(ICloudCleanupTexts::listSubtitle(listed, n, kChinese).starts_with("当前显示 " + k + " 项 · ")) << n;
        EXPECT_TRUE(ICloudCleanupTexts::confirmationMessage(n, "DETAIL", kEnglish).starts_with(selected)) << n;
        EXPECT_TRUE(ICloudCleanupTexts::confirmationMessage(n, "DETAIL", kChinese).starts_with("会把选中的 " + k + " 项从这个文件夹移到这台电脑的回收站")) << n;
    }
}

// ---- the model over in-memory services and a temporary home -----------------------------------

class ICloudCleanupModelTest : public ::testing::Test {
protected:
    // Lays out folders on both sides of the location rule: Docs in the drive and the CloudStorage
    // folder can be allowed, Desktop and the drive's name with an X added cannot. Tests join file
    // names to docs, so it has to match the folder of the two files written here.
    ICloudCleanupModelTest() {
        home.writeFile(kDrive + "/Docs/a.pages", "aaaa");
        home.writeFile(kDrive + "/Docs/b.pages", "bb");
        home.makeDir("Desktop");
        home.makeDir(kDrive + "X");
        home.makeDir("Library/CloudStorage/iCloud Drive");
        docs = home / (kDrive + "/Docs");
    }

    // Each call makes a new keeper, but the grant lives in the shared defaults. What one keeper
    // authorizes or clears is therefore seen by the next one, and a test may use a keeper for a
    // single call.
    std::shared_ptr<HostICloudGrants> grants() const {
        return std::make_shared<HostICloudGrants>(defaults, home.path());
    }
    // A model once it looked at the home, as the page shows it a moment after it opens.
    std::unique_ptr<ICloudCleanupModel> makeModel() const {
        auto model = std::make_unique<ICloudCleanupModel>(fake.context(), grants());
        // A stored grant is not known to the model until this look has finished; before that
        // hasFolder() is false, so a test that skipped the wait would see a page without a folder.
        settle(model->lookAgain());
        return model;
    }

    // The outcome is stored under the scan kind of exactly this folder, so it has to be set before
    // the scan and again whenever a test wants another listing. The entries need not exist on
    // disk, since the fake engine hands them out as given.
    void primeListing(const std::string& folder, std::vector<CategoryCleanupEntry> entries) const {
        EngineScanOutcome outcome;
        outcome.result = engine::AppScanResult(report(folder, std::move(entries)));
        fake.engine().setOutcome(outcome, engine::ScanKind::iCloud(folder));
    }

    sorvi::testing::TempDir home{"sorvi-icloud-home"};
    // Holds the grants only. The date of the last scan goes to the settings of the fake context,
    // so clearing or replacing one store leaves the other alone.
    std::shared_ptr<pluginkit::InMemoryDefaults> defaults = std::make_shared<pluginkit::InMemoryDefaults>();
    FakePluginContext fake{ICloudCleanupPlugin::metadata()};
    std::string docs;
};

// Without a cloud file provider every listed file is on this computer: no text promises files
// kept only in the cloud, and the page offers the storage filter only for a listing that holds one.
TEST_F(ICloudCleanupModelTest, NoTextPromisesCloudOnlyFilesAndOnlyAListingWithOneOffersTheFilter) {
    using Fixed = ICloudCleanupTexts::Fixed;
    for (const Fixed text : ICloudCleanupTexts::allFixed()) {
        const std::string& english = ICloudCleanupTexts::fixed(text).en;
        const std::string& chinese = ICloudCleanupTexts::fixed(text).zh;
        // The match is exact, so the hyphenated "Cloud-only" does not collide with the "Cloud
        // Only" label that filterLabel builds.
        for (const char* promise : {"not been downloaded", "not downloaded", "Cloud-only", "only in iCloud"}) {
            EXPECT_EQ(english.find(promise), std::string::npos) << english;
        }
        for (const char* promise : {"尚未下载", "仅云端", "仅保存在 iCloud"}) EXPECT_EQ(chinese.find(promise), std::string::npos) << chinese;
    }

    auto model = makeModel();
    EXPECT_FALSE(model->hasCloudOnlyFiles()) << "no listing";
    // Listing b.pages with an unreported state shows that nullopt does not count as cloud only.
    // The second listing changes just that value to false, and the answer turns to true.
    primeListing(docs, {entry(docs + "/a.pages", 4), entry(docs + "/b.pages", 2, std::nullopt)});
    fake.files().chosenFolder = docs;
    // Allowing a folder scans it as well: the report is there afterwards without a call to
    // runScan. The listing therefore has to be primed before this line.
    settle(model->runAuthorize());
    ASSERT_TRUE(model->report());
    EXPECT_FALSE(model->hasCloudOnlyFiles());
    primeListing(docs, {entry(docs + "/a.pages", 4), entry(docs + "/b.pages", 2, false)});
    settle(model->runScan());
    EXPECT_TRUE(model->hasCloudOnlyFiles());
}

// Without iCloud Drive the invitation has its own heading and text, and the refusal says why.
TEST_F(ICloudCleanupModelTest, WithoutICloudDriveTheTextsSaySoPlainly) {
    // The fixture's own home has an iCloud Drive folder, so this case needs a second, empty home
    // and a keeper built on it by hand.
    const sorvi::testing::TempDir bare{"sorvi-icloud-bare-home"};
    ICloudCleanupModel model(fake.context(), std::make_shared<HostICloudGrants>(defaults, bare.path()));
    settle(model.lookAgain());
    EXPECT_FALSE(model.hasICloudDrive());
    EXPECT_EQ(model.texts().noICloudDriveTitle.toStdString(), "This Computer Has No iCloud Drive");
    EXPECT_EQ(model.texts().noICloudDriveText.toStdString(),
              "iCloud Cleanup works only inside ~/Library/Mobile Documents/com~apple~CloudDocs. This computer has no "
              "such folder, so there is nothing to check here.");
    EXPECT_EQ(model.texts().pageSubtitle.toStdString(), "Manage the files in iCloud Drive.");
}

// The entry kDrive + "X" is the telling one: it begins with the same characters as the drive but
// is not inside it, so a comparison of plain string prefixes would wrongly accept it.
TEST_F(ICloudCleanupModelTest, TheLocationRuleDecidesWhichFoldersCanBeAllowed) {
    struct Case {
        std::string folder;
        bool accepted;
    } cases[] = {
        {kDrive, true},
        {kDrive + "/Docs", true},
        {kDrive + "X", false},
        {"Library/CloudStorage/iCloud Drive", true},
        {"Desktop", false},
    };
    for (const auto& c : cases) {
        auto keeper = grants();
        const auto result = keeper->authorize(home / c.folder);
        // authorize answers with a string, the path it now holds, when it accepts, and with the
        // other alternative when it refuses. The accepted path is what resolve() must return.
        EXPECT_EQ(std::holds_alternative<std::string>(result), c.accepted) << c.folder;
        if (c.accepted) {
            EXPECT_EQ(keeper->resolve(), std::get<std::string>(result)) << c.folder;
        }
        // Clearing keeps one round's grant from reaching the next. nullopt means that nothing went
        // wrong, and it is also the answer after a refused folder, when there was no grant to
        // clear.
        EXPECT_EQ(keeper->clear(), std::nullopt);
    }
}

// The first authorization sets up a folder and a listing, which the refused, dismissed and linked
// choices after it must leave as they are.
TEST_F(ICloudCleanupModelTest, AFolderOutsideICloudDriveIsRefusedAndTheEarlierFolderAndListingStay) {
    auto model = makeModel();
    EXPECT_FALSE(model->hasFolder());
    EXPECT_TRUE(model->hasICloudDrive()) << "this home has the iCloud Drive folder";
    primeListing(docs, {entry(docs + "/a.pages", 4)});
    fake.files().chosenFolder = docs;
    settle(model->runAuthorize());
    ASSERT_EQ(model->authorizedFolder(), docs);
    ASSERT_TRUE(model->report());
    EXPECT_GT(fake.settings().get(ICloudCleanupModel::lastScanDateKey), 0.0);

    for (const auto& [english, text] :
         {std::pair{true, "Choose iCloud Drive (~/Library/Mobile Documents/com~apple~CloudDocs) or a folder inside it. "
                          "Other locations are not accepted."},
          std::pair{false, "请选择 iCloud 云盘（~/Library/Mobile Documents/com~apple~CloudDocs）或其中的文件夹，其他位置不会被接受。"}}) {
        // The language is set before the refusal, so the attempt in each round yields its message
        // in that round's language.
        model->setEnglish(english);
        fake.files().chosenFolder = home / "Desktop";
        settle(model->runAuthorize());
        EXPECT_EQ(model->authorizationError().toStdString(), text);
        EXPECT_EQ(model->authorizedFolder(), docs);
        EXPECT_TRUE(model->report());
        // A fresh keeper reads the store, so this shows that the refused choice did not overwrite
        // the saved grant, beyond what the model itself still displays.
        EXPECT_EQ(grants()->resolve(), docs);
        model->clearAuthorizationError();
        EXPECT_TRUE(model->authorizationError().isEmpty());
    }

    // A cancelled chooser changes nothing; a folder reached through a link is held by its real path.
    fake.files().chosenFolder.reset();
    settle(model->runAuthorize());
    EXPECT_EQ(model->authorizedFolder(), docs);
    home.makeSymlink(docs, "DocsLink");
    fake.files().chosenFolder = home / "DocsLink";
    settle(model->runAuthorize());
    EXPECT_EQ(model->authorizedFolder(), docs);
    EXPECT_TRUE(model->authorizationError().isEmpty());

    // The next run starts with the folder; removing access forgets it there too.
    EXPECT_EQ(makeModel()->authorizedFolder(), docs);
    model->removeAuthorization();
    EXPECT_FALSE(model->hasFolder());
    EXPECT_FALSE(model->report());
    EXPECT_FALSE(makeModel()->hasFolder());
}

// The host's keeper, counting every question it is asked on the window's thread: each reads the
// disk, which on a share that stopped answering waits as long as the share does.
class KeeperAskedOffTheWindow final : public ICloudFolderGrants {
public:
    explicit KeeperAskedOffTheWindow(std::shared_ptr<ICloudFolderGrants> host) : m_host(std::move(host)) {}
    // Atomic because the model asks from other threads too, while the test reads the count from
    // its own.
    std::atomic<int> onTheWindow{0};

    // The comma operator first counts the call and then returns the host's answer, so the wrapper
    // changes nothing in the result. The two questions below do the same.
    [[nodiscard]] std::optional<std::string> driveFolder() const override { return asked(), m_host->driveFolder(); }
    [[nodiscard]] std::optional<std::string> resolve() const override { return asked(), m_host->resolve(); }
    [[nodiscard]] ICloudGrantResult authorize(const std::string& folder) override { return asked(), m_host->authorize(folder); }
    // The settings store alone, no place on the disk.
    std::optional<std::string> clear() override { return m_host->clear(); }

private:
    void asked() const {
        // The window's thread is the one that the application object belongs to, so a
        // QCoreApplication must exist. The cast lets the const questions count; it is well defined
        // as long as the keeper itself was not created const, as with the make_shared below.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++const_cast<std::atomic<int>&>(onTheWindow);
    }
    std::shared_ptr<ICloudFolderGrants> m_host;
};

// The page's start, every property it reads, Change Folder…, a refused folder, Scan and Move to
// Trash: none asks the keeper on the window's thread, and what was looked at off it is shown.
TEST_F(ICloudCleanupModelTest, TheKeeperIsNeverAskedOnTheWindowsThread) {
    // The grant is made through a plain keeper, since this call runs on the window's thread itself
    // and would be counted if it went through the wrapper.
    ASSERT_TRUE(std::holds_alternative<std::string>(grants()->authorize(docs)));
    auto keeper = std::make_shared<KeeperAskedOffTheWindow>(grants());
    ICloudCleanupModel model(fake.context(), keeper);
    settle(model.lookAgain());
    EXPECT_TRUE(model.hasICloudDrive());
    EXPECT_EQ(model.authorizedFolder(), docs);

    primeListing(docs, {entry(docs + "/a.pages", 4)});
    // A refused choice comes first and an accepted one second, so both outcomes of authorize go
    // through the counting keeper, followed by a scan and a removal.
    fake.files().chosenFolder = home / "Desktop";
    settle(model.runAuthorize());
    EXPECT_FALSE(model.authorizationError().isEmpty());
    fake.files().chosenFolder = docs;
    settle(model.runAuthorize());
    settle(model.runScan());
    ASSERT_TRUE(model.report());
    settle(model.runRemoval({docs + "/a.pages"}));
    (void)model.hasICloudDrive();
    (void)model.texts();
    (void)model.folderText();
    // Zero has meaning here because the drive, the folder, the refusal and the report were all
    // checked above: the keeper was asked, only not from this thread.
    EXPECT_EQ(keeper->onTheWindow.load(), 0);
}

// iCloud Drive's folder on a share that stopped answering: the look waits, the page does not. It
// offers to choose a folder (the panel then starts elsewhere) and never says there is no iCloud
// Drive; once the share answers, the allowed folder is back.
TEST_F(ICloudCleanupModelTest, WhileTheDrivesFolderDoesNotAnswerThePageOffersToChooseAndWaitsForNothing) {
    ASSERT_TRUE(std::holds_alternative<std::string>(grants()->authorize(docs)));
    // Every question but clear() blocks the asking thread until the promise is fulfilled. The
    // promise is fulfilled further down on the test's own thread, so a model that asked from that
    // thread would stop the test here for good.
    class SilentKeeper final : public ICloudFolderGrants {
    public:
        SilentKeeper(std::shared_ptr<ICloudFolderGrants> host, std::shared_future<void> answers)
            : m_host(std::move(host)), m_answers(std::move(answers)) {}
        [[nodiscard]] std::optional<std::string> driveFolder() const override { return m_answers.wait(), m_host->driveFolder(); }
        [[nodiscard]] std::optional<std::string> resolve() const override { return m_answers.wait(), m_host->resolve(); }
        [[nodiscard]] ICloudGrantResult authorize(const std::string& folder) override {
            return m_answers.wait(), m_host->authorize(folder);
        }
        std::optional<std::string> clear() override { return m_host->clear(); }

    private:
        std::shared_ptr<ICloudFolderGrants> m_host;
        // Shared, so that several questions can wait for the same answer and one set_value()
        // releases them all.
        std::shared_future<void> m_answers;
    };
    std::promise<void> shareAnswers;
    ICloudCleanupModel model(fake.context(), std::make_shared<SilentKeeper>(grants(), shareAnswers.get_future().share()));
    QFuture<void> look = model.lookAgain();
    // Runs the event loop for 50 ms, which gives the look time to start and to deliver anything it
    // could deliver early, before the page is read in its waiting state.
    QTest::qWait(50);
    // While the answer is open, the drive is taken to exist and the folder to be unset. Only a
    // finished look, as in the test with the bare home, may say that there is no iCloud Drive.
    EXPECT_TRUE(model.hasICloudDrive());
    EXPECT_FALSE(model.hasFolder());
    fake.files().chosenFolder.reset();
    settle(model.runAuthorize());  // the panel opens and is dismissed while the look still waits
    // The look is still waiting, which proves that runAuthorize above came to its end without
    // waiting for it.
    EXPECT_FALSE(look.isFinished());

    shareAnswers.set_value();
    settle(look);
    EXPECT_TRUE(model.hasICloudDrive());
    EXPECT_EQ(model.authorizedFolder(), docs);
}

// After the rename the granted path still leads to the same files, now through a link. The text of
// the path is unchanged, so a keeper that compared only strings would go on accepting it.
TEST_F(ICloudCleanupModelTest, AGrantWhoseFolderWasReplacedByALinkIsStale) {
    ASSERT_TRUE(std::holds_alternative<std::string>(grants()->authorize(docs)));
    EXPECT_TRUE(makeModel()->hasFolder());
    std::filesystem::rename(docs, home / "Moved");
    home.makeSymlink(home / "Moved", kDrive + "/Docs");
    auto model = makeModel();
    EXPECT_FALSE(model->hasFolder());
    // Without a folder both calls finish normally and do nothing: neither the engine nor the
    // cleanup receives a request.
    settle(model->runScan());
    settle(model->runRemoval({docs + "/a.pages"}));
    EXPECT_TRUE(fake.engine().scans().empty());
    EXPECT_TRUE(fake.cleanup().trashRequests().empty());
}

TEST_F(ICloudCleanupModelTest, AScanKeepsTheOldListingUntilANewOneArrivesAndACancelledOneStillShows) {
    ASSERT_TRUE(std::holds_alternative<std::string>(grants()->authorize(docs)));
    auto model = makeModel();
    primeListing(docs, {entry(docs + "/a.pages", 4)});
    settle(model->runScan());
    ASSERT_TRUE(model->report());
    EXPECT_EQ(model->report()->entries().size(), 1u);

    // A failed scan leaves the listing and the scan date alone.
    fake.settings().set(ICloudCleanupModel::lastScanDateKey, 1.0);
    // An outcome without a result is what the model takes for a failed scan.
    fake.engine().setOutcome(EngineScanOutcome{}, engine::ScanKind::iCloud(docs));
    settle(model->runScan());
    EXPECT_EQ(model->report()->entries().size(), 1u);
    EXPECT_EQ(fake.settings().get(ICloudCleanupModel::lastScanDateKey), 1.0);

    // Cancelled after the engine delivered: the listing shows and the date is written.
    primeListing(docs, {entry(docs + "/a.pages", 4), entry(docs + "/b.pages", 2)});
    fake.tasks().setCancelAtCheck(1);
    settle(model->runScan());
    fake.tasks().setCancelAtCheck(std::nullopt);
    EXPECT_EQ(model->report()->entries().size(), 2u);
    EXPECT_GT(fake.settings().get(ICloudCleanupModel::lastScanDateKey), 1.0);
    ASSERT_EQ(fake.engine().scans().back(), engine::ScanKind::iCloud(docs));
}

TEST_F(ICloudCleanupModelTest, ARemovalSendsOnlyListedPathsAndDropsWhatWasRemoved) {
    ASSERT_TRUE(std::holds_alternative<std::string>(grants()->authorize(docs)));
    auto model = makeModel();
    const std::string a = docs + "/a.pages";
    const std::string b = docs + "/b.pages";
    primeListing(docs, {entry(a, 4), entry(b, 2, false)});
    settle(model->runScan());

    // Nothing chosen: no task.
    settle(model->runRemoval({}));
    // The one task started so far is the scan above, so the empty removal added none.
    EXPECT_TRUE(fake.tasks().startedSpecs().size() == 1u);

    // Taken before the removal because the listing shrinks afterwards. It covers only the two
    // listed files, so an unlisted path must not add to the estimate that is sent.
    const auto estimate = model->report()->capacity({a, b}).reclaimable;
    fake.cleanup().setFailures({{b, "changed since scan"}});
    settle(model->runRemoval({b, "/etc/passwd", a}));
    const auto requests = fake.cleanup().trashRequests();
    ASSERT_EQ(requests.size(), 1u);
    const pluginkit::TrashRequest& sent = requests[0];
    // From b, /etc/passwd and a, the unlisted path is dropped and the other two keep the order in
    // which they were passed.
    EXPECT_EQ(sent.paths, (std::vector<std::string>{b, a}));
    EXPECT_EQ(sent.route, ICloudCleanupPlugin::removalRoute);
    ASSERT_NE(sent.payloadAs<std::string>(), nullptr);
    EXPECT_EQ(*sent.payloadAs<std::string>(), docs);
    EXPECT_EQ(sent.scope, cleanup::CleanupPlanScope::ICloud);
    EXPECT_EQ(sent.source, scan::ScanItemSource::iCloudCleanup());
    EXPECT_EQ(sent.rationale, scan::DeletionRationale::CloudUserSelected);
    ASSERT_EQ(sent.knownItems.size(), 2u);
    // The known items follow the order of the listing, a then b, while the paths follow the
    // caller's, b then a. The two lists must not be paired by position.
    EXPECT_EQ(sent.knownItems[0]->path(), a);
    EXPECT_EQ(sent.estimatedBytes, estimate);
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.en, "Moving to the Trash");
    EXPECT_FALSE(fake.tasks().startedSpecs().back().canCancel);

    // The receipt answers every path; only the removed file leaves the listing.
    ASSERT_TRUE(model->lastReceipt());
    // The three paths split into one success for a, one skip for /etc/passwd, which was not sent,
    // and a failure for b. The model thus adds an answer of its own for a path it left out of the
    // request.
    EXPECT_EQ(model->lastReceipt()->requestedCount, 3);
    EXPECT_EQ(model->lastReceipt()->succeededCount, 1);
    EXPECT_EQ(model->lastReceipt()->skippedCount, 1);
    std::map<std::string, CleanupItemResult> results;
    for (const auto& item : model->lastReceipt()->itemReceipts) results[item.path] = item.result;
    EXPECT_EQ(results["/etc/passwd"], CleanupItemResult::Skipped);
    ASSERT_EQ(model->report()->entries().size(), 1u);
    EXPECT_EQ(model->report()->entries()[0].path, b);
    // narrowed keeps just those selected paths that are still listed, so a removed file drops out
    // of the page's selection too.
    EXPECT_EQ(model->narrowed({QString::fromStdString(a), QString::fromStdString(b)}),
              QStringList{QString::fromStdString(b)});

    // A scan clears the receipt banner as it starts.
    settle(model->runScan());
    EXPECT_FALSE(model->lastReceipt());
}

// Another program deletes a listed file after the listing, before the removal: the removal finds
// it gone and it leaves the listing and the selection as a removed one does. A file the removal
// could not take stays.
TEST_F(ICloudCleanupModelTest, AFileGoneBeforeTheRemovalLeavesTheListingAndTheSelection) {
    ASSERT_TRUE(std::holds_alternative<std::string>(grants()->authorize(docs)));
    auto model = makeModel();
    const std::string a = docs + "/a.pages";
    const std::string b = docs + "/b.pages";
    primeListing(docs, {entry(a, 4), entry(b, 2)});
    settle(model->runScan());
    // With this set, the fake answers for a file that is missing from the disk instead of
    // reporting it as removed. The removal of a.pages below has to come after the scan, so that
    // the file is still listed.
    fake.cleanup().setSeesTheDisk(true);
    fake.cleanup().setFailures({{b, "changed since scan"}});

    std::filesystem::remove(a);
    settle(model->runRemoval({a, b}));

    ASSERT_TRUE(model->lastReceipt());
    // The skipped one is a, which was gone already; b counts as a failure. A skip for a missing
    // file thus empties its row just as a success does, while the failed file keeps its row.
    EXPECT_EQ(model->lastReceipt()->skippedCount, 1);
    ASSERT_EQ(model->report()->entries().size(), 1u);
    EXPECT_EQ(model->report()->entries()[0].path, b);
    EXPECT_EQ(model->narrowed({QString::fromStdString(a), QString::fromStdString(b)}), QStringList{QString::fromStdString(b)});
}

TEST_F(ICloudCleanupModelTest, NothingIsForgottenOrAskedWhileATaskRuns) {
    ASSERT_TRUE(std::holds_alternative<std::string>(grants()->authorize(docs)));
    auto model = makeModel();
    // Puts a running task into the shared status, without starting one. The model has to refuse
    // both forgetting the folder and choosing another while it is set.
    fake.tasks().status().setCurrent(scan::TaskState{"Reading Files in iCloud Drive", "", std::nullopt, true});
    model->removeAuthorization();
    EXPECT_TRUE(model->hasFolder());
    // Desktop would be refused with a message if the choice were handled, so the empty error below
    // shows that the attempt ended before the keeper judged the folder.
    fake.files().chosenFolder = home / "Desktop";
    settle(model->runAuthorize());
    EXPECT_TRUE(model->authorizationError().isEmpty());
    fake.tasks().status().setCurrent(std::nullopt);

    // Blocked by another plugin: the scan is refused and nothing changes.
    fake.tasks().setBlocked(true);
    settle(model->runScan());
    EXPECT_FALSE(model->report());
    fake.tasks().setBlocked(false);
}

TEST_F(ICloudCleanupModelTest, ThePrimaryActionNeedsAFolderAndDeletingTheDataForgetsIt) {
    ICloudCleanupPlugin plugin(fake.context(), grants());
    settle(plugin.model().lookAgain());
    // Compares addresses: metadata() has to return a reference to one and the same object on each
    // call, not a new one.
    EXPECT_EQ(&ICloudCleanupPlugin::metadata(), &ICloudCleanupPlugin::metadata());
    auto action = plugin.primaryAction();
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->isEnabled);
    EXPECT_EQ(action->title.en, "Scan");

    ASSERT_TRUE(std::holds_alternative<std::string>(grants()->authorize(docs)));
    // A new plugin is made because the first one looked before the grant existed.
    ICloudCleanupPlugin allowed(fake.context(), grants());
    settle(allowed.model().lookAgain());
    action = allowed.primaryAction();
    EXPECT_TRUE(action->isEnabled);
    EXPECT_EQ(action->title.en, "Scan");
    primeListing(docs, {entry(docs + "/a.pages", 4)});
    settle(allowed.model().runScan());
    // The title depends on whether a listing exists: "Scan" with a folder alone, "Rescan" once the
    // scan has delivered a report.
    EXPECT_EQ(allowed.primaryAction()->title.en, "Rescan");
    EXPECT_EQ(allowed.primaryAction()->title.zh, "重新扫描");

    // nullopt means that the data was deleted; a failure comes back as text, as the next test
    // shows. The third plugin then confirms from the store that the grant is gone.
    EXPECT_EQ(allowed.deleteStoredData(), std::nullopt);
    ICloudCleanupPlugin forgotten(fake.context(), grants());
    settle(forgotten.model().lookAgain());
    EXPECT_FALSE(forgotten.model().hasFolder());
}

// A grant the settings store cannot forget (a settings folder not the user's) is said to hold
// still, with the store's cause: nobody takes the folder for forgotten.
TEST_F(ICloudCleanupModelTest, AGrantThatCannotBeForgottenIsToldToHoldStill) {
    auto store = std::make_shared<platform::testing::FakeSettingsStore>();
    auto kept = std::make_shared<HostICloudGrants>(store, home.path());
    // The folder is authorized before the writes are made to fail, because saving the grant is a
    // write as well.
    ASSERT_TRUE(std::holds_alternative<std::string>(kept->authorize(docs)));
    store->failWrites(platform::Error::fromErrno(EACCES, "lock", home / ".config/Sorvi/settings.json.lock"));
    ICloudCleanupPlugin plugin(fake.context(), kept);
    const std::optional<std::string> told = plugin.deleteStoredData();
    ASSERT_TRUE(told.has_value());
    // The store's cause follows the colon: the operation "lock", the path, and the system's text
    // for EACCES, "Permission denied".
    EXPECT_EQ(*told, "The allowed iCloud Drive folder could not be forgotten and is still allowed: lock " +
                         home / ".config/Sorvi/settings.json.lock" + ": Permission denied");
    EXPECT_TRUE(kept->resolve().has_value());

    // Removing the authorization on the page: the folder stays shown, with why.
    ICloudCleanupModel model(fake.context(), kept);
    // The model has to know the folder first. Otherwise hasFolder() would be false for want of a
    // look, and the check after removeAuthorization() would say nothing about the failed write.
    settle(model.lookAgain());
    ASSERT_TRUE(model.hasFolder());
    model.removeAuthorization();
    EXPECT_TRUE(model.hasFolder());
    ASSERT_TRUE(model.authorizationErrorText().has_value());
    // Only the opening is compared, up to the operation that failed; the complete cause was
    // checked with the plugin's message above.
    EXPECT_TRUE(model.authorizationErrorText()->starts_with("Could not forget the folder; it is still allowed: lock "))
        << *model.authorizationErrorText();
}

}  // namespace
}  // namespace sorvi::icloudcleanup
