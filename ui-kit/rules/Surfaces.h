#pragma once

#include <optional>

#include "ui-kit/rules/ColorRoles.h"

namespace sorvi::kit {

enum class AppSurfaceRole { Panel, Row, Field, Tag, Control, SelectedControl, PrimaryControl };

struct SurfaceLook {
    ColorRole fill = ColorRole::Surface;
    double fillOpacity = 1.0;
    double cornerRadius = 12;
    double outlineWidth = 0.75;  // stroked in the Line role
    friend bool operator==(const SurfaceLook&, const SurfaceLook&) = default;
};

[[nodiscard]] ColorRole surfaceFill(AppSurfaceRole role) noexcept;
[[nodiscard]] double defaultCornerRadius(AppSurfaceRole role) noexcept;

// How a surface of `role` is drawn under a theme: fields, tags, controls and selected controls
// take the theme's glass fill opacity, panels, rows and primary controls stay opaque. A given
// corner radius replaces the role's default. With increased contrast the outline grows to the
// larger of width + 0.5 and 1.25.
[[nodiscard]] SurfaceLook surfaceLook(AppSurfaceRole role, const ThemeTokens& tokens, Contrast contrast,
                                      std::optional<double> cornerRadius = std::nullopt) noexcept;

}  // namespace sorvi::kit
