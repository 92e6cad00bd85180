/*
 * Converts engine events to versioned JSON envelopes and reads such envelopes back. Outbound, an
 * event becomes an envelope through the nested from functions, which copy the variant's active
 * alternative into optional fields, and encode then writes the fields that are set. Inbound,
 * decode parses the text and fills the same structures through readPayload and readResult; a bad
 * value deep inside leaves by a thrown ReadFailure that carries its path. Plans and receipts pass
 * through an extra step in both directions, since their own JSON holds dates as numbers. Checking
 * the schema version is a separate call, which decode does not make.
 */
#include "engine/WireFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "core/scan-model/ScanItemJson.h"
#include "engine/EngineJson.h"
#include "platform/JsonReader.h"
#include "platform/Json.h"

namespace sorvi::engine {

using nlohmann::json;

namespace {

// Indexed by the numeric value of SorviWireEventNameV1 in both directions, so the texts must stay
// in the order of its enumerators. That order differs from the order of the event kinds, which
// kByKind translates.
constexpr std::array<std::string_view, 11> kWireEventNames{
    "accepted", "started",   "progress",  "items",     "warning", "authorization_required",
    "plan_prepared", "item_applied", "completed", "cancelled", "failed"};

constexpr const char* kTimestampError = "Expected an ISO-8601 timestamp.";

// Plans and receipts keep their points in time as millisecond numbers; on the wire they are
// timestamps like every other date.
constexpr std::array<const char*, 2> kPlanDateKeys{"createdAt", "expiresAt"};
constexpr std::array<const char*, 2> kReceiptDateKeys{"startedAt", "finishedAt"};

// The cast drops whatever is finer than the clock's tick, rounding toward zero.
EngineTime timeFromMilliseconds(double milliseconds) {
    return EngineTime(std::chrono::duration_cast<EngineTime::duration>(
        std::chrono::duration<double, std::milli>(milliseconds)));
}

// Counts in double, so a part of a millisecond survives as a fraction instead of being cut off.
double millisecondsFromTime(EngineTime time) {
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

// Works on its own copy of the object and replaces just the listed members that hold numbers: a
// createdAt of 1500 becomes "1970-01-01T00:00:01.500Z". A listed member that is missing or not a
// number stays as it is.
template <std::size_t N>
json withWireDates(json object, const std::array<const char*, N>& keys) {
    for (const char* key : keys) {
        if (object.contains(key) && object[key].is_number()) {
            object[key] = SorviWireCoding::formatTimestamp(timeFromMilliseconds(object[key].get<double>()));
        }
    }
    return object;
}

// Undoes withWireDates before the cleanup reader sees the object, so "1970-01-01T00:00:01.500Z"
// becomes 1500.0 again. A number is refused here, because on the wire a date has to be text.
template <std::size_t N>
json withStoredDates(json object, const std::array<const char*, N>& keys, const std::string& path) {
    // A value of the wrong shape is passed on untouched, which leaves it to the cleanup reader to
    // judge.
    if (!object.is_object()) return object;
    for (const char* key : keys) {
        const auto it = object.find(key);
        // Absent and null dates are likewise left for the cleanup reader, which decides whether
        // the date is required.
        if (it == object.end() || it->is_null()) continue;
        if (!it->is_string()) throw platform::json::ReadFailure{path + "." + key, "Expected to decode String but found something else."};
        const auto time = SorviWireCoding::parseTimestamp(it->get<std::string>());
        if (!time) throw platform::json::ReadFailure{path + "." + key, kTimestampError};
        *it = millisecondsFromTime(*time);
    }
    return object;
}

json planJson(const cleanup::CleanupPlan& plan) { return withWireDates(cleanup::toJson(plan), kPlanDateKeys); }
json receiptJson(const cleanup::CleanupPlanExecutionReceipt& receipt) {
    return withWireDates(cleanup::toJson(receipt), kReceiptDateKeys);
}

// Bridges two ways of reporting failure: the converters return a Result, while the nested readers
// here give up by throwing. The error becomes a ReadFailure at the given path, with describe()
// standing in when the message is empty, so callers can use the returned value directly.
template <typename T>
T unwrap(platform::Result<T> result, const std::string& path) {
    if (!result) throw platform::json::ReadFailure{path, result.error().message.empty() ? result.error().describe()
                                                                                   : result.error().message};
    return std::move(result.value());
}

// The dates have to be converted first, since the cleanup reader works on the stored form with
// millisecond numbers. A bad date is reported at its own key, such as ".createdAt" after the path;
// other failures are reported at the path of the whole plan.
cleanup::CleanupPlan readPlan(const json& value, const std::string& path) {
    return unwrap(cleanup::cleanupPlanFromJson(withStoredDates(value, kPlanDateKeys, path)), path);
}

cleanup::CleanupPlanExecutionReceipt readReceipt(const json& value, const std::string& path) {
    return unwrap(cleanup::cleanupPlanExecutionReceiptFromJson(withStoredDates(value, kReceiptDateKeys, path)), path);
}

// A field that is not set leaves no key at all, rather than a null. A list that is set but empty
// is still written, as [], so readers can tell "none found" from "not reported".
json resultJson(const SorviWireResultV1& result) {
    json out = {{"type", result.type}};
    if (result.capabilities) out["capabilities"] = toJson(*result.capabilities);
    if (result.version) out["version"] = toJson(*result.version);
    if (result.systemStatus) out["systemStatus"] = toJson(*result.systemStatus);
    if (result.analysis) out["analysis"] = toJson(*result.analysis);
    if (result.scanItems) {
        json items = json::array();
        for (const auto& item : *result.scanItems) items.push_back(toJson(item));
        out["scanItems"] = items;
    }
    if (result.categorySummaries) {
        json summaries = json::array();
        for (const auto& summary : *result.categorySummaries) summaries.push_back(toJson(summary));
        out["categorySummaries"] = summaries;
    }
    if (result.cleanupPlan) out["cleanupPlan"] = planJson(*result.cleanupPlan);
    if (result.cleanupPlanState) out["cleanupPlanState"] = std::string(scan::rawValue(*result.cleanupPlanState));
    if (result.cleanupReceipt) out["cleanupReceipt"] = receiptJson(*result.cleanupReceipt);
    return out;
}

// With no field set the result is an empty object, not null; accepted and cancelled events are
// sent that way.
json payloadJson(const SorviWirePayloadV1& payload) {
    json out = json::object();
    if (payload.backend) out["backend"] = std::string(rawValue(*payload.backend));
    if (payload.progress) out["progress"] = scan::toJson(*payload.progress);
    if (payload.result) out["result"] = resultJson(*payload.result);
    if (payload.warning) out["warning"] = toJson(*payload.warning);
    if (payload.authorization) out["authorization"] = toJson(*payload.authorization);
    if (payload.plan) out["plan"] = planJson(*payload.plan);
    if (payload.itemReceipt) out["itemReceipt"] = cleanup::toJson(*payload.itemReceipt);
    if (payload.completion) out["completion"] = toJson(*payload.completion);
    if (payload.error) out["error"] = toJson(*payload.error);
    return out;
}

// Gives nullopt when the reader has no such member, but throws when the member is there and cannot
// be converted, so a malformed value is never mistaken for an absent one.
template <typename T>
std::optional<T> readMember(const platform::json::Reader& r, const char* key) {
    const json* value = r.member(key);
    if (!value) return std::nullopt;
    // At the top level the path is empty and the key stands alone, which avoids a leading dot.
    const std::string path = r.path().empty() ? key : r.path() + "." + key;
    return unwrap(engineFromJson<T>(*value), path);
}

// An empty array yields an empty vector, distinct from the nullopt of an absent member. The first
// element that fails ends the reading, and its failure names the array's path without the
// element's index.
template <typename T>
std::optional<std::vector<T>> readMembers(const platform::json::Reader& r, const char* key) {
    const json* value = r.member(key);
    if (!value) return std::nullopt;
    if (!value->is_array()) r.fail(key, "Expected to decode Array but found something else.");
    std::vector<T> out;
    for (const auto& element : *value) out.push_back(unwrap(engineFromJson<T>(element), r.path() + "." + key));
    return out;
}

// Counterpart of resultJson. The type text is stored as received, and the members are read
// independently of it, so code that uses the result must check that the field it wants is set.
SorviWireResultV1 readResult(const platform::json::Reader& r) {
    SorviWireResultV1 result;
    result.type = r.string("type");
    result.capabilities = readMember<SorviCapabilities>(r, "capabilities");
    result.version = readMember<SorviVersionInfo>(r, "version");
    result.systemStatus = readMember<SystemStatusResult>(r, "systemStatus");
    result.analysis = readMember<AnalysisResult>(r, "analysis");
    result.scanItems = readMembers<ScanItemResult>(r, "scanItems");
    result.categorySummaries = readMembers<CategorySummaryResult>(r, "categorySummaries");
    if (const json* plan = r.member("cleanupPlan")) result.cleanupPlan = readPlan(*plan, r.path() + ".cleanupPlan");
    if (const auto state = r.optionalString("cleanupPlanState")) {
        const auto parsed = scan::fromRawValue<cleanup::CleanupPlanState>(*state);
        // The dereference below depends on fail not returning; the same holds for the other checks
        // in the readers that call fail before using a parsed value.
        if (!parsed) r.fail("cleanupPlanState", "Cannot initialize CleanupPlanState from invalid String value " + *state);
        result.cleanupPlanState = *parsed;
    }
    if (const json* receipt = r.member("cleanupReceipt")) {
        result.cleanupReceipt = readReceipt(*receipt, r.path() + ".cleanupReceipt");
    }
    return result;
}

// Counterpart of payloadJson. It does not know the envelope's event name, so it reads whichever
// members are present and leaves matching them to the event to the caller.
SorviWirePayloadV1 readPayload(const platform::json::Reader& r) {
    SorviWirePayloadV1 payload;
    if (const auto backend = r.optionalString("backend")) {
        const auto parsed = scannerBackendFromRawValue(*backend);
        if (!parsed) r.fail("backend", "Cannot initialize ScannerBackend from invalid String value " + *backend);
        payload.backend = *parsed;
    }
    if (const json* progress = r.member("progress")) {
        payload.progress = unwrap(scan::fromJson<scan::ScanProgress>(*progress), r.path() + ".progress");
        // The counts are signed, so a negative number can get through the conversion above and has
        // to be refused here. Zero is accepted.
        if (payload.progress->scannedItems() < 0 || payload.progress->discoveredItems() < 0 ||
            payload.progress->scannedBytes() < 0 || payload.progress->discoveredBytes() < 0) {
            r.fail("progress", "Progress counts cannot be negative.");
        }
    }
    if (auto result = r.optionalChild("result")) payload.result = readResult(*result);
    payload.warning = readMember<EngineWarning>(r, "warning");
    payload.authorization = readMember<AuthorizationRequirement>(r, "authorization");
    if (const json* plan = r.member("plan")) payload.plan = readPlan(*plan, r.path() + ".plan");
    if (const json* receipt = r.member("itemReceipt")) {
        payload.itemReceipt = unwrap(cleanup::cleanupPlanItemReceiptFromJson(*receipt), r.path() + ".itemReceipt");
    }
    payload.completion = readMember<EngineCompletion>(r, "completion");
    payload.error = readMember<SorviError>(r, "error");
    return payload;
}

// One optional sign, "+" or "-", then one or more ASCII digits within the signed 64-bit range:
// "+-1" and "-+1" are not integers.
bool readsAsInteger(std::string_view part) {
    const bool hasSign = !part.empty() && (part.front() == '+' || part.front() == '-');
    const std::string_view digits = hasSign ? part.substr(1) : part;
    // Covers both an empty part and a lone sign, and guarantees that part.front() below has a
    // character to read.
    if (digits.empty()) return false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    // from_chars takes a "-" but not a "+".
    const std::string_view number = part.front() == '+' ? digits : part;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The characters are already known to be digits, so what can still fail is the range:
    // "9223372036854775807" passes and "9223372036854775808" does not.
    return error == std::errc() && end == number.data() + number.size();
}

// The caller must make sure that offset + count lies within the text, as nothing here checks it.
// Signs and spaces are refused. The longest field read is four digits, so the sum cannot overflow
// an int; "042" builds up as 0, 4, 42. On failure out may hold a partial value.
bool parseDigits(std::string_view text, std::size_t offset, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = offset; i < offset + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::string_view rawValue(SorviWireEventNameV1 name) noexcept { return kWireEventNames[static_cast<std::size_t>(name)]; }

// The match is exact, including case. An unknown text gives nullopt, which decode turns into a
// failure at "event".
std::optional<SorviWireEventNameV1> wireEventNameFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kWireEventNames.size(); ++i) {
        if (kWireEventNames[i] == text) return static_cast<SorviWireEventNameV1>(i);
    }
    return std::nullopt;
}

// Picks the type text and the matching field from the variant's active alternative at compile
// time. Application results are first converted to the engine's own result types, so an
// application scan and a streamed list of items both arrive as "scan_items".
SorviWireResultV1 SorviWireResultV1::from(const EngineResult& engineResult) {
    SorviWireResultV1 result;
    std::visit(
        [&result](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, SorviCapabilities>) {
                result.type = "capabilities";
                result.capabilities = value;
            } else if constexpr (std::is_same_v<Value, SorviVersionInfo>) {
                result.type = "version";
                result.version = value;
            } else if constexpr (std::is_same_v<Value, SystemStatusResult>) {
                result.type = "system_status";
                result.systemStatus = value;
            } else if constexpr (std::is_same_v<Value, AnalysisResult>) {
                result.type = "analysis";
                result.analysis = value;
            } else if constexpr (std::is_same_v<Value, ScanItemResults>) {
                result.type = "scan_items";
                result.scanItems = value;
            } else if constexpr (std::is_same_v<Value, AppScanResult>) {
                result.type = "scan_items";
                const auto items = engine::scanItems(value);
                std::vector<ScanItemResult> flat;
                flat.reserve(items.size());
                for (const auto& item : items) flat.push_back(ScanItemResult::from(item));
                result.scanItems = std::move(flat);
                // Summaries exist for a category report alone. For one without summaries the field
                // is set to an empty list, so its presence still tells it from other scans.
                if (const auto* category = std::get_if<previews::CategoryCleanupReport>(&value)) {
                    std::vector<CategorySummaryResult> summaries;
                    for (const auto& summary : category->summaries()) summaries.push_back(CategorySummaryResult::from(summary));
                    result.categorySummaries = std::move(summaries);
                }
            } else if constexpr (std::is_same_v<Value, AppStatusResult>) {
                result.type = "system_status";
                result.systemStatus = SystemStatusResult::from(value.report);
            } else if constexpr (std::is_same_v<Value, cleanup::CleanupPlanRecord>) {
                result.type = "cleanup_plan";
                result.cleanupPlan = value.plan;
                result.cleanupPlanState = value.state;
            } else {
                // Makes the build fail when EngineResult gains an alternative without a branch
                // here, instead of treating it as a receipt.
                static_assert(std::is_same_v<Value, cleanup::CleanupPlanExecutionReceipt>);
                result.type = "cleanup_receipt";
                result.cleanupReceipt = value;
            }
        },
        engineResult);
    return result;
}

// Accepted and cancelled events have no branch because they carry no data; their payload stays
// empty. There is no compile-time check as in SorviWireResultV1::from, so a new event kind with
// data needs its own branch or its data is not sent.
SorviWirePayloadV1 SorviWirePayloadV1::from(const EngineEventKind& kind) {
    SorviWirePayloadV1 payload;
    std::visit(
        [&payload](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, event::Started>) {
                payload.backend = value.backend;
            } else if constexpr (std::is_same_v<Value, event::Progress>) {
                payload.progress = value.progress;
            } else if constexpr (std::is_same_v<Value, event::Items>) {
                payload.result = SorviWireResultV1::from(value.result);
            } else if constexpr (std::is_same_v<Value, event::Warning>) {
                payload.warning = value.warning;
            } else if constexpr (std::is_same_v<Value, event::AuthorizationRequired>) {
                payload.authorization = value.requirement;
            } else if constexpr (std::is_same_v<Value, event::PlanPrepared>) {
                payload.plan = value.plan;
            } else if constexpr (std::is_same_v<Value, event::ItemApplied>) {
                payload.itemReceipt = value.receipt;
            } else if constexpr (std::is_same_v<Value, event::Completed>) {
                payload.completion = value.completion;
            } else if constexpr (std::is_same_v<Value, event::Failed>) {
                payload.error = value.error;
            }
        },
        kind);
    return payload;
}

SorviWireEnvelopeV1 SorviWireEnvelopeV1::from(const EngineEvent& engineEvent) {
    SorviWireEnvelopeV1 envelope;
    envelope.schemaVersion = std::string(currentSchemaVersion);
    envelope.requestID = engineEvent.requestID.rawValue();
    envelope.jobID = engineEvent.jobID.description();
    envelope.sequence = engineEvent.sequence;
    envelope.timestamp = engineEvent.timestamp;
    // Indexed by the position of the active alternative in EngineEventKind, where accepted and
    // cancelled come last: index 0 is Started and index 9 is Accepted. Reordering or extending the
    // variant requires the same change here, or events would go out under the wrong name.
    static constexpr std::array<SorviWireEventNameV1, 11> kByKind{
        SorviWireEventNameV1::Started,      SorviWireEventNameV1::Progress,     SorviWireEventNameV1::Items,
        SorviWireEventNameV1::Warning,      SorviWireEventNameV1::AuthorizationRequired,
        SorviWireEventNameV1::PlanPrepared, SorviWireEventNameV1::ItemApplied,  SorviWireEventNameV1::Completed,
        SorviWireEventNameV1::Failed,       SorviWireEventNameV1::Accepted,     SorviWireEventNameV1::Cancelled};
    envelope.event = kByKind[engineEvent.kind.index()];
    envelope.payload = SorviWirePayloadV1::from(engineEvent.kind);
    return envelope;
}

// Takes exactly two integers separated by one dot, with a major of 1 and whatever minor: "1.0" and
// "1.7" pass. "1", "1." and "1.0.0" are invalid, while "2.0" is well formed but unsupported. Both
// cases give the same code, UnsupportedSchema, not retryable, and differ in the message.
std::optional<SorviError> SorviWireEnvelopeV1::validateSchema() const {
    const auto invalid = [](const char* message) {
        return SorviError(SorviErrorCode::UnsupportedSchema, message, false, std::nullopt);
    };
    const std::string_view text = schemaVersion;
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || text.find('.', dot + 1) != std::string_view::npos) {
        return invalid("Invalid schema version.");
    }
    const std::string_view major = text.substr(0, dot);
    const std::string_view minor = text.substr(dot + 1);
    if (!readsAsInteger(major) || !readsAsInteger(minor)) return invalid("Invalid schema version.");
    std::int64_t majorValue = 0;
    // Without removing the "+", from_chars would fail on "+1", leave majorValue at 0 and so have a
    // supported version refused.
    const std::string_view unsignedMajor = major.front() == '+' ? major.substr(1) : major;
    std::from_chars(unsignedMajor.data(), unsignedMajor.data() + unsignedMajor.size(), majorValue);
    if (majorValue != 1) return invalid("Unsupported schema major version.");
    return std::nullopt;
}

std::string SorviWireCoding::formatTimestamp(EngineTime time) {
    using namespace std::chrono;
    // Rounds down rather than toward zero, which matters before 1970: half a millisecond before
    // the epoch becomes -1 ms and prints as 1969-12-31T23:59:59.999Z.
    const auto milliseconds = floor<std::chrono::milliseconds>(time);
    // Rounding down again keeps the remainder between zero and one day, so the clock fields below
    // are not negative.
    const auto days = floor<std::chrono::days>(milliseconds);
    const year_month_day date(days);
    const hh_mm_ss clock(milliseconds - days);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return buffer;
}

// Reads the one layout formatTimestamp writes for a four-digit year: 24 characters, three digits
// of milliseconds and a final "Z". Other ISO-8601 forms, such as an offset like "+02:00" or a
// missing fraction, give nullopt.
std::optional<EngineTime> SorviWireCoding::parseTimestamp(std::string_view text) {
    using namespace std::chrono;
    // The length is tested first, so the fixed positions used here and in parseDigits all lie
    // within the text.
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    int yearValue = 0, monthValue = 0, dayValue = 0, hourValue = 0, minuteValue = 0, secondValue = 0, millis = 0;
    if (!parseDigits(text, 0, 4, yearValue) || !parseDigits(text, 5, 2, monthValue) ||
        !parseDigits(text, 8, 2, dayValue) || !parseDigits(text, 11, 2, hourValue) ||
        !parseDigits(text, 14, 2, minuteValue) || !parseDigits(text, 17, 2, secondValue) ||
        !parseDigits(text, 20, 3, millis)) {
        return std::nullopt;
    }
    const year_month_day date{year(yearValue), month(static_cast<unsigned>(monthValue)),
                              day(static_cast<unsigned>(dayValue))};
    // date.ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not. A leap
    // second written as 60 is refused.
    if (!date.ok() || hourValue > 23 || minuteValue > 59 || secondValue > 59) return std::nullopt;
    // In milliseconds every four-digit year fits; the clock's own type holds a narrower span,
    // and a date outside it would overflow into another date.
    const sys_time<milliseconds> point = sys_days(date) + hours(hourValue) + minutes(minuteValue) +
                                         seconds(secondValue) + milliseconds(millis);
    // The limits are rounded inward to whole milliseconds, so a point that passes also fits when
    // converted to the clock's own unit.
    if (point < ceil<milliseconds>(EngineTime::min()) || point > floor<milliseconds>(EngineTime::max())) {
        return std::nullopt;
    }
    return time_point_cast<EngineTime::duration>(point);
}

// Timestamps go out in whole milliseconds, so an envelope read back can differ from the one sent
// in the finer part of its times. The envelope is written as it stands, without a schema check.
platform::Result<std::string> SorviWireCoding::encode(const SorviWireEnvelopeV1& envelope) {
    const json document = {{"schemaVersion", envelope.schemaVersion},
                           {"requestID", envelope.requestID},
                           {"jobID", envelope.jobID},
                           {"sequence", envelope.sequence},
                           {"timestamp", formatTimestamp(envelope.timestamp)},
                           {"event", std::string(rawValue(envelope.event))},
                           {"payload", payloadJson(envelope.payload)}};
    return platform::json::writeCanonical(document);
}

// Text that does not parse is returned as the parser's error. After that the members are read in
// the order below, and the first one that fails decides the reported path and message.
platform::Result<SorviWireEnvelopeV1> SorviWireCoding::decode(std::string_view text) {
    auto document = platform::json::parseStrict(text);
    if (!document) return document.error();
    return platform::json::read<SorviWireEnvelopeV1>(*document, [](const platform::json::Reader& r) {
        SorviWireEnvelopeV1 envelope;
        envelope.schemaVersion = r.string("schemaVersion");
        envelope.requestID = r.string("requestID");
        envelope.jobID = r.string("jobID");
        // The identifier is parsed just to check its form; the envelope keeps the text as it was
        // received.
        if (!JobID::fromText(envelope.jobID)) r.fail("jobID", "Expected a UUID.");
        envelope.sequence = r.uint64("sequence");
        const std::string timestamp = r.string("timestamp");
        const auto time = parseTimestamp(timestamp);
        if (!time) r.fail("timestamp", kTimestampError);
        envelope.timestamp = *time;
        const std::string name = r.string("event");
        const auto event = wireEventNameFromRawValue(name);
        // An event name that is not in the table fails the whole envelope, so a sender's new event
        // names must be added here before its envelopes can be read.
        if (!event) r.fail("event", "Cannot initialize SorviWireEventNameV1 from invalid String value " + name);
        envelope.event = *event;
        envelope.payload = readPayload(r.child("payload"));
        return envelope;
    });
}

}  // namespace sorvi::engine
