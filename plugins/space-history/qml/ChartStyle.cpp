/*
 * Applies points, marks and styling to Qt Charts objects that QML passes in as plain QObject
 * pointers. Each method that takes an object casts it to the chart type it needs and does nothing
 * if the cast fails, so a null or mismatched object is ignored without a message. No state is kept
 * between calls.
 */
#include "ChartStyle.h"

#include <QPen>
#include <QSet>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QXYSeries>

namespace sorvi::spacehistory {

void ChartStyle::fill(QObject* series, const QVariantList& points) const {
    auto* xy = qobject_cast<QXYSeries*>(series);
    if (xy == nullptr) return;
    QList<QPointF> values;
    values.reserve(points.size());
    // A point without an x or y gets 0 for it, because an invalid variant converts to 0.
    for (const QVariant& point : points) {
        const QVariantMap map = point.toMap();
        values.append(QPointF(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble()));
    }
    // Replacing the whole list at once notifies the chart once instead of once per point.
    xy->replace(values);
}

// Old marks are removed first, since the axis would otherwise keep them beside the new ones. Marks
// must come in ascending order: the axis refuses a category whose end is not above the previous
// one.
void ChartStyle::setMarks(QObject* axis, double min, double max, const QVariantList& marks) const {
    auto* categories = qobject_cast<QCategoryAxis*>(axis);
    // Written as a negation so that a NaN bound is refused along with an empty or reversed range.
    if (categories == nullptr || !(max > min)) return;
    for (const QString& label : categories->categoriesLabels()) categories->remove(label);
    // Marks stand on their values; a mark on the lower end needs a start just below it.
    categories->setStartValue(min - (max - min) * 1e-9);
    categories->setRange(min, max);
    QSet<QString> used;
    for (const QVariant& mark : marks) {
        const QVariantMap map = mark.toMap();
        const double value = map.value(QStringLiteral("value")).toDouble();
        if (value < min || value > max) continue;
        QString label = map.value(QStringLiteral("label")).toString();
        while (used.contains(label)) label += QChar(0x200B);  // the axis keys its marks by label
        used.insert(label);
        categories->append(label, value);
    }
    categories->setRange(min, max);
}

void ChartStyle::styleAxis(QObject* axis, const QColor& grid, double opacity, const QColor& labels,
                           const QFont& font) const {
    auto* styled = qobject_cast<QAbstractAxis*>(axis);
    if (styled == nullptr) return;
    QPen pen(withAlpha(grid, opacity));
    pen.setWidthF(0.5);
    pen.setDashPattern({6.0, 6.0});  // in pen widths: 3 on, 3 off
    styled->setGridLineVisible(true);
    styled->setGridLinePen(pen);
    styled->setMinorGridLineVisible(false);
    styled->setLabelsColor(labels);
    styled->setLabelsFont(font);
    styled->setTruncateLabels(false);  // the axis makes room for its labels
}

void ChartStyle::styleCategories(QObject* axis, const QColor& labels, const QFont& font) const {
    auto* styled = qobject_cast<QAbstractAxis*>(axis);
    if (styled == nullptr) return;
    styled->setGridLineVisible(false);
    styled->setLabelsColor(labels);
    styled->setLabelsFont(font);
    styled->setTruncateLabels(false);
}

QColor ChartStyle::withAlpha(const QColor& color, double alpha) const {
    QColor result = color;
    // Scales the colour's own alpha instead of replacing it: an alpha of 0.5 with a factor of 0.4
    // gives 0.2.
    result.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return result;
}

}  // namespace sorvi::spacehistory
