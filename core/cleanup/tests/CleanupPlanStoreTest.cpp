/*
 * Checks how a plan store keeps sealed cleanup plans as one JSON file per plan in a private
 * folder, and which state changes it allows. A plan is inserted as prepared, claimed into
 * applying, then completed into applied or rejected; a prepared plan claimed at its expiry becomes
 * expired instead. The tests drive this path through the public calls and also read or alter the
 * files directly, so that what is on disk is checked as well as what is returned. Later tests
 * cover folders that are missing, blocked, linked or swapped, failing writes, and processes
 * competing for one plan. They share a fixture with a fresh temporary folder and fixed English
 * messages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/FolderLinkSwapper.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using sorvi::testing::TempDir;
using testsupport::ScopedLanguage;
namespace sm = storemessage;

// Times are in milliseconds: the plan is created at 1,000 and by default expires at
// 2,000,000,000,000, so the claims at 1,500 used below fall inside its life. Calls with the same
// arguments give equal plans, which lets a test rebuild a plan to compare or to make a receipt.
CleanupPlan sealedPlan(const std::string& id, double expiresAtMs = 2'000'000'000'000.0) {
    CleanupPlan plan;
    plan.id = CleanupPlanID(id);
    plan.createdAt = PlanTime{1'000.0};
    plan.expiresAt = PlanTime{expiresAtMs};
    plan.caller = "test";
    plan.sessionID = "s";
    plan.allowedRoots = {"/tmp/root"};
    PlannedCleanupItem item;
    item.id = scan::ScanItemID("item");
    item.path = "/tmp/root/x";
    plan.items = {item};
    // The digest has to be computed last, because it covers the fields set above. A test that
    // changes a field afterwards must compute it again, or insert refuses the plan as tampered.
    plan.digest = CleanupPlanDigest::compute(plan).value();
    return plan;
}

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask keeps
// the setuid, setgid and sticky bits along with the permissions, so a comparison with 0700 also
// fails if one of those is set.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The item ID matches the single item that sealedPlan puts in each plan. The result is built from
// fixed values, so it can be compared with the receipt the store hands back.
CleanupPlanExecutionReceipt receiptFor(const CleanupPlan& plan) {
    CleanupPlanExecutionReceipt receipt;
    receipt.planID = plan.id;
    receipt.itemReceipts = {{scan::ScanItemID("item"), CleanupItemResult::Succeeded, std::nullopt}};
    return receipt;
}

// Members are initialised in the order they are declared, and each path builds on the one before:
// m_root needs m_dir, and m_store needs m_root. Keep that order. The language is pinned because
// many tests compare message text.
class CleanupPlanStoreTest : public ::testing::Test {
protected:
    TempDir m_dir{"sorvi-store"};
    std::string m_root = m_dir / "data/Sorvi/CleanupPlans";
    CleanupPlanStore m_store{m_root};
    ScopedLanguage m_english{scan::AppLanguagePreference::English};
};

TEST_F(CleanupPlanStoreTest, InsertChecksTheDigestFirstAndNeverReplaces) {
    CleanupPlan tampered = sealedPlan("plan-1");
    tampered.caller = "someone else";
    EXPECT_EQ(m_store.insert(tampered).error(), CleanupPlanError::tampered());
    // The digest is checked before anything is created on disk, so a refused plan does not even
    // leave the store's folder behind.
    EXPECT_FALSE(std::filesystem::exists(m_root));

    const CleanupPlan plan = sealedPlan("plan-1");
    ASSERT_TRUE(m_store.insert(plan).ok());
    const std::string file = m_root + "/plan-1.json";
    const std::string first = sorvi::testing::readFileText(file);
    // The folder, the record and the lock file are open to their owner alone; the store sets this
    // up during the first successful insert.
    EXPECT_EQ(modeOf(m_root), 0700U);
    EXPECT_EQ(modeOf(file), 0600U);
    EXPECT_EQ(modeOf(m_root + "/.lock"), 0600U);

    // This plan is sealed again after the change, so its digest is valid and the refusal can only
    // come from the ID being taken.
    CleanupPlan again = sealedPlan("plan-1");
    again.caller = "second";
    again.digest = CleanupPlanDigest::compute(again).value();
    EXPECT_EQ(m_store.insert(again).error(), CleanupPlanError::storage(sm::alreadyExists));
    EXPECT_EQ(sorvi::testing::readFileText(file), first);

    auto loaded = m_store.load(plan.id);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->plan, plan);
    EXPECT_EQ(loaded->state, CleanupPlanState::Prepared);
    // The file holds exactly the canonical JSON of the record, so decoding and encoding it again
    // gives the same bytes.
    EXPECT_EQ(first, platform::json::writeCanonical(toJson(loaded.value())).value());
}

TEST_F(CleanupPlanStoreTest, IdentifiersThatAreNotTheirOwnFileNamesAreRefused) {
    EXPECT_EQ(CleanupPlanStore::fileNameFor(CleanupPlanID("0b7e5a52-3f1c")), std::optional<std::string>("0b7e5a52-3f1c.json"));
    EXPECT_EQ(CleanupPlanStore::fileNameFor(CleanupPlanID("plän-1")), std::optional<std::string>("plän-1.json"));
    // Dots, slashes, spaces, underscores and the empty ID are refused rather than cleaned up,
    // which keeps an ID such as "../x" from reaching outside the folder. The accented letter above
    // shows that letters beyond ASCII are accepted.
    for (const char* id : {"a.b", "ab.", "../x", "a/b", "", "a b", "plan_1"}) {
        EXPECT_FALSE(CleanupPlanStore::fileNameFor(CleanupPlanID(id)).has_value()) << id;
    }
    // "plan1" and "plan.1" would share "plan1.json": the second can neither be stored nor loaded.
    ASSERT_TRUE(m_store.insert(sealedPlan("plan1")).ok());
    EXPECT_EQ(m_store.insert(sealedPlan("plan.1")).error(), CleanupPlanError::storage(sm::notSaved));
    EXPECT_EQ(m_store.load(CleanupPlanID("plan.1")).error(), CleanupPlanError::storage(sm::notFound));
}

TEST_F(CleanupPlanStoreTest, ReadFailures) {
    EXPECT_EQ(m_store.load(CleanupPlanID("missing")).error(), CleanupPlanError::storage(sm::notFound));

    ASSERT_TRUE(m_store.insert(sealedPlan("good")).ok());
    // Written straight to the folder, past the store, so that load meets a file that is present
    // but is not JSON. That gives a different error from a missing file.
    m_dir.writeFile("data/Sorvi/CleanupPlans/junk.json", "{not json");
    EXPECT_EQ(m_store.load(CleanupPlanID("junk")).error(), CleanupPlanError::storage(sm::notDecoded));

    // A record filed under another plan's name is not that plan.
    std::filesystem::copy_file(m_root + "/good.json", m_root + "/other.json");
    // The copy is a well-formed record whose plan ID is still "good", so load must compare the ID
    // inside the record with the one asked for.
    EXPECT_EQ(m_store.load(CleanupPlanID("other")).error(), CleanupPlanError::storage(sm::notDecoded));

    // Hand-edited: load and claim refuse it, complete and reject still act on it.
    std::string text = sorvi::testing::readFileText(m_root + "/good.json");
    // The searched text is 15 characters long: 8 for the quoted key, 1 for the colon and 6 for the
    // quoted value. The replacement has the same length, so the JSON stays valid and only the
    // digest no longer matches.
    text.replace(text.find("\"caller\":\"test\""), 15, "\"caller\":\"evil\"");
    m_dir.writeFile("data/Sorvi/CleanupPlans/good.json", text);
    EXPECT_EQ(m_store.load(CleanupPlanID("good")).error(), CleanupPlanError::tampered());
    EXPECT_EQ(m_store.claim(CleanupPlanID("good"), PlanTime{1'500.0}).error(), CleanupPlanError::tampered());
    // The error concerns the state, not the digest: the record is still prepared, and complete
    // accepts only an applying one.
    EXPECT_EQ(m_store.complete(CleanupPlanID("good"), receiptFor(sealedPlan("good"))).error(),
              CleanupPlanError::storage(sm::notApplying));
    EXPECT_TRUE(m_store.reject(CleanupPlanID("good"), "r").ok());
}

// Loading a plan this process just stored gives what decoding its file gives, every time.
TEST_F(CleanupPlanStoreTest, APlanLoadedRightAfterItWasStoredIsThePlanReadBack) {
    const CleanupPlan plan = sealedPlan("fresh");
    ASSERT_TRUE(m_store.insert(plan).ok());
    // loadStored gives the decoded record together with the file's bytes. Reading twice shows that
    // the first read after an insert does not differ from a later one.
    auto first = m_store.loadStored(plan.id);
    auto second = m_store.loadStored(plan.id);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->record, second->record);
    EXPECT_EQ(first->bytes, sorvi::testing::readFileText(m_root + "/fresh.json"));
    EXPECT_EQ(first->bytes, second->bytes);
    EXPECT_FALSE(first->record.plan.isFromFactory());
    EXPECT_TRUE(first->record.plan.validateDigest().ok());
    EXPECT_EQ(first->record.state, CleanupPlanState::Prepared);

    // A plan whose raw value names no case is stored, but reads back as it always did: not at all.
    CleanupPlan unknownCase = sealedPlan("unknown-case");
    // The digest is computed after this change, so insert accepts the plan; the value 42 is turned
    // down only when the file is decoded.
    unknownCase.scope = static_cast<CleanupPlanScope>(42);
    unknownCase.digest = CleanupPlanDigest::compute(unknownCase).value();
    ASSERT_TRUE(m_store.insert(unknownCase).ok());
    EXPECT_EQ(m_store.load(unknownCase.id).error(), CleanupPlanError::storage(sm::notDecoded));
}

// Follows one plan from prepared to applied, then two others that end as rejected and as still
// applying. Each refused or ignored call is followed by a check that the stored state did not
// move.
TEST_F(CleanupPlanStoreTest, StateTransitions) {
    const CleanupPlan plan = sealedPlan("p");
    ASSERT_TRUE(m_store.insert(plan).ok());
    const PlanTime now{1'500.0};

    EXPECT_EQ(m_store.complete(plan.id, receiptFor(plan)).error(), CleanupPlanError::storage(sm::notApplying));
    // Rejecting a plan that nobody has claimed reports success but changes nothing, so a caller
    // cannot take ok to mean the plan is now rejected.
    ASSERT_TRUE(m_store.reject(plan.id, "ignored").ok());
    EXPECT_EQ(m_store.load(plan.id)->state, CleanupPlanState::Prepared);

    auto claimed = m_store.claim(plan.id, now);
    ASSERT_TRUE(claimed.ok());
    EXPECT_EQ(claimed->state, CleanupPlanState::Applying);
    EXPECT_EQ(m_store.claim(plan.id, now).error(), CleanupPlanError::alreadyApplying());

    ASSERT_TRUE(m_store.complete(plan.id, receiptFor(plan)).ok());
    const std::string applied = sorvi::testing::readFileText(m_root + "/p.json");
    // Claiming an applied plan succeeds and returns the saved receipt, so a repeated request gets
    // the earlier result instead of a second run. Callers must look at the state, since ok alone
    // does not mean they may start applying.
    auto replay = m_store.claim(plan.id, now);
    ASSERT_TRUE(replay.ok());
    EXPECT_EQ(replay->state, CleanupPlanState::Applied);
    EXPECT_EQ(replay->receipt, std::optional(receiptFor(plan)));
    // Past its expiry an applied plan keeps its state and receipt.
    auto late = m_store.claim(plan.id, PlanTime{3'000'000'000'000.0});
    ASSERT_TRUE(late.ok());
    EXPECT_EQ(late->state, CleanupPlanState::Applied);
    EXPECT_EQ(sorvi::testing::readFileText(m_root + "/p.json"), applied);
    ASSERT_TRUE(m_store.reject(plan.id, "ignored").ok());
    EXPECT_EQ(sorvi::testing::readFileText(m_root + "/p.json"), applied);

    const CleanupPlan second = sealedPlan("q");
    ASSERT_TRUE(m_store.insert(second).ok());
    ASSERT_TRUE(m_store.claim(second.id, now).ok());
    ASSERT_TRUE(m_store.reject(second.id, "A cleanup item changed.").ok());
    // The reason given to reject is stored with the plan and comes back in the error of later
    // claims.
    EXPECT_EQ(m_store.claim(second.id, now).error(), CleanupPlanError::rejected("A cleanup item changed."));
    // An applying plan is not expired by a late claim either.
    const CleanupPlan third = sealedPlan("r", 2'000.0);
    ASSERT_TRUE(m_store.insert(third).ok());
    // Claimed at 1,500, before the expiry at 2,000. The next claim, at 5,000, comes after it and
    // still reports a plan being applied.
    ASSERT_TRUE(m_store.claim(third.id, now).ok());
    EXPECT_EQ(m_store.claim(third.id, PlanTime{5'000.0}).error(), CleanupPlanError::alreadyApplying());
    EXPECT_EQ(m_store.load(third.id)->state, CleanupPlanState::Applying);
}

TEST_F(CleanupPlanStoreTest, APreparedPlanAtItsExpiryIsStoredAsExpired) {
    const CleanupPlan plan = sealedPlan("e", 2'000.0);
    ASSERT_TRUE(m_store.insert(plan).ok());
    {
        ScopedLanguage chinese(scan::AppLanguagePreference::Chinese);
        // The expiry moment itself counts as expired: the claim comes at exactly 2,000, the plan's
        // expiresAt.
        EXPECT_EQ(m_store.claim(plan.id, PlanTime{2'000.0}).error(), CleanupPlanError::expired());
    }
    auto record = m_store.load(plan.id);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->state, CleanupPlanState::Expired);
    // The reason is saved as text in the language in force at the claim, so it stays Chinese when
    // read after that scope has ended.
    EXPECT_EQ(record->rejectionReason, std::optional<std::string>("清理计划已过期，请重新扫描。"));
    // A claim at 1,000 would be in time by the clock, but the stored expired state decides, so
    // turning the clock back does not revive a plan.
    EXPECT_EQ(m_store.claim(plan.id, PlanTime{1'000.0}).error(), CleanupPlanError::expired());
}

// A store whose folder cannot be made names the folder (from the home when it lies there) and
// the system's cause, in both languages: a data folder left to root by a run under sudo, and a
// file in the folder's place. Run as another user than root, who may write anywhere.
TEST_F(CleanupPlanStoreTest, AStoreThatCannotBeMadeSaysWhereAndWhy) {
    m_dir.makeDir("home/.local/share/Sorvi");
    const std::string home = m_dir / "home";
    // Lets the unprivileged child pass through the temporary folder to reach the home inside it.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    if (::geteuid() == 0) {
        // The home is the unprivileged user's; its Sorvi data folder stays root's.
        const auto uid = static_cast<uid_t>(sorvi::testing::kUnprivilegedUser);
        for (const char* path : {"home", "home/.local", "home/.local/share"}) {
            ASSERT_EQ(::lchown((m_dir / path).c_str(), uid, uid), 0) << path;
        }
    }
    // Without the write bit, creating a folder here also fails for the owner, so the test works
    // when it is not started as root.
    ASSERT_EQ(::chmod((home + "/.local/share/Sorvi").c_str(), 0555), 0);
    const sorvi::testing::ChildOutcome child = sorvi::testing::runInChild([&]() -> std::string {
        // Privileges are dropped in the child alone, so the parent can still restore the mode and
        // go on. A non-empty result ends the child early, and a text starting with "SKIP:" makes
        // the parent skip the test.
        if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const CleanupPlanStore store(home + "/.local/share/Sorvi/CleanupPlans", home);
        auto inserted = store.insert(sealedPlan("x"));
        return inserted.ok() ? std::string("stored") : inserted.error().payload();
    });
    ::chmod((home + "/.local/share/Sorvi").c_str(), 0755);
    if (child.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << child.text.substr(5);
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.text, "Cleanup plan storage is unavailable: mkdirat ~/.local/share/Sorvi/CleanupPlans: Permission denied");
    EXPECT_EQ(scan::SystemMessageText::in(child.text, scan::AppResolvedLanguage::Chinese),
              "清理计划的存放位置不可用：创建文件夹 ~/.local/share/Sorvi/CleanupPlans：没有权限");

    // Outside the home the folder is named in full.
    m_dir.writeFile("blocked", "a file where the store's folder would go");
    const CleanupPlanStore blocked(m_dir / "blocked", home);
    EXPECT_EQ(blocked.insert(sealedPlan("x")).error(),
              CleanupPlanError::storage("Cleanup plan storage is unavailable: ensure private directory " +
                                        (m_dir / "blocked") + ": is not a folder"));
    EXPECT_EQ(sorvi::testing::readFileText(m_dir / "blocked"), "a file where the store's folder would go");
}

TEST_F(CleanupPlanStoreTest, RefusesAFolderThatIsALinkButFollowsLinksAboveIt) {
    m_dir.makeDir("elsewhere");
    m_dir.makeSymlink(m_dir / "elsewhere", "linked");
    const CleanupPlanStore linked(m_dir / "linked");
    const CleanupPlanError refused = CleanupPlanError::storage("Cleanup plan storage is unavailable: ensure private directory " +
                                                               (m_dir / "linked") + ": is a symbolic link");
    // Both insert and load are refused with the same error, so the link is noticed before load
    // looks for a record.
    EXPECT_EQ(linked.insert(sealedPlan("x")).error(), refused);
    EXPECT_EQ(linked.load(CleanupPlanID("x")).error(), refused);

    // A link above the folder is followed; only the folder itself must be real.
    m_dir.makeSymlink(m_dir / "elsewhere", "parentLink");
    const CleanupPlanStore belowLink(m_dir / "parentLink/Plans");
    ASSERT_TRUE(belowLink.insert(sealedPlan("x")).ok());
    EXPECT_TRUE(std::filesystem::exists(m_dir / "elsewhere/Plans/x.json"));
}

// The plans folder swapped for a link while plans are written: every read and write goes
// through the folder held at the start of the step, so nothing lands in the link's target.
TEST_F(CleanupPlanStoreTest, AFolderSwappedForALinkMidRunNeverRedirectsAWrite) {
    m_dir.makeDir("data/Sorvi/CleanupPlans");
    // The link's target gets mode 0700, the same as the store's own folder, so its permissions
    // alone would not make the store turn it down.
    m_dir.makeDir("outside");
    ::chmod((m_dir / "outside").c_str(), 0700);
    m_dir.makeSymlink(m_dir / "outside", "data/Sorvi/link");
    {
        sorvi::testing::FolderLinkSwapper swapper(m_root, m_dir / "data/Sorvi/link", m_dir / "data/Sorvi/spare");
        for (int i = 0; i < 150; ++i) {
            const CleanupPlan plan = sealedPlan("plan-" + std::to_string(i));
            // Results are ignored on purpose: a call may fail while the link is in place. What
            // matters is where files end up, which is checked after the loop.
            if (m_store.insert(plan).ok()) (void)m_store.claim(plan.id, PlanTime{1'500.0});
        }
        swapper.stopAndClear(m_dir / "data/Sorvi/aside-");
    }
    std::vector<std::string> landed;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "outside")) {
        landed.push_back(entry.path().filename().string());
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(landed.empty()) << landed.size() << " entries written through the link, first " << landed.front();
}

TEST_F(CleanupPlanStoreTest, AFailedWriteLeavesTheRecordAsItWas) {
    // Gives a store on the same folder whose writes fail as if the disk were full, while m_store
    // keeps its working writer.
    const auto failing = m_store.withFileWriter(
        [](const std::string&, std::string_view) -> platform::Status { return platform::Error::fromErrno(ENOSPC, "write"); });
    // Told with the system's cause.
    const CleanupPlanError notSaved = CleanupPlanError::storage("Cleanup plan could not be saved: write " + m_root +
                                                                ": No space left on device");
    EXPECT_EQ(failing.insert(sealedPlan("x")).error(), notSaved);
    // Insert does not replace an existing record, so its success here also proves that the failed
    // insert left none behind.
    ASSERT_TRUE(m_store.insert(sealedPlan("x")).ok());
    EXPECT_EQ(failing.claim(CleanupPlanID("x"), PlanTime{1'500.0}).error(), notSaved);
    EXPECT_EQ(m_store.load(CleanupPlanID("x"))->state, CleanupPlanState::Prepared);
}

TEST_F(CleanupPlanStoreTest, DefaultFolderIsUnderTheApplicationData) {
    platform::UserFolders folders;
    folders.home = "/home/u";
    folders.dataHome = "/home/u/.local/share";
    EXPECT_EQ(CleanupPlanStore::forUser(folders).rootPath(), "/home/u/.local/share/Sorvi/CleanupPlans");
    // The root path is normalised: the "." step and the trailing slash are removed.
    EXPECT_EQ(CleanupPlanStore("/x/./y/").rootPath(), "/x/y");
}

// Several processes claim one plan at once; the lock lets exactly one move it to applying.
TEST_F(CleanupPlanStoreTest, ProcessesRacingToClaimYieldExactlyOneApplying) {
    const CleanupPlan plan = sealedPlan("race");
    ASSERT_TRUE(m_store.insert(plan).ok());
    constexpr int kChildren = 6;
    int readyPipe[2];
    ASSERT_EQ(::pipe(readyPipe), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit on each path, so it runs neither the fixture's
        // destructors nor the rest of the test run. Code 10 means it moved the plan to applying,
        // 11 that it was told another had, and 12 anything else.
        if (pid == 0) {
            char go = 0;
            ::close(readyPipe[1]);
            (void)::read(readyPipe[0], &go, 1);  // wait until every child exists
            auto claimed = m_store.claim(plan.id, PlanTime{1'500.0});
            if (claimed.ok() && claimed->state == CleanupPlanState::Applying) ::_exit(10);
            if (!claimed.ok() && claimed.error() == CleanupPlanError::alreadyApplying()) ::_exit(11);
            ::_exit(12);
        }
        children.push_back(pid);
    }
    ::close(readyPipe[0]);
    ::close(readyPipe[1]);  // releases every child at once
    int applying = 0;
    int refused = 0;
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // A child that ended with 12 is counted in neither total, so an unexpected outcome makes
        // the second check below fail: with six children it must find exactly five refusals.
        applying += WEXITSTATUS(status) == 10 ? 1 : 0;
        refused += WEXITSTATUS(status) == 11 ? 1 : 0;
    }
    EXPECT_EQ(applying, 1);
    EXPECT_EQ(refused, kChildren - 1);
    EXPECT_EQ(m_store.load(plan.id)->state, CleanupPlanState::Applying);
}

}  // namespace
}  // namespace sorvi::cleanup
