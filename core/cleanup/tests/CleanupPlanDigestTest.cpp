/*
 * Checks that a cleanup plan's digest seals its contents: the plan is written as canonical JSON,
 * and the SHA-256 of those bytes is stored in the plan. The tests start from one fixed plan,
 * change a copy and then compare the payload text, the digest or the error from validateDigest.
 * Reading back is tested by passing toJson through the canonical writer, the strict parser and
 * cleanupPlanFromJson. Order matters throughout: the digest has to be computed after the last
 * field change, because a later change makes validation fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/cleanup/CleanupPlan.h"
#include "core/scan-model/ScanItemJson.h"
#include "platform/Json.h"

namespace sorvi::cleanup {
namespace {

using nlohmann::json;

// A plan with every field set to a fixed value, sealed by its own digest: a plan of schema 1.1,
// stored before birth times and link targets were recorded.
CleanupPlan goldenPlan() {
    CleanupPlan plan;
    plan.schemaVersion = "1.1";
    plan.id = CleanupPlanID("0b7e5a52-3f1c-4d7e-9a60-2f1d9c4b8e11");
    // Times are milliseconds held as a double, which is why the payload shows them with a trailing
    // ".0". The two lie 900,000 ms apart, so the plan is valid for 15 minutes.
    plan.createdAt = PlanTime{1765650000123.0};
    plan.expiresAt = PlanTime{1765650900123.0};
    plan.caller = "smart-clean";
    plan.sessionID = "session-1";
    plan.scope = CleanupPlanScope::SmartClean;
    plan.destination = CleanupDestination::Trash;
    plan.allowedRoots = {"/home/u/.cache"};
    PlannedCleanupItem item;
    item.id = scan::ScanItemID("13:smart-cleanup/home/u/.cache/x");
    item.path = "/home/u/.cache/x";
    // Birth time, link target digest and mount stay unset here, and the payload then leaves them
    // out instead of writing null. The modification time ends in 1 on purpose: at this size
    // neighbouring doubles are 256 apart, so a detour through floating point would lose that
    // digit.
    item.identity = {scan::FileIdentity{66306, 1234567}, scan::ScanItemKind::Directory, 4096, 1765649000000000001};
    item.allocatedBytes = scan::ByteMeasurement::exact(8192);
    item.reclaimableBytes = scan::ReclaimableBytes::exact(8192);
    item.source = scan::ScanItemSource::smartCleanup();
    item.method = scan::DeletionMethod::MoveToTrash;
    item.rationale = scan::DeletionRationale::RegenerableData;
    plan.items = {item};
    plan.requestedCapacity = {scan::ByteMeasurement::exact(4096), scan::ByteMeasurement::exact(8192),
                              scan::AggregateReclaimable::exact(8192)};
    // The payload has no digest member, so storing the result in the plan afterwards does not
    // change what was hashed.
    auto digest = CleanupPlanDigest::compute(plan);
    EXPECT_TRUE(digest.ok());
    // The empty fallback avoids reading the value of a failed result. ASSERT_TRUE can't be used
    // here, since it returns without a value and this function returns a plan.
    plan.digest = digest.ok() ? digest.value() : std::string();
    return plan;
}

// The digest input is a file format: these bytes must never change.
TEST(CleanupPlanDigestTest, CanonicalPayloadAndDigestAreByteExact) {
    const CleanupPlan plan = goldenPlan();
    auto payload = CleanupPlanDigest::canonicalPayload(plan);
    ASSERT_TRUE(payload.ok());
    // Members are sorted by name at every level, with no whitespace, so declaration order doesn't
    // matter: requestedCapacity is filled with the logical size first but written with "allocated"
    // first. Enum values have their own stored spelling, as with SmartClean, which becomes
    // "smart".
    EXPECT_EQ(payload.value(),
              R"({"allowedRoots":["/home/u/.cache"],"caller":"smart-clean","createdAt":1765650000123.0,)"
              R"("destination":"trash","expiresAt":1765650900123.0,"id":"0b7e5a52-3f1c-4d7e-9a60-2f1d9c4b8e11",)"
              R"("items":[{"allocatedBytes":{"exact":{"_0":8192}},"id":"13:smart-cleanup/home/u/.cache/x",)"
              R"("identity":{"fileIdentity":{"device":66306,"inode":1234567},"kind":"directory","logicalSize":4096,)"
              R"("modifiedAtNanoseconds":1765649000000000001},"method":"moveToTrash","path":"/home/u/.cache/x",)"
              R"("rationale":"regenerableData","reclaimableBytes":{"exact":{"_0":8192}},)"
              R"("source":{"feature":"smartCleanup","stableID":"smart-cleanup"}}],)"
              R"("requestedCapacity":{"allocated":{"exact":{"_0":8192}},"logical":{"exact":{"_0":4096}},)"
              R"("reclaimable":{"exact":{"_0":8192}}},"schemaVersion":"1.1","scope":"smart","sessionID":"session-1"})");
    // sha256sum of the bytes above.
    EXPECT_EQ(plan.digest, "f12295260931895abf1ed09f3dc0d4960b015fce8218cb5b182fe1c9607bef16");
}

// The members of schema 1.2 (and the mount the object was read through) sit in the identity in
// byte order, and a plan read back from its stored form keeps them and its digest; one stored
// without them (above) keeps its bytes.
TEST(CleanupPlanDigestTest, BirthTimeLinkTargetAndMountAreSealedInByteOrder) {
    CleanupPlan plan = goldenPlan();
    plan.schemaVersion = std::string(CleanupPlan::currentSchemaVersion);
    plan.items[0].identity.kind = scan::ScanItemKind::SymbolicLink;
    plan.items[0].identity.bornAtNanoseconds = 1765648000000000002;
    plan.items[0].identity.linkTargetDigest = "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8";
    // Just above 2147483647, the largest signed 32-bit value, so a mount number narrowed to that
    // type would not survive.
    plan.items[0].identity.mount = 2147483700;
    // The digest copied from goldenPlan covers the old values; without sealing again,
    // validateDigest at the end would fail.
    plan.digest = CleanupPlanDigest::compute(plan).value();
    auto payload = CleanupPlanDigest::canonicalPayload(plan);
    ASSERT_TRUE(payload.ok());
    // Matching the closing brace and the following "method" proves that mount is the last member
    // of the identity.
    EXPECT_NE(payload->find(R"(,"mount":2147483700},"method")"), std::string::npos) << payload.value();
    EXPECT_NE(payload->find(R"("identity":{"bornAtNanoseconds":1765648000000000002,"fileIdentity":{"device":66306,)"
                            R"("inode":1234567},"kind":"symbolicLink","linkTargetDigest":"5e884898da28047151d0e56f8dc6)"
                            R"(292773603d0d6aabbdd62a11ef721d1542d8","logicalSize":4096,)"),
              std::string::npos)
        << payload.value();
    // The plan took its version from currentSchemaVersion, so raising that constant fails here
    // until the expected text is updated.
    EXPECT_NE(payload->find(R"("schemaVersion":"1.3")"), std::string::npos);
    auto read = cleanupPlanFromJson(platform::json::parseStrict(platform::json::writeCanonical(toJson(plan)).value()).value());
    ASSERT_TRUE(read.ok()) << read.error().describe();
    EXPECT_EQ(read.value(), plan);
    EXPECT_TRUE(read->validateDigest().ok());
}

TEST(CleanupPlanDigestTest, SchemaVersionTable) {
    // The accepted forms fit one rule: the first non-empty piece between dots must be exactly "1".
    // In "..1.2" that piece is "1"; in "01.1" it is "01", and "." has none.
    for (const char* good : {"1", "1.0", "1.9", "1.1.7", "1.", ".1", "..1.2"}) {
        EXPECT_TRUE(isSupportedSchemaVersion(good)) << good;
    }
    for (const char* bad : {"2.0", "01.1", "1a", "a1", "", ".", "v1"}) {
        EXPECT_FALSE(isSupportedSchemaVersion(bad)) << bad;
        CleanupPlan plan = goldenPlan();
        plan.schemaVersion = bad;
        auto valid = plan.validateDigest();
        ASSERT_FALSE(valid.ok());
        // The changed version also breaks the digest, yet the error is unsupportedSchema, so the
        // version has to be checked before the digest is compared.
        EXPECT_EQ(valid.error(), CleanupPlanError::unsupportedSchema()) << bad;
    }
}

TEST(CleanupPlanDigestTest, AnyChangeButTheDigestIsTampering) {
    const CleanupPlan sealed = goldenPlan();
    // Without this baseline, the failures below could come from a plan that was never valid.
    ASSERT_TRUE(sealed.validateDigest().ok());
    struct Change {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*apply)(CleanupPlan&);
    };
    const Change changes[] = {
        {"item path", [](CleanupPlan& p) { p.items[0].path = "/home/u/.cache/y"; }},
        {"expiry by 1 ms", [](CleanupPlan& p) { p.expiresAt.milliseconds += 1; }},
        {"scope", [](CleanupPlan& p) { p.scope = CleanupPlanScope::CategoryClean; }},
        {"item order", [](CleanupPlan& p) {
             auto second = p.items[0];
             second.path = "/home/u/.cache/a";
             p.items.push_back(second);
             // Seals the plan with items x, a before the swap makes them a, x. Only the order then
             // differs from what was sealed; otherwise the added item alone would explain the
             // failure.
             p.digest = CleanupPlanDigest::compute(p).value();
             std::swap(p.items[0], p.items[1]);
         }},
        {"uppercase digest", [](CleanupPlan& p) {
             // The digest is compared case-sensitively, so the same hash in capitals is refused.
             // The cast to unsigned char is needed because toupper is undefined for negative char
             // values.
             for (char& c : p.digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         }},
        {"identity size", [](CleanupPlan& p) { p.items[0].identity.logicalSize += 1; }},
        {"plugin id", [](CleanupPlan& p) { p.pluginID = ""; }},
    };
    for (const Change& change : changes) {
        // A fresh copy each time keeps changes from piling up, so each one must be detected by
        // itself.
        CleanupPlan plan = sealed;
        change.apply(plan);
        auto valid = plan.validateDigest();
        ASSERT_FALSE(valid.ok()) << change.name;
        EXPECT_EQ(valid.error(), CleanupPlanError::tampered()) << change.name;
    }
}

TEST(CleanupPlanDigestTest, AbsentAndEmptyPluginIDDiffer) {
    CleanupPlan none = goldenPlan();
    CleanupPlan emptyText = none;
    emptyText.pluginID = "";
    // An unset plugin ID is left out of the payload, while an empty one is written as "", so the
    // two can't share a digest.
    EXPECT_EQ(CleanupPlanDigest::canonicalPayload(none).value().find("pluginID"), std::string::npos);
    EXPECT_NE(CleanupPlanDigest::canonicalPayload(emptyText).value().find(R"("pluginID":"")"), std::string::npos);
    EXPECT_NE(CleanupPlanDigest::compute(none).value(), CleanupPlanDigest::compute(emptyText).value());
}

TEST(CleanupPlanDigestTest, StoredFormReadsBackWithTheSameDigest) {
    const CleanupPlan sealed = goldenPlan();
    json stored = toJson(sealed);
    stored["pluginID"] = nullptr;  // null reads as absent
    // Unknown members are dropped on reading. The digest still matches because it is recomputed
    // from the plan's own fields, not from the stored text.
    stored["unknownMember"] = {{"x", 1}};
    auto text = platform::json::writeCanonical(stored);
    ASSERT_TRUE(text.ok());
    auto parsed = platform::json::parseStrict(text.value());
    ASSERT_TRUE(parsed.ok());
    auto read = cleanupPlanFromJson(parsed.value());
    ASSERT_TRUE(read.ok()) << read.error().describe();
    EXPECT_EQ(read.value(), sealed);
    EXPECT_TRUE(read->validateDigest().ok());
    // A valid digest does not make a plan read from storage count as one made by the factory.
    EXPECT_FALSE(read->isFromFactory());

    // Odd millisecond values survive writing and reading exactly.
    CleanupPlan odd = sealed;
    // Gives a fraction of a millisecond, about 123.4567 ms past the second, so the writer must
    // print enough digits to restore the same double.
    odd.createdAt = PlanTime::fromSeconds(1765650000.1234567);
    odd.expiresAt = odd.createdAt.plusSeconds(0.1);
    odd.digest = CleanupPlanDigest::compute(odd).value();
    auto oddBack = cleanupPlanFromJson(platform::json::parseStrict(platform::json::writeCanonical(toJson(odd)).value()).value());
    ASSERT_TRUE(oddBack.ok());
    EXPECT_EQ(oddBack->createdAt, odd.createdAt);
    EXPECT_TRUE(oddBack->validateDigest().ok());

    // pluginID is not in this list because a plan may lack it. Each round removes one key from a
    // complete copy, so that key alone causes the refusal.
    for (const char* key : {"schemaVersion", "id", "createdAt", "expiresAt", "caller", "sessionID", "scope",
                            "destination", "allowedRoots", "items", "requestedCapacity", "digest"}) {
        json broken = toJson(sealed);
        broken.erase(key);
        EXPECT_FALSE(cleanupPlanFromJson(broken).ok()) << key;
    }
    json badScope = toJson(sealed);
    // The stored spelling is "smart"; names are matched with their case.
    badScope["scope"] = "Smart";
    EXPECT_FALSE(cleanupPlanFromJson(badScope).ok());
}

TEST(CleanupPlanDigestTest, InfiniteExpiryCannotBeSealed) {
    CleanupPlan plan = goldenPlan();
    // JSON has no way to write infinity, so encoding fails before there is anything to hash.
    // Validation fails too, although the plan still carries the digest from goldenPlan.
    plan.expiresAt = PlanTime{std::numeric_limits<double>::infinity()};
    auto digest = CleanupPlanDigest::compute(plan);
    ASSERT_FALSE(digest.ok());
    EXPECT_EQ(digest.error().kind(), CleanupPlanError::Kind::Encoding);
    EXPECT_FALSE(plan.validateDigest().ok());
}

}  // namespace
}  // namespace sorvi::cleanup
