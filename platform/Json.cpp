#include "platform/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/Paths.h"
#include "platform/Utf8Append.h"

// nlohmann's own parser lets the last of two duplicate members win, turns integers beyond
// 64 bits into doubles and reports only a byte offset; the stored files need all three
// refused with a line and column, so reading is done by this small recursive-descent parser
// that builds nlohmann values. Writing uses nlohmann's serialiser after a validity check.

namespace sorvi::platform::json {
namespace {

class StrictParser {
public:
    StrictParser(std::string_view text, const ParseLimits& limits) : m_text(text), m_limits(limits) {}

    Result<Json> run() {
        Json value;
        skipWhitespace();
        if (!parseValue(value)) return takeError();
        skipWhitespace();
        if (m_position != m_text.size()) {
            fail(m_position, "unexpected data after the JSON value");
            return takeError();
        }
        return value;
    }

private:
    [[nodiscard]] bool atEnd() const { return m_position >= m_text.size(); }
    [[nodiscard]] unsigned char peek() const { return static_cast<unsigned char>(m_text[m_position]); }

    void skipWhitespace() {
        while (!atEnd()) {
            const unsigned char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_position;
        }
    }

    bool fail(std::size_t at, std::string message) {
        if (m_error) return false;
        std::size_t line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < at && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        m_error = Error::make("parse JSON", fmt::format("line {}, column {}: {}", line, at - lineStart + 1, message));
        return false;
    }

    Error takeError() { return std::move(*m_error); }

    bool failUnexpected(std::size_t at) {
        if (at >= m_text.size()) return fail(at, "unexpected end of input");
        const auto c = static_cast<unsigned char>(m_text[at]);
        if (c >= 0x21 && c < 0x7F) return fail(at, fmt::format("unexpected character '{}'", static_cast<char>(c)));
        return fail(at, fmt::format("unexpected byte 0x{:02X}", c));
    }

    bool parseValue(Json& out) {
        if (atEnd()) return fail(m_position, "unexpected end of input");
        switch (peek()) {
        case '{': return parseObject(out);
        case '[': return parseArray(out);
        case '"': {
            std::string text;
            if (!parseString(text)) return false;
            out = std::move(text);
            return true;
        }
        case 't': return parseLiteral("true", Json(true), out);
        case 'f': return parseLiteral("false", Json(false), out);
        case 'n': return parseLiteral("null", Json(nullptr), out);
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parseNumber(out);
            return failUnexpected(m_position);
        }
    }

    bool parseLiteral(std::string_view word, Json value, Json& out) {
        if (m_text.substr(m_position, word.size()) != word) return failUnexpected(m_position);
        m_position += word.size();
        out = std::move(value);
        return true;
    }

    bool enter() {
        if (++m_depth > m_limits.maxDepth) {
            return fail(m_position, fmt::format("nesting deeper than {} levels", m_limits.maxDepth));
        }
        return true;
    }

    bool parseObject(Json& out) {
        if (!enter()) return false;
        ++m_position;  // '{'
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        skipWhitespace();
        if (!atEnd() && peek() == '}') {
            ++m_position;
            --m_depth;
            return true;
        }
        while (true) {
            skipWhitespace();
            if (atEnd() || peek() != '"') {
                if (atEnd()) return fail(m_position, "unexpected end of input");
                return fail(m_position, "expected a member name in double quotes");
            }
            const std::size_t keyStart = m_position;
            std::string key;
            if (!parseString(key)) return false;
            if (members.find(key) != members.end()) {
                return fail(keyStart, fmt::format("duplicate object member {}", Json(key).dump()));
            }
            skipWhitespace();
            if (atEnd() || peek() != ':') {
                if (atEnd()) return fail(m_position, "unexpected end of input");
                return fail(m_position, "expected ':' after a member name");
            }
            ++m_position;
            skipWhitespace();
            Json value;
            if (!parseValue(value)) return false;
            members.emplace(std::move(key), std::move(value));
            skipWhitespace();
            if (atEnd()) return fail(m_position, "unexpected end of input");
            if (peek() == ',') {
                ++m_position;
                continue;
            }
            if (peek() == '}') {
                ++m_position;
                --m_depth;
                return true;
            }
            return fail(m_position, "expected ',' or '}' in an object");
        }
    }

    bool parseArray(Json& out) {
        if (!enter()) return false;
        ++m_position;  // '['
        out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        skipWhitespace();
        if (!atEnd() && peek() == ']') {
            ++m_position;
            --m_depth;
            return true;
        }
        while (true) {
            skipWhitespace();
            Json value;
            if (!parseValue(value)) return false;
            elements.push_back(std::move(value));
            skipWhitespace();
            if (atEnd()) return fail(m_position, "unexpected end of input");
            if (peek() == ',') {
                ++m_position;
                continue;
            }
            if (peek() == ']') {
                ++m_position;
                --m_depth;
                return true;
            }
            return fail(m_position, "expected ',' or ']' in an array");
        }
    }

    static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

    bool parseNumber(Json& out) {
        const std::size_t start = m_position;
        const bool negative = peek() == '-';
        if (negative) ++m_position;
        if (atEnd() || !isDigit(peek())) return fail(m_position, "a number needs digits");
        if (peek() == '0') {
            ++m_position;
            if (!atEnd() && isDigit(peek())) return fail(m_position, "leading zeros are not allowed");
        } else {
            while (!atEnd() && isDigit(peek())) ++m_position;
        }
        bool integral = true;
        if (!atEnd() && peek() == '.') {
            integral = false;
            ++m_position;
            if (atEnd() || !isDigit(peek())) return fail(m_position, "a fraction needs digits");
            while (!atEnd() && isDigit(peek())) ++m_position;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++m_position;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++m_position;
            if (atEnd() || !isDigit(peek())) return fail(m_position, "an exponent needs digits");
            while (!atEnd() && isDigit(peek())) ++m_position;
        }

        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_position;
        if (integral) {
            if (negative) {
                std::int64_t value = 0;
                const auto [end, ec] = std::from_chars(first, last, value);
                if (ec != std::errc() || end != last) {
                    return fail(start, "integer out of the 64-bit range");
                }
                out = value;
            } else {
                std::uint64_t value = 0;
                const auto [end, ec] = std::from_chars(first, last, value);
                if (ec != std::errc() || end != last) {
                    return fail(start, "integer out of the 64-bit range");
                }
                out = value;
            }
            return true;
        }
        double value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last || !std::isfinite(value)) {
            return fail(start, "number out of the range of a double");
        }
        out = value;
        return true;
    }

    bool readHex4(std::uint32_t& unit) {
        if (m_text.size() - m_position < 4) return fail(m_position, "a \\u escape needs four hex digits");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = peek();
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return fail(m_position, "a \\u escape needs four hex digits");
            }
            unit = unit * 16 + digit;
            ++m_position;
        }
        return true;
    }

    // Length of the valid UTF-8 sequence at m_position, or 0.
    [[nodiscard]] std::size_t utf8SequenceLength() const {
        for (std::size_t length = 2; length <= 4 && m_position + length <= m_text.size(); ++length) {
            if (isValidUtf8(m_text.substr(m_position, length))) return length;
        }
        return 0;
    }

    bool parseEscape(std::string& out) {
        const std::size_t escapeStart = m_position;
        ++m_position;  // '\'
        if (atEnd()) return fail(m_position, "unexpected end of input");
        const unsigned char c = peek();
        ++m_position;
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return fail(escapeStart, "invalid escape sequence");
        }
        std::uint32_t unit = 0;
        if (!readHex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(escapeStart, "lone low surrogate in a \\u escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (m_text.substr(m_position, 2) != "\\u") return fail(escapeStart, "lone high surrogate in a \\u escape");
            m_position += 2;
            std::uint32_t low = 0;
            if (!readHex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail(escapeStart, "lone high surrogate in a \\u escape");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, unit);
        return true;
    }

    bool parseString(std::string& out) {
        ++m_position;  // opening quote
        while (true) {
            if (atEnd()) return fail(m_position, "unterminated string");
            const unsigned char c = peek();
            if (c == '"') {
                ++m_position;
                return true;
            }
            if (c == '\\') {
                if (!parseEscape(out)) return false;
                continue;
            }
            if (c < 0x20) return fail(m_position, "control character in a string must be escaped");
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++m_position;
                continue;
            }
            const std::size_t length = utf8SequenceLength();
            if (length == 0) return fail(m_position, "invalid UTF-8 in a string");
            out.append(m_text.substr(m_position, length));
            m_position += length;
        }
    }

    std::string_view m_text;
    const ParseLimits& m_limits;
    std::size_t m_position = 0;
    std::size_t m_depth = 0;
    std::optional<Error> m_error;
};

// Checks that a value can be written. The location of a fault ("/key/0/...") is only spelt
// out once a fault is found: the walk keeps the steps that lead to the current node, so a
// valid document costs no string building at all.
class WritableCheck {
public:
    Status run(const Json& value) { return check(value); }

private:
    struct Step {
        const std::string* key = nullptr;  // a member name, or nullptr for an array index
        std::size_t index = 0;
    };

    [[nodiscard]] std::string location() const {
        std::string where;
        for (const Step& step : m_steps) {
            where += '/';
            if (step.key != nullptr) {
                where += *step.key;
            } else {
                where += std::to_string(step.index);
            }
        }
        return where;
    }

    Error fault(std::string message) const { return Error::make("write JSON", std::move(message), location()); }

    Status check(const Json& value) {
        switch (value.type()) {
        case Json::value_t::string:
            if (!isValidUtf8(value.get_ref<const std::string&>())) return fault("string is not valid UTF-8");
            return {};
        case Json::value_t::number_float:
            if (!std::isfinite(value.get<double>())) return fault("NaN or infinity cannot be written");
            return {};
        case Json::value_t::binary: return fault("binary values cannot be written");
        case Json::value_t::discarded: return fault("discarded value cannot be written");
        case Json::value_t::object:
            for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
                m_steps.push_back({&key, 0});
                if (!isValidUtf8(key)) return fault("member name is not valid UTF-8");
                if (Status status = check(member); !status) return status;
                m_steps.pop_back();
            }
            return {};
        case Json::value_t::array: {
            std::size_t index = 0;
            for (const Json& element : value.get_ref<const Json::array_t&>()) {
                m_steps.push_back({nullptr, index++});
                if (Status status = check(element); !status) return status;
                m_steps.pop_back();
            }
            return {};
        }
        default: return {};
        }
    }

    std::vector<Step> m_steps;
};

Result<std::string> write(const Json& value, int indent) {
    if (Status status = WritableCheck().run(value); !status) return status.error();
    try {
        return value.dump(indent, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& e) {
        return Error::make("write JSON", e.what());
    }
}

Error readError(std::string_view key, std::string message) {
    return Error::make("read JSON", std::move(message), std::string(key));
}

// The member, or nullptr when absent; an error when `object` is not an object.
Result<const Json*> member(const Json& object, std::string_view key) {
    if (!object.is_object()) return readError(key, "the value holding this member is not an object");
    const auto& members = object.get_ref<const Json::object_t&>();
    const auto found = members.find(std::string(key));
    if (found == members.end()) return static_cast<const Json*>(nullptr);
    return &found->second;
}

Result<const Json*> requiredMember(const Json& object, std::string_view key) {
    Result<const Json*> found = member(object, key);
    if (found.ok() && *found == nullptr) return readError(key, "missing member");
    return found;
}

// A number written with a fraction or exponent but a whole value ("5.0", "5e0") counts as an
// integer: peers such as the status report write whole counts that way. Only values a double
// holds exactly (magnitude up to 2^53) are taken; beyond that the text may have been rounded.
std::optional<double> wholeDouble(const Json& value) {
    if (!value.is_number_float()) return std::nullopt;
    const double number = value.get<double>();
    constexpr double kExactLimit = 9007199254740992.0;  // 2^53
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kExactLimit) return std::nullopt;
    return number;
}

template <typename T, typename Convert>
Result<T> readRequired(const Json& object, std::string_view key, Convert convert) {
    Result<const Json*> found = requiredMember(object, key);
    if (!found) return found.error();
    return convert(**found, key);
}

template <typename T, typename Convert>
Result<std::optional<T>> readOptional(const Json& object, std::string_view key, Convert convert) {
    Result<const Json*> found = member(object, key);
    if (!found) return found.error();
    if (*found == nullptr || (*found)->is_null()) return std::optional<T>();
    Result<T> value = convert(**found, key);
    if (!value) return value.error();
    return std::optional<T>(std::move(value).value());
}

}  // namespace

Result<std::int64_t> asInt64(const Json& value, std::string_view key) {
    if (const auto whole = wholeDouble(value)) return static_cast<std::int64_t>(*whole);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return readError(key, "integer too large for a signed 64-bit value");
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return readError(key, "expected an integer");
}

Result<std::uint64_t> asUInt64(const Json& value, std::string_view key) {
    if (const auto whole = wholeDouble(value)) {
        if (*whole < 0) return readError(key, "expected a non-negative integer");
        return static_cast<std::uint64_t>(*whole);
    }
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < 0) return readError(key, "expected a non-negative integer");
        return static_cast<std::uint64_t>(number);
    }
    return readError(key, "expected an integer");
}

Result<double> asDouble(const Json& value, std::string_view key) {
    if (!value.is_number()) return readError(key, "expected a number");
    const auto number = value.get<double>();
    if (!std::isfinite(number)) return readError(key, "expected a finite number");
    return number;
}

Result<std::string> asString(const Json& value, std::string_view key) {
    if (!value.is_string()) return readError(key, "expected a string");
    return value.get<std::string>();
}

Result<bool> asBool(const Json& value, std::string_view key) {
    if (!value.is_boolean()) return readError(key, "expected true or false");
    return value.get<bool>();
}

Result<Json> parseStrict(std::string_view text, const ParseLimits& limits) {
    return StrictParser(text, limits).run();
}

Result<std::string> writeCanonical(const Json& value) { return write(value, -1); }

Result<std::string> writePretty(const Json& value) {
    Result<std::string> text = write(value, 2);
    if (text) text->push_back('\n');
    return text;
}

Result<std::int64_t> readInt64(const Json& object, std::string_view key) {
    return readRequired<std::int64_t>(object, key, asInt64);
}
Result<std::uint64_t> readUInt64(const Json& object, std::string_view key) {
    return readRequired<std::uint64_t>(object, key, asUInt64);
}
Result<double> readDouble(const Json& object, std::string_view key) {
    return readRequired<double>(object, key, asDouble);
}
Result<std::string> readString(const Json& object, std::string_view key) {
    return readRequired<std::string>(object, key, asString);
}
Result<bool> readBool(const Json& object, std::string_view key) { return readRequired<bool>(object, key, asBool); }

Result<const Json*> readObject(const Json& object, std::string_view key) {
    Result<const Json*> found = requiredMember(object, key);
    if (found && !(*found)->is_object()) return readError(key, "expected an object");
    return found;
}

Result<const Json*> readArray(const Json& object, std::string_view key) {
    Result<const Json*> found = requiredMember(object, key);
    if (found && !(*found)->is_array()) return readError(key, "expected an array");
    return found;
}

Result<std::optional<std::int64_t>> readOptionalInt64(const Json& object, std::string_view key) {
    return readOptional<std::int64_t>(object, key, asInt64);
}
Result<std::optional<std::uint64_t>> readOptionalUInt64(const Json& object, std::string_view key) {
    return readOptional<std::uint64_t>(object, key, asUInt64);
}
Result<std::optional<double>> readOptionalDouble(const Json& object, std::string_view key) {
    return readOptional<double>(object, key, asDouble);
}
Result<std::optional<std::string>> readOptionalString(const Json& object, std::string_view key) {
    return readOptional<std::string>(object, key, asString);
}
Result<std::optional<bool>> readOptionalBool(const Json& object, std::string_view key) {
    return readOptional<bool>(object, key, asBool);
}

Result<const Json*> readOptionalMember(const Json& object, std::string_view key) {
    Result<const Json*> found = member(object, key);
    if (found && *found != nullptr && (*found)->is_null()) return static_cast<const Json*>(nullptr);
    return found;
}

Result<const Json*> readMember(const Json& object, std::string_view key) {
    Result<const Json*> found = readOptionalMember(object, key);
    if (found && *found == nullptr) return readError(key, "missing member");
    return found;
}

Result<const Json*> readOptionalArray(const Json& object, std::string_view key) {
    Result<const Json*> found = readOptionalMember(object, key);
    if (found && *found != nullptr && !(*found)->is_array()) return readError(key, "expected an array");
    return found;
}

}  // namespace sorvi::platform::json
