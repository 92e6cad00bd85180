#include "ui-kit/qml/Motion.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <cmath>

#include "ui-kit/rules/SpringCurve.h"

namespace sorvi::kit {

Motion* Motion::s_instance = nullptr;

namespace {

// QEasingCurve takes a plain function of progress (0…1 over the settling time), so each
// spring gets its own instantiation.
template <const SpringCurve& spring>
qreal springEasing(qreal progress) {
    static const double settle = spring.settlingTime();
    return progress >= 1.0 ? 1.0 : spring.value(progress * settle);
}

template <const SpringCurve& spring>
QEasingCurve easingOf() {
    QEasingCurve curve;
    curve.setCustomType(&springEasing<spring>);
    return curve;
}

int durationOf(const SpringCurve& spring) { return static_cast<int>(std::lround(spring.settlingTime() * 1000)); }

}  // namespace

Motion::Motion(bool reduceMotion, QObject* parent) : QObject(parent), m_reduceMotion(reduceMotion) {}

void Motion::setReduceMotion(bool reduce) {
    if (reduce != m_reduceMotion) {
        m_reduceMotion = reduce;
        emit reduceMotionChanged();
    }
}

QEasingCurve Motion::pressEasing() const { return easingOf<pressSpring>(); }
int Motion::pressDuration() const { return durationOf(pressSpring); }
QEasingCurve Motion::markEasing() const { return easingOf<selectionMarkSpring>(); }
int Motion::markDuration() const { return durationOf(selectionMarkSpring); }
QEasingCurve Motion::switchEasing() const { return easingOf<switchSpring>(); }
int Motion::switchDuration() const { return durationOf(switchSpring); }
QEasingCurve Motion::segmentEasing() const { return easingOf<segmentSpring>(); }
int Motion::segmentDuration() const { return durationOf(segmentSpring); }

void Motion::setInstance(Motion* instance) { s_instance = instance; }

Motion* Motion::create(QQmlEngine* engine, QJSEngine*) {
    if (s_instance != nullptr) {
        QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
        return s_instance;
    }
    return new Motion(false, engine);
}

}  // namespace sorvi::kit
