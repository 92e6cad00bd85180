#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "plugins/photo-cleanup/PhotoItem.h"

namespace sorvi::photocleanup {

// The calendar that splits photos into calendar months (ICU). Not thread-safe: one object
// serves one thread at a time (each report build makes its own).
class PhotoCalendar {
public:
    // The user's calendar (the default locale's) in the time zone the process has now; the
    // zone is detected afresh on every call, so a changed TZ counts from the next report on.
    [[nodiscard]] static PhotoCalendar current();
    // The Gregorian calendar in the given Olson time zone ("UTC", "Asia/Shanghai"); an unknown
    // id gives ICU's unknown zone, which behaves as UTC.
    [[nodiscard]] static PhotoCalendar gregorian(std::string_view timeZoneId);

    PhotoCalendar(PhotoCalendar&&) noexcept;
    PhotoCalendar& operator=(PhotoCalendar&&) noexcept;
    ~PhotoCalendar();

    // The first instant of the calendar month that holds `date`, or nothing when the calendar
    // cannot say (a date outside its range).
    [[nodiscard]] std::optional<Instant> monthStart(Instant date) const;

private:
    struct Impl;  // the ICU calendar
    explicit PhotoCalendar(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

}  // namespace sorvi::photocleanup
