#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvi::kit {

// The colour words and glass numbers of one appearance theme. Every colour word holds 0xRRGGBB
// (the top byte is unused); each name has a light and a dark word, and a few roles also carry
// the words used when the system asks for increased contrast.
struct ThemeTokens {
    std::uint32_t windowBackgroundLight, windowBackgroundDark;
    std::uint32_t sidebarLight, sidebarDark;
    std::uint32_t surfaceLight, surfaceDark;
    std::uint32_t raisedSurfaceLight, raisedSurfaceDark;
    std::uint32_t rowLight, rowDark;
    std::uint32_t fieldLight, fieldDark;
    std::uint32_t selectedRowLight, selectedRowDark;
    std::uint32_t primaryLight, primaryDark;
    std::uint32_t secondaryLight, secondaryDark;
    std::uint32_t quietLight, quietDark;
    std::uint32_t lineLight, lineDark;
    std::uint32_t accentLight, accentDark;
    std::uint32_t infoLight, infoDark;
    std::uint32_t successLight, successDark;
    std::uint32_t successSoftLight, successSoftDark;
    std::uint32_t amberLight, amberDark;
    std::uint32_t amberSoftLight, amberSoftDark;
    std::uint32_t dangerLight, dangerDark;
    std::uint32_t dangerSoftLight, dangerSoftDark;
    std::uint32_t dangerFillLight, dangerFillDark;
    std::uint32_t dangerOnLight, dangerOnDark;
    std::uint32_t primaryContrastLight, primaryContrastDark;
    std::uint32_t secondaryContrastLight, secondaryContrastDark;
    std::uint32_t quietContrastLight, quietContrastDark;
    std::uint32_t lineContrastLight, lineContrastDark;
    std::uint32_t dangerContrastLight, dangerContrastDark;
    std::uint32_t dangerFillContrastLight, dangerFillContrastDark;
    double glassFillOpacity;
    double glassStrokeWidth;
    double healthAuraOpacityLight, healthAuraOpacityDark;
    double backdropImageOverlayLight, backdropImageOverlayDark;
    bool usesSerifTitles;

    // The two constant records; built at compile time, safe from any thread.
    [[nodiscard]] static const ThemeTokens& warm() noexcept;
    [[nodiscard]] static const ThemeTokens& ink() noexcept;
};

enum class AppearanceTheme { Warm, Ink };

// "warm" / "ink".
[[nodiscard]] std::string_view rawValue(AppearanceTheme theme) noexcept;
// Exactly "warm" or "ink" (case-sensitive); anything else gives nothing.
[[nodiscard]] std::optional<AppearanceTheme> appearanceThemeFromRaw(std::string_view raw) noexcept;
// The theme of a stored setting: "ink" gives Ink; nothing or any other text gives Warm.
[[nodiscard]] AppearanceTheme storedAppearanceTheme(const std::optional<std::string_view>& stored) noexcept;
[[nodiscard]] const ThemeTokens& tokens(AppearanceTheme theme) noexcept;

struct AppearanceThemeLabels {
    std::string_view labelZH, labelEN, detailZH, detailEN;
};
[[nodiscard]] AppearanceThemeLabels labels(AppearanceTheme theme) noexcept;

inline constexpr std::array<AppearanceTheme, 2> allAppearanceThemes{AppearanceTheme::Warm, AppearanceTheme::Ink};

// The settings key of the chosen theme.
inline constexpr std::string_view appearanceThemeStorageKey = "appearanceTheme";

}  // namespace sorvi::kit
