#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui-kit/rules/ThemeTokens.h"

namespace sorvi::kit {

// The colour roles views ask for; each resolves to a word of the current theme.
enum class ColorRole {
    Canvas, Background, Sidebar, Surface, RaisedSurface, Row, Field, SelectedRow,
    Primary, Ink, Secondary, Muted, Quiet, Line, Accent, Info, Success, SuccessSoft,
    Amber, AmberSoft, Danger, DangerSoft, DangerFill, DangerOn,
};

inline constexpr std::array<ColorRole, 24> allColorRoles{
    ColorRole::Canvas, ColorRole::Background, ColorRole::Sidebar, ColorRole::Surface,
    ColorRole::RaisedSurface, ColorRole::Row, ColorRole::Field, ColorRole::SelectedRow,
    ColorRole::Primary, ColorRole::Ink, ColorRole::Secondary, ColorRole::Muted,
    ColorRole::Quiet, ColorRole::Line, ColorRole::Accent, ColorRole::Info,
    ColorRole::Success, ColorRole::SuccessSoft, ColorRole::Amber, ColorRole::AmberSoft,
    ColorRole::Danger, ColorRole::DangerSoft, ColorRole::DangerFill, ColorRole::DangerOn,
};

enum class ColorScheme { Light, Dark };
enum class Contrast { Standard, Increased };

// The camelCase name of a role ("canvas", "selectedRow", …), which is also its QML property name.
[[nodiscard]] std::string_view colorRoleName(ColorRole role) noexcept;
[[nodiscard]] std::optional<ColorRole> colorRoleFromName(std::string_view name) noexcept;

// The word a role draws in the given scheme and contrast. With increased contrast a role that
// has a contrast pair takes it; the others keep their plain word.
[[nodiscard]] std::uint32_t resolveColor(const ThemeTokens& tokens, ColorRole role, ColorScheme scheme,
                                         Contrast contrast) noexcept;

// What a status figure means; each is also the name of the colour role that draws it.
enum class StatusRole { Quiet, Success, Amber, Danger };

[[nodiscard]] ColorRole colorRole(StatusRole status) noexcept;

// Thresholds of the status colours. No value is Quiet. A value that is not a number counts as
// healthy for the three percentages (Success).
[[nodiscard]] StatusRole healthStatus(std::optional<int> score) noexcept;
[[nodiscard]] StatusRole pressureStatus(std::optional<double> percent) noexcept;
[[nodiscard]] StatusRole batteryLevelStatus(std::optional<double> percent) noexcept;
[[nodiscard]] StatusRole batteryHealthStatus(std::optional<double> percent) noexcept;

}  // namespace sorvi::kit
