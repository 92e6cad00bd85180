/*
 * Exercises the JSON layer from text to value and back to text. Raw documents go through the
 * strict or the lenient parser, and the resulting values then pass to the writers, the typed
 * readers or the forgiving lookups. Failures come back as results carrying an error, so the tests
 * check the error's message, path or operation as well as the refusal. The tests share no state
 * and may run in any order.
 */
#include "platform/Json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace sorvi::platform::json {
namespace {

TEST(JsonTest, ParsesValidDocumentsExactly) {
    // The doubled backslashes reach the parser as JSON escapes, while `\xe4\xb8\xad` reaches it as
    // raw UTF-8 bytes, so both ways of writing non-ASCII text are covered. Whitespace before and
    // after the document must be accepted too.
    auto parsed = parseStrict(
        " {\"big\": 18446744073709551615, \"min\": -9223372036854775808, \"f\": 0.5e1,"
        " \"s\": \"a\\u00e9\\ud83d\\ude00\\/\\n\\u0000\", \"raw\": \"\xe4\xb8\xad\", \"l\": [true, false, null, {}, []]}\r\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
    const Json& doc = *parsed;
    EXPECT_TRUE(doc["big"].is_number_unsigned());
    // 2^64-1 shows that the number did not pass through a double, which would have rounded it to
    // 2^64.
    EXPECT_EQ(doc["big"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(doc["min"].is_number_integer());
    EXPECT_EQ(doc["min"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(doc["f"].is_number_float());
    EXPECT_EQ(doc["f"].get<double>(), 5.0);
    // The explicit length keeps the final NUL, where a plain literal would end early. The ten
    // bytes are `a` (1), U+00E9 (2), the surrogate pair joined into one code point (4), then the
    // slash, the newline and the NUL.
    EXPECT_EQ(doc["s"].get<std::string>(), std::string("a\xc3\xa9\xf0\x9f\x98\x80/\n\0", 10));
    EXPECT_EQ(doc["raw"].get<std::string>(), "\xe4\xb8\xad");
    EXPECT_EQ(doc["l"].size(), 5u);
}

TEST(JsonTest, RefusesNonStrictInputWithPosition) {
    struct Case {
        std::string text;
        std::string where;    // expected "line L, column C"
        std::string because;  // a fragment of the message
    };
    // Columns count from 1. A duplicate is reported at the opening quote of the second name: in
    // `{"a":1,"a":2}` that is column 8. Range errors point at the number's first character and
    // escape errors at the backslash, while a malformed number points at the character where it
    // goes wrong, as in `[01]` at column 3.
    const Case cases[] = {
        {"{\"a\":1,\"a\":2}", "line 1, column 8", "duplicate object member \"a\""},
        {"{\"x\":{\"a\":1,\n  \"a\":2}}", "line 2, column 3", "duplicate"},
        {"18446744073709551616", "line 1, column 1", "64-bit range"},   // 2^64
        {"-9223372036854775809", "line 1, column 1", "64-bit range"},   // -2^63-1
        {"[1e400]", "line 1, column 2", "range of a double"},
        {"NaN", "line 1, column 1", "unexpected character 'N'"},
        {"[Infinity]", "line 1, column 2", "unexpected character 'I'"},
        {"[-Infinity]", "line 1, column 3", "needs digits"},
        {"\"a\xff\"", "line 1, column 3", "invalid UTF-8"},
        {"\"\xc0\xaf\"", "line 1, column 2", "invalid UTF-8"},
        {"\"\xed\xa0\x80\"", "line 1, column 2", "invalid UTF-8"},  // encoded surrogate
        {"\"\\ud800\"", "line 1, column 2", "lone high surrogate"},
        {"\"\\ud800\\u0041\"", "line 1, column 2", "lone high surrogate"},
        {"\"\\udc00\"", "line 1, column 2", "lone low surrogate"},
        {"\"\\x\"", "line 1, column 2", "invalid escape"},
        {"\"tab\there\"", "line 1, column 5", "control character"},
        {"\"open", "line 1, column 6", "unterminated"},
        {"{} x", "line 1, column 4", "after the JSON value"},
        {"1 2", "line 1, column 3", "after the JSON value"},
        {"[1,]", "line 1, column 4", "unexpected character ']'"},
        {"{\"a\":1,}", "line 1, column 8", "member name"},
        {"[01]", "line 1, column 3", "leading zeros"},
        {"[1.]", "line 1, column 4", "fraction"},
        {"// c\n1", "line 1, column 1", "unexpected character '/'"},
        {"\xef\xbb\xbf{}", "line 1, column 1", "unexpected byte 0xEF"},  // byte-order mark
        {"", "line 1, column 1", "end of input"},
        {"[\n\n  tru]", "line 3, column 3", "unexpected character 't'"},
    };
    for (const Case& c : cases) {
        auto parsed = parseStrict(c.text);
        ASSERT_FALSE(parsed.ok()) << "accepted: " << c.text;
        const std::string message = parsed.error().message;
        // `rfind` with position 0 can match only at the start, so this is a prefix test. The added
        // ": " stops an expected "column 1" from matching "column 10".
        EXPECT_EQ(message.rfind(c.where + ": ", 0), 0u) << c.text << " -> " << message;
        EXPECT_NE(message.find(c.because), std::string::npos) << c.text << " -> " << message;
        EXPECT_EQ(parsed.error().operation, "parse JSON");
    }
}

TEST(JsonTest, LenientParsingTakesTheLastMemberAndWideIntegersAsDoubles) {
    // Duplicates occur at the top level and inside a nested object, so the last-one-wins rule is
    // checked at both depths. The two integers lie just outside what 64 bits can hold, one on each
    // side of zero.
    const auto parsed = parseLenient(R"({"a":1,"b":{"c":true,"c":false},"a":2,"n":-99999999999999999999,"m":18446744073709551616})");
    ASSERT_TRUE(parsed) << parsed.error().describe();
    EXPECT_EQ((*parsed)["a"], 2);
    EXPECT_EQ((*parsed)["b"]["c"], false);
    EXPECT_TRUE((*parsed)["n"].is_number_float());
    // Doubles near 1e20 lie 16384 apart, so the twenty nines round to exactly -1e20. The 2^64
    // below is a power of two and loses nothing.
    EXPECT_DOUBLE_EQ((*parsed)["n"].get<double>(), -1e20);
    EXPECT_DOUBLE_EQ((*parsed)["m"].get<double>(), 18446744073709551616.0);
    EXPECT_TRUE((*parsed)["a"].is_number_unsigned()) << "integers that fit stay exact";
    // Everything else stays refused, and the strict reader is unchanged.
    for (const char* text : {"{\"a\":1,}", "{\"a\":NaN}", "{\"a\":1e999}", "{\"a\":01}", "not json"}) {
        EXPECT_FALSE(parseLenient(text)) << text;
    }
    // The same kinds of input that were just accepted must still fail here, so leniency must not
    // leak into the strict reader.
    EXPECT_FALSE(parseStrict(R"({"a":1,"a":2})"));
    EXPECT_FALSE(parseStrict("18446744073709551616"));
}

TEST(JsonTest, EnforcesDepthLimit) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The limit is inclusive: four nested arrays pass with a limit of 4, and the fifth opening
    // bracket, at column 5, is the one refused.
    EXPECT_TRUE(parseStrict(nested(4), ParseLimits{4}).ok());
    auto tooDeep = parseStrict(nested(5), ParseLimits{4});
    ASSERT_FALSE(tooDeep.ok());
    EXPECT_NE(tooDeep.error().message.find("line 1, column 5: nesting deeper than 4"), std::string::npos)
        << tooDeep.error().message;
    // The default limit stops a hostile document long before the stack runs out.
    EXPECT_FALSE(parseStrict(nested(100000)).ok());
    EXPECT_FALSE(parseStrict(std::string(100000, '{')).ok());
}

TEST(JsonTest, CanonicalAndPrettyFormsAreExactBytes) {
    // Members are listed out of order on purpose, to show that the output order does not follow
    // insertion. The control string is given its length of 8: two letters, four control
    // characters, a quote and a backslash.
    Json value = {
        {"zeta", 1},
        {"alpha", {{"path", "/Users/a/Library"}, {"name", "\xe4\xb8\xad\xc3\xa9"}}},
        {"ctrl", std::string("a\nb\t\x01\x1f\"\\", 8)},
        {"list", {1.5, -2, nullptr, false, std::numeric_limits<std::uint64_t>::max()}},
        {"Upper", ""},
    };
    auto canonical = writeCanonical(value);
    ASSERT_TRUE(canonical.ok()) << canonical.error().describe();
    EXPECT_EQ(*canonical,
              "{\"Upper\":\"\",\"alpha\":{\"name\":\"\xe4\xb8\xad\xc3\xa9\",\"path\":\"/Users/a/Library\"},"
              "\"ctrl\":\"a\\nb\\t\\u0001\\u001f\\\"\\\\\","
              "\"list\":[1.5,-2,null,false,18446744073709551615],\"zeta\":1}");

    auto pretty = writePretty(Json{{"b", Json::array({1})}, {"a", Json::object()}});
    ASSERT_TRUE(pretty.ok());
    // Unlike the canonical form, this one ends with a newline and indents by two spaces. An empty
    // object stays on one line as `{}`.
    EXPECT_EQ(*pretty, "{\n  \"a\": {},\n  \"b\": [\n    1\n  ]\n}\n");

    // What the writer produces, the strict parser reads back to the same value.
    auto reread = parseStrict(*canonical);
    ASSERT_TRUE(reread.ok()) << reread.error().describe();
    EXPECT_EQ(*reread, value);
}

TEST(JsonTest, WriterRefusesUnrepresentableValues) {
    // Each location is a slash-separated path from the root, with array elements counted from 0,
    // so the infinity after 1.0 is `/list/1`. A fault in the root itself gives an empty path, and
    // a faulty member name appears in the path with its bytes unchanged.
    const std::pair<Json, std::string> cases[] = {
        {Json{{"n", std::nan("")}}, "/n"},
        {Json{{"list", {1.0, std::numeric_limits<double>::infinity()}}}, "/list/1"},
        {Json{{"name", "bad\xff"}}, "/name"},
        {Json{{"bad\xc3", 1}}, "/bad\xc3"},
        {Json::binary({1, 2}), ""},
        // Valid siblings before the fault do not leave their steps in the location.
        {Json{{"a", {1, {{"ok", "x"}}}}, {"b", {{"c", {true, "x\xff"}}}}}, "/b/c/1"},
    };
    for (const auto& [value, where] : cases) {
        auto canonical = writeCanonical(value);
        ASSERT_FALSE(canonical.ok()) << where;
        EXPECT_EQ(canonical.error().path, where);
        // Both writers must refuse the same values, whatever the layout.
        EXPECT_FALSE(writePretty(value).ok()) << where;
    }
}

TEST(JsonTest, TypedReadersCheckTypeAndRange) {
    auto doc = parseStrict(R"({"i": -5, "u": 18446744073709551615, "d": 2.5, "n": 3, "s": "x", "b": true,
                               "nil": null, "o": {}, "a": []})");
    ASSERT_TRUE(doc.ok());

    // The fallback given to `valueOr` differs from the expected value, so a failed read cannot
    // pass for a correct one.
    EXPECT_EQ(readInt64(*doc, "i").valueOr(0), -5);
    EXPECT_FALSE(readInt64(*doc, "u").ok());  // above INT64_MAX
    EXPECT_FALSE(readInt64(*doc, "d").ok());
    EXPECT_EQ(readUInt64(*doc, "u").valueOr(0), std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(readUInt64(*doc, "i").ok());  // negative
    EXPECT_EQ(readDouble(*doc, "d").valueOr(0), 2.5);
    // An integer is accepted where a double is asked for; the reverse holds only for whole
    // numbers, so 2.5 is refused above.
    EXPECT_EQ(readDouble(*doc, "n").valueOr(0), 3.0);
    EXPECT_FALSE(readDouble(*doc, "s").ok());
    EXPECT_EQ(readString(*doc, "s").valueOr(""), "x");
    EXPECT_FALSE(readString(*doc, "b").ok());
    EXPECT_TRUE(readBool(*doc, "b").valueOr(false));
    EXPECT_FALSE(readBool(*doc, "i").ok());
    EXPECT_TRUE(readObject(*doc, "o").ok());
    EXPECT_FALSE(readObject(*doc, "a").ok());
    EXPECT_TRUE(readArray(*doc, "a").ok());

    auto missing = readInt64(*doc, "absent");
    ASSERT_FALSE(missing.ok());
    // A reader's error names the bare key, without the leading slash that the writers' paths have.
    EXPECT_EQ(missing.error().path, "absent");
    EXPECT_NE(missing.error().message.find("missing"), std::string::npos);
    EXPECT_FALSE(readString(Json::array(), "s").ok());

    // Absent and null both succeed with an empty optional. The non-empty fallback matters: an
    // error would yield 1 here and fail the comparison, so the two outcomes stay distinct.
    EXPECT_EQ(readOptionalInt64(*doc, "absent").valueOr(std::optional<std::int64_t>(1)), std::nullopt);
    EXPECT_EQ(readOptionalString(*doc, "nil").valueOr(std::optional<std::string>("x")), std::nullopt);
    EXPECT_EQ(readOptionalBool(*doc, "b").valueOr(std::nullopt), std::optional<bool>(true));
    EXPECT_EQ(readOptionalUInt64(*doc, "n").valueOr(std::nullopt), std::optional<std::uint64_t>(3));
    EXPECT_EQ(readOptionalDouble(*doc, "d").valueOr(std::nullopt), std::optional<double>(2.5));
    // Optional covers only absence, so a wrong type is still an error and not an empty value.
    EXPECT_FALSE(readOptionalInt64(*doc, "s").ok());  // present but of the wrong type
}

TEST(JsonTest, IntegerReadersTakeWholeNumbersWrittenAsFractions) {
    // An empty optional means that the reader must refuse the number, so one row can expect
    // different answers from the two readers, as -3.0 does.
    struct Case {
        const char* text;
        std::optional<std::int64_t> signedValue;
        std::optional<std::uint64_t> unsignedValue;
    };
    // Above 2^53 a double can no longer hold every integer: 18014398509481985 would be stored as
    // 2^54, so a stored 2^54 does not prove what the text said and is refused. 2^53 itself is
    // still taken.
    const Case cases[] = {
        {"5.0", 5, 5u},
        {"5e0", 5, 5u},
        {"-3.0", -3, std::nullopt},
        {"0.0", 0, 0u},
        {"9007199254740992.0", 9007199254740992, 9007199254740992u},  // 2^53: still exact
        {"5.5", std::nullopt, std::nullopt},
        {"1e300", std::nullopt, std::nullopt},
        {"18014398509481984.0", std::nullopt, std::nullopt},  // 2^54: may have been rounded
    };
    for (const Case& c : cases) {
        auto doc = parseStrict(std::string(R"({"n": )") + c.text + "}");
        ASSERT_TRUE(doc.ok()) << c.text;
        auto asSigned = readInt64(*doc, "n");
        auto asUnsigned = readUInt64(*doc, "n");
        EXPECT_EQ(asSigned.ok() ? std::optional<std::int64_t>(*asSigned) : std::nullopt, c.signedValue) << c.text;
        EXPECT_EQ(asUnsigned.ok() ? std::optional<std::uint64_t>(*asUnsigned) : std::nullopt, c.unsignedValue) << c.text;
    }
}

TEST(JsonTest, LenientLookupsTreatOtherTypesAsAbsent) {
    const Json document = parseStrict(R"({"s":"text","n":1,"z":null,"o":{"s":"inner"}})").value();
    EXPECT_EQ(findString(document, "s"), "text");
    for (const char* notText : {"n", "z", "o", "missing"}) EXPECT_EQ(findString(document, notText), std::nullopt) << notText;
    // `findMember` tells a null member from a missing one, a difference that `findString` drops.
    ASSERT_NE(findMember(document, "z"), nullptr) << "null is a member that is there";
    EXPECT_TRUE(findMember(document, "z")->is_null());
    EXPECT_EQ(findMember(document, "missing"), nullptr);
    // Getting "inner" and not "text" shows that the lookup stays within the object it is given.
    EXPECT_EQ(findString(*findMember(document, "o"), "s"), "inner");
    // Not an object: nothing to find, and no throw.
    EXPECT_EQ(findMember(Json::array({1}), "s"), nullptr);
    EXPECT_EQ(findString(Json("s"), "s"), std::nullopt);
}

TEST(JsonTest, SetOptionalOmitsEmptyValues) {
    Json object = Json::object();
    setOptional(object, "a", std::optional<int>(3));
    setOptional(object, "b", std::optional<std::string>());
    EXPECT_EQ(writeCanonical(object).valueOr(""), "{\"a\":3}");
    // An empty optional also removes a member set earlier, so the call leaves no stale value
    // behind when an object is reused.
    setOptional(object, "a", std::optional<int>());
    EXPECT_EQ(writeCanonical(object).valueOr(""), "{}");
}

}  // namespace
}  // namespace sorvi::platform::json
