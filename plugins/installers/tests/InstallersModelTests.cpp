/*
 * Checks the wording, the list rules, the page model and the plugin of Installer Cleanup against a
 * fake plugin context, whose engine, cleanup, tasks and settings stand in for the host. The usual
 * path is to build entries and a report, hand the report to the fake engine as its scan outcome,
 * run the scan through the model, then run a removal and look at the request, the receipt, the
 * report that is left and the stored figures. An outcome must be set before its scan starts. Model
 * operations return futures, so the tests wait for them while the event loop runs.
 */
#include <QCoreApplication>
#include <QDirIterator>
#include <QThread>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "core/app-previews/LocalInstallerPreview.h"
#include "core/cleanup/RemovalPreCheck.h"
#include "core/scan-model/SizeText.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersPlugin.h"
#include "plugins/installers/InstallersRules.h"
#include "plugins/installers/InstallersTexts.h"
#include "ui-kit/rules/CapacityTexts.h"

namespace sorvi::installers {
namespace {

using apppreviews::InstallerPreviewEntry;
using cleanup::CleanupItemResult;
using pluginkit::EngineScanOutcome;
using pluginkit::FakePluginContext;
using scan::AppResolvedLanguage;

constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;

// Waits for a model operation, for at most 30 seconds. qWaitFor keeps processing events meanwhile,
// so work that is posted back to the main thread can complete; a plain blocking wait on the future
// would hold that thread up. The fatal assertion returns from this helper only, so after a timeout
// the calling test still goes on to its next line.
template <typename T>
void settle(QFuture<T> future) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
}

// The id and the name come from the path's last component, so two paths with the same file name
// would get the same id. The tests therefore give the files within one report different names.
InstallerPreviewEntry entry(const std::string& path, std::int64_t bytes) {
    const auto name = std::filesystem::path(path).filename().string();
    return InstallerPreviewEntry::make("id-" + name, name, path, "Downloads", bytes);
}

// The default date is a fixed moment, 1000 seconds after the clock's epoch, so a report does not
// depend on when the test runs. A test that checks the date passes one of its own.
InstallerPreviewReport report(std::vector<InstallerPreviewEntry> entries, std::int64_t inaccessible = 0,
                              InstallerPreviewReport::TimePoint at = std::chrono::system_clock::time_point(std::chrono::seconds(1000))) {
    return InstallerPreviewReport(std::move(entries), at, inaccessible);
}

// Sets the result and leaves the other fields at their defaults; a test that needs a cancelled
// outcome sets that flag on the returned value.
EngineScanOutcome outcomeOf(InstallerPreviewReport value) {
    EngineScanOutcome outcome;
    outcome.result = engine::AppScanResult(std::move(value));
    return outcome;
}

// A model on its own fake context. The fake is declared first because the model is built from its
// context; members are destroyed in reverse order, so the model goes before the context it uses.
// The model is held by pointer so that a test can take it down early and keep the fake.
struct Rig {
    FakePluginContext fake{InstallersPlugin::metadata()};
    std::unique_ptr<InstallersModel> model = std::make_unique<InstallersModel>(fake.context());

    // Brings the model to the state after a scan with the given report. The outcome has to be in
    // the fake engine before runScan asks for it.
    void scanned(InstallerPreviewReport value) {
        fake.engine().setOutcome(outcomeOf(std::move(value)), engine::ScanKind::installers());
        settle(model->runScan());
    }
};

// ---- texts and rules ------------------------------------------------------------------------

TEST(InstallersTexts, TypeIsTheLastExtensionInCapitalsOrFile) {
    // The cases cover mixed case, a double extension, a name without a dot in both languages, a
    // dot that belongs to a folder, and a capitalised extension that stays the same in Chinese.
    struct Case {
        std::string path;
        AppResolvedLanguage language;
        std::string expected;
    } cases[] = {
        {"/h/Downloads/Setup.Dmg", kEnglish, "DMG"},
        {"/h/Downloads/tools.tar.gz", kEnglish, "GZ"},
        {"/h/Downloads/README", kEnglish, "File"},
        {"/h/Downloads/README", kChinese, "文件"},
        {"/h/Down.loads/README", kEnglish, "File"},  // a dot in a folder name is no extension
        {"/h/Downloads/tool.AppImage", kChinese, "APPIMAGE"},
    };
    for (const auto& c : cases) EXPECT_EQ(InstallersTexts::typeText(c.path, c.language), c.expected) << c.path;
}

TEST(InstallersTexts, ListSubtitleByContentModeAndUnreadPlaces) {
    // Two files and two unread places, so that both counts appear in the plural and at different
    // ends of the line.
    const auto two = report({entry("/h/a.dmg", 4096), entry("/h/b.pkg", 8192)}, 2);
    // The capacity part is taken from the function that the subtitle itself calls, so this test
    // fixes how the line is joined and not how sizes are written.
    const std::string summary = kit::CapacityTexts::summaryDetail(two.capacity(), kEnglish);
    EXPECT_EQ(InstallersTexts::listSubtitle(two, false, kEnglish),
              "2 files · " + summary + " · 2 locations were not fully read; totals may be low");
    EXPECT_EQ(InstallersTexts::listSubtitle(two, false, kChinese),
              "2 个 · " + kit::CapacityTexts::summaryDetail(two.capacity(), kChinese) + " · 2 个位置未能完整读取，合计可能偏低");
    // The same report in selection mode: neither the counts nor the unread note may show.
    EXPECT_EQ(InstallersTexts::listSubtitle(two, true, kEnglish), "Selected files can be moved to Trash together.");
    const auto one = report({entry("/h/a.dmg", 4096)});
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with "1 file · ".
    EXPECT_EQ(InstallersTexts::listSubtitle(one, false, kEnglish).rfind("1 file · ", 0), 0u);

    // Two empty reports that differ only in the unread count: the first really found nothing, the
    // second could not look everywhere and must not claim that nothing is there.
    const auto nothing = report({});
    const auto unread = report({}, 3);
    // Selection mode is on here on purpose: an empty list keeps its own sentence in that mode too.
    EXPECT_EQ(InstallersTexts::listSubtitle(nothing, true, kEnglish), "No obvious installer files were found.");
    EXPECT_EQ(InstallersTexts::listSubtitle(unread, false, kEnglish),
              "The scan is incomplete; unread locations are excluded from totals.");
    EXPECT_EQ(InstallersTexts::emptyTitle(nothing).en, "No obvious installer files found");
    EXPECT_EQ(InstallersTexts::emptySymbol(nothing), "checkmark.circle");
    EXPECT_EQ(InstallersTexts::emptyTitle(unread).zh, "扫描未完整");
    EXPECT_EQ(InstallersTexts::emptySymbol(unread), "exclamationmark.triangle");
}

TEST(InstallersTexts, HeaderLineBeforeAndAfterACleanup) {
    const auto now = std::chrono::system_clock::now();
    EXPECT_EQ(InstallersTexts::headline(0, 0, 0, now, kEnglish), "Not cleaned yet");
    EXPECT_EQ(InstallersTexts::headline(0, 0, 0, now, kChinese), "还没整理过");
    EXPECT_EQ(InstallersTexts::headerSymbol(0), "shippingbox");
    // Two hours before now, in the seconds since the epoch that the model stores. Being above 0,
    // it counts as a cleanup.
    const double at = std::chrono::duration<double>(now.time_since_epoch()).count() - 7200;
    const std::string english = InstallersTexts::headline(at, 3, 1'200'000'000, now, kEnglish);
    // The relative time between this beginning and the figures is left unchecked, as its wording
    // belongs to another function.
    EXPECT_EQ(english.rfind("Last cleanup ", 0), 0u) << english;
    EXPECT_NE(english.find(" · moved 3 files to Trash · disk usage " + scan::SizeText::bytes(1'200'000'000)),
              std::string::npos) << english;
    const std::string chinese = InstallersTexts::headline(at, 3, 1'200'000'000, now, kChinese);
    EXPECT_NE(chinese.find(" · 移入回收站 3 个 · 磁盘占用 "), std::string::npos) << chinese;
    EXPECT_EQ(InstallersTexts::headerSymbol(at), "clock.arrow.circlepath");
    EXPECT_EQ(InstallersTexts::contractSubtitle(1, kEnglish), "Checks 1 location");
    EXPECT_EQ(InstallersTexts::contractSubtitle(0, kChinese), "共检查 0 处位置");
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(InstallersTexts, EnglishCountsOfOneTakeTheSingular) {
    const auto now = std::chrono::system_clock::now();
    const double at = std::chrono::duration<double>(now.time_since_epoch()).count() - 7200;
    // Makes a report of n files with different names and the given number of unread places.
    const auto files = [](std::int64_t n, std::int64_t unread) {
        std::vector<InstallerPreviewEntry> entries;
        for (std::int64_t i = 0; i < n; ++i) entries.push_back(entry("/h/setup" + std::to_string(i) + ".dmg", 4096));
        return report(std::move(entries), unread);
    };
    // One count with the fragments expected in each text; the fields ending in Zh hold the Chinese
    // ones. The fragments reach past the noun, so "1 file to Trash" cannot be satisfied by "1
    // files to Trash".
    struct Case {
        std::int64_t n;
        std::string moved, locations, listed, unread, confirmation;
        std::string movedZh, locationsZh, listedZh, unreadZh, confirmationZh;
    };
    // Zero, one and two are enough to show the rule: zero takes the plural like two, and one
    // stands alone. The row for zero leaves the list fragments empty because the loop does not
    // reach them.
    const Case cases[] = {
        {0, " · moved 0 files to Trash · ", "Checks 0 locations", "", "", "The selected 0 installer files will be moved",
         " · 移入回收站 0 个 · ", "共检查 0 处位置", "", "", "会把选中的 0 个安装包"},
        {1, " · moved 1 file to Trash · ", "Checks 1 location", "1 file · ", " · 1 location was not fully read; totals may be low",
         "The selected 1 installer file will be moved", " · 移入回收站 1 个 · ", "共检查 1 处位置", "1 个 · ",
         " · 1 个位置未能完整读取，合计可能偏低", "会把选中的 1 个安装包"},
        {2, " · moved 2 files to Trash · ", "Checks 2 locations", "2 files · ",
         " · 2 locations were not fully read; totals may be low", "The selected 2 installer files will be moved",
         " · 移入回收站 2 个 · ", "共检查 2 处位置", "2 个 · ", " · 2 个位置未能完整读取，合计可能偏低", "会把选中的 2 个安装包"},
    };
    for (const auto& c : cases) {
        // The same number goes to methods that take a signed count and to others that take a size.
        const auto size = static_cast<std::size_t>(c.n);
        EXPECT_NE(InstallersTexts::headline(at, c.n, 0, now, kEnglish).find(c.moved), std::string::npos) << c.n;
        EXPECT_NE(InstallersTexts::headline(at, c.n, 0, now, kChinese).find(c.movedZh), std::string::npos) << c.n;
        EXPECT_EQ(InstallersTexts::contractSubtitle(size, kEnglish), c.locations);
        EXPECT_EQ(InstallersTexts::contractSubtitle(size, kChinese), c.locationsZh);
        EXPECT_TRUE(InstallersTexts::confirmationMessage(size, "Disk usage 4 KB", kEnglish).starts_with(c.confirmation));
        EXPECT_TRUE(InstallersTexts::confirmationMessage(size, "磁盘占用 4 KB", kChinese).starts_with(c.confirmationZh));
        if (c.n == 0) continue;  // an empty list has a sentence of its own
        const auto listed = files(c.n, 0);
        // Here the count under test is that of the unread places, and the single file is there
        // only because an empty list would give another sentence.
        const auto partial = files(1, c.n);
        EXPECT_TRUE(InstallersTexts::listSubtitle(listed, false, kEnglish).starts_with(c.listed)) << c.n;
        EXPECT_TRUE(InstallersTexts::listSubtitle(listed, false, kChinese).starts_with(c.listedZh)) << c.n;
        EXPECT_TRUE(InstallersTexts::listSubtitle(partial, false, kEnglish).ends_with(c.unread)) << c.n;
        EXPECT_TRUE(InstallersTexts::listSubtitle(partial, false, kChinese).ends_with(c.unreadZh)) << c.n;
    }
}

// beta.dmg and Alpha.pkg have equal sizes and stand in the report in the reverse of their name
// order, so the result shows that the name decides before the report order does. The ascending
// list is also not the descending one turned round: that would put beta.dmg before Alpha.pkg.
TEST(InstallersRules, EqualSizesKeepNameOrderInBothDirections) {
    const auto value = report({entry("/h/beta.dmg", 4096), entry("/h/Alpha.pkg", 4096), entry("/h/big.iso", 9000),
                               entry("/h/small.zip", 100)});
    // The returned pointers refer to entries of the report, so the names are copied out while it
    // is alive.
    const auto names = [&](bool descending) {
        std::vector<std::string> out;
        for (const auto* e : InstallersRules::displayOrder(value, descending)) out.push_back(e->name);
        return out;
    };
    EXPECT_EQ(names(true), (std::vector<std::string>{"big.iso", "Alpha.pkg", "beta.dmg", "small.zip"}));
    EXPECT_EQ(names(false), (std::vector<std::string>{"small.zip", "Alpha.pkg", "beta.dmg", "big.iso"}));
}

// Every text of the pages comes from InstallersTexts in both languages; the QML writes none.
TEST(InstallersTexts, ThePagesWriteNoTextOfTheirOwn) {
    // Matches Chinese characters from U+3400 to U+9FFF. The whole file text is searched, so a
    // Chinese comment in a page would fail the test as well.
    const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    int files = 0;
    // Without a subdirectory flag the iterator stays in this one folder, so pages put in a nested
    // folder would not be looked at.
    for (QDirIterator it(QString::fromStdString(::sorvi::testing::buildPath(SORVI_INSTALLERS_QML_DIR)), {QStringLiteral("*.qml")}); it.hasNext();) {
        const QString path = it.next();
        const QString text = QString::fromStdString(sorvi::testing::readFileText(path.toStdString()));
        ++files;
        EXPECT_FALSE(han.match(text).hasMatch()) << path.toStdString();
    }
    // Guards against passing on nothing: with a wrong or empty folder the loop above would check
    // no file at all.
    EXPECT_GE(files, 5);
    // Runs over the enum by number, from 0 to DisclosureReads, which must therefore stay the last
    // enumerator. A row missing from the table shows up here as an empty text.
    for (int i = 0; i <= static_cast<int>(InstallersTexts::Fixed::DisclosureReads); ++i) {
        const auto& text = InstallersTexts::fixed(static_cast<InstallersTexts::Fixed>(i));
        EXPECT_FALSE(text.zh.empty()) << i;
        EXPECT_FALSE(text.en.empty()) << i;
        EXPECT_NE(text.zh, text.en) << i;
    }
}

// ---- model ----------------------------------------------------------------------------------

TEST(InstallersModel, AScanPublishesItsReportAndAnythingElseKeepsThePreviousOne) {
    // One entry is published first, and each later attempt offers something else. If the model
    // took an attempt over, the count of 1 would change or the report would be gone.
    Rig rig;
    rig.scanned(report({entry("/h/Downloads/a.dmg", 4096)}));
    ASSERT_TRUE(rig.model->report());
    EXPECT_EQ(rig.model->report()->entries().size(), 1u);

    // Another feature's task runs: the host refuses, the report stays.
    rig.fake.tasks().setBlocked(true);
    // The offered report is empty, so a scan that ran in spite of the block would bring the count
    // to 0.
    rig.fake.engine().setOutcome(outcomeOf(report({})), engine::ScanKind::installers());
    settle(rig.model->runScan());
    EXPECT_EQ(rig.model->report()->entries().size(), 1u);
    // Lifted again, so that the next scans are turned down for their own outcome and not for the
    // block.
    rig.fake.tasks().setBlocked(false);

    // A cancelled scan and a result of another kind keep it too.
    EngineScanOutcome cancelled = outcomeOf(report({}));
    // The outcome carries a complete report as well, so the flag alone has to keep it from being
    // published.
    cancelled.cancelled = true;
    rig.fake.engine().setOutcome(cancelled, engine::ScanKind::installers());
    settle(rig.model->runScan());
    EXPECT_EQ(rig.model->report()->entries().size(), 1u);
    // A duplicate scan's result delivered under the installer kind: the model has to look at what
    // the result holds, not just at the kind it asked for.
    EngineScanOutcome other;
    other.result = engine::AppScanResult(apppreviews::DuplicateScanReport{});
    rig.fake.engine().setOutcome(other, engine::ScanKind::installers());
    settle(rig.model->runScan());
    EXPECT_EQ(rig.model->report()->entries().size(), 1u);
}

TEST(InstallersModel, ACleanupSendsOnlyListedPathsAndKeepsTheScansCountAndDate) {
    Rig rig;
    // Differs from the helper's default of 1000 seconds, so a date that was replaced by a default
    // would be noticed.
    const auto scannedAt = std::chrono::system_clock::time_point(std::chrono::seconds(5000));
    rig.scanned(report({entry("/h/a.dmg", 4096), entry("/h/b.pkg", 8192), entry("/h/c.zip", 1024),
                        entry("/h/keep.iso", 2048)},
                       2, scannedAt));
    // Makes the fake cleanup refuse this one path, so a single run yields a moved, a failed and a
    // skipped item.
    rig.fake.cleanup().setFailures({{"/h/c.zip", "busy"}});
    settle(rig.model->runMoveToTrash({"/h/b.pkg", "/h/a.dmg", "/h/c.zip", "/elsewhere/x.dmg"}));

    // Only the listed paths went out, with what the scan saw of them.
    const auto requests = rig.fake.cleanup().trashRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The paths keep the order of the call, b before a, and not the order of the report.
    EXPECT_EQ(requests[0].paths, (std::vector<std::string>{"/h/b.pkg", "/h/a.dmg", "/h/c.zip"}));
    EXPECT_EQ(requests[0].knownItems.size(), 3u);
    EXPECT_EQ(requests[0].scope, cleanup::CleanupPlanScope::Installers);
    EXPECT_EQ(requests[0].rationale, scan::DeletionRationale::InstallerArtifact);

    const auto& receipt = *rig.model->lastReceipt();
    // The receipt covers all four paths asked for, although three were sent: two moved, one
    // failed, and the unlisted one was added as skipped.
    EXPECT_EQ(receipt.requestedCount, 4);
    EXPECT_EQ(receipt.succeededCount, 2);
    EXPECT_EQ(receipt.failedCount, 1);
    EXPECT_EQ(receipt.skippedCount, 1);
    const auto outside = std::find_if(receipt.itemReceipts.begin(), receipt.itemReceipts.end(),
                                      [](const auto& item) { return item.path == "/elsewhere/x.dmg"; });
    ASSERT_NE(outside, receipt.itemReceipts.end());
    EXPECT_EQ(outside->result, CleanupItemResult::Skipped);
    EXPECT_EQ(outside->reason, std::string(kNotInPreview));

    const auto& left = *rig.model->report();
    ASSERT_EQ(left.entries().size(), 2u);
    // The failed c.zip stays listed beside the file that was never chosen. keep.iso with 2048
    // bytes comes before c.zip with 1024, though the report was given them the other way round.
    EXPECT_EQ(left.entries()[0].name, "keep.iso");
    EXPECT_EQ(left.entries()[1].name, "c.zip");
    EXPECT_EQ(left.inaccessibleItemCount(), 2);  // still reads as incomplete
    EXPECT_EQ(left.generatedAt(), scannedAt);
    EXPECT_EQ(rig.model->lastCleanedCount(), 2);
    // 12288 bytes, the sum of the two moved files; the failed c.zip does not count.
    EXPECT_EQ(rig.model->lastCleanedBytes(), 4096 + 8192);
    EXPECT_GT(rig.model->lastScanDate(), 0);

    // A new model reads the figures back.
    InstallersModel again(rig.fake.context());
    // The second model shares only the fake context with the first, so the figures must have come
    // through the settings.
    EXPECT_EQ(again.lastCleanedCount(), 2);
    EXPECT_EQ(again.lastCleanedBytes(), 4096 + 8192);
    EXPECT_DOUBLE_EQ(again.lastScanDate(), rig.model->lastScanDate());
}

// The application quits while the files move: no event reaches the main thread any more and the
// model is taken down, yet the header's figures are recorded with the move, as its history event.
TEST(InstallersModel, LastCleanupFiguresAreWrittenWithTheMoveWhenTheApplicationQuitsDuringIt) {
    Rig rig;
    rig.scanned(report({entry("/h/a.dmg", 4096), entry("/h/b.pkg", 8192)}));
    // Started through the call the page uses, which hands back no future here, so the test has to
    // watch for an effect instead.
    rig.model->moveToTrash({QStringLiteral("/h/a.dmg"), QStringLiteral("/h/b.pkg")});
    // Watches the stored setting with waitUntil and not with qWaitFor, which would run the event
    // loop that this test keeps silent. A count of 2 means that both files were recorded.
    EXPECT_TRUE(sorvi::testing::waitUntil([&] { return rig.fake.settings().get(InstallersModel::lastCleanedCountKey) == 2; }));
    // Takes the model down before the event loop has run again, so nothing that it would do on the
    // main thread can help to save the figures.
    rig.model.reset();

    InstallersModel next(rig.fake.context());
    EXPECT_EQ(next.lastCleanedCount(), 2);
    EXPECT_EQ(next.lastCleanedBytes(), 4096 + 8192);
    EXPECT_GT(next.lastScanDate(), 0);
    // The task can outlast the model that began it. The loop runs now until the fake host has no
    // current task, so that none is left when the context is destroyed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.fake.tasks().status().current(); }, 30000));
}

TEST(InstallersModel, NothingListedOrNothingMovedChangesOnlyTheReceipt) {
    Rig rig;
    EXPECT_EQ(rig.model->lastCleanedCount(), 0);
    EXPECT_EQ(rig.model->lastScanDate(), 0);
    // An empty request is no cleanup at all, so unlike a request with unlisted paths it leaves no
    // receipt.
    settle(rig.model->runMoveToTrash({}));
    EXPECT_FALSE(rig.model->lastReceipt());

    rig.scanned(report({entry("/h/a.dmg", 4096)}));
    // A path the preview does not list: no request at all, the receipt says why.
    settle(rig.model->runMoveToTrash({"/h/other.dmg"}));
    // The skip is decided from the report alone, before anything reaches the cleanup.
    EXPECT_TRUE(rig.fake.cleanup().trashRequests().empty());
    ASSERT_TRUE(rig.model->lastReceipt());
    EXPECT_EQ(rig.model->lastReceipt()->skippedCount, 1);

    rig.fake.cleanup().setFailures({{"/h/a.dmg", "changed since scan"}});
    settle(rig.model->runMoveToTrash({"/h/a.dmg"}));
    EXPECT_EQ(rig.model->lastReceipt()->failedCount, 1);
    EXPECT_EQ(rig.model->report()->entries().size(), 1u);
    // A cleanup that moved nothing must not look like one: the date stays 0, so the header still
    // says that nothing was cleaned.
    EXPECT_EQ(rig.model->lastScanDate(), 0);
    EXPECT_EQ(rig.fake.settings().get(InstallersModel::lastCleanedCountKey), 0);

    // A scan clears the receipt.
    rig.scanned(report({entry("/h/a.dmg", 4096)}));
    EXPECT_FALSE(rig.model->lastReceipt());
}

// Another program deletes a listed file after the scan, before the removal: the removal finds
// it gone, and its row leaves the list, the selection and the figures as the moved one does. A
// file refused for another reason stays listed, selected and counted.
TEST(InstallersModel, AFileGoneBeforeTheRemovalLeavesTheListSelectionAndFigures) {
    sorvi::testing::TempDir home("sorvi-installers-gone");
    // The files on disk hold one byte each while the report claims other sizes, so the figures at
    // the end can only come from the report.
    for (const char* name : {"tool.deb", "a.dmg", "c.zip"}) home.writeFile(name, "x");
    Rig rig;
    // The fake now takes account of whether the files exist, which the paths made up for the other
    // tests do not.
    rig.fake.cleanup().setSeesTheDisk(true);
    rig.scanned(report({entry(home / "tool.deb", 33'000), entry(home / "a.dmg", 4096), entry(home / "c.zip", 1024)}));
    // Taken before the removal, this stands for a selection that the page still holds afterwards.
    const QStringList all = rig.model->entryPaths();
    ASSERT_EQ(all.size(), 3);
    rig.fake.cleanup().setFailures({{home / "c.zip", "changed since scan"}});

    // Has to come after the scan and before the move, as the entry must be listed while its file
    // is gone.
    std::filesystem::remove(home / "tool.deb");
    settle(rig.model->runMoveToTrash({home / "tool.deb", home / "a.dmg", home / "c.zip"}));

    ASSERT_TRUE(rig.model->lastReceipt());
    // The missing file is counted as skipped and not as failed, yet it leaves the list, unlike
    // c.zip, which was refused.
    EXPECT_EQ(rig.model->lastReceipt()->skippedCount, 1);
    EXPECT_EQ(rig.model->entryPaths(), QStringList{QString::fromStdString(home / "c.zip")});
    EXPECT_EQ(rig.model->entryCount(), 1);
    // Narrowing the old selection of three leaves c.zip, the one path still listed.
    EXPECT_EQ(rig.model->narrowed(all), QStringList{QString::fromStdString(home / "c.zip")});
    rig.model->setEnglish(true);
    // The detail for the narrowed selection equals that for c.zip alone, so the sizes of the two
    // gone files no longer count.
    EXPECT_EQ(rig.model->selectionDetail(rig.model->narrowed(all)),
              rig.model->selectionDetail({QString::fromStdString(home / "c.zip")}));
    EXPECT_TRUE(rig.model->listSubtitle(false).startsWith(QStringLiteral("1 file · "))) << rig.model->listSubtitle(false).toStdString();
    // Only the file that went counts as cleaned.
    EXPECT_EQ(rig.model->lastCleanedCount(), 1);
    // 4096 for a.dmg; the 33000 of tool.deb was not freed by this cleanup and is left out.
    EXPECT_EQ(rig.model->lastCleanedBytes(), 4096);
}

// A file the scan found the Trash road would refuse is listed with the reason and never chosen:
// not by a selection, not by Select All.
TEST(InstallersModel, AFileTheRoadWouldRefuseIsListedWithItsReasonAndNeverChosen) {
    auto outside = entry("/mnt/data/Downloads/setup.deb", 8192);
    // Marks the entry's scan item as not removable and stores the marked item back in the entry,
    // the state in which a scan would deliver it. The entry's path and size stay as they were.
    outside.scanItem = cleanup::RemovalRefusal{scan::NonDeletableRationale::OutsideAllowedScope, "outside allowed scope"}
                           .applied(outside.scanItem);
    auto locked = entry("/h/.cache/Homebrew/wget.pkg", 4096);
    locked.scanItem =
        cleanup::RemovalRefusal{scan::NonDeletableRationale::PermissionDenied, "permission denied"}.applied(locked.scanItem);
    Rig rig;
    rig.scanned(report({outside, locked, entry("/h/Downloads/a.dmg", 4096)}));
    for (const bool english : {true, false}) {
        rig.model->setEnglish(english);
        // Keyed by path, so the checks do not depend on the order of the rows.
        std::map<QString, std::pair<bool, QString>> rows;
        for (const QVariant& row : rig.model->rows(true)) {
            const QVariantMap map = row.toMap();
            rows[map.value(QStringLiteral("path")).toString()] = {map.value(QStringLiteral("removable")).toBool(),
                                                                  map.value(QStringLiteral("notRemovable")).toString()};
        }
        ASSERT_EQ(rows.size(), 3u);
        // A removable row carries no reason; a refused one has its flag off and a sentence to
        // show.
        EXPECT_EQ(rows.at(QStringLiteral("/h/Downloads/a.dmg")), std::pair(true, QString()));
        EXPECT_EQ(rows.at(QStringLiteral("/mnt/data/Downloads/setup.deb")),
                  std::pair(false, english ? QStringLiteral("Can't be moved to Trash: it is outside the places Sorvi may clean")
                                           : QStringLiteral("不能移到回收站：它不在 Sorvi 可以清理的位置里")));
        EXPECT_FALSE(rows.at(QStringLiteral("/h/.cache/Homebrew/wget.pkg")).first);
        EXPECT_FALSE(rows.at(QStringLiteral("/h/.cache/Homebrew/wget.pkg")).second.isEmpty());
    }
    // Passing all the listed paths is what Select All amounts to; the two refused ones drop out.
    EXPECT_EQ(rig.model->narrowed(rig.model->entryPaths()), QStringList{QStringLiteral("/h/Downloads/a.dmg")});
}

// A download folder on a disk mounted in the home whose top folder is root's: the disk has no
// Trash for the user. The scan's check finds it (the Trash's answer injected: no mount is
// needed) and the row says so in the words of the receipt a move there would give.
TEST(InstallersModel, AFileOnADiskWithoutATrashSaysSoBeforeItIsChosen) {
    apppreviews::InstallerScanRequest request;
    request.home = "/h";
    // Permission is granted everywhere, so the missing Trash is the one reason left for a refusal.
    request.removalPermission = [](const std::string&) { return true; };
    // Says that there is no Trash for folders below /h/usb and that there is one elsewhere, so one
    // of the two files is refused and the other stays removable.
    request.trashPresence = [](const std::string& folder) { return !folder.starts_with("/h/usb"); };
    Rig rig;
    // The check runs over a finished report and returns the marked one, so no real scan of a disk
    // is needed.
    rig.scanned(apppreviews::LocalInstallerPreview::notOffering(
        report({entry("/h/usb/Downloads/setup.deb", 8192), entry("/h/Downloads/a.dmg", 4096)}), request));
    for (const bool english : {true, false}) {
        rig.model->setEnglish(english);
        std::map<QString, std::pair<bool, QString>> rows;
        for (const QVariant& row : rig.model->rows(true)) {
            const QVariantMap map = row.toMap();
            rows[map.value(QStringLiteral("path")).toString()] = {map.value(QStringLiteral("removable")).toBool(),
                                                                  map.value(QStringLiteral("notRemovable")).toString()};
        }
        EXPECT_EQ(rows.at(QStringLiteral("/h/Downloads/a.dmg")), std::pair(true, QString()));
        EXPECT_EQ(rows.at(QStringLiteral("/h/usb/Downloads/setup.deb")),
                  std::pair(false, english ? QStringLiteral("Can't be moved to Trash: this disk has no Trash for you")
                                           : QStringLiteral("不能移到回收站：这个磁盘上没有你可用的回收站")));
    }
    EXPECT_EQ(rig.model->narrowed(rig.model->entryPaths()), QStringList{QStringLiteral("/h/Downloads/a.dmg")});
}

// Whether each place of the scan exists asks its disk (a download folder on a network share
// whose server went away never answers): the page's contract is read off the window's thread and
// kept, so reading it never asks.
TEST(InstallersModel, TheScanPlacesAreReadOffTheWindowsThread) {
    // Atomic because the contract function may run on a worker thread while the test reads the
    // counters on its own.
    std::atomic<int> askedOnWindowThread{0};
    std::atomic<int> asked{0};
    // The function refers to the two counters of this test, so it must not stay installed once the
    // test ends.
    InstallersModel::setScanContract([&] {
        ++asked;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++askedOnWindowThread;
        InstallersModel::ScanContract contract;
        // One place that exists and one that does not: only the first may be shown and counted.
        contract.places = {{{"下载", "Downloads"}, true}, {{"共享", "Shared"}, false}};
        contract.extensions = {"deb"};
        return contract;
    });
    {
        Rig rig;
        (void)rig.model->locationLabels();
        (void)rig.model->fileTypes();
        // The calls above may find nothing yet, so the labels are polled while events are
        // processed, until the contract has arrived.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.model->locationLabels().isEmpty(); }, 30000));
        EXPECT_EQ(rig.model->locationLabels(), QStringList{QStringLiteral("Downloads")});
        EXPECT_EQ(rig.model->fileTypes(), QStringList{QStringLiteral(".deb")});
        EXPECT_EQ(rig.model->contractSubtitle(), QStringLiteral("Checks 1 location"));
        // The labels, types and subtitle were read several times by now, and the contract was
        // still asked for once.
        EXPECT_EQ(asked, 1);
    }
    // Put back to empty after the rig is gone and before the counters are destroyed, so that later
    // tests do not call into this one.
    InstallersModel::setScanContract({});
    EXPECT_EQ(askedOnWindowThread, 0);
}

TEST(InstallersPlugin, PrimaryActionTitleFollowsTheReport) {
    // A context without the rig, because the plugin makes its own model.
    FakePluginContext fake{InstallersPlugin::metadata()};
    InstallersPlugin plugin(fake.context());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Preview Installer Files");
    // An empty report is enough: the title depends on whether there is a report, not on what it
    // lists.
    fake.engine().setOutcome(outcomeOf(report({})), engine::ScanKind::installers());
    settle(plugin.model().runScan());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Re-preview");
    // The id is the singular "installer", unlike the plural used for the namespace and the scan
    // kind.
    EXPECT_EQ(InstallersPlugin::metadata().id.rawValue, "installer");
    EXPECT_EQ(InstallersPlugin::metadata().settingsSchema.size(), 3u);
}

}  // namespace
}  // namespace sorvi::installers
