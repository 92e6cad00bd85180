/*
 * Splits the entries of a preview report into three lists by status, keeping the report's order
 * within each, and answers which entries may be selected and which start selected.
 */
#include "core/previews/SmartCleanReviewPlan.h"

namespace sorvi::previews {

SmartCleanReviewPlan SmartCleanReviewPlan::make(const CleanPreviewReport& report) {
    SmartCleanReviewPlan plan;
    for (const CleanPreviewEntry& entry : report.entries()) {
        switch (entry.status()) {
            case CleanPreviewEntryStatus::Cleanable: plan.suggested.push_back(entry); break;
            case CleanPreviewEntryStatus::Review: plan.needsReview.push_back(entry); break;
            // Any status other than the two above lands here, including one added later, so it
            // stays unselectable until it is given a case.
            default: plan.excluded.push_back(entry); break;
        }
    }
    return plan;
}

std::set<std::string> SmartCleanReviewPlan::defaultSelectedPaths() const {
    std::set<std::string> paths;
    for (const CleanPreviewEntry& entry : suggested) paths.insert(entry.path());
    return paths;
}

const std::vector<CleanPreviewEntry>& SmartCleanReviewPlan::entries(SmartCleanReviewBucket bucket) const {
    switch (bucket) {
        case SmartCleanReviewBucket::Suggested: return suggested;
        case SmartCleanReviewBucket::NeedsReview: return needsReview;
        // Leaves the switch for the shared return below, which also gives a value outside the enum
        // the excluded rows.
        case SmartCleanReviewBucket::Excluded: break;
    }
    return excluded;
}

std::vector<CleanPreviewEntry> SmartCleanReviewPlan::selectableEntries(SmartCleanReviewBucket bucket) const {
    if (bucket == SmartCleanReviewBucket::Excluded) return {};
    return entries(bucket);
}

}  // namespace sorvi::previews
