/*
 * Converts between property-list bytes and PropertyListValue trees, with libplist doing the
 * decoding and encoding. Reading a file checks its status and size, then parsePropertyList checks
 * the keys of a binary document, lets the library decode it and copies the nodes into values.
 * Writing builds a library tree from the values and encodes it as XML or binary. Values hold their
 * own copies, so the library's tree can be freed as soon as the conversion ends. Several value
 * types share one storage field, and m_type tells how to read it.
 */
#include "platform/PropertyList.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <plist/plist.h>

#include "platform/TreeWalker.h"

namespace sorvi::platform {

namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01T00:00:00Z).
constexpr double kPlistEpochOffset = 978307200.0;

// Freeing a node frees everything below it, so only a root may be held this way; a child also held
// would be freed twice.
struct PlistFree {
    void operator()(void* node) const noexcept { plist_free(static_cast<plist_t>(node)); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

// For text the library allocates with malloc and hands over, which delete must not release.
struct PlistCStringFree {
    void operator()(char* text) const noexcept { std::free(text); }
};
using PlistCStringHolder = std::unique_ptr<char, PlistCStringFree>;

// Big-endian unsigned integer of `width` bytes (1 to 8) at `at`; nothing past the end.
std::optional<std::uint64_t> bplistUnsigned(std::string_view bytes, std::uint64_t at, std::uint64_t width) {
    // The order matters: once `at` is known to be within the bytes, the subtraction cannot wrap,
    // whereas at + width could for a huge offset taken from the document.
    if (width == 0 || width > 8 || at > bytes.size() || width > bytes.size() - at) return std::nullopt;
    std::uint64_t value = 0;
    // The bytes 01 F4 give 1 * 256 + 244 = 500. Without the cast to unsigned char, F4 could be
    // sign-extended and overwrite the higher bits.
    for (std::uint64_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Clean means only that no key with a NUL was found. It is also the answer for documents that are
// not binary and for those the walk cannot follow, so it does not say that the document is well
// formed.
enum class BplistKeyCheck : std::uint8_t { Clean, KeyWithNul, TooComplex };

// Checks the dictionary keys of a binary property list for a NUL character. The library reads
// keys as C strings and asserts (aborting the process) when a key's stored length and its
// string length differ, so such a document is refused before the library sees it. Keys are
// read here by their stored lengths, object by object through the offset table; a document
// whose structure this walk cannot follow is left to the library, which refuses it as well.
// The work is bounded by a small multiple of the document's size: well-formed documents never
// come near it, and one whose objects overlap to cost more is refused as too complex.
BplistKeyCheck checkBplistKeys(std::string_view bytes) {
    constexpr std::uint64_t kTrailerBytes = 32;
    // A binary document has at least its 8-byte header and the trailer, 40 bytes in all. XML input
    // leaves here too.
    if (!bytes.starts_with("bplist") || bytes.size() < 8 + kTrailerBytes) return BplistKeyCheck::Clean;
    const std::uint64_t trailer = bytes.size() - kTrailerBytes;
    // Within the trailer, byte 6 is the width of an offset-table entry, byte 7 the width of an
    // object reference, bytes 8 to 15 the object count and bytes 24 to 31 the start of the offset
    // table. The root object's index in between is not needed, because every object is looked at.
    const auto offsetWidth = bplistUnsigned(bytes, trailer + 6, 1);
    const auto referenceWidth = bplistUnsigned(bytes, trailer + 7, 1);
    const auto objectCount = bplistUnsigned(bytes, trailer + 8, 8);
    const auto tableOffset = bplistUnsigned(bytes, trailer + 24, 8);
    // Bounds the count by the room between table and trailer, dividing so that nothing overflows.
    // In a 100-byte document the trailer starts at 68; a table at 60 with 1-byte entries has room
    // for 8 objects. This also limits the size of keyState, allocated below from the document's
    // own count.
    if (!offsetWidth || !referenceWidth || !objectCount || !tableOffset || *offsetWidth == 0 || *offsetWidth > 8 ||
        *referenceWidth == 0 || *referenceWidth > 8 || *tableOffset > trailer ||
        *objectCount > (trailer - *tableOffset) / *offsetWidth) {
        return BplistKeyCheck::Clean;
    }
    std::uint64_t budget = 16 * static_cast<std::uint64_t>(bytes.size()) + 4096;
    // Charges work before it is done; once a charge does not fit, the caller must stop.
    const auto spend = [&](std::uint64_t work) {
        if (work > budget) return false;
        budget -= work;
        return true;
    };
    // Finds where an object starts. Offsets at or past the trailer are refused, so the marker byte
    // at a returned offset can be read without another check.
    const auto objectOffset = [&](std::uint64_t index) -> std::optional<std::uint64_t> {
        if (index >= *objectCount) return std::nullopt;
        auto offset = bplistUnsigned(bytes, *tableOffset + index * *offsetWidth, *offsetWidth);
        if (!offset || *offset >= trailer) return std::nullopt;
        return offset;
    };
    // An object's element count: the marker's low four bits, or an integer object after it
    // when they are all set; and where the object's content starts.
    const auto countAt = [&](std::uint64_t at) -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
        const auto marker = static_cast<unsigned char>(bytes[at]);
        // Marker D3 means 3 entries, with the content starting at the next byte.
        if ((marker & 0x0F) != 0x0F) return std::pair<std::uint64_t, std::uint64_t>{marker & 0x0Fu, at + 1};
        const auto intMarker = bplistUnsigned(bytes, at + 1, 1);
        // The count that follows must be an integer object, high four bits 1, whose low bits give
        // its width as a power of two: 1, 2, 4 or 8 bytes. For DF 10 14 the width is 1, the count
        // 20, and the content starts 3 bytes after the marker.
        if (!intMarker || (*intMarker & 0xF0) != 0x10 || (*intMarker & 0x0F) > 3) return std::nullopt;
        const std::uint64_t width = std::uint64_t{1} << (*intMarker & 0x0F);
        auto count = bplistUnsigned(bytes, at + 2, width);
        if (!count) return std::nullopt;
        return std::pair<std::uint64_t, std::uint64_t>{*count, at + 2 + width};
    };
    // Per object: 0 not read yet, 1 no NUL, 2 NUL inside.
    std::vector<std::uint8_t> keyState(static_cast<std::size_t>(*objectCount), 0);
    // Whether the object used as a key holds a NUL. An empty result means the budget ran out;
    // false also covers references and objects that cannot be followed as strings. Dictionaries
    // often share key objects, so each answer is remembered by object index.
    const auto keyHasNul = [&](std::uint64_t index) -> std::optional<bool> {
        if (index >= *objectCount) return false;
        auto& state = keyState[static_cast<std::size_t>(index)];
        if (state != 0) return state == 2;
        // Recorded ahead of the reading so that every early return of false is remembered too.
        // When the budget runs out the entry is not yet proven, but the caller then ends the whole
        // check.
        state = 1;
        const auto at = objectOffset(index);
        if (!at) return false;
        const auto type = static_cast<unsigned char>(bytes[*at]) >> 4;
        if (type != 0x5 && type != 0x6 && type != 0x7) return false;
        const auto counted = countAt(*at);
        if (!counted) return false;
        const auto [count, start] = *counted;
        // Type 6 holds UTF-16, where the count is in units of two bytes; the other two types count
        // single bytes.
        const std::uint64_t unit = type == 0x6 ? 2 : 1;
        // Dividing the remaining room, instead of multiplying the count, keeps a huge stored count
        // from wrapping past this test.
        if (start > trailer || count > (trailer - start) / unit) return false;
        if (!spend(count)) return std::nullopt;
        for (std::uint64_t i = 0; i < count; ++i) {
            // In UTF-16 both bytes must be zero: the letter A is 00 41 and is no NUL.
            const bool nul = unit == 1 ? bytes[start + i] == '\0'
                                       : (bytes[start + 2 * i] == '\0' && bytes[start + 2 * i + 1] == '\0');
            if (nul) {
                state = 2;
                return true;
            }
        }
        return false;
    };
    std::unordered_set<std::uint64_t> dictionaries;
    for (std::uint64_t index = 0; index < *objectCount; ++index) {
        const auto at = objectOffset(index);
        // Several table entries may point at the same offset; the set makes sure a dictionary is
        // walked once, not once per entry.
        if (!at || (static_cast<unsigned char>(bytes[*at]) >> 4) != 0xD || !dictionaries.insert(*at).second) continue;
        const auto counted = countAt(*at);
        if (!counted) continue;
        const auto [count, start] = *counted;
        // A dictionary stores all its key references first and its value references after them.
        // Only the keys matter here, so only their part has to fit.
        if (start > trailer || count > (trailer - start) / *referenceWidth) continue;
        if (!spend(count)) return BplistKeyCheck::TooComplex;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto key = bplistUnsigned(bytes, start + i * *referenceWidth, *referenceWidth);
            if (!key) continue;
            const auto nul = keyHasNul(*key);
            // An empty result has to be tested before it is dereferenced; it stands for an
            // exhausted budget, not for a missing key.
            if (!nul) return BplistKeyCheck::TooComplex;
            if (*nul) return BplistKeyCheck::KeyWithNul;
        }
    }
    return BplistKeyCheck::Clean;
}

// Copies a library node and everything below it into a value. The root has depth 0, so with
// maxDepth 2 a third nested level is refused, which also bounds this function's recursion. The
// first error in a child ends the conversion, and no partial tree is returned. The node stays
// owned by the caller.
Result<PropertyListValue> convertPlistNode(plist_t node, std::size_t depth, const PropertyListLimits& limits) {
    if (depth > limits.maxDepth) return Error{ELOOP, "plist", {}, "property list nested too deeply"};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyListValue::boolean(value != 0);
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyListValue::integer(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyListValue::real(value);
    }
    case PLIST_STRING: {
        // The pointer form keeps a string with an embedded NUL whole; libplist's copying
        // accessor asserts on one, which would abort the process on a hostile file.
        std::uint64_t length = 0;
        const char* raw = plist_get_string_ptr(node, &length);
        return PropertyListValue::string(raw ? std::string(raw, length) : std::string());
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // The library counts from 2001, values from 1970: 0 seconds and 500000 microseconds become
        // 978307200.5.
        return PropertyListValue::date(kPlistEpochOffset + seconds + micros / 1e6);
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        // The pointer reaches into the node, so the bytes are copied with their explicit length;
        // data may hold zeros anywhere.
        const char* raw = plist_get_data_ptr(node, &length);
        return PropertyListValue::data(raw ? std::string(raw, length) : std::string());
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return PropertyListValue::uid(value);
    }
    case PLIST_ARRAY: {
        std::vector<PropertyListValue> elements;
        const std::uint32_t count = plist_array_get_size(node);
        elements.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto element = convertPlistNode(plist_array_get_item(node, i), depth + 1, limits);
            if (!element) return element.error();
            elements.push_back(std::move(element).value());
        }
        return PropertyListValue::array(std::move(elements));
    }
    case PLIST_DICT: {
        PropertyListValue dictionary = PropertyListValue::dictionary();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        if (!iterator) return dictionary;
        // The iterator belongs to the caller and is released on every way out, including an error
        // in a nested value.
        const std::unique_ptr<void, decltype(&std::free)> iteratorHolder(iterator, &std::free);
        for (;;) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &value);
            // The key is a fresh copy for each item. It is held before the end test and before the
            // conversion, so neither exit leaks it.
            const PlistCStringHolder key(rawKey);
            // A null value is how the library reports that the items are used up.
            if (!value) break;
            auto converted = convertPlistNode(value, depth + 1, limits);
            if (!converted) return converted.error();
            dictionary.addMember(rawKey ? std::string(rawKey) : std::string(), std::move(converted).value());
        }
        return dictionary;
    }
    default:
        // A node type with no counterpart among the values refuses the whole document instead of
        // being dropped silently.
        return Error{EINVAL, "plist", {}, "unsupported property-list node"};
    }
}

// Builds the library's form of a value, the reverse of convertPlistNode. The caller owns the
// returned node; a child passes to its array or dictionary when it is added, so only the top node
// is freed.
plist_t buildPlistNode(const PropertyListValue& value) {
    using Type = PropertyListValue::Type;
    switch (value.type()) {
    case Type::String: return plist_new_string(value.stringValue()->c_str());
    case Type::Boolean: return plist_new_bool(*value.booleanValue() ? 1 : 0);
    case Type::Integer: return plist_new_uint(static_cast<std::uint64_t>(*value.integerValue()));
    case Type::Real: return plist_new_real(*value.realValue());
    case Type::Date: {
        const double since = *value.dateValue() - kPlistEpochOffset;
        // The cast cuts toward zero, and the rest keeps its sign: 1.25 seconds after the 2001
        // epoch gives 1 and 250000, half a second before it gives 0 and -500000. convertPlistNode
        // adds both parts, which restores either time.
        const auto seconds = static_cast<std::int32_t>(since);
        return plist_new_date(seconds, static_cast<std::int32_t>((since - seconds) * 1e6));
    }
    case Type::Data: return plist_new_data(value.dataBytes().data(), value.dataBytes().size());
    case Type::Uid: return plist_new_uid(static_cast<std::uint64_t>(value.uidValue()));
    case Type::Array: {
        plist_t array = plist_new_array();
        for (const auto& element : value.elements()) plist_array_append_item(array, buildPlistNode(element));
        return array;
    }
    case Type::Dictionary: {
        plist_t dictionary = plist_new_dict();
        // Keys and elements are parallel lists: the key at i names the element at i.
        for (std::size_t i = 0; i < value.keys().size(); ++i) {
            plist_dict_set_item(dictionary, value.keys()[i].c_str(), buildPlistNode(value.elements()[i]));
        }
        return dictionary;
    }
    }
    // Each case above returns, so this is reached only by a type value that has no case.
    return plist_new_string("");
}

}  // namespace

// The library tree lives only for this call, and the encoded bytes are copied out before both are
// released. The buffer pointer starts null and stays so when the encoder produces nothing, which
// is the failure reported here.
Result<std::string> serializePropertyList(const PropertyListValue& value, PropertyListFormat format) {
    const PlistHolder root(buildPlistNode(value));
    char* raw = nullptr;
    std::uint32_t length = 0;
    if (format == PropertyListFormat::Xml) {
        plist_to_xml(static_cast<plist_t>(root.get()), &raw, &length);
    } else {
        plist_to_bin(static_cast<plist_t>(root.get()), &raw, &length);
    }
    const PlistCStringHolder bytes(raw);
    if (!raw) return Error{EINVAL, "plist", {}, "cannot encode the property list"};
    // Binary output contains zero bytes, so the length must be passed; reading up to the first NUL
    // would cut it.
    return std::string(raw, length);
}

PropertyListValue PropertyListValue::string(std::string text) {
    PropertyListValue v;
    v.m_type = Type::String;
    v.m_text = std::move(text);
    return v;
}

PropertyListValue PropertyListValue::boolean(bool value) {
    PropertyListValue v;
    v.m_type = Type::Boolean;
    v.m_boolean = value;
    return v;
}

PropertyListValue PropertyListValue::integer(std::int64_t value) {
    PropertyListValue v;
    v.m_type = Type::Integer;
    v.m_integer = value;
    return v;
}

PropertyListValue PropertyListValue::real(double value) {
    PropertyListValue v;
    v.m_type = Type::Real;
    v.m_real = value;
    return v;
}

// Shares m_real with real numbers; only the type keeps a date from being read as one.
PropertyListValue PropertyListValue::date(double secondsSinceUnixEpoch) {
    PropertyListValue v;
    v.m_type = Type::Date;
    v.m_real = secondsSinceUnixEpoch;
    return v;
}

// Bytes go into the same field as string text, told apart by the type.
PropertyListValue PropertyListValue::data(std::string bytes) {
    PropertyListValue v;
    v.m_type = Type::Data;
    v.m_text = std::move(bytes);
    return v;
}

PropertyListValue PropertyListValue::uid(std::uint64_t value) {
    PropertyListValue v;
    v.m_type = Type::Uid;
    // Stored in the signed field shared with integers; uidValue casts back, so all 64 bits
    // survive.
    v.m_integer = static_cast<std::int64_t>(value);
    return v;
}

PropertyListValue PropertyListValue::array(std::vector<PropertyListValue> elements) {
    PropertyListValue v;
    v.m_type = Type::Array;
    v.m_elements = std::move(elements);
    return v;
}

// Relies on a default-constructed value being an empty dictionary; a different default type would
// make member find nothing in it.
PropertyListValue PropertyListValue::dictionary() { return PropertyListValue(); }

// Does not look at the type: on a string value it returns the text, so callers check the type
// first.
const std::string& PropertyListValue::dataBytes() const noexcept { return m_text; }

std::uint64_t PropertyListValue::uidValue() const noexcept { return static_cast<std::uint64_t>(m_integer); }

// The pointer reaches into this value and must not outlive it. Data gives null here although it
// uses the same field.
const std::string* PropertyListValue::stringValue() const noexcept {
    return m_type == Type::String ? &m_text : nullptr;
}

std::optional<bool> PropertyListValue::booleanValue() const noexcept {
    return m_type == Type::Boolean ? std::optional(m_boolean) : std::nullopt;
}

std::optional<std::int64_t> PropertyListValue::integerValue() const noexcept {
    return m_type == Type::Integer ? std::optional(m_integer) : std::nullopt;
}

// Answers for Real alone: a date gives nothing, and an integer is not converted.
std::optional<double> PropertyListValue::realValue() const noexcept {
    return m_type == Type::Real ? std::optional(m_real) : std::nullopt;
}

std::optional<double> PropertyListValue::dateValue() const noexcept {
    return m_type == Type::Date ? std::optional(m_real) : std::nullopt;
}

// Searches in stored order, so of two equal keys the first one added is found. The returned
// pointer can dangle after the next addMember, which may move the elements.
const PropertyListValue* PropertyListValue::member(std::string_view key) const noexcept {
    if (m_type != Type::Dictionary) return nullptr;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) return &m_elements[i];
    }
    return nullptr;
}

// The two lists must grow together, since member and buildPlistNode pair them by index. Equal keys
// are not merged.
void PropertyListValue::addMember(std::string key, PropertyListValue value) {
    m_keys.push_back(std::move(key));
    m_elements.push_back(std::move(value));
}

Result<PropertyListValue> parsePropertyList(std::string_view bytes, const PropertyListLimits& limits) {
    // The second limit holds whatever the caller allows: the library takes a 32-bit length, and a
    // larger size would be cut by the cast below.
    if (bytes.size() > limits.maxBytes || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Error{EFBIG, "plist", {}, "property list too large"};
    }
    if (bytes.empty()) return Error{EINVAL, "plist", {}, "empty property list"};
    // Has to come before plist_from_memory, which would meet a bad key with an abort instead of an
    // error.
    switch (checkBplistKeys(bytes)) {
    case BplistKeyCheck::Clean: break;
    case BplistKeyCheck::KeyWithNul: return Error{EINVAL, "plist", {}, "a dictionary key holds a NUL character"};
    case BplistKeyCheck::TooComplex: return Error{EINVAL, "plist", {}, "property list too complex"};
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root) return Error{EINVAL, "plist", {}, "not a property list"};
    const PlistHolder holder(root);
    return convertPlistNode(root, 0, limits);
}

Result<PropertyListValue> readPropertyListFile(std::string_view path, const PropertyListLimits& limits) {
    auto status = lstatPath(path);
    if (!status) return status.error();
    if (!status->isRegularFile()) return Error{EINVAL, "plist", std::string(path), "not a regular file"};
    // A negative size is refused before the cast, which would turn it into a huge unsigned number.
    // Checking here avoids reading a file that is already known to be too large.
    if (status->logicalBytes < 0 || static_cast<std::uint64_t>(status->logicalBytes) > limits.maxBytes) {
        return Error{EFBIG, "plist", std::string(path), "property list too large"};
    }
    // One byte more than the cap tells a file that grew since the stat from one that fits.
    auto bytes = readRegularFileHead(path, limits.maxBytes + 1);
    if (!bytes) return Error{EIO, "read", std::string(path), "cannot read the file"};
    // With a cap of 1000, up to 1001 bytes arrive here; if the extra byte is present, the parser's
    // own size test refuses the file.
    auto parsed = parsePropertyList(*bytes, limits);
    if (!parsed) {
        // The parser sees only bytes and leaves the path of its errors empty, so it is filled in
        // here.
        Error error = parsed.error();
        error.path = std::string(path);
        return error;
    }
    return parsed;
}

}  // namespace sorvi::platform
