/*
 * Translates between QML values and the plain C++ rules that compute the notch's shapes, colours
 * and texts. Incoming variants become optional numbers, vectors and a language; the rules do the
 * work; the results go back as QString, QColor or variant lists. Nothing is stored between calls,
 * so a result depends on the arguments and the rules alone. A missing figure stays missing up to
 * the rules, except inside lists, where it counts as 0.
 */
#include "NotchDrawing.h"

#include <QPointF>
#include <QVariantMap>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "plugins/notch-overview/NotchGeometry.h"
#include "plugins/notch-overview/NotchVisualTexts.h"
#include "plugins/notch-overview/OverviewNotchMetric.h"
#include "plugins/notch-overview/OverviewSnapshot.h"
#include "ui-kit/rules/ColorRoles.h"

namespace sorvi::notch {

namespace {

// QML passes the language as a flag; false means Chinese.
AppResolvedLanguage languageOf(bool english) {
    return english ? AppResolvedLanguage::English : AppResolvedLanguage::Chinese;
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

// A figure handed over from QML: nothing for undefined, null or a value that is not a number.
std::optional<double> optionalNumber(const QVariant& value) {
    // An undefined QML value arrives as an invalid variant and null as a null one. Both are caught
    // first, because converting them could otherwise pass for a real 0.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // NaN is treated as missing, but infinity passes; the callers that convert to an integer test
    // for it themselves.
    if (!ok || std::isnan(number)) return std::nullopt;
    return number;
}

std::optional<int> optionalScore(const QVariant& value) {
    const auto number = optionalNumber(value);
    // Rounding an infinite value to an integer has no defined result, so it counts as no score. A
    // score of 87.6 becomes 88.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return static_cast<int>(std::lround(*number));
}

std::vector<double> numbers(const QVariantList& values) {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(values.size()));
    // A gap becomes 0 instead of being dropped, so the other values keep their positions: 3,
    // undefined, 5 gives 3, 0, 5.
    for (const QVariant& value : values) out.push_back(optionalNumber(value).value_or(0));
    return out;
}

QVariantList pointList(const std::vector<kit::ChartPoint>& points) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const kit::ChartPoint& point : points) list.append(QPointF(point.x, point.y));
    return list;
}

// Goes from status role to colour role to that role's name, so QML receives a name to look up and
// not a fixed colour.
QString roleName(kit::StatusRole role) { return qt(std::string(kit::colorRoleName(kit::colorRole(role)))); }

QString metricTitle(const QString& raw, AppResolvedLanguage language) {
    const auto metric = overviewNotchMetricFromRaw(raw.toStdString());
    // A raw value that names no known metric is shown as it is, so the label still has a word in
    // that place.
    return metric ? qt(title(*metric).in(language)) : raw;
}

}  // namespace

int NotchDrawing::expansionMilliseconds() { return NotchGeometry::expansionMilliseconds; }
double NotchDrawing::collapsedBottomRadius() { return NotchGeometry::collapsedBottomRadius; }
double NotchDrawing::expandedBottomRadius() { return NotchGeometry::expandedBottomRadius; }

QVariantList NotchDrawing::sparklinePoints(const QVariantList& values, double width, double height, double peak) const {
    return pointList(NotchGeometry::sparklinePoints(numbers(values), width, height, peak));
}

QVariantList NotchDrawing::sparklineArea(const QVariantList& values, double width, double height, double peak) const {
    // The area is built from the same points sparklinePoints returns for these arguments, so its
    // edge follows the line. Both calls need the same width, height and peak to match on screen.
    return pointList(
        NotchGeometry::sparklineArea(NotchGeometry::sparklinePoints(numbers(values), width, height, peak), width, height));
}

double NotchDrawing::sparklinePeak(const QVariantList& rxHistory, const QVariantList& txHistory, double downRate,
                                   double upRate) const {
    // Both histories and the two current rates go into one peak; passing it to both lines draws
    // them to the same scale.
    return NotchGeometry::sparklinePeak(numbers(rxHistory), numbers(txHistory), downRate, upRate);
}

double NotchDrawing::percentFraction(const QVariant& percent) const {
    // A missing percentage is passed on as missing, not as 0, and the rule decides which fraction
    // stands for it.
    return NotchGeometry::percentFraction(optionalNumber(percent));
}

double NotchDrawing::meterFillWidth(double progress, double width) const {
    return NotchGeometry::meterFillWidth(progress, width);
}

QString NotchDrawing::loadRole(const QVariant& percent) const {
    return roleName(NotchGeometry::loadColor(optionalNumber(percent)));
}

QVariantList NotchDrawing::coreBars(const QVariantList& cores) const {
    QVariantList bars;
    for (const CoreBar& bar : NotchGeometry::coreBars(numbers(cores))) {
        // The keys "height" and "role" are what QML reads from each bar, so renaming them here
        // means changing the views as well.
        bars.append(QVariantMap{{QStringLiteral("height"), bar.height}, {QStringLiteral("role"), roleName(bar.color)}});
    }
    return bars;
}

QColor NotchDrawing::healthColor(const QVariant& score, bool isLowSpace) const {
    const NotchColor color = NotchGeometry::healthColor(optionalScore(score), isLowSpace);
    // fromRgbF takes components from 0 to 1, the scale the rule's colour has to use.
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

QString NotchDrawing::bezelOutline(double width, double height, double bottomRadius) const {
    // The outline comes back as path text, so the view can redraw it for any size and radius while
    // the panel changes shape.
    return qt(NotchGeometry::bezelOutline(width, height, bottomRadius));
}

QString NotchDrawing::ringScore(const QVariant& score) const { return qt(NotchVisualTexts::ringScore(optionalScore(score))); }

QString NotchDrawing::ringLabel(const QVariant& score, bool english) const {
    return qt(NotchVisualTexts::ringLabel(optionalScore(score), languageOf(english)));
}

QString NotchDrawing::percentText(const QVariant& percent, bool english) const {
    return qt(NotchVisualTexts::percent(optionalNumber(percent), languageOf(english)));
}

QString NotchDrawing::diskDetail(const QVariant& availableBytes, bool english) const {
    const auto bytes = optionalNumber(availableBytes);
    // The finite test comes before the cast because converting an infinite double to an integer is
    // undefined. The cast drops any fraction of a byte: 1024.9 becomes 1024.
    const std::optional<std::int64_t> value =
        bytes && std::isfinite(*bytes) ? std::optional<std::int64_t>(static_cast<std::int64_t>(*bytes)) : std::nullopt;
    return qt(NotchVisualTexts::diskDetail(value, languageOf(english)));
}

QString NotchDrawing::meterLabel(const QString& title, const QString& detail) const {
    return qt(NotchVisualTexts::meterLabel(title.toStdString(), detail.toStdString()));
}

QString NotchDrawing::cpuLabel(const QVariant& usage, bool english) const {
    return qt(NotchVisualTexts::cpuLabel(optionalNumber(usage), languageOf(english)));
}

QString NotchDrawing::downRateText(double rate) const {
    // The rate is turned into text by rateText first, and the rule then adds the download wording;
    // upRateText and networkLabel use the same formatter, so a rate reads alike in all three.
    return qt(NotchVisualTexts::downRate(OverviewSnapshot::rateText(rate)));
}

QString NotchDrawing::upRateText(double rate) const {
    return qt(NotchVisualTexts::upRate(OverviewSnapshot::rateText(rate)));
}

QString NotchDrawing::networkLabel(double downRate, double upRate, bool english) const {
    return qt(NotchVisualTexts::networkLabel(OverviewSnapshot::rateText(downRate), OverviewSnapshot::rateText(upRate),
                                             languageOf(english)));
}

QString NotchDrawing::stripLabel(bool hasReport, const QString& leftMetric, const QString& leftValue,
                                 const QString& rightMetric, const QString& rightValue, bool english) const {
    const AppResolvedLanguage language = languageOf(english);
    // Each metric's raw value is replaced by its title in the chosen language and paired with its
    // value text, left pair first. hasReport is passed along, so the wording without a report is
    // the rule's decision.
    return qt(NotchVisualTexts::stripLabel(
        hasReport, {metricTitle(leftMetric, language).toStdString(), leftValue.toStdString()},
        {metricTitle(rightMetric, language).toStdString(), rightValue.toStdString()}, language));
}

QString NotchDrawing::text(const QString& name, bool english) const {
    const auto& texts = NotchVisualTexts::panel();
    const AppResolvedLanguage language = languageOf(english);
    // The table holds pointers to the texts, so nothing is copied before a match. A new panel text
    // needs a row here before QML can ask for it by name.
    const std::pair<const char*, const LocalizedText*> table[] = {
        {"stripHint", &texts.stripHint},       {"healthCaption", &texts.healthCaption},
        {"diskTitle", &texts.diskTitle},       {"memoryTitle", &texts.memoryTitle},
        {"cpuTitle", &texts.cpuTitle},         {"networkTitle", &texts.networkTitle},
        {"openOverview", &texts.openOverview}, {"openOverviewHint", &texts.openOverviewHint},
    };
    for (const auto& [key, localized] : table) {
        // Names must match exactly, including case: "cpuTitle" is found, "CpuTitle" falls through
        // to the empty string.
        if (name == QLatin1String(key)) return qt(localized->in(language));
    }
    return {};
}

}  // namespace sorvi::notch
