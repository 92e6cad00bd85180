#include "core/cleanup/CleanupApprovalBroker.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>


namespace sorvi::cleanup {

namespace {

struct ApprovalRecord {
    CleanupPlanID planID;
    std::string planDigest;
    PlanTime expiresAt;
};

struct ApprovalRegistry {
    std::mutex lock;
    std::unordered_map<std::string, ApprovalRecord> records;
};

ApprovalRegistry& registry() {
    // Made once, thread-safely, and never released: tokens may be presented until exit.
    static ApprovalRegistry* const shared = new ApprovalRegistry;
    return *shared;
}

}  // namespace

PlanResult<std::string> CleanupApprovalBroker::issueApproval(const CleanupPlan& plan, double validFor, PlanTime now) const {
    if (auto valid = plan.validateDigest(); !valid) return valid.error();
    if (!plan.isFromFactory()) return CleanupPlanError::approvalRequired();
    std::string token = makeLowercaseUuid() + makeLowercaseUuid();
    const double seconds = std::isnan(validFor) ? 1.0 : std::max(validFor, 1.0);
    PlanTime end = now.plusSeconds(seconds);
    if (!(end < plan.expiresAt)) end = plan.expiresAt;
    ApprovalRecord record{plan.id, plan.digest, end};
    ApprovalRegistry& shared = registry();
    std::lock_guard guard(shared.lock);
    shared.records.insert_or_assign(token, std::move(record));
    return token;
}

PlanStatus CleanupApprovalBroker::consumeApproval(std::string_view token, const CleanupPlan& plan, PlanTime now) const {
    std::optional<ApprovalRecord> record;
    {
        ApprovalRegistry& shared = registry();
        std::lock_guard guard(shared.lock);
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

}  // namespace sorvi::cleanup
