/*
 * Turns a line of JSON into a typed request or an error message, and decides whether a later
 * control line cancels that request. A line is parsed to a tree, the check functions walk the tree
 * against tables of fields, and firstFault picks between their fault and the parser's. The
 * extracting code comes after that and looks required members up without testing for them, so it
 * may run only on a tree that passed the checks. The reply ID is read from a fresh parse without
 * the field tables, so a line that failed them can still yield one.
 */
#include "worker/src/worker/WorkerRequest.h"

#include <functional>
#include <limits>

#include "worker/src/lib/JsonDom.h"

namespace sorvi::worker {

namespace {

using Kind = JsonNode::Kind;

// The offset is a position in the line: firstFault compares it with the parser's to find the
// earlier fault, and readWorkerRequest turns it into the position named in the message.
struct Fault {
    std::size_t offset = 0;
    std::string message;
};

using Check = std::function<std::optional<Fault>(const JsonNode&)>;

// The name is a view, so it must point at text that outlives the table, as the string literals
// here do. An empty check means that checkStruct does not judge the value.
struct FieldSpec {
    std::string_view name;
    bool required;
    Check check;
};

std::string describe(const JsonNode& node) {
    switch (node.kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return node.boolean ? "boolean `true`" : "boolean `false`";
        case Kind::Number:
            // Judged by spelling, not by value: `1e3` is floating point although it is a whole
            // number.
            if (node.text.find_first_of(".eE") != std::string::npos) return "floating point `" + node.text + "`";
            return "integer `" + node.text + "`";
        case Kind::String: return "string \"" + node.text + "\"";
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return "value";
}

// A string, number or literal that the text ended or broke off inside: what it would have been
// is unknown, so it is not judged; the syntax fault in it is the one reported. (An array or
// object that breaks off is judged by its opening bracket and by the members read before.)
bool unfinishedScalar(const JsonNode& node) {
    return !node.complete && node.kind != Kind::Array && node.kind != Kind::Object;
}

// The fault lies at the start of the value. A 5 where a string belongs gives "invalid type:
// integer `5`, expected a string".
Fault invalidType(const JsonNode& node, std::string_view expected) {
    return Fault{node.offset, "invalid type: " + describe(node) + ", expected " + std::string(expected)};
}

std::optional<Fault> checkString(const JsonNode& node) {
    if (node.kind != Kind::String) return invalidType(node, "a string");
    return std::nullopt;
}

std::optional<Fault> checkOptionalString(const JsonNode& node) {
    if (node.kind != Kind::String && node.kind != Kind::Null) return invalidType(node, "a string or null");
    return std::nullopt;
}

std::optional<Fault> checkBool(const JsonNode& node) {
    if (node.kind != Kind::Bool) return invalidType(node, "a boolean");
    return std::nullopt;
}

// Exact unsigned 64-bit integers: no fraction, no exponent, no sign, no overflow.
std::optional<std::uint64_t> toUnsigned(const std::string& text) {
    // The one signed form that is accepted, since it equals zero; the loop below would refuse its
    // minus sign.
    if (text == "-0") return 0;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently. The maximum
        // is 18446744073709551615: with value 1844674407370955161 a digit 5 still passes, while
        // for a digit 6 the quotient drops to 1844674407370955160 and the number is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Three kinds of refusal: `1.5` and `1e3` have the wrong type, `-5` is an invalid value, and
// 18446744073709551616 is out of range. The sign is tested before toUnsigned, which refuses both a
// sign and an overflow and cannot tell them apart.
std::optional<Fault> checkUnsigned(const JsonNode& node) {
    if (node.kind != Kind::Number) return invalidType(node, "u64");
    if (node.text.find_first_of(".eE") != std::string::npos) return invalidType(node, "u64");
    if (node.text.size() > 1 && node.text[0] == '-' && node.text != "-0") {
        return Fault{node.offset, "invalid value: integer `" + node.text + "`, expected u64"};
    }
    if (!toUnsigned(node.text)) return Fault{node.offset, "number out of range"};
    return std::nullopt;
}

// The element check is moved into the returned function, which therefore stays usable after this
// call. Items are checked in order and the first fault ends the walk.
Check arrayOf(Check element) {
    return [element = std::move(element)](const JsonNode& node) -> std::optional<Fault> {
        if (unfinishedScalar(node)) return std::nullopt;
        if (node.kind != Kind::Array) return invalidType(node, "a sequence");
        for (const auto& item : node.items) {
            // The text broke off inside this item, so nothing after it is left to judge.
            if (unfinishedScalar(item)) return std::nullopt;
            if (auto fault = element(item)) return fault;
        }
        return std::nullopt;
    };
}

std::string fieldList(const std::vector<FieldSpec>& fields) {
    std::string list;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) list += ", ";
        list += "`" + std::string(fields[i].name) + "`";
    }
    return list;
}

// Members in text order: unknown and repeated names, then each value's own check; the
// missing-member check only once the object was read to its closing brace.
std::optional<Fault> checkStruct(const JsonNode& node, std::string_view typeName, const std::vector<FieldSpec>& fields) {
    if (unfinishedScalar(node)) return std::nullopt;
    if (node.kind != Kind::Object) return invalidType(node, "struct " + std::string(typeName));
    std::vector<bool> seen(fields.size(), false);
    for (const auto& member : node.members) {
        // An index equal to the number of fields stands for "no such field".
        std::size_t index = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == member.name) index = i;
        }
        if (index == fields.size()) {
            return Fault{member.offset, "unknown field `" + member.name + "`, expected one of " + fieldList(fields)};
        }
        // Tested before the value, so a second `path` is refused even if its value would pass.
        if (seen[index]) return Fault{member.offset, "duplicate field `" + member.name + "`"};
        seen[index] = true;
        if (fields[index].check && !unfinishedScalar(member.value)) {
            if (auto fault = fields[index].check(member.value)) return fault;
        }
    }
    // A member that seems missing might have followed the point where the text broke off.
    if (!node.complete) return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Of several missing members the first in table order is named, and the fault lies where
        // the object ends.
        if (fields[i].required && !seen[i]) {
            return Fault{node.endOffset, "missing field `" + std::string(fields[i].name) + "`"};
        }
    }
    return std::nullopt;
}

const std::vector<FieldSpec>& scanPathFields() {
    static const std::vector<FieldSpec> fields{{"path", true, checkString}, {"source", true, checkString}};
    return fields;
}

std::optional<Fault> checkScanPath(const JsonNode& node) {
    return checkStruct(node, "WorkerScanPath", scanPathFields());
}

// The order must be that of the alternatives in FsOperation, because operationKind uses the
// variant's index to look up the name here.
constexpr std::string_view kKinds[] = {"analysis", "purge", "installer", "summaries"};

// "kind" carries no check because checkOperation has judged it before. The last branch serves
// "summaries" by elimination, so a new kind needs a branch of its own here, or it would get those
// fields.
std::vector<FieldSpec> variantFields(std::string_view kind) {
    std::vector<FieldSpec> fields{{"kind", true, nullptr}};
    if (kind == "analysis") {
        fields.push_back({"path", true, checkString});
        fields.push_back({"indexPath", false, checkOptionalString});
    } else if (kind == "purge") {
        fields.push_back({"path", true, checkString});
        fields.push_back({"maxDepth", true, checkUnsigned});
        fields.push_back({"fast", true, checkBool});
    } else if (kind == "installer") {
        fields.push_back({"scanPaths", true, arrayOf(checkScanPath)});
        fields.push_back({"maxDepth", true, checkUnsigned});
    } else {
        fields.push_back({"paths", true, arrayOf(checkString)});
        fields.push_back({"itemLimit", true, checkUnsigned});
        fields.push_back({"partition", true, checkBool});
        fields.push_back({"stayingFolders", false, checkBool});
    }
    return fields;
}

// "kind" may stand anywhere among the members; until it has been read nothing can be judged.
std::optional<Fault> checkOperation(const JsonNode& node) {
    if (unfinishedScalar(node)) return std::nullopt;
    if (node.kind != Kind::Object) return invalidType(node, "internally tagged enum FsOperation");
    // The first "kind" decides which fields apply; a second one is then refused by checkStruct as
    // a duplicate.
    const JsonMember* kindMember = nullptr;
    for (const auto& member : node.members) {
        if (member.name == "kind") {
            kindMember = &member;
            break;
        }
    }
    if (kindMember == nullptr) {
        if (node.complete) return Fault{node.endOffset, "missing field `kind`"};
        return std::nullopt;
    }
    const JsonNode& tag = kindMember->value;
    if (unfinishedScalar(tag)) return std::nullopt;
    if (tag.kind != Kind::String) return invalidType(tag, "variant identifier");
    bool known = false;
    for (const auto k : kKinds) known = known || (tag.text == k);
    if (!known) {
        return Fault{tag.offset, "unknown variant `" + tag.text + "`, expected one of `analysis`, `purge`, `installer`, `summaries`"};
    }
    const auto fields = variantFields(tag.text);
    // The joined type name is a temporary that lives until checkStruct has returned, which is long
    // enough for the view passed in.
    return checkStruct(node, "variant " + tag.text, fields);
}

const std::vector<FieldSpec>& requestFields() {
    static const std::vector<FieldSpec> fields{
        {"schemaVersion", true, checkString},
        {"requestID", true, checkString},
        {"operation", true, checkOperation},
    };
    return fields;
}

// The first fault in text order: a schema fault that lies before the syntax fault wins.
std::optional<Fault> firstFault(const JsonParse& parsed, const std::function<std::optional<Fault>(const JsonNode&)>& schema) {
    std::optional<Fault> schemaFault = schema(parsed.root);
    if (parsed.error) {
        // A wrong type at offset 10 wins over a syntax fault at offset 40; at equal offsets the
        // syntax fault is reported.
        if (schemaFault && schemaFault->offset < parsed.error->offset) return schemaFault;
        return Fault{parsed.error->offset, parsed.error->message};
    }
    return schemaFault;
}

// Dereferences the lookup without a null test: call it only for a required member of an object
// that passed its checks. The reference points into the parsed tree and ends with it.
const JsonNode& member(const JsonNode& object, std::string_view name) {
    return *findLastMember(object, name);
}

// checkUnsigned has already refused what toUnsigned cannot read, so the fallback of 0 is not
// reached for a checked node.
std::uint64_t unsignedValue(const JsonNode& node) {
    return toUnsigned(node.text).value_or(0);
}

FsOperation extractOperation(const JsonNode& node) {
    const std::string& kind = member(node, "kind").text;
    if (kind == "analysis") {
        AnalysisOperation op;
        op.path = member(node, "path").text;
        // The member may be absent or null; both leave indexPath without a value, so its kind is
        // tested as well as its presence.
        if (const JsonNode* index = findLastMember(node, "indexPath"); index && index->kind == Kind::String) {
            op.indexPath = index->text;
        }
        return op;
    }
    if (kind == "purge") {
        // The values are matched by position to path, maxDepth and fast, in the order the struct
        // declares them.
        return PurgeOperation{member(node, "path").text, unsignedValue(member(node, "maxDepth")), member(node, "fast").boolean};
    }
    if (kind == "installer") {
        InstallerOperation op;
        for (const auto& item : member(node, "scanPaths").items) {
            op.scanPaths.push_back({member(item, "path").text, member(item, "source").text});
        }
        op.maxDepth = unsignedValue(member(node, "maxDepth"));
        return op;
    }
    // Unknown kinds were refused by checkOperation, so what is left here is "summaries".
    SummariesOperation op;
    for (const auto& item : member(node, "paths").items) op.paths.push_back(item.text);
    op.itemLimit = unsignedValue(member(node, "itemLimit"));
    op.partition = member(node, "partition").boolean;
    if (const JsonNode* staying = findLastMember(node, "stayingFolders"); staying && staying->kind == Kind::Bool) {
        op.stayingFolders = staying->boolean;
    }
    return op;
}

// Decodes one UTF-8 character at `i`; the text is valid UTF-8.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& length) {
    // Goes through unsigned char because plain char may be signed, and a byte such as 0xC2 would
    // then widen to a huge value.
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
    const char32_t c = b(i);
    if (c < 0x80) { length = 1; return c; }
    // Example: 0xC2 0xA0 gives (0x02 << 6) | 0x20 = 0xA0, the no-break space. The lead byte alone
    // sets how many bytes are read, which is why valid UTF-8 is required.
    if (c < 0xE0) { length = 2; return ((c & 0x1F) << 6) | (b(i + 1) & 0x3F); }
    if (c < 0xF0) { length = 3; return ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F); }
    length = 4;
    return ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
}

// The zero-width space U+200B lies just past the range that ends at 0x200A and does not count as
// white space.
bool isWhiteSpace(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

// The index runs from 0 for AnalysisOperation to 3 for SummariesOperation. The view points at a
// literal and stays valid after the operation is gone.
std::string_view operationKind(const FsOperation& operation) {
    return kKinds[operation.index()];
}

// Stops at the first character that is not white space; an empty text is blank.
bool isBlankText(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        const char32_t c = decodeAt(text, i, length);
        if (!isWhiteSpace(c)) return false;
        i += length;
    }
    return true;
}

RequestIntake readWorkerRequest(std::string_view line) {
    RequestIntake intake;
    const JsonParse parsed = parseJsonDom(line);
    // The field checks also run on the partial tree of a line with a syntax fault, so that an
    // earlier schema fault can be found. As they come before the version test, a line of another
    // version with an additional member is called malformed, not unsupported.
    const auto fault = firstFault(parsed, [](const JsonNode& root) { return checkStruct(root, "WorkerRequestV1", requestFields()); });
    if (fault) {
        intake.errorMessage = "malformed worker request: " + fault->message + " at " + describePosition(line, fault->offset);
        return intake;
    }
    WorkerRequest request;
    request.schemaVersion = member(parsed.root, "schemaVersion").text;
    request.requestID = member(parsed.root, "requestID").text;
    // Compared as text: "01" and "1.0" are unsupported, while a bare number 1 has already failed
    // as a wrong type.
    if (request.schemaVersion != "1") {
        intake.errorMessage = "unsupported worker schema version: " + request.schemaVersion + " (expected 1)";
        return intake;
    }
    if (isBlankText(request.requestID)) {
        intake.errorMessage = "worker requestID must not be empty";
        return intake;
    }
    request.operation = extractOperation(member(parsed.root, "operation"));
    intake.request = std::move(request);
    return intake;
}

std::string replyRequestID(std::string_view line) {
    // The same reader and nesting limit as the request itself: a 128th level is not JSON here
    // either.
    const JsonParse parsed = parseJsonDom(line);
    // A syntax fault anywhere gives "unknown", even if the ID stood before it.
    if (parsed.error || parsed.root.kind != Kind::Object) return "unknown";
    const JsonNode* id = findLastMember(parsed.root, "requestID");
    // Only an empty ID is replaced: one made of spaces, which readWorkerRequest refuses, is
    // returned as it stands.
    if (id == nullptr || id->kind != Kind::String || id->text.empty()) return "unknown";
    return id->text;
}

bool isMatchingCancelLine(std::string_view line, std::string_view requestID) {
    // Built per call, not as statics: the control reader runs on a detached thread that may
    // still be parsing while the process ends and static objects are destroyed.
    const Check control = [](const JsonNode& node) -> std::optional<Fault> {
        if (node.kind == Kind::String) {
            if (node.text == "cancel") return std::nullopt;
            return Fault{node.offset, "unknown variant"};
        }
        // Exactly one member is allowed, so {"cancel":null} passes and any addition to it does
        // not.
        if (node.kind == Kind::Object && node.members.size() == 1 && node.members[0].name == "cancel" &&
            node.members[0].value.kind == Kind::Null) {
            return std::nullopt;
        }
        return invalidType(node, "enum WorkerControl");
    };
    const std::vector<FieldSpec> fields{
        {"schemaVersion", true, checkString},
        {"requestID", true, checkString},
        {"control", true, control},
    };
    const JsonParse parsed = parseJsonDom(line);
    // Just the presence of a fault counts here; its message is dropped and the line is treated as
    // no match.
    if (firstFault(parsed, [&fields](const JsonNode& root) { return checkStruct(root, "WorkerControlV1", fields); })) {
        return false;
    }
    return member(parsed.root, "schemaVersion").text == "1" && member(parsed.root, "requestID").text == requestID;
}

}  // namespace sorvi::worker
