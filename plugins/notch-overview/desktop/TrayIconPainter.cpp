/*
 * Paints the tray icon as an image: either the loading ring or two short figures, one above the
 * other. The texts are first shortened by compactFigure, then set in the largest font that fits
 * their line. Drawing works in device-independent units, and the image's pixel ratio scales them
 * to real pixels. In the low space state the warning mark's width is taken from the upper line
 * before its font is chosen.
 */
#include "plugins/notch-overview/desktop/TrayIconPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace sorvi::notch {

namespace {

QColor inkOf(TrayIconVariant variant) {
    return variant == TrayIconVariant::Light ? QColor(0x1d, 0x1d, 0x1f) : QColor(0xf5, 0xf5, 0xf7);
}

const QColor kWarning(0xff, 0xc7, 0x47);

// The largest pixel size (at most `maxPixels`) at which `text` fits into `width`.
QFont fittedFont(const QString& text, qreal width, qreal maxPixels) {
    QFont font;
    font.setWeight(QFont::DemiBold);
    qreal pixels = maxPixels;
    // Steps down by half a pixel while the font uses the whole part: from 10.45 it tries 10, then
    // 9 at 9.95 and again at 9.45. The loop ends at 5 even if the text is still too wide, so a
    // long text can be cut off but does not shrink further.
    for (; pixels > 5; pixels -= 0.5) {
        font.setPixelSize(static_cast<int>(std::floor(pixels)));
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) break;
    }
    font.setPixelSize(static_cast<int>(std::max<qreal>(5, std::floor(pixels))));
    return font;
}

void drawLoading(QPainter& painter, qreal size, const QColor& ink) {
    const qreal stroke = std::max<qreal>(1.0, size / 14);
    // The stroke and a small margin are taken off so the ring stays inside the image: at size 16
    // the stroke is about 1.14 and the radius 8 - 1.14 - 1.28, about 5.58.
    const qreal radius = size / 2 - stroke - size * 0.08;
    const QPointF centre(size / 2, size / 2);
    painter.setPen(QPen(ink, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const qreal dot = std::max<qreal>(1.0, size / 16);
    // The dots sit at the centre and half a radius to either side of it.
    for (int i = -1; i <= 1; ++i) painter.drawEllipse(QPointF(centre.x() + i * radius * 0.5, centre.y()), dot, dot);
}

// Shared by drawWarning and drawTrayIcon, so the space kept free matches the mark that is drawn.
// At size 22 it is 7.48; below about 14.7 the minimum of 5 applies.
qreal warningSize(qreal size) { return std::max<qreal>(5, size * 0.34); }

void drawWarning(QPainter& painter, qreal size) {
    const qreal mark = warningSize(size);
    const QRectF box(size - mark, 0, mark, mark);
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kWarning);
    painter.drawPath(triangle);
    painter.setPen(QPen(QColor(0x1d, 0x1d, 0x1f), std::max<qreal>(1.0, mark / 7)));
    const qreal x = box.center().x();
    painter.drawLine(QPointF(x, box.top() + mark * 0.35), QPointF(x, box.top() + mark * 0.68));
    painter.drawPoint(QPointF(x, box.top() + mark * 0.84));
}

}  // namespace

QString compactFigure(const QString& figure) {
    static const QRegularExpression size(QStringLiteral("^([0-9.,]+) ([KMGT])B$"));
    static const QRegularExpression percent(QStringLiteral("^([0-9]+)(?:\\.([0-9]))?%$"));
    if (const auto match = size.match(figure); match.hasMatch()) {
        // Whole numbers from 10 up: the icon has no room for a decimal there.
        QString number = match.captured(1);
        // Commas are taken as thousands separators and removed for the conversion: "1,234.6 GB"
        // becomes 1234.6 and then "1235G". Below 10 the digits stay as written, so "9.96 GB" gives
        // "9.96G".
        const double value = QString(number).remove(QLatin1Char(',')).toDouble();
        if (value >= 10) number = QString::number(static_cast<long long>(std::llround(value)));
        return number + match.captured(2);
    }
    if (const auto match = percent.match(figure); match.hasMatch()) {
        // The match without its percent sign is rounded to the nearest whole number, halves
        // upwards: "99.5%" becomes "100%".
        const double value = QString(match.captured(0)).chopped(1).toDouble();
        return QString::number(static_cast<long long>(std::llround(value))) + QLatin1Char('%');
    }
    // The part before the first space is kept; a text without a space comes back whole.
    if (figure.startsWith(QStringLiteral("↓"))) return figure.section(QLatin1Char(' '), 0, 0);
    return figure;
}

QImage drawTrayIcon(const NotchTrayContent& content, int size, TrayIconVariant variant, qreal devicePixelRatio) {
    // Size 22 at ratio 1.5 gives 33 real pixels. The lower bound of 1 keeps the image from being
    // null, which could not be painted on.
    const int pixels = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the coordinates below run from 0 to size at any
    // ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised pixels, so it has to be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = inkOf(variant);
    const qreal side = size;
    if (content.symbol == NotchTraySymbol::Loading) {
        drawLoading(painter, side, ink);
        return image;
    }
    const QString top = compactFigure(QString::fromStdString(content.leftFigure));
    const QString bottom = compactFigure(QString::fromStdString(content.rightFigure));
    const qreal lineHeight = side / 2;
    const qreal width = side - 1;
    // While space is low the warning mark takes the upper right corner; the upper figure keeps
    // clear of it.
    const bool warning = content.symbol == NotchTraySymbol::LowSpace;
    // At size 22 the upper figure gets 22 - 7.48 - 1 = 13.52 instead of 21, so its font may come
    // out smaller than the lower one's.
    const qreal topWidth = warning ? side - warningSize(side) - 1 : width;
    painter.setPen(ink);
    painter.setFont(fittedFont(top, topWidth, lineHeight * 0.95));
    painter.drawText(QRectF(0, 0, topWidth + 1, lineHeight), Qt::AlignCenter, top);
    painter.setFont(fittedFont(bottom, width, lineHeight * 0.95));
    painter.drawText(QRectF(0, lineHeight, side, lineHeight), Qt::AlignCenter, bottom);
    if (warning) drawWarning(painter, side);
    return image;
}

}  // namespace sorvi::notch
