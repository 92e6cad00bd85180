/*
 * Turns the scan item types into nlohmann::json values and back, up to the text form of a whole
 * ScanItem. Writing nests: the overload for an item calls the toJson overloads of its parts.
 * Reading mirrors that with functions that take a Reader and return plain values; decode runs the
 * outermost one through platform::json::read, which supplies the Result. Keys are spelled
 * separately on the two sides, and the writers take case names from caseName while the readers
 * list them as literals, so a change on one side needs its match on the other.
 */
#include "core/scan-model/ScanItemJson.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "platform/Paths.h"

namespace sorvi::scan {
namespace {

using nlohmann::json;

using platform::json::Reader;

// Builds the one-key object that stands for an enumeration case: caseObject("exact", {"_0": 5})
// gives {"exact": {"_0": 5}}. A case without values passes an empty object, not null, so the
// payload is an object either way.
json caseObject(std::string_view name, json payload) {
    json out = json::object();
    out[std::string(name)] = std::move(payload);
    return out;
}

ScanItemID readID(const Reader& r) { return ScanItemID(r.string()); }

ScanItemSource readSource(const Reader& r) {
    return ScanItemSource{readRawEnum<ScanFeature>(r.child("feature")), r.child("stableID").string()};
}

FileIdentity readIdentity(const Reader& r) { return FileIdentity{r.child("device").uint64(), r.child("inode").uint64()}; }

// enumCase gives the position of the found key in the list passed to it, so the list and the case
// labels must keep the same order. {"estimated": {"_0": 4096}} gives index 1 and therefore
// estimated(4096).
ByteMeasurement readMeasurement(const Reader& r) {
    auto [index, payload] = r.enumCase({"exact", "estimated", "unavailable"});
    switch (index) {
    case 0: return ByteMeasurement::exact(payload.child("_0").int64());
    case 1: return ByteMeasurement::estimated(payload.child("_0").int64());
    // Reached by "unavailable", the last name in the list. A name added to the list without its
    // own label would also end here.
    default: return ByteMeasurement::unavailable();
    }
}

// "hardLinks" is the one reason with a value; for the other two the payload is not looked at, so
// members inside it do no harm.
SharedAllocationReason readReason(const Reader& r) {
    auto [index, payload] = r.enumCase({"hardLinks", "copyOnWriteUnknown", "other"});
    switch (index) {
    case 0: return SharedAllocationReason::hardLinks(payload.child("expectedLinkCount").uint64());
    case 1: return SharedAllocationReason::copyOnWriteUnknown();
    default: return SharedAllocationReason::other();
    }
}

ReclaimableBytes readReclaimable(const Reader& r) {
    auto [index, payload] = r.enumCase({"exact", "upperBound", "shared", "unavailable"});
    switch (index) {
    case 0: return ReclaimableBytes::exact(payload.child("_0").int64());
    case 1: return ReclaimableBytes::upperBound(payload.child("_0").int64());
    // The shared case has two labelled values, so they are read by label and not under "_0". The
    // reason is itself a one-key case object and is read by its own function.
    case 2: return ReclaimableBytes::shared(payload.child("upperBound").int64(), readReason(payload.child("reason")));
    default: return ReclaimableBytes::unavailable();
    }
}

// "notEvaluated" is index 0 and has no label of its own; it is the default. The other two both
// store a "rationale", but from different enumerations: DeletionRationale when allowed,
// NonDeletableRationale when blocked.
DeletionDisposition readDisposition(const Reader& r) {
    auto [index, payload] = r.enumCase({"notEvaluated", "allowed", "blocked"});
    switch (index) {
    case 1:
        return DeletionDisposition::allowed(readRawEnum<DeletionMethod>(payload.child("method")),
                                            readRawEnum<DeletionRationale>(payload.child("rationale")));
    case 2: return DeletionDisposition::blocked(readRawEnum<NonDeletableRationale>(payload.child("rationale")));
    default: return DeletionDisposition::notEvaluated();
    }
}

// Collects the members in ScanItemFields and builds the item once at the end. Members fetched with
// child are required; the two fetched with optionalChild may be missing. objectIdentity is not set
// here: of the identities, only fileIdentity is part of the stored form.
ScanItem readItem(const Reader& r) {
    ScanItemFields f;
    f.id = readID(r.child("id"));
    f.path = r.child("path").string();
    // Without the key the field keeps its empty default, which toJson in turn writes as no key at
    // all.
    if (auto identity = r.optionalChild("fileIdentity")) {
        f.fileIdentity = readIdentity(*identity);
    }
    if (auto links = r.optionalChild("hardLinkCount")) {
        f.hardLinkCount = links->uint64();
    }
    f.logicalBytes = readMeasurement(r.child("logicalBytes"));
    f.allocatedBytes = readMeasurement(r.child("allocatedBytes"));
    f.reclaimableBytes = readReclaimable(r.child("reclaimableBytes"));
    f.deletionDisposition = readDisposition(r.child("deletionDisposition"));
    f.risk = readRawEnum<DeletionRisk>(r.child("risk"));
    f.source = readSource(r.child("source"));
    f.kind = readRawEnum<ScanItemKind>(r.child("kind"));
    return ScanItem(std::move(f));
}

// Like readReclaimable but without a shared case: a stored "shared" is not among the accepted
// names here.
AggregateReclaimable readAggregate(const Reader& r) {
    auto [index, payload] = r.enumCase({"exact", "upperBound", "unavailable"});
    switch (index) {
    case 0: return AggregateReclaimable::exact(payload.child("_0").int64());
    case 1: return AggregateReclaimable::upperBound(payload.child("_0").int64());
    default: return AggregateReclaimable::unavailable();
    }
}

CapacitySnapshot readSnapshot(const Reader& r) {
    return {readMeasurement(r.child("logical")), readMeasurement(r.child("allocated")),
            readReclaimable(r.child("reclaimable"))};
}

// A braced list is evaluated from left to right, so volumeIdentity is read before availableBytes.
// The order must also follow the member order of the struct, since the values are assigned by
// position.
VolumeCapacitySample readSample(const Reader& r) {
    return {r.child("volumeIdentity").string(), r.child("availableBytes").int64()};
}

// Both counts have the same type, so swapping them would still compile and would turn a gain of
// space into a loss.
VolumeCapacityDelta readDelta(const Reader& r) {
    return {r.child("volumeIdentity").string(), r.child("availableBefore").int64(), r.child("availableAfter").int64()};
}

// Each member is read in a statement of its own, which fixes the order of reading; arguments
// written straight into the fromStored call could be evaluated in any order.
CleanupCapacityReceipt readReceipt(const Reader& r) {
    const DeletionMethod method = readRawEnum<DeletionMethod>(r.child("deletionMethod"));
    const AggregateReclaimable estimatedBefore = readAggregate(r.child("estimatedBefore"));
    // Stays empty when the key is missing, which keeps "no estimate" apart from an estimate whose
    // case is "unavailable".
    std::optional<AggregateReclaimable> successfulEstimate;
    if (auto estimate = r.optionalChild("successfulEstimate")) {
        successfulEstimate = readAggregate(*estimate);
    }
    const std::int64_t successful = r.child("successfulItemCount").int64();
    const std::int64_t failed = r.child("failedItemCount").int64();
    std::vector<VolumeCapacityDelta> deltas;
    for (const Reader& element : r.child("volumeDeltas").elements()) {
        deltas.push_back(readDelta(element));
    }
    return CleanupCapacityReceipt::fromStored(method, estimatedBefore, successfulEstimate, successful, failed,
                                              std::move(deltas));
}

// Goes through fromStored and not the public constructor, which would raise a stored -5 to 0 and
// so write back a different value than was read.
ScanProgress readProgress(const Reader& r) {
    return ScanProgress::fromStored(r.child("scannedItems").int64(), r.child("discoveredItems").int64(),
                                    r.child("scannedBytes").int64(), r.child("discoveredBytes").int64(),
                                    r.child("isComplete").boolean(), r.child("isCancelled").boolean());
}

LocalizedText readLocalizedText(const Reader& r) { return {r.child("zh").string(), r.child("en").string()}; }

// T appears only in the return type, so callers must name it; Read is deduced from the function or
// lambda passed in.
template <typename T, typename Read>
platform::Result<T> decode(const json& value, Read read) {
    return platform::json::read<T>(value, read, "decode");
}

}  // namespace

json toJson(const ScanItemID& id) { return json(id.rawValue()); }

// The feature is written as its raw-value text and not as its number, so the stored form does not
// depend on the enumerator's position.
json toJson(const ScanItemSource& source) {
    return json{{"feature", std::string(rawValue(source.feature))}, {"stableID", source.stableID}};
}

json toJson(const FileIdentity& identity) { return json{{"device", identity.device}, {"inode", identity.inode}}; }

// The payload follows the presence of a value: 4096 exact bytes give {"exact": {"_0": 4096}}, and
// a measurement without a value gives {}. A value of 0 is still present and is written as 0.
json toJson(const ByteMeasurement& measurement) {
    const auto value = measurement.value();
    return caseObject(caseName(measurement.kind()), value ? json{{"_0", *value}} : json::object());
}

json toJson(const SharedAllocationReason& reason) {
    const auto links = reason.expectedLinkCount();
    return caseObject(caseName(reason.kind()), links ? json{{"expectedLinkCount", *links}} : json::object());
}

json toJson(const ReclaimableBytes& reclaimable) {
    json payload = json::object();
    // The shared reason must be tested before the plain value. A shared amount has a value too, so
    // the other order would write it under "_0", where readReclaimable does not look for this
    // case. 4096 shared bytes with 2 expected links give {"shared": {"reason": {"hardLinks":
    // {"expectedLinkCount": 2}}, "upperBound": 4096}}.
    if (const auto reason = reclaimable.sharedReason()) {
        payload["upperBound"] = *reclaimable.value();
        payload["reason"] = toJson(*reason);
    } else if (const auto value = reclaimable.value()) {
        payload["_0"] = *value;
    }
    return caseObject(caseName(reclaimable.kind()), std::move(payload));
}

json toJson(const DeletionDisposition& disposition) {
    json payload = json::object();
    // The kind decides which optionals may be dereferenced: method and allowedReason for Allowed,
    // blockedReason for Blocked. Any other kind leaves the payload empty.
    if (disposition.kind() == DeletionDisposition::Kind::Allowed) {
        payload["method"] = std::string(rawValue(*disposition.method()));
        payload["rationale"] = std::string(rawValue(*disposition.allowedReason()));
    } else if (disposition.kind() == DeletionDisposition::Kind::Blocked) {
        payload["rationale"] = std::string(rawValue(*disposition.blockedReason()));
    }
    return caseObject(caseName(disposition.kind()), std::move(payload));
}

// Checks the three texts before building anything, so a refused item gives an error and no partial
// object. The check has to come ahead of serialising, because nlohmann's dump by default throws on
// a string that is not valid UTF-8.
platform::Result<json> toJson(const ScanItem& item) {
    const auto refuse = [&](std::string_view field) {
        // The item's path goes into the error only when the path itself is the bad field; for the
        // other two the last argument is empty and the message alone names the field.
        return platform::Error::make("encode", fmt::format("{} is not valid UTF-8", field), field == "path" ? item.path() : "");
    };
    if (!platform::isValidUtf8(item.path())) {
        return refuse("path");
    }
    if (!platform::isValidUtf8(item.id().rawValue())) {
        return refuse("id");
    }
    if (!platform::isValidUtf8(item.source().stableID)) {
        return refuse("source.stableID");
    }
    json out = json::object();
    out["id"] = toJson(item.id());
    out["path"] = item.path();
    // An absent optional gets no key instead of a null, the form readItem expects from
    // optionalChild.
    if (item.fileIdentity()) {
        out["fileIdentity"] = toJson(*item.fileIdentity());
    }
    if (item.hardLinkCount()) {
        out["hardLinkCount"] = *item.hardLinkCount();
    }
    // From here on the members are written for every item, because readItem requires each of them.
    // Risk and kind go through the header's enumeration template and become bare strings.
    out["logicalBytes"] = toJson(item.logicalBytes());
    out["allocatedBytes"] = toJson(item.allocatedBytes());
    out["reclaimableBytes"] = toJson(item.reclaimableBytes());
    out["deletionDisposition"] = toJson(item.deletionDisposition());
    out["risk"] = toJson(item.risk());
    out["source"] = toJson(item.source());
    out["kind"] = toJson(item.kind());
    return out;
}

// Same layout as a ByteMeasurement: the bytes under "_0" when there are any, otherwise {}.
json toJson(const AggregateReclaimable& reclaimable) {
    const auto bytes = reclaimable.bytes();
    return caseObject(caseName(reclaimable.kind()), bytes ? json{{"_0", *bytes}} : json::object());
}

json toJson(const CapacitySnapshot& snapshot) {
    return json{{"logical", toJson(snapshot.logical)},
                {"allocated", toJson(snapshot.allocated)},
                {"reclaimable", toJson(snapshot.reclaimable)}};
}

json toJson(const VolumeCapacitySample& sample) {
    return json{{"volumeIdentity", sample.volumeIdentity}, {"availableBytes", sample.availableBytes}};
}

json toJson(const VolumeCapacityDelta& delta) {
    return json{{"volumeIdentity", delta.volumeIdentity},
                {"availableBefore", delta.availableBefore},
                {"availableAfter", delta.availableAfter}};
}

json toJson(const CleanupCapacityReceipt& receipt) {
    // Starts as an explicit array so that a receipt without deltas stores [] and not null;
    // readReceipt requires the key and walks its elements.
    json deltas = json::array();
    for (const auto& delta : receipt.volumeDeltas()) {
        deltas.push_back(toJson(delta));
    }
    json out{{"deletionMethod", std::string(rawValue(receipt.deletionMethod()))},
             {"estimatedBefore", toJson(receipt.estimatedBefore())},
             {"successfulItemCount", receipt.successfulItemCount()},
             {"failedItemCount", receipt.failedItemCount()},
             {"volumeDeltas", std::move(deltas)}};
    // Added after the fixed members only when present. The late insertion does not affect the
    // output, since the object sorts its keys.
    if (receipt.successfulEstimate()) {
        out["successfulEstimate"] = toJson(*receipt.successfulEstimate());
    }
    return out;
}

json toJson(const ScanProgress& progress) {
    return json{{"scannedItems", progress.scannedItems()},     {"discoveredItems", progress.discoveredItems()},
                {"scannedBytes", progress.scannedBytes()},     {"discoveredBytes", progress.discoveredBytes()},
                {"isComplete", progress.isComplete()},         {"isCancelled", progress.isCancelled()}};
}

json toJson(const LocalizedText& text) { return json{{"zh", text.zh}, {"en", text.en}}; }

// The header only declares the general fromJson, so each readable type needs a specialisation like
// this one; without it a call compiles but does not link. Each passes the matching read function
// to decode.
template <>
platform::Result<LocalizedText> fromJson<LocalizedText>(const json& value) {
    return decode<LocalizedText>(value, readLocalizedText);
}

template <>
platform::Result<ScanProgress> fromJson<ScanProgress>(const json& value) {
    return decode<ScanProgress>(value, readProgress);
}

template <>
platform::Result<VolumeCapacitySample> fromJson<VolumeCapacitySample>(const json& value) {
    return decode<VolumeCapacitySample>(value, readSample);
}
template <>
platform::Result<VolumeCapacityDelta> fromJson<VolumeCapacityDelta>(const json& value) {
    return decode<VolumeCapacityDelta>(value, readDelta);
}
// A failure in any nested delta or estimate fails the whole receipt; no partly filled receipt is
// returned.
template <>
platform::Result<CleanupCapacityReceipt> fromJson<CleanupCapacityReceipt>(const json& value) {
    return decode<CleanupCapacityReceipt>(value, readReceipt);
}

template <>
platform::Result<AggregateReclaimable> fromJson<AggregateReclaimable>(const json& value) {
    return decode<AggregateReclaimable>(value, readAggregate);
}
template <>
platform::Result<CapacitySnapshot> fromJson<CapacitySnapshot>(const json& value) {
    return decode<CapacitySnapshot>(value, readSnapshot);
}

template <>
platform::Result<ScanItemID> fromJson<ScanItemID>(const json& value) {
    return decode<ScanItemID>(value, readID);
}
template <>
platform::Result<ScanItemSource> fromJson<ScanItemSource>(const json& value) {
    return decode<ScanItemSource>(value, readSource);
}
template <>
platform::Result<FileIdentity> fromJson<FileIdentity>(const json& value) {
    return decode<FileIdentity>(value, readIdentity);
}
template <>
platform::Result<ByteMeasurement> fromJson<ByteMeasurement>(const json& value) {
    return decode<ByteMeasurement>(value, readMeasurement);
}
template <>
platform::Result<SharedAllocationReason> fromJson<SharedAllocationReason>(const json& value) {
    return decode<SharedAllocationReason>(value, readReason);
}
template <>
platform::Result<ReclaimableBytes> fromJson<ReclaimableBytes>(const json& value) {
    return decode<ReclaimableBytes>(value, readReclaimable);
}
template <>
platform::Result<DeletionDisposition> fromJson<DeletionDisposition>(const json& value) {
    return decode<DeletionDisposition>(value, readDisposition);
}
// Must stand before decodeScanItem below, which uses fromJson<ScanItem>: a specialisation has to
// be declared before a use that would instantiate the general template.
template <>
platform::Result<ScanItem> fromJson<ScanItem>(const json& value) {
    return decode<ScanItem>(value, readItem);
}

// Defines fromJson for one raw-value enumeration. The lambda calls readRawEnum with the type
// already chosen, because a function template without its argument cannot be passed to decode.
#define SORVI_RAW_ENUM_FROM_JSON(E)                                                          \
    template <>                                                                              \
    platform::Result<E> fromJson<E>(const json& value) {                                     \
        return decode<E>(value, [](const Reader& r) { return readRawEnum<E>(r); });             \
    }
// Each use expands to a complete function definition and so takes no semicolon. A new raw-value
// enumeration needs a line here to be readable, while the header's toJson template already covers
// writing.
SORVI_RAW_ENUM_FROM_JSON(ScanFeature)
SORVI_RAW_ENUM_FROM_JSON(ScanItemKind)
SORVI_RAW_ENUM_FROM_JSON(DeletionMethod)
SORVI_RAW_ENUM_FROM_JSON(DeletionRationale)
SORVI_RAW_ENUM_FROM_JSON(NonDeletableRationale)
SORVI_RAW_ENUM_FROM_JSON(DeletionRisk)
SORVI_RAW_ENUM_FROM_JSON(CleanupDestination)
#undef SORVI_RAW_ENUM_FROM_JSON

platform::Result<std::string> encodeScanItem(const ScanItem& item) {
    // This is the overload that returns a Result, so a text that is not valid UTF-8 is reported
    // here, before any bytes are written.
    auto value = toJson(item);
    if (!value) {
        return value.error();
    }
    return platform::json::writeCanonical(*value);
}

// Fails in two stages: text that does not parse returns the parser's error, and JSON of the wrong
// shape returns the error from fromJson.
platform::Result<ScanItem> decodeScanItem(std::string_view text) {
    auto parsed = platform::json::parseStrict(text);
    if (!parsed) {
        return parsed.error();
    }
    return fromJson<ScanItem>(*parsed);
}

}  // namespace sorvi::scan
