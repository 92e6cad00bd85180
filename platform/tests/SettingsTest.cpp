/*
 * Pins how settings are typed, stored, refused and shared between stores and processes. The file
 * tests mostly write through one FileSettingsStore and read through another on the same path, so
 * the file and not the writer's memory has to carry the result. A parameterised suite holds
 * FileSettingsStore and FakeSettingsStore to the same expectations, which lets other tests rely on
 * the fake. The rest is about the file itself: its exact text, its permissions, and what a store
 * does when the file is broken, newer, a link or changed by someone else.
 */
#include "platform/Json.h"
#include "platform/Settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using Dictionary = SettingValue::Dictionary;
using Bytes = SettingValue::Bytes;
using Date = SettingValue::Date;

// Builds one value for each type plus the edges where a text format tends to lose something: the
// int64 limits, the smallest denormal, empty text and bytes, byte runs that need different base64
// padding, and a key outside ASCII.
Dictionary everyType() {
    Bytes allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<std::uint8_t>(i));
    // The last digits are not zero, so a store that rounds to micro- or milliseconds fails the
    // comparison.
    const Date preciseDate{std::chrono::nanoseconds(1797188462123456789)};
    return Dictionary{
        {"bool", true},
        {"int.max", std::numeric_limits<std::int64_t>::max()},
        {"int.min", std::numeric_limits<std::int64_t>::min()},
        {"int.two", 2},
        {"double.two", 2.0},
        {"double.tenth", 0.1},
        {"double.negativeZero", -0.0},
        {"double.tiny", std::numeric_limits<double>::denorm_min()},
        {"double.huge", 1e300},
        {"text", "\xe4\xb8\xad\xe6\x96\x87 / \"quoted\"\n"},
        {"text.empty", ""},
        {"bytes.all", allBytes},
        {"bytes.empty", Bytes{}},
        {"bytes.one", Bytes{0xFF}},
        {"bytes.two", Bytes{0x00, 0xFE}},
        {"date", preciseDate},
        {"date.beforeEpoch", Date{std::chrono::seconds(-86400)}},
        {"array", SettingValue::Array{1, "a", false, SettingValue::Array{}, Dictionary{}}},
        {"dictionary", Dictionary{{"nested", Dictionary{{"deep", Bytes{1, 2, 3}}}}, {"list", SettingValue::Array{2.5}}}},
        {"\xc3\xa9t\xc3\xa9", "key with non-ASCII"},
    };
}

TEST(SettingsTest, FileStoreRoundTripsEveryTypeExactlyAcrossInstances) {
    sorvi::testing::TempDir dir;
    const std::string path = dir / "config/Sorvi/settings.json";
    const Dictionary expected = everyType();
    {
        FileSettingsStore writer(path);
        // One setValue for each key means that every write after the first must read the existing
        // file and keep what is in it.
        for (const auto& [key, value] : expected) ASSERT_TRUE(writer.setValue(key, value).ok()) << key;
    }
    FileSettingsStore reader(path);
    const Dictionary stored = reader.values();
    ASSERT_EQ(stored.size(), expected.size());
    for (const auto& [key, value] : expected) {
        const auto found = stored.find(key);
        ASSERT_NE(found, stored.end()) << key;
        // int.two and double.two hold the same number, so the type is checked apart from the
        // value: 2.0 must not come back as an integer.
        EXPECT_EQ(found->second.type(), value.type()) << key;
        EXPECT_TRUE(found->second == value) << key;
    }
    // Comparing doubles with == treats -0.0 and 0.0 as equal, so the sign needs a check of its
    // own.
    EXPECT_TRUE(std::signbit(*stored.at("double.negativeZero").get<double>()));
    EXPECT_EQ(reader.keys().front(), "array");  // byte order
    EXPECT_EQ(reader.load().ok(), true);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions. Both the file and the
    // directory, which the store had to create, are open to their owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((dir / "config/Sorvi").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The exact listing also shows that the twenty writes left no temporary file behind; the lock
    // file stays.
    EXPECT_EQ(sorvi::testing::sortedNames(dir / "config/Sorvi"), (std::vector<std::string>{"settings.json", "settings.json.lock"}));
}

TEST(SettingsTest, FileFormatIsStableTypedJson) {
    sorvi::testing::TempDir dir;
    FileSettingsStore store(dir / "settings.json");
    ASSERT_TRUE(store.update([](Dictionary& values) {
        values["b"] = Bytes{'h', 'i', '!', '?'};
        values["a"] = SettingValue::Array{1, 1.5};
        values["d"] = Date{std::chrono::milliseconds(1500)};
        values["t"] = Dictionary{{"on", true}, {"s", "x/y"}};
    }).ok());
    // Pins the format byte by byte, because files already on disk depend on it. Each value is an
    // object whose single key names its type, which keeps int 1 and double 1.5 apart. Keys come
    // out sorted although b was assigned before a. The date of 1500 ms is written as 1500000000
    // nanoseconds, and the four bytes of "hi!?" make one full base64 group and one leftover byte,
    // hence the two padding signs.
    EXPECT_EQ(sorvi::testing::readFileText(dir / "settings.json"),
              "{\n"
              "  \"format\": \"sorvi-settings\",\n"
              "  \"values\": {\n"
              "    \"a\": {\n      \"array\": [\n        {\n          \"int\": 1\n        },\n"
              "        {\n          \"double\": 1.5\n        }\n      ]\n    },\n"
              "    \"b\": {\n      \"bytes\": \"aGkhPw==\"\n    },\n"
              "    \"d\": {\n      \"date\": 1500000000\n    },\n"
              "    \"t\": {\n      \"dictionary\": {\n        \"on\": {\n          \"bool\": true\n        },\n"
              "        \"s\": {\n          \"string\": \"x/y\"\n        }\n      }\n    }\n"
              "  },\n"
              "  \"version\": 1\n"
              "}\n");
}

TEST(SettingsTest, DecoderRefusesMalformedTypedValues) {
    // A typed value must have exactly one key, a known type name, with a payload of that type.
    // Near misses are the point here: 9223372036854775808 is one above the int64 maximum, and in
    // "aGl=" the last letter carries a bit that belongs to no byte, where "aGk=" is the proper
    // spelling of the same two bytes.
    const char* bad[] = {
        R"({})",
        R"({"int": 1, "bool": true})",
        R"({"int": 1.5})",
        R"({"int": 9223372036854775808})",
        R"({"bool": 1})",
        R"({"string": 3})",
        R"({"bytes": "aGk"})",       // missing padding
        R"({"bytes": "aGk=="})",
        R"({"bytes": "aGl="})",      // unused bits set
        R"({"bytes": "a Gk="})",
        R"({"date": "2026-12-13"})",
        R"({"array": {}})",
        R"({"array": [1]})",         // elements must be typed too
        R"({"dictionary": []})",
        R"({"float": 1.0})",
        R"([])",
    };
    for (const char* text : bad) {
        // Every text is valid JSON, so the parser has to accept it; otherwise the refusal would
        // not come from decodeSettingValue.
        auto parsed = json::parseStrict(text);
        ASSERT_TRUE(parsed.ok()) << text;
        EXPECT_FALSE(decodeSettingValue(*parsed).ok()) << text;
    }
}

// The behaviour both stores share: one parameterised suite.
class SettingsStoreContract : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the store: true gives the file store in a directory of its own, false
    // the fake. The tests see only the SettingsStore interface.
    void SetUp() override {
        if (GetParam()) {
            m_store = std::make_unique<FileSettingsStore>(m_dir / "settings.json");
        } else {
            m_store = std::make_unique<testing::FakeSettingsStore>();
        }
    }
    // Declared before m_store so that it is destroyed after it: the directory outlives the store
    // whose file lies in it.
    sorvi::testing::TempDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

TEST_P(SettingsStoreContract, TypedReadsConvertNumbersButNeverTexts) {
    SettingsStore& store = *m_store;
    // The callback replaces the whole dictionary, so a single update stores all the samples.
    ASSERT_TRUE(store.update([](Dictionary& values) {
        values = Dictionary{{"true", true}, {"zero", 0}, {"seven", 7}, {"neg", -2.9}, {"big", 1e300},
                            {"digit", "1"}, {"texts", SettingValue::Array{"a", "b"}},
                            {"mixed", SettingValue::Array{"a", 1}}, {"blob", Bytes{1}}};
    }).ok());

    EXPECT_EQ(store.boolValue("true"), true);
    EXPECT_EQ(store.int64Value("true"), 1);
    EXPECT_EQ(store.boolValue("zero"), false);
    EXPECT_EQ(store.boolValue("seven"), true);
    EXPECT_EQ(store.doubleValue("seven"), 7.0);
    // -2.9 is cut toward zero; rounding or flooring would give -3.
    EXPECT_EQ(store.int64Value("neg"), -2);  // integer part
    // 1e300 is far outside int64, and the read gives nothing rather than a clamped number.
    EXPECT_EQ(store.int64Value("big"), std::nullopt);
    EXPECT_EQ(store.boolValue("digit"), std::nullopt);
    EXPECT_EQ(store.int64Value("digit"), std::nullopt);
    EXPECT_EQ(store.stringValue("seven"), std::nullopt);
    EXPECT_EQ(store.stringValue("digit"), "1");
    EXPECT_EQ(store.stringArrayValue("texts"), (std::vector<std::string>{"a", "b"}));
    // A single element that is not text makes the whole list unreadable as texts, instead of being
    // dropped; arrayValue still returns both elements.
    EXPECT_EQ(store.stringArrayValue("mixed"), std::nullopt);
    EXPECT_EQ(store.arrayValue("mixed")->size(), 2u);
    EXPECT_EQ(store.bytesValue("blob"), Bytes{1});
    EXPECT_EQ(store.stringValue("blob"), std::nullopt);
    EXPECT_EQ(store.boolValue("missing"), std::nullopt);
    EXPECT_EQ(store.value("missing"), std::nullopt);
}

TEST_P(SettingsStoreContract, RefusesInvalidKeysAndValuesWithoutStoring) {
    SettingsStore& store = *m_store;
    ASSERT_TRUE(store.setValue("kept", 1).ok());
    // Covers an empty key, text that is not UTF-8, and numbers JSON cannot express. 0xFF never
    // occurs in UTF-8, and 0xC3 opens a two-byte sequence that is cut off here. The array and
    // dictionary cases show that the check goes down into nested values and keys.
    const std::pair<std::string, SettingValue> refused[] = {
        {"", 1},
        {"bad\xff", 1},
        {"nan", std::nan("")},
        {"inf", SettingValue::Array{std::numeric_limits<double>::infinity()}},
        {"text", "bad\xc3"},
        {"dictionary", Dictionary{{"bad\xff", 1}}},
    };
    for (const auto& [key, value] : refused) {
        const Status status = store.setValue(key, value);
        ASSERT_FALSE(status.ok()) << key;
        EXPECT_EQ(status.error().code, EINVAL) << key;
    }
    // The same check applies to what an update callback leaves in the dictionary. The key list
    // below then shows that neither x nor a refused key was stored.
    EXPECT_FALSE(store.update([](Dictionary& values) { values["x"] = std::nan(""); }).ok());
    EXPECT_EQ(store.keys(), std::vector<std::string>{"kept"});

    ASSERT_TRUE(store.remove("kept").ok());
    // Removing an absent key counts as success, so callers need not look first.
    ASSERT_TRUE(store.remove("never stored").ok());
    EXPECT_TRUE(store.keys().empty());
}

TEST_P(SettingsStoreContract, SettingKeyReadsDefaultsAndWritesTypedValues) {
    SettingsStore& store = *m_store;
    // A SettingKey ties a name to a type and a default. Its read has no error result: it gives the
    // default when the key is absent or holds another type.
    const SettingKey<bool> alerts{"lowSpaceAlertsEnabled", false};
    const SettingKey<std::string> language{"appLanguage", "system"};
    const SettingKey<std::vector<std::string>> installed{"plugins.installed", {}};
    const SettingKey<Date> lastCheck{"lastCheck", Date{}};

    EXPECT_FALSE(alerts.read(store));
    EXPECT_EQ(language.read(store), "system");
    ASSERT_TRUE(alerts.write(store, true).ok());
    ASSERT_TRUE(installed.write(store, {"SmartClean", "Optimize"}).ok());
    ASSERT_TRUE(store.setValue("appLanguage", 5).ok());  // wrong type stored: the default wins
    // Compared for equality after the round trip, so the store must keep the clock's full
    // precision.
    const Date now = std::chrono::system_clock::now();
    ASSERT_TRUE(lastCheck.write(store, now).ok());

    EXPECT_TRUE(alerts.read(store));
    EXPECT_EQ(language.read(store), "system");
    EXPECT_EQ(installed.read(store), (std::vector<std::string>{"SmartClean", "Optimize"}));
    EXPECT_EQ(lastCheck.read(store), now);
    // Resetting removes the key rather than writing the default into the store.
    ASSERT_TRUE(alerts.reset(store).ok());
    EXPECT_EQ(store.value("lowSpaceAlertsEnabled"), std::nullopt);
}

// The lambda turns the bool into a readable suffix, so a failing case is listed under File or
// Fake.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreContract, ::testing::Values(true, false),
                         [](const auto& paramInfo) { return paramInfo.param ? "File" : "Fake"; });

TEST(SettingsTest, CorruptFileIsSetAsideNotOverwritten) {
    // Four kinds of damage: JSON cut off midway, a duplicate key, a foreign format name, and an
    // int whose payload is text. The last is valid JSON in the right envelope and fails only when
    // its value is decoded.
    const std::pair<std::string, std::string> broken[] = {
        {"truncated", "{\"format\": \"sorvi-settings\", \"val"},
        {"duplicate", R"({"format":"sorvi-settings","version":1,"values":{},"values":{}})"},
        {"foreign", R"({"format":"something-else","version":1,"values":{}})"},
        {"badValue", R"({"format":"sorvi-settings","version":1,"values":{"k":{"int":"7"}}})"},
    };
    for (const auto& [name, content] : broken) {
        sorvi::testing::TempDir caseDir;
        const std::string casePath = caseDir / "settings.json";
        caseDir.writeFile("settings.json", content);
        FileSettingsStore store(casePath);

        // Reading reports nothing and changes nothing.
        EXPECT_EQ(store.value("k"), std::nullopt) << name;
        // value() cannot tell a broken file from a missing key, so load() is the call that reports
        // the failure.
        EXPECT_FALSE(store.load().ok()) << name;
        EXPECT_EQ(sorvi::testing::readFileText(casePath), content) << name;

        // The first write is what moves the broken file aside and starts a new one; reads alone
        // left it in place.
        ASSERT_TRUE(store.setValue("fresh", true).ok()) << name;
        EXPECT_EQ(FileSettingsStore(casePath).keys(), std::vector<std::string>{"fresh"}) << name;
        const std::vector<std::string> entries = sorvi::testing::sortedNames(caseDir.path());
        ASSERT_EQ(entries.size(), 3u) << name;  // settings.json, its lock, the set-aside copy
        // Sorted names put "settings.json.corrupt-" between "settings.json" and
        // "settings.json.lock", which is why the copy is at index 1. Only the prefix is fixed.
        EXPECT_EQ(entries[1].rfind("settings.json.corrupt-", 0), 0u) << entries[1];
        EXPECT_EQ(sorvi::testing::readFileText(caseDir / entries[1]), content) << name;
    }
}

TEST(SettingsTest, UnreadableOrNewerFileIsLeftAloneAndChangesFail) {
    sorvi::testing::TempDir dir;
    const std::string newer = R"({"format":"sorvi-settings","version":2,"values":{}})";
    dir.writeFile("newer.json", newer);
    // Version 2 is above the version 1 that the store writes. Such a file is not treated as
    // corrupt: setting it aside would take the settings away from the newer program, so the write
    // fails and the file stays as it was.
    const Status newerStatus = FileSettingsStore(dir / "newer.json").setValue("k", 1);
    ASSERT_FALSE(newerStatus.ok());
    EXPECT_EQ(newerStatus.error().code, ENOTSUP);
    EXPECT_EQ(sorvi::testing::readFileText(dir / "newer.json"), newer);

    // A link at the settings path is neither followed nor replaced.
    dir.writeFile("elsewhere.json", "{}");
    dir.makeSymlink(dir / "elsewhere.json", "linked.json");
    const Status linkStatus = FileSettingsStore(dir / "linked.json").setValue("k", 1);
    ASSERT_FALSE(linkStatus.ok());
    // ELOOP is also what open reports for a link under O_NOFOLLOW.
    EXPECT_EQ(linkStatus.error().code, ELOOP);
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it and hide a replacement.
    ASSERT_EQ(::lstat((dir / "linked.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(sorvi::testing::readFileText(dir / "elsewhere.json"), "{}");
}

TEST(SettingsTest, StoresSharingAFileSeeEachOthersChanges) {
    sorvi::testing::TempDir dir;
    FileSettingsStore first(dir / "settings.json");
    FileSettingsStore second(dir / "settings.json");
    ASSERT_TRUE(first.setValue("a", 1).ok());
    EXPECT_EQ(second.int64Value("a"), 1);
    ASSERT_TRUE(second.setValue("b", 2).ok());
    ASSERT_TRUE(second.setValue("a", 3).ok());
    EXPECT_EQ(first.int64Value("a"), 3);  // the cached copy is not used once the file changed
    // The first store last read the file for "a" and now adds "c". It has to build on the file's
    // current content, or "b" from the other store would be lost.
    ASSERT_TRUE(first.setValue("c", 4).ok());
    EXPECT_EQ(second.keys(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SettingsTest, ConcurrentProcessesLoseNoUpdates) {
    sorvi::testing::TempDir dir;
    const std::string path = dir / "settings.json";
    constexpr int processes = 4;
    constexpr int writesEach = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Each child makes its own store after the fork, so the processes have only the path
            // in common and must coordinate through the file system.
            FileSettingsStore store(path);
            for (int i = 0; i < writesEach; ++i) {
                // _exit leaves at once, so the child neither destroys its copy of dir nor runs the
                // parent's remaining tests. Status 1 tells the parent that a write failed.
                if (!store.setValue("p" + std::to_string(p) + "." + std::to_string(i), i).ok()) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every key is different, from p0.0 to p3.14, so 4 * 15 = 60 must remain. Two processes that
    // read the same old content and wrote it back in turn would leave fewer.
    EXPECT_EQ(FileSettingsStore(path).keys().size(), static_cast<std::size_t>(processes * writesEach));
}

TEST(SettingsTest, FakeStoreInjectsWriteFailures) {
    testing::FakeSettingsStore store(Dictionary{{"a", 1}});
    // Makes writes fail with the given error until std::nullopt clears it below; reading still
    // works in between.
    store.failWrites(Error::fromErrno(EACCES, "write", "settings"));
    const Status failed = store.setValue("b", 2);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, EACCES);
    EXPECT_EQ(store.keys(), std::vector<std::string>{"a"});
    store.failWrites(std::nullopt);
    ASSERT_TRUE(store.setValue("b", 2).ok());
    // Only the successful write is counted, neither the initial value nor the refused one.
    EXPECT_EQ(store.writeCount(), 1);

    testing::FakeSettingsStore other;
    EXPECT_TRUE(other.keys().empty());  // fakes share nothing
}

TEST(SettingsTest, DefaultPathIsBelowConfigHome) {
    // The trailing slash of the given directory must not be doubled in the result.
    EXPECT_EQ(FileSettingsStore::defaultPath("/home/u/.config/"), "/home/u/.config/Sorvi/settings.json");
}

}  // namespace
}  // namespace sorvi::platform
