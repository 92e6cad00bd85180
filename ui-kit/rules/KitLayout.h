#pragma once

#include <cstddef>
#include <vector>

namespace sorvi::kit {

// The page column: the container width minus the two 34-point margins, between 0 and 980.
[[nodiscard]] double pageColumnWidth(double containerWidth) noexcept;

struct SegmentFrame {
    double x = 0;
    double width = 0;
    friend bool operator==(const SegmentFrame&, const SegmentFrame&) = default;
};

// Equal segments across a segmented control `totalWidth` wide: 4 points of padding on each
// side and 3 between segments. Widths never go below 0.
[[nodiscard]] std::vector<SegmentFrame> segmentFrames(double totalWidth, std::size_t count);

// A strip of tabs that keeps one look for every tab (badge, type size, padding) at any width,
// for tabs that each need `contentWidths[i]` plus 8 points of padding on each side, 6 points
// apart and `tabHeight` high. In order of preference:
// 1. one row of equal tabs, when the widest tab fits an equal share of the width;
// 2. one row of tabs as wide as they need, the rest of the width shared equally among them;
// 3. the fewest rows (6 points apart) of equal columns in which the widest tab fits, filled
//    row by row from the left;
// 4. one tab per row, as wide as the strip (its texts elide).
// A width that is not positive lays out one row of empty tabs. Content widths that are not
// finite or negative count as 0.
struct TabFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    friend bool operator==(const TabFrame&, const TabFrame&) = default;
};
struct TabStripLayout {
    std::vector<TabFrame> frames;
    std::size_t rows = 0;
    double height = 0;
};
inline constexpr double kTabPadding = 8;
inline constexpr double kTabSpacing = 6;
[[nodiscard]] TabStripLayout tabStripLayout(double totalWidth, const std::vector<double>& contentWidths, double tabHeight);

// The type size shared by every label of a segmented control, so that no label is smaller than
// its neighbours: 12 when the widest label (measured at 12 in the selected, semibold weight)
// fits a segment `segmentWidth` wide inside 10 points of padding on each side; else the
// largest whole size down to 9 at which it fits by scale; 9 below that (labels then elide).
[[nodiscard]] int segmentLabelPixelSize(double segmentWidth, double widestLabelWidth) noexcept;

// The widest a settings choice row's segmented control may be: 80 per option plus 40.
[[nodiscard]] double settingsChoiceMaxWidth(std::size_t optionCount) noexcept;

// The selection mark: its square is `size`, drawn inside a hit square of max(size + 4, 18),
// with corners of 0.27 size and a check glyph of 0.6 size.
struct SelectionMarkGeometry {
    double hitSide = 18;
    double cornerRadius = 3.78;
    double checkSize = 8.4;
};
[[nodiscard]] SelectionMarkGeometry selectionMarkGeometry(double size) noexcept;

// Which colour the mark draws with, and how strong.
struct SelectionMarkLook {
    bool filled = false;        // fill drawn (accent when enabled, quiet at 0.45 otherwise)
    bool fillIsAccent = false;
    double fillOpacity = 0;
    bool outlined = false;      // outline drawn in quiet
    double outlineOpacity = 0;
    bool showsCheck = false;
};
[[nodiscard]] SelectionMarkLook selectionMarkLook(bool isOn, bool isEnabled) noexcept;

// The switch's knob: it sits `inset` from the track's ends and is track height - 2 inset across.
struct SwitchKnob {
    double diameter = 16;
    double x = 2;
};
[[nodiscard]] SwitchKnob switchKnob(bool isOn, double trackWidth = 34, double trackHeight = 20, double inset = 2) noexcept;

}  // namespace sorvi::kit
