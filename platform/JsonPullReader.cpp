/*
 * Walks a JSON text with one scanner and a stack of frames, one per open container. The typed
 * reads first call peek(), which leaves the scanner on the first byte of the value, and then
 * consume the token. beginObject() and beginArray() open a frame through enter(), while
 * nextMember() and nextElement() handle the commas and close the frame at the matching bracket. A
 * fault latches m_failed through fail(), and nothing resets it.
 */
#include "platform/JsonPullReader.h"

#include <algorithm>

namespace sorvi::platform::json {

JsonPullReader::JsonPullReader(std::string_view text, const ParseLimits& limits) : m_scan(text), m_limits(limits) {}

bool JsonPullReader::fail() {
    m_failed = true;
    return false;
}

// Judges by one byte and records no fault: "txt" is reported as Boolean and refused later by
// readLiteral(), and Invalid becomes a failure only when a later call acts on it.
JsonPullReader::Kind JsonPullReader::peek() {
    if (m_failed) return Kind::Invalid;
    m_scan.skipWhitespace();
    if (m_scan.atEnd()) return Kind::Invalid;
    switch (m_scan.current()) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Boolean;
    case 'n': return Kind::Null;
    default:
        return m_scan.current() == '-' || JsonTokenScanner::isDigit(m_scan.current()) ? Kind::Number : Kind::Invalid;
    }
}

bool JsonPullReader::enter() {
    // Depth counts from 1, so with maxDepth 2 the text "[[[" fails at its third bracket. Checking
    // before the resize keeps m_frames within the limit too.
    if (++m_depth > m_limits.maxDepth) return fail();
    if (m_frames.size() < m_depth) m_frames.resize(m_depth);
    Frame& frame = m_frames[m_depth - 1];
    // An earlier container at this depth may have used the slot; without the reset, the second
    // object in [{"a":1},{"a":2}] would fail as a duplicate.
    frame.first = true;
    frame.keys.clear();
    m_scan.advance();
    return true;
}

void JsonPullReader::leave() {
    m_scan.advance();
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
    m_scan.skipWhitespace();
    if (m_scan.atEnd()) return fail();
    if (m_scan.current() == '}') {
        leave();
        return false;
    }
    if (frame.first) {
        frame.first = false;
    } else {
        if (m_scan.current() != ',') return fail();
        m_scan.advance();
        m_scan.skipWhitespace();
    }
    // A comma must be followed by a name, so {"a":1,} fails here on the brace.
    if (m_scan.atEnd() || m_scan.current() != '"') return fail();
    key.clear();
    if (!m_scan.readString(key)) return fail();
    if (std::find(frame.keys.begin(), frame.keys.end(), key) != frame.keys.end()) return fail();
    frame.keys.push_back(key);
    m_scan.skipWhitespace();
    if (m_scan.atEnd() || m_scan.current() != ':') return fail();
    m_scan.advance();
    return true;
}

bool JsonPullReader::nextElement() {
    if (m_failed || m_depth == 0) return fail();
    Frame& frame = m_frames[m_depth - 1];
    m_scan.skipWhitespace();
    if (m_scan.atEnd()) return fail();
    if (m_scan.current() == ']') {
        leave();
        return false;
    }
    if (frame.first) {
        frame.first = false;
        return true;
    }
    if (m_scan.current() != ',') return fail();
    // What follows the comma is left to the next read: for [1,] this returns true, and that read
    // then fails because peek() finds a bracket.
    m_scan.advance();
    return true;
}

bool JsonPullReader::readLiteral(std::string_view word) { return m_scan.consume(word) || fail(); }

bool JsonPullReader::readBoolean(bool& out) {
    if (peek() != Kind::Boolean) return fail();
    // Set before the whole word is checked, so out means something only when the call returns
    // true.
    out = m_scan.current() == 't';
    return readLiteral(out ? "true" : "false");
}

bool JsonPullReader::readNull() {
    if (peek() != Kind::Null) return fail();
    return readLiteral("null");
}

bool JsonPullReader::readNumber(Json& out) {
    if (peek() != Kind::Number) return fail();
    return m_scan.readNumber(out) || fail();
}

bool JsonPullReader::readString(std::string& out) {
    if (peek() != Kind::String) return fail();
    return m_scan.readString(out) || fail();
}

// Recurses once per nested container; enter() refuses anything deeper than maxDepth, which bounds
// the call stack as well.
bool JsonPullReader::skipValue() {
    switch (peek()) {
    case Kind::Object: {
        if (!beginObject()) return false;
        std::string key;
        while (nextMember(key)) {
            if (!skipValue()) return false;
        }
        // nextMember() returns false both at the closing brace and on a fault; m_failed tells the
        // two apart.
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
    m_scan.skipWhitespace();
    if (!m_scan.atEnd()) return fail();
    return true;
}

}  // namespace sorvi::platform::json
