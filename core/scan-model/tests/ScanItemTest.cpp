/*
 * Checks how a ScanItem is built, compared and carried through JSON. Most item tests start from
 * makeItem, which supplies a full set of fields so that a test varies just the part it studies.
 * Contradictory fields are reconciled in the constructor, so the tests compare what went in with
 * what the accessors return, then feed fields() back in to show that a second pass changes
 * nothing. Decoding ends in the same normalised state, which lets the JSON tests reuse these
 * items. The last test pins the exact message and coding path of each decoding failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanItemJson.h"

namespace sorvi::scan {
namespace {

using nlohmann::json;

// The arguments go in raw, so the item returned may hold something else: makeItem(3, exact(100))
// gives shared(100, hardLinks(3)), and a SymbolicLink kind replaces the disposition and risk set
// here.
ScanItem makeItem(std::optional<std::uint64_t> links, ReclaimableBytes reclaimable,
                  ScanItemKind kind = ScanItemKind::File) {
    // The identifier has the deterministic form for source "x" and path "/a", which is not the
    // smart-cleanup source set below. The constructor keeps it as given, so tests can tell a
    // stored identifier from one derived again from the source.
    return ScanItem({.id = ScanItemID("1:x/a"),
                     .path = "/a",
                     .fileIdentity = FileIdentity{7, 9},
                     .hardLinkCount = links,
                     .logicalBytes = ByteMeasurement::exact(10),
                     .allocatedBytes = ByteMeasurement::exact(4096),
                     .reclaimableBytes = reclaimable,
                     .deletionDisposition =
                         DeletionDisposition::allowed(DeletionMethod::MoveToTrash, DeletionRationale::UserSelected),
                     .risk = DeletionRisk::Safe,
                     .source = ScanItemSource::smartCleanup(),
                     .kind = kind});
}

// An identifier is the byte length of the source's stable ID, a colon, the stable ID and then the
// path. Without the length, ("a", "b/c") and ("ab", "/c") would both join to "ab/c"; with it they
// become "1:ab/c" and "2:ab/c".
TEST(ScanItemIDTest, DeterministicIdentifierPrefixesTheUtf8LengthOfTheSource) {
    struct Case {
        std::string stableID, path, expected;
    };
    // The number counts bytes, not characters, and covers the source alone: "category.music" gives
    // 14 whatever the path is. An empty source still writes its "0:".
    const std::vector<Case> cases = {
        {"smart-cleanup", "/Users/a/Library/Caches/x", "13:smart-cleanup/Users/a/Library/Caches/x"},
        {"coding-agents", "/p", "13:coding-agents/p"},
        {"", "/p", "0:/p"},
        {"\xC3\xA9", "/p", "2:\xC3\xA9/p"},                       // é is two bytes
        {"category.music", "/m/\xFF", "14:category.music/m/\xFF"},  // path bytes kept as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanItemID::deterministic(c.stableID, c.path).rawValue(), c.expected) << c.stableID;
    }
    // The length prefix keeps (source, path) pairs apart even when their concatenation agrees.
    EXPECT_NE(ScanItemID::deterministic("a", "b/c"), ScanItemID::deterministic("ab", "/c"));
}

// Both the feature and the stable ID of a predefined source are fixed here. Stable IDs go into
// identifiers and stored JSON, so a changed string would no longer match data written earlier.
TEST(ScanItemSourceTest, PredefinedSourcesAndCategories) {
    // The left side is what the factory returns and the right side is the same source spelled out
    // by hand.
    const std::vector<std::pair<ScanItemSource, ScanItemSource>> table = {
        {ScanItemSource::smartCleanup(), {ScanFeature::SmartCleanup, "smart-cleanup"}},
        {ScanItemSource::categoryCleanup(), {ScanFeature::CategoryCleanup, "category"}},
        {ScanItemSource::uninstall(), {ScanFeature::Uninstall, "uninstall"}},
        {ScanItemSource::storageAnalysis(), {ScanFeature::StorageAnalysis, "storage-analysis"}},
        {ScanItemSource::projectCleanup(), {ScanFeature::ProjectCleanup, "project-cleanup"}},
        {ScanItemSource::installerCleanup(), {ScanFeature::InstallerCleanup, "installer-cleanup"}},
        {ScanItemSource::iCloudCleanup(), {ScanFeature::ICloudCleanup, "icloud-cleanup"}},
        {ScanItemSource::duplicateCleanup(), {ScanFeature::DuplicateCleanup, "duplicate-cleanup"}},
        {ScanItemSource::codingAgentCleanup(), {ScanFeature::CodingAgentCleanup, "coding-agents"}},
        {ScanItemSource::unknown(), {ScanFeature::Unknown, "unknown"}},
        {ScanItemSource::category("music"), {ScanFeature::CategoryCleanup, "category.music"}},
    };
    for (const auto& [actual, expected] : table) {
        EXPECT_EQ(actual, expected) << expected.stableID;
    }
    // These two share the CategoryCleanup feature and differ in their stable ID alone, so equality
    // has to look at both parts.
    EXPECT_NE(ScanItemSource::category("music"), ScanItemSource::categoryCleanup());
    // Needs a std::hash specialisation for ScanItemSource that agrees with its equality.
    std::unordered_set<ScanItemSource> set;
    for (const auto& row : table) {
        set.insert(row.first);
    }
    // Equal sources would collapse into one entry, so matching sizes prove that the rows are
    // pairwise distinct. A hash collision alone would not shrink the set.
    EXPECT_EQ(set.size(), table.size());
}

// The link count and the reclaimable amount describe the same allocation, so the constructor
// settles them together. A file with several links frees its space only when the last link goes,
// which is why an exact or upper-bound amount turns into a shared one once the count reaches two.
TEST(ScanItemTest, ConstructorNormalisesContradictoryLinkCountsAndReclaimableBytes) {
    using Rb = ReclaimableBytes;
    using S = SharedAllocationReason;
    struct Case {
        const char* name;
        std::optional<std::uint64_t> links;
        Rb reclaimable;
        // What the accessors should return after construction; it differs from the input wherever
        // the constructor had to step in.
        std::optional<std::uint64_t> expectedLinks;
        Rb expectedReclaimable;
    };
    // A count of zero becomes absent, and a negative amount becomes unavailable. With two or more
    // links, a remaining amount is shared with that count as its reason, replacing a clone or
    // other reason. A hard-link reason supplies a missing count, so absent plus hardLinks(2) gives
    // 2. If it disagrees with a given count, as 3 against 2, or names fewer than two links, the
    // amount is dropped while a nonzero given count stays.
    const std::vector<Case> cases = {
        {"zero links is absent", 0u, Rb::upperBound(100), std::nullopt, Rb::upperBound(100)},
        {"three links share exact", 3u, Rb::exact(100), 3u, Rb::shared(100, S::hardLinks(3))},
        {"links make upper bound shared", 2u, Rb::upperBound(5), 2u, Rb::shared(5, S::hardLinks(2))},
        {"links replace clone reason", 4u, Rb::shared(8, S::copyOnWriteUnknown()), 4u, Rb::shared(8, S::hardLinks(4))},
        {"links replace other reason", 2u, Rb::shared(8, S::other()), 2u, Rb::shared(8, S::hardLinks(2))},
        {"one link keeps exact", 1u, Rb::exact(100), 1u, Rb::exact(100)},
        {"absent links keep clone reason", std::nullopt, Rb::shared(8, S::copyOnWriteUnknown()), std::nullopt,
         Rb::shared(8, S::copyOnWriteUnknown())},
        {"hard-link reason supplies count", std::nullopt, Rb::shared(100, S::hardLinks(2)), 2u,
         Rb::shared(100, S::hardLinks(2))},
        {"hard-link reason disagrees", 3u, Rb::shared(100, S::hardLinks(2)), 3u, Rb::unavailable()},
        {"hard-link reason of one", std::nullopt, Rb::shared(100, S::hardLinks(1)), std::nullopt, Rb::unavailable()},
        {"hard-link reason of one with count", 1u, Rb::shared(100, S::hardLinks(1)), 1u, Rb::unavailable()},
        {"hard-link reason of zero", 0u, Rb::shared(100, S::hardLinks(0)), std::nullopt, Rb::unavailable()},
        {"unavailable keeps links", 2u, Rb::unavailable(), 2u, Rb::unavailable()},
        {"negative exact", 5u, Rb::exact(-1), 5u, Rb::unavailable()},
        {"negative upper bound", std::nullopt, Rb::upperBound(-7), std::nullopt, Rb::unavailable()},
        {"negative shared", 2u, Rb::shared(-1, S::hardLinks(2)), 2u, Rb::unavailable()},
        {"zero is a value", 2u, Rb::exact(0), 2u, Rb::shared(0, S::hardLinks(2))},
        {"largest count", std::numeric_limits<std::uint64_t>::max(), Rb::exact(1),
         std::numeric_limits<std::uint64_t>::max(), Rb::shared(1, S::hardLinks(std::numeric_limits<std::uint64_t>::max()))},
    };
    // Each row's name is streamed into the failure text, since the values alone would not tell
    // which rule broke.
    for (const auto& c : cases) {
        const ScanItem item = makeItem(c.links, c.reclaimable);
        EXPECT_EQ(item.hardLinkCount(), c.expectedLinks) << c.name;
        EXPECT_EQ(item.reclaimableBytes(), c.expectedReclaimable) << c.name;
        // Invariants 1, 3, 4, 5 hold and a second pass changes nothing.
        EXPECT_NE(item.hardLinkCount(), 0u) << c.name;
        // An empty optional compares less than any number, so an item with an absent count skips
        // this block and the dereference of the count inside it is valid.
        if (item.hardLinkCount() >= 2u) {
            // The order of the two comparisons matters: the first one ends the expression for an
            // unavailable amount, before value() is dereferenced. For every other amount the
            // reason must carry the item's own count.
            EXPECT_TRUE(item.reclaimableBytes() == Rb::unavailable() ||
                        item.reclaimableBytes() == Rb::shared(*item.reclaimableBytes().value(),
                                                             S::hardLinks(*item.hardLinkCount())))
                << c.name;
        }
        // Normalising has to be idempotent, because items are rebuilt from their fields, for
        // instance after decoding. Otherwise an item could change a little with each save and
        // load.
        EXPECT_EQ(ScanItem(item.fields()), item) << c.name;
    }
}

// A negative size says nothing useful, so it becomes unavailable rather than zero, which would
// read as a real measurement. A symbolic link is blocked whatever disposition the caller asked
// for.
TEST(ScanItemTest, ConstructorDropsNegativeSizesAndBlocksSymbolicLinks) {
    // Fields not named here keep their defaults; the two sizes are normalised independently of
    // each other.
    ScanItem sizes({.logicalBytes = ByteMeasurement::estimated(-1), .allocatedBytes = ByteMeasurement::exact(-5)});
    EXPECT_EQ(sizes.logicalBytes(), ByteMeasurement::unavailable());
    EXPECT_EQ(sizes.allocatedBytes(), ByteMeasurement::unavailable());
    // A ByteMeasurement can itself hold a negative number, and its accessor hides it by returning
    // no value. Zero is a valid size and comes back as 0.
    EXPECT_EQ(ByteMeasurement::exact(-5).bytes(), std::nullopt);
    EXPECT_EQ(ByteMeasurement::exact(0).bytes(), 0);
    EXPECT_EQ(ByteMeasurement::estimated(7).bytes(), 7);
    // The accessor also answers for a shared amount, whose number is a bound too, and hides a
    // negative one in the same way.
    EXPECT_EQ(ReclaimableBytes::shared(9, SharedAllocationReason::other()).upperBound(), 9);
    EXPECT_EQ(ReclaimableBytes::upperBound(-9).upperBound(), std::nullopt);

    // makeItem passes an allowed disposition and the risk Safe, so the two results below can come
    // only from the kind.
    const ScanItem link = makeItem(std::nullopt, ReclaimableBytes::exact(3), ScanItemKind::SymbolicLink);
    EXPECT_EQ(link.deletionDisposition(), DeletionDisposition::blocked(NonDeletableRationale::SymbolicLink));
    EXPECT_EQ(link.risk(), DeletionRisk::Protected);
    EXPECT_EQ(ScanItem(link.fields()), link);
}

// An undecodable path blocks removal but does not spoil the rest of the item: the path bytes and
// the reclaimable amount stay as they were.
TEST(ScanItemTest, PathThatIsNotUtf8IsNeverAllowedForRemoval) {
    ScanItemFields fields = makeItem(std::nullopt, ReclaimableBytes::exact(3)).fields();
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The fields are changed before
    // construction because the check runs in the constructor.
    fields.path = "/a/\xFF\xFE";
    const ScanItem item(fields);
    EXPECT_EQ(item.deletionDisposition(), DeletionDisposition::blocked(NonDeletableRationale::Other));
    EXPECT_EQ(item.path(), "/a/\xFF\xFE");  // kept byte for byte
    EXPECT_EQ(item.reclaimableBytes(), ReclaimableBytes::exact(3));

    // JSON strings must be Unicode text, so this path has no faithful encoding. The failure comes
    // back as a result to inspect, not as altered text that would name another file.
    const auto encoded = toJson(item);
    // A fatal assertion, since the lines below read error(), which is meaningful only after a
    // failure.
    ASSERT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.error().operation, "encode");
    // For an encoding error this is the path of the item on disk; for decoding errors the same
    // member holds the path of keys inside the document.
    EXPECT_EQ(encoded.error().path, "/a/\xFF\xFE");
}

// The identifier is not derived again from the new source, so references to the item by identifier
// still match after it changes source.
TEST(ScanItemTest, WithSourceKeepsTheIdentifier) {
    const ScanItem item = makeItem(std::nullopt, ReclaimableBytes::exact(3));
    const ScanItem moved = item.withSource(ScanItemSource::codingAgentCleanup());
    EXPECT_EQ(moved.id(), item.id());
    EXPECT_EQ(moved.source(), ScanItemSource::codingAgentCleanup());
    // Equality covers the source as well as the identifier. Putting the old source back makes the
    // items equal again, which shows that nothing else was changed on the way.
    EXPECT_NE(moved, item);
    EXPECT_EQ(moved.withSource(item.source()), item);
}

// A value is written as an object whose one key names the case and whose value holds the payload.
// An unlabelled payload goes under "_0", labelled ones under their labels, and a case without
// payload gets an empty object.
TEST(ScanItemJsonTest, ValuedEnumerationsHaveTheirExactForms) {
    using S = SharedAllocationReason;
    // Comparing text also fixes the number type: the largest unsigned 64-bit device must appear as
    // a whole number, where a detour through double would lose digits.
    const std::vector<std::pair<json, std::string>> golden = {
        {toJson(ByteMeasurement::exact(512)), R"({"exact":{"_0":512}})"},
        {toJson(ByteMeasurement::estimated(512)), R"({"estimated":{"_0":512}})"},
        {toJson(ByteMeasurement::unavailable()), R"({"unavailable":{}})"},
        {toJson(ReclaimableBytes::exact(512)), R"({"exact":{"_0":512}})"},
        {toJson(ReclaimableBytes::upperBound(512)), R"({"upperBound":{"_0":512}})"},
        // Sorted keys: "reason" before "upperBound".
        {toJson(ReclaimableBytes::shared(512, S::hardLinks(2))),
         R"({"shared":{"reason":{"hardLinks":{"expectedLinkCount":2}},"upperBound":512}})"},
        {toJson(ReclaimableBytes::unavailable()), R"({"unavailable":{}})"},
        {toJson(S::copyOnWriteUnknown()), R"({"copyOnWriteUnknown":{}})"},
        {toJson(S::other()), R"({"other":{}})"},
        {toJson(DeletionDisposition::notEvaluated()), R"({"notEvaluated":{}})"},
        {toJson(DeletionDisposition::allowed(DeletionMethod::MoveToTrash, DeletionRationale::RegenerableData)),
         R"({"allowed":{"method":"moveToTrash","rationale":"regenerableData"}})"},
        {toJson(DeletionDisposition::blocked(NonDeletableRationale::SymbolicLink)),
         R"({"blocked":{"rationale":"symbolicLink"}})"},
        {toJson(FileIdentity{std::numeric_limits<std::uint64_t>::max(), 1}),
         R"({"device":18446744073709551615,"inode":1})"},
        {toJson(ScanItemSource::codingAgentCleanup()), R"({"feature":"codingAgentCleanup","stableID":"coding-agents"})"},
    };
    // dump() writes keys in sorted order, because the json type keeps its objects in a sorted map.
    // The expected strings are therefore sorted too.
    for (const auto& [value, text] : golden) {
        EXPECT_EQ(value.dump(), text);
    }
    // The example in its written key order reads back to the same value.
    const auto shared = fromJson<ReclaimableBytes>(
        json::parse(R"({"shared":{"upperBound":512,"reason":{"hardLinks":{"expectedLinkCount":2}}}})"));
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(*shared, ReclaimableBytes::shared(512, S::hardLinks(2)));
}

// Walks the enumerations through allCases, so an enumerator listed there is covered without
// editing this test.
TEST(ScanItemJsonTest, EveryValueRoundTrips) {
    using S = SharedAllocationReason;
    // The negative measurement survives here because dropping negative sizes is the work of the
    // ScanItem constructor, not of this type or its decoder.
    for (const auto& m : {ByteMeasurement::exact(1), ByteMeasurement::estimated(std::numeric_limits<std::int64_t>::max()),
                          ByteMeasurement::exact(-3), ByteMeasurement::unavailable()}) {
        EXPECT_EQ(fromJson<ByteMeasurement>(toJson(m)).value(), m);
    }
    for (const auto& r : {ReclaimableBytes::exact(0), ReclaimableBytes::upperBound(9),
                          ReclaimableBytes::shared(4, S::hardLinks(3)), ReclaimableBytes::shared(4, S::copyOnWriteUnknown()),
                          ReclaimableBytes::shared(4, S::other()), ReclaimableBytes::unavailable()}) {
        EXPECT_EQ(fromJson<ReclaimableBytes>(toJson(r)).value(), r);
    }
    // Every method is paired with every rationale, so a decoder that mixed up the two payload keys
    // or missed a combination would show.
    for (auto method : allCases<DeletionMethod>()) {
        for (auto rationale : allCases<DeletionRationale>()) {
            const auto d = DeletionDisposition::allowed(method, rationale);
            EXPECT_EQ(fromJson<DeletionDisposition>(toJson(d)).value(), d);
        }
    }
    for (auto rationale : allCases<NonDeletableRationale>()) {
        const auto d = DeletionDisposition::blocked(rationale);
        EXPECT_EQ(fromJson<DeletionDisposition>(toJson(d)).value(), d);
    }
    // Each stored value keeps its meaning as values are added: a record written before reads alike.
    EXPECT_EQ(fromRawValue<NonDeletableRationale>("other"), NonDeletableRationale::Other);
    EXPECT_EQ(fromRawValue<NonDeletableRationale>("noTrashOnDisk"), NonDeletableRationale::NoTrashOnDisk);
    for (auto risk : allCases<DeletionRisk>()) {
        EXPECT_EQ(fromJson<DeletionRisk>(toJson(risk)).value(), risk);
    }
    for (auto kind : allCases<ScanItemKind>()) {
        EXPECT_EQ(fromJson<ScanItemKind>(toJson(kind)).value(), kind);
    }
    for (auto feature : allCases<ScanFeature>()) {
        EXPECT_EQ(fromJson<ScanFeature>(toJson(feature)).value(), feature);
    }
    // These strings are part of the stored format, so renaming an enumerator in code must not
    // change them.
    EXPECT_EQ(rawValue(ScanFeature::ICloudCleanup), "iCloudCleanup");
    EXPECT_EQ(rawValue(ScanItemKind::ICloudPlaceholder), "iCloudPlaceholder");
    // Matching is case-sensitive, and an unrecognised string gives an empty optional, leaving the
    // caller to report it.
    EXPECT_EQ(fromRawValue<DeletionRisk>("Protected"), std::nullopt);
}

TEST(ScanItemJsonTest, ScanItemRoundTripsKeyForKey) {
    // The count of three has already turned the exact 100 into a shared amount, so the text below
    // shows the normalised form and not the arguments.
    const ScanItem full = makeItem(3u, ReclaimableBytes::exact(100));
    const auto text = encodeScanItem(full);
    ASSERT_TRUE(text.ok()) << text.error().describe();
    EXPECT_EQ(*text,
              R"({"allocatedBytes":{"exact":{"_0":4096}},)"
              R"("deletionDisposition":{"allowed":{"method":"moveToTrash","rationale":"userSelected"}},)"
              R"("fileIdentity":{"device":7,"inode":9},"hardLinkCount":3,"id":"1:x/a","kind":"file",)"
              R"("logicalBytes":{"exact":{"_0":10}},"path":"/a",)"
              R"("reclaimableBytes":{"shared":{"reason":{"hardLinks":{"expectedLinkCount":3}},"upperBound":100}},)"
              R"("risk":"safe","source":{"feature":"smartCleanup","stableID":"smart-cleanup"}})");
    EXPECT_EQ(decodeScanItem(*text).value(), full);

    // Has neither a file identity nor a link count. Its path holds a three-byte character, which
    // is valid UTF-8 and so can be encoded.
    const ScanItem bare({.id = ScanItemID("b"), .path = "/b/\xE4\xB8\xAD"});
    const json bareJson = toJson(bare).value();
    // An absent optional leaves its key out altogether instead of writing null.
    EXPECT_FALSE(bareJson.contains("fileIdentity"));
    EXPECT_FALSE(bareJson.contains("hardLinkCount"));
    EXPECT_EQ(fromJson<ScanItem>(bareJson).value(), bare);

    // Reading is more lenient than writing: null counts as absent, and an unknown key is ignored,
    // so a document with extra fields can still be read.
    json withNulls = bareJson;
    withNulls["fileIdentity"] = nullptr;
    withNulls["hardLinkCount"] = nullptr;
    withNulls["someFutureField"] = 1;
    const auto fromNulls = fromJson<ScanItem>(withNulls);
    ASSERT_TRUE(fromNulls.ok()) << fromNulls.error().describe();
    EXPECT_EQ(*fromNulls, bare);
}

// Stored data gets the same treatment as constructor arguments, so a document cannot bring in a
// state that the constructor would have refused.
TEST(ScanItemJsonTest, DecodingNormalisesStoredItems) {
    json stored = toJson(makeItem(std::nullopt, ReclaimableBytes::exact(1))).value();
    // The count of 5 contradicts the 2 in the reason below. The amount becomes unavailable while
    // the count stays 5, as in the disagreeing row of the constructor test.
    stored["hardLinkCount"] = 5;
    stored["reclaimableBytes"] = json::parse(R"({"shared":{"upperBound":512,"reason":{"hardLinks":{"expectedLinkCount":2}}}})");
    // The document still says allowed and safe from makeItem; the kind overrides both when it is
    // decoded.
    stored["kind"] = "symbolicLink";
    const auto decoded = fromJson<ScanItem>(stored);
    ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
    const ScanItem& item = *decoded;
    EXPECT_EQ(item.reclaimableBytes(), ReclaimableBytes::unavailable());
    EXPECT_EQ(item.hardLinkCount(), 5u);
    EXPECT_EQ(item.deletionDisposition(), DeletionDisposition::blocked(NonDeletableRationale::SymbolicLink));
    EXPECT_EQ(item.risk(), DeletionRisk::Protected);
}

TEST(ScanItemJsonTest, MalformedInputFailsWithAClearError) {
    // A document that decodes, so each case built from it fails for its own fault alone.
    const json good = toJson(makeItem(std::nullopt, ReclaimableBytes::exact(1))).value();
    struct Case {
        const char* name;
        json document;
        std::string message;
        // The keys from the root to the failing value, joined with dots. It is empty when the root
        // itself is at fault, which includes a missing key, since the error belongs to the object
        // that lacks it.
        std::string codingPath;
    };
    // Works on a copy, so one case's change does not leak into the next.
    const auto with = [&](const char* key, json value) {
        json copy = good;
        copy[key] = std::move(value);
        return copy;
    };
    json missingPath = good;
    missingPath.erase("path");
    // The count in "expected one" covers known case names only, so {"x":{}} fails like an empty
    // object. 9223372036854775808 is one above the largest Int64: it parses as JSON and is refused
    // only when read as a size.
    const std::vector<Case> cases = {
        {"two case keys", with("logicalBytes", json::parse(R"({"exact":{"_0":5},"estimated":{"_0":6}})")),
         "Invalid number of keys found, expected one.", "logicalBytes"},
        {"no case key", with("logicalBytes", json::object()), "Invalid number of keys found, expected one.",
         "logicalBytes"},
        {"nested no case key", with("reclaimableBytes", json::parse(R"({"shared":{"upperBound":1,"reason":{"x":{}}}})")),
         "Invalid number of keys found, expected one.", "reclaimableBytes.shared.reason"},
        {"wrong kind case", with("kind", "Directory"), "Cannot initialize ScanItemKind from invalid String value Directory",
         "kind"},
        {"unknown risk", with("risk", "fine"), "Cannot initialize DeletionRisk from invalid String value fine", "risk"},
        {"missing key", missingPath, "No value associated with key \"path\".", ""},
        {"path of wrong type", with("path", 3), "Expected to decode String but found a number instead.", "path"},
        {"negative link count", with("hardLinkCount", -1), "Parsed JSON number <-1> does not fit in UInt64.",
         "hardLinkCount"},
        {"size beyond Int64", with("logicalBytes", json::parse(R"({"exact":{"_0":9223372036854775808}})")),
         "Parsed JSON number <9223372036854775808> does not fit in Int64.", "logicalBytes.exact._0"},
        {"fractional size", with("logicalBytes", json::parse(R"({"exact":{"_0":1.5}})")),
         "Parsed JSON number <1.5> does not fit in Int64.", "logicalBytes.exact._0"},
        {"payload not an object", with("logicalBytes", json::parse(R"({"exact":5})")),
         "Expected to decode Dictionary<String, Any> but found a number instead.", "logicalBytes.exact"},
        {"bad nested method", with("deletionDisposition", json::parse(R"({"allowed":{"method":"shred","rationale":"other"}})")),
         "Cannot initialize DeletionMethod from invalid String value shred", "deletionDisposition.allowed.method"},
        {"not an object", json::array(), "Expected to decode Dictionary<String, Any> but found an array instead.", ""},
    };
    for (const auto& c : cases) {
        const auto result = fromJson<ScanItem>(c.document);
        // Being fatal, this ends the whole test and not just the row, because error() must not be
        // read from a success.
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().message, c.message) << c.name;
        EXPECT_EQ(result.error().path, c.codingPath) << c.name;
    }
    // Keys naming no case are ignored.
    EXPECT_EQ(fromJson<ByteMeasurement>(json::parse(R"({"exact":{"_0":5},"note":1})")).value(),
              ByteMeasurement::exact(5));
    // Text that is not JSON at all also ends in a failed result, so callers need no exception
    // handling for it.
    EXPECT_FALSE(decodeScanItem("{not json").ok());
}

}  // namespace
}  // namespace sorvi::scan
