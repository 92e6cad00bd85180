/*
 * Maps the role of a surface to its fill colour, opacity, corner radius and outline width.
 * surfaceLook combines the two role tables with the theme's glass values, the contrast setting and
 * an optional radius from the caller.
 */
#include "ui-kit/rules/Surfaces.h"

#include <algorithm>

namespace sorvi::kit {

ColorRole surfaceFill(AppSurfaceRole role) noexcept {
    switch (role) {
    case AppSurfaceRole::Panel: return ColorRole::Surface;
    case AppSurfaceRole::Row: return ColorRole::Row;
    case AppSurfaceRole::Field: return ColorRole::Field;
    case AppSurfaceRole::Tag:
    case AppSurfaceRole::Control: return ColorRole::RaisedSurface;
    case AppSurfaceRole::SelectedControl: return ColorRole::SelectedRow;
    case AppSurfaceRole::PrimaryControl: break;
    }
    return ColorRole::Accent;
}

double defaultCornerRadius(AppSurfaceRole role) noexcept {
    switch (role) {
    case AppSurfaceRole::Panel: return 12;
    case AppSurfaceRole::Tag: return 6;
    default: return 8;
    }
}

SurfaceLook surfaceLook(AppSurfaceRole role, const ThemeTokens& tokens, Contrast contrast,
                        std::optional<double> cornerRadius) noexcept {
    // Panel, Row and PrimaryControl are not glass and stay fully opaque, whatever the theme's
    // glass opacity.
    const bool glass = role == AppSurfaceRole::Field || role == AppSurfaceRole::Tag || role == AppSurfaceRole::Control ||
                       role == AppSurfaceRole::SelectedControl;
    // Increased contrast adds 0.5 but gives at least 1.25: a stroke of 0.5 becomes 1.25, and 1
    // becomes 1.5.
    const double outline = contrast == Contrast::Increased ? std::max(tokens.glassStrokeWidth + 0.5, 1.25)
                                                           : tokens.glassStrokeWidth;
    return {surfaceFill(role), glass ? tokens.glassFillOpacity : 1.0, cornerRadius.value_or(defaultCornerRadius(role)),
            outline};
}

}  // namespace sorvi::kit
