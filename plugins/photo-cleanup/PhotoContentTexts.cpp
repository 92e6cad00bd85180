/*
 * Builds the Chinese and English wording for the photo lists and the review. Fixed texts are
 * function-local statics, made once on first use and returned by reference; texts with numbers are
 * put together on each call and returned by value. Dates take another path: the language selects a
 * locale, ICU supplies that locale's pattern, and the shared date formatter applies the pattern in
 * the given time zone. A failure inside ICU falls back to a fixed pattern, so a date never turns
 * into an error for the caller.
 */
#include "plugins/photo-cleanup/PhotoContentTexts.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <memory>

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::photocleanup {

using scan::EnglishCount;
namespace {

std::string dateLocale(AppResolvedLanguage language) {
    return language == AppResolvedLanguage::Chinese ? "zh-Hans" : "en_US";
}

// toUTF8String appends to its target, so the result starts from an empty string.
std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The locale's own pattern for a skeleton ("yMMMM").
std::string skeletonPattern(const std::string& locale, const char* skeleton) {
    // ICU calls return at once when the status they get already holds a failure, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
    // The skeleton doubles as the fallback because its letters are also valid pattern letters; the
    // month and year still appear, only without the locale's order and separators.
    if (U_FAILURE(status)) return skeleton;
    // Puts the fields into the locale's order with its separators: "yMMMM" becomes "MMMM y" for US
    // English.
    const auto pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    return U_FAILURE(status) ? std::string(skeleton) : utf8(pattern);
}

// The locale's pattern for an abbreviated date with a short time.
std::string dateTimePattern(const std::string& locale) {
    // The factory hands over ownership of a raw pointer, which the unique_ptr takes.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(locale.c_str())));
    // Only SimpleDateFormat can give its pattern. A null format also casts to null, so a failed
    // creation and another format class share the fallback below.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return "yyyy-MM-dd HH:mm";
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return utf8(pattern);
}

std::string countText(std::int64_t value) { return std::to_string(value); }

}  // namespace

const LocalizedText& PhotoContentTexts::noneFound() {
    static const LocalizedText text{"这一类没有找到", "None found"};
    return text;
}

const LocalizedText& PhotoContentTexts::noDate() {
    static const LocalizedText text{"没有日期", "No Date"};
    return text;
}

LocalizedText PhotoContentTexts::monthCount(std::size_t photos) {
    const auto n = std::to_string(photos);
    // Only English has to choose between singular and plural; the Chinese measure word stays the
    // same.
    return {n + " 张", EnglishCount::text(photos, "photo", "photos")};
}

LocalizedText PhotoContentTexts::groupTitle(std::size_t photos) {
    const auto n = std::to_string(photos);
    return {n + " 张相似", n + " similar"};
}

LocalizedText PhotoContentTexts::groupRemoving(std::int64_t count, std::int64_t bytes) {
    const auto k = countText(count);
    const auto s = scan::SizeText::bytes(bytes);
    return {"清理 " + k + " 张 · " + s, "Removing " + k + " · " + s};
}

const LocalizedText& PhotoContentTexts::keepBestOnly() {
    static const LocalizedText text{"只留最佳", "Keep Best Only"};
    return text;
}

std::string PhotoContentTexts::monthTitle(const std::optional<Instant>& start, AppResolvedLanguage language,
                                          std::string_view timeZone) {
    // Photos without a date get a title of their own, before any locale work is done.
    if (!start) return noDate().in(language);
    const auto locale = dateLocale(language);
    return scan::ChartAxisDateFormat{locale, skeletonPattern(locale, "yMMMM")}.format(*start, timeZone);
}

std::string PhotoContentTexts::groupDate(Instant date, AppResolvedLanguage language, std::string_view timeZone) {
    const auto locale = dateLocale(language);
    return scan::ChartAxisDateFormat{locale, dateTimePattern(locale)}.format(date, timeZone);
}

std::string PhotoContentTexts::reviewPosition(std::size_t index, std::size_t count) {
    // `index` starts at 0 and may equal the count once the review is over: 2 of 10 gives "3 / 10",
    // 10 of 10 gives "10 / 10", and an empty review gives "0 / 0".
    return std::to_string(std::min(index + 1, count)) + " / " + std::to_string(count);
}

const LocalizedText& PhotoContentTexts::done() {
    static const LocalizedText text{"完成", "Done"};
    return text;
}

const LocalizedText& PhotoContentTexts::dragHint() {
    static const LocalizedText text{"也可以把照片往左或往右拖。", "You can also drag the photo left or right."};
    return text;
}

std::optional<LocalizedText> PhotoContentTexts::outcomeNotice(ReviewSession::Outcome outcome) {
    switch (outcome) {
        case ReviewSession::Outcome::Plain: return std::nullopt;
        case ReviewSession::Outcome::KeptNextInGroup:
            return LocalizedText{"上一张已标记删除。这组改为保留这一张，每组相似照片至少留一张。",
                                 "The last photo is marked for removal. This one stays instead, since each group "
                                 "keeps at least one."};
        case ReviewSession::Outcome::KeptLastInGroup:
            return LocalizedText{"上一张留下了：这组其他照片都已标记删除，每组相似照片至少留一张。",
                                 "The last photo stays: the rest of its group is marked for removal, and each group "
                                 "keeps one."};
    }
    // Reached only by a value outside the cases above. The switch has no default, so compilers can
    // warn when an outcome is added without a text.
    return std::nullopt;
}

const LocalizedText& PhotoContentTexts::bestChip() {
    static const LocalizedText text{"这组里最清晰", "Sharpest in its group"};
    return text;
}

const LocalizedText& PhotoContentTexts::markedChip() {
    static const LocalizedText text{"已标记清理", "Marked for removal"};
    return text;
}

const LocalizedText& PhotoContentTexts::removeButton() {
    static const LocalizedText text{"删除", "Remove"};
    return text;
}

const LocalizedText& PhotoContentTexts::undoButton() {
    static const LocalizedText text{"撤销", "Undo"};
    return text;
}

const LocalizedText& PhotoContentTexts::keepButton() {
    static const LocalizedText text{"保留", "Keep"};
    return text;
}

LocalizedText PhotoContentTexts::withKey(const LocalizedText& title, std::string_view key) {
    // The key is the same in both languages. It is copied into a string first, since a string_view
    // cannot be joined to a string with +.
    return {title.zh + "  " + std::string(key), title.en + "  " + std::string(key)};
}

const LocalizedText& PhotoContentTexts::keepStamp() {
    static const LocalizedText text{"保留", "KEEP"};
    return text;
}

const LocalizedText& PhotoContentTexts::removeStamp() {
    static const LocalizedText text{"删除", "REMOVE"};
    return text;
}

const LocalizedText& PhotoContentTexts::allReviewed() {
    static const LocalizedText text{"这一类看完了", "All reviewed"};
    return text;
}

LocalizedText PhotoContentTexts::reviewSummary(std::int64_t marked, std::int64_t bytes) {
    // With nothing marked there is no size to name and nothing to remove, so the sentence changes
    // as a whole.
    if (marked <= 0) return {"你没有标记要清理的照片。", "You did not mark anything for removal."};
    const auto n = countText(marked);
    const auto s = scan::SizeText::bytes(bytes);
    // The pronoun follows the same count as the noun, so one item goes with "it" and several with
    // "them".
    return {"标记清理 " + n + " 项，约 " + s + "。回到列表就能清理。",
            "Marked " + EnglishCount::text(marked, "item", "items") + ", about " + s + ". Remove " +
                EnglishCount::noun(marked, "it", "them") + " from the list."};
}

const LocalizedText& PhotoContentTexts::undoLast() {
    static const LocalizedText text{"撤销上一张", "Undo Last"};
    return text;
}

const LocalizedText& PhotoContentTexts::backToList() {
    static const LocalizedText text{"回到列表", "Back to List"};
    return text;
}

}  // namespace sorvi::photocleanup
