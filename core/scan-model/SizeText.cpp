/*
 * Turns byte counts, percentages and dates into display text, mostly through ICU. Byte counts go
 * through shownSize, which picks the unit and the rounded number; bytes prints that pair and
 * resolution derives the rounding step from the same choice, so the two agree. Date text first
 * resolves the app language to a locale and then formats with it. ICU reports errors through a
 * status value, and the functions here answer a failure with a plainer or empty result instead of
 * throwing.
 */
#include "core/scan-model/SizeText.h"

#include <array>
#include <cmath>
#include <memory>

#include <fmt/format.h>
#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/rbnf.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace sorvi::scan {
namespace {

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// An empty id means the process's default locale. The copy into a std::string supplies the
// terminating zero that a string_view does not promise.
icu::Locale icuLocale(std::string_view id) {
    return id.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(id).c_str());
}

// An empty id means the default zone. Both ICU calls return a new object that the caller owns,
// hence the unique_ptr. For an id it does not know, ICU gives a zone that behaves as GMT.
std::unique_ptr<icu::TimeZone> icuTimeZone(std::string_view id) {
    if (id.empty()) {
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    }
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
}

// UDate is a double counting milliseconds since 1970; finer parts of the time are cut off.
UDate toUDate(std::chrono::system_clock::time_point time) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

struct ByteUnit {
    const char* name;
    double divisor;
    // The most decimals shown for this unit, also used by resolution to work out the step.
    int fractionDigits;
};

// Decimal units, smallest first. shownSize climbs the list and relies on this order.
constexpr std::array<ByteUnit, 4> kUnits{{{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}}};

// Halves go away from zero: roundTo(1.25, 1) scales to 12.5, rounds to 13 and returns 1.3.
double roundTo(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

// The unit bytes() shows `magnitude` in (a count that rounds to 1,000 of a unit shows in the next)
// and the number it shows.
struct ShownSize {
    std::size_t unit = 0;
    double shown = 0;
};

ShownSize shownSize(double magnitude) {
    std::size_t unit = 0;
    // Stops at the last unit, so very large counts stay in TB. Anything below 1,000,000 stays in
    // KB, even when it is less than 1,000 bytes.
    while (unit + 1 < kUnits.size() && magnitude >= kUnits[unit + 1].divisor) {
        ++unit;
    }
    double shown = roundTo(magnitude / kUnits[unit].divisor, kUnits[unit].fractionDigits);
    // Rounding can reach 1,000 after the unit is chosen: 999,999 bytes is 999.999 KB, which rounds
    // to 1000, so it is worked out again as 1 MB.
    if (shown >= 1000 && unit + 1 < kUnits.size()) {
        ++unit;
        shown = roundTo(magnitude / kUnits[unit].divisor, kUnits[unit].fractionDigits);
    }
    return {unit, shown};
}

}  // namespace

// The size of one step in the last decimal bytes() can show for this value. 1,500,000,000 is shown
// in GB with two decimals, so the step is 1,000,000,000 / 100 = 10,000,000 bytes. The value
// becomes a double before its sign is changed, so the most negative count does not overflow.
std::int64_t SizeText::resolution(std::int64_t value) {
    const double magnitude = value < 0 ? -static_cast<double>(value) : static_cast<double>(value);
    const ByteUnit& unit = kUnits[shownSize(magnitude).unit];
    return static_cast<std::int64_t>(std::llround(unit.divisor / std::pow(10.0, unit.fractionDigits)));
}

std::string SizeText::unknownText() { return AppLocalization::currentText("未知", "Unknown"); }

std::string SizeText::bytes(std::optional<std::int64_t> value, std::string_view numberLocale) {
    if (!value) {
        return unknownText();
    }
    // An exact zero is answered here, which lets the step below treat a shown 0 as a small but
    // real amount.
    if (*value == 0) {
        return "0 KB";
    }
    const bool negative = *value < 0;
    // Magnitude as unsigned first, so the most negative count does not overflow.
    const std::uint64_t magnitudeBits =
        negative ? ~static_cast<std::uint64_t>(*value) + 1 : static_cast<std::uint64_t>(*value);
    const double magnitude = static_cast<double>(magnitudeBits);

    auto [unit, shown] = shownSize(magnitude);
    // Happens only in KB, for fewer than 500 bytes: 499 rounds to 0 and is shown as 1 KB, so
    // something that takes space never reads as nothing.
    if (shown == 0) {
        shown = 1;
    }

    UErrorCode status = U_ZERO_ERROR;
    // maxFraction sets an upper limit, so trailing zeros are dropped: 1.5 GB, not 1.50 GB.
    const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(icuLocale(numberLocale))
            .precision(icu::number::Precision::maxFraction(kUnits[unit].fractionDigits));
    const icu::UnicodeString number = formatter.formatDouble(negative ? -shown : shown, status).toString(status);
    // If ICU fails, the number is written by fmt with a fixed count of decimals and no locale.
    if (U_FAILURE(status)) {
        return fmt::format("{}{:.{}f} {}", negative ? "-" : "", shown, kUnits[unit].fractionDigits, kUnits[unit].name);
    }
    return toUtf8(number) + " " + kUnits[unit].name;
}

std::string SizeText::percent(std::optional<double> value) {
    if (!value) {
        return unknownText();
    }
    // The value is already in percent and is not multiplied by 100: 12.34 gives "12.3%".
    return fmt::format("{:.1f}%", *value);
}

std::string ChartAxisDateFormat::format(std::chrono::system_clock::time_point time, std::string_view timeZone) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(pattern), icu::Locale(locale.c_str()), status);
    if (U_FAILURE(status)) {
        return {};
    }
    // The formatter takes ownership of the zone, so it is released from the unique_ptr to avoid a
    // double delete.
    formatter.adoptTimeZone(icuTimeZone(timeZone).release());
    icu::UnicodeString out;
    formatter.format(toUDate(time), out);
    return toUtf8(out);
}

// Just two locales are possible: whatever does not resolve to Chinese is formatted as US English.
std::string AppDateFormatting::locale(AppLanguagePreference preference, const std::vector<std::string>& preferredLanguages) {
    return AppLocalization::resolvedLanguage(preference, preferredLanguages) == AppResolvedLanguage::Chinese ? "zh-Hans"
                                                                                                             : "en_US";
}

std::string AppDateFormatting::relativeTime(std::chrono::system_clock::time_point date,
                                            std::chrono::system_clock::time_point reference,
                                            RelativeUnitsStyle unitsStyle, AppLanguagePreference preference,
                                            const std::vector<std::string>& preferredLanguages, std::string_view timeZone) {
    const double interval = std::chrono::duration<double>(reference - date).count();
    // A date later than the reference gives a negative interval and also reads as "just now".
    if (interval < 60) {
        return AppLocalization::text("刚刚", "just now", preference, preferredLanguages);
    }
    const icu::Locale loc(locale(preference, preferredLanguages).c_str());
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone. The zone and locale matter because the differences
    // are counted in calendar fields, not in fixed numbers of seconds.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuTimeZone(timeZone).release(), loc, status));
    if (U_FAILURE(status)) {
        return {};
    }
    calendar->setTime(toUDate(date), status);
    const UDate target = toUDate(reference);
    // Each fieldDifference call moves the calendar forward by the amount it returns, so the next
    // call measures only what is left. The calls must run from the largest unit to the smallest:
    // 90,061 seconds gives 1 day, 1 hour, 1 minute and 1 second, where no clock change intervenes.
    const std::int32_t years = calendar->fieldDifference(target, UCAL_YEAR, status);
    const std::int32_t months = calendar->fieldDifference(target, UCAL_MONTH, status);
    const std::int32_t days = calendar->fieldDifference(target, UCAL_DATE, status);
    const std::int32_t hours = calendar->fieldDifference(target, UCAL_HOUR_OF_DAY, status);
    const std::int32_t minutes = calendar->fieldDifference(target, UCAL_MINUTE, status);
    const std::int32_t seconds = calendar->fieldDifference(target, UCAL_SECOND, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // Only the largest unit that is not zero is shown, and the rest is dropped. Weeks are whole
    // weeks of the leftover days: 17 days gives 17 / 7 = 2 weeks.
    std::int32_t amount = seconds;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    if (years > 0) {
        amount = years, unit = UDAT_REL_UNIT_YEAR;
    } else if (months > 0) {
        amount = months, unit = UDAT_REL_UNIT_MONTH;
    } else if (days >= 7) {
        amount = days / 7, unit = UDAT_REL_UNIT_WEEK;
    } else if (days > 0) {
        amount = days, unit = UDAT_REL_UNIT_DAY;
    } else if (hours > 0) {
        amount = hours, unit = UDAT_REL_UNIT_HOUR;
    } else if (minutes > 0) {
        amount = minutes, unit = UDAT_REL_UNIT_MINUTE;
    }

    UDateRelativeDateTimeFormatterStyle style = UDAT_STYLE_LONG;
    icu::NumberFormat* numbers = nullptr;  // adopted by the formatter
    switch (unitsStyle) {
    case RelativeUnitsStyle::Full: style = UDAT_STYLE_LONG; break;
    case RelativeUnitsStyle::Short: style = UDAT_STYLE_SHORT; break;
    case RelativeUnitsStyle::Abbreviated: style = UDAT_STYLE_NARROW; break;
    case RelativeUnitsStyle::SpellOut:
        style = UDAT_STYLE_LONG;
        numbers = new icu::RuleBasedNumberFormat(icu::URBNF_SPELLOUT, loc, status);
        break;
    }
    icu::RelativeDateTimeFormatter formatter(loc, numbers, style, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString out;
    // A negative amount means the past, so 3 hours is passed as -3. formatNumeric keeps the
    // number, giving "1 day ago" and not "yesterday". ICU calls do nothing once the status holds
    // an error, so the one check below also covers the formatters created above.
    formatter.formatNumeric(-static_cast<double>(amount), unit, out, status);
    return U_FAILURE(status) ? std::string() : toUtf8(out);
}

ChartAxisDateFormat AppDateFormatting::chartAxisDateTime(bool hourMinute, AppLanguagePreference preference,
                                                         const std::vector<std::string>& preferredLanguages) {
    ChartAxisDateFormat out;
    // Set before the generator is created, so an early return still carries the locale, with the
    // pattern left at its default.
    out.locale = locale(preference, preferredLanguages);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(out.locale.c_str()), status));
    if (U_FAILURE(status)) {
        return out;
    }
    // The skeleton names the fields and ICU orders them for the locale. In "jm" the j stands for
    // the locale's own 12-hour or 24-hour style; "MMMd" asks for a short month name and the day.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(hourMinute ? "jm" : "MMMd"), status);
    if (U_SUCCESS(status)) {
        out.pattern = toUtf8(pattern);
    }
    return out;
}

}  // namespace sorvi::scan
