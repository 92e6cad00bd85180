/*
 * Turns text roles, font makers and requested sizes into a pixel size, weight and design. Two
 * routes exist: roleFont starts from its own base sizes and multiplies by the user's text scale,
 * while makerFont and the body and caption functions read the fixed style table and are not
 * scaled. The language and serif switches affect the design and leave sizes and weights alone.
 */
#include "ui-kit/rules/Typography.h"

#include <array>

namespace sorvi::kit {

namespace {

// Indexed by TextStyle.
constexpr std::array<double, 11> textStyleSizes{26, 22, 17, 15, 13, 13, 12, 11, 10, 10, 10};

FontDesign titleDesign(TypographySwitches s) noexcept { return s.usesSerifTitles ? FontDesign::Serif : FontDesign::Default; }
FontDesign languageDesign(TypographySwitches s) noexcept { return s.usesEnglish ? FontDesign::Rounded : FontDesign::Default; }
// Serif titles win over the language, so an English section title is rounded only when the theme
// has no serif titles.
FontDesign sectionDesign(TypographySwitches s) noexcept { return s.usesSerifTitles ? FontDesign::Serif : languageDesign(s); }

}  // namespace

// The enum value is the index, with no range check, so the order of TextStyle and of the table
// must change together.
double textStyleSize(TextStyle style) noexcept { return textStyleSizes[static_cast<std::size_t>(style)]; }

FontWeight textStyleWeight(TextStyle style) noexcept {
    return style == TextStyle::Headline ? FontWeight::Semibold : FontWeight::Regular;
}

TextStyle textStyleForSize(std::optional<double> size, TextStyle fallback) noexcept {
    if (!size) {
        return fallback;
    }
    const double s = *size;
    // The limits are tested in rising order and the first match wins, so 13.5 is no longer Body
    // but Callout. Every comparison with NaN is false, which is how it falls through to Title2.
    if (s < 10.5) return TextStyle::Caption2;
    if (s < 11.5) return TextStyle::Caption;
    if (s < 12.5) return TextStyle::Footnote;
    if (s < 13.5) return TextStyle::Body;
    if (s < 14.5) return TextStyle::Callout;
    if (s < 16.0) return TextStyle::Title3;
    return TextStyle::Title2;
}

// PageTitle at a scale of 1.2 gives 29 * 1.2 = 34.8 pixels. The scale is used as given, without
// limits.
FontSpec roleFont(AppTypeRole role, TypographySwitches s, double textScale) noexcept {
    const auto make = [textScale](double base, FontWeight weight, FontDesign design) {
        return FontSpec{base * textScale, weight, design};
    };
    switch (role) {
    case AppTypeRole::PageTitle: return make(29, FontWeight::Medium, titleDesign(s));
    case AppTypeRole::PageSubtitle: return make(15, FontWeight::Regular, languageDesign(s));
    case AppTypeRole::SectionTitle: return make(17, FontWeight::Semibold, sectionDesign(s));
    case AppTypeRole::SectionSubtitle: return make(13, FontWeight::Regular, languageDesign(s));
    case AppTypeRole::SidebarBrandTitle: return make(20, FontWeight::Semibold, titleDesign(s));
    case AppTypeRole::SidebarBrandSubtitle: return make(12, FontWeight::Medium, languageDesign(s));
    case AppTypeRole::SidebarItem: return make(15, FontWeight::Semibold, languageDesign(s));
    case AppTypeRole::Body: return make(13, FontWeight::Regular, FontDesign::Default);
    case AppTypeRole::BodyStrong: return make(13, FontWeight::Semibold, FontDesign::Default);
    // Caption leaves the switch so that the function has a return after it for any value.
    case AppTypeRole::Caption: break;
    }
    return make(12, FontWeight::Medium, FontDesign::Default);
}

// The same titles differ in size from roleFont: PageTitle is 26 here and 29 there.
FontSpec makerFont(FontMaker maker, TypographySwitches s) noexcept {
    const auto style = [](TextStyle st, FontWeight weight, FontDesign design) {
        return FontSpec{textStyleSize(st), weight, design};
    };
    switch (maker) {
    case FontMaker::PageTitle: return style(TextStyle::LargeTitle, FontWeight::Medium, titleDesign(s));
    case FontMaker::PageSubtitle: return style(TextStyle::Body, FontWeight::Regular, languageDesign(s));
    case FontMaker::SectionTitle: return style(TextStyle::Title3, FontWeight::Semibold, sectionDesign(s));
    case FontMaker::SectionSubtitle: return style(TextStyle::Subheadline, FontWeight::Regular, languageDesign(s));
    case FontMaker::SidebarBrandTitle: return style(TextStyle::Title2, FontWeight::Semibold, titleDesign(s));
    case FontMaker::SidebarBrandSubtitle: return style(TextStyle::Caption, FontWeight::Medium, languageDesign(s));
    case FontMaker::SidebarItem: return style(TextStyle::Body, FontWeight::Semibold, languageDesign(s));
    // Badge has a literal size of 12 and ignores both switches.
    case FontMaker::Badge: break;
    }
    return FontSpec{12, FontWeight::Semibold, FontDesign::Default};
}

// The size picks a style and the style's own size is used: 14 selects Callout and gives 12 pixels,
// 16 selects Title2 and gives 17, and no size gives Body at 13. None of the styles reachable here
// is Headline, so the weight is regular.
FontSpec bodyFont(std::optional<double> size) noexcept {
    const TextStyle st = textStyleForSize(size, TextStyle::Body);
    return {textStyleSize(st), textStyleWeight(st), FontDesign::Default};
}

FontSpec bodyStrongFont(std::optional<double> size) noexcept {
    return {textStyleSize(textStyleForSize(size, TextStyle::Body)), FontWeight::Semibold, FontDesign::Default};
}

// Without a size this is the Caption style, 10 pixels, unlike the Caption role's base of 12.
FontSpec captionFont(std::optional<double> size) noexcept {
    return {textStyleSize(textStyleForSize(size, TextStyle::Caption)), FontWeight::Medium, FontDesign::Default};
}

FontSpec buttonFont(double size) noexcept { return {size, FontWeight::Semibold, FontDesign::Default}; }
FontSpec dataValueFont(double size) noexcept { return {size, FontWeight::Medium, FontDesign::Monospaced}; }

}  // namespace sorvi::kit
