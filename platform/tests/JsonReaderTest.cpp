/*
 * Checks how parsed JSON is turned into typed values and how a mismatch is reported. A body
 * function pulls members out of a reader as plain values, and the surrounding read call hands back
 * either the finished value or an error with operation, message and path to the fault. The first
 * test decodes a nested listing, the second covers enum cases, absent values and faults raised by
 * the caller, and the last covers the free member functions that work on a JSON value directly.
 */
#include "platform/JsonReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::platform::json {
namespace {

// A failed parse is recorded as a test failure but does not stop the test, so an empty value is
// returned in place of dereferencing a result that holds none.
Json parsed(std::string_view text) {
    auto doc = parseStrict(text);
    EXPECT_TRUE(doc.ok()) << text;
    return doc.ok() ? *doc : Json();
}

struct Item {
    std::string name;
    std::int64_t size = 0;
    std::optional<bool> hidden;
};

// Braced initialisers run from left to right, so the members are read in the order name, size,
// hidden, and an item with several faults reports the first of them in that order.
Item readItem(const Reader& r) { return {r.string("name"), r.int64("size"), r.optionalBool("hidden")}; }

struct Listing {
    std::vector<Item> items;
    std::optional<std::vector<double>> samples;
};

Result<Listing> readListing(const Json& doc) {
    // The body has no error handling of its own: a fault in any item or sample ends the read and
    // becomes the Result's error. Items are read before samples.
    return read<Listing>(doc, [](const Reader& r) { return Listing{r.list("items", readItem), r.optionalNumbers("samples")}; });
}

TEST(JsonReaderTest, DecodesNestedValuesAndNamesEachFaultWithItsPath) {
    auto good = readListing(parsed(R"({"items": [{"name": "a", "size": 5.0}, {"name": "b", "size": 2, "hidden": null}],
                                       "samples": [1, 2.5]})"));
    ASSERT_TRUE(good.ok()) << good.error().describe();
    ASSERT_EQ(good->items.size(), 2u);
    EXPECT_EQ(good->items[0].size, 5);  // a whole number written with a fraction, as the member readers take it
    // An explicit null counts as no value for an optional member, whereas a null size is a fault,
    // as a case below shows.
    EXPECT_EQ(good->items[1].hidden, std::nullopt);
    EXPECT_EQ(good->samples, (std::vector<double>{1, 2.5}));

    struct Case {
        const char* text;
        const char* message;
        const char* path;
    };
    // A missing key is reported at the object that lacks it (items[1]), a wrong value at the
    // member itself (items[0].name). The number 9223372036854775808 is one more than the largest
    // Int64. A fault in the outermost value has an empty path, since no root name is given.
    const Case cases[] = {
        {R"({"items": [{"name": "a", "size": 1}, {"size": 1}]})", R"(No value associated with key "name".)", "items[1]"},
        {R"({"items": [{"name": 3, "size": 1}]})", "Expected to decode String but found a number instead.",
         "items[0].name"},
        {R"({"items": [{"name": "a", "size": 1.5}]})", "Parsed JSON number <1.5> does not fit in Int64.",
         "items[0].size"},
        {R"({"items": [{"name": "a", "size": 9223372036854775808}]})",
         "Parsed JSON number <9223372036854775808> does not fit in Int64.", "items[0].size"},
        {R"({"items": [{"name": "a", "size": null}]})", "Expected to decode Int64 but found null instead.",
         "items[0].size"},
        {R"({"items": [{"name": "a", "size": 1, "hidden": "no"}]})", "Expected to decode Bool but found a string instead.",
         "items[0].hidden"},
        {R"({"items": {}})", "Expected to decode Array<Any> but found a dictionary instead.", "items"},
        {R"({"items": [7]})", "Expected to decode Dictionary<String, Any> but found a number instead.", "items[0]"},
        {R"({"items": [], "samples": ["x"]})", "Expected to decode Double but found a string instead.", "samples[0]"},
        {R"([])", "Expected to decode Dictionary<String, Any> but found an array instead.", ""},
    };
    for (const Case& c : cases) {
        auto result = readListing(parsed(c.text));
        ASSERT_FALSE(result.ok()) << c.text;
        // This is the operation name used when the caller passes none; the next test passes its
        // own.
        EXPECT_EQ(result.error().operation, "read JSON") << c.text;
        EXPECT_EQ(result.error().message, c.message) << c.text;
        EXPECT_EQ(result.error().path, c.path) << c.text;
    }
}

TEST(JsonReaderTest, CasesOptionalsAndCallerFaults) {
    const Json doc = parsed(R"({"size": {"exact": {"_0": 4}, "note": 1}, "both": {"exact": {}, "estimated": {}},
                                "nil": null, "tags": ["x", "y"]})");
    // The lambda takes the name read, so the function has to be called with its namespace. It
    // supplies the operation and a root name, which then starts the error paths.
    auto read = [&](auto body) { return json::read<std::string>(doc, body, "decode", "root"); };

    auto caseName = read([](const Reader& r) {
        // The index is the place in the list passed in, not in the JSON: exact is second, so 1.
        // The payload is a reader on that case's value, from which _0 gives 4.
        auto [index, payload] = r.child("size").enumCase({"estimated", "exact"});
        return std::to_string(index) + ":" + std::to_string(payload.int64("_0"));
    });
    EXPECT_EQ(caseName.valueOr(""), "1:4");  // keys naming no case are ignored

    // Two keys that both name a case are ambiguous, and the fault is placed at the object holding
    // them.
    auto twoCases = read([](const Reader& r) { return std::to_string(r.child("both").enumCase({"exact", "estimated"}).first); });
    ASSERT_FALSE(twoCases.ok());
    EXPECT_EQ(twoCases.error().message, "Invalid number of keys found, expected one.");
    EXPECT_EQ(twoCases.error().path, "root.both");
    EXPECT_EQ(twoCases.error().operation, "decode");

    auto optionals = read([](const Reader& r) {
        // Missing keys and explicit nulls are both tried, and each must come back as absent or
        // empty without ending the read.
        const bool absent = !r.optionalString("missing") && !r.optionalChild("nil") && r.member("nil") == nullptr &&
                            !r.optionalList("missing", [](const Reader& e) { return e.string(); }) &&
                            r.listOrEmpty("nil", [](const Reader& e) { return e.string(); }).empty();
        return std::string(absent ? "absent" : "present") + ":" + r.strings("tags").at(1);
    });
    EXPECT_EQ(optionals.valueOr(""), "absent:y");

    // The return type is spelled out because the body has no return statement and would otherwise
    // be deduced as void. The message is the caller's own; the path is extended with the member
    // named.
    auto refused = read([](const Reader& r) -> std::string { r.fail("tags", "unknown tag"); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "unknown tag");
    EXPECT_EQ(refused.error().path, "root.tags");
}

TEST(JsonReaderTest, MemberReadersTellMissingFromNullFromWrongType) {
    const Json doc = parsed(R"({"a": [1], "o": {}, "nil": null})");
    // Comparing addresses shows that the result points into the document and is not a copy.
    EXPECT_EQ(readMember(doc, "o").valueOr(nullptr), &doc.at("o"));
    EXPECT_FALSE(readMember(doc, "nil").ok());
    EXPECT_FALSE(readMember(doc, "absent").ok());
    // The fallback is &doc so that a failure can be told from success with a null pointer: an
    // error would yield &doc and fail the comparison.
    EXPECT_EQ(readOptionalMember(doc, "nil").valueOr(&doc), nullptr);
    EXPECT_EQ(readOptionalMember(doc, "absent").valueOr(&doc), nullptr);
    // Absence is accepted for a member of an object; asking an array for a named member is an
    // error even in the optional form.
    EXPECT_FALSE(readOptionalMember(Json::array(), "a").ok());
    EXPECT_EQ(readOptionalArray(doc, "a").valueOr(nullptr), &doc.at("a"));
    EXPECT_EQ(readOptionalArray(doc, "absent").valueOr(&doc), nullptr);
    // Optional covers a member that is not there, not one of the wrong type: o is an object, so
    // reading it as an array fails.
    EXPECT_FALSE(readOptionalArray(doc, "o").ok());
}

}  // namespace
}  // namespace sorvi::platform::json
