/*
 * Decodes values out of a parsed JSON tree and reports the first mismatch by throwing ReadFailure
 * with the path of the offending value. Navigation through child(), optionalChild() and elements()
 * yields further Readers, each carrying its extended path, and the leaf readers check the type
 * before they convert. The optional readers build on optionalChild(), so an absent member and an
 * explicit null look the same to their callers, while a value of the wrong type still throws.
 */
#include "platform/JsonReader.h"

#include <fmt/format.h>

namespace sorvi::platform::json {
namespace {

// The three ways the library stores a number share one name, so a message does not depend on
// whether the value was held as signed, unsigned or floating point.
std::string_view readerTypeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "a dictionary";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "an unknown value";
    }
}

}  // namespace

void Reader::fail(std::string message) const { throw ReadFailure{m_path, std::move(message)}; }

// Names the member in the path although no Reader for it exists, so a caller can blame a key of
// this object directly.
void Reader::fail(std::string_view key, std::string message) const { throw ReadFailure{join(key), std::move(message)}; }

void Reader::typeMismatch(std::string_view expected) const {
    fail(fmt::format("Expected to decode {} but found {} instead.", expected, readerTypeName(*m_value)));
}

// The empty path stands for the root and adds no leading dot. From there, child("a"), element 2
// and child("b") give "a", "a[2]" and "a[2].b".
std::string Reader::join(std::string_view key) const {
    return m_path.empty() ? std::string(key) : fmt::format("{}.{}", m_path, key);
}

void Reader::requireObject() const {
    if (!m_value->is_object()) typeMismatch("Dictionary<String, Any>");
}

Reader Reader::child(std::string_view key) const {
    // find() on a value that is not an object just returns end(), so without this check a wrong
    // type would be reported as a missing key.
    requireObject();
    const auto it = m_value->find(key);
    // Only absence fails here. A member that is null is returned as a Reader, and a typed read on
    // it then reports that it found null.
    if (it == m_value->end()) fail(fmt::format("No value associated with key \"{}\".", key));
    return Reader(*it, join(key));
}

// The pointer refers into the tree and is not a copy, so it must not outlive the document or a
// change to this object.
const Json* Reader::member(std::string_view key) const {
    requireObject();
    const auto it = m_value->find(key);
    if (it == m_value->end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<Reader> Reader::optionalChild(std::string_view key) const {
    const Json* value = member(key);
    if (value == nullptr) return std::nullopt;
    return Reader(*value, join(key));
}

std::vector<Reader> Reader::elements() const {
    // A null value has size 0 and would otherwise pass as an empty list.
    if (!m_value->is_array()) typeMismatch("Array<Any>");
    std::vector<Reader> out;
    out.reserve(m_value->size());
    for (std::size_t i = 0; i < m_value->size(); ++i) {
        out.emplace_back((*m_value)[i], fmt::format("{}[{}]", m_path, i));
    }
    return out;
}

std::string Reader::string() const {
    if (!m_value->is_string()) typeMismatch("String");
    return m_value->get<std::string>();
}

std::int64_t Reader::int64() const {
    if (!m_value->is_number()) typeMismatch("Int64");
    // is_number() also admits floating-point values, so asInt64() makes the final decision: 5.0
    // reads as 5, while 5.5 is refused. Its own error is replaced by the message below, which
    // therefore also covers fractions, not just values out of range.
    Result<std::int64_t> value = asInt64(*m_value, m_path);
    if (!value) fail(fmt::format("Parsed JSON number <{}> does not fit in Int64.", m_value->dump()));
    return *value;
}

std::uint64_t Reader::uint64() const {
    if (!m_value->is_number()) typeMismatch("UInt64");
    // A negative number passes the type check above and is refused here, so -1 gives "Parsed JSON
    // number <-1> does not fit in UInt64."
    Result<std::uint64_t> value = asUInt64(*m_value, m_path);
    if (!value) fail(fmt::format("Parsed JSON number <{}> does not fit in UInt64.", m_value->dump()));
    return *value;
}

double Reader::number() const {
    if (!m_value->is_number()) typeMismatch("Double");
    Result<double> value = asDouble(*m_value, m_path);
    if (!value) fail(fmt::format("Parsed JSON number <{}> does not fit in Double.", m_value->dump()));
    return *value;
}

bool Reader::boolean() const {
    if (!m_value->is_boolean()) typeMismatch("Bool");
    return m_value->get<bool>();
}

std::optional<std::string> Reader::optionalString(std::string_view key) const {
    auto value = optionalChild(key);
    return value ? std::optional<std::string>(value->string()) : std::nullopt;
}

std::optional<std::int64_t> Reader::optionalInt64(std::string_view key) const {
    auto value = optionalChild(key);
    return value ? std::optional<std::int64_t>(value->int64()) : std::nullopt;
}

std::optional<std::uint64_t> Reader::optionalUInt64(std::string_view key) const {
    auto value = optionalChild(key);
    return value ? std::optional<std::uint64_t>(value->uint64()) : std::nullopt;
}

std::optional<double> Reader::optionalDouble(std::string_view key) const {
    auto value = optionalChild(key);
    return value ? std::optional<double>(value->number()) : std::nullopt;
}

std::optional<bool> Reader::optionalBool(std::string_view key) const {
    auto value = optionalChild(key);
    return value ? std::optional<bool>(value->boolean()) : std::nullopt;
}

std::vector<std::string> Reader::strings(std::string_view key) const {
    std::vector<std::string> out;
    // A null element is not skipped: string() throws on it, so a returned list has one entry for
    // each element.
    for (const Reader& element : children(key)) out.push_back(element.string());
    return out;
}

std::optional<std::vector<Reader>> Reader::optionalChildren(std::string_view key) const {
    auto value = optionalChild(key);
    if (!value) return std::nullopt;
    return value->elements();
}

// A missing or null member gives std::nullopt, while [] gives an empty vector, so callers can tell
// the two apart. One element that is not a number fails the whole call.
std::optional<std::vector<double>> Reader::optionalNumbers(std::string_view key) const {
    auto elements = optionalChildren(key);
    if (!elements) return std::nullopt;
    std::vector<double> out;
    out.reserve(elements->size());
    for (const Reader& element : *elements) out.push_back(element.number());
    return out;
}

// Reads a tagged union written as an object whose key names the case. The returned index is a
// position in caseNames, so the caller must keep that list in step with its own cases.
std::pair<std::size_t, Reader> Reader::enumCase(const std::vector<std::string_view>& caseNames) const {
    requireObject();
    std::optional<std::size_t> found;
    int count = 0;
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
        // Only the listed names are counted. With cases "a" and "b", {"a":{},"x":1} selects index
        // 0, {"a":{},"b":{}} counts 2 and fails, and {"x":1} counts 0 and fails.
        if (m_value->contains(caseNames[i])) {
            found = i;
            ++count;
        }
    }
    if (count != 1) fail("Invalid number of keys found, expected one.");
    Reader payload = child(caseNames[*found]);
    // Called on the payload rather than on this reader, so that the error path includes the case
    // name.
    if (!payload.value().is_object()) payload.typeMismatch("Dictionary<String, Any>");
    return {*found, std::move(payload)};
}

}  // namespace sorvi::platform::json
