#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/photo-cleanup/PhotoCleanupReport.h"
#include "plugins/photo-cleanup/PhotoCleanupState.h"
#include "plugins/photo-cleanup/SimilarGroup.h"

namespace sorvi::photocleanup {

// How the card of the one-by-one review moves: the distance a released drag must cover to
// decide, the stamps that fade in on the way, the tilt and the fly-out. Distances in points.
struct PhotoReviewMotion {
    PhotoReviewMotion() = delete;

    static constexpr double decisionDistance = 130;
    // A stamp shows only once the card moved further than this towards its side.
    static constexpr double stampThreshold = 30;
    // How far a decided card flies, and for how long, before the decision is applied.
    static constexpr double flyOutDistance = 900;
    static constexpr int flyOutMilliseconds = 200;
    // A drag starts after this many points.
    static constexpr double minimumDrag = 4;

    enum class Release { SpringBack, Keep, Remove };
    // A drag released `dx` points to the right (negative: to the left).
    [[nodiscard]] static Release release(double dx) noexcept;

    // 0 up to the threshold, then the distance over the decision distance, at most 1; KEEP
    // reads rightward offsets, REMOVE leftward ones.
    [[nodiscard]] static double keepStampOpacity(double offset) noexcept;
    [[nodiscard]] static double removeStampOpacity(double offset) noexcept;

    // Degrees the card turns at `offset` (none with reduced motion), and how far it sinks.
    [[nodiscard]] static double rotation(double offset, bool reduceMotion) noexcept;
    [[nodiscard]] static double drop(double offset) noexcept;
};

// A decision waiting for its card to fly out: the review it was made in (the model counts
// the reviews it starts) and the photo position it was made at. It still applies only when
// that review is open and has not moved on; otherwise it is dropped, so that a review closed
// and opened again during the fly-out never takes the old decision for its first photo.
struct PendingReviewDecision {
    std::uint64_t review = 0;
    std::size_t index = 0;
    bool remove = false;

    [[nodiscard]] bool appliesTo(std::uint64_t openReview, const std::optional<ReviewSession>& session) const noexcept;
};

// The number and known bytes (unknown sizes count 0) of some photos.
struct PhotoTally {
    std::int64_t count = 0;
    std::int64_t bytes = 0;

    friend bool operator==(const PhotoTally&, const PhotoTally&) = default;
};

// The marked photos among `items` (a review's photos at its end, a group's on its card).
[[nodiscard]] PhotoTally markedAmong(const std::vector<PhotoItem>& items, const PhotoIdSet& selection);
// True when the photo heads one of the report's similar groups (each lists its best first).
[[nodiscard]] bool isBestOfGroup(const PhotoCleanupReport& report, const std::string& id);
// Keep Best Only: the group's first photo leaves the selection, every other one joins it.
void keepBestOnly(const SimilarGroup& group, PhotoIdSet& selection);

}  // namespace sorvi::photocleanup
