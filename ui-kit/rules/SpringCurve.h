#pragma once

namespace sorvi::kit {

// A spring given as response (seconds per undamped oscillation) and damping fraction
// (1 = critically damped, below 1 overshoots), moving from 0 to 1 from rest.
struct SpringCurve {
    double response = 0.3;
    double dampingFraction = 1.0;

    // Position at `seconds` after the start; 0 at the start, tending to 1.
    [[nodiscard]] double value(double seconds) const noexcept;
    // The first time after which the position stays within `tolerance` of 1 (sampled every
    // millisecond, capped at 10 seconds).
    [[nodiscard]] double settlingTime(double tolerance = 0.001) const noexcept;
};

// The springs of the kit's controls.
inline constexpr SpringCurve pressSpring{0.22, 1.0};
inline constexpr SpringCurve selectionMarkSpring{0.2, 0.8};
inline constexpr SpringCurve switchSpring{0.24, 0.86};
inline constexpr SpringCurve segmentSpring{0.28, 0.92};

}  // namespace sorvi::kit
