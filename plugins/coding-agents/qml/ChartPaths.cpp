/*
 * Turns chart geometry into the SVG path strings that shapes draw, and picks one language of a
 * two-language text as a QString.
 */
#include "ChartPaths.h"

namespace sorvi::codingagentsfeature {
namespace {

// Fixed notation keeps exponents out of the path data; 1.5 becomes "1.500".
QString number(double value) { return QString::number(value, 'f', 3); }

}  // namespace

QString polygonPath(const std::vector<ChartPoint>& points) {
    QString path;
    for (std::size_t i = 0; i < points.size(); ++i)
        path += (i == 0 ? QStringLiteral("M ") : QStringLiteral(" L ")) + number(points[i].x) + QLatin1Char(' ') +
                number(points[i].y);
    // No points give an empty string, since a lone Z would close a path that never began.
    if (!points.empty()) path += QStringLiteral(" Z");
    return path;
}

QString stripesPath(const std::vector<StripeSegment>& lines) {
    QString path;
    for (const StripeSegment& line : lines) {
        if (!path.isEmpty()) path += QLatin1Char(' ');
        path += QStringLiteral("M ") + number(line.x1) + QLatin1Char(' ') + number(line.y1) + QStringLiteral(" L ") +
                number(line.x2) + QLatin1Char(' ') + number(line.y2);
    }
    return path;
}

QString textIn(const scan::LocalizedText& text, bool english) {
    return QString::fromStdString(english ? text.en : text.zh);
}

}  // namespace sorvi::codingagentsfeature
