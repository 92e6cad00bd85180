/*
 * Pins the Chinese and English wording that the page's text functions build from counts, sizes,
 * skip reasons, dates and flags. The tests call those functions directly with small inputs and
 * compare whole strings, so a deliberate change of wording has to be made here too. Two tests walk
 * tables of expected pairs, while others loop over the page texts or the skip kinds and look for
 * words that must not occur. The tests share no data; the one piece of process state touched is
 * the time zone, which the caption test sets and restores through a scope guard.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/SizeText.h"
#include "plugins/photo-cleanup/PhotoCleanupState.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"
#include "plugins/photo-cleanup/tests/PhotoTestItems.h"

namespace sorvi::photocleanup {
namespace {

using namespace tests;
using Language = scan::AppResolvedLanguage;
using Texts = PhotoCleanupTexts;

// One row of a table: the text a function returned, then what each language must read. The call
// runs while the table is being built, so the loops below only compare.
struct TextCase {
    LocalizedText text;
    std::string zh;
    std::string en;
};

TEST(PhotoCleanupPageTexts, ComposedTextsInBothLanguages) {
    // Expected sizes go through the shared size formatter, so these rows check the words around a
    // size and not how 5,000 bytes is written.
    const std::string kb = scan::SizeText::bytes(5'000);
    // The rows include the edges: zero bytes drops the size clause from the done title, Similar is
    // counted in groups but Blurry in photos, and an unknown key gives two empty strings.
    const std::vector<TextCase> cases{
        {Texts::removalTitle(3), "清理 3 项？", "Remove 3 items?"},
        {Texts::about(5'000), "约 " + kb, "About " + kb},
        {Texts::actionBarCount(3), "已选 3 项", "3 selected"},
        {Texts::actionBarBytes(5'000), "可释放约 " + kb, "About " + kb + " to free"},
        // Without a known size the line keeps its height with a single space.
        {Texts::actionBarBytes(0), " ", " "},
        {Texts::doneTitle(4, 5'000), "清理了 4 项，约 " + kb, "Cleaned 4 items, about " + kb},
        {Texts::doneTitle(4, 0), "清理了 4 项", "Cleaned 4 items"},
        {Texts::doneFailed(2), "另有 2 项没有移走。", "2 items could not be moved."},
        {Texts::doneWhere(PhotoSourceKind::Folders), "它们在回收站里，清空回收站后释放空间。",
         "They are in the Trash; space frees up once you empty it."},
        {Texts::actionBarButton(PhotoSourceKind::Folders), "移到回收站…", "Move to Trash…"},
        {Texts::actionBarButton(PhotoSourceKind::Library), "移到「最近删除」…", "Move to Recently Deleted…"},
        {Texts::removalConfirm(PhotoSourceKind::Folders), "移到回收站", "Move to Trash"},
        {Texts::tileSelected(1), "已选 1", "1 selected"},
        {Texts::countUnit(PhotoCategory::Similar, 3), "组", "groups"},
        {Texts::countUnit(PhotoCategory::Blurry, 3), "张", "photos"},
        {Texts::noFindings(12), "检查了 12 张，没有找到相似照片、截图或模糊照片。可以在「全部照片」里自己挑。",
         "Checked 12 photos and found no similar shots, screenshots, or blurry photos. Pick any in All Photos."},
        {Texts::pageText("otherPhotos"), "其他照片", "Other Photos"},
        {Texts::pageText("no such text"), "", ""},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row.
    for (const auto& c : cases) {
        EXPECT_EQ(c.text.zh, c.zh);
        EXPECT_EQ(c.text.en, c.en);
    }
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(PhotoCleanupPageTexts, EnglishCountsOfOneTakeTheSingular) {
    const std::string kb = scan::SizeText::bytes(5'000);
    // Counts 0, 1 and 2 surround the singular: zero must read like two ("0 items"), so a test such
    // as "count below 2" in the wording code would fail here.
    const TextCase cases[] = {
        {Texts::countUnit(PhotoCategory::Similar, 0), "组", "groups"},
        {Texts::countUnit(PhotoCategory::Similar, 1), "组", "group"},
        {Texts::countUnit(PhotoCategory::Similar, 2), "组", "groups"},
        {Texts::countUnit(PhotoCategory::Screenshots, 0), "张", "photos"},
        {Texts::countUnit(PhotoCategory::Screenshots, 1), "张", "photo"},
        {Texts::countUnit(PhotoCategory::All, 2), "张", "photos"},
        {Texts::removalTitle(0), "清理 0 项？", "Remove 0 items?"},
        {Texts::removalTitle(1), "清理 1 项？", "Remove 1 item?"},
        {Texts::removalTitle(2), "清理 2 项？", "Remove 2 items?"},
        {Texts::doneTitle(0, 0), "清理了 0 项", "Cleaned 0 items"},
        {Texts::doneTitle(1, 0), "清理了 1 项", "Cleaned 1 item"},
        {Texts::doneTitle(1, 5'000), "清理了 1 项，约 " + kb, "Cleaned 1 item, about " + kb},
        {Texts::doneTitle(2, 5'000), "清理了 2 项，约 " + kb, "Cleaned 2 items, about " + kb},
        {Texts::doneFailed(0), "另有 0 项没有移走。", "0 items could not be moved."},
        {Texts::doneFailed(1), "另有 1 项没有移走。", "1 item could not be moved."},
        {Texts::doneFailed(2), "另有 2 项没有移走。", "2 items could not be moved."},
        {Texts::noFindings(0), "检查了 0 张，没有找到相似照片、截图或模糊照片。可以在「全部照片」里自己挑。",
         "Checked 0 photos and found no similar shots, screenshots, or blurry photos. Pick any in All Photos."},
        {Texts::noFindings(1), "检查了 1 张，没有找到相似照片、截图或模糊照片。可以在「全部照片」里自己挑。",
         "Checked 1 photo and found no similar shots, screenshots, or blurry photos. Pick any in All Photos."},
        {Texts::noFindings(2), "检查了 2 张，没有找到相似照片、截图或模糊照片。可以在「全部照片」里自己挑。",
         "Checked 2 photos and found no similar shots, screenshots, or blurry photos. Pick any in All Photos."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text.zh, c.zh);
        EXPECT_EQ(c.text.en, c.en);
    }
}

// The done banner names what stayed, one line per reason, at most three names a line, as every
// receipt's Kept line groups them; a line naming one photo says its explanation of one photo.
TEST(PhotoCleanupPageTexts, TheKeptLineNamesEachPhotoUnderItsReason) {
    const auto changed = cleanup::CleanupSkipKind::ChangedSinceScan;
    const LocalizedText denied{"没有权限", "Permission denied"};
    const LocalizedText busy{"设备或资源正忙", "Device or resource busy"};
    // The five changed photos are deliberately mixed with two that carry a system message instead
    // of a kind. They must still be gathered into one line, with their names in the order given.
    const std::vector<KeptPhoto> kept{{"/p/a.png", changed}, {"/p/x.heic", std::nullopt, denied}, {"/p/b.png", changed},
                                      {"/p/c.png", changed},  {"/p/d.png", changed},              {"/p/e.png", changed},
                                      {"/p/y.heic", std::nullopt, busy}};
    const LocalizedText text = Texts::doneKept(kept);
    // Five names share the first reason: three are shown and English counts the remainder, 5 - 3 =
    // "2 more". The last two lines have the same heading but different messages, so they stay
    // apart.
    EXPECT_EQ(text.en, "Changed since scan: a.png, b.png, c.png and 2 more. These files were modified, replaced, or "
                       "moved after the scan, so they are not what you reviewed and Sorvi left them alone. Scan again "
                       "before deciding.\n"
                       "Could not be moved to the Trash: x.heic. Permission denied\n"
                       "Could not be moved to the Trash: y.heic. Device or resource busy");
    // Chinese gives the total of the group, 5, where English gives the remaining 2. The two
    // numbers differ on purpose and must not be made equal.
    EXPECT_EQ(text.zh, "扫描后有变化：a.png、b.png、c.png 等 5 项。这些文件在扫描后被修改、替换或移动过，和你看到的不一样了，"
                       "所以 Sorvi 没有动它们。重新扫描后再决定。\n"
                       "没能移到回收站：x.heic。没有权限\n"
                       "没能移到回收站：y.heic。设备或资源正忙");
    // With nothing kept both languages are empty, with no heading or stray line break.
    EXPECT_EQ(Texts::doneKept({}), (LocalizedText{"", ""}));
}

// One photo kept beside "1 item could not be moved.": its explanation speaks of one file, in both
// languages.
TEST(PhotoCleanupPageTexts, OnePhotoKeptIsExplainedInTheSingular) {
    const LocalizedText one = Texts::doneKept({{"/p/a.png", cleanup::CleanupSkipKind::ChangedSinceScan}});
    EXPECT_EQ(one.en, "Changed since scan: a.png. This file was modified, replaced, or moved after the scan, so it is "
                      "not what you reviewed and Sorvi left it alone. Scan again before deciding.");
    EXPECT_EQ(one.zh, "扫描后有变化：a.png。这个文件在扫描后被修改、替换或移动过，和你看到的不一样了，所以 Sorvi "
                      "没有动它。重新扫描后再决定。");
    EXPECT_EQ(Texts::doneFailed(1).en, "1 item could not be moved.");
    // Every kind's explanation of one item names no plural.
    for (const auto kind : cleanup::CleanupSkipClassifier::displayOrder) {
        // The kinds come from the classifier's own display order, so a kind added there is checked
        // here without touching this test.
        const LocalizedText line = Texts::doneKept({{"/p/a.png", kind}});
        // The search is case-sensitive, which is why "These" and "these" are both listed.
        for (const char* plural : {"These ", "these ", "They ", " them."}) EXPECT_EQ(line.en.find(plural), std::string::npos) << line.en;
        EXPECT_EQ(line.zh.find("这些"), std::string::npos) << line.zh;
        EXPECT_EQ(line.zh.find("它们"), std::string::npos) << line.zh;
    }
}

// The photos another program removed before the removal came to them are named apart from the
// kept ones, by where they were.
TEST(PhotoCleanupPageTexts, ThePhotosAlreadyGoneAreNamedByWhereTheyWere) {
    // The second argument is the home folder; the part of the path that matches it is shortened to
    // "~".
    EXPECT_EQ(Texts::doneGone({"/home/u/Pictures/a.png"}, "/home/u"),
              (LocalizedText{"已经不在原处：~/Pictures/a.png", "Already gone: ~/Pictures/a.png"}));
    EXPECT_EQ(Texts::doneGone({}, "/home/u"), (LocalizedText{"", ""}));
}

TEST(PhotoCleanupPageTexts, NameNoOtherSystemsPlaces) {
    // This computer's own words: no other system's places or settings panes.
    for (const auto& [key, text] : Texts::pageTexts()) {
        // These are plain substring searches, so a longer word containing "Mac" would fail as
        // well. The key in the message tells which text to look at.
        for (const char* word : {"Mac", "Finder", "System Settings"}) EXPECT_EQ(text.en.find(word), std::string::npos) << key;
        for (const char* word : {"Mac", "访达", "系统设置"}) EXPECT_EQ(text.zh.find(word), std::string::npos) << key;
        // Looking up an unknown key also gives empty strings, so an empty entry could not be told
        // from a missing one.
        EXPECT_FALSE(text.en.empty()) << key;
        EXPECT_FALSE(text.zh.empty()) << key;
    }
}

// Sets TZ for one test and puts the old value back.
struct ZoneForTest {
    // Empty when TZ was not set at all, which differs from TZ set to an empty string; the
    // destructor needs that difference to choose between setting and unsetting.
    std::optional<std::string> saved;
    explicit ZoneForTest(const char* zone) {
        // The value is copied before setenv, because the pointer from getenv may no longer hold
        // the old value afterwards.
        if (const char* old = std::getenv("TZ")) saved = old;
        setenv("TZ", zone, 1);
    }
    ~ZoneForTest() {
        if (saved) setenv("TZ", saved->c_str(), 1);
        else unsetenv("TZ");
    }
};

TEST(PhotoCleanupPageTexts, PhotoCaptionsDetailsAndNames) {
    // The guard needs a name: an unnamed temporary would put the old zone back at the end of this
    // line, before any date is formatted.
    const ZoneForTest zone("UTC");
    PhotoItem named = photo("IMG_1", utc(2024, 5, 4, 9, 30));
    named.byteSize = 2'500'000;
    named.isFavorite = true;
    // Each item is copied from the one before and loses more: first the name, then the date, size,
    // width and favorite mark. The order of these lines therefore decides what each item still
    // has.
    PhotoItem dated = named;
    dated.name.reset();
    PhotoItem bare = dated;
    bare.date.reset();
    bare.byteSize.reset();
    // Zero width alone is enough to leave the dimensions out; the height is not changed.
    bare.pixelWidth = 0;
    bare.isFavorite = false;
    const std::string mb = scan::SizeText::bytes(2'500'000);

    // The caption falls back step by step: name, then date, then a single space.
    EXPECT_EQ(Texts::tileCaption(named, Language::English), "IMG_1.jpg");
    EXPECT_EQ(Texts::tileCaption(dated, Language::English), "May 4, 2024, 9:30\u202FAM");
    EXPECT_EQ(Texts::tileCaption(bare, Language::English), " ") << "the caption row keeps its height";
    // The title joins date and time with "at", the caption with a comma, so the two forms are not
    // interchangeable. Without name or date the title becomes the general word for a photo.
    EXPECT_EQ(Texts::detailsTitle(dated, Language::English), "May 4, 2024 at 9:30\u202FAM");
    EXPECT_EQ(Texts::detailsTitle(bare, Language::Chinese), "照片");
    // A named photo has its name as title, so the date moves into the facts; the next check shows
    // it left out once the title is the date.
    EXPECT_EQ(Texts::detailsFacts(named, Language::English), "May 4, 2024, 9:30\u202FAM · 4032 × 3024 · " + mb + " · Favorite");
    EXPECT_EQ(Texts::detailsFacts(dated, Language::Chinese), "4032 × 3024 · " + mb + " · 已收藏")
        << "the title already shows the date";
    EXPECT_EQ(Texts::detailsFacts(bare, Language::English), "");
    // The flag adds "Best" between name and size. An item without name, date or size still gets a
    // spoken name, never an empty one.
    EXPECT_EQ(Texts::tileAccessibleName(named, true, Language::English), "IMG_1.jpg, Best, " + mb);
    EXPECT_EQ(Texts::tileAccessibleName(bare, false, Language::Chinese), "照片");
    // Only the year is looked for, which leaves the rest of the Chinese date format free.
    EXPECT_NE(Texts::photoDate(utc(2024, 5, 4, 9, 30), Language::Chinese).find("2024"), std::string::npos);
}

TEST(PhotoCleanupPageTexts, PreviewNoticeFollowsTheFlags) {
    EXPECT_FALSE(Texts::previewNotice(false, false));
    EXPECT_FALSE(Texts::previewNotice(false, true)) << "only a reduced copy has a notice";
    // The first flag decides whether there is a notice, the second which one: (true, false) gives
    // the general wording, (true, true) the one that mentions iCloud.
    EXPECT_EQ(Texts::previewNotice(true, false)->en, "This is a smaller copy and may look softer than the photo.");
    EXPECT_EQ(Texts::previewNotice(true, true)->zh, "原图在 iCloud，这里是本机的较小预览，清晰度仅供参考");
}

}  // namespace
}  // namespace sorvi::photocleanup
