#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugins/photo-cleanup/PhotoItem.h"

namespace sorvi::photocleanup {

// The photos of one calendar month, newest first as they stand in the report's `all`.
// Months have no equality.
struct PhotoMonth {
    // The first instant of the month in the calendar and time zone current when the report
    // was built; absent for the photos without a date.
    std::optional<Instant> start;
    std::vector<PhotoItem> items;

    // The seconds from 2001-01-01 00:00:00 UTC to `start` as the shortest decimal text that
    // reads back as the same double, a whole number with ".0" ("646790400.0"); "undated"
    // when `start` is absent.
    [[nodiscard]] std::string id() const;
};

// The id text of a month start (see PhotoMonth::id).
[[nodiscard]] std::string photoMonthId(const std::optional<Instant>& start);

}  // namespace sorvi::photocleanup
