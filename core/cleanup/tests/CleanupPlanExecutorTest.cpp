#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <set>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupItemRuns.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionCheck.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "core/cleanup/TrashItemFailure.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/SystemMessageText.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/AtomicFile.h"
#include "platform/MountMark.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/testing/BtrfsImage.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/FolderLinkSwapper.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::cleanup {
namespace {

using scan::DeletionMethod;
using scan::ScanItemKind;
using sorvi::testing::TempDir;
using testsupport::allowedItem;
using testsupport::FakeProtection;
using testsupport::ScopedLanguage;

// Moves items into a folder of the test through the safe layer, as a real Trash does.
class FakeTrash final : public TrashDestination {
public:
    explicit FakeTrash(std::string folder) : m_folder(std::move(folder)) {}
    platform::Status moveToTrash(const LocatedCleanupItem& item) const override {
        if (!m_failure.empty()) return platform::Error{EACCES, "move", std::string(item.path), m_failure};
        if (m_error) return *m_error;
        auto trash = platform::SafeFs::openRoot(m_folder);
        if (!trash) return trash.error();
        return platform::SafeFs::move(item.parentFd, item.name, item.stamp, trash->get(),
                                      std::to_string(m_count++) + "-" + std::string(item.name));
    }
    std::string m_failure;
    std::optional<platform::Error> m_error;  // the Trash's own error, as it gives it

private:
    std::string m_folder;
    mutable std::atomic<int> m_count{0};
};

class FakeSampler final : public scan::VolumeCapacitySampling {
public:
    platform::Result<std::vector<scan::VolumeCapacitySample>> samples(std::span<const std::string> paths) const override {
        m_lastPaths.assign(paths.begin(), paths.end());
        if (m_fail) return platform::Error::make("statvfs", "unavailable");
        return std::vector<scan::VolumeCapacitySample>{{"volume-1", 1000 + 100 * m_calls++}};
    }
    bool m_fail = false;
    mutable int m_calls = 0;
    mutable std::vector<std::string> m_lastPaths;
};

// Runs a step before each removal, then removes through the safe layer.
class HookedRemoval final : public PermanentRemoval {
public:
    explicit HookedRemoval(std::function<void(std::string_view path)> before) : m_before(std::move(before)) {}
    platform::Status removePermanently(const LocatedCleanupItem& item) const override {
        m_before(item.path);
        return SafePermanentRemoval().removePermanently(item);
    }

private:
    std::function<void(std::string_view)> m_before;
};

class CleanupPlanExecutorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.makeDir("home");
        m_dir.makeDir("trash");
        m_dir.writeFile("root/a.log", "aaaa");
        m_dir.writeFile("root/b.log", "bb");
        m_dir.writeFile("root/cache/x/y", "yyy");
        m_dir.writeFile("outside/canary", "keep");
    }

    CleanupPlan prepare(std::vector<scan::ScanItem> items, CleanupDestination destination = CleanupDestination::Permanent,
                        double validity = 900) {
        CleanupPlanRequest request;
        request.items = std::move(items);
        request.caller = "test";
        request.sessionID = "s";
        request.allowedRoots = {m_dir / "root"};
        request.destination = destination;
        request.expiresAfter = validity;
        request.now = m_now;
        auto plan = CleanupPlanFactory::prepare(request, m_policy);
        EXPECT_TRUE(plan.ok()) << (plan.ok() ? "" : plan.error().errorDescription());
        EXPECT_TRUE(m_store.insert(plan.value()).ok());
        return plan.value();
    }

    // A plan of the link at `link` itself (links as links), not stored.
    CleanupPlan planOfLink(const std::string& link) {
        CleanupPlanRequest request;
        request.items = {allowedItem(link, DeletionMethod::Permanent, ScanItemKind::SymbolicLink)};
        request.caller = "test";
        request.sessionID = "s";
        request.allowedRoots = {m_dir / "root"};
        request.destination = CleanupDestination::Permanent;
        request.expiresAfter = 900;
        request.now = m_now;
        request.linksAsLinks = true;
        auto plan = CleanupPlanFactory::prepare(request, m_policy);
        EXPECT_TRUE(plan.ok()) << (plan.ok() ? "" : plan.error().errorDescription());
        return plan.value();
    }

    std::string approve(const CleanupPlan& plan) { return m_broker.issueApproval(plan, 300, m_now).value(); }

    CleanupPlanExecutor executor(CleanupPlanExecutorServices services = {}) const {
        if (services.capacitySampler == nullptr) services.capacitySampler = &m_sampler;
        if (services.trash == nullptr) services.trash = &m_trash;
        services.clock = [now = m_now] { return now.plusSeconds(2); };
        return CleanupPlanExecutor(m_policy, std::move(services));
    }

    platform::Result<CleanupPlanApplication, CleanupPlanError> apply(const CleanupPlan& plan,
                                                                     const CleanupPlanExecutor& runner) {
        return runner.apply(plan.id, approve(plan), m_store, &m_broker, m_now);
    }

    TempDir m_dir{"sorvi-executor"};
    PlanTime m_now = PlanTime::now();
    CleanupPlanPolicy m_policy{m_dir / "home"};
    CleanupPlanStore m_store{m_dir / "plans"};
    CleanupApprovalBroker m_broker;
    FakeSampler m_sampler;
    FakeTrash m_trash{m_dir / "trash"};
    ScopedLanguage m_english{scan::AppLanguagePreference::English};
};

TEST_F(CleanupPlanExecutorTest, AppliesAPermanentPlanAndReplaysItsReceipt) {
    const auto plan = prepare({allowedItem(m_dir / "root/a.log"), allowedItem(m_dir / "root/cache", DeletionMethod::Permanent,
                                                                                ScanItemKind::Directory, 50)});
    auto applied = apply(plan, executor());
    ASSERT_TRUE(applied.ok()) << applied.error().errorDescription();
    const auto& receipt = applied->receipt;
    EXPECT_FALSE(applied->storeFailure.has_value());
    EXPECT_EQ(receipt.succeededCount(), 2);
    EXPECT_FALSE(receipt.isPartial());
    EXPECT_FALSE(receipt.isReplay);
    EXPECT_EQ(receipt.startedAt, m_now);
    EXPECT_EQ(receipt.finishedAt, m_now.plusSeconds(2));
    EXPECT_EQ(receipt.successfulEstimate, scan::AggregateReclaimable::exact(60));
    ASSERT_EQ(receipt.volumeDeltas.size(), 1U);
    EXPECT_EQ(receipt.volumeDeltas[0].availableBefore, 1000);
    EXPECT_EQ(receipt.volumeDeltas[0].availableAfter, 1100);
    EXPECT_EQ(m_sampler.m_lastPaths, (std::vector<std::string>{m_dir / "root", m_dir / "root"}));
    EXPECT_FALSE(platform::pathExists(m_dir / "root/a.log"));
    EXPECT_FALSE(platform::pathExists(m_dir / "root/cache"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/b.log"));

    auto record = m_store.load(plan.id);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->state, CleanupPlanState::Applied);
    EXPECT_EQ(record->receipt, std::optional(receipt));

    // Applied again: the stored receipt as a replay, without a token, after expiry, writing nothing.
    const std::string stored = sorvi::testing::readFileText(m_dir / "plans/" + plan.id.rawValue() + ".json");
    auto replay = executor().apply(plan.id, std::nullopt, m_store, nullptr, m_now.plusSeconds(100'000));
    ASSERT_TRUE(replay.ok());
    EXPECT_TRUE(replay->receipt.isReplay);
    EXPECT_EQ(replay->receipt, receipt.replayed());
    EXPECT_EQ(sorvi::testing::readFileText(m_dir / "plans/" + plan.id.rawValue() + ".json"), stored);
}

TEST_F(CleanupPlanExecutorTest, FailuresBeforeTheClaimLeaveThePlanPrepared) {
    const auto plan = prepare({allowedItem(m_dir / "root/a.log")}, CleanupDestination::Permanent, 60);
    const auto runner = executor();
    const std::string token = approve(plan);

    EXPECT_EQ(runner.apply(plan.id, token, m_store, &m_broker, plan.expiresAt).error(), CleanupPlanError::expired());
    EXPECT_EQ(runner.apply(plan.id, std::nullopt, m_store, &m_broker, m_now).error(), CleanupPlanError::approvalRequired());
    EXPECT_EQ(runner.apply(plan.id, token, m_store, nullptr, m_now).error(), CleanupPlanError::approvalRequired());
    EXPECT_EQ(runner.apply(plan.id, std::string("forged"), m_store, &m_broker, m_now).error(),
              CleanupPlanError::invalidApproval());
    EXPECT_EQ(runner.apply(CleanupPlanID("no-such-plan"), token, m_store, &m_broker, m_now).error(),
              CleanupPlanError::storage(storemessage::notFound));
    EXPECT_EQ(m_store.load(plan.id)->state, CleanupPlanState::Prepared);
    EXPECT_TRUE(platform::pathExists(m_dir / "root/a.log"));

    // The token that was never spent still applies the plan.
    auto applied = runner.apply(plan.id, token, m_store, &m_broker, m_now);
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(applied->receipt.succeededCount(), 1);
}

TEST_F(CleanupPlanExecutorTest, ASecondApplicationWhileOneRunsIsRefused) {
    const auto plan = prepare({allowedItem(m_dir / "root/a.log")});
    ASSERT_TRUE(m_store.claim(plan.id, m_now).ok());  // another application holds it
    EXPECT_EQ(apply(plan, executor()).error(), CleanupPlanError::alreadyApplying());
    EXPECT_TRUE(platform::pathExists(m_dir / "root/a.log"));
}

TEST_F(CleanupPlanExecutorTest, AnAppliedRecordWithoutItsReceiptIsNeverAppliedAgain) {
    const auto plan = prepare({allowedItem(m_dir / "root/a.log")});
    ASSERT_TRUE(m_store.claim(plan.id, m_now).ok());
    // The record says applied but lost its receipt (written by hand or by an older build).
    const std::string file = m_dir / "plans/" + plan.id.rawValue() + ".json";
    std::string text = sorvi::testing::readFileText(file);
    const std::string applying = R"("state":"applying")";
    text.replace(text.find(applying), applying.size(), R"("state":"applied")");
    m_dir.writeFile("plans/" + plan.id.rawValue() + ".json", text);
    ASSERT_EQ(m_store.load(plan.id)->state, CleanupPlanState::Applied);
    EXPECT_EQ(apply(plan, executor()).error(), CleanupPlanError::storage(storemessage::notApplying));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/a.log"));
}

TEST_F(CleanupPlanExecutorTest, PreflightStopsAChangedOrMissingPlanBeforeAnyRemoval) {
    const auto changed = prepare({allowedItem(m_dir / "root/a.log"), allowedItem(m_dir / "root/b.log")});
    ASSERT_EQ(::rename((m_dir / "root/b.log").c_str(), (m_dir / "root/b.old").c_str()), 0);
    m_dir.writeFile("root/b.log", "bb");  // same name and size, another file
    const std::string message = "A cleanup item changed after the plan was prepared. Prepare a new plan.";
    EXPECT_EQ(apply(changed, executor()).error(), CleanupPlanError::identityConflict(m_dir / "root/b.log"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/a.log"));
    auto record = m_store.load(changed.id);
    EXPECT_EQ(record->state, CleanupPlanState::Rejected);
    EXPECT_EQ(record->rejectionReason, std::optional<std::string>(message));
    EXPECT_EQ(apply(changed, executor()).error(), CleanupPlanError::rejected(message));

    const auto missing = prepare({allowedItem(m_dir / "root/a.log")});
    ASSERT_EQ(::unlink((m_dir / "root/a.log").c_str()), 0);
    EXPECT_EQ(apply(missing, executor()).error(), CleanupPlanError::missingIdentity(m_dir / "root/a.log"));
    EXPECT_EQ(m_store.load(missing.id)->state, CleanupPlanState::Rejected);

    // A planned folder swapped for a link to a place outside the root.
    const auto swapped = prepare({allowedItem(m_dir / "root/cache", DeletionMethod::Permanent, ScanItemKind::Directory)});
    ASSERT_EQ(::rename((m_dir / "root/cache").c_str(), (m_dir / "root/cache.old").c_str()), 0);
    m_dir.makeSymlink(m_dir / "outside", "root/cache");
    EXPECT_FALSE(apply(swapped, executor()).ok());
    EXPECT_TRUE(platform::pathExists(m_dir / "outside/canary"));
    EXPECT_EQ(m_store.load(swapped.id)->state, CleanupPlanState::Rejected);
}

// A plan of thousands of items has them checked by several threads beside the claim: the answer
// is still the first failing item in plan order, counted only after a claim that succeeded, and
// nothing is removed; a plan with no failure is removed whole.
TEST_F(CleanupPlanExecutorTest, ALargePlanIsCheckedWholeBeforeAnyRemoval) {
    constexpr std::size_t kFiles = 5000;
    std::vector<scan::ScanItem> items;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string name = "root/m" + std::to_string(i / 100) + "/f" + std::to_string(i);
        m_dir.writeFile(name, "x");
        items.push_back(allowedItem(m_dir / name));
    }
    const auto claimedElsewhere = prepare(items);
    const auto failing = prepare(items);
    const auto& planned = failing.items;
    ASSERT_EQ(planned.size(), kFiles);
    // Failures in both runs of the items the checking threads share out, changed and missing.
    const std::set<std::size_t> broken{1300, 2600, 4700};
    ASSERT_EQ(::unlink(planned[4700].path.c_str()), 0);
    ASSERT_EQ(::unlink(planned[2600].path.c_str()), 0);
    sorvi::testing::writeFileAt(planned[2600].path, "another file under the same name");
    ASSERT_EQ(::unlink(planned[1300].path.c_str()), 0);

    // Already being applied: the claim's answer, whatever the items look like.
    ASSERT_TRUE(m_store.claim(claimedElsewhere.id, m_now).ok());
    EXPECT_EQ(apply(claimedElsewhere, executor()).error(), CleanupPlanError::alreadyApplying());

    EXPECT_EQ(apply(failing, executor()).error(), CleanupPlanError::missingIdentity(planned[1300].path));
    for (std::size_t i = 0; i < kFiles; ++i) {
        if (broken.count(i) == 0) {
            ASSERT_TRUE(platform::pathExists(planned[i].path)) << planned[i].path;
        }
    }
    auto record = m_store.load(failing.id);
    EXPECT_EQ(record->state, CleanupPlanState::Rejected);
    EXPECT_EQ(record->rejectionReason,
              std::optional<std::string>(CleanupPlanError::missingIdentity(planned[1300].path).errorDescription()));

    // The items still in place, the changed one with its new identity: removed whole.
    std::vector<scan::ScanItem> present;
    for (std::size_t i = 0; i < kFiles; ++i) {
        if (i != 1300 && i != 4700) present.push_back(allowedItem(planned[i].path));
    }
    const auto whole = prepare(present);
    auto applied = apply(whole, executor());
    ASSERT_TRUE(applied.ok()) << applied.error().errorDescription();
    EXPECT_EQ(applied->receipt.succeededCount(), static_cast<std::int64_t>(kFiles - 2));
    for (const auto& item : whole.items) EXPECT_FALSE(platform::pathExists(item.path)) << item.path;
}

// Asked right before each item goes; swaps one folder for a link to a folder set aside when a
// chosen item comes. Safe from any thread, as the executor may ask from several.
class SwappingProtection final : public CleanupProtectionCheck {
public:
    SwappingProtection(std::string trigger, std::string folder, std::string aside)
        : m_trigger(std::move(trigger)), m_folder(std::move(folder)), m_aside(std::move(aside)) {}
    bool isUnreadable() const override { return false; }
    bool blocksRemoval(std::string_view path, CleanupPlanScope, const AllowedRootIndex&, RemovedObject) const override {
        if (path == m_trigger && !m_swapped.exchange(true)) {
            EXPECT_EQ(::rename(m_folder.c_str(), m_aside.c_str()), 0);
            EXPECT_EQ(::symlink(m_aside.c_str(), m_folder.c_str()), 0);
        }
        return false;
    }

private:
    std::string m_trigger, m_folder, m_aside;
    mutable std::atomic<bool> m_swapped{false};
};

// Items in many folders below the root go by several threads at once; a folder swapped for a
// link midway is still never followed: its items from then on fail as the full checks tell,
// and stay where the link points; every other item goes, and receipts keep plan order.
TEST_F(CleanupPlanExecutorTest, ManyFoldersGoAtOnceAndAFolderSwappedMidwayIsNeverFollowed) {
    constexpr std::size_t kGroups = 24, kPerGroup = 100;
    std::vector<scan::ScanItem> items;
    for (std::size_t g = 0; g < kGroups; ++g) {
        for (std::size_t i = 0; i < kPerGroup; ++i) {
            const std::string name = "root/g" + std::to_string(g) + "/sub/f" + std::to_string(1000 + i);
            m_dir.writeFile(name, "x");
            items.push_back(allowedItem(m_dir / name));
        }
    }
    const auto plan = prepare(items);
    const std::string folder = m_dir / "root/g5/sub";
    const std::string aside = m_dir / "outside/g5-sub";
    const SwappingProtection swapping(folder + "/f1010", folder, aside);
    CleanupPlanExecutorServices services;
    services.protection = &swapping;
    auto applied = apply(plan, executor(services));
    ASSERT_TRUE(applied.ok()) << applied.error().errorDescription();
    const auto& receipts = applied->receipt.itemReceipts;
    ASSERT_EQ(receipts.size(), plan.items.size());
    std::size_t failed = 0;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const PlannedCleanupItem& item = plan.items[i];
        EXPECT_EQ(receipts[i].itemID, item.id);
        const bool cutOff = item.path.starts_with(folder + "/") && item.path >= folder + "/f1010";
        if (!cutOff) {
            EXPECT_EQ(receipts[i].result, CleanupItemResult::Succeeded) << item.path;
            EXPECT_FALSE(platform::pathExists(item.path)) << item.path;
            continue;
        }
        ++failed;
        EXPECT_EQ(receipts[i].result, CleanupItemResult::Failed) << item.path;
        auto full = executor().locateAndCheck(item, plan);
        ASSERT_FALSE(full.ok());
        EXPECT_EQ(receipts[i].reason, std::optional<std::string>(full.error().receiptReason()));
        EXPECT_TRUE(platform::pathExists(aside + "/" + platform::lastComponent(item.path))) << item.path;
    }
    EXPECT_EQ(failed, kPerGroup - 10);
}

TEST_F(CleanupPlanExecutorTest, AnItemThatChangesAfterThePreflightFailsAloneAndOthersGo) {
    m_dir.writeFile("root/c.log", "c");
    const auto plan = prepare({allowedItem(m_dir / "root/a.log"), allowedItem(m_dir / "root/b.log"),
                               allowedItem(m_dir / "root/c.log")});
    const HookedRemoval removal([&](std::string_view path) {
        if (path == m_dir / "root/a.log") m_dir.writeFile("root/b.log", "grown since the plan");
    });
    CleanupPlanExecutorServices services;
    services.permanent = &removal;
    auto applied = apply(plan, executor(services));
    ASSERT_TRUE(applied.ok());
    const auto& items = applied->receipt.itemReceipts;
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].result, CleanupItemResult::Succeeded);
    EXPECT_EQ(items[1].result, CleanupItemResult::Failed);
    EXPECT_EQ(items[1].reason,
              std::optional<std::string>("The item changed after the cleanup was prepared. Scan again."));
    EXPECT_EQ(items[2].result, CleanupItemResult::Succeeded);
    EXPECT_TRUE(platform::pathExists(m_dir / "root/b.log"));
    EXPECT_EQ(applied->receipt.successfulEstimate, scan::AggregateReclaimable::exact(20));
}

// `plan` changed by `change`, filed as a plan of its own under a new identifier and sealed again,
// as a plan recorded for other objects would have been.
CleanupPlan resealedAs(CleanupPlan plan, const std::function<void(CleanupPlan&)>& change, const CleanupPlanStore& store) {
    change(plan);
    plan.id = CleanupPlanID(platform::makeUuid(platform::UuidLetters::Lower));
    plan.digest = CleanupPlanDigest::compute(plan).value();
    EXPECT_TRUE(store.insert(plan).ok());
    return plan;
}

// The device and inode of what lies at `path` now.
scan::FileIdentity identityAt(const std::string& path) {
    const auto stamp = platform::SafeFs::statPath(path).value();
    return {stamp.device, stamp.inode};
}

// Right before its removal each planned object must still be the one the plan recorded, also
// when another object got its inode number (as a file system hands a freed one out again at
// once) and was given the old one's time: a link leading elsewhere through a target just as
// long, a folder born anew.
TEST_F(CleanupPlanExecutorTest, AnObjectReplacedUnderItsInodeNumberIsRefused) {
    const std::string link = m_dir / "root/Tool.AppImage";
    const std::string folder = m_dir / "root/cache";
    m_dir.makeSymlink("/opt/a/Tool.AppImage", "root/Tool.AppImage");
    const CleanupPlan linkPlan = planOfLink(link);
    ASSERT_TRUE(linkPlan.items[0].identity.linkTargetDigest.has_value());
    const auto folderPlan = prepare({allowedItem(folder, DeletionMethod::Permanent, ScanItemKind::Directory)});

    // The link gives way to one that leads elsewhere, the folder to a folder of the user's files.
    const struct timespec linkTimes[2] = {{0, UTIME_OMIT},
                                          {linkPlan.items[0].identity.modifiedAtNanoseconds / 1'000'000'000,
                                           linkPlan.items[0].identity.modifiedAtNanoseconds % 1'000'000'000}};
    ASSERT_EQ(::unlink(link.c_str()), 0);
    m_dir.makeSymlink("/opt/b/Tool.AppImage", "root/Tool.AppImage");
    ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
    const auto reusedLink = resealedAs(
        linkPlan, [&](CleanupPlan& p) { p.items[0].identity.fileIdentity = identityAt(link); }, m_store);
    const auto linkRefused = apply(reusedLink, executor());
    ASSERT_FALSE(linkRefused.ok());
    EXPECT_EQ(linkRefused.error(), CleanupPlanError::identityConflict(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), "/opt/b/Tool.AppImage");

    ASSERT_TRUE(std::filesystem::remove_all(folder) > 0);
    m_dir.writeFile("root/cache/thesis.odt", "mine");
    const struct timespec folderTimes[2] = {{0, UTIME_OMIT},
                                            {folderPlan.items[0].identity.modifiedAtNanoseconds / 1'000'000'000,
                                             folderPlan.items[0].identity.modifiedAtNanoseconds % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), folderTimes, 0), 0);
    const auto reusedFolder = resealedAs(
        folderPlan, [&](CleanupPlan& p) { p.items[0].identity.fileIdentity = identityAt(folder); }, m_store);
    if (folderPlan.items[0].identity.bornAtNanoseconds) {  // only a birth time tells two folders apart
        const auto folderRefused = apply(reusedFolder, executor());
        ASSERT_FALSE(folderRefused.ok());
        EXPECT_EQ(folderRefused.error(), CleanupPlanError::identityConflict(folder));
        EXPECT_TRUE(platform::pathExists(m_dir / "root/cache/thesis.odt"));
    }
}

// A btrfs subvolume lies on its parent's mount with a device number and a file-system id of its
// own. On the older mount id (kernels before 6.8), a cache folder that is a subvolume, scanned by
// its path and unchanged since, is planned and moved to the Trash as a plain cache folder beside
// it is. (Deleting it for good stays refused, as for any folder on another device than its
// parent's: a removal never crosses a device.)
TEST_F(CleanupPlanExecutorTest, OnTheOlderMountIdAnUnchangedBtrfsSubvolumeGoesAsAPlainFolderDoes) {
    const std::string root = m_dir / "root";
    m_dir.makeDir("images");
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a btrfs image");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        const sorvi::testing::BtrfsImage btrfs(m_dir / "images/btrfs.img", root);
        if (!btrfs.unavailable().empty()) return "SKIP:" + btrfs.unavailable();
        if (std::string made = btrfs.makeSubvolume(root + "/subvolume-cache"); !made.empty()) return made;
        if (::mkdir((root + "/plain-cache").c_str(), 0755) != 0 || ::mkdir((root + "/.trash").c_str(), 0700) != 0) {
            return "cannot make the folders";
        }
        for (const std::string file : {"/plain-cache/entry", "/subvolume-cache/entry"}) {
            const int fd = ::open((root + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, "data", 4) != 4 || ::close(fd) != 0) return "cannot make " + file;
        }
        platform::askOlderMountIdOnly(true);
        std::vector<scan::ScanItem> scanned;
        for (const std::string folder : {"/plain-cache", "/subvolume-cache"}) {
            auto item = scan::ScanItemInspector::inspect(
                root + folder, std::nullopt, scan::ScanItemSource::smartCleanup(), ScanItemKind::Directory,
                scan::DeletionDisposition::allowed(DeletionMethod::MoveToTrash, scan::DeletionRationale::RegenerableData),
                scan::DeletionRisk::Safe);
            if (!item) return "cannot scan " + folder;
            scanned.push_back(std::move(item).value());
        }
        CleanupPlanRequest request;
        request.items = std::move(scanned);
        request.caller = "test";
        request.sessionID = "s";
        request.allowedRoots = {root};
        request.destination = CleanupDestination::Trash;
        request.expiresAfter = 900;
        request.now = m_now;
        auto plan = CleanupPlanFactory::prepare(request, m_policy);
        if (!plan) return "the plan was refused: " + plan.error().errorDescription();
        if (!m_store.insert(plan.value()).ok()) return "cannot store the plan";
        // A Trash on the same disk, as a disk's own Trash folder is.
        const FakeTrash trashOnTheDisk(root + "/.trash");
        CleanupPlanExecutorServices services;
        services.trash = &trashOnTheDisk;
        auto applied = apply(plan.value(), executor(std::move(services)));
        if (!applied) return "the plan was not applied: " + applied.error().errorDescription();
        std::string failures;
        for (const CleanupPlanItemReceipt& item : applied->receipt.itemReceipts) {
            if (item.result != CleanupItemResult::Succeeded) failures += "an item did not go: " + item.reason.value_or("") + "; ";
        }
        for (const std::string folder : {"/plain-cache", "/subvolume-cache"}) {
            if (platform::pathExists(root + folder)) failures += folder + " is still there; ";
        }
        if (sorvi::testing::sortedNames(root + "/.trash") != std::vector<std::string>{"0-plain-cache", "1-subvolume-cache"}) {
            failures += "the Trash does not hold both folders; ";
        }
        platform::askOlderMountIdOnly(false);
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

// On the unique mount id (kernels 6.8 on), a btrfs subvolume rolled back between the scan and the
// removal (deleted, and a snapshot of it put at its path) shows the same mount, device number,
// inode numbers, sizes and times: only its file system's id is new. The file and folder found
// in it are not the ones the person approved; the plan is refused and both stay.
TEST_F(CleanupPlanExecutorTest, ABtrfsSubvolumeRolledBackSinceItsPlanIsRefused) {
    const std::string root = m_dir / "root";
    m_dir.makeDir("images");
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a btrfs image");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        const sorvi::testing::BtrfsImage btrfs(m_dir / "images/btrfs.img", root);
        if (!btrfs.unavailable().empty()) return "SKIP:" + btrfs.unavailable();
        if (std::string made = btrfs.makeSubvolume(root + "/subvolume"); !made.empty()) return made;
        if (::mkdir((root + "/subvolume/folder").c_str(), 0755) != 0) return "cannot make the folder";
        for (const std::string file : {"/subvolume/file", "/subvolume/folder/entry"}) {
            const int fd = ::open((root + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, "data", 4) != 4 || ::close(fd) != 0) return "cannot make " + file;
        }
        CleanupPlanRequest request;
        request.items = {allowedItem(root + "/subvolume/file"),
                         allowedItem(root + "/subvolume/folder", DeletionMethod::Permanent, ScanItemKind::Directory)};
        request.caller = "test";
        request.sessionID = "s";
        request.allowedRoots = {root};
        request.destination = CleanupDestination::Permanent;
        request.expiresAfter = 900;
        request.now = m_now;
        auto plan = CleanupPlanFactory::prepare(request, m_policy);
        if (!plan) return "the plan was refused: " + plan.error().errorDescription();
        if (!m_store.insert(plan.value()).ok()) return "cannot store the plan";
        if (std::string rolled = btrfs.rollBack(root + "/subvolume"); !rolled.empty()) return rolled;
        auto applied = apply(plan.value(), executor());
        std::string failures;
        if (applied) {
            failures += "the plan was applied; ";
        } else if (applied.error() != CleanupPlanError::identityConflict(root + "/subvolume/file") &&
                   applied.error() != CleanupPlanError::identityConflict(root + "/subvolume/folder")) {
            failures += "refused for another cause: " + applied.error().errorDescription() + "; ";
        }
        for (const std::string kept : {"/subvolume/file", "/subvolume/folder/entry"}) {
            if (!platform::pathExists(root + kept)) failures += kept + " is gone; ";
        }
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

// The person approved a folder as it was when the plan was made: a folder that got or lost an
// entry since is no longer what was approved. Before any removal it stops the whole plan, which
// is rejected with nothing touched; after the plan's first look (between the removals of two
// items) it fails alone. Whatever was added stays where it was, on both destinations.
TEST_F(CleanupPlanExecutorTest, AFolderThatChangedSinceItsPlanIsNeverRemoved) {
    const std::string message = "A cleanup item changed after the plan was prepared. Prepare a new plan.";
    const auto folderItem = [&](const std::string& relative, DeletionMethod method = DeletionMethod::Permanent) {
        return allowedItem(m_dir / relative, method, ScanItemKind::Directory);
    };
    struct Case {
        const char* name;
        CleanupDestination destination;
        std::function<void()> change;  // made after the plan
        const char* kept;              // what must still be there
    };
    const Case cases[] = {
        {"a file added, removed for good", CleanupDestination::Permanent,
         [&] { m_dir.writeFile("root/cache/thesis.odt", "mine"); }, "root/cache/thesis.odt"},
        {"a file added, moved to the Trash", CleanupDestination::Trash,
         [&] { m_dir.writeFile("root/cache/thesis.odt", "mine"); }, "root/cache/thesis.odt"},
        {"a folder added", CleanupDestination::Permanent, [&] { m_dir.makeDir("root/cache/photos"); }, "root/cache/x/y"},
        {"an entry taken away", CleanupDestination::Permanent,
         [&] { ASSERT_EQ(::rename((m_dir / "root/cache/x").c_str(), (m_dir / "root/x.kept").c_str()), 0); },
         "root/x.kept/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir / "root/cache");
        std::filesystem::remove_all(m_dir / "root/x.kept");
        m_dir.writeFile("root/cache/x/y", "yyy");
        m_dir.writeFile("root/a.log", "aaaa");
        const DeletionMethod method =
            c.destination == CleanupDestination::Trash ? DeletionMethod::MoveToTrash : DeletionMethod::Permanent;
        const auto plan = prepare({allowedItem(m_dir / "root/a.log", method), folderItem("root/cache", method)}, c.destination);
        c.change();
        const auto refused = apply(plan, executor());
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), CleanupPlanError::identityConflict(m_dir / "root/cache"));
        EXPECT_EQ(m_store.load(plan.id)->state, CleanupPlanState::Rejected);
        EXPECT_EQ(m_store.load(plan.id)->rejectionReason, std::optional<std::string>(message));
        EXPECT_TRUE(platform::pathExists(m_dir / "root/a.log"));
        EXPECT_TRUE(platform::pathExists(m_dir / c.kept));
    }

    // A plan large enough to be looked at by several threads stops on its changed folder too.
    std::vector<scan::ScanItem> many;
    for (int i = 0; i < static_cast<int>(CleanupItemRuns::minItems) + 10; ++i) {
        const std::string name = "root/many/p" + std::to_string(i);
        m_dir.writeFile(name + "/node_modules/x.js", "x");
        many.push_back(folderItem(name + "/node_modules"));
    }
    const auto large = prepare(std::move(many));
    m_dir.writeFile("root/many/p700/node_modules/added.js", "after the plan");
    const auto largeRefused = apply(large, executor());
    ASSERT_FALSE(largeRefused.ok());
    EXPECT_EQ(largeRefused.error(), CleanupPlanError::identityConflict(m_dir / "root/many/p700/node_modules"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/many/p0/node_modules/x.js"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/many/p700/node_modules/added.js"));

    // Changed between the plan's first look and its own removal: that folder fails alone.
    m_dir.writeFile("root/one/cache.bin", "1");
    m_dir.writeFile("root/two/cache.bin", "2");
    const auto plan = prepare({folderItem("root/one"), folderItem("root/two")});
    const HookedRemoval removal([&](std::string_view path) {
        if (path == m_dir / "root/one") m_dir.writeFile("root/two/notes.txt", "written meanwhile");
    });
    CleanupPlanExecutorServices services;
    services.permanent = &removal;
    auto applied = apply(plan, executor(services));
    ASSERT_TRUE(applied.ok()) << applied.error().errorDescription();
    const auto& items = applied->receipt.itemReceipts;
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].result, CleanupItemResult::Succeeded);
    EXPECT_EQ(items[1].result, CleanupItemResult::Failed);
    // The receipt gives the page's advice; the plan's record keeps the plan's own message.
    EXPECT_EQ(items[1].reason, std::optional<std::string>("The item changed after the cleanup was prepared. Scan again."));
    EXPECT_FALSE(platform::pathExists(m_dir / "root/one"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/two/notes.txt"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/two/cache.bin"));
}

// A plan stored by an older version (before birth times and link targets were recorded, or
// before the chosen items inside its folders were sealed with them) still loads, but it says
// nothing of what its folders hold: it is refused as expired, and nothing of it goes.
TEST_F(CleanupPlanExecutorTest, APlanStoredByAnOlderVersionLoadsButIsRefusedAsExpired) {
    for (const char* version : {"1.1", "1.2"}) {
        SCOPED_TRACE(version);
        const auto asStoredBefore = [&](CleanupPlan& p) {
            p.schemaVersion = version;
            for (auto& item : p.items) {
                item.identity.bornAtNanoseconds.reset();
                item.identity.linkTargetDigest.reset();
            }
        };
        m_dir.writeFile("root/a.log", "log");
        const auto old = resealedAs(prepare({allowedItem(m_dir / "root/a.log")}), asStoredBefore, m_store);
        ASSERT_TRUE(m_store.load(old.id).ok());
        const auto refused = apply(old, executor());
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), CleanupPlanError::expired());
        EXPECT_TRUE(platform::pathExists(m_dir / "root/a.log"));
    }
}

TEST_F(CleanupPlanExecutorTest, TheProtectionListSkipsItems) {
    struct Case {
        bool unreadable;
        std::string blocked;
        std::vector<CleanupItemResult> results;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {true, "", {CleanupItemResult::Skipped, CleanupItemResult::Skipped}, "protection list unreadable"},
        {false, m_dir / "root/b.log", {CleanupItemResult::Succeeded, CleanupItemResult::Skipped}, "protected by whitelist"},
    };
    for (const Case& c : cases) {
        m_dir.writeFile("root/a.log", "aaaa");
        m_dir.writeFile("root/b.log", "bb");
        const auto plan = prepare({allowedItem(m_dir / "root/a.log"), allowedItem(m_dir / "root/b.log")});
        const FakeProtection protection(c.unreadable, c.blocked);
        CleanupPlanExecutorServices services;
        services.protection = &protection;
        auto applied = apply(plan, executor(services));
        ASSERT_TRUE(applied.ok());
        ASSERT_EQ(applied->receipt.itemReceipts.size(), 2U);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(applied->receipt.itemReceipts[i].result, c.results[i]);
        EXPECT_EQ(applied->receipt.itemReceipts[1].reason, c.reason);
        EXPECT_TRUE(platform::pathExists(m_dir / "root/b.log"));
    }
}

// Progress after every item, and a stop asked for midway (the application quits): the items
// begun are removed, the others stay and come back skipped, and the plan completes with that
// receipt; in order and across the threads of a large permanent plan alike.
TEST_F(CleanupPlanExecutorTest, ItemsAreCountedAsTheyGoAndAStopLeavesTheRestSkipped) {
    for (const CleanupDestination destination : {CleanupDestination::Trash, CleanupDestination::Permanent}) {
        SCOPED_TRACE(destination == CleanupDestination::Trash ? "trash" : "permanent");
        const std::string folder = destination == CleanupDestination::Trash ? "root/t" : "root/p";
        constexpr std::size_t kItems = 1200, kBeforeStop = 300;  // over CleanupItemRuns::minItems
        std::vector<scan::ScanItem> items;
        for (std::size_t i = 0; i < kItems; ++i) {
            const std::string name = folder + std::to_string(i % 8) + "/f" + std::to_string(1000 + i);
            m_dir.writeFile(name, "x");
            items.push_back(allowedItem(m_dir / name, destination == CleanupDestination::Trash ? DeletionMethod::MoveToTrash
                                                                                                 : DeletionMethod::Permanent));
        }
        const auto plan = prepare(items, destination);
        std::mutex lock;
        std::vector<std::size_t> counts;
        std::atomic<std::size_t> asked{0};
        CleanupPlanExecutorServices services;
        services.itemDone = [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, kItems);
            const std::lock_guard guard(lock);
            counts.push_back(done);
        };
        services.stopRequested = [&] { return ++asked > kBeforeStop; };
        auto applied = apply(plan, executor(services));
        ASSERT_TRUE(applied.ok()) << applied.error().errorDescription();
        std::sort(counts.begin(), counts.end());
        std::vector<std::size_t> expected(kItems);
        std::iota(expected.begin(), expected.end(), std::size_t{1});
        EXPECT_EQ(counts, expected);
        const auto& receipt = applied->receipt;
        EXPECT_EQ(receipt.succeededCount(), static_cast<std::int64_t>(kBeforeStop));
        std::size_t skipped = 0;
        for (std::size_t i = 0; i < kItems; ++i) {
            if (receipt.itemReceipts[i].result == CleanupItemResult::Succeeded) {
                EXPECT_FALSE(platform::pathExists(plan.items[i].path)) << plan.items[i].path;
                continue;
            }
            ++skipped;
            EXPECT_EQ(receipt.itemReceipts[i].result, CleanupItemResult::Skipped);
            EXPECT_EQ(receipt.itemReceipts[i].reason, std::optional<std::string>("the removal stopped before this item"));
            EXPECT_TRUE(platform::pathExists(plan.items[i].path)) << plan.items[i].path;
        }
        EXPECT_EQ(skipped, kItems - kBeforeStop);
        auto record = m_store.load(plan.id);
        ASSERT_TRUE(record.ok());
        EXPECT_EQ(record->state, CleanupPlanState::Applied);
    }
}

// One item on a share that stopped answering among local ones: the local ones go within the
// bound, the one on the share stays, told "the disk did not answer" in both languages, and is
// still there once the share answers again; a stop asked for while an item waits for the share
// is answered at once, long before the bound.
TEST_F(CleanupPlanExecutorTest, AnItemOnAStoppedShareStaysAndHoldsUpNoOther) {
    m_dir.makeDir("source");
    m_dir.makeDir("root/share");
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a FUSE share");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        sorvi::testing::StoppableShare share(m_dir / "source", m_dir / "root/share");
        if (!share.unavailable().empty()) return "SKIP:" + share.unavailable();
        m_dir.writeFile("root/share/s.log", "ss");
        m_dir.writeFile("root/share/t.log", "tt");
        for (const DeletionMethod method : {DeletionMethod::Permanent, DeletionMethod::MoveToTrash}) {
            const std::string name = method == DeletionMethod::Permanent ? "p" : "t";
            m_dir.writeFile("root/" + name + "1.log", "1");
            m_dir.writeFile("root/" + name + "2.log", "2");
        }
        std::string failures;
        // Each plan sealed while the share answers; the share stops before it is applied.
        const auto plan = [&](const std::string& name, const std::string& onShare, DeletionMethod method) {
            return prepare({allowedItem(m_dir / ("root/" + name + "1.log"), method),
                            allowedItem(m_dir / ("root/share/" + onShare), method),
                            allowedItem(m_dir / ("root/" + name + "2.log"), method)},
                           method == DeletionMethod::Permanent ? CleanupDestination::Permanent : CleanupDestination::Trash);
        };
        const CleanupPlan permanent = plan("p", "s.log", DeletionMethod::Permanent);
        const CleanupPlan trash = plan("t", "t.log", DeletionMethod::MoveToTrash);
        share.stop();
        for (const CleanupPlan* one : {&permanent, &trash}) {
            CleanupPlanExecutorServices services;
            services.placeAnswerDeadline = std::chrono::milliseconds(300);
            const CleanupPlanExecutor runner = executor(services);
            auto applying = std::async(std::launch::async, [&] { return apply(*one, runner); });
            if (applying.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                share.resume();  // lets the waiting call end, so that the wait below ends too
                (void)applying.wait_for(std::chrono::seconds(20));
                return failures + "the plan waited on the stopped share";
            }
            auto applied = applying.get();
            if (!applied.ok()) return failures + "refused: " + applied.error().errorDescription();
            const auto& receipts = applied->receipt.itemReceipts;
            if (receipts.size() != 3) return failures + "not three receipts";
            for (std::size_t index = 0; index < receipts.size(); ++index) {
                const std::string& path = one->items[index].path;
                if (!platform::isWithin(path, m_dir / "root/share")) {
                    if (receipts[index].result != CleanupItemResult::Succeeded || platform::pathExists(path)) {
                        failures += "a local item did not go: " + path + "; ";
                    }
                    continue;
                }
                const std::string reason = receipts[index].reason.value_or("");
                if (receipts[index].result != CleanupItemResult::Skipped || reason != "the disk did not answer") {
                    failures += "the item on the share is told \"" + reason + "\"; ";
                }
                const std::string chinese = scan::SystemMessageText::in(reason, scan::AppResolvedLanguage::Chinese);
                if (chinese != "磁盘没有响应") failures += "its cause in Chinese is \"" + chinese + "\"; ";
            }
        }

        // A stop asked for while the item on the share waits ends the wait at once.
        m_dir.writeFile("root/p3.log", "3");
        share.resume();
        m_dir.writeFile("root/share/u.log", "uu");
        const CleanupPlan stopped = prepare({allowedItem(m_dir / "root/share/u.log"), allowedItem(m_dir / "root/p3.log")});
        share.stop();
        std::atomic<bool> stop{false};
        CleanupPlanExecutorServices services;
        services.placeAnswerDeadline = std::chrono::minutes(10);
        services.stopRequested = [&stop] { return stop.load(); };
        const CleanupPlanExecutor runner = executor(services);
        auto applying = std::async(std::launch::async, [&] { return apply(stopped, runner); });
        if (share.waitingRequests() >= 0 && !sorvi::testing::waitUntil([&] { return share.waitingRequests() > 0; })) {
            failures += "the plan never asked the share; ";
        }
        stop = true;
        if (applying.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            share.resume();
            (void)applying.wait_for(std::chrono::seconds(20));
            return failures + "a stop was not answered while an item waited on the share";
        }
        auto applied = applying.get();
        if (!applied.ok()) return failures + "the stopped plan was refused: " + applied.error().errorDescription();
        const auto& receipts = applied->receipt.itemReceipts;
        for (std::size_t index = 0; index < receipts.size(); ++index) {
            if (receipts[index].result != CleanupItemResult::Skipped ||
                receipts[index].reason != CleanupPlanExecutor::stoppedReason()) {
                failures += stopped.items[index].path + " is not told stopped; ";
            }
        }
        share.resume();
        for (const std::string name : {"s.log", "t.log", "u.log"}) {
            if (!platform::pathExists(m_dir / ("root/share/" + name))) failures += "the share's " + name + " is gone; ";
        }
        if (!platform::pathExists(m_dir / "root/p3.log")) failures += "the item after the stop is gone; ";
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

TEST_F(CleanupPlanExecutorTest, TrashPlansMoveThroughTheTrashDestination) {
    const auto plan = prepare({allowedItem(m_dir / "root/a.log", DeletionMethod::MoveToTrash),
                               allowedItem(m_dir / "root/cache", DeletionMethod::MoveToTrash, ScanItemKind::Directory)},
                              CleanupDestination::Trash);
    auto applied = apply(plan, executor());
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(applied->receipt.succeededCount(), 2);
    EXPECT_EQ(applied->receipt.destination, CleanupDestination::Trash);
    EXPECT_FALSE(platform::pathExists(m_dir / "root/a.log"));
    EXPECT_TRUE(platform::pathExists(m_dir / "trash/0-a.log"));
    EXPECT_TRUE(platform::pathExists(m_dir / "trash/1-cache/x/y"));

    m_dir.writeFile("root/a.log", "again");
    const auto failing = prepare({allowedItem(m_dir / "root/a.log", DeletionMethod::MoveToTrash)}, CleanupDestination::Trash);
    FakeTrash refusing(m_dir / "trash");
    refusing.m_failure = "Sorvi doesn't have permission to move this item to the Trash.";
    CleanupPlanExecutorServices services;
    services.trash = &refusing;
    m_sampler.m_fail = true;
    auto failed = apply(failing, executor(services));
    ASSERT_TRUE(failed.ok());
    EXPECT_EQ(failed->receipt.itemReceipts[0].result, CleanupItemResult::Failed);
    EXPECT_EQ(failed->receipt.itemReceipts[0].reason, std::optional<std::string>(refusing.m_failure));
    EXPECT_TRUE(failed->receipt.volumeDeltas.empty());
    EXPECT_TRUE(failed->receipt.isPartial());
}

// An item on a disk that has no Trash for this user (the disk's top folder is root's, so no
// .Trash-<uid> can be made there) stays, and its receipt says so with the system's cause, in
// both languages, on every road: not "Permission denied" as if the item were at fault.
TEST_F(CleanupPlanExecutorTest, AnItemOnADiskWithoutATrashForTheUserIsToldSo) {
    const auto plan = prepare({allowedItem(m_dir / "root/a.log", DeletionMethod::MoveToTrash)}, CleanupDestination::Trash);
    FakeTrash noTrash(m_dir / "trash");
    const platform::Error error{EACCES, std::string(platform::kNoVolumeTrashOperation), "/media/disk/.Trash-1000", {}};
    noTrash.m_error = error;
    CleanupPlanExecutorServices services;
    services.trash = &noTrash;
    auto applied = apply(plan, executor(services));
    ASSERT_TRUE(applied.ok());
    const std::string told = "this disk has no Trash for you, so the item stayed where it was: "
                             "create trash folder /media/disk/.Trash-1000: Permission denied";
    EXPECT_EQ(applied->receipt.itemReceipts[0].result, CleanupItemResult::Failed);
    EXPECT_EQ(applied->receipt.itemReceipts[0].reason, std::optional<std::string>(told));
    EXPECT_EQ(scan::SystemMessageText::in(told, scan::AppResolvedLanguage::Chinese),
              "这个磁盘上没有你可用的回收站，项目留在了原处：创建回收站文件夹 /media/disk/.Trash-1000：没有权限");
    EXPECT_EQ(sorvi::testing::readFileText(m_dir / "root/a.log"), "aaaa");
    // The Trash mover's road tells it alike.
    EXPECT_EQ(userFacingReason(RemovalError::fromPlatform(error), scan::AppResolvedLanguage::English), told);
}

// A plan with one allowed root per project, many more roots than the process may hold open,
// is prepared and applied whole, to the Trash and permanently: the checks keep no handle per
// root. Run in a child process, whose descriptor limit is lowered.
TEST_F(CleanupPlanExecutorTest, APlanWithMoreRootsThanOpenDescriptorsGoesWhole) {
    constexpr int kProjects = 300;
    for (const CleanupDestination destination : {CleanupDestination::Trash, CleanupDestination::Permanent}) {
        const bool toTrash = destination == CleanupDestination::Trash;
        SCOPED_TRACE(toTrash ? "trash" : "permanent");
        const std::string folder = toTrash ? "projects-t" : "projects-p";
        CleanupPlanRequest request;
        for (int i = 0; i < kProjects; ++i) {
            const std::string project = folder + "/p-" + std::to_string(i);
            m_dir.writeFile(project + "/node_modules/m/index.js", "x");
            m_dir.writeFile(project + "/package.json", "{}");
            request.items.push_back(allowedItem(m_dir / (project + "/node_modules"),
                                                toTrash ? DeletionMethod::MoveToTrash : DeletionMethod::Permanent,
                                                ScanItemKind::Directory));
            request.allowedRoots.push_back(m_dir / project);
        }
        request.caller = "test";
        request.sessionID = "s";
        request.destination = destination;
        request.expiresAfter = 900;
        request.now = m_now;

        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            const auto answer = [&](const std::string& text) {
                (void)!::write(pipeFds[1], text.data(), text.size());
                ::_exit(0);
            };
            const struct rlimit low {128, 128};
            if (::setrlimit(RLIMIT_NOFILE, &low) != 0) answer("SKIP");
            try {
                auto plan = CleanupPlanFactory::prepare(request, m_policy);
                if (!plan) answer("prepare: " + plan.error().errorDescription());
                if (!m_store.insert(plan.value())) answer("the plan was not stored");
                auto applied = apply(plan.value(), executor());
                if (!applied) answer("apply: " + applied.error().errorDescription());
                std::string failures;
                for (const auto& item : applied->receipt.itemReceipts) {
                    if (item.result != CleanupItemResult::Succeeded && failures.empty()) {
                        failures = "not removed: " + item.reason.value_or("");
                    }
                }
                answer(failures);
            } catch (const std::exception& error) {
                answer(std::string("exception: ") + error.what());
            }
        }
        ::close(pipeFds[1]);
        std::string message;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (message == "SKIP") GTEST_SKIP() << "cannot lower the descriptor limit";
        EXPECT_EQ(message, "");
        for (int i = 0; i < kProjects; ++i) {
            const std::string project = m_dir / (folder + "/p-" + std::to_string(i));
            EXPECT_FALSE(platform::pathExists(project + "/node_modules")) << project;
            EXPECT_TRUE(platform::pathExists(project + "/package.json")) << project;
        }
    }
}

TEST_F(CleanupPlanExecutorTest, TrashPlansReachTheFreedesktopTrash) {
    platform::FreedesktopTrashOptions options;
    options.dataHome = m_dir / "data";
    options.uid = ::getuid();
    platform::FreedesktopTrash trash(options);
    const PlatformTrashDestination destination(trash);
    const auto plan = prepare({allowedItem(m_dir / "root/cache", DeletionMethod::MoveToTrash, ScanItemKind::Directory)},
                              CleanupDestination::Trash);
    CleanupPlanExecutorServices services;
    services.trash = &destination;
    auto applied = apply(plan, executor(services));
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(applied->receipt.succeededCount(), 1);
    EXPECT_FALSE(platform::pathExists(m_dir / "root/cache"));
    auto listed = trash.list();
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1U);
    EXPECT_EQ(listed->front().originalPath, m_dir / "root/cache");
    EXPECT_TRUE(platform::pathExists(listed->front().trashedPath() + "/x/y"));
}

// The record cannot be completed after items were removed: the receipt still comes back, true
// to what happened, with the storing failure beside it.
TEST_F(CleanupPlanExecutorTest, AStoreFailureAfterRemovalStillReturnsATruthfulReceipt) {
    const auto plan = prepare({allowedItem(m_dir / "root/a.log"), allowedItem(m_dir / "root/b.log")});
    std::atomic<int> writes{0};
    const auto flaky = m_store.withFileWriter([&](const std::string& path, std::string_view bytes) -> platform::Status {
        if (++writes >= 2) return platform::Error::fromErrno(ENOSPC, "write", path);  // the claim passes, completing fails
        return platform::writeFileAtomically(path, bytes, 0600);
    });
    auto applied = executor().apply(plan.id, approve(plan), flaky, &m_broker, m_now);
    ASSERT_TRUE(applied.ok());
    ASSERT_TRUE(applied->storeFailure.has_value());
    EXPECT_EQ(applied->storeFailure->kind(), CleanupPlanError::Kind::Storage);
    EXPECT_TRUE(applied->storeFailure->payload().starts_with("Cleanup plan could not be saved: write "))
        << applied->storeFailure->payload();
    EXPECT_TRUE(applied->storeFailure->payload().ends_with(".json: No space left on device"))
        << applied->storeFailure->payload();
    EXPECT_EQ(applied->receipt.succeededCount(), 2);
    EXPECT_EQ(applied->receipt.failedCount(), 0);
    EXPECT_FALSE(platform::pathExists(m_dir / "root/a.log"));
    EXPECT_EQ(m_store.load(plan.id)->state, CleanupPlanState::Applying);
}

// A helper thread keeps swapping a planned folder for a link to a folder outside the root
// while plans execute; nothing outside the root is ever removed.
// The folders on the way to the items are held between items: one moved away, or swapped for a
// link, midway is never followed; the items left fail as the full checks by path refuse them,
// and one whose path leads nowhere any more is skipped as missing.
TEST_F(CleanupPlanExecutorTest, FoldersOnTheWayChangedMidApplyAreNeverFollowed) {
    struct Change {
        const char* name;
        std::function<void(const std::string& folder, const std::string& aside)> apply;
        bool lastGone = false;  // nothing is left at the path of x3
    };
    const Change changes[] = {
        {"moved away, made anew",
         [](const std::string& folder, const std::string& aside) {
             ASSERT_EQ(::rename(folder.c_str(), aside.c_str()), 0);
             std::filesystem::create_directories(folder + "/b");
             std::ofstream(folder + "/b/x2") << "xx";
         },
         true},
        {"swapped for a link",
         [](const std::string& folder, const std::string& aside) {
             ASSERT_EQ(::rename(folder.c_str(), aside.c_str()), 0);
             ASSERT_EQ(::symlink(aside.c_str(), folder.c_str()), 0);
         }},
    };
    int round = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::string folder = m_dir / ("root/deep" + std::to_string(round) + "/a");
        const std::string aside = m_dir / ("root/aside" + std::to_string(round++));
        std::vector<scan::ScanItem> items;
        for (const char* name : {"x1", "x2", "x3"}) {
            m_dir.writeFile(folder.substr(m_dir.path().size() + 1) + "/b/" + name, "xx");
            items.push_back(allowedItem(folder + "/b/" + name));
        }
        const auto plan = prepare(items);
        const HookedRemoval removal([&](std::string_view path) {
            if (path == folder + "/b/x1") change.apply(folder, aside);
        });
        CleanupPlanExecutorServices services;
        services.permanent = &removal;
        auto applied = apply(plan, executor(services));
        ASSERT_TRUE(applied.ok());
        const auto& receipts = applied->receipt.itemReceipts;
        ASSERT_EQ(receipts.size(), 3U);
        EXPECT_EQ(receipts[0].result, CleanupItemResult::Succeeded);
        for (std::size_t i : {1U, 2U}) {
            auto full = executor().locateAndCheck(plan.items[i], plan);
            ASSERT_FALSE(full.ok());
            if (i == 2 && change.lastGone) {
                EXPECT_EQ(receipts[i].result, CleanupItemResult::Skipped);
                EXPECT_EQ(receipts[i].reason, std::optional<std::string>("missing"));
            } else {
                EXPECT_EQ(receipts[i].result, CleanupItemResult::Failed);
                EXPECT_EQ(receipts[i].reason, std::optional<std::string>(full.error().receiptReason()));
            }
        }
        EXPECT_TRUE(platform::pathExists(aside + "/b/x2"));
        EXPECT_TRUE(platform::pathExists(aside + "/b/x3"));
    }
}

TEST_F(CleanupPlanExecutorTest, SwappingAPlannedFolderForALinkNeverRemovesAnythingOutside) {
    m_dir.writeFile("outside/nested/canary", "keep");
    const std::string victim = m_dir / "root/victim";
    const std::string spare = m_dir / "root/spare";
    const std::string link = m_dir / "root/link";
    for (platform::ResolveMode mode : {platform::ResolveMode::Automatic, platform::ResolveMode::ComponentWalk}) {
        platform::SafeFs::setResolveMode(mode);
        for (int round = 0; round < 15; ++round) {
            m_dir.writeFile("root/victim/f", "a");
            m_dir.writeFile("root/victim/sub/g", "b");
            ASSERT_EQ(::symlink((m_dir / "outside").c_str(), link.c_str()), 0);
            const auto plan = prepare({allowedItem(victim, DeletionMethod::Permanent, ScanItemKind::Directory)});
            sorvi::testing::FolderLinkSwapper swapper(victim, link, spare);
            (void)apply(plan, executor());
            swapper.stopAndClear(m_dir / ("root/aside-" + std::to_string(static_cast<int>(mode)) + "-" +
                                          std::to_string(round) + "-"));
            ASSERT_TRUE(platform::pathExists(m_dir / "outside/canary"));
            ASSERT_TRUE(platform::pathExists(m_dir / "outside/nested/canary"));
        }
    }
    platform::SafeFs::setResolveMode(platform::ResolveMode::Automatic);
}


// The checks that reuse each root's resolution and the held folders must refuse what the full
// path checks refuse, with the same error, whatever was swapped after the plan was made.
TEST_F(CleanupPlanExecutorTest, SwapsBelowOrOfTheRootAreRefusedAsTheFullChecksRefuseThem) {
    m_dir.writeFile("root/sub/x.log", "xx");
    m_dir.writeFile("outside/sub/x.log", "xx");
    // A folder on the way swapped for a link to a copy outside the root.
    const auto viaLink = prepare({allowedItem(m_dir / "root/sub/x.log")});
    ASSERT_EQ(::rename((m_dir / "root/sub").c_str(), (m_dir / "root/sub.old").c_str()), 0);
    m_dir.makeSymlink(m_dir / "outside/sub", "root/sub");
    EXPECT_EQ(apply(viaLink, executor()).error(), CleanupPlanError::outsideAllowedScope(m_dir / "root/sub/x.log"));
    EXPECT_TRUE(platform::pathExists(m_dir / "outside/sub/x.log"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/sub.old/x.log"));

    // The root itself swapped, between the check of every item and the removals, for another
    // folder holding files of the same names: nothing in either folder that was not planned goes.
    m_dir.writeFile("root/c.log", "c");
    const auto plan = prepare({allowedItem(m_dir / "root/a.log"), allowedItem(m_dir / "root/b.log"),
                               allowedItem(m_dir / "root/c.log")});
    const HookedRemoval removal([&](std::string_view path) {
        if (path != m_dir / "root/a.log") return;
        ASSERT_EQ(::rename((m_dir / "root").c_str(), (m_dir / "root.moved").c_str()), 0);
        m_dir.writeFile("root/b.log", "bb");
        m_dir.writeFile("root/c.log", "c");
    });
    CleanupPlanExecutorServices services;
    services.permanent = &removal;
    auto applied = apply(plan, executor(services));
    ASSERT_TRUE(applied.ok());
    const auto& items = applied->receipt.itemReceipts;
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].result, CleanupItemResult::Succeeded);  // removed before the swap
    for (std::size_t i : {1U, 2U}) {
        EXPECT_EQ(items[i].result, CleanupItemResult::Failed);
        EXPECT_EQ(items[i].reason,
                  std::optional<std::string>("The item changed after the cleanup was prepared. Scan again."));
    }
    EXPECT_TRUE(platform::pathExists(m_dir / "root/b.log"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root.moved/b.log"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root.moved/c.log"));
}

}  // namespace
}  // namespace sorvi::cleanup
