#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/RawValue.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanProgress.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/JsonReader.h"
#include "platform/Result.h"

namespace sorvi::scan {

// JSON forms of the scan item types. These forms are written into cleanup plan files and
// enter the plan digest: they are a file format.
//  - an enumeration with raw values is its bare raw-value string;
//  - an enumeration whose cases carry values is an object with exactly one key, the case
//    name, holding an object of the case's values (an unlabelled value under "_0", labelled
//    values under their labels, {} for a case without values);
//  - absent optionals are left out; unknown members are ignored when reading.
// nlohmann::json objects keep their keys sorted, so dump() gives the stable byte form.
//
// Texts are written as they are. A ScanItem whose id, path or stable identifier is not
// valid UTF-8 cannot be written without loss, so toJson(ScanItem) refuses it.

[[nodiscard]] nlohmann::json toJson(const ScanItemID& id);
[[nodiscard]] nlohmann::json toJson(const ScanItemSource& source);
[[nodiscard]] nlohmann::json toJson(const FileIdentity& identity);
[[nodiscard]] nlohmann::json toJson(const ByteMeasurement& measurement);
[[nodiscard]] nlohmann::json toJson(const SharedAllocationReason& reason);
[[nodiscard]] nlohmann::json toJson(const ReclaimableBytes& reclaimable);
[[nodiscard]] nlohmann::json toJson(const DeletionDisposition& disposition);
[[nodiscard]] platform::Result<nlohmann::json> toJson(const ScanItem& item);
[[nodiscard]] nlohmann::json toJson(const AggregateReclaimable& reclaimable);
[[nodiscard]] nlohmann::json toJson(const CapacitySnapshot& snapshot);
[[nodiscard]] nlohmann::json toJson(const VolumeCapacitySample& sample);
[[nodiscard]] nlohmann::json toJson(const VolumeCapacityDelta& delta);
// "successfulEstimate" is left out when absent; signedDelta is never written.
[[nodiscard]] nlohmann::json toJson(const CleanupCapacityReceipt& receipt);
[[nodiscard]] nlohmann::json toJson(const ScanProgress& progress);
// {"en": …, "zh": …}; reading requires both as strings.
[[nodiscard]] nlohmann::json toJson(const LocalizedText& text);

template <RawValueEnum E>
[[nodiscard]] nlohmann::json toJson(E value) {
    return nlohmann::json(std::string(rawValue(value)));
}

// Reads one value. Fails, producing nothing, when a required key is missing or has the
// wrong JSON type, a raw value names no case, a valued enumeration's object has no known
// case key or more than one ("Invalid number of keys found, expected one."), or a number
// does not fit its field. The error's `path` is the coding path ("reclaimableBytes.shared").
// Reading a ScanItem builds it through its constructor, so stored data is normalised too.
// Specialised for: ScanItemID, ScanItemSource, FileIdentity, ByteMeasurement,
// SharedAllocationReason, ReclaimableBytes, DeletionDisposition, ScanItem, ScanFeature,
// ScanItemKind, DeletionMethod, DeletionRationale, NonDeletableRationale, DeletionRisk, CleanupDestination,
// AggregateReclaimable, CapacitySnapshot, VolumeCapacitySample, VolumeCapacityDelta,
// CleanupCapacityReceipt (whose deltas keep their stored order), ScanProgress (counters as
// stored, negative ones included), LocalizedText.
template <typename T>
[[nodiscard]] platform::Result<T> fromJson(const nlohmann::json& json);

// A raw-value enumeration stored as its raw-value string, read inside a decoder.
template <RawValueEnum E>
[[nodiscard]] E readRawEnum(const platform::json::Reader& r) {
    const std::string text = r.string();
    const auto value = fromRawValue<E>(text);
    if (!value) {
        r.fail("Cannot initialize " + std::string(RawValueTraits<E>::typeName) + " from invalid String value " + text);
    }
    return *value;
}

// A raw-value enumeration value; `key` names it in the error's path.
template <RawValueEnum E>
[[nodiscard]] platform::Result<E> readRawValue(const nlohmann::json& value, std::string_view key) {
    return platform::json::read<E>(value, [](const platform::json::Reader& r) { return readRawEnum<E>(r); },
                                   "read JSON", std::string(key));
}

// Member `key` of `object` as a raw-value enumeration; missing or null is an error.
template <RawValueEnum E>
[[nodiscard]] platform::Result<E> readRawMember(const nlohmann::json& object, std::string_view key) {
    auto member = platform::json::readMember(object, key);
    if (!member) return member.error();
    return readRawValue<E>(**member, key);
}

// Member `key` of `object` read with fromJson<T>; the error's coding path starts at the key.
template <typename T>
[[nodiscard]] platform::Result<T> readMember(const nlohmann::json& object, std::string_view key) {
    auto member = platform::json::readMember(object, key);
    if (!member) return member.error();
    auto read = fromJson<T>(**member);
    if (!read) {
        platform::Error error = read.error();
        error.path = error.path.empty() ? std::string(key) : std::string(key) + "." + error.path;
        return error;
    }
    return read;
}

// A ScanItem in the canonical byte form (compact, keys sorted, "/" not escaped).
[[nodiscard]] platform::Result<std::string> encodeScanItem(const ScanItem& item);
// Parses JSON text strictly (platform::json::parseStrict) and reads a ScanItem from it.
[[nodiscard]] platform::Result<ScanItem> decodeScanItem(std::string_view text);

}  // namespace sorvi::scan
