#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/previews/CleanPreviewReport.h"
#include "core/scan-model/RawValue.h"

namespace sorvi::previews {

// The three review buckets of a Smart Clean preview, in display order.
enum class SmartCleanReviewBucket { Suggested, NeedsReview, Excluded };

}  // namespace sorvi::previews

template <>
struct sorvi::scan::RawValueTraits<sorvi::previews::SmartCleanReviewBucket> {
    static constexpr std::string_view typeName = "SmartCleanReviewBucket";
    static constexpr std::array<std::string_view, 3> names{"suggested", "needsReview", "excluded"};
};

namespace sorvi::previews {

// A preview's rows split by status: cleanable rows are suggested (and start selected), review
// rows need the user's judgement, every other row is excluded and can never be selected.
struct SmartCleanReviewPlan {
    std::vector<CleanPreviewEntry> suggested;
    std::vector<CleanPreviewEntry> needsReview;
    std::vector<CleanPreviewEntry> excluded;

    [[nodiscard]] static SmartCleanReviewPlan make(const CleanPreviewReport& report);

    // The paths of the suggested rows.
    [[nodiscard]] std::set<std::string> defaultSelectedPaths() const;
    [[nodiscard]] const std::vector<CleanPreviewEntry>& entries(SmartCleanReviewBucket bucket) const;
    // The bucket's rows, except for the excluded bucket, whose rows are never selectable.
    [[nodiscard]] std::vector<CleanPreviewEntry> selectableEntries(SmartCleanReviewBucket bucket) const;

    friend bool operator==(const SmartCleanReviewPlan&, const SmartCleanReviewPlan&) = default;
};

}  // namespace sorvi::previews
