/*
 * Pins down the text the engine writes for its events and the values it accepts when reading. The
 * envelope tests build an event with fixed identifiers and a fixed time, encode it, and compare
 * the result with JSON written by hand or decode it again. Refusals are tested by changing one
 * piece of a valid envelope at a time, so that each failure has a single cause. The remaining
 * tests cover schema versions, error and exit codes, and the records that are read and written as
 * JSON by themselves.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/EngineJson.h"
#include "engine/WireFormat.h"

namespace sorvi::engine {
namespace {

using namespace std::chrono_literals;

const EngineTime kStamp{1'700'000'000'123ms};  // 2023-11-14T22:13:20.123Z

// The first byte gives the identifier hex letters, so upper and lower case can be told apart in
// its text. With n = 7 it reads ab000000-0000-0000-0000-000000000007, the value envelopeText
// spells out.
JobID jobNumber(std::uint8_t n) {
    JobID::Bytes bytes{};
    bytes[0] = 0xAB;
    bytes[15] = n;
    return JobID(bytes);
}

// Takes the whole route from event to envelope to text. If encoding fails, the failure is recorded
// here and an empty string is returned, so the caller's comparison fails too instead of asking a
// failed result for its value. The slash in the request identifier shows that it is written
// without an escape.
std::string encoded(EngineEventKind kind, std::uint64_t sequence = 3, EngineTime stamp = kStamp) {
    const EngineEvent event{RequestID("req/1"), jobNumber(7), sequence, stamp, std::move(kind)};
    auto text = SorviWireCoding::encode(SorviWireEnvelopeV1::from(event));
    EXPECT_TRUE(text.ok());
    return text.ok() ? text.value() : std::string();
}

// Builds the expected text by hand, without the encoder, so a mistake there cannot hide in both
// sides. The comparison is by character: keys stand in alphabetical order, there is no white
// space, and the sequence is a bare number. The payload must already be JSON text with its own
// keys in that order.
std::string envelopeText(const std::string& event, const std::string& payload, std::uint64_t sequence = 3,
                         const std::string& timestamp = "2023-11-14T22:13:20.123Z") {
    return R"({"event":")" + event + R"(","jobID":"ab000000-0000-0000-0000-000000000007","payload":)" + payload +
           R"(,"requestID":"req/1","schemaVersion":"1.0","sequence":)" + std::to_string(sequence) +
           R"(,"timestamp":")" + timestamp + R"("})";
}

TEST(WireEnvelopeTest, EnvelopesMatchTheirGoldenFormsKeyForKey) {
    struct Case {
        EngineEventKind kind;
        std::string event;
        std::string payload;
    };
    // The report is made awkward on purpose. Its only processor figure is not a number, and the
    // expected text has no cpu key at all. The disk has 12 bytes used of 10, where a plain
    // subtraction would give -2, and the expected availableBytes is 0.
    status::SystemReport report;
    report.cpu = status::SystemReport::CPU{};
    report.cpu->usage = std::nan("");
    report.disks = std::vector<status::SystemReport::Disk>{{}};
    report.disks->front().mount = "/";
    report.disks->front().total = 10;
    report.disks->front().used = 12;
    // Values within a case differ where they could be confused: the progress counts 1, 2, 3, 4
    // land in scannedItems, discoveredItems, scannedBytes and discoveredBytes, so swapped
    // arguments would show. Optional values that are unset, such as the build or the recovery
    // suggestion, leave no key behind. An empty category report still writes categorySummaries,
    // while an installer report has no such key, though both are of type scan_items.
    const std::vector<Case> cases{
        {event::Accepted{}, "accepted", "{}"},
        {event::Cancelled{}, "cancelled", "{}"},
        {event::Started{ScannerBackend::NativeWorker}, "started", R"({"backend":"native_worker"})"},
        {event::Progress{scan::ScanProgress(1, 2, 3, 4, false, true)}, "progress",
         R"({"progress":{"discoveredBytes":4,"discoveredItems":2,"isCancelled":true,"isComplete":false,"scannedBytes":3,"scannedItems":1}})"},
        {event::Warning{{"native_worker_unavailable", "Fell back."}}, "warning",
         R"({"warning":{"code":"native_worker_unavailable","message":"Fell back."}})"},
        {event::AuthorizationRequired{{"analysis_path_required", "Choose a folder to analyze.", std::nullopt}},
         "authorization_required", R"({"authorization":{"code":"analysis_path_required","message":"Choose a folder to analyze."}})"},
        {event::Completed{{false}}, "completed", R"({"completion":{"isPartial":false}})"},
        {event::Failed{SorviError(SorviErrorCode::ProtocolViolation, "Scan backend ended without completion.", true,
                                  std::nullopt)},
         "failed",
         R"({"error":{"code":"protocol_violation","message":"Scan backend ended without completion.","retryable":true}})"},
        {event::Items{EngineResult(SorviVersionInfo{"1.2.3", std::nullopt})}, "items",
         R"({"result":{"type":"version","version":{"version":"1.2.3"}}})"},
        {event::Items{EngineResult(AppScanResult(previews::CategoryCleanupReport{}))}, "items",
         R"({"result":{"categorySummaries":[],"scanItems":[],"type":"scan_items"}})"},
        {event::Items{EngineResult(AppScanResult(apppreviews::InstallerPreviewReport({}, {}, 0)))}, "items",
         R"({"result":{"scanItems":[],"type":"scan_items"}})"},
        // The process list is not carried, and a percentage that is not a number is left out.
        {event::Items{EngineResult(AppStatusResult{report, {status::SystemReport::ProcessInfo{}}})}, "items",
         R"({"result":{"systemStatus":{"disks":[{"availableBytes":0,"mountPath":"/","totalBytes":10,"usedBytes":12}]},"type":"system_status"}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(encoded(c.kind), envelopeText(c.event, c.payload)) << c.event;
}

TEST(WireEnvelopeTest, WholeSecondsKeepThreeFractionDigitsAndHugeSequencesAreWrittenInFull) {
    // This value, 18446744073709551615, would become -1 as a signed number and would be rounded if
    // it passed through a double, so it shows that the sequence stays an unsigned integer all the
    // way.
    const auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(encoded(event::Accepted{}, max, EngineTime(1'700'000'000s)),
              envelopeText("accepted", "{}", max, "2023-11-14T22:13:20.000Z"));
}

TEST(WireEnvelopeTest, ScanItemsCarryAccuracyAndDropWhatIsUnavailable) {
    // Every kind of loss is in one item: the unavailable measurement keeps its accuracy but has no
    // bytes key, the shared amount keeps its 5 bytes but not the reason, and the deletion
    // disposition does not appear in the text.
    const scan::ScanItem item(scan::ScanItemID("9:duplicates/a/b"), "/a/b", std::nullopt, std::nullopt,
                              scan::ByteMeasurement::exact(5), scan::ByteMeasurement::unavailable(),
                              scan::ReclaimableBytes::shared(5, scan::SharedAllocationReason{}),
                              scan::DeletionDisposition::notEvaluated(), scan::DeletionRisk::Review,
                              scan::ScanItemSource::duplicateCleanup(), scan::ScanItemKind::File);
    EXPECT_EQ(encoded(event::Items{EngineResult(ScanItemResults{ScanItemResult::from(item)})}),
              envelopeText("items",
                           R"({"result":{"scanItems":[{"allocated":{"accuracy":"unavailable"},"id":"9:duplicates/a/b",)"
                           R"("kind":"file","logical":{"accuracy":"exact","bytes":5},"path":"/a/b",)"
                           R"("reclaimable":{"accuracy":"shared","bytes":5},"risk":"review","source":"duplicate-cleanup"}],)"
                           R"("type":"scan_items"}})"));
}

TEST(WireEnvelopeTest, PlansAndReceiptsTravelWithTimestampsAndComeBackEqual) {
    cleanup::CleanupPlan plan;
    plan.id = cleanup::CleanupPlanID("00000000-0000-4000-8000-000000000001");
    // Plan times are milliseconds held as floating point. The fraction .123 must survive the
    // conversion to text, and expiry is 900,000 ms, or 15 minutes, after creation.
    plan.createdAt = cleanup::PlanTime{1'700'000'000'123.0};
    plan.expiresAt = cleanup::PlanTime{1'700'000'900'123.0};
    plan.caller = "cli";
    plan.sessionID = "s";
    plan.scope = cleanup::CleanupPlanScope::Duplicates;
    plan.destination = cleanup::CleanupDestination::Trash;
    plan.allowedRoots = {"/data"};
    plan.digest = "d";
    cleanup::CleanupPlanExecutionReceipt receipt;
    receipt.planID = plan.id;
    receipt.startedAt = cleanup::PlanTime{1'700'000'000'500.0};
    receipt.finishedAt = cleanup::PlanTime{1'700'000'001'000.0};
    receipt.itemReceipts = {{scan::ScanItemID("x"), cleanup::CleanupItemResult::Failed, "gone"}};

    // The four kinds cover a plan alone, a plan record with a receipt inside, a receipt as a
    // result, and a single item receipt. The checks below look for the keys each one has, and all
    // four then share the round trip.
    for (const EngineEventKind& kind :
         {EngineEventKind(event::PlanPrepared{plan}),
          EngineEventKind(event::Items{EngineResult(cleanup::CleanupPlanRecord{plan, cleanup::CleanupPlanState::Applied,
                                                                               receipt, std::nullopt})}),
          EngineEventKind(event::Items{EngineResult(receipt)}), EngineEventKind(event::ItemApplied{receipt.itemReceipts[0]})}) {
        const std::string text = encoded(kind);
        const auto document = nlohmann::json::parse(text);
        // The document is const, and indexing a const JSON object with a key it lacks is undefined
        // in this library. That is why each lookup of an optional key below comes after a contains
        // check.
        const auto& payload = document["payload"];
        if (payload.contains("plan")) {
            EXPECT_EQ(payload["plan"]["createdAt"], "2023-11-14T22:13:20.123Z");
        }
        if (payload.contains("result") && payload["result"].contains("cleanupReceipt")) {
            // The finish time has no odd milliseconds: 1,700,000,001,000 ms is second 21 exactly,
            // and the three zeros are still written.
            EXPECT_EQ(payload["result"]["cleanupReceipt"]["finishedAt"], "2023-11-14T22:13:21.000Z");
        }
        if (payload.contains("result") && payload["result"]["type"] == "cleanup_plan") {
            // The record is split into plan and state; its receipt stays behind.
            EXPECT_EQ(payload["result"].size(), 3u);
            EXPECT_EQ(payload["result"]["cleanupPlanState"], "applied");
        }
        auto decoded = SorviWireCoding::decode(text);
        ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
        // Must repeat the request, job number, sequence and stamp that encoded uses by default, or
        // the comparison below would fail for reasons unrelated to the payload.
        const EngineEvent original{RequestID("req/1"), jobNumber(7), 3, kStamp, kind};
        // Compares envelopes and not events, because a plan record loses its receipt on the way
        // into an envelope. Both sides have gone through that step, so they can be equal.
        EXPECT_EQ(decoded.value(), SorviWireEnvelopeV1::from(original)) << text;
    }
}

TEST(WireEnvelopeTest, DecodingRefusesWhatIsNotAnEnvelope) {
    // Checked to decode before anything is changed, so that a refusal below can be put down to the
    // replacement.
    const std::string good = envelopeText("completed", R"({"completion":{"isPartial":true}})");
    ASSERT_TRUE(SorviWireCoding::decode(good).ok());
    // Starts from a fresh copy of the valid text on each call and changes the first match only.
    // The searched text must occur in it: otherwise find returns npos and replace throws
    // out_of_range.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string text;
        std::string message;  // empty: any reader error
    };
    // The event stays "completed" even where the payload is swapped for another kind. That
    // mismatch is not what causes the refusal, since the progress of zeros further down decodes
    // under the same event. What is refused is the content: a completion without isPartial, a
    // result without a type, a backend spelled nativeWorker instead of native_worker, or a
    // negative count.
    const std::vector<Case> cases{
        {replaced("20.123Z", "20Z"), "Expected an ISO-8601 timestamp."},
        {replaced(R"("2023-11-14T22:13:20.123Z")", "1700000000"), ""},
        {replaced(R"("completed")", R"("Completed")"), ""},
        {replaced(R"("completed")", R"("authorizationRequired")"), ""},
        {replaced(R"("sequence":3)", R"("sequence":-1)"), ""},
        {replaced(R"("sequence":3)", R"("sequence":1.5)"), ""},
        {replaced(R"(,"payload":{"completion":{"isPartial":true}})", ""), ""},
        {replaced(R"({"completion":{"isPartial":true}})", R"({"completion":{}})"), ""},
        {replaced(R"({"completion":{"isPartial":true}})", R"({"result":{"scanItems":[]}})"), ""},
        {replaced(R"({"completion":{"isPartial":true}})", R"({"backend":"nativeWorker"})"), ""},
        // Dates the clock cannot hold are refused, never wrapped into other dates.
        {replaced("2023-11-14T22:13:20.123Z", "8025-11-14T22:13:20.123Z"), "Expected an ISO-8601 timestamp."},
        {replaced("2023-11-14T22:13:20.123Z", "1000-01-01T00:00:00.000Z"), "Expected an ISO-8601 timestamp."},
        {replaced("ab000000-0000-0000-0000-000000000007", "not-a-uuid"), "Expected a UUID."},
        {replaced(R"("ab000000-0000-0000-0000-000000000007")", R"("")"), "Expected a UUID."},
        {replaced(R"({"completion":{"isPartial":true}})",
                  R"({"progress":{"scannedItems":1,"discoveredItems":-2,"scannedBytes":0,"discoveredBytes":0,)"
                  R"("isComplete":false,"isCancelled":false}})"),
         "Progress counts cannot be negative."},
        {replaced(R"({"completion":{"isPartial":true}})",
                  R"({"progress":{"scannedItems":1,"discoveredItems":2,"scannedBytes":-5,"discoveredBytes":0,)"
                  R"("isComplete":false,"isCancelled":false}})"),
         "Progress counts cannot be negative."},
    };
    for (const auto& c : cases) {
        const auto decoded = SorviWireCoding::decode(c.text);
        EXPECT_FALSE(decoded.ok()) << c.text;
        // The error may be read only if decoding failed. An unexpected success has already been
        // recorded above, and the loop goes on to the next case.
        if (!decoded.ok() && !c.message.empty()) {
            EXPECT_EQ(decoded.error().message, c.message);
        }
    }
    // The last millisecond the clock holds still decodes, and a progress of zeros is fine.
    EXPECT_TRUE(SorviWireCoding::decode(replaced("2023-11-14T22:13:20.123Z", "2262-04-11T23:47:16.854Z")).ok());
    EXPECT_TRUE(SorviWireCoding::decode(
                    replaced(R"({"completion":{"isPartial":true}})",
                             R"({"progress":{"scannedItems":0,"discoveredItems":0,"scannedBytes":0,"discoveredBytes":0,)"
                             R"("isComplete":false,"isCancelled":false}})"))
                    .ok());
    // Unknown keys are ignored, nulls are absent, and an unlisted result type is kept as read.
    auto lenient = SorviWireCoding::decode(
        replaced(R"({"completion":{"isPartial":true}})", R"({"extra":1,"error":null,"result":{"type":"later","analysis":null}})"));
    // Stops the test here on failure, because the next lines read the decoded value and its
    // result.
    ASSERT_TRUE(lenient.ok());
    EXPECT_EQ(lenient.value().payload.result->type, "later");
    EXPECT_FALSE(lenient.value().payload.error);
}

TEST(WireEnvelopeTest, SchemaVersionsAreCheckedByMajorVersion) {
    const char* invalid = "Invalid schema version.";
    const char* unsupported = "Unsupported schema major version.";
    // A version is two whole numbers around one dot, each with at most one sign, and the major
    // number must equal 1. Numbers are compared by value, so 01.0 and +1.0 pass and 10.0 is not
    // mistaken for 1. The form is judged before the major number: 2.x is invalid, not unsupported,
    // while -1.-0 is well formed and fails on its major number. A minor number of twenty nines
    // does not fit in 64 bits and counts as invalid.
    const std::vector<std::pair<std::string, const char*>> cases{
        {"1.0", nullptr},    {"1.7", nullptr},      {"1.12", nullptr},    {"01.0", nullptr},   {"+1.0", nullptr},
        {"1.-2", nullptr},   {"2.0", unsupported},  {"0.9", unsupported}, {"-1.0", unsupported}, {"10.0", unsupported},
        {"1", invalid},      {"1.", invalid},       {".0", invalid},      {"1.0.0", invalid},  {"1.x", invalid},
        {"2.x", invalid},    {"v1.0", invalid},     {"", invalid},        {"1. 0", invalid},   {" 1.0", invalid},
        {"1.99999999999999999999", invalid}, {"+-1.0", invalid}, {"1.+-2", invalid}, {"-+1.0", invalid},
        {"1.--2", invalid},  {"++1.0", invalid},   {"-1.-0", unsupported}};
    for (const auto& [version, message] : cases) {
        SorviWireEnvelopeV1 envelope;
        envelope.schemaVersion = version;
        // An empty result means the version is accepted, which the table marks with a null
        // message.
        const auto error = envelope.validateSchema();
        if (!message) {
            EXPECT_FALSE(error) << version;
        } else {
            ASSERT_TRUE(error) << version;
            // Both kinds of refusal carry the same code and are not retryable, so only the message
            // tells a malformed version from an unsupported one.
            EXPECT_EQ(*error, SorviError(SorviErrorCode::UnsupportedSchema, message, false, std::nullopt)) << version;
            EXPECT_EQ(exitCodeFor(*error), SorviExitCode::InvalidInput);
        }
    }
}

TEST(EngineErrorTest, EveryErrorCodeHasItsRawTextAndExitCode) {
    // Several codes share an exit value: five of them end in 10, and an expired plan and an
    // identity conflict both end in 6. The exit value alone therefore does not lead back to the
    // error code, whereas the text does.
    const std::vector<std::tuple<SorviErrorCode, std::string, int>> table{
        {SorviErrorCode::InvalidRequest, "invalid_request", 2},
        {SorviErrorCode::UnsupportedSchema, "unsupported_schema", 2},
        {SorviErrorCode::AuthorizationRequired, "authorization_required", 3},
        {SorviErrorCode::FileSystem, "file_system", 4},
        {SorviErrorCode::IncompleteScan, "incomplete_scan", 5},
        {SorviErrorCode::PlanExpired, "plan_expired", 6},
        {SorviErrorCode::IdentityConflict, "identity_conflict", 6},
        {SorviErrorCode::PartialExecution, "partial_execution", 7},
        {SorviErrorCode::Unsupported, "unsupported", 8},
        {SorviErrorCode::Busy, "busy", 10},
        {SorviErrorCode::Cancelled, "cancelled", 130},
        {SorviErrorCode::Timeout, "timeout", 10},
        {SorviErrorCode::WorkerCrashed, "worker_crashed", 10},
        {SorviErrorCode::ProtocolViolation, "protocol_violation", 10},
        {SorviErrorCode::InternalError, "internal_error", 10}};
    for (const auto& [code, text, exit] : table) {
        EXPECT_EQ(rawValue(code), text);
        EXPECT_EQ(errorCodeFromRawValue(text), code);
        EXPECT_EQ(static_cast<int>(exitCodeFor(SorviError(code, "m", true, std::nullopt))), exit) << text;
        // The two errors differ in message, retryable flag and item, which shows that the exit
        // value depends on the code alone.
        EXPECT_EQ(exitCodeFor(SorviError(code, "m", true, std::nullopt)),
                  exitCodeFor(SorviError(code, "other", false, "item")));
    }
    EXPECT_FALSE(errorCodeFromRawValue("Worker_crashed"));
    EXPECT_FALSE(errorCodeFromRawValue("workerCrashed"));
    // These lie in the gaps of the table above or outside it, so a number that stands for no exit
    // code must give nothing.
    for (const int value : {1, 9, 11, -1}) EXPECT_FALSE(exitCodeFromRawValue(value)) << value;
    EXPECT_EQ(exitCodeFromRawValue(0), SorviExitCode::Success);
    // An item identifier that is absent and one that is empty are different values.
    EXPECT_NE(SorviError(SorviErrorCode::Busy, "m", true, std::nullopt), SorviError(SorviErrorCode::Busy, "m", true, ""));
}

TEST(EngineJsonTest, RecordsReadBackStrictly) {
    using nlohmann::json;
    // Code, message and retryable make three keys; the absent item identifier is left out and not
    // written as null.
    EXPECT_EQ(toJson(SorviError(SorviErrorCode::Busy, "m", true, std::nullopt)).size(), 3u);
    auto error = engineFromJson<SorviError>(json::parse(R"({"code":"busy","message":"m","retryable":true,"itemID":null})"));
    ASSERT_TRUE(error.ok());
    EXPECT_FALSE(error.value().itemID());
    // The retryable flag is required, while a null itemID was accepted just above as absent.
    EXPECT_FALSE(engineFromJson<SorviError>(json::parse(R"({"code":"busy","message":"m"})")).ok());
    EXPECT_FALSE(engineFromJson<SorviError>(json::parse(R"({"code":"Busy","message":"m","retryable":true})")).ok());

    // The last byte ends in a hex letter as well, so both ends of the text show its case: lower in
    // the description, upper in the JSON form. Reading takes lower case too and gives an equal
    // identifier.
    const JobID id = jobNumber(0x2f);
    EXPECT_EQ(id.description(), "ab000000-0000-0000-0000-00000000002f");
    EXPECT_EQ(toJson(id), json::parse(R"({"rawValue":"AB000000-0000-0000-0000-00000000002F"})"));
    EXPECT_EQ(engineFromJson<JobID>(json::parse(R"({"rawValue":"ab000000-0000-0000-0000-00000000002f"})")).value(), id);
    // The identifier must be wrapped in an object under rawValue; the bare string is refused even
    // though its text is a valid UUID.
    EXPECT_FALSE(engineFromJson<JobID>(json("ab000000-0000-0000-0000-00000000002f")).ok());
    EXPECT_FALSE(engineFromJson<JobID>(json::parse(R"({"rawValue":"not-a-uuid"})")).ok());

    auto capabilities = engineFromJson<SorviCapabilities>(json::parse(
        R"({"schemaVersions":["1.0"],"commands":[],"scannerBackends":["native_worker"],"maxConcurrentJobs":0,"destructiveCommandsEnabled":false})"));
    ASSERT_TRUE(capabilities.ok());
    // Reading keeps the 0 it was given, whereas the constructor on the next line raises -5 to 1.
    // The two ways of making this value do not apply the same minimum.
    EXPECT_EQ(capabilities.value().maxConcurrentJobs(), 0);
    EXPECT_EQ(SorviCapabilities({}, {}, {}, -5, false).maxConcurrentJobs(), 1);
    EXPECT_FALSE(engineFromJson<SorviCapabilities>(json::parse(
                     R"({"schemaVersions":[],"commands":[],"scannerBackends":["nativeWorker"],"maxConcurrentJobs":1,"destructiveCommandsEnabled":true})"))
                     .ok());

    auto requirement = engineFromJson<AuthorizationRequirement>(
        json::parse(R"({"code":"c","message":"m","recoverySuggestion":null,"other":1})"));
    // The null suggestion is read as absent and the unknown key is passed over, so neither
    // prevents reading.
    ASSERT_TRUE(requirement.ok());
    EXPECT_FALSE(requirement.value().recoverySuggestion);
    EXPECT_NE(requirement.value(), (AuthorizationRequirement{"c", "m", ""}));
    EXPECT_EQ(toJson(SorviVersionInfo{"1", std::nullopt}), json::parse(R"({"version":"1"})"));
    // The version is required and a build alone is not enough, although the build itself may be
    // missing.
    EXPECT_FALSE(engineFromJson<SorviVersionInfo>(json::parse(R"({"build":"7"})")).ok());
}

}  // namespace
}  // namespace sorvi::engine
