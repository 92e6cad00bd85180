/*
 * Holds the direct byte writer for cleanup plans and records to the output of the JSON tree, byte
 * for byte. The tree side, toJson followed by writeCanonical, is the reference; a sealed base plan
 * is altered one case at a time, and both sides write the result. The later tests go through the
 * store instead: they read the file back after a state change, parse it, write the parsed record
 * through the tree and compare that with the file. The digest is computed over these bytes, so a
 * difference in spelling alone would change a plan's seal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanBytes.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/scan-model/ScanItemJson.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using nlohmann::json;

// The byte forms as the JSON tree gives them: the reference the direct writer must match.
std::string treePayload(const CleanupPlan& plan) {
    // The payload is what the digest is computed over, so the digest itself has to be left out;
    // the other keys stay as the plan has them.
    json tree = toJson(plan);
    tree.erase("digest");
    return platform::json::writeCanonical(tree).value();
}

std::string treeRecord(const CleanupPlanRecord& record) { return platform::json::writeCanonical(toJson(record)).value(); }

// Every control character, the two escaped printables, "/" (kept), DEL and multi-byte text.
std::string awkwardText() {
    // The loop starts at 0, so the text begins with a NUL byte. std::string carries it by length,
    // while a writer that handled the text as a C string would stop before the first character.
    std::string text;
    for (int c = 0; c < 0x20; ++c) text.push_back(static_cast<char>(c));
    text += "\"\\/\x7f plain 清理 \xF0\x9F\x97\x91 end";
    return text;
}

// Leaves out the birth time, link target digest and held items, so that the base plan shows the
// form without them and single cases add them.
PlannedCleanupItem bytesItem(const std::string& path) {
    PlannedCleanupItem item;
    item.id = scan::ScanItemID::deterministic("smart-cleanup", path);
    item.path = path;
    item.identity = {scan::FileIdentity{66306, 1234567}, scan::ScanItemKind::File, 16, 1765649000000000001};
    item.allocatedBytes = scan::ByteMeasurement::exact(4096);
    item.reclaimableBytes = scan::ReclaimableBytes::exact(4096);
    item.source = scan::ScanItemSource::smartCleanup();
    item.method = scan::DeletionMethod::Permanent;
    item.rationale = scan::DeletionRationale::RegenerableData;
    return item;
}

CleanupPlan bytesPlan() {
    CleanupPlan plan;
    plan.id = CleanupPlanID("0b7e5a52-3f1c-4d7e-9a60-2f1d9c4b8e11");
    // The fraction makes even the unchanged plan exercise a time that is not a whole number.
    plan.createdAt = PlanTime{1765650000123.4567};
    plan.expiresAt = plan.createdAt.plusSeconds(900);
    plan.caller = "smart-clean";
    plan.sessionID = "session-1";
    plan.allowedRoots = {"/home/u/.cache", "/home/u/.local/share/Trash"};
    for (int i = 0; i < 3; ++i) plan.items.push_back(bytesItem("/home/u/.cache/f" + std::to_string(i)));
    // The figures follow from the three items: 3 x 16 bytes of logical size is 48, and 3 x 4096
    // allocated is 12288.
    plan.requestedCapacity = {scan::ByteMeasurement::exact(48), scan::ByteMeasurement::estimated(12288),
                              scan::AggregateReclaimable::upperBound(12288)};
    // Must stay the last assignment, because the digest covers the fields set above. A caller that
    // changes a field afterwards has to compute it again if it needs a plan that validates.
    plan.digest = CleanupPlanDigest::compute(plan).value();
    return plan;
}

// A named change to a plan. The tests apply it to a fresh bytesPlan, so cases never build on one
// another, and the name serves as the label when a comparison fails.
struct PlanCase {
    const char* name;
    std::function<void(CleanupPlan&)> change;
};

// One change per case, each reaching a form of a field the writer spells on its own.
std::vector<PlanCase> planCases() {
    std::vector<PlanCase> cases{
        {"as made", [](CleanupPlan&) {}},
        {"no items", [](CleanupPlan& p) { p.items.clear(); }},
        {"no roots", [](CleanupPlan& p) { p.allowedRoots.clear(); }},
        {"plugin", [](CleanupPlan& p) { p.pluginID = "com.example.plugin"; }},
        {"empty plugin", [](CleanupPlan& p) { p.pluginID = ""; }},
        {"awkward texts",
         [](CleanupPlan& p) {
             // The same text goes into the identifiers, the schema version and the digest too, so
             // a field copied out without escaping, on the assumption that it holds only plain
             // characters, shows up as a difference.
             p.caller = awkwardText();
             p.sessionID = awkwardText();
             p.allowedRoots.push_back(awkwardText());
             p.items[0].path = "/home/u/.cache/" + awkwardText();
             p.items[0].id = scan::ScanItemID(awkwardText());
             p.items[0].source.stableID = awkwardText();
             p.pluginID = awkwardText();
             p.schemaVersion = awkwardText();
             p.id = CleanupPlanID(awkwardText());
             p.digest = awkwardText();
         }},
        {"extreme integers",
         [](CleanupPlan& p) {
             // The largest unsigned value, 18446744073709551615, does not fit a signed 64-bit
             // integer; a writer that passed it through one would print -1.
             p.items[0].identity.fileIdentity = {std::numeric_limits<std::uint64_t>::max(), 0};
             // The smallest signed value has no positive counterpart, so printing a minus sign and
             // then the negated number would overflow.
             p.items[0].identity.logicalSize = std::numeric_limits<std::int64_t>::min();
             p.items[0].identity.modifiedAtNanoseconds = std::numeric_limits<std::int64_t>::max();
             p.items[1].identity.logicalSize = -1;
             p.items[1].allocatedBytes = scan::ByteMeasurement::estimated(-5);
             p.requestedCapacity.reclaimable = scan::AggregateReclaimable::exact(std::numeric_limits<std::int64_t>::min());
         }},
        {"birth times and link targets",
         [](CleanupPlan& p) {
             p.items[0].identity.bornAtNanoseconds = std::numeric_limits<std::int64_t>::min();
             p.items[1].identity.kind = scan::ScanItemKind::SymbolicLink;
             p.items[1].identity.linkTargetDigest = awkwardText();
             // Zero is a real birth time here, and the one most easily mistaken for none at all.
             p.items[2].identity.bornAtNanoseconds = 0;
             p.items[2].identity.linkTargetDigest = "";
         }},
        {"held items",
         [](CleanupPlan& p) {
             p.items[0].identity.kind = scan::ScanItemKind::Directory;
             // The first held item has neither a birth time nor a link target, the second below
             // has both, so the optional parts are tested at the nested level as well as on the
             // item itself.
             p.items[0].heldItems.push_back(
                 {scan::ScanItemID(awkwardText()), p.items[0].path + "/" + awkwardText(), p.items[1].identity});
             HeldCleanupItem link{scan::ScanItemID("link"), p.items[0].path + "/sub/link", p.items[2].identity};
             link.identity.kind = scan::ScanItemKind::SymbolicLink;
             link.identity.bornAtNanoseconds = -7;
             link.identity.linkTargetDigest = "ab";
             p.items[0].heldItems.push_back(std::move(link));
         }},
        {"unavailable figures",
         [](CleanupPlan& p) {
             p.items[0].allocatedBytes = scan::ByteMeasurement::unavailable();
             p.items[0].reclaimableBytes = scan::ReclaimableBytes::unavailable();
             p.requestedCapacity = {scan::ByteMeasurement::unavailable(), scan::ByteMeasurement::unavailable(),
                                    scan::AggregateReclaimable::unavailable()};
         }},
        {"reclaimable forms",
         [](CleanupPlan& p) {
             // The four forms differ in what goes with the number: an upper bound has no reason,
             // hardLinks carries a count of its own, and the two remaining reasons carry none.
             p.items[0].reclaimableBytes = scan::ReclaimableBytes::upperBound(77);
             p.items[1].reclaimableBytes =
                 scan::ReclaimableBytes::shared(88, scan::SharedAllocationReason::hardLinks(3));
             p.items[2].reclaimableBytes =
                 scan::ReclaimableBytes::shared(-2, scan::SharedAllocationReason::copyOnWriteUnknown());
             // The base plan has three items and a fourth form is needed. This is a copy, not a
             // reference, since push_back may move the items. It keeps the id of the third item,
             // which does no harm where only bytes are compared.
             auto fourth = p.items[2];
             fourth.path += "x";
             fourth.reclaimableBytes = scan::ReclaimableBytes::shared(0, scan::SharedAllocationReason::other());
             p.items.push_back(fourth);
         }},
    };
    // Every time form the canonical writer has: whole, fraction, tiny, huge, negative zero.
    for (const double time : {0.0, -0.0, 1.0, -1.5, 1e-7, 0.1, 123456789.125, 1e21, 1e22, 5e-324,
                              std::numeric_limits<double>::max(), -1765650000123.4567}) {
        // Each number is used with both signs, since the expiry takes its negation: 0.0 also gives
        // -0.0, and 5e-324, the smallest positive double, also gives its negative. The lambda
        // captures by value because it runs long after the loop variable is gone; the loops below
        // do the same.
        cases.push_back({"time", [time](CleanupPlan& p) {
                             p.createdAt = PlanTime{time};
                             p.expiresAt = PlanTime{-time};
                         }});
    }
    // Every case of every enumeration written as a raw value.
    for (const auto scope : scan::allCases<CleanupPlanScope>()) {
        // Going through allCases means that a new value of the enumeration is tested as soon as
        // allCases returns it, with no change here.
        cases.push_back({"scope", [scope](CleanupPlan& p) { p.scope = scope; }});
    }
    for (const auto destination : scan::allCases<scan::CleanupDestination>()) {
        cases.push_back({"destination", [destination](CleanupPlan& p) { p.destination = destination; }});
    }
    for (const auto kind : scan::allCases<scan::ScanItemKind>()) {
        // Only the kind changes, so a symbolic link appears here without a link target digest.
        // Such a plan need not make sense; it only has to be written alike by both sides.
        cases.push_back({"kind", [kind](CleanupPlan& p) { p.items[1].identity.kind = kind; }});
    }
    for (const auto method : scan::allCases<scan::DeletionMethod>()) {
        cases.push_back({"method", [method](CleanupPlan& p) { p.items[1].method = method; }});
    }
    for (const auto rationale : scan::allCases<scan::DeletionRationale>()) {
        cases.push_back({"rationale", [rationale](CleanupPlan& p) { p.items[1].rationale = rationale; }});
    }
    for (const auto feature : scan::allCases<scan::ScanFeature>()) {
        cases.push_back({"feature", [feature](CleanupPlan& p) { p.items[2].source.feature = feature; }});
    }
    return cases;
}

// Reads the first three items of the plan, so it must not be given one with fewer, such as the "no
// items" case.
CleanupPlanExecutionReceipt bytesReceipt(const CleanupPlan& plan) {
    CleanupPlanExecutionReceipt receipt;
    receipt.planID = plan.id;
    receipt.startedAt = PlanTime{1765650001000.25};
    receipt.finishedAt = PlanTime{1765650002000.0};
    receipt.destination = plan.destination;
    receipt.requestedEstimate = scan::AggregateReclaimable::exact(12288);
    receipt.successfulEstimate = scan::AggregateReclaimable::upperBound(8192);
    // The three receipts cover a reason that is absent, one that needs escaping and one in plain
    // text.
    receipt.itemReceipts = {{plan.items[0].id, CleanupItemResult::Succeeded, std::nullopt},
                            {plan.items[1].id, CleanupItemResult::Failed, awkwardText()},
                            {plan.items[2].id, CleanupItemResult::Skipped, "On the protection list."}};
    receipt.volumeDeltas = {{"volume-1", 1000, 5096}, {awkwardText(), -3, std::numeric_limits<std::int64_t>::max()}};
    return receipt;
}

// The direct writer gives the tree's bytes for every form of every field.
TEST(CleanupPlanBytesTest, PlansAreWrittenAsTheirJsonTreeWritesThem) {
    for (const PlanCase& planCase : planCases()) {
        CleanupPlan plan = bytesPlan();
        // The plan is not sealed again after the change, so its digest may no longer match its
        // contents. That is fine here: the payload leaves the digest out, and the whole plan
        // carries it as plain text.
        planCase.change(plan);
        const auto payload = CleanupPlanBytes::payload(plan);
        // The results are dereferenced below, so a missing one has to end the test, whereas a mere
        // difference lets the remaining cases run.
        ASSERT_TRUE(payload) << planCase.name;
        EXPECT_EQ(*payload, treePayload(plan)) << planCase.name;
        const auto whole = CleanupPlanBytes::plan(plan);
        ASSERT_TRUE(whole) << planCase.name;
        EXPECT_EQ(*whole, platform::json::writeCanonical(toJson(plan)).value()) << planCase.name;
        // The seal is taken over those bytes.
        EXPECT_EQ(CleanupPlanDigest::canonicalPayload(plan).value(), *payload) << planCase.name;
        // The whole plan made around them is the plan's own bytes.
        std::size_t digestAt = 0;
        // Asking for the digest's position must not alter the payload.
        EXPECT_EQ(CleanupPlanBytes::payload(plan, &digestAt), payload) << planCase.name;
        // planAround receives no plan, only the payload, the position and the digest, so it has to
        // put the digest into the finished text at that place. A plan already written for sealing
        // thus need not be written a second time.
        EXPECT_EQ(CleanupPlanBytes::planAround(*payload, digestAt, plan.digest), whole) << planCase.name;
    }
}

TEST(CleanupPlanBytesTest, RecordsAreWrittenAsTheirJsonTreeWritesThem) {
    const CleanupPlan plan = bytesPlan();
    std::vector<CleanupPlanRecord> records;
    for (const auto state : scan::allCases<CleanupPlanState>()) {
        records.push_back({plan, state, std::nullopt, std::nullopt});
    }
    records.push_back({plan, CleanupPlanState::Rejected, std::nullopt, awkwardText()});
    records.push_back({plan, CleanupPlanState::Expired, std::nullopt, ""});
    CleanupPlanExecutionReceipt receipt = bytesReceipt(plan);
    records.push_back({plan, CleanupPlanState::Applied, receipt, std::nullopt});
    // push_back stored a copy of the receipt, so changing it from here on leaves the record above
    // as it was.
    receipt.isReplay = true;
    receipt.itemReceipts.clear();
    receipt.volumeDeltas.clear();
    receipt.requestedEstimate = scan::AggregateReclaimable::unavailable();
    receipt.finishedAt = PlanTime{-0.0};
    // A receipt and a reason together, to check that the writer places both keys as the tree does.
    records.push_back({plan, CleanupPlanState::Applied, receipt, "both"});

    for (const CleanupPlanRecord& record : records) {
        const std::string expected = treeRecord(record);
        const auto written = CleanupPlanBytes::record(record);
        ASSERT_TRUE(written) << expected;
        EXPECT_EQ(*written, expected);
        // This form takes the plan's bytes ready made and writes only what surrounds them; the
        // result must not differ from writing the record in one go.
        EXPECT_EQ(CleanupPlanBytes::record(record, CleanupPlanBytes::plan(record.plan).value()).value(), expected);
        // The plan is found again inside the record's bytes, and only inside its own record's.
        EXPECT_EQ(CleanupPlanBytes::planWithin(record, expected), CleanupPlanBytes::plan(record.plan));
        CleanupPlanRecord other = record;
        // Picks a state that is sure to differ from the record's own: Applying becomes Applied,
        // and any other state becomes Applying. The bytes around the plan then no longer fit, and
        // the search must find nothing.
        other.state = record.state == CleanupPlanState::Applying ? CleanupPlanState::Applied : CleanupPlanState::Applying;
        EXPECT_FALSE(CleanupPlanBytes::planWithin(other, expected));
        // With the opening brace cut off, the plan is still there in full but one byte early, and
        // must not be accepted.
        EXPECT_FALSE(CleanupPlanBytes::planWithin(record, expected.substr(1)));
    }
}

// What has no canonical form is refused, and the seal still names the fault as it always did.
TEST(CleanupPlanBytesTest, TextsThatAreNotUtf8AndEndlessTimesAreRefused) {
    // The texts break UTF-8 in different ways: \xff occurs in no valid text, \xc3 opens a two-byte
    // character that never comes, \xed\xa0\x80 spells a surrogate, and \x80 is a continuation byte
    // with nothing before it. Infinity and NaN have no form in JSON.
    const std::vector<PlanCase> refused{
        {"path", [](CleanupPlan& p) { p.items[1].path = "/home/u/.cache/\xff"; }},
        {"caller", [](CleanupPlan& p) { p.caller = "\xc3"; }},
        {"root", [](CleanupPlan& p) { p.allowedRoots[1] = "/home/\xed\xa0\x80"; }},
        {"stable id", [](CleanupPlan& p) { p.items[2].source.stableID = "\x80"; }},
        {"infinite expiry", [](CleanupPlan& p) { p.expiresAt = PlanTime{std::numeric_limits<double>::infinity()}; }},
        {"no creation time", [](CleanupPlan& p) { p.createdAt = PlanTime{std::nan("")}; }},
    };
    for (const PlanCase& planCase : refused) {
        CleanupPlan plan = bytesPlan();
        planCase.change(plan);
        EXPECT_FALSE(CleanupPlanBytes::payload(plan)) << planCase.name;
        EXPECT_FALSE(CleanupPlanBytes::record({plan, CleanupPlanState::Prepared, std::nullopt, std::nullopt}))
            << planCase.name;
        json tree = toJson(plan);
        tree.erase("digest");
        const auto treeError = platform::json::writeCanonical(tree);
        ASSERT_FALSE(treeError.ok()) << planCase.name;
        const auto sealed = CleanupPlanDigest::compute(plan);
        ASSERT_FALSE(sealed.ok()) << planCase.name;
        // The direct writer gives no more than an empty result, so the error from compute has to
        // carry the same description that the tree's writer gives for this plan.
        EXPECT_EQ(sealed.error(), CleanupPlanError::encoding(treeError.error().describe())) << planCase.name;
    }
    CleanupPlan plan = bytesPlan();
    CleanupPlanRecord record{plan, CleanupPlanState::Applied, bytesReceipt(plan), std::nullopt};
    // The plan is valid here, so the refusal can only come from the reason. The receipt's reason
    // and the record's own reason lie outside the plan and are each tried once.
    record.receipt->itemReceipts[0].reason = "\xfe";
    EXPECT_FALSE(CleanupPlanBytes::record(record));
    // \xc0\xaf is an overlong spelling of "/", which UTF-8 forbids although the bits would decode.
    record = {plan, CleanupPlanState::Rejected, std::nullopt, "\xc0\xaf"};
    EXPECT_FALSE(CleanupPlanBytes::record(record));
}

// Every record the store writes, in every state it moves a plan to, is the tree's bytes.
TEST(CleanupPlanBytesTest, TheStoreWritesEachStateAsTheTreeWritesIt) {
    sorvi::testing::TempDir dir;
    const CleanupPlanStore store(dir.path() + "/plans");
    // The file is named after the plan's id, and the read is capped at 1 << 20, or 1048576 bytes.
    auto storedBytes = [&](const CleanupPlan& plan) {
        return platform::readFileLimited(store.rootPath() + "/" + plan.id.rawValue() + ".json", 1 << 20).value();
    };
    auto expectCanonical = [&](const CleanupPlan& plan, CleanupPlanState state) {
        const std::string bytes = storedBytes(plan);
        auto record = cleanupPlanRecordFromJson(platform::json::parseStrict(bytes).value());
        // Inside a lambda this leaves only the lambda; the test itself continues with its next
        // step.
        ASSERT_TRUE(record.ok());
        EXPECT_EQ(record->state, state);
        EXPECT_EQ(record->plan, plan);
        // The expected bytes come from the record just parsed, so a receipt or reason in the file
        // is included. This proves the spelling, not that those values are the ones handed to the
        // store.
        EXPECT_EQ(bytes, treeRecord(record.value()));
    };

    CleanupPlan applied = bytesPlan();
    applied.items[0].path = "/home/u/.cache/" + awkwardText();
    // Sealed again because the path has changed since bytesPlan computed the digest.
    applied.digest = CleanupPlanDigest::compute(applied).value();
    // Lies within the plan's lifetime, 376.5433 units after its creation at 1765650000123.4567 and
    // before its expiry.
    const PlanTime now{1765650000500.0};
    ASSERT_TRUE(store.insert(applied).ok());
    expectCanonical(applied, CleanupPlanState::Prepared);
    auto stored = store.loadStored(applied.id);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->bytes, storedBytes(applied));
    // The bytes pass from step to step: loadStored returns what is on disk, claim takes that and
    // returns what it wrote, and complete takes the result in turn. At each step they must equal
    // the file.
    auto claimed = store.claim(applied.id, now, stored.value());
    ASSERT_TRUE(claimed.ok());
    EXPECT_EQ(claimed->bytes, storedBytes(applied));
    expectCanonical(applied, CleanupPlanState::Applying);
    ASSERT_TRUE(store.complete(applied.id, bytesReceipt(applied), claimed.value()).ok());
    expectCanonical(applied, CleanupPlanState::Applied);

    CleanupPlan rejected = bytesPlan();
    // A separate id gives this plan its own file beside the one already in the store.
    rejected.id = CleanupPlanID("9a1d3c4b-0000-4000-8000-000000000001");
    rejected.digest = CleanupPlanDigest::compute(rejected).value();
    ASSERT_TRUE(store.insert(rejected).ok());
    // Claimed without earlier bytes, so the same move is also tested when the store is handed
    // nothing to start from.
    ASSERT_TRUE(store.claim(rejected.id, now).ok());
    ASSERT_TRUE(store.reject(rejected.id, awkwardText()).ok());
    expectCanonical(rejected, CleanupPlanState::Rejected);

    CleanupPlan expired = bytesPlan();
    expired.id = CleanupPlanID("9a1d3c4b-0000-4000-8000-000000000002");
    expired.digest = CleanupPlanDigest::compute(expired).value();
    ASSERT_TRUE(store.insert(expired).ok());
    // The expiry time itself already counts as too late. The claim fails, yet it still changes the
    // file, moving the plan to Expired.
    EXPECT_FALSE(store.claim(expired.id, expired.expiresAt).ok());
    expectCanonical(expired, CleanupPlanState::Expired);
}

// A record the store did not write itself (any valid JSON of it: here its plan indented between
// the opening and state the store would write) is written back in its canonical form at every
// later state, never around the plan's bytes found in the file.
TEST(CleanupPlanBytesTest, ARecordWrittenElsewhereIsWrittenBackCanonically) {
    sorvi::testing::TempDir dir;
    const CleanupPlanStore store(dir.path() + "/plans");
    const PlanTime now{1765650000500.0};
    // The records are put in place directly and not through insert, so the folder has to exist
    // first.
    ASSERT_TRUE(platform::ensurePrivateDirectory(store.rootPath()).ok());
    auto path = [&](const CleanupPlan& plan) { return store.rootPath() + "/" + plan.id.rawValue() + ".json"; };
    auto plant = [&](const CleanupPlan& plan, CleanupPlanState state) {
        // The outer text matches what the store would write, and only the plan in the middle is
        // indented. A check of the opening and the ending alone would therefore take these plan
        // bytes for canonical ones.
        const std::string bytes =
            "{\"plan\":" + toJson(plan).dump(2) + ",\"state\":\"" + std::string(scan::rawValue(state)) + "\"}";
        ASSERT_TRUE(platform::writeFileAtomically(path(plan), bytes).ok());
    };
    auto expectCanonical = [&](const CleanupPlan& plan, CleanupPlanState state) {
        const std::string bytes = platform::readFileLimited(path(plan), 1 << 20).value();
        auto record = cleanupPlanRecordFromJson(platform::json::parseStrict(bytes).value());
        ASSERT_TRUE(record.ok());
        EXPECT_EQ(record->state, state);
        EXPECT_EQ(bytes, treeRecord(record.value()));
    };

    CleanupPlan applied = bytesPlan();
    applied.digest = CleanupPlanDigest::compute(applied).value();
    plant(applied, CleanupPlanState::Prepared);
    auto stored = store.loadStored(applied.id);
    ASSERT_TRUE(stored.ok());
    // The stored value was read from the indented file, so the claim is offered bytes it must not
    // carry over into the new record.
    auto claimed = store.claim(applied.id, now, stored.value());
    ASSERT_TRUE(claimed.ok());
    expectCanonical(applied, CleanupPlanState::Applying);
    ASSERT_TRUE(store.complete(applied.id, bytesReceipt(applied), claimed.value()).ok());
    expectCanonical(applied, CleanupPlanState::Applied);

    // The same through the steps that take no earlier bytes: claim, then reject or complete.
    for (const bool completes : {false, true}) {
        CleanupPlan plan = bytesPlan();
        plan.id = CleanupPlanID(completes ? "9a1d3c4b-0000-4000-8000-000000000011" : "9a1d3c4b-0000-4000-8000-000000000012");
        plan.digest = CleanupPlanDigest::compute(plan).value();
        plant(plan, CleanupPlanState::Prepared);
        ASSERT_TRUE(store.claim(plan.id, now).ok());
        expectCanonical(plan, CleanupPlanState::Applying);
        // The claim has just rewritten the file canonically. Planting it again in the Applying
        // state makes the next step, too, start from indented bytes.
        plant(plan, CleanupPlanState::Applying);
        if (completes) {
            ASSERT_TRUE(store.complete(plan.id, bytesReceipt(plan)).ok());
            expectCanonical(plan, CleanupPlanState::Applied);
        } else {
            ASSERT_TRUE(store.reject(plan.id, awkwardText()).ok());
            expectCanonical(plan, CleanupPlanState::Rejected);
        }
    }
}

}  // namespace
}  // namespace sorvi::cleanup
