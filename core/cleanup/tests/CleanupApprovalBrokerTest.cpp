/*
 * Drives the approval broker through the life of a token: issued for a sealed plan, presented
 * once, then refused or swept away. The fixture's plan() builds fresh factory plans, and the clock
 * is passed in as an argument, so expiry is reached by adding seconds to m_now instead of waiting.
 * A presentation has to match the plan the token was issued for, its digest and its time span
 * together. Steps within a test depend on their order, because presenting a token changes what the
 * broker accepts next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using sorvi::testing::TempDir;

class CleanupApprovalBrokerTest : public ::testing::Test {
protected:
    // Makes a new sealed plan starting at m_now; two calls give distinct plans, which the
    // wrong-plan checks rely on. A failed prepare is only recorded before value() is read, so the
    // request has to stay one the policy accepts.
    CleanupPlan plan(double validity) {
        CleanupPlanRequest request;
        request.items = {testsupport::allowedItem(m_dir / "root/file")};
        request.caller = "test";
        request.allowedRoots = {m_dir / "root"};
        request.expiresAfter = validity;
        request.now = m_now;
        auto made = CleanupPlanFactory::prepare(request, CleanupPlanPolicy(m_dir / "home"));
        EXPECT_TRUE(made.ok());
        return made.value();
    }

    void SetUp() override { m_dir.writeFile("root/file", "x"); }

    TempDir m_dir{"sorvi-broker"};
    PlanTime m_now = PlanTime::fromSeconds(1'765'650'000);
    CleanupApprovalBroker m_broker;
};

TEST_F(CleanupApprovalBrokerTest, ValidityIsCappedByThePlanAndAtLeastOneSecond) {
    struct Case {
        double planValidity;
        double validFor;
        double lastGoodSecond;  // the approval works strictly before now + this
    };
    // The span is the requested one raised to at least 1 second, then cut to the plan's own
    // validity: 300 against a plan of 60 gives 60, while 0, -5 and NaN each give 1.
    for (const Case& c : {Case{60, 300, 60}, Case{3600, 300, 300}, Case{3600, 0, 1}, Case{3600, -5, 1},
                          Case{3600, std::nan(""), 1}}) {
        const CleanupPlan p = plan(c.planValidity);
        const auto early = m_broker.issueApproval(p, c.validFor, m_now);
        ASSERT_TRUE(early.ok());
        // The end is exclusive: with a span of 60 the token works at 59.999 seconds and is refused
        // at 60. Presenting spends a token, so the check at the end needs a second one.
        EXPECT_TRUE(m_broker.consumeApproval(early.value(), p, m_now.plusSeconds(c.lastGoodSecond - 0.001)).ok())
            << c.planValidity << " " << c.validFor;
        const auto atEnd = m_broker.issueApproval(p, c.validFor, m_now);
        ASSERT_TRUE(atEnd.ok());
        EXPECT_EQ(m_broker.consumeApproval(atEnd.value(), p, m_now.plusSeconds(c.lastGoodSecond)).error(),
                  CleanupPlanError::invalidApproval());
    }
}

TEST_F(CleanupApprovalBrokerTest, APlanReadBackFromItsStoreIsApprovedOnlyWhileStoredUnchangedAndPrepared) {
    const CleanupPlanStore store(m_dir / "plans");
    const CleanupPlan made = plan(900);
    ASSERT_TRUE(store.insert(made).ok());
    const CleanupPlan loaded = store.load(made.id)->plan;

    // The ordinary road keeps refusing a plan read from disk.
    EXPECT_EQ(m_broker.issueApproval(loaded, 300, m_now).error(), CleanupPlanError::approvalRequired());

    // Here the store vouches for the plan in place of the factory origin that a loaded copy lacks.
    // The resulting token is then consumed like an ordinary one.
    const auto token = m_broker.issueApprovalForStoredPlan(loaded, store, 300, m_now);
    ASSERT_TRUE(token.ok());
    EXPECT_TRUE(m_broker.consumeApproval(token.value(), loaded, m_now).ok());

    // A plan that differs from the stored one in any field is refused, even with a valid digest.
    CleanupPlan other = plan(900);
    other.id = made.id;
    EXPECT_FALSE(m_broker.issueApprovalForStoredPlan(other, store, 300, m_now).ok());
    // A plan no longer prepared is refused.
    ASSERT_TRUE(store.claim(made.id, m_now).ok());
    // The same loaded copy that was approved above is now refused, because claim() took the stored
    // plan out of the prepared state.
    EXPECT_EQ(m_broker.issueApprovalForStoredPlan(loaded, store, 300, m_now).error(),
              CleanupPlanError::approvalRequired());
    // A plan that was never stored is refused with the store's error.
    EXPECT_EQ(m_broker.issueApprovalForStoredPlan(plan(900), store, 300, m_now).error().kind(),
              CleanupPlanError::Kind::Storage);
}

TEST_F(CleanupApprovalBrokerTest, TokensAreSingleUseAndBoundToPlanAndDigest) {
    const CleanupPlan p = plan(900);
    const CleanupPlan other = plan(900);
    auto token = m_broker.issueApproval(p, 300, m_now).value();
    EXPECT_TRUE(m_broker.consumeApproval(token, p, m_now).ok());
    EXPECT_EQ(m_broker.consumeApproval(token, p, m_now).error(), CleanupPlanError::invalidApproval());

    token = m_broker.issueApproval(p, 300, m_now).value();
    EXPECT_FALSE(m_broker.consumeApproval(token, other, m_now).ok());
    EXPECT_FALSE(m_broker.consumeApproval(token, p, m_now).ok());  // spent by the wrong presentation

    // The plan edited and sealed again after the approval: the digest no longer matches.
    token = m_broker.issueApproval(p, 300, m_now).value();
    CleanupPlan edited = p;
    edited.caller = "edited";
    // Sealing again makes the edited plan valid in itself, so the refusal below comes from
    // comparing it with the digest the token was issued for.
    edited.digest = CleanupPlanDigest::compute(edited).value();
    EXPECT_TRUE(edited.validateDigest().ok());
    EXPECT_FALSE(m_broker.consumeApproval(token, edited, m_now).ok());

    EXPECT_FALSE(m_broker.consumeApproval("never-issued", p, m_now).ok());
}

TEST_F(CleanupApprovalBrokerTest, IssuesOnlyForSealedPlansFromTheFactory) {
    CleanupPlan p = plan(900);
    CleanupPlan tampered = p;
    tampered.sessionID = "changed";
    EXPECT_EQ(m_broker.issueApproval(tampered, 300, m_now).error(), CleanupPlanError::tampered());

    auto fromDisk = cleanupPlanFromJson(toJson(p));
    ASSERT_TRUE(fromDisk.ok());
    // Equality does not see where a plan came from: the copy equals p, yet the ordinary call
    // approves p and not the copy.
    ASSERT_EQ(fromDisk.value(), p);
    EXPECT_EQ(m_broker.issueApproval(fromDisk.value(), 300, m_now).error(), CleanupPlanError::approvalRequired());
}

TEST_F(CleanupApprovalBrokerTest, TokenForm) {
    const CleanupPlan p = plan(900);
    const std::string a = m_broker.issueApproval(p, 300, m_now).value();
    const std::string b = m_broker.issueApproval(p, 300, m_now).value();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 72U);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The form is two 36-character UUID texts joined without a separator. Counting from 1,
        // dashes stand at 9, 14, 19 and 24, and again 36 further on at 45, 50, 55 and 60.
        const bool dash = i + 1 == 9 || i + 1 == 14 || i + 1 == 19 || i + 1 == 24 || i + 1 == 45 || i + 1 == 50 ||
                          i + 1 == 55 || i + 1 == 60;
        if (dash) {
            EXPECT_EQ(a[i], '-') << i;
        } else {
            EXPECT_TRUE((a[i] >= '0' && a[i] <= '9') || (a[i] >= 'a' && a[i] <= 'f')) << i;
        }
    }
}

// Tokens never presented do not pile up: the ones whose time is up are dropped on the next
// issue or presentation, while a token still valid keeps working. The clock is moved far past
// every token other tests issued, so the registry's count is exact.
TEST_F(CleanupApprovalBrokerTest, ExpiredTokensAreDroppedFromMemory) {
    m_now = m_now.plusSeconds(400.0 * 24 * 3600 * 365);
    // Made after the clock is moved, since the plan takes m_now as its start and its validity caps
    // the tokens.
    const CleanupPlan p = plan(3600);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(m_broker.issueApproval(p, 1, m_now).ok());
    const std::string keeper = m_broker.issueApproval(p, 600, m_now).value();
    EXPECT_GE(m_broker.heldTokenCount(), 201U);

    // Five seconds on, the 1-second tokens have ended and keeper, good for 600, has not. Issuing
    // last sweeps the registry, which leaves keeper and last: 2.
    const PlanTime later = m_now.plusSeconds(5);
    const std::string last = m_broker.issueApproval(p, 600, later).value();
    EXPECT_EQ(m_broker.heldTokenCount(), 2U) << "the 200 expired tokens are gone";

    EXPECT_TRUE(m_broker.consumeApproval(keeper, p, later).ok());
    EXPECT_EQ(m_broker.heldTokenCount(), 1U);
    EXPECT_FALSE(m_broker.consumeApproval(keeper, p, later).ok()) << "still single use";

    // Presenting also sweeps: past the last token's end, a presentation of anything drops it.
    EXPECT_FALSE(m_broker.consumeApproval("never-issued", p, later.plusSeconds(600)).ok());
    // last ends at later + 600 and the end is exclusive, so that exact instant is enough to drop
    // it.
    EXPECT_EQ(m_broker.heldTokenCount(), 0U);
    // The time given here lies within last's span, so the refusal shows that the sweep really
    // removed it.
    EXPECT_FALSE(m_broker.consumeApproval(last, p, later).ok());
}

// Finding a token and spending it must be one indivisible step; otherwise two of the four threads
// could both see it unspent. The count must be exactly 1, so a round in which all four are refused
// fails too.
TEST_F(CleanupApprovalBrokerTest, ConcurrentPresentationsOfOneTokenSucceedOnce) {
    const CleanupPlan p = plan(900);
    for (int round = 0; round < 50; ++round) {
        const std::string token = m_broker.issueApproval(p, 300, m_now).value();
        std::atomic<int> successes{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                if (m_broker.consumeApproval(token, p, m_now).ok()) ++successes;
            });
        }
        for (auto& thread : threads) thread.join();
        ASSERT_EQ(successes.load(), 1);
    }
}

}  // namespace
}  // namespace sorvi::cleanup
