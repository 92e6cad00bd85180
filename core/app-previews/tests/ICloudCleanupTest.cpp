/*
 * Exercises the iCloud cleanup from scan to Trash on a temporary home laid out like a Mac's. The
 * scan tests check which files are listed, how links and download states are read, and how sizes
 * add up. The authorization tests cover the stored folder grant. The removal tests inspect the
 * chosen paths, optionally change the disk, and then run the cleanup, with hooks placed between
 * scan, plan and check. Fakes for the download states, the file coordinator, the settings and the
 * Trash stand in for system services and let the tests see what was asked of them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/ICloudAuthorizationStore.h"
#include "core/app-previews/ICloudDownloadStates.h"
#include "core/app-previews/ICloudFileCoordinator.h"
#include "core/app-previews/ICloudTrashCleanup.h"
#include "core/app-previews/LocalICloudCleanup.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "core/cleanup/tests/SelectionChangeCases.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/ScanProgress.h"
#include "platform/HomeLayout.h"
#include "platform/TreeWalker.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/testing/FakeTrash.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::TempDir;

// Relative to the home folder. Helpers of the temporary folder that take a relative name need this
// prefix, while ICloudHome::at gives the absolute path of the same place.
constexpr std::string_view kDrive = "Library/Mobile Documents/com~apple~CloudDocs";

// Answers from a map keyed by absolute path. A path without an entry gets a default state, which
// is how ordinary local files appear to the scan in these tests.
class FakeDownloadStates final : public ICloudDownloadStates {
public:
    std::map<std::string, ICloudItemState> states;
    [[nodiscard]] ICloudItemState state(const std::string& path) const override {
        const auto found = states.find(path);
        return found == states.end() ? ICloudItemState{} : found->second;
    }
};

// Notes the path before running the accessor, so an attempt that fails inside the accessor is
// recorded too. An empty list therefore proves that no removal got as far as coordination. The
// lock is held while the accessor runs, and the mutex is not recursive: an accessor must not call
// back into this object.
class RecordingCoordinator final : public ICloudFileCoordinator {
public:
    [[nodiscard]] platform::Status coordinateDeletion(const std::string& path,
                                                      const std::function<platform::Status()>& accessor) const override {
        const std::lock_guard lock(m_mutex);
        m_paths.push_back(path);
        return accessor();
    }
    [[nodiscard]] std::vector<std::string> paths() const {
        const std::lock_guard lock(m_mutex);
        return m_paths;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_paths;
};

struct ICloudHome {
    // Has to stay the first member, since root and layout are initialised from it in declaration
    // order.
    TempDir home;
    std::string root = home / std::string(kDrive);
    platform::HomeLayout layout = platform::HomeLayout::macOS(home.path());
    ICloudHome() { home.makeDir(kDrive); }
    [[nodiscard]] std::string at(std::string_view relative) const { return root + "/" + std::string(relative); }
    void file(std::string_view relative, std::string_view content = "content") const {
        home.writeFile(std::string(kDrive) + "/" + std::string(relative), content);
    }
};

// Gives the first match when a path is listed more than once, or null when it is not listed. The
// pointer leads into the given vector and holds no longer than that vector does.
const previews::CategoryCleanupEntry* findEntry(const std::vector<previews::CategoryCleanupEntry>& entries,
                                                const std::string& path) {
    for (const auto& e : entries) {
        if (e.path == path) return &e;
    }
    return nullptr;
}

TEST(LocalICloudCleanupTest, ScansFilesWithSourcesDownloadStatesAndLinks) {
    ICloudHome drive;
    drive.file("a.txt", std::string(5000, 'a'));
    drive.file("Photos/2024/img.jpg", std::string(9000, 'i'));
    drive.file(".hidden", "x");
    drive.file("Doc.pages/Index.xml", "package contents");
    drive.home.writeFile("outside.txt", "outside");
    // The four links cover a file inside the folder, a file outside it, a folder, and a target
    // that does not exist. The first yields an entry, under its target's path, which is why a.txt
    // is expected twice.
    drive.home.makeSymlink(drive.at("a.txt"), std::string(kDrive) + "/link-in");
    drive.home.makeSymlink(drive.home / "outside.txt", std::string(kDrive) + "/link-out");
    drive.home.makeSymlink(drive.at("Photos"), std::string(kDrive) + "/link-dir");
    drive.home.makeSymlink(drive.at("missing"), std::string(kDrive) + "/dangling");
    drive.file("h1.bin", std::string(7000, 'h'));
    // A hard link gives one file object two names in different folders. Both names are listed, but
    // the totals further down may count the 7000 bytes once.
    ASSERT_EQ(::link(drive.at("h1.bin").c_str(), drive.at("Photos/h2.bin").c_str()), 0);
    drive.file("cloud-empty.txt", "");
    drive.file("cloud-full.txt", "bytes here");
    drive.file("current-empty.txt", "");
    FakeDownloadStates states;
    // The first two files have the same reported state and differ in content: without bytes on
    // disk the file counts as cloud only, with bytes as downloaded. The third is just as empty as
    // the first, but its Current status marks it as downloaded, so an empty file is not taken for
    // a placeholder on its size alone.
    states.states[drive.at("cloud-empty.txt")] = {true, std::nullopt};
    states.states[drive.at("cloud-full.txt")] = {true, std::nullopt};
    states.states[drive.at("current-empty.txt")] = {true, ICloudDownloadingStatus::Current};

    ICloudScanOptions options;
    options.downloadStates = &states;
    const auto report = LocalICloudCleanup::summary(drive.root, options);
    EXPECT_EQ(report.authorizedRootPath(), drive.root);
    EXPECT_EQ(report.inaccessibleItemCount(), 0);

    std::multiset<std::string> paths;
    for (const auto& e : report.entries()) paths.insert(e.path);
    EXPECT_EQ(paths, (std::multiset<std::string>{drive.at("a.txt"), drive.at("a.txt"), drive.at("Photos/2024/img.jpg"),
                                                 drive.at("h1.bin"), drive.at("Photos/h2.bin"), drive.at("cloud-empty.txt"),
                                                 drive.at("cloud-full.txt"), drive.at("current-empty.txt")}))
        << "links to files inside are listed under the target; hidden, package, outside, folder and dangling links are not";
    EXPECT_EQ(report.discoveredCount(), 8);

    EXPECT_EQ(findEntry(report.entries(), drive.at("a.txt"))->source(), "iCloud Drive");
    EXPECT_EQ(findEntry(report.entries(), drive.at("Photos/2024/img.jpg"))->source(), "iCloud Drive/Photos");

    const auto* cloudOnly = findEntry(report.entries(), drive.at("cloud-empty.txt"));
    EXPECT_EQ(cloudOnly->isDownloaded(), false);
    EXPECT_EQ(cloudOnly->heldAccountingObjects().at(0).scanItem.kind(), scan::ScanItemKind::ICloudPlaceholder);
    EXPECT_EQ(findEntry(report.entries(), drive.at("cloud-full.txt"))->isDownloaded(), true);
    EXPECT_EQ(findEntry(report.entries(), drive.at("current-empty.txt"))->isDownloaded(), true);
    EXPECT_EQ(report.cloudOnlyCount(), 1);
    // Eight entries less the one placeholder. Entries are counted here, not file objects, so a.txt
    // and the hard-linked file contribute two each.
    EXPECT_EQ(report.downloadedCount(), 7);

    const auto* linked = findEntry(report.entries(), drive.at("h1.bin"));
    // Removing one name of a hard-linked file frees nothing while the other remains, so its bytes
    // are reported as shared rather than as a plain gain.
    EXPECT_EQ(linked->heldAccountingObjects().at(0).scanItem.reclaimableBytes().kind(), scan::ReclaimableBytes::Kind::Shared);
    // a.txt listed twice and the two hard-linked names are each one file object.
    const std::int64_t expectedLocal = sorvi::testing::allocatedBytes(drive.at("a.txt")) +
                                       sorvi::testing::allocatedBytes(drive.at("Photos/2024/img.jpg")) +
                                       sorvi::testing::allocatedBytes(drive.at("h1.bin")) +
                                       sorvi::testing::allocatedBytes(drive.at("cloud-full.txt"));
    // The expected sum uses allocated blocks as the file system reports them, because the block
    // size differs between disks. The logical total below is exact instead: 5000 + 9000 + 7000 and
    // the 10 characters of "bytes here", with the empty files adding nothing.
    EXPECT_EQ(report.totalLocalByteCount(), expectedLocal);
    EXPECT_EQ(report.totalLogicalByteCount(), 5000 + 9000 + 7000 + 10);
    EXPECT_EQ(report.entries().front().path, drive.at("Photos/2024/img.jpg")) << "largest first";
}

TEST(LocalICloudCleanupTest, MissingRootAndEqualSizesAndZeroTotals) {
    TempDir home;
    // A root that does not exist gives an empty report with one inaccessible item, not an error,
    // and the path asked for is kept in it.
    const auto missing = LocalICloudCleanup::summary(home / "nowhere");
    EXPECT_EQ(missing.authorizedRootPath(), home / "nowhere");
    EXPECT_TRUE(missing.entries().empty());
    EXPECT_EQ(missing.inaccessibleItemCount(), 1);
    EXPECT_EQ(missing.logicalSizeText(), "0 KB");
    EXPECT_EQ(missing.localSizeText(), "0 KB");

    ICloudHome drive;
    // Equal contents mean equal sizes, which leaves the name to decide. The files are created as
    // b, A, c so that creation order cannot pass for the expected one.
    for (const char* name : {"b.txt", "A.txt", "c.txt"}) drive.file(name, "same");
    const auto report = LocalICloudCleanup::summary(drive.root);
    std::vector<std::string> names;
    for (const auto& e : report.entries()) names.push_back(e.name());
    EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "b.txt", "c.txt"}));
}

TEST(LocalICloudCleanupTest, VisibleListTruncationRemovalAndCancellation) {
    ICloudHome drive;
    // One file more than the visible list holds, with sizes from 1 to 501 bytes. Counting names
    // from 1000 keeps them equally long, f1000 to f1500.
    for (int i = 0; i < 501; ++i) drive.file("f" + std::to_string(1000 + i) + ".txt", std::string(static_cast<std::size_t>(i + 1), 'x'));
    const auto report = LocalICloudCleanup::summary(drive.root);
    EXPECT_EQ(report.entries().size(), 500u);
    EXPECT_EQ(report.discoveredCount(), 501);
    EXPECT_TRUE(report.isTruncated());
    const std::string first = report.entries().front().path;
    // The path that is not listed adds nothing to the capacity, so the measurement is that of the
    // first file alone.
    const auto selected = report.capacity({first, drive.at("not-listed")});
    EXPECT_EQ(selected.allocated, scan::ByteMeasurement::exact(sorvi::testing::allocatedBytes(first)));

    // Removal works on the full accounting list, not on the 500 visible entries. From 501 files
    // one goes, 500 remain, the list is full again and nothing is cut off any more.
    const auto trimmed = report.removing({first});
    EXPECT_EQ(trimmed.entries().size(), 500u);
    EXPECT_EQ(trimmed.discoveredCount(), 500);
    EXPECT_FALSE(trimmed.isTruncated());
    EXPECT_EQ(trimmed.entries().back().path, report.accountingEntries().back().path) << "the 501st file comes into view";
    EXPECT_EQ(trimmed.totalLocalByteCount(), report.totalLocalByteCount() - sorvi::testing::allocatedBytes(first));
    const auto same = report.removing({});
    EXPECT_EQ(same.entries(), report.entries());
    EXPECT_EQ(same.inaccessibleItemCount(), report.inaccessibleItemCount());

    auto token = std::make_shared<scan::ScanCancellationToken>();
    ICloudScanOptions options;
    options.cancellation = token;
    int progressCalls = 0;
    // Progress arrives after 256 items, and the callback cancels right there. One call and 256
    // discovered files show that the scan stops at that point instead of finishing the remaining
    // 245.
    options.onProgress = [&](const scan::ScanProgress& progress) {
        ++progressCalls;
        EXPECT_EQ(progress.scannedItems(), 256);
        token->cancel();
    };
    const auto cancelled = LocalICloudCleanup::summary(drive.root, options);
    EXPECT_EQ(progressCalls, 1);
    // The part of the folder that was not reached is reported as one inaccessible item, so a
    // cancelled result can be told from a complete one. The entries found so far are still sorted
    // by size.
    EXPECT_EQ(cancelled.inaccessibleItemCount(), 1);
    EXPECT_EQ(cancelled.discoveredCount(), 256);
    EXPECT_TRUE(std::is_sorted(cancelled.entries().begin(), cancelled.entries().end(),
                               [](const auto& a, const auto& b) { return a.byteCount > b.byteCount; }));
}

TEST(LocalICloudCleanupTest, LocationAndEligibilityRules) {
    ICloudHome drive;
    drive.file("in.txt");
    drive.home.makeDir("Library/CloudStorage/iCloudDrive-Work/x");
    drive.home.makeDir("Library/CloudStorage/Dropbox");
    drive.home.makeSymlink(drive.root, "drive-link");
    drive.home.makeSymlink(drive.at("in.txt"), std::string(kDrive) + "/link-in");
    drive.home.makeSymlink(drive.at("gone"), std::string(kDrive) + "/dangling");
    const std::string home = drive.home.path();
    struct Case {
        std::string path;
        bool inDrive;
    };
    // The location is judged after links are resolved, so the path through drive-link counts as
    // inside. Below CloudStorage the folder name decides: iCloudDrive-Work belongs to iCloud
    // Drive, Dropbox does not. The parent folder Mobile Documents is not part of the drive, as it
    // also holds other containers.
    for (const auto& c : std::vector<Case>{{drive.root, true},
                                           {drive.at("in.txt"), true},
                                           {home + "/drive-link/in.txt", true},
                                           {home + "/Library/CloudStorage/iCloudDrive-Work/x", true},
                                           {home + "/Library/CloudStorage/Dropbox", false},
                                           {home + "/Library/Mobile Documents", false},
                                           {home, false}}) {
        EXPECT_EQ(LocalICloudCleanup::isICloudDriveLocation(c.path, drive.layout), c.inDrive) << c.path;
    }
    EXPECT_EQ(LocalICloudCleanup::defaultRoot(drive.layout), drive.root);
    // This platform keeps no iCloud Drive: even the designed folder is not one.
    const auto linuxLayout = platform::HomeLayout::linuxDesktop(
        platform::UserFolders{home, home + "/.local/share", home + "/.cache", home + "/.config"}, "");
    EXPECT_FALSE(LocalICloudCleanup::defaultRoot(linuxLayout));
    EXPECT_FALSE(LocalICloudCleanup::isICloudDriveLocation(drive.at("in.txt"), linuxLayout));
    struct Eligible {
        std::string path;
        bool allowed;
    };
    // The root itself may not go, only what lies below it. A link is judged by where it leads:
    // link-in passes because its target is in the folder, the dangling one has no target to judge.
    // "../elsewhere.txt" starts with the root's text but leaves the folder, and a relative path is
    // refused.
    for (const auto& c : std::vector<Eligible>{{drive.root, false},
                                               {drive.at("in.txt"), true},
                                               {drive.at("link-in"), true},
                                               {drive.at("dangling"), false},
                                               {drive.at("../elsewhere.txt"), false},
                                               {"relative/in.txt", false}}) {
        EXPECT_EQ(LocalICloudCleanup::isTrashAllowed(c.path, drive.root), c.allowed) << c.path;
    }
}

TEST(ICloudAuthorizationStoreTest, KeepsTheFolderByPathAndIdentity) {
    ICloudHome drive;
    drive.home.makeDir(std::string(kDrive) + "/Work");
    drive.home.makeSymlink(drive.at("Work"), "work-link");
    platform::testing::FakeSettingsStore defaults;
    EXPECT_FALSE(ICloudAuthorizationStore::resolve(defaults, drive.layout));

    // Saved through a link on purpose: if the link's own path were stored, pointing the link
    // elsewhere later would move the grant along with it.
    const auto saved = ICloudAuthorizationStore::save(drive.home / "work-link", defaults);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->path, drive.at("Work")) << "the real path is kept";
    EXPECT_EQ(ICloudAuthorizationStore::resolve(defaults, drive.layout), saved.value());

    // The same path now holds another folder: the grant does not carry over to it.
    ASSERT_EQ(::rename(drive.at("Work").c_str(), drive.at("Work-old").c_str()), 0);
    // The old folder was renamed, not deleted, so it still occupies its inode. The new one must
    // therefore have a different identity, where a deleted folder's inode number could have been
    // handed out again.
    drive.home.makeDir(std::string(kDrive) + "/Work");
    EXPECT_FALSE(ICloudAuthorizationStore::resolve(defaults, drive.layout));
    EXPECT_TRUE(defaults.value(ICloudAuthorizationStore::key).has_value()) << "kept until cleared";

    drive.home.makeDir("Elsewhere");
    // Saving accepts a folder outside iCloud Drive, and the location is checked when the grant is
    // resolved. A caller must go through resolve rather than take a stored grant as permission.
    ASSERT_TRUE(ICloudAuthorizationStore::save(drive.home / "Elsewhere", defaults));
    EXPECT_FALSE(ICloudAuthorizationStore::resolve(defaults, drive.layout)) << "outside iCloud Drive";

    drive.file("plain.txt");
    EXPECT_FALSE(ICloudAuthorizationStore::save(drive.at("plain.txt"), defaults));
    // Replaces the stored grant with a valid one first, so that the empty result after clearing
    // comes from the clearing and not from the rejected folder saved before.
    ASSERT_TRUE(ICloudAuthorizationStore::save(drive.root, defaults));
    ASSERT_TRUE(ICloudAuthorizationStore::clear(defaults));
    EXPECT_FALSE(ICloudAuthorizationStore::resolve(defaults, drive.layout));
}

// Holds what one removal needs. The fake Trash keeps its files in "held", inside the home but
// outside the drive, and the plans go to a separate temporary folder, so neither turns up among
// the drive's files. The trash and the store are built from drive and plans, which must therefore
// be declared before them.
struct TrashFixture {
    ICloudHome drive;
    TempDir plans;
    sorvi::testing::FakeTrash trash{drive.home / "held"};
    RecordingCoordinator coordinator;
    cleanup::CleanupPlanStore store{plans / "CleanupPlans"};
    platform::testing::FakeSettingsStore defaults;
    std::optional<ICloudAuthorization> grant;

    TrashFixture() {
        drive.home.makeDir("held");
        grant = ICloudAuthorizationStore::save(drive.root, defaults).value();
    }

    // Plays a whole removal in fixed order: inspect the paths, run afterScan, then execute, which
    // calls beforeApply with the plan. A change made in afterScan lies between scan and plan, one
    // made in beforeApply between plan and check. An empty root stands for the drive's root. The
    // grant is passed separately, so a test can request a folder other than the granted one.
    [[nodiscard]] cleanup::CleanupExecutionReceipt run(const std::vector<std::string>& paths,
                                                       const cleanup::CleanupProtectionList& protection,
                                                       std::string root = {},
                                                       const std::function<void()>& afterScan = {},
                                                       std::function<void(const cleanup::CleanupPlan&)> beforeApply = {}) {
        ICloudTrashRequest request;
        request.paths = paths;
        request.authorizedRoot = root.empty() ? drive.root : root;
        request.pluginID = "ICloudCleanup";
        // What a scan right before saw of each path.
        for (const auto& path : paths) {
            auto seen = scan::ScanItemInspector::inspect(
                path, std::nullopt, scan::ScanItemSource::iCloudCleanup(), std::nullopt,
                scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::CloudUserSelected),
                scan::DeletionRisk::Review);
            // A path that cannot be inspected is left out of the known items but stays in the
            // request, so the cleanup has to answer for a path it has no identity for.
            if (seen) request.knownItems.emplace(path, std::move(seen.value()));
        }
        if (afterScan) afterScan();
        const ICloudTrashServices services{grant, protection,         store, trash, coordinator, drive.layout, nullptr,
                                           {},    std::move(beforeApply)};
        return ICloudTrashCleanup::execute(request, services);
    }

    [[nodiscard]] cleanup::CleanupProtectionList protection(std::vector<std::string> patterns = {},
                                                            bool unreadable = false) const {
        return cleanup::CleanupProtectionList(std::move(patterns), drive.home.path(), unreadable);
    }

    // A folder that cannot be listed, such as one that was not created, counts as holding no plan.
    // Other files in it do not count, as the name has to end in .json.
    [[nodiscard]] bool planStored() const {
        const auto names = platform::listDirectoryNames(plans / "CleanupPlans");
        if (!names) return false;
        return std::any_of(names->begin(), names->end(), [](const std::string& n) { return n.ends_with(".json"); });
    }
};

// Keeps the order of the receipts and turns an absent reason into an empty string. A moved item
// thus shows as a path with "" in the comparisons.
std::vector<std::pair<std::string, std::string>> reasons(const cleanup::CleanupExecutionReceipt& receipt) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& item : receipt.itemReceipts) out.emplace_back(item.path, item.reason.value_or(""));
    return out;
}

TEST(ICloudTrashCleanupTest, MovesEligibleFilesThroughCoordinatedPlanAndSkipsTheRest) {
    TrashFixture f;
    f.drive.file("old.mov", "movie");
    f.drive.file("Keep/secret.txt", "protected");
    f.drive.file("Keep/other.txt", "protected folder");
    f.drive.home.writeFile("outside.txt", "outside");
    f.drive.home.makeSymlink(f.drive.at("gone"), std::string(kDrive) + "/dangling");
    const auto protection = f.protection({f.drive.at("Keep/secret.txt")});
    // One path for each way of being refused, with the eligible file last, so that it is reached
    // after four refusals. Keep is refused although the pattern names just secret.txt inside it,
    // because moving the folder would take the protected file along.
    const auto receipt = f.run({f.drive.root, f.drive.home / "outside.txt", f.drive.at("dangling"), f.drive.at("Keep"),
                                f.drive.at("old.mov")},
                               protection);
    EXPECT_EQ(reasons(receipt), (std::vector<std::pair<std::string, std::string>>{
                                    {f.drive.root, "outside allowed scope"},
                                    {f.drive.home / "outside.txt", "outside allowed scope"},
                                    {f.drive.at("dangling"), "symbolic link"},
                                    {f.drive.at("Keep"), "protected by whitelist"},
                                    {f.drive.at("old.mov"), ""}}));
    EXPECT_EQ(receipt.itemReceipts.back().result, cleanup::CleanupItemResult::Succeeded);
    EXPECT_EQ(receipt.requestedCount, 5);
    EXPECT_EQ(receipt.skippedCount, 4);
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(receipt.failedCount, 0);
    EXPECT_EQ(receipt.destination, cleanup::CleanupDestination::Trash);
    // Refused paths must not reach the coordinator at all; a failed attempt would leave its path
    // here.
    EXPECT_EQ(f.coordinator.paths(), std::vector<std::string>{f.drive.at("old.mov")});
    EXPECT_FALSE(platform::lstatPath(f.drive.at("old.mov"))) << "moved away";
    EXPECT_TRUE(platform::lstatPath(f.drive.at("Keep/secret.txt")));
    EXPECT_TRUE(f.planStored());

    // With an unreadable protection list nobody can tell what is protected, so the file is refused
    // even though no pattern names it.
    const auto unreadable = f.run({f.drive.at("Keep/other.txt")}, f.protection({}, true));
    EXPECT_EQ(reasons(unreadable),
              (std::vector<std::pair<std::string, std::string>>{{f.drive.at("Keep/other.txt"), "protection list unreadable"}}));

    // An empty request gives a receipt with zero counts that still names the Trash as its
    // destination.
    const auto empty = f.run({}, protection);
    EXPECT_EQ(empty.requestedCount + empty.succeededCount + empty.skippedCount + empty.failedCount, 0);
    EXPECT_EQ(empty.destination, cleanup::CleanupDestination::Trash);
}

// A chosen file that another program replaces with a symbolic link after the scan is skipped as
// a link, as every road tells it, wherever the link leads: out of the folder, to another file of
// the folder, or nowhere. Neither the link nor what it leads to is moved.
TEST(ICloudTrashCleanupTest, AChosenFileReplacedByALinkIsSkippedAsALinkWhereverItLeads) {
    TrashFixture f;
    for (const char* name : {"out.txt", "in.txt", "nowhere.txt", "kept.txt"}) f.drive.file(name, name);
    f.drive.home.writeFile("elsewhere.txt", "not in the folder");
    const std::vector<std::string> paths{f.drive.at("out.txt"), f.drive.at("in.txt"), f.drive.at("nowhere.txt")};
    const auto receipt = f.run(paths, f.protection(), {}, [&] {
        // The files are removed after the inspection, so the known items still describe regular
        // files while links now stand in their places.
        for (const auto& path : paths) ASSERT_EQ(::unlink(path.c_str()), 0);
        f.drive.home.makeSymlink(f.drive.home / "elsewhere.txt", std::string(kDrive) + "/out.txt");
        f.drive.home.makeSymlink(f.drive.at("kept.txt"), std::string(kDrive) + "/in.txt");
        f.drive.home.makeSymlink(f.drive.at("gone.txt"), std::string(kDrive) + "/nowhere.txt");
    });
    EXPECT_EQ(reasons(receipt), (std::vector<std::pair<std::string, std::string>>{{paths[0], "symbolic link"},
                                                                                {paths[1], "symbolic link"},
                                                                                {paths[2], "symbolic link"}}));
    EXPECT_EQ(receipt.skippedCount, 3);
    EXPECT_TRUE(f.coordinator.paths().empty());
    EXPECT_TRUE(platform::pathExists(f.drive.home / "elsewhere.txt"));
    EXPECT_TRUE(platform::pathExists(f.drive.at("kept.txt")));
    // lstat looks at the link itself, so the one that leads nowhere is also found to be still in
    // place.
    for (const auto& path : paths) EXPECT_TRUE(platform::lstatPath(path)) << path;
}

TEST(ICloudTrashCleanupTest, TheAuthorisedFolderCannotBeWidenedOrLeft) {
    TrashFixture f;
    f.drive.file("a.txt");
    f.drive.home.writeFile("Library/Mobile Documents/other-app/b.txt", "other container");
    const auto protection = f.protection();
    // The request names the parent of the granted folder: nothing below it may go.
    const auto widened = f.run({f.drive.home / "Library/Mobile Documents/other-app/b.txt", f.drive.at("a.txt")}, protection,
                               f.drive.home / "Library/Mobile Documents");
    EXPECT_EQ(widened.skippedCount, 2);
    EXPECT_EQ(widened.itemReceipts[0].reason, "outside allowed scope");

    TrashFixture notDrive;
    notDrive.drive.home.makeDir("Plain");
    notDrive.drive.home.writeFile("Plain/c.txt", "x");
    // Here the grant and the requested root do agree, so the refusal can come only from the folder
    // lying outside iCloud Drive.
    notDrive.grant = ICloudAuthorizationStore::save(notDrive.drive.home / "Plain", notDrive.defaults).value();
    const auto outside = notDrive.run({notDrive.drive.home / "Plain/c.txt"}, notDrive.protection(), notDrive.drive.home / "Plain");
    EXPECT_EQ(outside.skippedCount, 1);
    EXPECT_EQ(outside.itemReceipts[0].reason, "outside allowed scope");
    EXPECT_FALSE(notDrive.planStored()) << "no plan for a folder outside iCloud Drive";

    // The same file and root would be eligible with the grant in place, which leaves its absence
    // as the cause.
    f.grant.reset();
    EXPECT_EQ(f.run({f.drive.at("a.txt")}, protection).skippedCount, 1) << "no grant, no removal";
    EXPECT_TRUE(platform::lstatPath(f.drive.at("a.txt")));
}

TEST(ICloudTrashCleanupTest, AFolderPutInPlaceOfTheGrantedOneIsNotTouched) {
    TrashFixture f;
    // The granted folder lives on under another name and an equal path is created anew. The file
    // is inspected after the swap, so its own identity is current and the folder is what no longer
    // fits the grant. The item is reported as failed, not skipped, and the coordinator is not
    // asked.
    ASSERT_EQ(::rename(f.drive.root.c_str(), (f.drive.home / "granted-before").c_str()), 0);
    f.drive.home.makeDir(kDrive);
    f.drive.file("new.txt");
    const auto receipt = f.run({f.drive.at("new.txt")}, f.protection());
    ASSERT_EQ(receipt.itemReceipts.size(), 1u);
    EXPECT_EQ(receipt.itemReceipts[0].result, cleanup::CleanupItemResult::Failed);
    EXPECT_TRUE(f.coordinator.paths().empty());
    EXPECT_TRUE(platform::lstatPath(f.drive.at("new.txt")));
}

// A file gone since the scan is skipped as missing, as on every road, and takes nothing else
// down with it.
TEST(ICloudTrashCleanupTest, AFileGoneSinceTheScanIsSkippedAsMissingAndTheOthersGo) {
    TrashFixture f;
    f.drive.file("a.txt");
    f.drive.file("vanished.txt");
    const auto receipt = f.run({f.drive.at("a.txt"), f.drive.at("vanished.txt")}, f.protection(), {},
                               [&] { ASSERT_EQ(::unlink(f.drive.at("vanished.txt").c_str()), 0); });
    // Keyed by path, so the test does not depend on the order of the receipts. The counts below
    // make sure that no further receipt hides behind an equal key.
    std::map<std::string, std::pair<cleanup::CleanupItemResult, std::string>> results;
    for (const auto& item : receipt.itemReceipts) results[item.path] = {item.result, item.reason.value_or("")};
    EXPECT_EQ(results, (std::map<std::string, std::pair<cleanup::CleanupItemResult, std::string>>{
                           {f.drive.at("a.txt"), {cleanup::CleanupItemResult::Succeeded, ""}},
                           {f.drive.at("vanished.txt"), {cleanup::CleanupItemResult::Skipped, "missing"}}}));
    EXPECT_EQ(receipt.skippedCount, 1);
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(f.coordinator.paths().size(), 1u);
    EXPECT_FALSE(platform::lstatPath(f.drive.at("a.txt")));
}

// A path the scan did not identify in full is never moved on the strength of its name: it is
// skipped on its own, the identified file goes.
TEST(ICloudTrashCleanupTest, AFileTheScanDidNotIdentifyIsSkippedAndTheRestGoes) {
    TrashFixture f;
    f.drive.file("a.txt");
    // later.txt does not exist yet, so the inspection yields nothing for it and the first run gets
    // one path without a known item.
    const auto receipt = f.run({f.drive.at("a.txt"), f.drive.at("later.txt")}, f.protection());
    f.drive.file("later.txt");  // unknown to the scan above; the request below names it alone
    // Built by hand instead of through run, because run would inspect the file, which exists by
    // now, and supply the identity this case has to lack. The file is in the granted folder and
    // unprotected, so the refusal rests on the identity alone.
    ICloudTrashRequest unidentified;
    unidentified.paths = {f.drive.at("later.txt")};
    unidentified.authorizedRoot = f.drive.root;
    const auto protection = f.protection();
    const ICloudTrashServices services{f.grant, protection, f.store, f.trash, f.coordinator, f.drive.layout, nullptr, {}, {}};
    const auto refused = ICloudTrashCleanup::execute(unidentified, services);

    ASSERT_EQ(receipt.itemReceipts.size(), 2u);
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(receipt.skippedCount, 1);
    ASSERT_EQ(refused.itemReceipts.size(), 1u);
    EXPECT_EQ(refused.itemReceipts[0].result, cleanup::CleanupItemResult::Skipped);
    EXPECT_EQ(refused.itemReceipts[0].reason, std::optional<std::string>("identity unavailable"));
    EXPECT_FALSE(platform::lstatPath(f.drive.at("a.txt")));
    EXPECT_TRUE(platform::lstatPath(f.drive.at("later.txt")));
}

// The selection cases every removal road runs: five chosen files of which another program edits
// or removes some after the scan and before the plan is made, and some between the plan and the
// executor's check. Each is answered alone with the reason every road gives; the others go.
TEST(ICloudTrashCleanupTest, EveryChangedFileOfASelectionIsAnsweredAloneAndTheRestGo) {
    namespace support = cleanup::testsupport;
    for (const support::SelectionChangeCase& c : support::selectionChangeCases()) {
        SCOPED_TRACE(c.name);
        TrashFixture f;
        std::vector<std::string> paths;
        for (int number = 0; number < support::kSelectionFileCount; ++number) {
            f.drive.file(support::selectionFileName(number), support::selectionFileContent(number));
            paths.push_back(f.drive.at(support::selectionFileName(number)));
        }
        // The hook may be called for more than one plan within a run. Changing the files at the
        // first call alone keeps a later plan from meeting a second round of changes.
        int checked = 0;
        const auto receipt = f.run(
            paths, f.protection(), {}, [&] { support::changeSelectionFiles(f.drive.root, c.beforePlan); },
            [&](const cleanup::CleanupPlan&) {
                if (++checked == 1) support::changeSelectionFiles(f.drive.root, c.beforeCheck);
            });

        const support::SelectionOutcomes expected = support::expectedSelectionOutcomes(c);
        EXPECT_EQ(support::selectionOutcomes(receipt.itemReceipts), expected);
        EXPECT_EQ(receipt.requestedCount, support::kSelectionFileCount);
        EXPECT_EQ(receipt.succeededCount + receipt.skippedCount + receipt.failedCount, receipt.requestedCount);
        for (const auto& [name, told] : expected) {
            const bool moved = told.first == cleanup::CleanupItemResult::Succeeded;
            // A file is gone from the folder in two cases: it was moved, or the other program had
            // removed it before. With another outcome it must still be there, which a receipt
            // alone would not prove.
            EXPECT_EQ(platform::pathExists(f.drive.at(name)), !moved && told.second != "missing") << name;
        }
    }
}

// A chosen folder goes with everything in it: a chosen file inside it that another program
// rewrites after the scan, or after the plan was made (found at the folder's own turn), keeps the
// folder in place with it. The folder is skipped as holding a kept item, the file as changed
// (since the scan, or since the plan); nothing of them reaches the Trash, and the rest of the
// choice (a file of the folder among it) goes.
TEST(ICloudTrashCleanupTest, AFolderHoldingAFileChangedSinceTheScanStaysWithIt) {
    using Result = cleanup::CleanupItemResult;
    const std::string holds = scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem);
    for (const bool beforeTheCheck : {false, true}) {
        SCOPED_TRACE(beforeTheCheck ? "rewritten between the plan and its check" : "rewritten after the scan");
        TrashFixture f;
        f.drive.file("Project/inner.txt", "inner");
        f.drive.file("Project/other.txt", "other");
        f.drive.file("b.txt", "b");
        const std::vector<std::string> paths{f.drive.at("Project"), f.drive.at("Project/inner.txt"),
                                             f.drive.at("Project/other.txt"), f.drive.at("b.txt")};
        // The new text is longer than the old one, so the size changes as well and the edit does
        // not depend on how fine the file system's timestamps are.
        const auto rewrite = [&] { f.drive.file("Project/inner.txt", "inner, rewritten by its program"); };
        int plans = 0;
        const auto receipt = f.run(
            paths, f.protection(), {}, [&] { if (!beforeTheCheck) rewrite(); },
            [&](const cleanup::CleanupPlan&) {
                // Dropping the folder can lead to a further plan. The rewrite happens once, before
                // the first check, so that the later steps see a settled file.
                if (++plans == 1 && beforeTheCheck) rewrite();
            });

        std::map<std::string, std::pair<Result, std::string>> results;
        for (const auto& item : receipt.itemReceipts) results[item.path] = {item.result, item.reason.value_or("")};
        // The moment of the change decides the answer. A rewrite before the plan is found while
        // planning, and the file is skipped; one after the plan is found at the check, and the
        // file fails with its own stored reason.
        const std::pair<Result, std::string> inner =
            beforeTheCheck ? std::pair(Result::Failed, scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedBeforeRemoval))
                           : std::pair(Result::Skipped, std::string("changed since scan"));
        EXPECT_EQ(results, (std::map<std::string, std::pair<Result, std::string>>{
                               {paths[0], {Result::Skipped, holds}},
                               {paths[1], inner},
                               {paths[2], {Result::Succeeded, ""}},
                               {paths[3], {Result::Succeeded, ""}}}));
        EXPECT_EQ(receipt.requestedCount, 4);
        EXPECT_EQ(receipt.succeededCount + receipt.skippedCount + receipt.failedCount, receipt.requestedCount);
        // The folder itself is not among the paths handed to the Trash. other.txt is asked for by
        // its own path, so a chosen file in a folder that stays still goes.
        EXPECT_EQ(f.trash.requestedPaths(), (std::vector<std::string>{paths[2], paths[3]}));
        EXPECT_TRUE(platform::lstatPath(f.drive.at("Project/inner.txt")));
        EXPECT_FALSE(platform::lstatPath(f.drive.at("Project/other.txt")));
        EXPECT_FALSE(platform::lstatPath(f.drive.at("b.txt")));
    }
}

TEST(ICloudTrashCleanupTest, APathListedTwiceGetsOneReceiptPerRequestedPath) {
    TrashFixture f;
    f.drive.file("Sub/a.txt", "twice");
    f.drive.file("b.txt", "once");
    f.drive.home.makeSymlink(f.drive.at("Sub"), std::string(kDrive) + "/Alias");
    // Four requests for two files: Sub/a.txt appears twice under the same path and once more
    // through the linked folder Alias.
    const std::vector<std::string> paths{f.drive.at("Sub/a.txt"), f.drive.at("b.txt"), f.drive.at("Alias/a.txt"),
                                         f.drive.at("Sub/a.txt")};
    const auto receipt = f.run(paths, f.protection());
    ASSERT_EQ(receipt.itemReceipts.size(), paths.size());
    EXPECT_EQ(receipt.requestedCount, static_cast<std::int64_t>(receipt.itemReceipts.size()));
    EXPECT_EQ(receipt.succeededCount + receipt.skippedCount + receipt.failedCount, receipt.requestedCount);
    std::multiset<std::string> receiptPaths;
    for (const auto& item : receipt.itemReceipts) receiptPaths.insert(item.path);
    // A multiset, because Sub/a.txt has to appear twice. The receipts carry the paths as
    // requested, so Alias/a.txt is not rewritten to its real path.
    EXPECT_EQ(receiptPaths, std::multiset<std::string>(paths.begin(), paths.end()));
    EXPECT_EQ(receipt.succeededCount, 2) << "each file is moved once";
    EXPECT_EQ(f.coordinator.paths().size(), 2u);
    EXPECT_FALSE(platform::lstatPath(f.drive.at("Sub/a.txt")));
    EXPECT_FALSE(platform::lstatPath(f.drive.at("b.txt")));

    f.drive.file("c.txt", "same path twice");
    // The same rule without a link in play: the first mention moves the file, the repeated one is
    // skipped and not counted as a failure, and both have a receipt.
    const auto twice = f.run({f.drive.at("c.txt"), f.drive.at("c.txt")}, f.protection());
    ASSERT_EQ(twice.itemReceipts.size(), 2u);
    EXPECT_EQ(twice.requestedCount, 2);
    EXPECT_EQ(twice.succeededCount, 1);
    EXPECT_EQ(twice.skippedCount, 1);
}

}  // namespace
}  // namespace sorvi::apppreviews
