#pragma once

#include <string>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::scan {
class ByteMeasurement;
class AggregateReclaimable;
struct CapacitySummary;
class ScanItem;
}  // namespace sorvi::scan

namespace sorvi::kit {

// One-line capacity texts of lists, selections and rows in one language. Sizes are
// SizeText::bytes of the count (negative counts passed on unchanged). Pure; thread-safe.
struct CapacityTexts {
    CapacityTexts() = delete;

    // "1.2 GB", "about 1.2 GB" / "约 1.2 GB", "Unavailable" / "不可用".
    [[nodiscard]] static std::string measurementDetail(const scan::ByteMeasurement& value,
                                                       scan::AppResolvedLanguage language);
    // "Estimated reclaimable 1 GB", "At most 1 GB reclaimable", "Estimated reclaimable unavailable".
    [[nodiscard]] static std::string reclaimableDetail(const scan::AggregateReclaimable& value,
                                                       scan::AppResolvedLanguage language);
    // "File size … · Disk usage … · <reclaimable>".
    [[nodiscard]] static std::string summaryDetail(const scan::CapacitySummary& summary,
                                                   scan::AppResolvedLanguage language);
    // "Disk usage …, <reclaimable>" (Chinese with a full-width comma).
    [[nodiscard]] static std::string selectionDetail(const scan::CapacitySummary& summary,
                                                     scan::AppResolvedLanguage language);
    // "File … · Disk …" of one entry's capacity.
    [[nodiscard]] static std::string rowDetail(const scan::CapacitySummary& capacity,
                                               scan::AppResolvedLanguage language);
    // The disk usage of a row when it is known and not negative, else its file size.
    [[nodiscard]] static std::string rowSize(const scan::ScanItem& item, scan::AppResolvedLanguage language);
};

}  // namespace sorvi::kit
