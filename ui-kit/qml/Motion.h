#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace sorvi::kit {

// The reduce-motion setting and the springs of the kit's controls as easing curves with the
// duration in which each spring settles. Views animate only while `reduceMotion` is false.
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QEasingCurve pressEasing READ pressEasing CONSTANT)
    Q_PROPERTY(int pressDuration READ pressDuration CONSTANT)
    Q_PROPERTY(QEasingCurve markEasing READ markEasing CONSTANT)
    Q_PROPERTY(int markDuration READ markDuration CONSTANT)
    Q_PROPERTY(QEasingCurve switchEasing READ switchEasing CONSTANT)
    Q_PROPERTY(int switchDuration READ switchDuration CONSTANT)
    Q_PROPERTY(QEasingCurve segmentEasing READ segmentEasing CONSTANT)
    Q_PROPERTY(int segmentDuration READ segmentDuration CONSTANT)

public:
    // Not default-constructible on purpose: QML must take the instance handed over by create().
    explicit Motion(bool reduceMotion, QObject* parent = nullptr);

    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    [[nodiscard]] QEasingCurve pressEasing() const;
    [[nodiscard]] int pressDuration() const;
    [[nodiscard]] QEasingCurve markEasing() const;
    [[nodiscard]] int markDuration() const;
    [[nodiscard]] QEasingCurve switchEasing() const;
    [[nodiscard]] int switchDuration() const;
    [[nodiscard]] QEasingCurve segmentEasing() const;
    [[nodiscard]] int segmentDuration() const;

    static void setInstance(Motion* instance);
    static Motion* create(QQmlEngine* engine, QJSEngine* scriptEngine);

signals:
    void reduceMotionChanged();

private:
    bool m_reduceMotion = false;
    static Motion* s_instance;
};

}  // namespace sorvi::kit
