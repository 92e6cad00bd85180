/*
 * Words byte measurements and reclaimable amounts in English or Chinese. measurementDetail and
 * reclaimableDetail each phrase one value, and the longer texts for summaries, selections and rows
 * are joined from them, so a change of wording there reaches those texts too. Nothing is stored;
 * the language comes in with each call.
 */
#include "ui-kit/rules/CapacityTexts.h"

#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/ByteMeasurement.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::kit {

namespace {

using scan::AppResolvedLanguage;

bool capacityInEnglish(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

std::string capacitySize(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

}  // namespace

std::string CapacityTexts::measurementDetail(const scan::ByteMeasurement& value, AppResolvedLanguage language) {
    const bool en = capacityInEnglish(language);
    switch (value.kind()) {
    case scan::ByteMeasurement::Kind::Exact:
        // The optional is dereferenced unchecked, which relies on Exact and Estimated measurements
        // holding a value; the unavailable kind must not get here.
        return capacitySize(*value.value());
    case scan::ByteMeasurement::Kind::Estimated:
        return (en ? "about " : "约 ") + capacitySize(*value.value());
    case scan::ByteMeasurement::Kind::Unavailable:
        break;
    }
    // Reached by breaking out of the switch, so an unavailable measurement gets words instead of a
    // misleading zero.
    return en ? "Unavailable" : "不可用";
}

std::string CapacityTexts::reclaimableDetail(const scan::AggregateReclaimable& value, AppResolvedLanguage language) {
    const bool en = capacityInEnglish(language);
    switch (value.kind()) {
    case scan::AggregateReclaimable::Kind::Exact:
        return (en ? "Estimated reclaimable " : "预计可释放 ") + capacitySize(*value.bytes());
    case scan::AggregateReclaimable::Kind::UpperBound:
        // The two languages place the number differently, so the whole sentence is chosen rather
        // than just a prefix.
        return en ? "At most " + capacitySize(*value.bytes()) + " reclaimable"
                  : "预计最多可释放 " + capacitySize(*value.bytes());
    case scan::AggregateReclaimable::Kind::Unavailable:
        break;
    }
    return en ? "Estimated reclaimable unavailable" : "预计可释放量不可用";
}

std::string CapacityTexts::summaryDetail(const scan::CapacitySummary& summary, AppResolvedLanguage language) {
    const bool en = capacityInEnglish(language);
    return (en ? "File size " : "文件大小 ") + measurementDetail(summary.logical, language) +
           (en ? " · Disk usage " : " · 磁盘占用 ") + measurementDetail(summary.allocated, language) + " · " +
           reclaimableDetail(summary.reclaimable, language);
}

std::string CapacityTexts::selectionDetail(const scan::CapacitySummary& summary, AppResolvedLanguage language) {
    const bool en = capacityInEnglish(language);
    // Taken as a copy because its first letter may be changed below; summaryDetail uses the same
    // text with its capital.
    std::string reclaimable = reclaimableDetail(summary.reclaimable, language);
    // After the comma the reclaimable text goes on the sentence: no capital ("…, at most 16 KB
    // reclaimable"). Its texts all begin with an ASCII letter.
    if (en && !reclaimable.empty() && reclaimable.front() >= 'A' && reclaimable.front() <= 'Z') {
        // Shifts one ASCII capital to lower case without asking the locale: "At most 16 KB
        // reclaimable" becomes "at most 16 KB reclaimable".
        reclaimable.front() = static_cast<char>(reclaimable.front() - 'A' + 'a');
    }
    // The disk usage goes on the sentence too: "Disk usage unavailable, …".
    std::string allocated = measurementDetail(summary.allocated, language);
    // Only this wording starts with a capital in English; an estimate already reads "about …" and
    // an exact size starts with the size itself.
    if (en && summary.allocated.kind() == scan::ByteMeasurement::Kind::Unavailable) allocated = "unavailable";
    return (en ? "Disk usage " : "磁盘占用 ") + allocated + (en ? ", " : "，") + reclaimable;
}

std::string CapacityTexts::rowDetail(const scan::CapacitySummary& capacity, AppResolvedLanguage language) {
    const bool en = capacityInEnglish(language);
    return (en ? "File " : "文件 ") + measurementDetail(capacity.logical, language) + (en ? " · Disk " : " · 占用 ") +
           measurementDetail(capacity.allocated, language);
}

std::string CapacityTexts::rowSize(const scan::ScanItem& item, AppResolvedLanguage language) {
    // Disk usage is preferred whenever it has a byte count, estimated ones included. Otherwise the
    // file size is shown, and if that is unknown too the row reads "Unavailable".
    if (item.allocatedBytes().bytes()) {
        return measurementDetail(item.allocatedBytes(), language);
    }
    return measurementDetail(item.logicalBytes(), language);
}

}  // namespace sorvi::kit
