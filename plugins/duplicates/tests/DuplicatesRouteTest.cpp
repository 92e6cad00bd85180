#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/app-previews/DuplicateDeletionGuard.h"
#include "core/app-previews/DuplicateDetector.h"
#include "core/app-previews/DuplicateScanScope.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugins/duplicates/DuplicatesModel.h"
#include "plugins/duplicates/DuplicatesPlugin.h"
#include "plugins/duplicates/host/DuplicatesRegistration.h"

namespace sorvi::duplicates {
namespace {

using apppreviews::DuplicateDeletionGuard;
using apppreviews::DuplicateGroup;
using cleanup::CleanupItemResult;
using pluginhost::FeatureRegistry;
using scan::CleanupDestination;

TEST(DuplicatesRegistrationTest, AddsThePluginItsScanAndItsRemovalRoute) {
    FeatureRegistry registry = FeatureRegistry::builtIn();
    EXPECT_FALSE(registry.scans.contains(engine::ScanKind::Case::DuplicateFiles));
    features::registerDuplicates(registry);
    ASSERT_EQ(registry.plugins.size(), 1u);
    EXPECT_EQ(registry.plugins[0].metadata.id, DuplicatesPlugin::metadata().id);
    EXPECT_TRUE(registry.scans.contains(engine::ScanKind::Case::DuplicateFiles));
    EXPECT_NE(registry.routes.find(DuplicatesPlugin::removalRoute), nullptr);
}

// The duplicates route over a temporary home: a.bin, its copy in sub/, a hard link to a.bin and a
// unique b.bin, scanned by the detector as the page would have shown them.
class DuplicatesRouteTest : public ::testing::Test, protected pluginhost::testing::RouteTestHost {
protected:
    DuplicatesRouteTest() : RouteTestHost(features::registerDuplicates) {
        home.writeFile("Downloads/a.bin", std::string(4096, 'a'));
        home.writeFile("Downloads/sub/a-copy.bin", std::string(4096, 'a'));
        home.writeFile("Downloads/b.bin", std::string(4096, 'b'));
        EXPECT_EQ(::link((home / "Downloads/a.bin").c_str(), (home / "Downloads/a-link.bin").c_str()), 0);
        const std::vector<std::string> roots{home / "Downloads"};
        groups = apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make(roots), roots, nullptr, {})
                     .groups;
    }

    cleanup::CleanupExecutionReceipt remove(std::vector<std::string> paths) {
        const pluginkit::TrashRequest request = DuplicatesModel::trashRequest(std::move(paths), groups);
        const auto result = pluginhost::testing::settle(trash("duplicates").remove(request, CleanupDestination::Trash));
        EXPECT_TRUE(result.ok());
        return result.value();
    }

    std::string a() const { return home / "Downloads/a.bin"; }
    std::string copy() const { return home / "Downloads/sub/a-copy.bin"; }
    std::string hardLink() const { return home / "Downloads/a-link.bin"; }
    std::string unique() const { return home / "Downloads/b.bin"; }

    std::vector<DuplicateGroup> groups;
};

TEST_F(DuplicatesRouteTest, TheCopyGoesAndEveryGroupKeepsAVerifiedCopy) {
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].members.size(), 3u);
    // Selecting every copy: the guard keeps the last verified one back.
    const auto receipt = remove({copy(), a(), hardLink()});
    EXPECT_EQ(receipt.requestedCount, 3);
    const auto byPath = results(receipt);
    int left = 0;
    for (const auto& path : {a(), copy(), hardLink()}) left += platform::pathExists(path) ? 1 : 0;
    EXPECT_GE(left, 1);
    EXPECT_GE(receipt.skippedCount, 1);
    bool lastCopyKept = false;
    for (const auto& [path, answer] : byPath) {
        if (answer == std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped,
                                                                DuplicateDeletionGuard::kLastVerifiedCopy})
            lastCopyKept = platform::pathExists(path);
    }
    EXPECT_TRUE(lastCopyKept);
}

TEST_F(DuplicatesRouteTest, ChangedCopiesAndNonMembersStayAndNothingAllowedRemovesNothing) {
    { std::ofstream(copy(), std::ios::app) << "edited"; }
    const auto receipt = remove({copy(), unique()});
    EXPECT_EQ(receipt.requestedCount, 2);
    EXPECT_EQ(receipt.succeededCount, 0);
    EXPECT_EQ(receipt.skippedCount, 2);
    const auto byPath = results(receipt);
    EXPECT_EQ(byPath.at(copy()), (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped,
                                                                           DuplicateDeletionGuard::kChangedSinceScan}));
    EXPECT_EQ(byPath.at(unique()).second, DuplicateDeletionGuard::kNotEligible);
    EXPECT_TRUE(platform::pathExists(copy()));
    EXPECT_TRUE(platform::pathExists(unique()));
    EXPECT_FALSE(platform::pathExists(data / "share/Trash/files"));
}

TEST_F(DuplicatesRouteTest, TheCopyAloneGoesToTheTrash) {
    const auto receipt = remove({copy()});
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_FALSE(platform::pathExists(copy()));
    EXPECT_TRUE(platform::pathExists(trashedFile("a-copy.bin")));
    EXPECT_TRUE(platform::pathExists(a()));
    EXPECT_TRUE(platform::pathExists(hardLink()));
}

// A copy deleted after the scan and replaced by another file of the same size, with its
// modification time set back and the deleted copy's inode number, is no copy of the group. The
// selected copy so replaced stays, skipped as changed since the scan; a kept copy so replaced
// no longer counts as the group's verified copy, so the selected copy stays too.
TEST_F(DuplicatesRouteTest, AnotherFileInACopysPlaceIsNoCopy) {
    struct Case {
        const char* name;
        bool replaceSelected;  // else the copy that would stay is replaced
        const char* reason;
    };
    for (const Case& c : {Case{"selected copy", true, DuplicateDeletionGuard::kChangedSinceScan},
                          Case{"kept copy", false, DuplicateDeletionGuard::kLastVerifiedCopy}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("Pictures/") + (c.replaceSelected ? "selected" : "kept");
        home.writeFile(folder + "/a.bin", std::string(4096, 'a'));
        home.writeFile(folder + "/sub/a-copy.bin", std::string(4096, 'a'));
        const std::vector<std::string> roots{home / folder};
        groups = apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make(roots), roots, nullptr, {})
                     .groups;
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0].members.size(), 2u);
        const std::string selected = home / (folder + "/sub/a-copy.bin");
        const std::string replaced = c.replaceSelected ? selected : home / (folder + "/a.bin");
        const auto [device, inode] = sorvi::testing::replaceWithLookalike(replaced, std::string(4096, 'z'));
        // The file system need not give the new file the freed inode number: the scan is told
        // the new file's, as it would have been had it done so.
        for (auto& member : groups[0].members) {
            if (member.path == replaced) member.fileIdentity = scan::FileIdentity{device, inode};
        }

        const auto receipt = remove({selected});
        EXPECT_EQ(receipt.succeededCount, 0);
        EXPECT_EQ(results(receipt).at(selected), (std::pair<CleanupItemResult, std::string>{CleanupItemResult::Skipped, c.reason}));
        EXPECT_TRUE(platform::pathExists(selected));
        EXPECT_FALSE(platform::pathExists(trashedFile("a-copy.bin")));
    }
}

// The page over the host's road. After the scan another program deletes two copies: the one
// selected copy of a pair, and one selected copy of a group of three. The removal finds them
// gone. The pair, left with one copy, is no group of duplicates any more, and nothing of it is
// selected or counted as reclaimable; the group of three goes on with the copies still there.
// A copy edited after the scan stays listed and selected, with its reason.
TEST_F(DuplicatesRouteTest, CopiesGoneBeforeTheRemovalLeaveTheGroupsTheSelectionAndTheFigures) {
    home.writeFile("Pictures/pair/p.bin", std::string(50'000, 'p'));
    home.writeFile("Pictures/pair/sub/p-copy.bin", std::string(50'000, 'p'));
    home.writeFile("Pictures/three/t.bin", std::string(8192, 't'));
    home.writeFile("Pictures/three/sub/t1.bin", std::string(8192, 't'));
    home.writeFile("Pictures/three/sub/t2.bin", std::string(8192, 't'));
    const std::vector<std::string> roots{home / "Downloads", home / "Pictures"};
    groups = apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make(roots), roots, nullptr, {}).groups;
    ASSERT_EQ(groups.size(), 3u);

    pluginkit::FakePluginContext fake{DuplicatesPlugin::metadata()};
    pluginkit::PluginServices services = fake.services();
    auto road = std::make_shared<pluginhost::HostTrash>(DuplicatesPlugin::metadata().id, history, environment, nullptr, nullptr);
    services.trash = road;
    services.deletion = road;
    DuplicatesModel model(std::make_shared<pluginkit::PluginContext>(DuplicatesPlugin::metadata(), std::move(services)));
    pluginkit::EngineScanOutcome outcome;
    outcome.result = engine::AppScanResult(apppreviews::DuplicateScanReport::make(
        roots, groups, 9, 0, 0, 0, 0, false, std::chrono::system_clock::now()));
    fake.engine().setOutcome(outcome, engine::ScanKind::duplicateFiles(model.scanPathText()));
    auto scan = model.runScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.isFinished(); }, 30000));
    ASSERT_EQ(model.groupCount(), 3);

    const std::string pairCopy = home / "Pictures/pair/sub/p-copy.bin";
    const std::string t1 = home / "Pictures/three/sub/t1.bin";
    QStringList selected{QString::fromStdString(pairCopy), QString::fromStdString(t1), QString::fromStdString(copy())};
    { std::ofstream(copy(), std::ios::app) << "edited"; }
    ASSERT_TRUE(std::filesystem::remove(pairCopy));
    ASSERT_TRUE(std::filesystem::remove(t1));

    std::vector<std::string> paths;
    for (const QString& path : selected) paths.push_back(path.toStdString());
    auto removal = model.runMoveToTrash(paths);
    ASSERT_TRUE(QTest::qWaitFor([&] { return removal.isFinished(); }, 30000));

    ASSERT_TRUE(model.lastReceipt());
    const auto byPath = results(*model.lastReceipt());
    EXPECT_EQ(byPath.at(pairCopy).second, DuplicateDeletionGuard::kMissing);
    EXPECT_EQ(byPath.at(t1).second, DuplicateDeletionGuard::kMissing);
    EXPECT_EQ(byPath.at(copy()).second, DuplicateDeletionGuard::kChangedSinceScan);

    // The pair is gone from the list; the group of three lists the two copies left.
    ASSERT_EQ(model.groupCount(), 2);
    std::set<std::string> listed;
    for (const auto& group : model.report()->groups) {
        for (const auto& member : group.members) listed.insert(member.path);
    }
    EXPECT_FALSE(listed.contains(pairCopy));
    EXPECT_FALSE(listed.contains(home / "Pictures/pair/p.bin"));
    EXPECT_FALSE(listed.contains(t1));
    EXPECT_TRUE(listed.contains(home / "Pictures/three/sub/t2.bin"));
    EXPECT_TRUE(listed.contains(copy()));
    // What the page keeps selected: the edited copy alone, and only its group's space counts.
    EXPECT_EQ(model.narrowed(selected), QStringList{QString::fromStdString(copy())});
    EXPECT_LT(model.report()->totalReclaimableBytes(), 50'000);
}

}  // namespace
}  // namespace sorvi::duplicates
