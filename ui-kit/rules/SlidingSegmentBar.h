#pragma once

#include <optional>

namespace sorvi::kit {

// Geometry of the endless progress bar's moving segment for a bar of width w and height h.
struct SlidingSegmentGeometry {
    double segmentWidth = 0;  // max(0.32 w, 48)
    double cornerRadius = 0;  // h / 2, for track and segment
    double restLeft = 0;      // left edge when still: 34 % of the width
    double slideFromLeft = 0; // left edge at the start of a cycle: -0.35 w
    double slideToLeft = 0;   // left edge at the end of a cycle: 1.05 w
    int cycleMilliseconds = 1400;
};

// Nothing for a width that is not positive (the bar is not laid out yet).
[[nodiscard]] std::optional<SlidingSegmentGeometry> slidingSegmentGeometry(double width, double height) noexcept;

// When the slide is (re)started: at the first layout with a positive width, at a layout with a
// new width, and at the first layout after `animates` changed. Layouts at the same width leave
// a running slide alone.
class SlidingSegmentState {
public:
    enum class Action { None, PlaceStill, StartSlide };

    // Called whenever the bar is laid out.
    [[nodiscard]] Action layout(double width) noexcept;
    // Called with the current animates flag (not reduce motion); a change forces the next layout.
    void setAnimates(bool animates) noexcept;
    [[nodiscard]] bool animates() const noexcept { return m_animates; }

private:
    bool m_animates = false;
    double m_laidOutWidth = -1;
};

// The filled fraction of a determinate bar: no value or a value that is not finite means the
// task has not reported a fraction (the endless bar is shown); otherwise clamped to 0…1.
[[nodiscard]] std::optional<double> determinateProgress(std::optional<double> progress) noexcept;

// The ring gauge's arc: clamped to 0…1; a value that is not finite draws nothing.
[[nodiscard]] double gaugeFraction(double value) noexcept;

}  // namespace sorvi::kit
