#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Utf8Append.h"

namespace sorvi::platform::json {

// What a token of JSON text broke. The tree parser (Json.cpp) turns each into its message; the
// pull reader (JsonPullReader.cpp) only needs to know that one did.
enum class JsonTokenFault : std::uint8_t {
    EndOfInput,
    UnterminatedString,
    ControlCharacter,
    InvalidUtf8,
    InvalidEscape,
    HexDigits,
    LoneLowSurrogate,
    LoneHighSurrogate,
    NumberDigits,
    LeadingZero,
    FractionDigits,
    ExponentDigits,
    IntegerRange,
    DoubleRange,
};

// The token rules of the strict JSON readers, written once for both: whitespace, strings (valid
// UTF-8, no raw control characters, the eight short escapes and \u escapes with surrogates in
// pairs only), numbers (no leading zeros, digits on both sides of "." and after "e", integers as
// uint64 or int64 and refused past 64 bits, other numbers as finite doubles) and the literals.
// The readers keep the structure (objects, arrays, member names, depth) themselves.
//
// Internal to the two readers; a view over the text, which must outlive it. A read that fails
// returns false and leaves the fault and its offset (the first fault only); the position is then
// unspecified. Inline because both readers call it per token.
class JsonTokenScanner {
public:
    explicit JsonTokenScanner(std::string_view text) noexcept : m_text(text) {}

    // From now on an integer beyond 64 bits is read as the nearest double instead of refused:
    // for text other programs write, where such a number is a measurement, not an identity.
    void readWideIntegersAsDoubles() noexcept { m_wideIntegersAsDoubles = true; }

    [[nodiscard]] std::size_t position() const noexcept { return m_position; }
    [[nodiscard]] bool atEnd() const noexcept { return m_position >= m_text.size(); }
    // The byte at the position; only when !atEnd().
    [[nodiscard]] unsigned char current() const noexcept { return static_cast<unsigned char>(m_text[m_position]); }
    void advance() noexcept { ++m_position; }

    void skipWhitespace() noexcept {
        while (!atEnd()) {
            const unsigned char c = current();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_position;
        }
    }

    // Steps over `word` ("true", "false", "null") when the text continues with it.
    [[nodiscard]] bool consume(std::string_view word) noexcept {
        if (m_text.substr(m_position, word.size()) != word) return false;
        m_position += word.size();
        return true;
    }

    [[nodiscard]] JsonTokenFault fault() const noexcept { return m_fault; }
    [[nodiscard]] std::size_t faultOffset() const noexcept { return m_faultOffset; }

    // The string whose opening quote is at the position, decoded and appended to `out`; the
    // position ends after the closing quote.
    [[nodiscard]] bool readString(std::string& out) {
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
            if (atEnd()) return fail(JsonTokenFault::UnterminatedString, m_position);
            const unsigned char c = current();
            if (c == '"') {
                ++m_position;
                return true;
            }
            if (c == '\\') {
                if (!readEscape(out)) return false;
                continue;
            }
            if (c < 0x20) return fail(JsonTokenFault::ControlCharacter, m_position);
            const std::size_t length = utf8SequenceLength();
            if (length == 0) return fail(JsonTokenFault::InvalidUtf8, m_position);
            out.append(m_text.substr(m_position, length));
            m_position += length;
        }
    }

    // The number that starts at the position ('-' or a digit), typed: uint64 for a whole number
    // without a sign, int64 for a negative one, else a finite double.
    [[nodiscard]] bool readNumber(Json& out) {
        const std::size_t start = m_position;
        const bool negative = current() == '-';
        if (negative) ++m_position;
        if (atEnd() || !isDigit(current())) return fail(JsonTokenFault::NumberDigits, m_position);
        if (current() == '0') {
            ++m_position;
            if (!atEnd() && isDigit(current())) return fail(JsonTokenFault::LeadingZero, m_position);
        } else {
            skipDigits();
        }
        bool integral = true;
        if (!atEnd() && current() == '.') {
            integral = false;
            ++m_position;
            if (atEnd() || !isDigit(current())) return fail(JsonTokenFault::FractionDigits, m_position);
            skipDigits();
        }
        if (!atEnd() && (current() == 'e' || current() == 'E')) {
            integral = false;
            ++m_position;
            if (!atEnd() && (current() == '+' || current() == '-')) ++m_position;
            if (atEnd() || !isDigit(current())) return fail(JsonTokenFault::ExponentDigits, m_position);
            skipDigits();
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_position;
        if (integral && m_wideIntegersAsDoubles && !fitsIn64Bits(first, last, negative)) integral = false;
        if (integral) {
            if (negative) {
                std::int64_t value = 0;
                const auto [end, ec] = std::from_chars(first, last, value);
                if (ec != std::errc() || end != last) return fail(JsonTokenFault::IntegerRange, start);
                out = value;
            } else {
                std::uint64_t value = 0;
                const auto [end, ec] = std::from_chars(first, last, value);
                if (ec != std::errc() || end != last) return fail(JsonTokenFault::IntegerRange, start);
                out = value;
            }
            return true;
        }
        double value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last || !std::isfinite(value)) return fail(JsonTokenFault::DoubleRange, start);
        out = value;
        return true;
    }

    [[nodiscard]] static bool isDigit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

private:
    bool fail(JsonTokenFault fault, std::size_t offset) noexcept {
        m_fault = fault;
        m_faultOffset = offset;
        return false;
    }

    [[nodiscard]] static bool fitsIn64Bits(const char* first, const char* last, bool negative) noexcept {
        if (negative) {
            std::int64_t value = 0;
            return std::from_chars(first, last, value).ec == std::errc();
        }
        std::uint64_t value = 0;
        return std::from_chars(first, last, value).ec == std::errc();
    }

    void skipDigits() noexcept {
        while (!atEnd() && isDigit(current())) ++m_position;
    }

    bool readHex4(std::uint32_t& unit) noexcept {
        if (m_text.size() - m_position < 4) return fail(JsonTokenFault::HexDigits, m_position);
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
                return fail(JsonTokenFault::HexDigits, m_position);
            }
            unit = unit * 16 + digit;
            ++m_position;
        }
        return true;
    }

    bool readEscape(std::string& out) {
        const std::size_t escapeStart = m_position;
        ++m_position;  // '\'
        if (atEnd()) return fail(JsonTokenFault::EndOfInput, m_position);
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
        default: return fail(JsonTokenFault::InvalidEscape, escapeStart);
        }
        std::uint32_t unit = 0;
        if (!readHex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(JsonTokenFault::LoneLowSurrogate, escapeStart);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (m_text.substr(m_position, 2) != "\\u") return fail(JsonTokenFault::LoneHighSurrogate, escapeStart);
            m_position += 2;
            std::uint32_t low = 0;
            if (!readHex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail(JsonTokenFault::LoneHighSurrogate, escapeStart);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, unit);
        return true;
    }

    // Length of the valid UTF-8 sequence of two to four bytes at the position, or 0.
    [[nodiscard]] std::size_t utf8SequenceLength() const {
        for (std::size_t length = 2; length <= 4 && m_position + length <= m_text.size(); ++length) {
            if (isValidUtf8(m_text.substr(m_position, length))) return length;
        }
        return 0;
    }

    std::string_view m_text;
    std::size_t m_position = 0;
    JsonTokenFault m_fault = JsonTokenFault::EndOfInput;
    bool m_wideIntegersAsDoubles = false;
    std::size_t m_faultOffset = 0;
};

}  // namespace sorvi::platform::json
