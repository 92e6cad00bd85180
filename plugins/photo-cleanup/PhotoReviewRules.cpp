/*
 * Turns drag offsets, pending decisions and group choices into plain answers, keeping no state of
 * its own. The motion functions map one signed horizontal offset to an outcome, stamp opacities, a
 * tilt and a sink. The rest read a report or change the caller's selection, taking a group's first
 * photo as its best.
 */
#include "plugins/photo-cleanup/PhotoReviewRules.h"

#include <algorithm>
#include <cmath>

namespace sorvi::photocleanup {

PhotoReviewMotion::Release PhotoReviewMotion::release(double dx) noexcept {
    // The negated comparison sends NaN to SpringBack as well; exactly 130 points decides, 129 does
    // not.
    if (!(std::abs(dx) >= decisionDistance)) return Release::SpringBack;
    return dx < 0 ? Release::Remove : Release::Keep;
}

double PhotoReviewMotion::keepStampOpacity(double offset) noexcept {
    if (!(offset > stampThreshold)) return 0;
    // At 65 points this gives 65 / 130 = 0.5; just past 30 the stamp starts near 0.23, not 0.
    return std::min(std::abs(offset) / decisionDistance, 1.0);
}

double PhotoReviewMotion::removeStampOpacity(double offset) noexcept {
    if (!(offset < -stampThreshold)) return 0;
    return std::min(std::abs(offset) / decisionDistance, 1.0);
}

double PhotoReviewMotion::rotation(double offset, bool reduceMotion) noexcept { return reduceMotion ? 0 : offset / 22; }

double PhotoReviewMotion::drop(double offset) noexcept { return std::abs(offset) * 0.05; }

bool PendingReviewDecision::appliesTo(std::uint64_t openReview, const std::optional<ReviewSession>& session) const noexcept {
    // The session is tested first because the later terms dereference it.
    return session && openReview == review && session->index == index && index < session->items.size();
}

PhotoTally markedAmong(const std::vector<PhotoItem>& items, const PhotoIdSet& selection) {
    PhotoTally tally;
    for (const auto& item : items) {
        if (!selection.contains(item.id())) continue;
        ++tally.count;
        tally.bytes += item.byteSize.value_or(0);
    }
    return tally;
}

bool isBestOfGroup(const PhotoCleanupReport& report, const std::string& id) {
    return std::any_of(report.similarGroups.begin(), report.similarGroups.end(), [&](const SimilarGroup& group) {
        return !group.items.empty() && group.items.front().id() == id;
    });
}

void keepBestOnly(const SimilarGroup& group, PhotoIdSet& selection) {
    for (std::size_t i = 0; i < group.items.size(); ++i) {
        if (i == 0)
            selection.erase(group.items[i].id());
        else
            selection.insert(group.items[i].id());
    }
}

}  // namespace sorvi::photocleanup
