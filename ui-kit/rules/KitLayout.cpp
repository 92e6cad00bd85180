/*
 * Works out the geometry and look of the kit's controls from plain numbers: page column, segments,
 * tab strip, label size, selection mark and switch knob. The functions keep no state and mostly
 * stand alone. The tab strip is the exception: tabStripLayout chooses an arrangement, equalColumns
 * builds the frames for the equal-width ones, and a local step fills in the height last.
 */
#include "ui-kit/rules/KitLayout.h"

#include <algorithm>
#include <cmath>

namespace sorvi::kit {

double pageColumnWidth(double containerWidth) noexcept {
    // The negated comparison also sends NaN to 0.
    if (!(containerWidth > 68.0)) {
        return 0.0;
    }
    return std::min(containerWidth - 68.0, 980.0);
}

std::vector<SegmentFrame> segmentFrames(double totalWidth, std::size_t count) {
    std::vector<SegmentFrame> frames;
    if (count == 0) {
        return frames;
    }
    constexpr double padding = 4;
    constexpr double spacing = 3;
    const double n = static_cast<double>(count);
    // Padding and gaps come off before the split: 200 wide with 4 segments leaves 200 - 8 - 9 =
    // 183, so each is 45.75 wide.
    const double inner = std::max(0.0, totalWidth - 2 * padding - spacing * (n - 1));
    const double width = inner / n;
    frames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        frames.push_back({padding + static_cast<double>(i) * (width + spacing), width});
    }
    return frames;
}

namespace {

// Tabs laid out in rows of `columns` equal columns, filled row by row.
TabStripLayout equalColumns(double totalWidth, std::size_t count, std::size_t columns, double tabHeight) {
    // Needs columns of at least 1, since it divides by it and subtracts 1 from an unsigned value.
    // The row count is rounded up: 5 tabs in 3 columns make 2 rows.
    TabStripLayout layout;
    const double width = std::max(0.0, (totalWidth - kTabSpacing * static_cast<double>(columns - 1)) / static_cast<double>(columns));
    layout.rows = (count + columns - 1) / columns;
    layout.frames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<double>(i / columns);
        const auto column = static_cast<double>(i % columns);
        layout.frames.push_back({column * (width + kTabSpacing), row * (tabHeight + kTabSpacing), width});
    }
    return layout;
}

}  // namespace

TabStripLayout tabStripLayout(double totalWidth, const std::vector<double>& contentWidths, double tabHeight) {
    const std::size_t count = contentWidths.size();
    tabHeight = std::isfinite(tabHeight) ? std::max(0.0, tabHeight) : 0.0;
    // Every non-empty result passes through here, so the height follows from the final row count.
    // The check for 0 rows keeps rows - 1 from wrapping around.
    const auto finish = [tabHeight](TabStripLayout layout) {
        layout.height = layout.rows == 0 ? 0.0 : static_cast<double>(layout.rows) * tabHeight + static_cast<double>(layout.rows - 1) * kTabSpacing;
        return layout;
    };
    if (count == 0) {
        return {};
    }
    if (!(totalWidth > 0) || !std::isfinite(totalWidth)) {
        return finish({std::vector<TabFrame>(count), 1, 0});
    }
    std::vector<double> needed;
    needed.reserve(count);
    for (const double content : contentWidths) {
        needed.push_back((std::isfinite(content) ? std::max(0.0, content) : 0.0) + 2 * kTabPadding);
    }
    // Widths that are computed, not measured, may miss by a rounding error.
    constexpr double slack = 1e-6;
    const double widest = *std::max_element(needed.begin(), needed.end());
    const double n = static_cast<double>(count);
    const double inRow = totalWidth - kTabSpacing * (n - 1);
    // Comparing the widest tab alone is enough, because all shares are equal.
    if (widest <= inRow / n + slack) {
        return finish(equalColumns(totalWidth, count, count, tabHeight));
    }
    double sum = 0;
    for (const double w : needed) {
        sum += w;
    }
    if (sum <= inRow + slack) {
        TabStripLayout layout;
        layout.rows = 1;
        // Spare width is split evenly, so the strip is still filled. Needs of 36, 36 and 106 in a
        // 200 wide strip leave 188 after gaps; an equal share of 62.7 is too narrow, but the sum
        // 178 fits and each tab gains 3.33.
        const double extra = (inRow - sum) / n;
        double x = 0;
        for (const double w : needed) {
            layout.frames.push_back({x, 0, w + extra});
            x += w + extra + kTabSpacing;
        }
        return finish(std::move(layout));
    }
    // Trying row counts upwards finds the fewest that fit. Columns are rounded up, so 5 tabs at 2
    // rows try 3 columns; equalColumns then derives the real row count, as 4 rows would also give
    // 2 columns and fill only 3.
    for (std::size_t rows = 2; rows <= count; ++rows) {
        const std::size_t columns = (count + rows - 1) / rows;
        const double column = (totalWidth - kTabSpacing * static_cast<double>(columns - 1)) / static_cast<double>(columns);
        if (widest <= column + slack) {
            return finish(equalColumns(totalWidth, count, columns, tabHeight));
        }
    }
    // Reached when even a full-width column is too narrow for the widest tab.
    return finish(equalColumns(totalWidth, count, 1, tabHeight));
}

int segmentLabelPixelSize(double segmentWidth, double widestLabelWidth) noexcept {
    constexpr int full = 12;
    constexpr int smallest = 9;
    const double room = segmentWidth - 2 * 10;
    // A label width that is zero, negative or not finite gives the full size, as there is nothing
    // to scale by.
    if (!std::isfinite(widestLabelWidth) || widestLabelWidth <= room || !(widestLabelWidth > 0)) {
        return full;
    }
    if (!(room > 0)) {
        return smallest;
    }
    // Rounded down so that the scaled label does not pass the room: a segment of 80 leaves 60, and
    // a label of 70 gives 10.28, hence 10.
    const double scaled = std::floor(full * room / widestLabelWidth);
    return static_cast<int>(std::clamp(scaled, static_cast<double>(smallest), static_cast<double>(full)));
}

double settingsChoiceMaxWidth(std::size_t optionCount) noexcept { return 80.0 * static_cast<double>(optionCount) + 40.0; }

SelectionMarkGeometry selectionMarkGeometry(double size) noexcept {
    return {std::max(size + 4, 18.0), size * 0.27, size * 0.6};
}

SelectionMarkLook selectionMarkLook(bool isOn, bool isEnabled) noexcept {
    SelectionMarkLook look;
    if (isOn) {
        look.filled = true;
        // A disabled mark that is on keeps its fill and check but loses the accent, so its state
        // stays readable.
        look.fillIsAccent = isEnabled;
        look.fillOpacity = isEnabled ? 1.0 : 0.45;
        look.showsCheck = true;
    } else {
        look.outlined = true;
        look.outlineOpacity = isEnabled ? 1.0 : 0.45;
    }
    return look;
}

SwitchKnob switchKnob(bool isOn, double trackWidth, double trackHeight, double inset) noexcept {
    // An inset over half the track height gives a knob of 0 rather than a negative size. With the
    // defaults the knob is 16 across, at x 2 when off and 34 - 2 - 16 = 16 when on.
    const double diameter = std::max(0.0, trackHeight - 2 * inset);
    return {diameter, isOn ? trackWidth - inset - diameter : inset};
}

}  // namespace sorvi::kit
