// The page's texts of the Photo Cleanup feature, in both languages.
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ListSeparator.h"
#include "platform/Paths.h"
#include "plugins/photo-cleanup/PhotoCleanupState.h"
#include "core/scan-model/SizeText.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"
#include "ui-kit/rules/ReceiptLines.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::photocleanup {

using scan::EnglishCount;

namespace {

using Language = scan::AppResolvedLanguage;

// Plain decimal digits with no grouping marks, so the same text fits both languages.
std::string number(std::int64_t value) { return std::to_string(value); }
// Takes no language: the one size text goes into the Chinese and the English sentence alike.
std::string size(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

// Hands back a reference, so the text passed in must outlive its use. The callers below pass
// function-local statics, never temporaries.
const std::string& in(const LocalizedText& text, Language language) { return text.in(language); }

}  // namespace

// The table is built on the first call and then kept, so references to its entries stay valid for
// the rest of the program. Keys are plain strings that pageText() compares while running: renaming
// one here without its users does not fail to compile, it makes them show an empty text. Keep each
// key once, because a second entry under the same key would not be found.
const std::vector<std::pair<std::string, LocalizedText>>& PhotoCleanupTexts::pageTexts() {
    // Said of this computer, where the Part's own wording names another system's places.
    static const std::vector<std::pair<std::string, LocalizedText>> texts{
        {"pageTitle", {"照片清理", "Photo Cleanup"}},
        {"pageSubtitle",
         {"找出相似照片、旧截图和模糊照片。分析都在这台电脑上完成，删除前都会让你复核。",
          "Find similar shots, old screenshots, and blurry photos. Analyzed on this computer; you review everything "
          "before it goes."}},
        {"sourceLibrary", {"照片库", "Photo Library"}},
        {"sourceFolders", {"文件夹", "Folders"}},
        {"libraryUnavailable",
         {"这台电脑上没有照片库，只检查你选择的文件夹。",
          "This computer has no photo library; only the folders you choose are checked."}},
        {"scan", {"开始扫描", "Scan"}},
        {"rescan", {"重新扫描", "Rescan"}},
        {"addFolder", {"添加文件夹…", "Add Folder…"}},
        {"removeFolder", {"移除这个文件夹", "Remove this folder"}},
        {"foldersNote",
         {"只检查直接放在这些文件夹里的图片，不进入子文件夹。整理在子文件夹里的照片，可以把那个子文件夹单独加进来。",
          "Only images placed directly in these folders are checked, not their subfolders. To check photos kept in "
          "a subfolder, add that folder too."}},
        {"blockedAction", {"扫描", "scan"}},
        {"progressTitle", {"进度", "Progress"}},
        {"introTitle", {"扫描会找出这三类", "A scan looks for three kinds"}},
        {"introSubtitle",
         {"扫完还会按月份列出全部照片，方便你自己挑。", "It also lists all your photos by month, so you can pick any yourself."}},
        {"privacy",
         {"照片只在本机分析，不会上传；扫描本身不改动任何东西。",
          "Photos are analyzed on this computer and never uploaded. Scanning changes nothing."}},
        {"emptyTitle", {"没有找到照片", "No photos found"}},
        {"reviewOneByOne", {"逐张筛选", "Review One by One"}},
        {"reviewTip", {"一次看一张：← 删除，→ 保留", "One at a time: ← remove, → keep"}},
        {"selectAll", {"全选", "Select All"}},
        {"selectNone", {"全不选", "Select None"}},
        {"best", {"最佳", "Best"}},
        {"viewLargeTip", {"查看大图", "View large"}},
        {"viewLarge", {"查看大图", "View Large"}},
        {"willBeRemoved", {"将清理", "Will be removed"}},
        {"kept", {"保留", "Kept"}},
        {"previewFailedTitle",
         {"这台电脑上没有这张照片可以预览的版本", "This computer has no copy of this photo to preview"}},
        {"previewFailedDetail",
         {"原图可能只在 iCloud，Sorvi 不会从 iCloud 下载。",
          "The original may be only in iCloud, and Sorvi does not download from iCloud."}},
        {"done", {"完成", "Done"}},
        {"cancel", {"取消", "Cancel"}},
        {"otherPhotos", {"其他照片", "Other Photos"}},
        {"dismiss", {"关闭", "Dismiss"}},
    };
    return texts;
}

// Looks for an exact, case-sensitive match from the top of the table. An unknown key is not an
// error: it yields a default-made text.
const LocalizedText& PhotoCleanupTexts::pageText(std::string_view key) {
    // Static because the function returns a reference; a plain local would be gone by the time the
    // caller reads it.
    static const LocalizedText none;
    for (const auto& [name, text] : pageTexts())
        if (name == key) return text;
    return none;
}

// Chinese needs one form for every number, while English gets both noun forms so that EnglishCount
// can choose between them. This split runs through the counted texts below.
LocalizedText PhotoCleanupTexts::noFindings(std::int64_t scanned) {
    return {"检查了 " + number(scanned) + " 张，没有找到相似照片、截图或模糊照片。可以在「全部照片」里自己挑。",
            "Checked " + EnglishCount::text(scanned, "photo", "photos") +
                " and found no similar shots, screenshots, or blurry photos. Pick any in All Photos."};
}

// Only Library gets the library wording; any other kind falls back to the folder wording.
const LocalizedText& PhotoCleanupTexts::emptySubtitle(PhotoSourceKind kind) {
    static const LocalizedText folders{"这些文件夹里没有直接放着的图片。", "These folders have no images directly in them."};
    static const LocalizedText library{"「照片」图库里没有 Sorvi 能读取的照片。",
                                       "Sorvi found no photos it can read in your Photos library."};
    return kind == PhotoSourceKind::Library ? library : folders;
}

// The 30 days and the default selections named here are fixed words, not computed from a constant.
// If the scan's or the selection's rules change, these sentences, introDescription() and
// introDefaultLine() have to be changed by hand.
const LocalizedText& PhotoCleanupTexts::categoryDetail(PhotoCategory category) {
    static const LocalizedText similar{
        "同一场景连拍的几张。每组留下最清晰的一张（标 ★），其余默认勾选；点任意一张可以改。",
        "Several shots of the same moment. The sharpest of each group stays (★); the rest are selected. Click any "
        "photo to change it."};
    static const LocalizedText screenshots{"30 天前的截图默认勾选，最近的留给你决定。",
                                           "Screenshots older than 30 days are selected; recent ones are up to you."};
    static const LocalizedText blurry{"对焦不准或手抖的照片。只列出来，不默认勾选——有些虚化是故意的。",
                                      "Out of focus or shaken. Listed only, not selected: some blur is on purpose."};
    static const LocalizedText all{
        "这次扫描到的每一张，按月份从新到旧。点任意一张标记清理，或逐张筛选。",
        "Every photo this scan read, newest month first. Click any photo to mark it, or review one by one."};
    // There is no default label, so a compiler that warns about switches can point out a category
    // added later. All leaves the switch and takes the return below, as would a value outside the
    // enum.
    switch (category) {
    case PhotoCategory::Similar: return similar;
    case PhotoCategory::Screenshots: return screenshots;
    case PhotoCategory::Blurry: return blurry;
    case PhotoCategory::All: break;
    }
    return all;
}

// Gives the unit alone, without the number. Similar is counted in groups, so its count must be the
// number of groups and not of photos: two groups of five photos are passed as 2.
LocalizedText PhotoCleanupTexts::countUnit(PhotoCategory category, std::int64_t count) {
    if (category == PhotoCategory::Similar) return {"组", EnglishCount::noun(count, "group", "groups")};
    return {"张", EnglishCount::noun(count, "photo", "photos")};
}

// No noun follows the number, so the English needs no singular form.
LocalizedText PhotoCleanupTexts::tileSelected(std::int64_t count) {
    return {"已选 " + number(count), number(count) + " selected"};
}

// Has texts for the three finding categories only. Whatever is neither Similar nor Screenshots,
// All included, ends at the blurry text.
const LocalizedText& PhotoCleanupTexts::introDescription(PhotoCategory category) {
    static const LocalizedText similar{"同一场景一分钟内连拍的几张，每组留下最清晰的一张（★）。",
                                       "Shots of the same moment within a minute. The sharpest of each group stays (★)."};
    static const LocalizedText screenshots{
        "屏幕截图。最近 30 天的可能还要用，留给你决定。",
        "Screenshots. Ones from the last 30 days may still be useful, so they're up to you."};
    static const LocalizedText blurry{"对焦不准或手抖的照片。有些虚化是故意的。",
                                      "Out of focus or shaken. Some blur is on purpose."};
    if (category == PhotoCategory::Similar) return similar;
    if (category == PhotoCategory::Screenshots) return screenshots;
    return blurry;
}

// Must agree with selectedByDefault(): the two categories for which that returns true get a
// "Selected" line here, all others "Not selected".
const LocalizedText& PhotoCleanupTexts::introDefaultLine(PhotoCategory category) {
    static const LocalizedText similar{"默认勾选：每组其余几张", "Selected: the rest of each group"};
    static const LocalizedText screenshots{"默认勾选：30 天前的", "Selected: older than 30 days"};
    static const LocalizedText none{"不默认勾选", "Not selected"};
    if (category == PhotoCategory::Similar) return similar;
    if (category == PhotoCategory::Screenshots) return screenshots;
    return none;
}

// Answers for the category as a whole. True means that some of its photos start selected, not all:
// by the texts above, the best of a group and recent screenshots do not.
bool PhotoCleanupTexts::selectedByDefault(PhotoCategory category) {
    return category == PhotoCategory::Similar || category == PhotoCategory::Screenshots;
}

// Counts items rather than photos, as do doneTitle() and doneFailed(), so the question and the
// receipt speak of the same unit.
LocalizedText PhotoCleanupTexts::removalTitle(std::int64_t count) {
    return {"清理 " + number(count) + " 项？", "Remove " + EnglishCount::text(count, "item", "items") + "?"};
}

LocalizedText PhotoCleanupTexts::about(std::int64_t bytes) { return {"约 " + size(bytes), "About " + size(bytes)}; }

// The source decides the wording because the two removals end in different places: Recently
// Deleted for the library, the Trash for folders. That each similar group keeps one photo is only
// said here; a change to the selection or removal rules has to keep it true.
const LocalizedText& PhotoCleanupTexts::removalExplanation(PhotoSourceKind kind) {
    static const LocalizedText library{
        "「照片」会再请你确认一次。照片会进「最近删除」，30 天内都能在「照片」里恢复；每组相似照片至少留一张。",
        "Photos asks you to confirm. Photos go to Recently Deleted and can be recovered there for 30 days. Each "
        "group of similar photos keeps at least one."};
    static const LocalizedText trash{
        "文件会移到回收站，可以放回原处；每组相似照片至少留一张。",
        "Files move to the Trash, where you can put them back. Each group of similar photos keeps at least one."};
    return kind == PhotoSourceKind::Library ? library : trash;
}

// The same words as actionBarButton() without the ellipsis, since this choice carries the removal
// out. Change the two together.
const LocalizedText& PhotoCleanupTexts::removalConfirm(PhotoSourceKind kind) {
    static const LocalizedText library{"移到「最近删除」", "Move to Recently Deleted"};
    static const LocalizedText trash{"移到回收站", "Move to Trash"};
    return kind == PhotoSourceKind::Library ? library : trash;
}

// The English equals that of tileSelected(); the Chinese adds the measure word 项.
LocalizedText PhotoCleanupTexts::actionBarCount(std::int64_t count) {
    return {"已选 " + number(count) + " 项", number(count) + " selected"};
}

LocalizedText PhotoCleanupTexts::actionBarBytes(std::int64_t bytes) {
    // Zero or negative bytes mean there is no size to tell. The result is a single space, not an
    // empty string, so a caller cannot detect this case with empty().
    if (bytes < 1) return {" ", " "};
    return {"可释放约 " + size(bytes), "About " + size(bytes) + " to free"};
}

// The ellipsis is the usual sign that a further question comes before anything happens.
const LocalizedText& PhotoCleanupTexts::actionBarButton(PhotoSourceKind kind) {
    static const LocalizedText library{"移到「最近删除」…", "Move to Recently Deleted…"};
    static const LocalizedText trash{"移到回收站…", "Move to Trash…"};
    return kind == PhotoSourceKind::Library ? library : trash;
}

// With bytes below 1 the size part is left out rather than shown as zero: a count of 3 with 0
// bytes gives "清理了 3 项", with no "约" after it.
LocalizedText PhotoCleanupTexts::doneTitle(std::int64_t count, std::int64_t bytes) {
    const std::string cleaned = "Cleaned " + EnglishCount::text(count, "item", "items");
    if (bytes < 1) return {"清理了 " + number(count) + " 项", cleaned};
    return {"清理了 " + number(count) + " 项，约 " + size(bytes), cleaned + ", about " + size(bytes)};
}

// In both cases the photos still take up space after the removal, so the text names the place that
// has to be emptied first.
const LocalizedText& PhotoCleanupTexts::doneWhere(PhotoSourceKind kind) {
    static const LocalizedText folders{"它们在回收站里，清空回收站后释放空间。",
                                       "They are in the Trash; space frees up once you empty it."};
    static const LocalizedText library{
        "它们在「照片」的「最近删除」里，30 天后才会真正删除；之后清空它才会释放空间。",
        "They are in Recently Deleted in Photos for 30 days; space frees up once that is emptied."};
    return kind == PhotoSourceKind::Library ? library : folders;
}

// Zero is not treated apart: it would still give a full sentence, "另有 0 项没有移走。", so ask for this
// text only when something failed.
LocalizedText PhotoCleanupTexts::doneFailed(std::int64_t failed) {
    return {"另有 " + number(failed) + " 项没有移走。", EnglishCount::text(failed, "item", "items") + " could not be moved."};
}

// Works in two steps for each language: turn every kept photo into a receipt item, then let
// ReceiptLines group the items and write one line per group. A photo with a skip kind takes its
// title and explanation from the classifier; one without takes notMoved() as its reason and its
// own message as the explanation. An empty list leaves both languages empty.
LocalizedText PhotoCleanupTexts::doneKept(const std::vector<KeptPhoto>& kept) {
    // One line per reason, in the order the reasons first come, as every receipt groups them.
    LocalizedText text;
    // Each language needs its own pass, because the reasons, the messages and the grouping call
    // all depend on it.
    for (const Language language : {Language::Chinese, Language::English}) {
        // Must stay parallel to `kept`, one item per photo in the same order: group.first is used
        // below as an index into both lists. Skipping a photo in this loop would pair reasons with
        // the wrong photos.
        std::vector<kit::ReceiptLineItem> items;
        for (const KeptPhoto& photo : kept) {
            std::string name(platform::lastPathComponent(photo.path));
            // A path without a last component is shown whole, so no line lacks a name.
            if (name.empty()) name = photo.path;
            // The detail stays empty for a photo with a skip kind, because the classifier's
            // explanation takes the size of the group, which is known only after grouping.
            items.push_back({std::move(name),
                             photo.kind ? cleanup::CleanupSkipClassifier::title(*photo.kind).in(language)
                                        : notMoved().in(language),
                             photo.kind ? std::string() : photo.message.in(language)});
        }
        std::string& lines = language == Language::Chinese ? text.zh : text.en;
        for (const kit::ReceiptLineGroup& group : kit::ReceiptLines::grouped(items, language)) {
            const KeptPhoto& first = kept[group.first];
            const std::string explanation =
                first.kind ? cleanup::CleanupSkipClassifier::detail(*first.kind, group.count).in(language)
                           : items[group.first].detail;
            // The break goes before every line but the first, so the text does not end in an empty
            // line.
            if (!lines.empty()) lines += "\n";
            // Chinese uses full-width marks without spaces, "reason：names。explanation"; English
            // uses "reason: names. explanation".
            lines += items[group.first].reason + (language == Language::Chinese ? "：" : ": ") + group.names +
                     (language == Language::Chinese ? "。" : ". ") + explanation;
        }
    }
    return text;
}

// Shortens each path against the home folder and joins them with each language's own list
// separator. The button named in the sentences is the "addFolder" entry of pageTexts(), so both
// have to be reworded together.
LocalizedText PhotoCleanupTexts::foldersGone(const std::vector<std::string>& paths, std::string_view home) {
    std::vector<std::string> shown;
    shown.reserve(paths.size());
    for (const std::string& path : paths) shown.push_back(kit::ReviewRowRules::abbreviatedPath(path, home));
    const LocalizedText names = scan::joinedListText(shown);
    // Only exactly one path takes the singular. An empty list would reach the plural sentence with
    // no names in it, so call this with at least one path.
    if (paths.size() == 1)
        return {"你选择的文件夹已不在原处，因此没有列出：" + names.zh + "。如果它被移动了，请用「添加文件夹…」重新添加。",
                "A folder you chose is no longer where it was, so it is not listed: " + names.en +
                    ". If it moved, add it again with Add Folder…"};
    return {"你选择的这些文件夹已不在原处，因此没有列出：" + names.zh + "。如果它们被移动了，请用「添加文件夹…」重新添加。",
            "Folders you chose are no longer where they were, so they are not listed: " + names.en +
                ". If they moved, add them again with Add Folder…"};
}

// The folder is refused rather than added for this session only, and the text says so. The path
// reads the same in both languages.
LocalizedText PhotoCleanupTexts::folderNotRemembered(const std::string& path, std::string_view home) {
    const std::string shown = kit::ReviewRowRules::abbreviatedPath(path, home);
    return {"无法记住这个文件夹供下次启动使用，因此没有添加：" + shown,
            "This folder cannot be kept for the next start, so it was not added: " + shown};
}

// When ReceiptLines has nothing to say for a language, that side becomes an empty string, so
// callers can test for emptiness instead of handling an optional.
LocalizedText PhotoCleanupTexts::doneGone(const std::vector<std::string>& paths, std::string_view home) {
    return {kit::ReceiptLines::gone(paths, home, Language::Chinese).value_or(""),
            kit::ReceiptLines::gone(paths, home, Language::English).value_or("")};
}

// Also serves doneKept() as the reason for photos that have no skip kind.
const LocalizedText& PhotoCleanupTexts::notMoved() {
    static const LocalizedText text{"没能移到回收站", "Could not be moved to the Trash"};
    return text;
}

const LocalizedText& PhotoCleanupTexts::unknownReason() {
    static const LocalizedText text{"原因不明。", "The reason is unknown."};
    return text;
}

// The time part is always short; `longDate` changes only the date part, from medium to long.
std::string PhotoCleanupTexts::photoDate(Instant date, Language language, bool longDate) {
    // The region is fixed along with the language, so the date follows the app's language and not
    // the regional format of the system.
    const icu::Locale locale = language == Language::Chinese ? icu::Locale("zh", "CN") : icu::Locale("en", "US");
    // ICU's factory returns a raw pointer that the caller owns, or null when it cannot make the
    // format; the unique_ptr covers both.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        longDate ? icu::DateFormat::kLong : icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    // Without a format the result is empty, and the captions and titles below pass that on without
    // trying their next fallback.
    if (!format) return {};
    // The zone the process has now (TZ is read again), as the month headers use.
    format->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    // UDate counts milliseconds since the start of 1970 UTC, so Instant has to count from the same
    // moment. One second after it becomes 1000; anything finer than a millisecond is cut off.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(ms), text);
    std::string out;
    // toUTF8String() appends to its argument, which is why `out` starts empty.
    text.toUTF8String(out);
    return out;
}

// Prefers the name, then the date. An empty name counts as a missing one, here and in the three
// functions below.
std::string PhotoCleanupTexts::tileCaption(const PhotoItem& item, Language language) {
    if (item.name && !item.name->empty()) return *item.name;
    if (item.date) return photoDate(*item.date, language);
    // One space instead of an empty string, so the caption still holds a character.
    return " ";
}

// Same order as tileCaption(), but with the long date, and with a real word as the last resort
// because a title should not look blank.
std::string PhotoCleanupTexts::detailsTitle(const PhotoItem& item, Language language) {
    if (item.name && !item.name->empty()) return *item.name;
    if (item.date) return photoDate(*item.date, language, true);
    static const LocalizedText photo{"照片", "Photo"};
    return in(photo, language);
}

std::string PhotoCleanupTexts::detailsFacts(const PhotoItem& item, Language language) {
    std::vector<std::string> facts;
    // The date is a fact only when the name has taken the title. Without a name, detailsTitle()
    // already shows the date, and it would appear twice.
    if (item.name && !item.name->empty() && item.date) facts.push_back(photoDate(*item.date, language));
    // A width below 1 stands for unknown dimensions and drops the whole entry.
    if (item.pixelWidth >= 1) facts.push_back(number(item.pixelWidth) + " × " + number(item.pixelHeight));
    // Tests that a size is known, not that it is above zero: a known size of 0 is still listed.
    if (item.byteSize) facts.push_back(size(*item.byteSize));
    static const LocalizedText favorite{"已收藏", "Favorite"};
    if (item.isFavorite) facts.push_back(in(favorite, language));
    std::string joined;
    // The parentheses matter: without them the + would belong to the second branch only, the first
    // fact would be dropped, and `joined` would stay empty to the end. With 4032 by 3024 pixels, a
    // favorite and nothing else known, the English result is "4032 × 3024 · Favorite".
    for (const auto& fact : facts) joined += (joined.empty() ? "" : " · ") + fact;
    return joined;
}

// Spoken counterpart of tileCaption(). It ends in the word for photo instead of a space, so a
// screen reader has something to say. A best photo named a.jpg of unknown size reads "a.jpg, Best"
// in English.
std::string PhotoCleanupTexts::tileAccessibleName(const PhotoItem& item, bool best, Language language) {
    static const LocalizedText photo{"照片", "Photo"};
    static const LocalizedText bestText{"最佳", "Best"};
    std::string name = item.name && !item.name->empty() ? *item.name
                       : item.date                      ? photoDate(*item.date, language)
                                                        : in(photo, language);
    if (best) name += ", " + in(bestText, language);
    if (item.byteSize) name += ", " + size(*item.byteSize);
    return name;
}

// A preview that is not reduced needs no notice, wherever the original is, so `originalInICloud`
// counts only together with `isReduced`.
std::optional<LocalizedText> PhotoCleanupTexts::previewNotice(bool isReduced, bool originalInICloud) {
    if (!isReduced) return std::nullopt;
    if (originalInICloud)
        return LocalizedText{"原图在 iCloud，这里是本机的较小预览，清晰度仅供参考",
                             "The original is in iCloud. This smaller copy may look softer than the photo."};
    return LocalizedText{"这里是较小的预览，清晰度仅供参考", "This is a smaller copy and may look softer than the photo."};
}

}  // namespace sorvi::photocleanup
