#pragma once

#include <optional>
#include <string_view>

namespace sorvi::kit {

// The system text styles the interface names; their sizes (device-independent pixels) are
// fixed in one table, see textStyleSize.
enum class TextStyle { LargeTitle, Title, Title2, Title3, Headline, Body, Callout, Subheadline, Footnote, Caption, Caption2 };

enum class FontWeight { Regular, Medium, Semibold, Bold };
enum class FontDesign { Default, Serif, Rounded, Monospaced };

struct FontSpec {
    double pixelSize = 13;
    FontWeight weight = FontWeight::Regular;
    FontDesign design = FontDesign::Default;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

[[nodiscard]] double textStyleSize(TextStyle style) noexcept;
// The weight a style carries by itself (Headline is semibold, the rest regular).
[[nodiscard]] FontWeight textStyleWeight(TextStyle style) noexcept;

// The style chosen for a requested point size: no size gives `fallback`; below 10.5 Caption2,
// below 11.5 Caption, below 12.5 Footnote, below 13.5 Body, below 14.5 Callout, below 16
// Title3, anything else (including a value that is not a number) Title2.
[[nodiscard]] TextStyle textStyleForSize(std::optional<double> size, TextStyle fallback) noexcept;

// The two switches that shape titles: the resolved language and the theme's serif titles.
struct TypographySwitches {
    bool usesEnglish = false;
    bool usesSerifTitles = false;
};

// Text roles applied to whole views, sized from a base that follows the user's text scale.
enum class AppTypeRole {
    PageTitle, PageSubtitle, SectionTitle, SectionSubtitle, SidebarBrandTitle, SidebarBrandSubtitle,
    SidebarItem, Body, BodyStrong, Caption,
};

// The named font makers without a size argument.
enum class FontMaker { PageTitle, PageSubtitle, SectionTitle, SectionSubtitle, SidebarBrandTitle, SidebarBrandSubtitle, SidebarItem, Badge };

// `textScale` is the user's text-size factor (1 = default); it scales every role's base size.
[[nodiscard]] FontSpec roleFont(AppTypeRole role, TypographySwitches switches, double textScale = 1.0) noexcept;
[[nodiscard]] FontSpec makerFont(FontMaker maker, TypographySwitches switches) noexcept;

// body(size:), bodyStrong(size:), caption(size:): the style's size, not the number passed.
[[nodiscard]] FontSpec bodyFont(std::optional<double> size) noexcept;
[[nodiscard]] FontSpec bodyStrongFont(std::optional<double> size) noexcept;
[[nodiscard]] FontSpec captionFont(std::optional<double> size) noexcept;
// Fixed sizes: button (semibold, default design) and data values (medium, monospaced).
[[nodiscard]] FontSpec buttonFont(double size) noexcept;
[[nodiscard]] FontSpec dataValueFont(double size) noexcept;

}  // namespace sorvi::kit
