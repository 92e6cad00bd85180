/*
 * Works out the moving segment of an endless progress bar, when its slide must restart, and the
 * limited fractions for determinate bars and gauges. SlidingSegmentState remembers the last width
 * laid out, so repeated layouts do not disturb a running slide.
 */
#include "ui-kit/rules/SlidingSegmentBar.h"

#include <algorithm>
#include <cmath>

namespace sorvi::kit {

std::optional<SlidingSegmentGeometry> slidingSegmentGeometry(double width, double height) noexcept {
    // Written as a negation so that NaN is turned away too.
    if (!(width > 0)) {
        return std::nullopt;
    }
    SlidingSegmentGeometry g;
    // The minimum takes over below a width of 150: a bar of 100 gets 48, one of 200 gets 64.
    g.segmentWidth = std::max(width * 0.32, 48.0);
    g.cornerRadius = std::max(height, 0.0) / 2;
    g.restLeft = width * 0.34;
    // The cycle runs the segment's centre from s/2 - 0.35 w to 1.05 w + s/2.
    g.slideFromLeft = -0.35 * width;
    g.slideToLeft = 1.05 * width;
    return g;
}

SlidingSegmentState::Action SlidingSegmentState::layout(double width) noexcept {
    if (!(width > 0) || width == m_laidOutWidth) {
        return Action::None;
    }
    m_laidOutWidth = width;
    return m_animates ? Action::StartSlide : Action::PlaceStill;
}

void SlidingSegmentState::setAnimates(bool animates) noexcept {
    if (animates != m_animates) {
        m_animates = animates;
        // No accepted width equals -1, so the next valid layout acts again.
        m_laidOutWidth = -1;
    }
}

std::optional<double> determinateProgress(std::optional<double> progress) noexcept {
    if (!progress || !std::isfinite(*progress)) {
        return std::nullopt;
    }
    return std::clamp(*progress, 0.0, 1.0);
}

double gaugeFraction(double value) noexcept {
    if (!std::isfinite(value)) {
        return 0.0;
    }
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace sorvi::kit
