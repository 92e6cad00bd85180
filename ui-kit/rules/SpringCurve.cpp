/*
 * Evaluates a spring's movement from 0 to 1 in closed form, so any moment can be asked for without
 * stepping through earlier ones. settlingTime samples value to find when the movement has calmed
 * down.
 */
#include "ui-kit/rules/SpringCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvi::kit {

double SpringCurve::value(double seconds) const noexcept {
    // A response that is not positive means an instant jump to 1, which also avoids dividing by
    // zero below.
    if (!(seconds > 0) || !(response > 0)) {
        return seconds > 0 ? 1.0 : 0.0;
    }
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    if (zeta >= 1.0) {
        // Critically (or over-) damped: treated as critical, which settles fastest without overshoot.
        return 1.0 - std::exp(-omega * seconds) * (1.0 + omega * seconds);
    }
    const double omegaD = omega * std::sqrt(1.0 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * seconds);
    return 1.0 - decay * (std::cos(omegaD * seconds) + zeta * omega / omegaD * std::sin(omegaD * seconds));
}

double SpringCurve::settlingTime(double tolerance) const noexcept {
    double lastOutside = 0.0;
    // The scan cannot stop at the first sample within tolerance, because an overshooting spring
    // crosses 1 and leaves the band again.
    for (int ms = 0; ms <= 10000; ++ms) {
        const double t = ms / 1000.0;
        if (std::abs(value(t) - 1.0) > tolerance) {
            lastOutside = t;
        }
    }
    return std::min(10.0, lastOutside + 0.001);
}

}  // namespace sorvi::kit
