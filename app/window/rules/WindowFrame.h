#pragma once

#include <optional>

namespace sorvi::window {

struct FrameRect {
    double x = 0;
    double y = 0;  // top edge; y grows downwards, as on this platform's screens
    double width = 0;
    double height = 0;
    friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

inline constexpr double kMinimumWindowWidth = 980;
inline constexpr double kMinimumWindowHeight = 720;
inline constexpr double kDefaultWindowWidth = 1180;
inline constexpr double kDefaultWindowHeight = 780;

// The size a new window takes on a screen's available area: the default size, shrunk to leave
// 72 points of the area free, never below the minimum size.
[[nodiscard]] FrameRect fittedWindowFrame(const FrameRect& available);

enum class WindowPass { First, Later };
enum class WindowZoom { Normal, MaximizedOrFullScreen };

// The frame a configuration pass gives the window, or nothing to leave it. The first pass
// centres the fitted frame on the available area; later passes move a normal window back only
// when it lies wholly outside the area or its top edge is more than 1 point above the area's.
[[nodiscard]] std::optional<FrameRect> windowFrameForPass(const FrameRect& window, const FrameRect& available,
                                                          WindowPass pass, WindowZoom zoom);

}  // namespace sorvi::window
