/*
 * Passes the timeline's geometry to QML as values it can draw. Strokes become pairs of points,
 * while outlines become path text in which each one is a closed subpath. The shapes are computed
 * anew on every call from the arguments alone.
 */
#include "ChatShapes.h"

#include <QPointF>

#include "plugins/editor-chats/WeeklyTimeline.h"

namespace sorvi::editorchats {

namespace {

// Writes "M" before the first point, "L" before the others and "Z" at the end. The numbers have
// three decimals and a decimal point in every locale. An empty outline adds nothing, so no stray
// "Z" appears.
void appendPath(QString& path, const ShapeOutline& outline) {
    for (std::size_t i = 0; i < outline.size(); ++i) {
        path += QStringLiteral("%1%2 %3 ")
                    .arg(i == 0 ? QLatin1Char('M') : QLatin1Char('L'))
                    .arg(outline[i].x, 0, 'f', 3)
                    .arg(outline[i].y, 0, 'f', 3);
    }
    if (!outline.empty()) path += QStringLiteral("Z ");
}

// Joins the outlines into one string, so a single path element can draw them all.
QString pathOf(const std::vector<ShapeOutline>& outlines) {
    QString path;
    for (const ShapeOutline& outline : outlines) appendPath(path, outline);
    return path;
}

QString pathOf(const ShapeOutline& outline) {
    QString path;
    appendPath(path, outline);
    return path;
}

}  // namespace

double ChatShapes::stripeWidth() { return kStripeWidth; }

QVariantList ChatShapes::stripes(double width, double height) {
    QVariantList paths;
    for (const StripeLine& line : stripeLines(0, 0, width, height)) {
        paths.append(QVariant(QVariantList{QPointF(line.x1, line.y1), QPointF(line.x2, line.y2)}));
    }
    return paths;
}

QString ChatShapes::stripesWithin(double width, double height, double radius) {
    return pathOf(stripeOutlines(0, 0, width, height, roundedRectOutline(0, 0, width, height, radius)));
}

QVariantMap ChatShapes::bar(double width, double rest, double shown, double marked) {
    const WeeklyBarShape shape = weeklyBarShape({rest, shown, marked}, width);
    return {{QStringLiteral("rest"), pathOf(shape.rest)},
            {QStringLiteral("shown"), pathOf(shape.shown)},
            {QStringLiteral("marked"), pathOf(shape.marked)},
            {QStringLiteral("stripes"), pathOf(shape.stripes)}};
}

}  // namespace sorvi::editorchats
