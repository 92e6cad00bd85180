#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace sorvi::spacehistory {

// What the page's charts set from C++ because QML cannot: grid pens (0.5 wide, dashed 3 on,
// 3 off), the marks of category axes (placed on their values, with the range set exactly) and
// the points of a series in one call.
class ChartStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A series' points from [{x, y}, …], replacing the old ones.
    Q_INVOKABLE void fill(QObject* series, const QVariantList& points) const;
    // A category axis's range (exactly min…max) and its marks [{value, label}, …] on their
    // values; labels are kept unique.
    Q_INVOKABLE void setMarks(QObject* axis, double min, double max, const QVariantList& marks) const;
    // Grid in `grid` at `opacity`, 0.5 wide, dashed 3 on 3 off; labels in `labels` and `font`.
    Q_INVOKABLE void styleAxis(QObject* axis, const QColor& grid, double opacity, const QColor& labels,
                               const QFont& font) const;
    // Labels only, no grid.
    Q_INVOKABLE void styleCategories(QObject* axis, const QColor& labels, const QFont& font) const;
    Q_INVOKABLE [[nodiscard]] QColor withAlpha(const QColor& color, double alpha) const;
};

}  // namespace sorvi::spacehistory
