#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorvi::notch {

// What the notch views draw and say, for QML: the panel's geometry, colours and texts from the
// Qt-free rules (NotchGeometry, NotchVisualTexts, OverviewSnapshot's texts). A missing figure is
// passed as undefined or null. Stateless; main thread (a QML singleton).
class NotchDrawing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int expansionMilliseconds READ expansionMilliseconds CONSTANT)
    Q_PROPERTY(double collapsedBottomRadius READ collapsedBottomRadius CONSTANT)
    Q_PROPERTY(double expandedBottomRadius READ expandedBottomRadius CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static int expansionMilliseconds();
    [[nodiscard]] static double collapsedBottomRadius();
    [[nodiscard]] static double expandedBottomRadius();

    // Geometry: points of a history line ([QPointF]), its filled area, the shared peak.
    Q_INVOKABLE [[nodiscard]] QVariantList sparklinePoints(const QVariantList& values, double width, double height,
                                                           double peak) const;
    Q_INVOKABLE [[nodiscard]] QVariantList sparklineArea(const QVariantList& values, double width, double height,
                                                         double peak) const;
    Q_INVOKABLE [[nodiscard]] double sparklinePeak(const QVariantList& rxHistory, const QVariantList& txHistory,
                                                   double downRate, double upRate) const;
    Q_INVOKABLE [[nodiscard]] double percentFraction(const QVariant& percent) const;
    Q_INVOKABLE [[nodiscard]] double meterFillWidth(double progress, double width) const;
    // The kit colour role of a load ("quiet", "success", "amber", "danger").
    Q_INVOKABLE [[nodiscard]] QString loadRole(const QVariant& percent) const;
    // [{height, role}] of the first 16 cores.
    Q_INVOKABLE [[nodiscard]] QVariantList coreBars(const QVariantList& cores) const;
    Q_INVOKABLE [[nodiscard]] QColor healthColor(const QVariant& score, bool isLowSpace) const;
    // SVG path data of the panel's outline.
    Q_INVOKABLE [[nodiscard]] QString bezelOutline(double width, double height, double bottomRadius) const;

    // Texts.
    Q_INVOKABLE [[nodiscard]] QString ringScore(const QVariant& score) const;
    Q_INVOKABLE [[nodiscard]] QString ringLabel(const QVariant& score, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString percentText(const QVariant& percent, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString diskDetail(const QVariant& availableBytes, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString meterLabel(const QString& title, const QString& detail) const;
    Q_INVOKABLE [[nodiscard]] QString cpuLabel(const QVariant& usage, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString downRateText(double rate) const;
    Q_INVOKABLE [[nodiscard]] QString upRateText(double rate) const;
    Q_INVOKABLE [[nodiscard]] QString networkLabel(double downRate, double upRate, bool english) const;
    // The strip's spoken label from the two chosen metrics' raw values and value texts.
    Q_INVOKABLE [[nodiscard]] QString stripLabel(bool hasReport, const QString& leftMetric, const QString& leftValue,
                                                 const QString& rightMetric, const QString& rightValue,
                                                 bool english) const;
    // A fixed text of the panel: "stripHint", "healthCaption", "diskTitle", "memoryTitle",
    // "cpuTitle", "networkTitle", "openOverview", "openOverviewHint"; "" for any other name.
    Q_INVOKABLE [[nodiscard]] QString text(const QString& name, bool english) const;
};

}  // namespace sorvi::notch
