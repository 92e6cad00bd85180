#include "plugins/photo-cleanup/PhotoCalendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <string>

namespace sorvi::photocleanup {

struct PhotoCalendar::Impl {
    std::unique_ptr<icu::Calendar> calendar;
};

namespace {

// ICU keeps instants as milliseconds since 1970 in a double.
UDate toUDate(Instant instant) {
    const auto ms = std::chrono::duration_cast<std::chrono::duration<double, std::milli>>(instant.time_since_epoch());
    return ms.count();
}

std::optional<Instant> fromUDate(UDate date) {
    // system_clock counts nanoseconds in 64 bits: about ±292 years around 1970.
    constexpr double kLimitMs = 9.2e15;
    if (!std::isfinite(date) || std::fabs(date) > kLimitMs) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(date);
    return Instant(std::chrono::milliseconds(whole));
}

// A month starts at the first instant of its first day: where midnight is skipped the day
// begins at the transition, and where it repeats, at its first occurrence.
void useMonthStartRules(icu::Calendar& calendar) {
    calendar.setLenient(true);
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

}  // namespace

PhotoCalendar::PhotoCalendar(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
PhotoCalendar::PhotoCalendar(PhotoCalendar&&) noexcept = default;
PhotoCalendar& PhotoCalendar::operator=(PhotoCalendar&&) noexcept = default;
PhotoCalendar::~PhotoCalendar() = default;

PhotoCalendar PhotoCalendar::current() {
    UErrorCode status = U_ZERO_ERROR;
    // detectHostTimeZone reads TZ (or the system's zone) again; TimeZone::createDefault would
    // keep the zone ICU saw first for the life of the process.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::detectHostTimeZone(), icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar) {
        status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::detectHostTimeZone(), status);
    }
    useMonthStartRules(*calendar);
    return PhotoCalendar(std::make_unique<Impl>(Impl{std::move(calendar)}));
}

PhotoCalendar PhotoCalendar::gregorian(std::string_view timeZoneId) {
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneId.data(), static_cast<std::int32_t>(timeZoneId.size()))));
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    useMonthStartRules(*calendar);
    return PhotoCalendar(std::make_unique<Impl>(Impl{std::move(calendar)}));
}

std::optional<Instant> PhotoCalendar::monthStart(Instant date) const {
    icu::Calendar& calendar = *m_impl->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    if (U_FAILURE(status)) return std::nullopt;
    const std::int32_t era = calendar.get(UCAL_ERA, status);
    const std::int32_t year = calendar.get(UCAL_YEAR, status);
    const std::int32_t month = calendar.get(UCAL_MONTH, status);
    const std::int32_t leapMonth = calendar.get(UCAL_IS_LEAP_MONTH, status);
    if (U_FAILURE(status)) return std::nullopt;
    calendar.clear();
    calendar.set(UCAL_ERA, era);
    calendar.set(UCAL_YEAR, year);
    calendar.set(UCAL_MONTH, month);
    calendar.set(UCAL_IS_LEAP_MONTH, leapMonth);
    calendar.set(UCAL_DATE, 1);
    const UDate start = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(start);
}

}  // namespace sorvi::photocleanup
