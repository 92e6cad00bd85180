/*
 * Holds the colour words and glass numbers of the two appearance themes as compile-time records
 * and picks between them. A stored setting text is turned into a theme value, and that value then
 * selects the token record, the text form and the labels shown to the user. Wherever a theme value
 * is tested, Ink is the case asked for and Warm is what remains.
 */
#include "ui-kit/rules/ThemeTokens.h"

namespace sorvi::kit {

namespace {

// The values are matched to the fields of ThemeTokens by position, light before dark in each pair.
// Adding or moving a field in the struct means doing the same in both records, since a shifted
// colour word would still compile. The last row is glass fill opacity, glass stroke width, the two
// aura opacities, the two backdrop overlays and the serif switch.
constexpr ThemeTokens warmTokens{
    0xF3EFE7, 0x1D1B18,  // windowBackground
    0xE9E2D6, 0x24211D,  // sidebar
    0xFBF8F2, 0x29251F,  // surface
    0xFFFDFC, 0x302B25,  // raisedSurface
    0xF7F2EA, 0x2D2923,  // row
    0xEEE7DC, 0x211E1A,  // field
    0xDED8CB, 0x39342D,  // selectedRow
    0x2D2A26, 0xF1EADF,  // primary
    0x6F685F, 0xC2B8AA,  // secondary
    0x756D64, 0xA69C90,  // quiet
    0xD8D0C4, 0x4B443B,  // line
    0x596B60, 0xA8B9AA,  // accent
    0x667A82, 0x9EB2B8,  // info
    0x58705E, 0x9BB49F,  // success
    0xE5ECE3, 0x334037,  // successSoft
    0x98743E, 0xD1AE72,  // amber
    0xF1E8D8, 0x463A28,  // amberSoft
    0x9A5D4E, 0xD6A092,  // danger
    0xF0E1DB, 0x49302B,  // dangerSoft
    0x8F5245, 0xB87060,  // dangerFill
    0xFFFDFB, 0xFFF8F5,  // dangerOn
    0x1A1714, 0xFFF8EF,  // primaryContrast
    0x4A443C, 0xDDD4C4,  // secondaryContrast
    0x3F3A34, 0xC9C0B2,  // quietContrast
    0xA89F90, 0x7A7166,  // lineContrast
    0x7A3D32, 0xF0B8A8,  // dangerContrast
    0x6E3A30, 0xD08070,  // dangerFillContrast
    1.0, 0.75, 0.04, 0.06, 0.88, 0.92, false};

// Follows the same field order as the warm record. Here glass surfaces are slightly see-through at
// 0.92 and titles use serifs.
constexpr ThemeTokens inkTokens{
    0xF7F6F2, 0x111111,  // windowBackground
    0xEEEEEA, 0x171717,  // sidebar
    0xFBFAF7, 0x1A1A1A,  // surface
    0xFFFFFF, 0x222222,  // raisedSurface
    0xF3F2EE, 0x1C1C1C,  // row
    0xEBEAE6, 0x151515,  // field
    0xDDDCD7, 0x2B2B2B,  // selectedRow
    0x121212, 0xF4F4F0,  // primary
    0x6A6A66, 0xA6A6A2,  // secondary
    0x8A8A85, 0x8E8E8A,  // quiet
    0xD2D1CC, 0x3A3A38,  // line
    0x1C1C1C, 0xE8E8E4,  // accent
    0x5A5A58, 0xB0B0AC,  // info
    0x3A463E, 0xA8B4AC,  // success
    0xEBEEEB, 0x2A302C,  // successSoft
    0x6A5C42, 0xC4B498,  // amber
    0xF0EEE8, 0x332E24,  // amberSoft
    0x5A3E3A, 0xC8A8A2,  // danger
    0xF1ECEA, 0x322826,  // dangerSoft
    0x5C3D39, 0x9A6860,  // dangerFill
    0xFAFAF8, 0xF4F4F0,  // dangerOn
    0x000000, 0xFFFFFF,  // primaryContrast
    0x3D3D3A, 0xD0D0CC,  // secondaryContrast
    0x333330, 0xC4C4C0,  // quietContrast
    0x8E8E88, 0x6A6A66,  // lineContrast
    0x3A1C18, 0xE8C4BE,  // dangerContrast
    0x3E2420, 0xC88880,  // dangerFillContrast
    0.92, 0.6, 0.025, 0.035, 0.9, 0.94, true};

}  // namespace

const ThemeTokens& ThemeTokens::warm() noexcept { return warmTokens; }
const ThemeTokens& ThemeTokens::ink() noexcept { return inkTokens; }

std::string_view rawValue(AppearanceTheme theme) noexcept { return theme == AppearanceTheme::Ink ? "ink" : "warm"; }

// The strict counterpart of storedAppearanceTheme: "Ink" or an empty text gives no theme here,
// while the other one falls back to Warm.
std::optional<AppearanceTheme> appearanceThemeFromRaw(std::string_view raw) noexcept {
    if (raw == "warm") {
        return AppearanceTheme::Warm;
    }
    if (raw == "ink") {
        return AppearanceTheme::Ink;
    }
    return std::nullopt;
}

AppearanceTheme storedAppearanceTheme(const std::optional<std::string_view>& stored) noexcept {
    // Presence is tested first, so an empty optional is never dereferenced.
    return stored && *stored == "ink" ? AppearanceTheme::Ink : AppearanceTheme::Warm;
}

const ThemeTokens& tokens(AppearanceTheme theme) noexcept {
    return theme == AppearanceTheme::Ink ? ThemeTokens::ink() : ThemeTokens::warm();
}

AppearanceThemeLabels labels(AppearanceTheme theme) noexcept {
    if (theme == AppearanceTheme::Ink) {
        return {"纸墨黑白", "Paper & Ink", "日系纸墨黑白，高对比极简。",
                "Japanese paper & ink — high-contrast and minimal."};
    }
    return {"暖米色", "Warm Cream", "日式暖奶油色，柔和低对比。", "Warm Japanese cream with soft contrast."};
}

}  // namespace sorvi::kit
