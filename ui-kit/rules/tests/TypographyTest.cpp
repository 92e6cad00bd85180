/*
 * Pins the rules that choose a font from a size, a text style, a title kind or an app role. The
 * cases look at both sides of the size thresholds, at the size behind a style, at the design
 * picked by the language and theme switches, and at scaling. The functions under test take all
 * their input as arguments, so the cases share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ui-kit/rules/Typography.h"

namespace sorvi::kit {
namespace {

TEST(TypographyTest, TextStyleFromSizeBoundaries) {
    struct Case {
        std::optional<double> size;
        TextStyle expected;
    };
    // The lower bound of a band belongs to it: 10.4 is still Caption2 and 10.5 is already Caption.
    // NaN is expected to land with the largest sizes, which is what an ascending chain of
    // less-than tests gives, since such a comparison with NaN is false.
    const Case cases[] = {
        {std::nullopt, TextStyle::Body}, {10.4, TextStyle::Caption2}, {10.5, TextStyle::Caption},
        {11.5, TextStyle::Footnote},     {12.5, TextStyle::Body},     {13.0, TextStyle::Body},
        {13.4, TextStyle::Body},         {13.5, TextStyle::Callout},  {14.5, TextStyle::Title3},
        {15.9, TextStyle::Title3},       {16.0, TextStyle::Title2},   {40.0, TextStyle::Title2},
        {std::numeric_limits<double>::quiet_NaN(), TextStyle::Title2},
    };
    for (const Case& c : cases) {
        // A missing size prints as -1 in the failure message.
        EXPECT_EQ(textStyleForSize(c.size, TextStyle::Body), c.expected) << (c.size ? *c.size : -1);
    }
    // The rows above pass Body as the fallback, so a fixed Body would satisfy them; this call
    // shows that the second argument is what comes back for a missing size.
    EXPECT_EQ(textStyleForSize(std::nullopt, TextStyle::Caption), TextStyle::Caption);
}

TEST(TypographyTest, StyleSizesComeFromOneTable) {
    EXPECT_EQ(textStyleSize(TextStyle::LargeTitle), 26);
    EXPECT_EQ(textStyleSize(TextStyle::Title), 22);
    EXPECT_EQ(textStyleSize(TextStyle::Title2), 17);
    EXPECT_EQ(textStyleSize(TextStyle::Title3), 15);
    EXPECT_EQ(textStyleSize(TextStyle::Headline), 13);
    EXPECT_EQ(textStyleWeight(TextStyle::Headline), FontWeight::Semibold);
    EXPECT_EQ(textStyleSize(TextStyle::Callout), 12);
    EXPECT_EQ(textStyleSize(TextStyle::Subheadline), 11);
    EXPECT_EQ(textStyleSize(TextStyle::Caption2), 10);
    // The font follows the style's size, not the number passed.
    EXPECT_EQ(bodyFont(13.4), (FontSpec{13, FontWeight::Regular, FontDesign::Default}));
    // 13.5 falls in the Callout band, whose size is 12, so it gets a smaller font than 13.4, which
    // gives 13.
    EXPECT_EQ(bodyFont(13.5).pixelSize, 12);  // callout
    EXPECT_EQ(bodyFont(16).pixelSize, 17);    // title 2
    EXPECT_EQ(captionFont(std::nullopt), (FontSpec{10, FontWeight::Medium, FontDesign::Default}));
    EXPECT_EQ(bodyStrongFont(std::nullopt), (FontSpec{13, FontWeight::Semibold, FontDesign::Default}));
    EXPECT_EQ(dataValueFont(12).design, FontDesign::Monospaced);
}

TEST(TypographyTest, TitleDesignsFollowLanguageAndTheme) {
    // The first switch is English, the second the ink theme. Ink gives a section title a serif in
    // both languages; without ink, English makes it rounded.
    const TypographySwitches inkEnglish{true, true};
    const TypographySwitches warmChinese{false, false};
    const TypographySwitches warmEnglish{true, false};
    const TypographySwitches inkChinese{false, true};
    EXPECT_EQ(makerFont(FontMaker::PageTitle, inkEnglish).design, FontDesign::Serif);
    EXPECT_EQ(makerFont(FontMaker::PageSubtitle, inkEnglish).design, FontDesign::Rounded);
    EXPECT_EQ(makerFont(FontMaker::PageTitle, warmChinese).design, FontDesign::Default);
    EXPECT_EQ(makerFont(FontMaker::PageSubtitle, warmChinese).design, FontDesign::Default);
    EXPECT_EQ(makerFont(FontMaker::SectionTitle, warmEnglish).design, FontDesign::Rounded);
    EXPECT_EQ(makerFont(FontMaker::SectionTitle, inkChinese).design, FontDesign::Serif);
    EXPECT_EQ(makerFont(FontMaker::SectionTitle, inkEnglish).design, FontDesign::Serif);
    // Both switches are on here, yet the badge keeps the default design.
    EXPECT_EQ(makerFont(FontMaker::Badge, inkEnglish), (FontSpec{12, FontWeight::Semibold, FontDesign::Default}));
}

TEST(TypographyTest, RoleFontsScaleWithTextSize) {
    const TypographySwitches s{};
    EXPECT_EQ(roleFont(AppTypeRole::PageTitle, s), (FontSpec{29, FontWeight::Medium, FontDesign::Default}));
    EXPECT_EQ(roleFont(AppTypeRole::BodyStrong, s), (FontSpec{13, FontWeight::Semibold, FontDesign::Default}));
    EXPECT_EQ(roleFont(AppTypeRole::Body, s).pixelSize, roleFont(AppTypeRole::BodyStrong, s).pixelSize);
    EXPECT_EQ(roleFont(AppTypeRole::Caption, s), (FontSpec{12, FontWeight::Medium, FontDesign::Default}));
    // A factor of 1.5 on a base of 17 gives 25.5, so the scaled size must not be rounded to a
    // whole pixel.
    EXPECT_DOUBLE_EQ(roleFont(AppTypeRole::SectionTitle, s, 1.5).pixelSize, 25.5);
    EXPECT_EQ(roleFont(AppTypeRole::SidebarItem, {true, true}).design, FontDesign::Rounded);
}

}  // namespace
}  // namespace sorvi::kit
