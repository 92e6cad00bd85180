#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanError.h"

namespace sorvi::cleanup {

class CleanupPlanStore;

// Issues and consumes single-use approval tokens for cleanup plans. All brokers of a process
// share one registry under a mutex; tokens live only in this process's memory and never
// survive it. A token is bound to one plan and its digest, valid for a short time, and spent
// by its first presentation whether that succeeds or not. Tokens whose time is up are dropped
// from memory whenever a token is issued or presented. Thread-safe.
class CleanupApprovalBroker {
public:
    // Issues a token for a plan the factory made in this process (a plan read back from disk
    // is refused with approvalRequired: approval belongs to the moment the user confirmed what
    // was planned). The approval ends `validFor` seconds after `now` (at least 1 second) but
    // never after the plan's expiry. Fails with the plan's digest errors.
    [[nodiscard]] platform::Result<std::string, CleanupPlanError> issueApproval(const CleanupPlan& plan,
                                                                                double validFor, PlanTime now) const;

    // Issues a token for a plan that an earlier process prepared and stored, for a client that
    // asks by the plan's identifier to apply it (the request to apply is its confirmation). The
    // record is read again from `store`: it must be in state prepared and hold exactly `plan`,
    // whose digest must check; otherwise approvalRequired (or the store's or digest's error).
    // The approval ends as issueApproval's does.
    [[nodiscard]] platform::Result<std::string, CleanupPlanError> issueApprovalForStoredPlan(
        const CleanupPlan& plan, const CleanupPlanStore& store, double validFor, PlanTime now) const;

    // Spends the token; succeeds only when it was issued here for this plan id and digest and
    // `now` is before its end. Every failure is invalidApproval.
    [[nodiscard]] platform::Result<void, CleanupPlanError> consumeApproval(std::string_view token,
                                                                           const CleanupPlan& plan, PlanTime now) const;

    // How many tokens the process-wide registry holds (for tests).
    [[nodiscard]] std::size_t heldTokenCount() const;

private:
    // Records a new token for a plan whose right to approval was checked.
    [[nodiscard]] static platform::Result<std::string, CleanupPlanError> recordApproval(const CleanupPlan& plan,
                                                                                        double validFor, PlanTime now);
};

}  // namespace sorvi::cleanup
