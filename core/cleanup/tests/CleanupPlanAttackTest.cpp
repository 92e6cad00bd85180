// Attacks on the plan road: records changed on disk while a plan is being applied, and
// receipts that must tell exactly what happened to a folder that could be emptied only in part.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "platform/Json.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using scan::DeletionMethod;
using scan::ScanItemKind;
using sorvi::testing::TempDir;
using testsupport::allowedItem;
using testsupport::ScopedLanguage;

void writeRaw(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

class CleanupPlanAttackTest : public ::testing::Test {
protected:
    platform::Result<CleanupPlan, CleanupPlanError> make(
        std::vector<scan::ScanItem> items, CleanupDestination destination = CleanupDestination::Permanent) {
        CleanupPlanRequest request;
        request.items = std::move(items);
        request.caller = "test";
        request.sessionID = "s";
        request.allowedRoots = {m_dir / "root"};
        request.destination = destination;
        request.expiresAfter = 900;
        request.now = m_now;
        return CleanupPlanFactory::prepare(request, m_policy);
    }

    CleanupPlanExecutor executor(const PermanentRemoval* permanent = nullptr) const {
        CleanupPlanExecutorServices services;
        services.permanent = permanent;
        services.clock = [now = m_now] { return now; };
        return CleanupPlanExecutor(m_policy, std::move(services));
    }

    TempDir m_dir{"sorvi-plan-attack"};
    PlanTime m_now = PlanTime::now();
    CleanupPlanPolicy m_policy{m_dir / "home"};
    CleanupPlanStore m_store{m_dir / "plans"};
    CleanupApprovalBroker m_broker;
    ScopedLanguage m_english{scan::AppLanguagePreference::English};
};

// The user approves plan A. While it is being applied, another writer keeps replacing A's record
// with a plan B filed under the same identifier, sealed with its own correct digest. The token
// binds A's digest, so B's items must never be removed, whichever record each read happens to see.
TEST_F(CleanupPlanAttackTest, ARecordSwappedBetweenApprovalCheckAndClaimIsNeverApplied) {
    m_dir.makeDir("home");
    for (int round = 0; round < 150; ++round) {
        m_dir.writeFile("root/approved", "a");
        m_dir.writeFile("root/not-approved", "b");
        auto planA = make({allowedItem(m_dir / "root/approved")});
        auto planB = make({allowedItem(m_dir / "root/not-approved")});
        ASSERT_TRUE(planA.ok() && planB.ok());
        CleanupPlan forged = planB.value();
        forged.id = planA->id;
        forged.digest = CleanupPlanDigest::compute(forged).value();
        ASSERT_TRUE(forged.validateDigest().ok());
        ASSERT_TRUE(m_store.insert(planA.value()).ok());

        const std::string recordPath = m_store.rootPath() + "/" + *CleanupPlanStore::fileNameFor(planA->id);
        const std::string bytesA = platform::json::writeCanonical(toJson(CleanupPlanRecord{planA.value(), CleanupPlanState::Prepared, std::nullopt, std::nullopt})).value();
        const std::string bytesB = platform::json::writeCanonical(toJson(CleanupPlanRecord{forged, CleanupPlanState::Prepared, std::nullopt, std::nullopt})).value();
        const std::string token = m_broker.issueApproval(planA.value(), 300, m_now).value();

        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            const std::string spare = m_dir / "spare.json";
            for (bool b = true; !stop.load(); b = !b) {
                writeRaw(spare, b ? bytesB : bytesA);
                ::rename(spare.c_str(), recordPath.c_str());
            }
        });
        auto applied = executor().apply(planA->id, token, m_store, &m_broker, m_now);
        stop = true;
        swapper.join();

        ASSERT_TRUE(platform::pathExists(m_dir / "root/not-approved"))
            << "round " << round << ": an item of a plan that was never approved was removed";
        if (applied.ok()) {
            EXPECT_FALSE(platform::pathExists(m_dir / "root/approved"));
        }
        ::unlink((m_dir / "root/approved").c_str());
        ::unlink((m_dir / "root/not-approved").c_str());
    }
}

// A folder that can be emptied only in part (here: nested deeper than a removal limit, which
// the safe layer reports with ELOOP) fails with a reason that says so; it must not be told as a
// link, a missing item or a changed one.
TEST_F(CleanupPlanAttackTest, APartlyRemovedFolderIsReportedAsPartlyRemoved) {
    m_dir.makeDir("home");
    std::string deep = "root/tree";
    for (int i = 0; i < 6; ++i) deep += "/d";
    m_dir.writeFile(deep + "/leaf", "x");
    m_dir.writeFile("root/tree/shallow", "x");
    m_dir.writeFile("root/single", "x");
    auto plan = make({allowedItem(m_dir / "root/tree", DeletionMethod::Permanent, ScanItemKind::Directory),
                      allowedItem(m_dir / "root/single")});
    ASSERT_TRUE(plan.ok());
    ASSERT_TRUE(m_store.insert(plan.value()).ok());
    const std::string token = m_broker.issueApproval(plan.value(), 300, m_now).value();

    platform::RemoveOptions limited;
    limited.maxDepth = 3;
    const SafePermanentRemoval removal(limited);
    auto applied = executor(&removal).apply(plan->id, token, m_store, &m_broker, m_now);
    ASSERT_TRUE(applied.ok()) << applied.error().errorDescription();
    const auto& receipts = applied->receipt.itemReceipts;
    ASSERT_EQ(receipts.size(), 2U);
    std::size_t failed = 0;
    std::size_t succeeded = 0;
    for (const auto& receipt : receipts) {
        if (receipt.result == CleanupItemResult::Failed) {
            ++failed;
            ASSERT_TRUE(receipt.reason.has_value());
            EXPECT_NE(receipt.reason->find("could not be removed"), std::string::npos) << *receipt.reason;
            for (const CleanupPlanError& wrong : {CleanupPlanError::symbolicLink(""), CleanupPlanError::missingIdentity(""),
                                                  CleanupPlanError::identityConflict("")}) {
                EXPECT_NE(*receipt.reason, wrong.errorDescription());
            }
        } else if (receipt.result == CleanupItemResult::Succeeded) {
            ++succeeded;
        }
    }
    EXPECT_EQ(failed, 1U);
    EXPECT_EQ(succeeded, 1U);
    EXPECT_TRUE(platform::pathExists(m_dir / "root/tree"));
    EXPECT_FALSE(platform::pathExists(m_dir / "root/tree/shallow"));
    EXPECT_FALSE(platform::pathExists(m_dir / "root/single"));
}

// A Trash that cannot take the item (a broken Trash folder: its "files" is a plain file, or the
// Trash is a link to nowhere) fails the item with the Trash's own reason. The item is still
// there, unchanged, so the receipt must not say it is missing, linked or changed.
TEST_F(CleanupPlanAttackTest, ABrokenTrashIsNotReportedAsAChangedItem) {
    m_dir.makeDir("home");
    struct Case {
        const char* name;
        std::function<void(const std::string& trashRoot)> breakTrash;
    };
    const Case cases[] = {
        {"files is a plain file",
         [&](const std::string& root) {
             ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
             writeRaw(root + "/files", "not a folder");
         }},
        {"the Trash links to nowhere",
         [&](const std::string& root) { ASSERT_EQ(::symlink((m_dir / "nowhere").c_str(), root.c_str()), 0); }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dataHome = m_dir / ("data-" + std::to_string(round));
        const std::string item = m_dir / ("root/item-" + std::to_string(round++));
        ASSERT_EQ(::mkdir(dataHome.c_str(), 0700), 0);
        c.breakTrash(dataHome + "/Trash");
        m_dir.writeFile(item.substr(m_dir.path().size() + 1), "keep");
        platform::FreedesktopTrashOptions options;
        options.dataHome = dataHome;
        options.uid = ::getuid();
        platform::FreedesktopTrash trash(options);
        const PlatformTrashDestination destination(trash);

        auto plan = make({allowedItem(item, DeletionMethod::MoveToTrash)}, CleanupDestination::Trash);
        ASSERT_TRUE(plan.ok());
        ASSERT_TRUE(m_store.insert(plan.value()).ok());
        CleanupPlanExecutorServices services;
        services.trash = &destination;
        services.clock = [now = m_now] { return now; };
        const CleanupPlanExecutor runner(m_policy, std::move(services));
        auto applied = runner.apply(plan->id, m_broker.issueApproval(plan.value(), 300, m_now).value(), m_store,
                                    &m_broker, m_now);
        ASSERT_TRUE(applied.ok()) << applied.error().errorDescription();
        ASSERT_EQ(applied->receipt.itemReceipts.size(), 1U);
        const auto& receipt = applied->receipt.itemReceipts.front();
        EXPECT_EQ(receipt.result, CleanupItemResult::Failed);
        ASSERT_TRUE(receipt.reason.has_value());
        for (const CleanupPlanError& wrong : {CleanupPlanError::symbolicLink(""), CleanupPlanError::missingIdentity(""),
                                              CleanupPlanError::identityConflict("")}) {
            EXPECT_NE(*receipt.reason, wrong.errorDescription());
        }
        EXPECT_TRUE(platform::pathExists(item));
    }
}

}  // namespace
}  // namespace sorvi::cleanup
