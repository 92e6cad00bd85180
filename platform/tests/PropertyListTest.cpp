/*
 * Checks that property lists survive being written and read back, and that malformed, oversized or
 * too deeply nested input comes back as an error result. One sample dictionary feeds the
 * round-trip, size cap and file tests: it is serialized, then parsed from memory or from a
 * temporary file. The other tests feed hand-written bytes straight to the parser, including
 * strings and keys that hold a NUL. Results are tested with ok() before their value or error code
 * is read, since a failed ASSERT leaves the test at that point.
 */
#include "platform/PropertyList.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

// Holds one member of each scalar kind plus an array. The round-trip test compares against these
// exact literals, so a change here must be repeated there.
PropertyListValue sampleAgent() {
    PropertyListValue root = PropertyListValue::dictionary();
    root.addMember("Label", PropertyListValue::string("com.example.agent"));
    root.addMember("ProgramArguments", PropertyListValue::array({PropertyListValue::string("/usr/bin/true"),
                                                                 PropertyListValue::string("--flag")}));
    root.addMember("RunAtLoad", PropertyListValue::boolean(true));
    root.addMember("Count", PropertyListValue::integer(-7));
    // 0.5 is exact in binary floating point, so the round trip can be compared with plain equality
    // even after passing through XML text.
    root.addMember("Ratio", PropertyListValue::real(0.5));
    // The length 3 is needed because the first byte is NUL: built from the bare literal, the
    // string would be empty.
    root.addMember("Blob", PropertyListValue::data(std::string("\0\1\2", 3)));
    return root;
}

class PropertyListFormats : public ::testing::TestWithParam<PropertyListFormat> {};

TEST_P(PropertyListFormats, RoundTripsEveryScalarAndContainer) {
    const auto bytes = serializePropertyList(sampleAgent(), GetParam());
    ASSERT_TRUE(bytes.ok());
    // The parser is not told which format the bytes are in, so it has to recognise XML or binary
    // from the content.
    const auto parsed = parsePropertyList(*bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
    ASSERT_EQ(parsed->type(), PropertyListValue::Type::Dictionary);
    EXPECT_EQ(*parsed->member("Label")->stringValue(), "com.example.agent");
    const auto& arguments = parsed->member("ProgramArguments")->elements();
    // Must stop the test on a mismatch, because the next line indexes element 1.
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(*arguments[1].stringValue(), "--flag");
    EXPECT_EQ(parsed->member("RunAtLoad")->booleanValue(), true);
    EXPECT_EQ(parsed->member("Count")->integerValue(), -7);
    EXPECT_EQ(parsed->member("Ratio")->realValue(), 0.5);
    EXPECT_EQ(parsed->member("Blob")->dataBytes(), std::string("\0\1\2", 3));
    EXPECT_EQ(parsed->member("Missing"), nullptr);
    // A key lookup on anything but a dictionary finds nothing rather than misreading it.
    EXPECT_EQ(parsed->member("Label")->member("x"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(XmlAndBinary, PropertyListFormats,
                         ::testing::Values(PropertyListFormat::Xml, PropertyListFormat::Binary));

TEST(PropertyListTest, RefusesInputThatIsNotAPropertyList) {
    for (const std::string& bytes : {std::string(), std::string("hello"), std::string("bplist00\xff\xff", 10),
                                    std::string("<?xml version=\"1.0\"?><plist><dict><key>a</key>")}) {
        const auto parsed = parsePropertyList(bytes);
        EXPECT_FALSE(parsed.ok()) << bytes;
    }
}

TEST(PropertyListTest, AStringWithAnEmbeddedNulIsKeptWholeInsteadOfAborting) {
    // Found by the fuzz target: libplist's copying string accessor asserts on such a string.
    constexpr char kInput[] =
        "<?xml version=\"1.0\"?><plist version=dict><key>L\266\000el</key><string>a<a>ayrr"
        "<integer>1</integer><true/></<array></dict>";
    // sizeof counts the terminator added to the literal, so one is subtracted. Passing the array
    // alone would cut the input at its embedded NUL.
    const auto parsed = parsePropertyList(std::string(kInput, sizeof(kInput) - 1));
    ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
    // The broken markup leaves the shape of the result open, so the text is gathered from child
    // elements or, failing that, from a root string.
    std::string found;
    for (const auto& element : parsed->elements()) {
        if (element.stringValue()) found += *element.stringValue();
    }
    if (parsed->stringValue()) found = *parsed->stringValue();
    EXPECT_NE(found.find('\0'), std::string::npos) << static_cast<int>(parsed->type());
}

// Binary documents whose dictionary keys hold a NUL: libplist asserts on the first (a UTF-16
// key) and would cut the others short; each is refused as a whole instead.
TEST(PropertyListTest, ABinaryDictionaryKeyWithANulIsRefusedInsteadOfAborting) {
    // These documents contain zero bytes, so each is built with an explicit length that must match
    // its literal.
    const std::string utf16Key(
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x63\x00\xe9\x00\x00\x00\x62\x51\x78\x08\x0b\x12\x00\x00\x00"
        "\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x14",
        55);
    const std::string asciiKey(
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x53\x61\x00\x62\x51\x78\x08\x0b\x0f\x00\x00\x00\x00\x00\x00"
        "\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x11",
        52);
    const std::string nestedUtf16Key(
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x51\x6b\xd1\x03\x04\x62\x4e\x2d\x00\x00\x10\x01\x08\x0b\x0d"
        "\x10\x15\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x17",
        60);
    for (const std::string& bytes : {utf16Key, asciiKey, nestedUtf16Key}) {
        const auto parsed = parsePropertyList(bytes);
        // The size serves as a printable label: 55, 52 and 60 tell the three documents apart.
        ASSERT_FALSE(parsed.ok()) << bytes.size();
        EXPECT_EQ(parsed.error().code, EINVAL);
    }
    // Keys outside ASCII without a NUL still read, in both formats.
    PropertyListValue root = PropertyListValue::dictionary();
    root.addMember("标签", PropertyListValue::string("x"));
    for (const auto format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        const auto bytes = serializePropertyList(root, format);
        ASSERT_TRUE(bytes.ok());
        const auto parsed = parsePropertyList(*bytes);
        ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
        ASSERT_NE(parsed->member("标签"), nullptr);
    }
}

TEST(PropertyListTest, SizeAndDepthCapsRefuseBeforeAnyUse) {
    const auto bytes = serializePropertyList(sampleAgent(), PropertyListFormat::Xml);
    ASSERT_TRUE(bytes.ok());
    PropertyListLimits small;
    // One byte below the document's real size, the tightest cap that must still refuse it.
    small.maxBytes = bytes->size() - 1;
    const auto tooLarge = parsePropertyList(*bytes, small);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_EQ(tooLarge.error().code, EFBIG);

    PropertyListValue nested = PropertyListValue::string("leaf");
    // Each pass wraps the previous value in a one-element array, giving 20 arrays around the leaf,
    // well past the cap of 10 set below.
    for (int i = 0; i < 20; ++i) nested = PropertyListValue::array({nested});
    const auto deep = serializePropertyList(nested, PropertyListFormat::Binary);
    ASSERT_TRUE(deep.ok());
    PropertyListLimits shallow;
    shallow.maxDepth = 10;
    const auto refused = parsePropertyList(*deep, shallow);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ELOOP);
    // The same bytes parse under the default limits, which shows that the refusal came from
    // maxDepth and not from the document.
    EXPECT_TRUE(parsePropertyList(*deep).ok());
}

TEST(PropertyListTest, ReadsRegularFilesOnlyAndWithinTheCap) {
    const sorvi::testing::TempDir dir;
    const auto bytes = serializePropertyList(sampleAgent(), PropertyListFormat::Binary);
    ASSERT_TRUE(bytes.ok());
    dir.writeFile("agent.plist", *bytes);
    dir.makeSymlink(dir / "agent.plist", "link.plist");

    const auto read = readPropertyListFile(dir / "agent.plist");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read->member("Label")->stringValue(), "com.example.agent");

    // The link's target was just read successfully, so this refusal is about the link itself.
    EXPECT_FALSE(readPropertyListFile(dir / "link.plist").ok());
    EXPECT_FALSE(readPropertyListFile(dir / "missing.plist").ok());
    PropertyListLimits small;
    // The label's text alone takes 17 bytes, so the file is certain to exceed 16.
    small.maxBytes = 16;
    const auto tooLarge = readPropertyListFile(dir / "agent.plist", small);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_EQ(tooLarge.error().code, EFBIG);
    EXPECT_EQ(tooLarge.error().path, dir / "agent.plist");
}

}  // namespace
}  // namespace sorvi::platform
