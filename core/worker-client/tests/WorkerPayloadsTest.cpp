/*
 * Checks the decoders that turn worker payloads into reports: summaries, purge and installer
 * results, analyses and index records. The common rules are that unknown members are ignored, that
 * null or missing optionals read as absent, and that a value of the wrong kind or range refuses
 * the payload. A purge line can be read in two ways, directly from its text or through a parsed
 * JSON tree. The last test runs both over one table of lines and demands the same verdict and,
 * where the line is accepted, the same content.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "core/worker-client/AnalysisIndexRecord.h"
#include "core/worker-client/NativeWorkerWire.h"
#include "core/worker-client/SystemReportParser.h"
#include "core/worker-client/WorkerPayloads.h"

namespace sorvi::workerclient {
namespace {

TEST(WorkerPayloadsTest, SummariesAcceptMissingOrNullOptionalsAndIgnoreUnknownKeys) {
    // The first summary leaves its optionals null or out, the second fills them. Members nobody
    // knows, "extra" and "other", sit at both levels.
    auto report = decodeSummaryReport(
        R"({"summaries":[{"path":"/a","bytes":-1,"items":2,"truncated":null,"extra":{"x":1},"staying_folders":null},)"
        R"({"path":"/b","bytes":1,"items":0,"truncated":true,"inaccessible_item_count":4,)"
        R"("staying_bytes":8192,"staying_folders":["/b/root-owned","/b/x/also"],"staying_items":3}],"other":[]})");
    ASSERT_TRUE(report.ok()) << report.error().describe();
    ASSERT_EQ(report->summaries.size(), 2u);
    // Negative sizes are handed on as sent; the decoder does not clamp them.
    EXPECT_EQ(report->summaries[0].bytes, -1);
    // A null "truncated" is absent, not false, so a caller can tell "not said" from "no".
    EXPECT_FALSE(report->summaries[0].truncated.has_value());
    EXPECT_FALSE(report->summaries[0].inaccessibleItemCount.has_value());
    EXPECT_EQ(report->summaries[1].inaccessibleItemCount, 4);
    // What the walk set apart, read only where it is given.
    EXPECT_TRUE(report->summaries[0].stayingFolders.empty());
    // Unlike the optionals above, the staying figures have plain defaults, so a missing value
    // cannot be told from a zero that was sent.
    EXPECT_EQ(report->summaries[0].stayingBytes, 0);
    EXPECT_EQ(report->summaries[1].stayingFolders, (std::vector<std::string>{"/b/root-owned", "/b/x/also"}));
    EXPECT_EQ(report->summaries[1].stayingBytes, 8192);
    EXPECT_EQ(report->summaries[1].stayingItems, 3);
    EXPECT_TRUE(decodeSummaryReport(R"({"summaries":[]})")->summaries.empty());
}

TEST(WorkerPayloadsTest, PurgeEvidenceIsCheckedAsAWhole) {
    // The device is the largest unsigned 64-bit value and the logical size is negative, so the two
    // members need an unsigned and a signed reading respectively.
    const std::string evidence =
        R"({"path":"/p/x","device":18446744073709551615,"inode":5,"hard_link_count":1,"logical_bytes":-3,"allocated_bytes":4096})";
    auto report = decodePurgeReport(R"({"root_path":"/p","entries":[{"name":"node_modules","path":"/p/node_modules",)"
                                    R"("target":"node_modules","byte_count":10,"evidence_version":2,"objects":[)" +
                                    evidence + R"(]},{"name":"b","path":"/p/b","target":"b","byte_count":1}]})");
    ASSERT_TRUE(report.ok()) << report.error().describe();
    ASSERT_TRUE(report->entries[0].objects);
    EXPECT_EQ((*report->entries[0].objects)[0].device, UINT64_MAX);
    EXPECT_EQ((*report->entries[0].objects)[0].logicalBytes, -3);
    // Missing "objects" stays absent instead of becoming an empty list, which keeps "no evidence
    // given" apart from "evidence that names nothing".
    EXPECT_FALSE(report->entries[1].objects.has_value());

    // One flaw anywhere refuses the whole report. In order: an object without "inode", a negative
    // device, a file count of 2^63 that does not fit a signed 64-bit integer, a missing
    // "root_path", and an array where an object is needed.
    const char* failing[] = {
        R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"objects":[{"path":"/p/a","device":1,"hard_link_count":1,"logical_bytes":1,"allocated_bytes":1}]}]})",
        R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"objects":[{"path":"/p/a","device":-1,"inode":1,"hard_link_count":1,"logical_bytes":1,"allocated_bytes":1}]}]})",
        R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"file_count":9223372036854775808}]})",
        R"({"entries":[]})",
        R"([])",
    };
    for (const char* text : failing) {
        EXPECT_FALSE(decodePurgeReport(text).ok()) << text;
    }
}

TEST(WorkerPayloadsTest, InstallerEntriesAreRequiredButTheCountIsNot) {
    auto report = decodeInstallerReport(R"({"entries":[{"name":"a.dmg","path":"/d/a.dmg","source":"downloads","byte_count":3}]})");
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->entries.at(0).source, "downloads");
    EXPECT_FALSE(report->inaccessibleItemCount.has_value());
    EXPECT_FALSE(decodeInstallerReport(R"({"inaccessible_item_count":0})").ok());
    // A number sent as a string is refused, not converted.
    EXPECT_FALSE(decodeInstallerReport(R"({"entries":[{"name":"a","path":"/a","source":"s","byte_count":"3"}]})").ok());
}

// The object a walk read rides along as "device", "inode" and "mount", in every payload and record
// that carries it, and every reader reads it by one rule: the object is known only when both
// "device" and "inode" are there ({0, 0}, which matches nothing, otherwise), and the mount as it
// is there (a record without it, written before walks recorded it, keeps none). A value out of
// range refuses the payload as any other member does.
TEST(WorkerPayloadsTest, EveryReaderReadsTheWalkedObjectByOneRule) {
    using Read = std::function<std::optional<scan::WalkedIdentity>(const std::string& members)>;
    // Nothing means that the payload was refused, which differs from an accepted payload with an
    // unknown object: that one gives a default WalkedIdentity. The list is fetched by value, and
    // the identity is copied out of it before the temporary goes away.
    const auto first = [](const auto& result, const auto& list) -> std::optional<scan::WalkedIdentity> {
        if (!result.ok() || list(result.value()).empty()) return std::nullopt;
        return list(result.value()).front().walkedAs;
    };
    // Each reader takes a piece of JSON and splices it in after the last required member of an
    // otherwise complete object. The pieces therefore begin with their own comma, and an empty
    // piece leaves valid JSON.
    const std::vector<std::pair<std::string, Read>> readers{
        {"installer", [&](const std::string& m) {
             return first(decodeInstallerReport(R"({"entries":[{"name":"a.dmg","path":"/d/a.dmg","source":"s",)"
                                                R"("byte_count":3)" + m + "}]}"),
                          [](const auto& r) { return r.entries; });
         }},
        {"summary", [&](const std::string& m) {
             return first(decodeSummaryReport(R"({"summaries":[{"path":"/a","bytes":1,"items":1)" + m + "}]}"),
                          [](const auto& r) { return r.summaries; });
         }},
        {"purge", [&](const std::string& m) {
             return first(decodePurgeReport(R"({"root_path":"/p","entries":[{"name":"n","path":"/p/n","target":"n",)"
                                            R"("byte_count":1)" + m + "}]}"),
                          [](const auto& r) { return r.entries; });
         }},
        {"purge line", [&](const std::string& m) -> std::optional<scan::WalkedIdentity> {
             // This reader takes a full response line, so the entry has to be wrapped in an
             // envelope and an "items" event of kind "purge".
             const auto line = decodePurgeItemsLine(
                 R"({"schemaVersion":"1","requestID":"r","sequence":1,"event":{"type":"items","payloadKind":"purge",)"
                 R"("payload":{"root_path":"/p","entries":[{"name":"n","path":"/p/n","target":"n","byte_count":1)" + m +
                 "}]}}}");
             if (!line || line->report.entries.empty()) return std::nullopt;
             return line->report.entries.front().walkedAs;
         }},
        {"analysis", [&](const std::string& m) {
             return first(SystemReportParser::parseAnalysis(R"({"path":"/a","entries":[{"path":"/a/x","size":1)" + m + "}]}"),
                          [](const auto& r) { return r.entries; });
         }},
        {"index record", [&](const std::string& m) -> std::optional<scan::WalkedIdentity> {
             // Index records are decoded from a parsed value, not from text, so the parsing
             // happens here first.
             const auto value = nlohmann::json::parse(R"({"name":"x","path":"/a/x","parentPath":"/a","size":1,)"
                                                      R"("isDirectory":false,"fileCount":0)" + m + "}");
             const auto record = decodeAnalysisIndexRecord(value);
             if (!record) return std::nullopt;
             return record->walkedAs;
         }},
    };
    // The default has device and inode 0 and no mount, which is what an incomplete record must
    // read as.
    const scan::WalkedIdentity unknown{};
    // The mount 2147483650 lies just above 2^31, so a signed 32-bit reading would break it. Mount
    // 0 is a value of its own and must not turn into an absent one. Where the device or inode is
    // missing or null, the mount is dropped too: device 7 with mount 3 reads the same as no
    // members at all.
    const std::vector<std::pair<std::string, scan::WalkedIdentity>> cases{
        {R"(,"device":18446744073709551615,"inode":5,"mount":2147483650)", {{UINT64_MAX, 5}, 2147483650u}},
        {R"(,"device":7,"inode":9,"mount":0)", {{7, 9}, 0u}},
        {R"(,"device":7,"inode":9)", {{7, 9}, std::nullopt}},
        {R"(,"device":7,"inode":9,"mount":null)", {{7, 9}, std::nullopt}},
        {"", unknown},
        {R"(,"device":7)", unknown},
        {R"(,"inode":9)", unknown},
        {R"(,"device":7,"mount":3)", unknown},
        {R"(,"device":null,"inode":9,"mount":3)", unknown},
    };
    // Six readers times nine cases; the trace names the reader and the members, so a reader that
    // departs from the rule is easy to find.
    for (const auto& [name, read] : readers) {
        for (const auto& [members, expected] : cases) {
            EXPECT_EQ(read(members), expected) << name << ": " << members;
        }
        // A bad value must refuse the payload rather than pass as unknown: a negative device, an
        // inode given as a string, and a negative mount even though device and inode are good.
        for (const std::string bad : {R"(,"device":-1,"inode":5)", R"(,"device":7,"inode":"9")", R"(,"device":7,"inode":9,"mount":-2)"}) {
            EXPECT_FALSE(read(bad).has_value()) << name << " read " << bad;
        }
    }
}

}  // namespace
}  // namespace sorvi::workerclient

namespace sorvi::workerclient {
namespace {

// Every field, byte for byte, so two reads of one line can be compared whole.
std::string spelledOut(const NativePurgeReport& report) {
    std::string out;
    // The length in front keeps neighbouring strings apart: "ab" and "c" give "2:ab;1:c;", while
    // "a" and "bc" give "1:a;2:bc;". Plain joining would make both "abc".
    const auto text = [&out](const std::string& value) { out += std::to_string(value.size()) + ":" + value + ";"; };
    // Takes plain integers and optionals alike; the requires test picks the branch at compile
    // time. An absent optional is written "-", so it never looks like a zero, which is written
    // "0".
    const auto number = [&out](const auto& value) {
        if constexpr (requires { value.has_value(); }) {
            out += value ? std::to_string(*value) : std::string("-");
        } else {
            out += std::to_string(value);
        }
        out += ';';
    };
    text(report.rootPath);
    number(report.inaccessibleItemCount);
    for (const auto& entry : report.entries) {
        text(entry.name);
        text(entry.path);
        text(entry.target);
        number(entry.byteCount);
        number(entry.fileCount);
        number(entry.directoryCount);
        number(entry.evidenceVersion);
        // Three states are kept apart: true, false and not given.
        out += entry.truncated ? (*entry.truncated ? "T;" : "F;") : "-;";
        number(entry.inaccessibleItemCount);
        number(entry.walkedAs.object.device);
        number(entry.walkedAs.object.inode);
        number(entry.walkedAs.mount);
        // Absent evidence leaves a mark of its own, while an empty list writes nothing. Without
        // the mark, two reads that disagree on this would look equal.
        if (!entry.objects) {
            out += "no objects;";
            continue;
        }
        for (const auto& object : *entry.objects) {
            text(object.path);
            number(object.device);
            number(object.inode);
            number(object.hardLinkCount);
            number(object.logicalBytes);
            number(object.allocatedBytes);
        }
    }
    return out;
}

// The parsed way, as the snapshot bridge reads a "purge" result line: the envelope, the event
// and the payload decoded from the tree. Nothing when the line is refused at any step.
std::optional<PurgeItemsLine> parsedPurgeLine(std::string_view line) {
    // Filled by the callback below. The outer optional tells whether the event got as far as
    // decoding, the Result inside whether the payload was accepted.
    std::optional<platform::Result<NativePurgeReport>> decoded;
    bool eventValid = false;
    // The payload is decoded while the callback runs, so just the finished report leaves it and no
    // reference into the JSON tree is kept. An early return leaves the line refused.
    auto head = wire::decodeEnvelope(line, [&](const nlohmann::json& event) {
        if (!event.is_object()) return;
        const auto type = event.find("type");
        const auto kind = event.find("payloadKind");
        const auto payload = event.find("payload");
        // A missing member gives end(), which must not be dereferenced, so that test comes before
        // the kind and the value are looked at.
        if (type == event.end() || !type->is_string() || *type != "items") return;
        if (kind == event.end() || !kind->is_string() || *kind != "purge") return;
        // An array passes this check but is then refused by the payload decoder, which needs an
        // object.
        if (payload == event.end() || !(payload->is_object() || payload->is_array())) return;
        decoded = decodePurgeReportValue(*payload);
        eventValid = true;
    });
    // The order matters: decoded must hold a Result before that Result is asked whether it is
    // good.
    if (!head || !eventValid || !decoded || !decoded->ok()) return std::nullopt;
    return PurgeItemsLine{head->schemaVersion, head->requestID, head->sequence, std::move(decoded->value())};
}

// Builds a response line by joining text, with nothing checked or escaped. Malformed payloads,
// events and sequences therefore reach the readers exactly as written, and the sequence is passed
// as text so that "3.0", "-1" or a quoted number can be tried.
std::string purgeLine(std::string_view payload, std::string_view event = R"("type":"items","payloadKind":"purge")",
                      std::string_view sequence = "3") {
    return std::string(R"({"schemaVersion":"1","requestID":"r-1","sequence":)") + std::string(sequence) +
           R"(,"event":{)" + std::string(event) + R"(,"payload":)" + std::string(payload) + "}}";
}

TEST(WorkerPayloadsTest, PurgeLineReadFromTextMatchesTheParsedWay) {
    const std::string entry = R"({"name":"node_modules","path":"/p/node_modules","target":"node_modules","byte_count":10})";
    // Holds the extremes for one object: the largest unsigned device and a negative logical size,
    // to be carried through both readings without loss.
    const std::string evidence =
        R"({"path":"/p/x","device":18446744073709551615,"inode":5,"hard_link_count":1,"logical_bytes":-3,"allocated_bytes":4096})";
    struct Case {
        const char* what;
        std::string line;
        bool taken;  // the direct reading must take it (the parsed way then accepts it too)
    };
    // Numbers follow one rule in both readings. A fraction or exponent is fine for an integer
    // field if the value is whole, so 2.0 and 5e0 pass and 5.5 does not. Beyond 2^53
    // (9007199254740992) such a spelling is refused, as with 9007199254740994.0, because doubles
    // no longer hold each integer there. Written as plain digits, 9223372036854775807 is still
    // read exactly. Byte strings are strict as well: C3 28 lacks its continuation byte, and C0 AF
    // is an overlong "/".
    const std::vector<Case> cases = {
        {"plain", purgeLine(R"({"root_path":"/p","entries":[)" + entry + "]}"), true},
        {"empty entries, spaces", " " + purgeLine(R"( { "root_path" : "/p" , "entries" : [ ] } )") + " \r\n", true},
        {"escapes and UTF-8",
         purgeLine(R"({"root_path":"/p\u00e9\ud83d\ude00\"\\\/\b\f\n\r\t","entries":[{"name":"é😀","path":"/p/\u0041",)"
                   R"("target":"x","byte_count":1}]})"),
         true},
        {"evidence, big numbers, whole fractions",
         purgeLine(R"({"root_path":"/p","inaccessible_item_count":2.0,"entries":[{"name":"a","path":"/p/a",)"
                   R"("target":"a","byte_count":9223372036854775807,"file_count":5e0,"directory_count":null,)"
                   R"("evidence_version":2,"truncated":false,"inaccessible_item_count":null,"objects":[)" +
                   evidence + "]}]}"),
         true},
        {"the folder's own device and inode",
         purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,)"
                   R"("device":18446744073709551615,"inode":7}]})"),
         true},
        {"objects null", purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a",)"
                                   R"("byte_count":1,"objects":null,"truncated":true}]})"),
         true},
        {"unknown members everywhere",
         R"({"extra":[1,{"a":null}],"schemaVersion":"1","requestID":"r","sequence":0,"event":{"x":-0.5e-3,)"
         R"("type":"items","payloadKind":"purge","payload":{"root_path":"/","entries":[],"more":{"k":"\u00ff"}}}})",
         true},
        {"sequence as a whole fraction", purgeLine(R"({"root_path":"/p","entries":[]})", R"("type":"items","payloadKind":"purge")", "3.0"), true},
        // Refused by both.
        {"truncated", purgeLine(R"({"root_path":"/p","entries":[)" + entry + "]}").substr(0, 80), false},
        {"trailing data", purgeLine(R"({"root_path":"/p","entries":[]})") + "x", false},
        {"trailing comma", purgeLine(R"({"root_path":"/p","entries":[],})"), false},
        {"root_path a number", purgeLine(R"({"root_path":1,"entries":[]})"), false},
        {"root_path null", purgeLine(R"({"root_path":null,"entries":[]})"), false},
        {"entries missing", purgeLine(R"({"root_path":"/p"})"), false},
        {"entry not an object", purgeLine(R"({"root_path":"/p","entries":[1]})"), false},
        {"byte_count missing", purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a"}]})"), false},
        {"byte_count a fraction", purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":5.5}]})"), false},
        {"byte_count past int64", purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":9223372036854775808}]})"), false},
        {"integer past 64 bits", purgeLine(R"({"root_path":"/p","entries":[],"z":18446744073709551616})"), false},
        {"whole fraction past 2^53", purgeLine(R"({"root_path":"/p","entries":[],"inaccessible_item_count":9007199254740994.0})"), false},
        {"negative device", purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"objects":[{"path":"/p/x","device":-1,"inode":5,"hard_link_count":1,"logical_bytes":0,"allocated_bytes":0}]}]})"), false},
        {"negative folder inode", purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"inode":-7}]})"), false},
        {"evidence incomplete", purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"objects":[{"path":"/p/x"}]}]})"), false},
        {"truncated a string", purgeLine(R"({"root_path":"/p","entries":[{"name":"a","path":"/p/a","target":"a","byte_count":1,"truncated":"no"}]})"), false},
        {"duplicate payload member", purgeLine(R"({"root_path":"/p","root_path":"/q","entries":[]})"), false},
        {"duplicate in a skipped object", purgeLine(R"({"root_path":"/p","entries":[],"z":{"a":1,"a":2}})"), false},
        {"duplicate spelt with an escape", purgeLine(R"({"root_path":"/p","entries":[],"\u0072oot_path":"/q"})"), false},
        {"bad escape", purgeLine(R"({"root_path":"/p\q","entries":[]})"), false},
        {"lone high surrogate", purgeLine(R"({"root_path":"/p\ud83d","entries":[]})"), false},
        {"lone low surrogate", purgeLine(R"({"root_path":"/p\ude00x","entries":[]})"), false},
        {"short \\u escape", purgeLine(R"({"root_path":"/p\u00e","entries":[]})"), false},
        {"invalid UTF-8", purgeLine("{\"root_path\":\"/p\xC3\x28\",\"entries\":[]}"), false},
        {"overlong UTF-8", purgeLine("{\"root_path\":\"/p\xC0\xAF\",\"entries\":[]}"), false},
        {"raw control character", purgeLine("{\"root_path\":\"/p\t\",\"entries\":[]}"), false},
        {"leading zero", purgeLine(R"({"root_path":"/p","entries":[],"z":01})"), false},
        {"NaN", purgeLine(R"({"root_path":"/p","entries":[],"z":NaN})"), false},
        {"double overflow", purgeLine(R"({"root_path":"/p","entries":[],"z":1e400})"), false},
        {"payload an array", purgeLine("[]"), false},
        {"other payload kind", purgeLine(R"({"root_path":"/p","entries":[]})", R"("type":"items","payloadKind":"installer")"), false},
        {"progress event", purgeLine(R"({"root_path":"/p","entries":[]})", R"("type":"progress","payloadKind":"purge")"), false},
        {"sequence negative", purgeLine(R"({"root_path":"/p","entries":[]})", R"("type":"items","payloadKind":"purge")", "-1"), false},
        {"sequence a string", purgeLine(R"({"root_path":"/p","entries":[]})", R"("type":"items","payloadKind":"purge")", "\"3\""), false},
        {"event null", R"({"schemaVersion":"1","requestID":"r","sequence":0,"event":null})", false},
        {"no requestID", R"({"schemaVersion":"1","sequence":0,"event":{"type":"items","payloadKind":"purge","payload":{"root_path":"/","entries":[]}}})", false},
        {"nested too deep", purgeLine(R"({"root_path":"/p","entries":[],"z":)" + std::string(300, '[') + std::string(300, ']') + "}"), false},
        {"byte-order mark", "\xEF\xBB\xBF" + purgeLine(R"({"root_path":"/p","entries":[]})"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = parsedPurgeLine(c.line);
        const auto direct = decodePurgeItemsLine(c.line);
        // Both verdicts are held against the table, not just against each other, so a mistake
        // shared by the two readings still shows.
        EXPECT_EQ(parsed.has_value(), c.taken);
        EXPECT_EQ(direct.has_value(), c.taken);
        // Contents can be compared only when both readings gave a result; a lone refusal has
        // already been reported above.
        if (parsed && direct) {
            EXPECT_EQ(direct->schemaVersion, parsed->schemaVersion);
            EXPECT_EQ(direct->requestID, parsed->requestID);
            EXPECT_EQ(direct->sequence, parsed->sequence);
            // Comparing the spelled-out text covers the entries and their evidence in one step. A
            // field added to the report has to be added to spelledOut too, or a difference in it
            // goes unseen.
            EXPECT_EQ(spelledOut(direct->report), spelledOut(parsed->report));
        }
    }
}

}  // namespace
}  // namespace sorvi::workerclient
