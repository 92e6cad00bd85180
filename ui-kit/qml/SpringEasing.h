#pragma once

#include <QEasingCurve>
#include <cmath>

#include "ui-kit/rules/SpringCurve.h"

namespace sorvi::kit {

// A spring as an easing curve of progress (0…1 over the time in which it settles). QEasingCurve
// takes a plain function of progress, so each spring gets its own instantiation.
template <const SpringCurve& spring>
qreal springEasing(qreal progress) {
    static const double settle = spring.settlingTime();
    return progress >= 1.0 ? 1.0 : spring.value(progress * settle);
}

template <const SpringCurve& spring>
QEasingCurve springEasingCurve() {
    QEasingCurve curve;
    curve.setCustomType(&springEasing<spring>);
    return curve;
}

// The time in which a spring settles, in milliseconds.
inline int springDuration(const SpringCurve& spring) { return static_cast<int>(std::lround(spring.settlingTime() * 1000)); }

}  // namespace sorvi::kit
