/*
 * Checks the path from a theme's stored name to the colours and surface shapes drawn with it,
 * against expected values written out by hand. Names are parsed into themes, themes give the warm
 * or ink tokens, and a role plus scheme and contrast is resolved on those tokens to an RGB word.
 * Measured values such as pressure or battery level go through status roles first, which then map
 * to colour roles. Surface looks combine a colour role with opacity and outline width that follow
 * the tokens. The tests share only constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "ui-kit/rules/ColorRoles.h"
#include "ui-kit/rules/Surfaces.h"
#include "ui-kit/rules/ThemeTokens.h"

namespace sorvi::kit {
namespace {

// Every ordered comparison with NaN is false, so a NaN reading falls past all the thresholds. The
// status cases use it to fix where such a reading ends up.
constexpr double themeNan = std::numeric_limits<double>::quiet_NaN();

// Rows are filled by position and all eight colours have the same type, so two swapped columns
// would still compile and only show up as a failed comparison.
struct RoleCase {
    ColorRole role;
    std::uint32_t warmLight, warmDark, inkLight, inkDark;
    // The columns keep the order of the plain ones: warm before ink, light before dark. Danger,
    // for instance, goes from 0x9A5D4E to 0x7A3D32 in the warm light scheme when contrast is
    // increased.
    std::uint32_t warmContrastLight, warmContrastDark, inkContrastLight, inkContrastDark;
};

// Every role in both themes, both schemes and both contrasts. Roles without a contrast pair
// repeat their plain words in the contrast columns.
const RoleCase roleCases[] = {
    {ColorRole::Canvas, 0xF3EFE7, 0x1D1B18, 0xF7F6F2, 0x111111, 0xF3EFE7, 0x1D1B18, 0xF7F6F2, 0x111111},
    {ColorRole::Background, 0xF3EFE7, 0x1D1B18, 0xF7F6F2, 0x111111, 0xF3EFE7, 0x1D1B18, 0xF7F6F2, 0x111111},
    {ColorRole::Sidebar, 0xE9E2D6, 0x24211D, 0xEEEEEA, 0x171717, 0xE9E2D6, 0x24211D, 0xEEEEEA, 0x171717},
    {ColorRole::Surface, 0xFBF8F2, 0x29251F, 0xFBFAF7, 0x1A1A1A, 0xFBF8F2, 0x29251F, 0xFBFAF7, 0x1A1A1A},
    {ColorRole::RaisedSurface, 0xFFFDFC, 0x302B25, 0xFFFFFF, 0x222222, 0xFFFDFC, 0x302B25, 0xFFFFFF, 0x222222},
    {ColorRole::Row, 0xF7F2EA, 0x2D2923, 0xF3F2EE, 0x1C1C1C, 0xF7F2EA, 0x2D2923, 0xF3F2EE, 0x1C1C1C},
    {ColorRole::Field, 0xEEE7DC, 0x211E1A, 0xEBEAE6, 0x151515, 0xEEE7DC, 0x211E1A, 0xEBEAE6, 0x151515},
    {ColorRole::SelectedRow, 0xDED8CB, 0x39342D, 0xDDDCD7, 0x2B2B2B, 0xDED8CB, 0x39342D, 0xDDDCD7, 0x2B2B2B},
    {ColorRole::Primary, 0x2D2A26, 0xF1EADF, 0x121212, 0xF4F4F0, 0x1A1714, 0xFFF8EF, 0x000000, 0xFFFFFF},
    {ColorRole::Ink, 0x2D2A26, 0xF1EADF, 0x121212, 0xF4F4F0, 0x1A1714, 0xFFF8EF, 0x000000, 0xFFFFFF},
    {ColorRole::Secondary, 0x6F685F, 0xC2B8AA, 0x6A6A66, 0xA6A6A2, 0x4A443C, 0xDDD4C4, 0x3D3D3A, 0xD0D0CC},
    {ColorRole::Muted, 0x6F685F, 0xC2B8AA, 0x6A6A66, 0xA6A6A2, 0x4A443C, 0xDDD4C4, 0x3D3D3A, 0xD0D0CC},
    {ColorRole::Quiet, 0x756D64, 0xA69C90, 0x8A8A85, 0x8E8E8A, 0x3F3A34, 0xC9C0B2, 0x333330, 0xC4C4C0},
    {ColorRole::Line, 0xD8D0C4, 0x4B443B, 0xD2D1CC, 0x3A3A38, 0xA89F90, 0x7A7166, 0x8E8E88, 0x6A6A66},
    {ColorRole::Accent, 0x596B60, 0xA8B9AA, 0x1C1C1C, 0xE8E8E4, 0x596B60, 0xA8B9AA, 0x1C1C1C, 0xE8E8E4},
    {ColorRole::Info, 0x667A82, 0x9EB2B8, 0x5A5A58, 0xB0B0AC, 0x667A82, 0x9EB2B8, 0x5A5A58, 0xB0B0AC},
    {ColorRole::Success, 0x58705E, 0x9BB49F, 0x3A463E, 0xA8B4AC, 0x58705E, 0x9BB49F, 0x3A463E, 0xA8B4AC},
    {ColorRole::SuccessSoft, 0xE5ECE3, 0x334037, 0xEBEEEB, 0x2A302C, 0xE5ECE3, 0x334037, 0xEBEEEB, 0x2A302C},
    {ColorRole::Amber, 0x98743E, 0xD1AE72, 0x6A5C42, 0xC4B498, 0x98743E, 0xD1AE72, 0x6A5C42, 0xC4B498},
    {ColorRole::AmberSoft, 0xF1E8D8, 0x463A28, 0xF0EEE8, 0x332E24, 0xF1E8D8, 0x463A28, 0xF0EEE8, 0x332E24},
    {ColorRole::Danger, 0x9A5D4E, 0xD6A092, 0x5A3E3A, 0xC8A8A2, 0x7A3D32, 0xF0B8A8, 0x3A1C18, 0xE8C4BE},
    {ColorRole::DangerSoft, 0xF0E1DB, 0x49302B, 0xF1ECEA, 0x322826, 0xF0E1DB, 0x49302B, 0xF1ECEA, 0x322826},
    {ColorRole::DangerFill, 0x8F5245, 0xB87060, 0x5C3D39, 0x9A6860, 0x6E3A30, 0xD08070, 0x3E2420, 0xC88880},
    {ColorRole::DangerOn, 0xFFFDFB, 0xFFF8F5, 0xFAFAF8, 0xF4F4F0, 0xFFFDFB, 0xFFF8F5, 0xFAFAF8, 0xF4F4F0},
};

TEST(ColorRolesTest, EveryRoleResolvesInEveryThemeSchemeAndContrast) {
    // A role added to allColorRoles without a row in the table stops the test here, before the
    // loop could pass without having looked at it.
    ASSERT_EQ(std::size(roleCases), allColorRoles.size());
    const ThemeTokens& warm = ThemeTokens::warm();
    const ThemeTokens& ink = ThemeTokens::ink();
    for (const RoleCase& c : roleCases) {
        // The same eight checks run for each row, so a failure needs the role's name to tell which
        // row it came from.
        SCOPED_TRACE(std::string(colorRoleName(c.role)));
        EXPECT_EQ(resolveColor(warm, c.role, ColorScheme::Light, Contrast::Standard), c.warmLight);
        EXPECT_EQ(resolveColor(warm, c.role, ColorScheme::Dark, Contrast::Standard), c.warmDark);
        EXPECT_EQ(resolveColor(ink, c.role, ColorScheme::Light, Contrast::Standard), c.inkLight);
        EXPECT_EQ(resolveColor(ink, c.role, ColorScheme::Dark, Contrast::Standard), c.inkDark);
        EXPECT_EQ(resolveColor(warm, c.role, ColorScheme::Light, Contrast::Increased), c.warmContrastLight);
        EXPECT_EQ(resolveColor(warm, c.role, ColorScheme::Dark, Contrast::Increased), c.warmContrastDark);
        EXPECT_EQ(resolveColor(ink, c.role, ColorScheme::Light, Contrast::Increased), c.inkContrastLight);
        EXPECT_EQ(resolveColor(ink, c.role, ColorScheme::Dark, Contrast::Increased), c.inkContrastDark);
    }
}

TEST(ColorRolesTest, RoleNamesAreUniqueAndRoundTrip) {
    // The set holds views, not copies, so the text behind each name must outlive the loop.
    std::set<std::string_view> names;
    for (const ColorRole role : allColorRoles) {
        // The second part of insert's result is false when the name is already in the set, which
        // is how two roles sharing a name are caught.
        EXPECT_TRUE(names.insert(colorRoleName(role)).second) << colorRoleName(role);
        EXPECT_EQ(colorRoleFromName(colorRoleName(role)), role);
    }
    // Lookup is by exact spelling: the capitalised form is no role name, and an empty name gives
    // no role instead of a default one.
    EXPECT_EQ(colorRoleFromName("Canvas"), std::nullopt);
    EXPECT_EQ(colorRoleFromName(""), std::nullopt);
}

TEST(ThemeTokensTest, ScalarsOfBothThemes) {
    const ThemeTokens& warm = ThemeTokens::warm();
    const ThemeTokens& ink = ThemeTokens::ink();
    EXPECT_DOUBLE_EQ(warm.glassFillOpacity, 1.0);
    // This opacity and the stroke widths below come back as literals in the surface test, so
    // changing a token means changing both places.
    EXPECT_DOUBLE_EQ(ink.glassFillOpacity, 0.92);
    EXPECT_DOUBLE_EQ(warm.glassStrokeWidth, 0.75);
    EXPECT_DOUBLE_EQ(ink.glassStrokeWidth, 0.6);
    EXPECT_DOUBLE_EQ(warm.healthAuraOpacityLight, 0.04);
    EXPECT_DOUBLE_EQ(ink.healthAuraOpacityDark, 0.035);
    EXPECT_DOUBLE_EQ(warm.backdropImageOverlayDark, 0.92);
    EXPECT_DOUBLE_EQ(ink.backdropImageOverlayLight, 0.9);
    EXPECT_FALSE(warm.usesSerifTitles);
    EXPECT_TRUE(ink.usesSerifTitles);
}

TEST(ThemeTokensTest, ThemeRawValuesAndStoredValues) {
    EXPECT_EQ(appearanceThemeFromRaw("warm"), AppearanceTheme::Warm);
    EXPECT_EQ(appearanceThemeFromRaw("ink"), AppearanceTheme::Ink);
    // Parsing is strict about case and gives nothing for an unknown text. The fallback to warm
    // belongs to storedAppearanceTheme, checked next with the same "Ink".
    EXPECT_EQ(appearanceThemeFromRaw("Ink"), std::nullopt);
    EXPECT_EQ(appearanceThemeFromRaw(""), std::nullopt);
    // A stored text that is not exactly "ink" reads as warm.
    EXPECT_EQ(storedAppearanceTheme(std::nullopt), AppearanceTheme::Warm);
    EXPECT_EQ(storedAppearanceTheme(std::string_view("Ink")), AppearanceTheme::Warm);
    EXPECT_EQ(storedAppearanceTheme(std::string_view("")), AppearanceTheme::Warm);
    EXPECT_EQ(storedAppearanceTheme(std::string_view("ink")), AppearanceTheme::Ink);
    // Compares addresses, not values: tokens must hand out the one shared ink object, and an equal
    // copy would fail.
    EXPECT_EQ(&tokens(AppearanceTheme::Ink), &ThemeTokens::ink());
    EXPECT_EQ(labels(AppearanceTheme::Ink).labelEN, "Paper & Ink");
    EXPECT_EQ(labels(AppearanceTheme::Warm).labelZH, "暖米色");
}

TEST(StatusColorsTest, Thresholds) {
    struct Case {
        // A plain function pointer lets one table drive the three status functions, which must
        // keep this same signature.
        StatusRole (*fn)(std::optional<double>);
        std::optional<double> value;
        StatusRole expected;
    };
    // Each pair sits on both sides of a limit to show which side owns it. Pressure 88.0 is already
    // danger and 87.9 still amber; battery level 10.0 is danger and 10.1 amber; battery health
    // 60.0 is amber and 59.9 danger. NaN is expected to read as success, while a missing value is
    // quiet.
    const Case cases[] = {
        {pressureStatus, 88.0, StatusRole::Danger},       {pressureStatus, 87.9, StatusRole::Amber},
        {pressureStatus, 70.0, StatusRole::Amber},        {pressureStatus, 69.9, StatusRole::Success},
        {pressureStatus, themeNan, StatusRole::Success},       {pressureStatus, std::nullopt, StatusRole::Quiet},
        {batteryLevelStatus, 10.0, StatusRole::Danger},   {batteryLevelStatus, 10.1, StatusRole::Amber},
        {batteryLevelStatus, 20.0, StatusRole::Amber},    {batteryLevelStatus, 20.1, StatusRole::Success},
        {batteryLevelStatus, themeNan, StatusRole::Success},   {batteryLevelStatus, std::nullopt, StatusRole::Quiet},
        {batteryHealthStatus, 60.0, StatusRole::Amber},   {batteryHealthStatus, 59.9, StatusRole::Danger},
        {batteryHealthStatus, 80.0, StatusRole::Success}, {batteryHealthStatus, 79.9, StatusRole::Amber},
        {batteryHealthStatus, themeNan, StatusRole::Success},  {batteryHealthStatus, std::nullopt, StatusRole::Quiet},
    };
    for (const Case& c : cases) {
        // The -1.0 only stands for a missing value in the failure message; it is never passed to
        // the function.
        EXPECT_EQ(c.fn(c.value), c.expected) << (c.value ? *c.value : -1.0);
    }
    // Whole-number limits: success starts at 76, amber covers 46 to 75, and 45 is already danger.
    EXPECT_EQ(healthStatus(76), StatusRole::Success);
    EXPECT_EQ(healthStatus(75), StatusRole::Amber);
    EXPECT_EQ(healthStatus(46), StatusRole::Amber);
    EXPECT_EQ(healthStatus(45), StatusRole::Danger);
    EXPECT_EQ(healthStatus(std::nullopt), StatusRole::Quiet);
    EXPECT_EQ(colorRole(StatusRole::Amber), ColorRole::Amber);
    EXPECT_EQ(colorRole(StatusRole::Quiet), ColorRole::Quiet);
}

TEST(SurfacesTest, FillOpacityRadiusAndOutlineByRoleAndTheme) {
    const ThemeTokens& warm = ThemeTokens::warm();
    const ThemeTokens& ink = ThemeTokens::ink();
    // Under warm the control takes its opacity of 1.0 and outline of 0.75 from the values the
    // theme's glass tokens have.
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Control, warm, Contrast::Standard),
              (SurfaceLook{ColorRole::RaisedSurface, 1.0, 8, 0.75}));
    // Increased contrast gives one width of 1.25 in both themes, in place of warm's 0.75 and ink's
    // 0.6.
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Control, warm, Contrast::Increased).outlineWidth, 1.25);
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Control, ink, Contrast::Standard),
              (SurfaceLook{ColorRole::RaisedSurface, 0.92, 8, 0.6}));
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Control, ink, Contrast::Increased).outlineWidth, 1.25);
    // Panels, rows and primary controls stay opaque under ink; the glass roles do not.
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Panel, ink, Contrast::Standard).fillOpacity, 1.0);
    EXPECT_EQ(surfaceLook(AppSurfaceRole::PrimaryControl, ink, Contrast::Standard).fillOpacity, 1.0);
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Field, ink, Contrast::Standard).fillOpacity, 0.92);
    EXPECT_EQ(surfaceLook(AppSurfaceRole::SelectedControl, ink, Contrast::Standard).fill, ColorRole::SelectedRow);
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Tag, warm, Contrast::Standard).cornerRadius, 6);
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Tag, warm, Contrast::Standard, 10.0).cornerRadius, 10);
    // A radius of zero counts as given and yields square corners. Treating it as absent would
    // bring back the tag's own radius of 6.
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Tag, warm, Contrast::Standard, 0.0).cornerRadius, 0);
    EXPECT_EQ(surfaceLook(AppSurfaceRole::Panel, warm, Contrast::Standard).cornerRadius, 12);
    // The fill is chosen from the surface role alone, without theme or contrast; those matter only
    // when the colour role is resolved.
    EXPECT_EQ(surfaceFill(AppSurfaceRole::PrimaryControl), ColorRole::Accent);
}

}  // namespace
}  // namespace sorvi::kit
