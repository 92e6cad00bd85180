/*
 * Holds the reduce-motion flag and derives an easing curve and a duration from each control's
 * spring. Both values of a pair come from the same spring constant, so an animation has to use
 * them together.
 */
#include "ui-kit/qml/Motion.h"

#include <QJSEngine>
#include <QQmlEngine>

#include "ui-kit/qml/SpringEasing.h"
#include "ui-kit/rules/SpringCurve.h"

namespace sorvi::kit {

Motion* Motion::s_instance = nullptr;

namespace {

// The spring is a template argument because `springEasingCurve` takes it as one; it must therefore
// be an object with static storage duration.
template <const SpringCurve& spring>
QEasingCurve easingOf() {
    return springEasingCurve<spring>();
}

int durationOf(const SpringCurve& spring) { return springDuration(spring); }

}  // namespace

Motion::Motion(bool reduceMotion, QObject* parent) : QObject(parent), m_reduceMotion(reduceMotion) {}

void Motion::setReduceMotion(bool reduce) {
    // Assigning the current value emits nothing, so bindings are not re-evaluated needlessly.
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
        // The registered instance belongs to C++, so the engine must not delete it.
        QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
        return s_instance;
    }
    // Parented to the engine and deleted with it.
    return new Motion(false, engine);
}

}  // namespace sorvi::kit
