/*
 * Builds cleanup history events, converts them to and from JSON, and keeps them in a file. An
 * event is made from an execution receipt or from separate fields, then encoded with numeric dates
 * for storage or with ISO dates for export. Reading goes the other way: the text is parsed
 * strictly and each event is checked member by member, with the first problem returned as an
 * error. The store's methods hand file handling to the shared JSON history store, which gets this
 * format's rules through a codec.
 */
#include "core/cleanup/CleanupHistory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/scan-model/ScanItemJson.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/JsonHistoryFile.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Saturating.h"
#include "platform/TextFields.h"

namespace sorvi::cleanup {

namespace {

using OrderedJson = nlohmann::ordered_json;
using platform::Error;
using platform::Result;
using platform::Status;

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr double kReferenceDate = 978307200.0;

// Puts every decoding problem found here under one operation name, so the message is what tells
// them apart.
Error decodeError(std::string message) { return Error::make("decode cleanup history", std::move(message)); }

// The pointer refers into `object` and is valid only while that document lives. A member that is
// present but null counts as found.
Result<const nlohmann::json*> member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return decodeError(std::string("missing member \"") + key + "\"");
    return &*found;
}

// Reads through the shared JSON reader and restates its error as a history decoding error, as the
// two readers below do.
Result<std::int64_t> requiredInt(const nlohmann::json& object, const char* key) {
    auto value = platform::json::readInt64(object, key);
    if (!value) return decodeError(value.error().describe());
    return value.value();
}

Result<std::optional<std::int64_t>> optionalInt(const nlohmann::json& object, const char* key) {
    auto value = platform::json::readOptionalInt64(object, key);
    if (!value) return decodeError(value.error().describe());
    return value.value();
}

Result<std::string> requiredString(const nlohmann::json& object, const char* key) {
    auto value = platform::json::readString(object, key);
    if (!value) return decodeError(value.error().describe());
    return value.value();
}

// The 36-character UUID text; upper case is written, any case is read and kept upper-cased.
bool isUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The dashes split the text into groups of 8, 4, 4, 4 and 12 hexadecimal digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because std::isxdigit is undefined for negative values, which a plain
        // char may hold for non-ASCII bytes.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Converts by way of text, since the two JSON types store objects differently. Plain
// nlohmann::json sorts its keys, so the members of the nested value come out in alphabetical
// order.
OrderedJson ordered(const nlohmann::json& value) { return OrderedJson::parse(value.dump()); }

// Seconds since 2001 as ISO 8601 internet date-time in UTC without fraction; nothing for a
// date outside the years 0000 to 9999, which that form cannot show.
std::optional<std::string> isoText(HistoryTime time) {
    // 0000-01-01T00:00:00Z and 10000-01-01T00:00:00Z in seconds since 1970.
    constexpr double kFirst = -62167219200.0;
    // An exclusive bound: the last second that can be shown is one less.
    constexpr double kPastLast = 253402300800.0;
    // Rounds towards the earlier second on both sides of 2001: 0.9 gives 2001-01-01T00:00:00Z, and
    // -0.5 gives 2000-12-31T23:59:59Z.
    const double unixSeconds = std::floor(time + kReferenceDate);
    // Written as a negated range so that NaN is refused too. It must come before the cast, because
    // converting a double that doesn't fit the integer type is undefined.
    if (!(unixSeconds >= kFirst && unixSeconds < kPastLast)) return std::nullopt;
    const auto whole = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    // Fills the caller's own structure, so threads don't share a static result as they would with
    // gmtime.
    if (::gmtime_r(&whole, &utc) == nullptr) return std::nullopt;
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, length);
}

// Number is the stored form and keeps fractions of a second; Iso is the export form and drops
// them.
enum class DateForm { Number, Iso };

// Members are written in the order they are set here. An empty optional is left out instead of
// written as null.
Result<OrderedJson> eventJson(const CleanupHistoryEvent& event, DateForm dates) {
    OrderedJson json = OrderedJson::object();
    json["id"] = event.id;
    json["schemaVersion"] = event.schemaVersion;
    if (dates == DateForm::Number) {
        json["recordedAt"] = event.recordedAt;
    } else {
        auto text = isoText(event.recordedAt);
        // One date that can't be shown makes the whole export fail; the event is not skipped.
        if (!text) return Error::make("encode cleanup history", "a date lies outside the years 0000 to 9999");
        json["recordedAt"] = std::move(*text);
    }
    json["featureRawValue"] = event.featureRawValue;
    json["succeededCount"] = event.succeededCount;
    json["failedCount"] = event.failedCount;
    json["skippedCount"] = event.skippedCount;
    json["estimatedBytesBefore"] = ordered(scan::toJson(event.estimatedBytesBefore));
    if (event.successfulEstimate) json["successfulEstimate"] = ordered(scan::toJson(*event.successfulEstimate));
    if (event.observedAvailableDeltaBytes) json["observedAvailableDeltaBytes"] = *event.observedAvailableDeltaBytes;
    json["destination"] = std::string(scan::rawValue(event.destination));
    if (event.pluginID) json["pluginID"] = *event.pluginID;
    json["kind"] = std::string(scan::rawValue(event.kind));
    if (event.bytesWritten) json["bytesWritten"] = *event.bytesWritten;
    json["recovery"] = std::string(scan::rawValue(event.recovery));
    return json;
}

// Gives either the text for all events or an error, with no partial output. An empty list is valid
// and gives an empty "events" array.
Result<std::string> encode(const std::vector<CleanupHistoryEvent>& events, DateForm dates) {
    OrderedJson file = OrderedJson::object();
    // This is the version of the file as a whole. Each event also carries its own, which may be
    // lower.
    file["schemaVersion"] = CleanupHistoryEvent::currentSchemaVersion;
    file["events"] = OrderedJson::array();
    for (const CleanupHistoryEvent& event : events) {
        // JSON has no NaN or infinity, and nlohmann::json would write null in their place, losing
        // the date.
        if (!std::isfinite(event.recordedAt)) return Error::make("encode cleanup history", "date is not a finite number");
        auto json = eventJson(event, dates);
        if (!json) return json.error();
        file["events"].push_back(std::move(json).value());
    }
    // Dumping throws when a string is not valid UTF-8; the exception is turned into an error
    // result here.
    try {
        if (dates == DateForm::Iso) {
            // The export: indented, keys sorted at every level.
            return nlohmann::json::parse(file.dump()).dump(2) + "\n";
        }
        return file.dump();
    } catch (const nlohmann::json::exception& error) {
        return Error::make("encode cleanup history", error.what());
    }
}

// Any missing required member, wrong type or unknown enum text rejects the event. Members that
// aren't asked for are ignored.
Result<CleanupHistoryEvent> decodeEvent(const nlohmann::json& object) {
    if (!object.is_object()) return decodeError("event is not an object");
    CleanupHistoryEvent event;
    auto id = requiredString(object, "id");
    if (!id) return id.error();
    if (!isUuid(id.value())) return decodeError("\"id\" is not a UUID");
    // Brings identifiers to one letter case, so the same UUID read in either case compares equal.
    event.id = platform::asciiUppercased(id.value());

    auto schema = requiredInt(object, "schemaVersion");
    if (!schema) return schema.error();
    // Kept as read, without a range check here; the codec's isReadable is what compares it with
    // the current version.
    event.schemaVersion = schema.value();
    auto recorded = platform::json::readDouble(object, "recordedAt");
    if (!recorded) return decodeError(recorded.error().describe());
    event.recordedAt = recorded.value();
    auto feature = requiredString(object, "featureRawValue");
    if (!feature) return feature.error();
    event.featureRawValue = feature.value();
    // Pairs each key with the address of the field it fills, so the three counts share one reading
    // and error path.
    for (auto [key, field] : {std::pair{"succeededCount", &event.succeededCount},
                              std::pair{"failedCount", &event.failedCount},
                              std::pair{"skippedCount", &event.skippedCount}}) {
        auto count = requiredInt(object, key);
        if (!count) return count.error();
        *field = count.value();
    }
    // This estimate is required, while the successful one below may be missing or null and then
    // stays empty.
    auto estimateMember = member(object, "estimatedBytesBefore");
    if (!estimateMember) return estimateMember.error();
    auto estimate = scan::fromJson<scan::AggregateReclaimable>(*estimateMember.value());
    if (!estimate) return decodeError(estimate.error().describe());
    event.estimatedBytesBefore = estimate.value();
    if (const auto found = object.find("successfulEstimate"); found != object.end() && !found->is_null()) {
        auto successful = scan::fromJson<scan::AggregateReclaimable>(*found);
        if (!successful) return decodeError(successful.error().describe());
        event.successfulEstimate = successful.value();
    }
    auto observed = optionalInt(object, "observedAvailableDeltaBytes");
    if (!observed) return observed.error();
    event.observedAvailableDeltaBytes = observed.value();
    auto destinationText = requiredString(object, "destination");
    if (!destinationText) return destinationText.error();
    const auto destination = scan::fromRawValue<CleanupDestination>(destinationText.value());
    // Unknown text is an error and not a fallback, so an event isn't recorded under the wrong
    // destination.
    if (!destination) return decodeError("unknown destination \"" + destinationText.value() + "\"");
    event.destination = *destination;
    auto plugin = platform::json::readOptionalString(object, "pluginID");
    if (!plugin) return decodeError(plugin.error().describe());
    event.pluginID = plugin.value();
    auto kindText = platform::json::readOptionalString(object, "kind");
    if (!kindText) return decodeError(kindText.error().describe());
    // Without a "kind" member the event keeps the default that its type declares.
    if (kindText.value()) {
        const auto kind = scan::fromRawValue<CleanupHistoryKind>(*kindText.value());
        if (!kind) return decodeError("unknown kind \"" + *kindText.value() + "\"");
        event.kind = *kind;
    }
    auto written = optionalInt(object, "bytesWritten");
    if (!written) return written.error();
    event.bytesWritten = written.value();
    // Must follow the reading of the destination and come before the member is applied. An event
    // with destination Trash and no "recovery" thus gets Trash, while a stated recovery replaces
    // the implied one.
    event.recovery = impliedRecovery(event.destination);
    auto recoveryText = platform::json::readOptionalString(object, "recovery");
    if (!recoveryText) return decodeError(recoveryText.error().describe());
    if (recoveryText.value()) {
        const auto recovery = scan::fromRawValue<CleanupHistoryRecovery>(*recoveryText.value());
        if (!recovery) return decodeError("unknown recovery \"" + *recoveryText.value() + "\"");
        event.recovery = *recovery;
    }
    return event;
}

// Supplies what platform::JsonHistoryStore needs to handle these events: the size limits, both
// conversions, a readability test and the time order.
struct CleanupHistoryCodec {
    using Record = CleanupHistoryEvent;
    static constexpr platform::JsonHistoryLimits limits{CleanupHistoryStore::maximumEvents,
                                                        CleanupHistoryStore::maximumPayloadBytes, 32,
                                                        CleanupHistoryStore::maximumFileBytes};
    static Result<std::vector<CleanupHistoryEvent>> decodeFile(std::string_view text) {
        return CleanupHistoryStore::decodeFile(text);
    }
    static Result<std::string> encodeFile(const std::vector<CleanupHistoryEvent>& events) {
        return CleanupHistoryStore::encodeFile(events);
    }
    // Accepts the current version and older ones. An event from a newer version still decodes if
    // its members are valid, and this test is what tells it apart.
    static bool isReadable(const CleanupHistoryEvent& event) {
        return event.schemaVersion <= CleanupHistoryEvent::currentSchemaVersion;
    }
    // A strict comparison, as ordering algorithms need: of two events with equal times, neither is
    // earlier.
    static bool isEarlier(const CleanupHistoryEvent& a, const CleanupHistoryEvent& b) {
        return a.recordedAt < b.recordedAt;
    }
};

using CleanupHistoryFile = platform::JsonHistoryStore<CleanupHistoryCodec>;

}  // namespace

// The one rule for recovery when none is stated. Decoding, withFields and make all use it, so
// changing it also changes how stored events without a "recovery" member are read.
CleanupHistoryRecovery impliedRecovery(CleanupDestination destination) noexcept {
    return destination == CleanupDestination::Trash ? CleanupHistoryRecovery::Trash : CleanupHistoryRecovery::None;
}

// Moves from the 1970 epoch to the 2001 one and keeps the fraction: 978307201.5 seconds since 1970
// become 1.5. Earlier times are negative.
HistoryTime historyTime(std::chrono::system_clock::time_point point) noexcept {
    return std::chrono::duration<double>(point.time_since_epoch()).count() - kReferenceDate;
}

HistoryTime historyTimeNow() noexcept { return historyTime(std::chrono::system_clock::now()); }

// Takes the fields as given and derives two things: the recovery when it is omitted, and the
// schema version.
CleanupHistoryEvent CleanupHistoryEvent::withFields(
    std::string id, HistoryTime recordedAt, std::string featureRawValue, std::int64_t succeededCount,
    std::int64_t failedCount, std::int64_t skippedCount, scan::AggregateReclaimable estimatedBytesBefore,
    std::optional<scan::AggregateReclaimable> successfulEstimate, std::optional<std::int64_t> observedAvailableDeltaBytes,
    CleanupDestination destination, std::optional<std::string> pluginID, CleanupHistoryKind kind,
    std::optional<std::int64_t> bytesWritten, std::optional<CleanupHistoryRecovery> recovery) {
    CleanupHistoryEvent event;
    event.id = std::move(id);
    event.recordedAt = recordedAt;
    event.featureRawValue = std::move(featureRawValue);
    event.succeededCount = succeededCount;
    event.failedCount = failedCount;
    event.skippedCount = skippedCount;
    event.estimatedBytesBefore = estimatedBytesBefore;
    event.successfulEstimate = successfulEstimate;
    event.observedAvailableDeltaBytes = observedAvailableDeltaBytes;
    event.destination = destination;
    event.pluginID = std::move(pluginID);
    event.kind = kind;
    event.bytesWritten = bytesWritten;
    event.recovery = recovery.value_or(impliedRecovery(destination));
    // Needs event.recovery to be set already. The event gets version 1 when it says nothing beyond
    // a plain cleanup, otherwise 2. Presence counts and not value: bytesWritten of 0 still gives
    // 2, and so does a stated recovery that differs from the implied one.
    const bool firstSchema =
        kind == CleanupHistoryKind::Cleanup && !bytesWritten && event.recovery == impliedRecovery(destination);
    event.schemaVersion = firstSchema ? 1 : 2;
    return event;
}

// Makes an event with a new identifier from a finished run. `capacity` may be null; the estimate
// then comes from the execution receipt, and neither the successful estimate nor the observed
// change is set.
CleanupHistoryEvent CleanupHistoryEvent::make(std::string_view pluginID, const CleanupExecutionReceipt& execution,
                                              const scan::CleanupCapacityReceipt* capacity, HistoryTime recordedAt) {
    CleanupHistoryEvent event;
    event.id = platform::makeUuid();
    // The same version withFields would choose, since this is a plain cleanup with the implied
    // recovery.
    event.schemaVersion = 1;
    event.recordedAt = recordedAt;
    event.featureRawValue = std::string(pluginID);
    event.pluginID = std::string(pluginID);
    event.succeededCount = execution.succeededCount;
    event.failedCount = execution.failedCount;
    event.skippedCount = execution.skippedCount;
    if (capacity != nullptr) {
        event.estimatedBytesBefore = capacity->estimatedBefore();
        event.successfulEstimate = capacity->successfulEstimate();
        // Stays empty unless some volume has a known change, which keeps "not measured" apart from
        // a measured 0. Changes of 5, unknown and -2 give 3.
        std::optional<std::int64_t> observed;
        for (const scan::VolumeCapacityDelta& delta : capacity->volumeDeltas()) {
            if (const std::optional<std::int64_t> signedDelta = delta.signedDelta()) {
                // Saturates at the limits of std::int64_t, because signed overflow would be
                // undefined.
                observed = platform::saturatingAdd<std::int64_t>(observed.value_or(0), *signedDelta);
            }
        }
        event.observedAvailableDeltaBytes = observed;
    } else {
        event.estimatedBytesBefore = execution.estimatedBytesBefore;
    }
    event.destination = execution.destination;
    event.kind = CleanupHistoryKind::Cleanup;
    event.recovery = impliedRecovery(execution.destination);
    return event;
}

CleanupHistoryEvent CleanupHistoryEvent::make(scan::AppFeature feature, const CleanupExecutionReceipt& execution,
                                              const scan::CleanupCapacityReceipt* capacity, HistoryTime recordedAt) {
    // The feature's raw value ends up in both featureRawValue and pluginID.
    return make(scan::rawValue(feature), execution, capacity, recordedAt);
}

CleanupHistoryStore::CleanupHistoryStore(std::string fileURL) : m_fileURL(std::move(fileURL)) {}

std::string CleanupHistoryStore::defaultFileURL(std::string_view applicationDataFolder) {
    return platform::standardizePath(applicationDataFolder) + "/cleanup-history.json";
}

// Uses numeric dates because decodeEvent reads recordedAt as a number; text in the export form
// can't be read back by decodeFile.
Result<std::string> CleanupHistoryStore::encodeFile(const std::vector<CleanupHistoryEvent>& events) {
    return encode(events, DateForm::Number);
}

// All or nothing: one bad event fails the whole file, and the events decoded before it are
// dropped. The file's schemaVersion must be an integer, but its value is not compared with
// anything here.
Result<std::vector<CleanupHistoryEvent>> CleanupHistoryStore::decodeFile(std::string_view text) {
    auto parsed = platform::json::parseStrict(text);
    if (!parsed) return parsed.error();
    // `file` and the array found in it refer into `parsed`, which has to stay alive until the loop
    // ends.
    const nlohmann::json& file = parsed.value();
    if (!file.is_object()) return decodeError("the file is not a JSON object");
    auto schema = requiredInt(file, "schemaVersion");
    if (!schema) return schema.error();
    auto list = platform::json::readArray(file, "events");
    if (!list) return decodeError(list.error().describe());
    std::vector<CleanupHistoryEvent> events;
    for (const nlohmann::json& object : *list.value()) {
        auto event = decodeEvent(object);
        if (!event) return event.error();
        events.push_back(std::move(event.value()));
    }
    return events;
}

// The file object is made anew for each call here and below; this class itself holds just the
// path.
std::vector<CleanupHistoryEvent> CleanupHistoryStore::load() const { return CleanupHistoryFile(m_fileURL).load(); }

std::vector<CleanupHistoryEvent> CleanupHistoryStore::trim(std::vector<CleanupHistoryEvent> events,
                                                           std::size_t maxCount) {
    return CleanupHistoryFile::trim(std::move(events), maxCount);
}

Status CleanupHistoryStore::append(const CleanupHistoryEvent& event) const {
    return CleanupHistoryFile(m_fileURL).append(event);
}

Status CleanupHistoryStore::clear() const { return CleanupHistoryFile(m_fileURL).clear(); }

// Exports what load returns, so an empty history gives a valid document with no events. It fails
// when a date can't be shown in the ISO form.
Result<std::string> CleanupHistoryStore::exportData() const { return encode(load(), DateForm::Iso); }

}  // namespace sorvi::cleanup
