#include "platform/JsonPullReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "platform/Paths.h"
#include "platform/Utf8Append.h"

namespace sorvi::platform::json {

namespace {

bool pullIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }


}  // namespace

JsonPullReader::JsonPullReader(std::string_view text, const ParseLimits& limits) : m_text(text), m_limits(limits) {}

bool JsonPullReader::fail() {
    m_failed = true;
    return false;
}

void JsonPullReader::skipWhitespace() {
    while (!atEnd()) {
        const unsigned char c = current();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++m_position;
    }
}

JsonPullReader::Kind JsonPullReader::peek() {
    if (m_failed) return Kind::Invalid;
    skipWhitespace();
    if (atEnd()) return Kind::Invalid;
    switch (current()) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Boolean;
    case 'n': return Kind::Null;
    default: return current() == '-' || pullIsDigit(current()) ? Kind::Number : Kind::Invalid;
    }
}

bool JsonPullReader::enter() {
    if (++m_depth > m_limits.maxDepth) return fail();
    if (m_frames.size() < m_depth) m_frames.resize(m_depth);
    Frame& frame = m_frames[m_depth - 1];
    frame.first = true;
    frame.keys.clear();
    ++m_position;
    return true;
}

void JsonPullReader::leave() {
    ++m_position;
    --m_depth;
}

bool JsonPullReader::beginObject() {
    if (peek() != Kind::Object) return fail();
    return enter();
}

bool JsonPullReader::beginArray() {
    if (peek() != Kind::Array) return fail();
    return enter();
}

bool JsonPullReader::nextMember(std::string& key) {
    if (m_failed || m_depth == 0) return fail();
    Frame& frame = m_frames[m_depth - 1];
    skipWhitespace();
    if (atEnd()) return fail();
    if (frame.first) {
        frame.first = false;
        if (current() == '}') {
            leave();
            return false;
        }
    } else {
        if (current() == '}') {
            leave();
            return false;
        }
        if (current() != ',') return fail();
        ++m_position;
        skipWhitespace();
    }
    if (atEnd() || current() != '"') return fail();
    key.clear();
    if (!readString(key)) return false;
    if (std::find(frame.keys.begin(), frame.keys.end(), key) != frame.keys.end()) return fail();
    frame.keys.push_back(key);
    skipWhitespace();
    if (atEnd() || current() != ':') return fail();
    ++m_position;
    return true;
}

bool JsonPullReader::nextElement() {
    if (m_failed || m_depth == 0) return fail();
    Frame& frame = m_frames[m_depth - 1];
    skipWhitespace();
    if (atEnd()) return fail();
    if (current() == ']') {
        leave();
        return false;
    }
    if (frame.first) {
        frame.first = false;
        return true;
    }
    if (current() != ',') return fail();
    ++m_position;
    return true;
}

bool JsonPullReader::readLiteral(std::string_view word) {
    if (m_text.substr(m_position, word.size()) != word) return fail();
    m_position += word.size();
    return true;
}

bool JsonPullReader::readBoolean(bool& out) {
    if (peek() != Kind::Boolean) return fail();
    out = current() == 't';
    return readLiteral(out ? "true" : "false");
}

bool JsonPullReader::readNull() {
    if (peek() != Kind::Null) return fail();
    return readLiteral("null");
}

bool JsonPullReader::readNumber(Json& out) {
    if (peek() != Kind::Number) return fail();
    const std::size_t start = m_position;
    const bool negative = current() == '-';
    if (negative) ++m_position;
    if (atEnd() || !pullIsDigit(current())) return fail();
    if (current() == '0') {
        ++m_position;
        if (!atEnd() && pullIsDigit(current())) return fail();
    } else {
        while (!atEnd() && pullIsDigit(current())) ++m_position;
    }
    bool integral = true;
    if (!atEnd() && current() == '.') {
        integral = false;
        ++m_position;
        if (atEnd() || !pullIsDigit(current())) return fail();
        while (!atEnd() && pullIsDigit(current())) ++m_position;
    }
    if (!atEnd() && (current() == 'e' || current() == 'E')) {
        integral = false;
        ++m_position;
        if (!atEnd() && (current() == '+' || current() == '-')) ++m_position;
        if (atEnd() || !pullIsDigit(current())) return fail();
        while (!atEnd() && pullIsDigit(current())) ++m_position;
    }
    const char* first = m_text.data() + start;
    const char* last = m_text.data() + m_position;
    if (integral) {
        if (negative) {
            std::int64_t value = 0;
            const auto [end, ec] = std::from_chars(first, last, value);
            if (ec != std::errc() || end != last) return fail();
            out = value;
        } else {
            std::uint64_t value = 0;
            const auto [end, ec] = std::from_chars(first, last, value);
            if (ec != std::errc() || end != last) return fail();
            out = value;
        }
        return true;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return fail();
    out = value;
    return true;
}

bool JsonPullReader::readHex4(std::uint32_t& unit) {
    if (m_text.size() - m_position < 4) return fail();
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = current();
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return fail();
        }
        unit = unit * 16 + digit;
        ++m_position;
    }
    return true;
}

bool JsonPullReader::readEscape(std::string& out) {
    ++m_position;  // '\'
    if (atEnd()) return fail();
    const unsigned char c = current();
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
    default: return fail();
    }
    std::uint32_t unit = 0;
    if (!readHex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (m_text.substr(m_position, 2) != "\\u") return fail();
        m_position += 2;
        std::uint32_t low = 0;
        if (!readHex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail();
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, unit);
    return true;
}

bool JsonPullReader::readString(std::string& out) {
    if (peek() != Kind::String) return fail();
    ++m_position;  // opening quote
    while (true) {
        // Plain ASCII runs are copied whole.
        std::size_t run = m_position;
        while (run < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[run]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++run;
        }
        out.append(m_text.data() + m_position, run - m_position);
        m_position = run;
        if (atEnd()) return fail();
        const unsigned char c = current();
        if (c == '"') {
            ++m_position;
            return true;
        }
        if (c == '\\') {
            if (!readEscape(out)) return false;
            continue;
        }
        if (c < 0x20) return fail();
        std::size_t length = 0;
        for (std::size_t candidate = 2; candidate <= 4 && m_position + candidate <= m_text.size(); ++candidate) {
            if (isValidUtf8(m_text.substr(m_position, candidate))) {
                length = candidate;
                break;
            }
        }
        if (length == 0) return fail();
        out.append(m_text.substr(m_position, length));
        m_position += length;
    }
}

bool JsonPullReader::skipValue() {
    switch (peek()) {
    case Kind::Object: {
        if (!beginObject()) return false;
        std::string key;
        while (nextMember(key)) {
            if (!skipValue()) return false;
        }
        return !m_failed;
    }
    case Kind::Array:
        if (!beginArray()) return false;
        while (nextElement()) {
            if (!skipValue()) return false;
        }
        return !m_failed;
    case Kind::String: {
        std::string text;
        return readString(text);
    }
    case Kind::Number: {
        Json number;
        return readNumber(number);
    }
    case Kind::Boolean: {
        bool value = false;
        return readBoolean(value);
    }
    case Kind::Null: return readNull();
    case Kind::Invalid: return fail();
    }
    return fail();
}

bool JsonPullReader::finish() {
    if (m_failed || m_depth != 0) return fail();
    skipWhitespace();
    if (!atEnd()) return fail();
    return true;
}

}  // namespace sorvi::platform::json
