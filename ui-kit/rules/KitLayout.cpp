#include "ui-kit/rules/KitLayout.h"

#include <algorithm>

namespace sorvi::kit {

double pageColumnWidth(double containerWidth) noexcept {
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
    const double inner = std::max(0.0, totalWidth - 2 * padding - spacing * (n - 1));
    const double width = inner / n;
    frames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        frames.push_back({padding + static_cast<double>(i) * (width + spacing), width});
    }
    return frames;
}

double settingsChoiceMaxWidth(std::size_t optionCount) noexcept { return 80.0 * static_cast<double>(optionCount) + 40.0; }

SelectionMarkGeometry selectionMarkGeometry(double size) noexcept {
    return {std::max(size + 4, 18.0), size * 0.27, size * 0.6};
}

SelectionMarkLook selectionMarkLook(bool isOn, bool isEnabled) noexcept {
    SelectionMarkLook look;
    if (isOn) {
        look.filled = true;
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
    const double diameter = std::max(0.0, trackHeight - 2 * inset);
    return {diameter, isOn ? trackWidth - inset - diameter : inset};
}

}  // namespace sorvi::kit
