#pragma once

#include <QString>

#include <vector>

#include "plugins/coding-agents/CodingAgentsCharts.h"

namespace sorvi::codingagentsfeature {

// The SVG path data the views' shapes draw: a closed polygon, or one move-and-line per stripe.
[[nodiscard]] QString polygonPath(const std::vector<ChartPoint>& points);
[[nodiscard]] QString stripesPath(const std::vector<StripeSegment>& lines);
// A text of the chosen language as a QString.
[[nodiscard]] QString textIn(const scan::LocalizedText& text, bool english);

}  // namespace sorvi::codingagentsfeature
