/*
 * Checks the selection rules, the texts and the page model of the Duplicates feature without
 * scanning or deleting real files. Small builders make members, groups and reports with chosen
 * inodes and times, and the rule and text tests pass these straight to the static methods. The
 * model tests go through Rig, which plants a scan outcome in a fake engine, runs the model and
 * waits for its future before looking at the result. Expected numbers come from the builders'
 * constants, such as 4096 bytes a member and 12 visited files, so changing a builder changes many
 * expectations.
 */
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "core/app-previews/DuplicateKeepPolicy.h"
#include "core/scan-model/SizeText.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/duplicates/DuplicatesModel.h"
#include "plugins/duplicates/DuplicatesPlugin.h"
#include "plugins/duplicates/DuplicatesRules.h"
#include "plugins/duplicates/DuplicatesTexts.h"

namespace sorvi::duplicates {
namespace {

using apppreviews::DuplicateFileMember;
using apppreviews::DuplicateKeepPolicy;
using apppreviews::DuplicateKeepReason;
using pluginkit::EngineScanOutcome;
using pluginkit::FakePluginContext;
using scan::AppResolvedLanguage;

constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;

// Waits up to 30 seconds while the Qt event loop keeps running, so work queued to this thread can
// complete the future. The ASSERT leaves this helper only, which is why it returns void; a test
// continues after a timeout with the failure recorded.
template <typename T>
void settle(QFuture<T> future) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
}

// Members are all 4096 bytes long on the same device, so the inode alone decides whether two paths
// are one stored file. Equal inodes stand for hard links. The default time of 100 is older than
// the 300 given to copies meant to be the newest.
DuplicateFileMember member(const std::string& path, std::uint64_t inode, int secondsAfterEpoch = 100) {
    return DuplicateFileMember::make(path, 4096, std::chrono::system_clock::time_point(std::chrono::seconds(secondsAfterEpoch)),
                                     scan::FileIdentity{1, inode}, std::nullopt);
}

// a.bin kept (newest), a copy and a hard link to a.bin.
DuplicateGroup groupA() {
    // The link shares inode 1 with the kept file, so of the three paths only the copy with inode 2
    // would free its 4096 bytes.
    return DuplicateKeepPolicy::group(std::string(64, 'a'),
                                      {member("/d/a.bin", 1, 300), member("/d/sub/a-copy.bin", 2), member("/d/a-link.bin", 1)},
                                      "/d/a.bin", DuplicateKeepReason::Newest);
}

// The kept path and the reason are passed in, not worked out from the members, so they need not
// agree with them: "/d/1" and "/d/2" are equally long, yet such a group is built with
// ShortestPath. The character is repeated to 64 places as the digest, and a different one for each
// group keeps groups apart.
DuplicateGroup groupOf(char hash, std::vector<DuplicateFileMember> members, const std::string& keep,
                       DuplicateKeepReason reason = DuplicateKeepReason::ShortestPath) {
    return DuplicateKeepPolicy::group(std::string(64, hash), std::move(members), keep, reason);
}

// Later tests rely on these counters: 12 visited files, 2 unreadable directories and 3 iCloud-only
// files. The folder and the finishing values are the same for each report, so groups and
// cancellation are what a test varies.
DuplicateScanReport reportOf(std::vector<DuplicateGroup> groups, bool cancelled = false) {
    return DuplicateScanReport::make({"/d"}, std::move(groups), 12, 2, 1, 4096, 3, cancelled,
                                     std::chrono::system_clock::time_point(std::chrono::seconds(1000)));
}

// Sets the result only. The outcome has a cancelled flag of its own, separate from the report's
// isCancelled, and a test of cancellation must set both.
EngineScanOutcome outcomeOf(DuplicateScanReport report) {
    EngineScanOutcome outcome;
    outcome.result = engine::AppScanResult(std::move(report));
    return outcome;
}

// ---- texts and rules ------------------------------------------------------------------------

TEST(DuplicatesRules, TheKeptCopyAndAHardLinkToItCannotBeSelected) {
    // Three paths cover the three answers: the kept copy, another name for its data, and a true
    // copy.
    const DuplicateGroup group = groupA();
    // The link is missing although it is not the kept path, since moving it away would free
    // nothing.
    EXPECT_EQ(group.defaultTrashPaths, (std::vector<std::string>{"/d/sub/a-copy.bin"}));
    const Selection none;
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/d/a.bin", "This is the kept copy; every group keeps at least one"},
        {"/d/a-link.bin", "Same data as the kept copy (a hard link or a clone sharing its blocks); removing it frees no space"},
        {"/d/sub/a-copy.bin", ""},
    };
    // An empty expected reason means the path is selectable, and the missing optional is turned
    // into "" to compare the two.
    for (const auto& c : cases) {
        const auto reason = DuplicatesRules::unselectableReason(group, c.path, none);
        EXPECT_EQ(reason ? reason->en : "", c.reason) << c.path;
        // The selectable copy is left out here because toggling it would change the selection; for
        // the others toggle has to agree with the refusal and return the selection as it was.
        if (!c.reason.empty()) {
            EXPECT_EQ(DuplicatesRules::toggle(group, c.path, none), none) << c.path;
        }
    }
    // An ambiguous group asks for a choice first; a selected path can always be deselected.
    const DuplicateGroup ambiguous = groupOf('b', {member("/d/x1", 7), member("/d/x2", 8)}, "/d/x1", DuplicateKeepReason::Ambiguous);
    // "/d/x1" is the group's keepPath, but an ambiguous decision has no kept copy, so the answer
    // asks for a choice instead of calling it kept.
    EXPECT_EQ(DuplicatesRules::unselectableReason(ambiguous, "/d/x1", none)->en, "Choose which copy to keep first");
    // The same kept path that was refused above gives no reason once it is in the selection,
    // because being selected already is enough to be deselected.
    EXPECT_FALSE(DuplicatesRules::unselectableReason(group, "/d/a.bin", {"/d/a.bin"}));
    EXPECT_EQ(DuplicatesRules::toggle(group, "/d/a.bin", {"/d/a.bin"}), Selection{});
}

TEST(DuplicatesRules, AGroupIsNeverSelectedWhole) {
    // Two members make the smallest group, where one selected copy is already the limit.
    const DuplicateGroup group = groupOf('c', {member("/d/1", 1), member("/d/2", 2)}, "/d/1");
    // Its only default trash path can be selected; a selection that would empty it is undone.
    EXPECT_EQ(DuplicatesRules::toggle(group, "/d/2", {}), Selection{"/d/2"});
    // "/d/2" is a default trash path, but with "/d/1" selected it would bring the selection to 2
    // of 2 members, so the old selection comes back unchanged.
    EXPECT_EQ(DuplicatesRules::toggle(group, "/d/2", {"/d/1"}), Selection{"/d/1"});
}

TEST(DuplicatesRules, RegroupingDropsGroupsUnderTwoMembersOrWithNothingToFree) {
    // Three distinct inodes, so the group still has something to free after losing one copy.
    const DuplicateGroup three = groupOf('d', {member("/d/k", 1, 300), member("/d/c1", 2), member("/d/c2", 3)}, "/d/k",
                                         DuplicateKeepReason::Newest);
    const DuplicateGroup pair = groupOf('e', {member("/d/p", 4, 300), member("/d/q", 5)}, "/d/p", DuplicateKeepReason::Newest);
    // One set of removed paths is applied to all groups, and each group loses exactly one member
    // from it: three goes from 3 to 2, groupA from 3 to 2 that share inode 1, and pair from 2 to
    // 1.
    const auto left = DuplicatesRules::remainingGroups({three, groupA(), pair}, {"/d/c1", "/d/q", "/d/sub/a-copy.bin"});
    // three keeps two members and its decision; groupA's rest is one file under two names; pair has one member.
    ASSERT_EQ(left.size(), 1u);
    // The id must survive regrouping, since the model finds a group by it when the user keeps
    // another copy.
    EXPECT_EQ(left[0].id, three.id);
    EXPECT_EQ(left[0].members.size(), 2u);
    // The kept copy is still there, so neither the path nor its reason is decided again.
    EXPECT_EQ(left[0].keepPath, "/d/k");
    EXPECT_EQ(left[0].keepReason, DuplicateKeepReason::Newest);
    // The kept copy went: decided again over the rest.
    const auto redecided = DuplicatesRules::remainingGroups({three}, {"/d/k"});
    // The remaining c1 and c2 tie on time 100 and on path length, so the check is limited to the
    // kept path not being the one that was removed.
    ASSERT_EQ(redecided.size(), 1u);
    EXPECT_NE(redecided[0].keepPath, "/d/k");
    // A group whose copies were compared byte for byte has no digest: its id names its size and
    // first member, and stays the group's id when that member went or another copy is kept.
    const DuplicateGroup compared = DuplicateKeepPolicy::group(
        "", {member("/d/m2", 7, 300), member("/d/m1", 6), member("/d/m3", 8)}, "/d/m2", DuplicateKeepReason::Newest);
    // "/d/m1" was passed second, so the first member named in the id is not simply the first
    // argument.
    EXPECT_EQ(compared.id, "copies:4096:/d/m1");
    // Keeping another copy must not disturb the id either, although it changes keepPath and the
    // reason.
    EXPECT_EQ(compared.keeping("/d/m3").id, compared.id);
    // The removed path is the very one written in the id, so an id computed afresh from the
    // remaining members would differ from the old one.
    const auto rest = DuplicatesRules::remainingGroups({compared, three}, {"/d/m1"});
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].id, compared.id);
    EXPECT_EQ(rest[0].members.size(), 2u);
    // Two groups left by the same run must remain distinguishable by id.
    EXPECT_NE(rest[0].id, rest[1].id);
}

TEST(DuplicatesRules, ShowMoreOffersTwentyThenTheRest) {
    // With 45 groups and 20 shown, 25 are hidden and the page size caps the offer at 20. After
    // that step 40 are shown and 5 remain, and the limit stops at 45 instead of reaching 60.
    EXPECT_EQ(DuplicatesRules::moreOffered(20, 45), 20u);
    EXPECT_EQ(DuplicatesRules::shownAfterMore(20, 45), 40u);
    EXPECT_EQ(DuplicatesRules::moreOffered(40, 45), 5u);
    EXPECT_EQ(DuplicatesRules::shownAfterMore(40, 45), 45u);
    // Zero is the answer when all groups are shown, so the subtraction must not go below it.
    EXPECT_EQ(DuplicatesRules::moreOffered(45, 45), 0u);
    EXPECT_EQ(DuplicatesTexts::showMore(20, kEnglish), "Show 20 more groups");
    EXPECT_EQ(DuplicatesTexts::showMore(5, kEnglish), "Show 5 more groups");
    EXPECT_EQ(DuplicatesTexts::showMore(5, kChinese), "再显示 5 组");
}

TEST(DuplicatesTexts, TilesCardAndKeepReasons) {
    // The report brings 2 unreadable directories and 3 iCloud-only files but no excluded system
    // folders, so the middle part of the scope detail is missing and one separator joins the rest.
    const auto report = reportOf({groupA()});
    EXPECT_EQ(DuplicatesTexts::scopeDetail(report, kEnglish),
              "2 unreadable directories; Skipped 3 iCloud-only files (comparing would download them)");
    EXPECT_EQ(DuplicatesTexts::scopeDetail(report, kChinese), "2 个目录不可读；跳过 3 个仅在 iCloud 的文件（比较需要先下载）");
    // A default report has all its counters at zero and takes the fallback text.
    EXPECT_EQ(DuplicatesTexts::scopeDetail(DuplicateScanReport{}, kEnglish), "Scope readable");
    const DuplicateGroup pair = groupOf('f', {member("/d/p", 4, 300), member("/d/q", 5)}, "/d/p", DuplicateKeepReason::Newest);
    EXPECT_EQ(DuplicatesTexts::copies(pair.copyCount(), kEnglish), "2 copies");
    // Inodes 4 and 5 are two allocations, and removing the one copy that is not kept frees 4096
    // bytes. The size is written through SizeText on the expected side too, so this test does not
    // fix how sizes look.
    EXPECT_EQ(DuplicatesTexts::space(pair.reclaimableBytes, pair.uniqueIdentityCount(), kEnglish),
              "Reclaimable " + scan::SizeText::bytes(4096) + " · 2 unique allocations");
    EXPECT_EQ(DuplicatesTexts::keepReason(pair, kEnglish), "Keeping “p” by default: it was modified most recently.");
    // Keeping another copy replaces both the named file and the reason, so the Newest sentence
    // gives way to the user's choice.
    EXPECT_EQ(DuplicatesTexts::keepReason(pair.keeping("/d/q"), kChinese), "保留「q」：你选择的。");
    EXPECT_EQ(DuplicatesTexts::selectionDetail(0, kEnglish), std::nullopt);
    EXPECT_EQ(DuplicatesTexts::selectionDetail(3, kEnglish), "3 duplicate copies selected");
    // One of a thing reads in the singular in English; Chinese has no plural.
    EXPECT_EQ(DuplicatesTexts::selectionDetail(1, kEnglish), "1 duplicate copy selected");
    EXPECT_EQ(DuplicatesTexts::extraCopies(1, kEnglish), "1 extra copy");
    EXPECT_EQ(DuplicatesTexts::extraCopies(2, kEnglish), "2 extra copies");
    EXPECT_EQ(DuplicatesTexts::groupsSubtitle(1, 0, kEnglish), "1 group · Estimated reclaimable " + scan::SizeText::bytes(0));
    EXPECT_EQ(DuplicatesTexts::groupsSubtitle(1, 0, kChinese), "1 组 · 预计可回收 " + scan::SizeText::bytes(0));
    EXPECT_EQ(DuplicatesTexts::showMore(1, kEnglish), "Show 1 more group");
    // rfind with position 0 can match only at the start, so this is a prefix check that leaves the
    // rest of the message free.
    EXPECT_EQ(DuplicatesTexts::confirmationMessage(1, kEnglish).rfind("The selected 1 duplicate copy will move to Trash.", 0), 0u);
    // This instant falls in mid-November 2023, so the year is the same in any time zone, while the
    // day and the hour may not be and are not compared.
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    EXPECT_NE(DuplicatesTexts::modified(date, kEnglish).find("2023"), std::string::npos);
    // Chinese dates begin with the year, so a prefix can be checked here; the English date has the
    // month first and is only searched for the year.
    EXPECT_EQ(DuplicatesTexts::modified(date, kChinese).rfind("修改于 2023", 0), 0u) << DuplicatesTexts::modified(date, kChinese);
}

// Without groups the panel tells a whole scope read to its end from one that was not: a folder
// whose every folder is a system one, or that could not be read, compared nothing and says so.
TEST(DuplicatesTexts, AScopeNotReadIsNeverShownAsACompleteEmptyResult) {
    // The four numbers in a row are the visited files, unreadable directories, system folders and
    // cloud-only files, in that order.
    struct Case {
        const char* what;
        int visited, unreadable, system, cloudOnly;
        bool cancelled;
        std::string title, subtitle, symbol;
    };
    const std::string nothing = "Nothing Was Checked";
    const std::string none = "No Exact Duplicates Found";
    const std::string partly = "No identical file content among the files checked, but part of this folder was not "
                               "checked (see Files Checked).";
    // The rows come in contrasting pairs. Zero visited files is a complete result for an empty
    // folder but "Nothing Was Checked" once 8 system folders were left out, and the same
    // exclusions with 5 visited files give the partial answer.
    const std::vector<Case> cases{
        {"whole", 12, 0, 0, 0, false, none, "There are no groups of identical file content in this scope.", "checkmark.circle"},
        {"empty folder", 0, 0, 0, 0, false, none, "There are no groups of identical file content in this scope.",
         "checkmark.circle"},
        {"system folder", 0, 0, 8, 0, false, nothing,
         "Duplicate scans leave system folders out, and this folder has no other files to compare. Choose a folder of "
         "your own.",
         "exclamationmark.triangle"},
        {"unreadable", 0, 1, 0, 0, false, nothing,
         "The folder could not be read, so no file was compared. Make sure it exists and can be read, then scan again.",
         "exclamationmark.triangle"},
        {"some unreadable", 5, 2, 0, 0, false, none, partly, "info.circle"},
        {"some system", 5, 0, 1, 0, false, none, partly, "info.circle"},
        {"some in the cloud", 5, 0, 0, 3, false, none, partly, "info.circle"},
        {"cancelled", 0, 0, 0, 0, true, none, "The scan was cancelled. Adjust the scope and scan again.", "checkmark.circle"},
    };
    for (const Case& c : cases) {
        DuplicateScanReport report;
        report.visitedFiles = c.visited;
        report.inaccessibleDirectoryCount = c.unreadable;
        report.excludedSystemFolderCount = c.system;
        report.cloudOnlySkippedCount = c.cloudOnly;
        report.isCancelled = c.cancelled;
        // Compares title, subtitle and symbol together, so a right title with the wrong symbol
        // also fails; the row's name is printed to tell which one.
        EXPECT_EQ(DuplicatesTexts::emptyState(report, kEnglish),
                  (DuplicatesTexts::EmptyState{c.title, c.subtitle, c.symbol}))
            << c.what;
    }
    // Zero visited files is the default, so setting one counter is enough to reach the answer for
    // a folder that compared nothing.
    DuplicateScanReport system;
    system.excludedSystemFolderCount = 8;
    EXPECT_EQ(DuplicatesTexts::emptyState(system, kChinese),
              (DuplicatesTexts::EmptyState{"没有检查任何文件",
                                           "重复文件扫描不进入系统文件夹，而这个文件夹里没有其他可比较的文件。请选择你自己的文件夹。",
                                           "exclamationmark.triangle"}));
    EXPECT_EQ(DuplicatesTexts::scopeDetail(system, kEnglish), "8 system folders left out");
    EXPECT_EQ(DuplicatesTexts::scopeDetail(system, kChinese), "跳过 8 个系统文件夹");
    // Raising both counters to 1 checks the singular forms and the order: unreadable directories
    // stand before system folders, joined by one separator.
    system.excludedSystemFolderCount = 1;
    system.inaccessibleDirectoryCount = 1;
    EXPECT_EQ(DuplicatesTexts::scopeDetail(system, kEnglish), "1 unreadable directory; 1 system folder left out");
    DuplicateScanReport unreadable;
    unreadable.inaccessibleDirectoryCount = 1;
    EXPECT_EQ(DuplicatesTexts::emptyState(unreadable, kChinese).subtitle,
              "无法读取这个文件夹，没有比较任何文件。请确认它存在并且可以读取，然后重新扫描。");
}

// The scope and the card's space read in the singular for exactly one in English; Chinese stays as it is.
TEST(DuplicatesTexts, ScopeAndSpaceCountOneInTheSingular) {
    // One number drives the unreadable directories, the cloud-only files and the unique
    // allocations, so each row tests the singular or the plural in several places at once.
    struct Case {
        int n;
        std::string scope, space, scopeZh, spaceZh;
    } cases[] = {
        {1, "1 unreadable directory; Skipped 1 iCloud-only file (comparing would download it)", " · 1 unique allocation",
         "1 个目录不可读；跳过 1 个仅在 iCloud 的文件（比较需要先下载）", " · 独立占用 1"},
        {2, "2 unreadable directories; Skipped 2 iCloud-only files (comparing would download them)",
         " · 2 unique allocations", "2 个目录不可读；跳过 2 个仅在 iCloud 的文件（比较需要先下载）", " · 独立占用 2"},
    };
    for (const auto& c : cases) {
        DuplicateScanReport report;
        report.inaccessibleDirectoryCount = c.n;
        report.cloudOnlySkippedCount = c.n;
        EXPECT_EQ(DuplicatesTexts::scopeDetail(report, kEnglish), c.scope);
        EXPECT_EQ(DuplicatesTexts::scopeDetail(report, kChinese), c.scopeZh);
        // The expected ending includes the separator before the number, so a count of 11 could not
        // pass for 1. The size in front of it is left out of the comparison.
        EXPECT_TRUE(DuplicatesTexts::space(0, c.n, kEnglish).ends_with(c.space)) << c.n;
        EXPECT_TRUE(DuplicatesTexts::space(0, c.n, kChinese).ends_with(c.spaceZh)) << c.n;
    }
    // Zero takes the plural in English, as any count other than one does.
    EXPECT_EQ(DuplicatesTexts::space(0, 0, kEnglish), "Reclaimable " + scan::SizeText::bytes(0) + " · 0 unique allocations");
    EXPECT_EQ(DuplicatesTexts::copies(0, kEnglish), "0 copies");
    EXPECT_EQ(DuplicatesTexts::copies(1, kEnglish), "1 copy");
    EXPECT_EQ(DuplicatesTexts::copies(3, kChinese), "3 个副本");
}

// Every text of the pages comes from DuplicatesTexts in both languages; the QML writes none.
TEST(DuplicatesTexts, ThePagesWriteNoTextOfTheirOwn) {
    // Matches a character from U+3400 to U+9FFF, the range that holds the common Han ideographs,
    // so Chinese wording written directly into a QML file is found.
    const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    // Files are counted because a wrong or empty directory would make the loop pass without
    // checking anything; the minimum of 2 below turns that into a failure.
    int files = 0;
    // The iterator has no subdirectory flag, so it reads the QML files directly inside this
    // folder.
    for (QDirIterator it(QString::fromStdString(::sorvi::testing::buildPath(SORVI_DUPLICATES_QML_DIR)), {QStringLiteral("*.qml")}); it.hasNext();) {
        const QString path = it.next();
        const QString text = QString::fromStdString(sorvi::testing::readFileText(path.toStdString()));
        ++files;
        EXPECT_FALSE(han.match(text).hasMatch()) << path.toStdString();
    }
    EXPECT_GE(files, 2);
    // Walks the texts by integer value, from 0 up to and including DisclosureReads. This works
    // because the enumerators have no explicit values and so are numbered without gaps.
    for (int i = 0; i <= static_cast<int>(DuplicatesTexts::Fixed::DisclosureReads); ++i) {
        const auto& text = DuplicatesTexts::fixed(static_cast<DuplicatesTexts::Fixed>(i));
        EXPECT_FALSE(text.zh.empty()) << i;
        EXPECT_FALSE(text.en.empty()) << i;
        // Equal wording in both languages would point to a text that was never translated.
        EXPECT_NE(text.zh, text.en) << i;
    }
}

// ---- model ----------------------------------------------------------------------------------

struct Rig {
    // Must be declared before the model: members are built in order and destroyed in reverse, so
    // the context exists before the model uses it and outlives it.
    FakePluginContext fake{DuplicatesPlugin::metadata()};
    DuplicatesModel model{fake.context()};

    // Plants the report under the scan kind for the model's current folder and then runs the scan
    // to its end. The outcome has to be set first, and a test that changes the folder needs a new
    // one for the new path.
    void scanned(DuplicateScanReport report) {
        fake.engine().setOutcome(outcomeOf(std::move(report)), engine::ScanKind::duplicateFiles(model.scanPathText()));
        settle(model.runScan());
    }
};

TEST(DuplicatesModel, ScansPublishTheirReportAndFailuresBringThePreviousOneBack) {
    Rig rig;
    rig.scanned(reportOf({groupA()}));
    ASSERT_TRUE(rig.model.report());
    // Remembered to show that a newly published report raises the revision, in contrast to keeping
    // another copy, which leaves it alone.
    const int identities = rig.model.identityRevision();

    // A cancelled scan still publishes what it confirmed.
    EngineScanOutcome cancelled = outcomeOf(reportOf({}, true));
    // The report inside is already marked as cancelled; this marks the run itself as well.
    cancelled.cancelled = true;
    rig.fake.engine().setOutcome(cancelled, engine::ScanKind::duplicateFiles(rig.model.scanPathText()));
    settle(rig.model.runScan());
    ASSERT_TRUE(rig.model.report());
    EXPECT_TRUE(rig.model.report()->isCancelled);
    EXPECT_GT(rig.model.identityRevision(), identities);

    // Another feature's task runs: the previous report comes back.
    rig.fake.tasks().setBlocked(true);
    // The blocked run brings no report of its own. The cancelled report from the step before must
    // still be there, and its isCancelled flag identifies it.
    settle(rig.model.runScan());
    ASSERT_TRUE(rig.model.report());
    EXPECT_TRUE(rig.model.report()->isCancelled);
}

TEST(DuplicatesModel, KeepThisMovesTheSelectionAndKeepsTheGroupIdentity) {
    Rig rig;
    rig.scanned(reportOf({groupA()}));
    const int identities = rig.model.identityRevision();
    // The link and the kept file are not proposed, so the starting selection is the single true
    // copy.
    const QStringList selected = rig.model.defaultSelection();
    EXPECT_EQ(selected, QStringList{QStringLiteral("/d/sub/a-copy.bin")});
    // The group is named by the id of a freshly built groupA, which equals the id in the report
    // because both come from the same inputs.
    const QStringList after = rig.model.keepCopy(QStringLiteral("/d/sub/a-copy.bin"), QString::fromStdString(groupA().id), selected);
    // The copy is kept now; a.bin and its hard link share one storage and are both proposed.
    EXPECT_EQ(after, (QStringList{QStringLiteral("/d/a-link.bin"), QStringLiteral("/d/a.bin")}));
    // The decision is changed inside the report that the model already holds, and the unchanged
    // revision below shows that the page's groups still count as the same ones.
    EXPECT_EQ(rig.model.report()->groups[0].keepReason, DuplicateKeepReason::UserChosen);
    EXPECT_EQ(rig.model.identityRevision(), identities);
    // An unknown group id is refused with false, even though the path belongs to a real group.
    EXPECT_FALSE(rig.model.keep("/d/a.bin", "no-such-group"));
}

TEST(DuplicatesModel, ATrashRunSendsTheGroupsOnTheRouteAndDropsWhatWent) {
    Rig rig;
    const DuplicateGroup three = groupOf('d', {member("/d/k", 1, 300), member("/d/c1", 2), member("/d/c2", 3)}, "/d/k",
                                         DuplicateKeepReason::Newest);
    rig.scanned(reportOf({groupA(), three}));
    // An empty selection settles without a request, so the cleanup is not asked to do anything.
    settle(rig.model.runMoveToTrash({}));
    EXPECT_TRUE(rig.fake.cleanup().trashRequests().empty());

    // One copy from each group: the first group is left with two names for one file, the second
    // with two separate files.
    settle(rig.model.runMoveToTrash({"/d/sub/a-copy.bin", "/d/c1"}));
    const auto requests = rig.fake.cleanup().trashRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].route, DuplicatesPlugin::removalRoute);
    EXPECT_EQ(requests[0].scope, cleanup::CleanupPlanScope::Duplicates);
    // The payload is required for the removal: the route's handler refuses the whole request when
    // it carries no groups, and otherwise checks the paths against them.
    ASSERT_NE(requests[0].payloadAs<std::vector<DuplicateGroup>>(), nullptr);
    EXPECT_EQ(requests[0].payloadAs<std::vector<DuplicateGroup>>()->size(), 2u);
    // Two selected copies with separate storage give 4096 + 4096 = 8192, stated as an upper bound
    // and not as an exact figure.
    EXPECT_EQ(requests[0].estimatedBytes, scan::AggregateReclaimable::upperBound(8192));

    ASSERT_TRUE(rig.model.lastReceipt());
    // An ASSERT, because the next line reads the first group and must not run on an empty list.
    ASSERT_EQ(rig.model.report()->groups.size(), 1u);  // groupA is gone: its rest is one stored file
    EXPECT_EQ(rig.model.report()->groups[0].members.size(), 2u);
    // Only the groups are replaced after a trash run; the scan's counters describe what was
    // visited and stay as they were.
    EXPECT_EQ(rig.model.report()->visitedFiles, 12);
    // The page narrows its selection to the members that are left.
    EXPECT_EQ(rig.model.narrowed({QStringLiteral("/d/sub/a-copy.bin"), QStringLiteral("/d/c2")}),
              QStringList{QStringLiteral("/d/c2")});
}

// A copy's path is written from the home folder on, on the card and in its spoken label; a copy
// outside the home keeps its whole path. The removal still names the real path.
TEST(DuplicatesModel, CopiesAreWrittenFromTheHomeOn) {
    // The home folder is taken from the model, so the test does not depend on where it runs.
    Rig rig;
    const std::string home = rig.model.homePath().toStdString();
    const DuplicateGroup group = groupOf('h', {member(home + "/Downloads/a.bin", 1, 300), member("/srv/a.bin", 2)},
                                         home + "/Downloads/a.bin", DuplicateKeepReason::Newest);
    rig.scanned(reportOf({group}));
    const QVariantList rows = rig.model.group(0, {}).value(QStringLiteral("rows")).toList();
    ASSERT_EQ(rows.size(), 2);
    // Rows are looked up by their real path, so their order does not matter. That path stays in
    // full beside the shortened one, as a removal needs it.
    std::map<std::string, QVariantMap> byPath;
    for (const QVariant& row : rows) byPath[row.toMap().value(QStringLiteral("path")).toString().toStdString()] = row.toMap();
    const QVariantMap inHome = byPath[home + "/Downloads/a.bin"];
    const QVariantMap outside = byPath["/srv/a.bin"];
    EXPECT_EQ(inHome.value(QStringLiteral("shownPath")).toString(), QStringLiteral("~/Downloads/a.bin"));
    // The leading ", " ensures that the shortened path is the whole last part of the label and not
    // the tail of a longer one.
    EXPECT_TRUE(inHome.value(QStringLiteral("label")).toString().endsWith(QStringLiteral(", ~/Downloads/a.bin")))
        << inHome.value(QStringLiteral("label")).toString().toStdString();
    EXPECT_EQ(outside.value(QStringLiteral("shownPath")).toString(), QStringLiteral("/srv/a.bin"));
    EXPECT_TRUE(outside.value(QStringLiteral("label")).toString().endsWith(QStringLiteral(", /srv/a.bin")));
}

TEST(DuplicatesModel, AChosenFolderDropsTheReportAndTheReceipt) {
    Rig rig;
    // "Downloads" is 9 characters long, so this compares the end of the default folder's path
    // whatever the home folder is.
    EXPECT_EQ(rig.model.scanPathText().substr(rig.model.scanPathText().size() - 9), "Downloads");
    rig.scanned(reportOf({groupA()}));
    // No chosen folder stands for a dialog that was dismissed, and then the report must survive.
    rig.fake.files().chosenFolder = std::nullopt;
    settle(rig.model.runChooseFolder());
    EXPECT_TRUE(rig.model.report());
    rig.fake.files().chosenFolder = "/elsewhere";
    settle(rig.model.runChooseFolder());
    // The old report describes another folder, so it may not stay once the path has changed.
    EXPECT_FALSE(rig.model.report());
    EXPECT_EQ(rig.model.scanPathText(), "/elsewhere");
}

}  // namespace
}  // namespace sorvi::duplicates
