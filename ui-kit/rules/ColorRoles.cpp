/*
 * Keeps one table row per colour role, holding its name and pointers to the ThemeTokens members
 * that draw it, and answers lookups by indexing that row with the role's enum value. A status
 * figure first becomes a StatusRole through its own thresholds, then colorRole turns it into a
 * ColorRole, and resolveColor reads the word for the scheme and contrast from the tokens passed
 * in. The table is constant and nothing is stored between calls, so the functions can be called in
 * any order.
 */
#include "ui-kit/rules/ColorRoles.h"

#include <cmath>

namespace sorvi::kit {

namespace {

// Member pointers rather than colour values, so the one constexpr table serves whichever
// ThemeTokens the caller passes. Contrast pointers left null mark a role without a contrast pair;
// set both or neither, because resolveColor tests only contrastLight before it uses either.
struct RoleWords {
    std::uint32_t ThemeTokens::*light;
    std::uint32_t ThemeTokens::*dark;
    std::uint32_t ThemeTokens::*contrastLight = nullptr;
    std::uint32_t ThemeTokens::*contrastDark = nullptr;
};

struct RoleEntry {
    std::string_view name;
    RoleWords words;
};

using T = ThemeTokens;

// Indexed by ColorRole.
constexpr std::array<RoleEntry, 24> colorRoleTable{{
    {"canvas", {&T::windowBackgroundLight, &T::windowBackgroundDark}},
    {"background", {&T::windowBackgroundLight, &T::windowBackgroundDark}},
    {"sidebar", {&T::sidebarLight, &T::sidebarDark}},
    {"surface", {&T::surfaceLight, &T::surfaceDark}},
    {"raisedSurface", {&T::raisedSurfaceLight, &T::raisedSurfaceDark}},
    {"row", {&T::rowLight, &T::rowDark}},
    {"field", {&T::fieldLight, &T::fieldDark}},
    {"selectedRow", {&T::selectedRowLight, &T::selectedRowDark}},
    {"primary", {&T::primaryLight, &T::primaryDark, &T::primaryContrastLight, &T::primaryContrastDark}},
    {"ink", {&T::primaryLight, &T::primaryDark, &T::primaryContrastLight, &T::primaryContrastDark}},
    {"secondary", {&T::secondaryLight, &T::secondaryDark, &T::secondaryContrastLight, &T::secondaryContrastDark}},
    {"muted", {&T::secondaryLight, &T::secondaryDark, &T::secondaryContrastLight, &T::secondaryContrastDark}},
    {"quiet", {&T::quietLight, &T::quietDark, &T::quietContrastLight, &T::quietContrastDark}},
    {"line", {&T::lineLight, &T::lineDark, &T::lineContrastLight, &T::lineContrastDark}},
    {"accent", {&T::accentLight, &T::accentDark}},
    {"info", {&T::infoLight, &T::infoDark}},
    {"success", {&T::successLight, &T::successDark}},
    {"successSoft", {&T::successSoftLight, &T::successSoftDark}},
    {"amber", {&T::amberLight, &T::amberDark}},
    {"amberSoft", {&T::amberSoftLight, &T::amberSoftDark}},
    {"danger", {&T::dangerLight, &T::dangerDark, &T::dangerContrastLight, &T::dangerContrastDark}},
    {"dangerSoft", {&T::dangerSoftLight, &T::dangerSoftDark}},
    {"dangerFill", {&T::dangerFillLight, &T::dangerFillDark, &T::dangerFillContrastLight, &T::dangerFillContrastDark}},
    {"dangerOn", {&T::dangerOnLight, &T::dangerOnDark}},
}};

}  // namespace

// The index is not range-checked: table rows must stay in the declaration order of ColorRole, or
// names and colours shift to the wrong roles.
std::string_view colorRoleName(ColorRole role) noexcept { return colorRoleTable[static_cast<std::size_t>(role)].name; }

// Exact, case-sensitive search: "canvas" finds Canvas, while "Canvas" or an empty name finds
// nothing. A role missing from allColorRoles could not be found here even with a table row.
std::optional<ColorRole> colorRoleFromName(std::string_view name) noexcept {
    for (const ColorRole role : allColorRoles) {
        if (colorRoleName(role) == name) {
            return role;
        }
    }
    return std::nullopt;
}

std::uint32_t resolveColor(const ThemeTokens& tokens, ColorRole role, ColorScheme scheme, Contrast contrast) noexcept {
    const RoleWords& words = colorRoleTable[static_cast<std::size_t>(role)].words;
    const bool dark = scheme == ColorScheme::Dark;
    std::uint32_t T::*member = dark ? words.dark : words.light;
    if (contrast == Contrast::Increased && words.contrastLight != nullptr) {
        member = dark ? words.contrastDark : words.contrastLight;
    }
    // Keeps the low 24 bits, so a word of 0xFF102030 comes back as 0x102030.
    return (tokens.*member) & 0xFFFFFFu;
}

ColorRole colorRole(StatusRole status) noexcept {
    switch (status) {
    case StatusRole::Success: return ColorRole::Success;
    case StatusRole::Amber: return ColorRole::Amber;
    case StatusRole::Danger: return ColorRole::Danger;
    // Quiet shares the final return with values outside the enumerators; without a default label,
    // compilers can still warn about an enumerator added later.
    case StatusRole::Quiet: break;
    }
    return ColorRole::Quiet;
}

StatusRole healthStatus(std::optional<int> score) noexcept {
    if (!score) {
        return StatusRole::Quiet;
    }
    // Higher is better: 76 and up is Success, 46 to 75 Amber, 45 and below Danger.
    if (*score >= 76) {
        return StatusRole::Success;
    }
    return *score < 46 ? StatusRole::Danger : StatusRole::Amber;
}

// The comparisons below are false for NaN, so a value that is not a number falls through to
// Success, as the thresholds are defined.
StatusRole pressureStatus(std::optional<double> percent) noexcept {
    if (!percent) {
        return StatusRole::Quiet;
    }
    // Higher is worse here, with inclusive lower bounds: 88 is Danger, 87.9 and 70 are Amber, 69.9
    // is Success.
    if (*percent >= 88.0) {
        return StatusRole::Danger;
    }
    return *percent >= 70.0 ? StatusRole::Amber : StatusRole::Success;
}

StatusRole batteryLevelStatus(std::optional<double> percent) noexcept {
    if (!percent) {
        return StatusRole::Quiet;
    }
    // Both bounds belong to the worse status: 10 is Danger, 20 is Amber, 20.1 is Success.
    if (*percent <= 10.0) {
        return StatusRole::Danger;
    }
    return *percent <= 20.0 ? StatusRole::Amber : StatusRole::Success;
}

StatusRole batteryHealthStatus(std::optional<double> percent) noexcept {
    if (!percent) {
        return StatusRole::Quiet;
    }
    // Unlike the battery level, the bounds belong to the better status: 60 is Amber and 80 is
    // Success.
    if (*percent < 60.0) {
        return StatusRole::Danger;
    }
    return *percent < 80.0 ? StatusRole::Amber : StatusRole::Success;
}

}  // namespace sorvi::kit
