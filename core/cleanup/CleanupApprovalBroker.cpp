#include "core/cleanup/CleanupApprovalBroker.h"

#include "core/cleanup/CleanupPlanStore.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvi::cleanup {

namespace {

struct ApprovalRecord {
    CleanupPlanID planID;
    std::string planDigest;
    PlanTime expiresAt;
};

// When each issued token runs out, earliest first; a token already spent is simply not found
// in `records` when its turn comes.
struct Expiry {
    double milliseconds = 0;
    std::string token;
};
struct LaterFirst {
    bool operator()(const Expiry& a, const Expiry& b) const noexcept { return b.milliseconds < a.milliseconds; }
};

struct ApprovalRegistry {
    std::mutex lock;
    std::unordered_map<std::string, ApprovalRecord> records;
    std::priority_queue<Expiry, std::vector<Expiry>, LaterFirst> expiries;

    // Drops every token that can no longer be spent at `now`: the same rule that presenting it
    // would apply. A time that compares with nothing (NaN) drops nothing. Called with the lock
    // held.
    void dropExpired(PlanTime now) {
        if (std::isnan(now.milliseconds)) return;
        while (!expiries.empty() && !(now.milliseconds < expiries.top().milliseconds)) {
            const auto found = records.find(expiries.top().token);
            if (found != records.end() && !(now < found->second.expiresAt)) records.erase(found);
            expiries.pop();
        }
    }
};

// The heap's ordering key: a time that compares with nothing (NaN) never admits the token, so it
// sorts first and is dropped at the next sweep.
double expiryKey(PlanTime end) {
    return std::isnan(end.milliseconds) ? -std::numeric_limits<double>::infinity() : end.milliseconds;
}

ApprovalRegistry& registry() {
    // Made once, thread-safely, and never released: tokens may be presented until exit.
    static ApprovalRegistry* const shared = new ApprovalRegistry;
    return *shared;
}

}  // namespace

platform::Result<std::string, CleanupPlanError> CleanupApprovalBroker::issueApproval(const CleanupPlan& plan,
                                                                                     double validFor,
                                                                                     PlanTime now) const {
    if (auto valid = plan.validateDigest(); !valid) return valid.error();
    if (!plan.isFromFactory()) return CleanupPlanError::approvalRequired();
    return recordApproval(plan, validFor, now);
}

platform::Result<std::string, CleanupPlanError> CleanupApprovalBroker::issueApprovalForStoredPlan(
    const CleanupPlan& plan, const CleanupPlanStore& store, double validFor, PlanTime now) const {
    if (auto valid = plan.validateDigest(); !valid) return valid.error();
    auto record = store.load(plan.id);
    if (!record) return record.error();
    if (record->state != CleanupPlanState::Prepared || !(record->plan == plan)) {
        return CleanupPlanError::approvalRequired();
    }
    return recordApproval(plan, validFor, now);
}

platform::Result<std::string, CleanupPlanError> CleanupApprovalBroker::recordApproval(const CleanupPlan& plan,
                                                                                      double validFor, PlanTime now) {
    std::string token =
        platform::makeUuid(platform::UuidLetters::Lower) + platform::makeUuid(platform::UuidLetters::Lower);
    const double seconds = std::isnan(validFor) ? 1.0 : std::max(validFor, 1.0);
    PlanTime end = now.plusSeconds(seconds);
    if (!(end < plan.expiresAt)) end = plan.expiresAt;
    ApprovalRecord record{plan.id, plan.digest, end};
    ApprovalRegistry& shared = registry();
    std::lock_guard guard(shared.lock);
    shared.dropExpired(now);
    shared.records.insert_or_assign(token, std::move(record));
    shared.expiries.push({expiryKey(end), token});
    return token;
}

platform::Result<void, CleanupPlanError> CleanupApprovalBroker::consumeApproval(std::string_view token,
                                                                                const CleanupPlan& plan,
                                                                                PlanTime now) const {
    std::optional<ApprovalRecord> record;
    {
        ApprovalRegistry& shared = registry();
        std::lock_guard guard(shared.lock);
        shared.dropExpired(now);
        auto it = shared.records.find(std::string(token));
        if (it != shared.records.end()) {
            record = std::move(it->second);
            shared.records.erase(it);
        }
    }
    if (!record) return CleanupPlanError::invalidApproval();
    if (record->planID != plan.id || record->planDigest != plan.digest || !(now < record->expiresAt)) {
        return CleanupPlanError::invalidApproval();
    }
    return {};
}

std::size_t CleanupApprovalBroker::heldTokenCount() const {
    ApprovalRegistry& shared = registry();
    std::lock_guard guard(shared.lock);
    return shared.records.size();
}

}  // namespace sorvi::cleanup
