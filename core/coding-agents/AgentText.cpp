/*
 * Trims, measures, shortens and splits UTF-8 text by Unicode rules, and parses internet
 * date-times. Counting and shortening both step through ICU's character boundaries in the root
 * locale, so they agree on what one character is and do not depend on the user's language. The
 * date parser is independent of these and works on single bytes, as its format is plain ASCII.
 */
#include "core/coding-agents/AgentText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "core/scan-model/UnicodeTrim.h"

namespace sorvi::codingagents {

namespace {

// CR and LF each count as a break; the empty line this creates inside a CR LF pair does no harm,
// because firstLine skips empty lines.
bool agentTextIsLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Reads exactly `count` digits. The length is checked first, so callers may pass a position past
// the end; after a failure `value` may hold a partial number.
bool agentTextDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::string AgentText::trimmed(std::string_view text) {
    return scan::trimUnicode(text, scan::TrimmedSpace::WhiteSpace);
}

std::string AgentText::trimmedHorizontal(std::string_view text) {
    return scan::trimUnicode(text, scan::TrimmedSpace::Horizontal);
}

// Returns a view into `text`, so the caller must keep the text alive. "\r\nab\ncd" gives "ab"; a
// text of line breaks alone gives an empty view.
std::string_view AgentText::firstLine(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t lineStart = 0;
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t here = i;
        UChar32 c = 0;
        // Advances `i` past the whole character and sets `c` negative for bytes that do not
        // decode, hence the test before the line-break check.
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && agentTextIsLineBreak(c)) {
            if (here > lineStart) return text.substr(static_cast<std::size_t>(lineStart), static_cast<std::size_t>(here - lineStart));
            lineStart = i;
        }
    }
    return text.substr(static_cast<std::size_t>(lineStart));
}

std::size_t AgentText::characterCount(std::string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // Without a break iterator the count falls back to code points, so a letter with a combining
    // accent counts as two instead of one.
    if (U_FAILURE(status) || !breaks) return static_cast<std::size_t>(unicode.countChar32());
    breaks->setText(unicode);
    std::size_t count = 0;
    // next() returns the end of each character, not the start of the text, so the number of
    // boundaries equals the number of characters.
    for (std::int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) ++count;
    return count;
}

std::string AgentText::shortened(std::string_view text, std::size_t limit) {
    // Cheap exit: no text of at most `limit` bytes has more than `limit` characters.
    if (text.size() <= limit) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    if (U_FAILURE(status) || !breaks) return std::string(text);
    breaks->setText(unicode);
    std::int32_t cut = 0;
    std::size_t count = 0;
    for (std::int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        // Reached only when one more character follows the first `limit`. With "abcd" and limit 3
        // the boundary 4 arrives while `count` is 3 and `cut` is 3, giving "abc…"; "abc" ends the
        // loop first and is returned unchanged.
        if (count == limit) {
            std::string head;
            unicode.tempSubString(0, cut).toUTF8String(head);
            return head + "\u2026";
        }
        ++count;
        cut = at;
    }
    return std::string(text);
}

std::optional<std::chrono::system_clock::time_point> AgentText::internetDate(std::string_view text) {
    using namespace std::chrono;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test must come before the fixed positions are indexed; 19 is the length of
    // "2025-01-31T12:00:00".
    if (!agentTextDigits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !agentTextDigits(text, 5, 2, month) ||
        text[7] != '-' || !agentTextDigits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
        !agentTextDigits(text, 11, 2, hour) || text[13] != ':' || !agentTextDigits(text, 14, 2, minute) || text[16] != ':' ||
        !agentTextDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // ok() refuses days such as 30 February. Second 60 is accepted for leap seconds and lands on
    // the start of the next minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::size_t at = 19;
    nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t digitsStart = at;
        // The first digit counts tenths, 100,000,000 ns each: ".123" adds 100, 20 and 3 million.
        // After nine digits the scale is 0, so further digits are read but add nothing.
        std::int64_t scale = 100000000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += nanoseconds((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
        if (at == digitsStart) return std::nullopt;
    }
    if (at >= text.size()) return std::nullopt;
    minutes offset{0};
    if (text[at] == 'Z' || text[at] == 'z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        int offsetHours = 0, offsetMinutes = 0;
        // The zone takes six characters, as in "+02:00". Each part is bounds-checked before it is
        // read, so a cut-off zone yields nothing.
        if (!agentTextDigits(text, at + 1, 2, offsetHours) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !agentTextDigits(text, at + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        // The offset is later subtracted to reach UTC: 12:00 with "+02:00" is 120 minutes ahead
        // and becomes 10:00.
        offset = minutes(offsetHours * 60 + offsetMinutes) * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    // Anything after the zone, even a space, makes the whole text invalid.
    if (at != text.size()) return std::nullopt;
    const auto local = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + fraction;
    // A system clock coarser than nanoseconds loses the finer digits here.
    return time_point_cast<system_clock::duration>(local - offset);
}

}  // namespace sorvi::codingagents
