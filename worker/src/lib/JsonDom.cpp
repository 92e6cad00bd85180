/*
 * Recursive-descent JSON parser that fills a JsonNode tree in place and, at the first fault,
 * returns what was read so far with the fault's offset and message. parseValue picks a method from
 * the first byte, and arrays and objects call back into it one level deeper. The methods share one
 * cursor that only moves forward; one that fails records the error and returns false, which its
 * callers pass straight up. Two helpers serve readers of the result: one turns an offset into a
 * line and column, the other looks up a member.
 */
#include "worker/src/lib/JsonDom.h"

#include "platform/Utf8Append.h"

namespace sorvi::worker {

namespace {

// Good for one run: neither the cursor nor the error is reset. It holds a view, so the text must
// outlive it.
class Parser {
public:
    Parser(std::string_view text, std::size_t maxDepth) : m_text(text), m_maxDepth(maxDepth) {}

    JsonParse run() {
        JsonParse result;
        skipSpace();
        // The root is filled directly in the result, so on failure it already holds the partial
        // tree.
        if (!parseValue(result.root, 1)) {
            result.error = std::move(m_error);
            return result;
        }
        skipSpace();
        if (m_pos < m_text.size()) {
            // Here the root is complete and an error is still set, so root.complete alone does not
            // tell that the text was accepted.
            fail(m_pos, "trailing characters");
            result.error = std::move(m_error);
        }
        return result;
    }

private:
    // Returns false so that a caller can record the fault and leave in one statement. As each
    // false ends the parse, the first error is not overwritten.
    bool fail(std::size_t offset, std::string message) {
        m_error = JsonError{offset, std::move(message)};
        return false;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skipSpace() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }

    // Expects white space to be skipped already. The offset is set before any check, so a value
    // that fails still has its position.
    bool parseValue(JsonNode& node, std::size_t depth) {
        node.offset = m_pos;
        if (atEnd()) return fail(m_pos, "EOF while parsing a value");
        switch (peek()) {
            case '{': return parseObject(node, depth);
            case '[': return parseArray(node, depth);
            case '"':
                node.kind = JsonNode::Kind::String;
                if (!parseString(node.text)) return false;
                node.complete = true;
                return true;
            case 't': return parseLiteral(node, "true", JsonNode::Kind::Bool, true);
            case 'f': return parseLiteral(node, "false", JsonNode::Kind::Bool, false);
            case 'n': return parseLiteral(node, "null", JsonNode::Kind::Null, false);
            default: break;
        }
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parseNumber(node);
        return fail(m_pos, "expected value");
    }

    // The kind is set before the word is matched, so "trux" leaves an incomplete Bool and an error
    // at offset 3. What follows the word is left to the caller: "truex" reads as true, then fails
    // at offset 4 as trailing characters.
    bool parseLiteral(JsonNode& node, std::string_view word, JsonNode::Kind kind, bool value) {
        node.kind = kind;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (m_pos >= m_text.size()) return fail(m_pos, "EOF while parsing a value");
            if (m_text[m_pos] != word[i]) return fail(m_pos, "expected ident");
            ++m_pos;
        }
        node.boolean = value;
        node.complete = true;
        return true;
    }

    // Checks the grammar only and converts nothing, so 1e999 is accepted; range and precision are
    // for the reader of the text to judge.
    bool parseNumber(JsonNode& node) {
        node.kind = JsonNode::Kind::Number;
        const std::size_t start = m_pos;
        const auto digit = [&] { return !atEnd() && peek() >= '0' && peek() <= '9'; };
        if (peek() == '-') ++m_pos;
        if (!digit()) return fail(m_pos, atEnd() ? "EOF while parsing a value" : "invalid number");
        // A leading zero must stand alone before a fraction or exponent: 0.5 and -0 pass, 01 fails
        // at offset 1.
        if (peek() == '0') {
            ++m_pos;
            if (digit()) return fail(m_pos, "invalid number");
        } else {
            while (digit()) ++m_pos;
        }
        if (!atEnd() && peek() == '.') {
            ++m_pos;
            if (!digit()) return fail(m_pos, atEnd() ? "EOF while parsing a value" : "invalid number");
            while (digit()) ++m_pos;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++m_pos;
            if (!digit()) return fail(m_pos, atEnd() ? "EOF while parsing a value" : "invalid number");
            while (digit()) ++m_pos;
        }
        // Reached only by a well-formed number; one that fails keeps an empty text.
        node.text.assign(m_text.substr(start, m_pos - start));
        node.complete = true;
        return true;
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Builds the value digit by digit: 00e9 gives 0, 0, 14, 233. On success the cursor has moved
    // exactly four bytes, which the offset arithmetic in parseString relies on.
    bool readHex4(unsigned& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (atEnd()) return fail(m_pos, "EOF while parsing a string");
            const int h = hexValue(peek());
            if (h < 0) return fail(m_pos, "invalid escape");
            value = value * 16 + static_cast<unsigned>(h);
            ++m_pos;
        }
        return true;
    }

    // At the opening quote. The text is known to be valid UTF-8, so only escapes and
    // control characters need checking.
    bool parseString(std::string& out) {
        ++m_pos;
        while (true) {
            if (atEnd()) return fail(m_pos, "EOF while parsing a string");
            const char c = peek();
            if (c == '"') {
                ++m_pos;
                return true;
            }
            // The cast matters where char is signed: the bytes of a multi-byte character would be
            // negative there and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return fail(m_pos, "control character (\\u0000-\\u001F) found while parsing a string");
            }
            // Copying byte by byte keeps multi-byte characters whole, since none of their bytes
            // can equal a quote or a backslash.
            if (c != '\\') {
                out += c;
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (atEnd()) return fail(m_pos, "EOF while parsing a string");
            const char e = peek();
            ++m_pos;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    // The cursor is past the backslash and the u, so two back is the start of the
                    // escape.
                    const std::size_t escapeStart = m_pos - 2;
                    unsigned cp = 0;
                    if (!readHex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return fail(escapeStart, "lone trailing surrogate in hex escape");
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (m_pos + 1 >= m_text.size() || m_text[m_pos] != '\\' || m_text[m_pos + 1] != 'u') {
                            return fail(escapeStart, "lone leading surrogate in hex escape");
                        }
                        m_pos += 2;
                        unsigned low = 0;
                        if (!readHex4(low)) return false;
                        // Six back is the backslash of the second escape, so this error points
                        // there and not at the first one.
                        if (low < 0xDC00 || low > 0xDFFF) return fail(m_pos - 6, "lone leading surrogate in hex escape");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    platform::appendUtf8(out, cp);
                    break;
                }
                default: return fail(m_pos - 1, "invalid escape");
            }
        }
    }

    // Called before the bracket is consumed, so the error lands on it. The limit also bounds the
    // recursion. Only arrays and objects are tested: with a limit of 127, the innermost array may
    // still hold numbers or strings at depth 128.
    bool enter(std::size_t depth) {
        if (depth > m_maxDepth) return fail(m_pos, "recursion limit exceeded");
        return true;
    }

    bool parseArray(JsonNode& node, std::size_t depth) {
        node.kind = JsonNode::Kind::Array;
        if (!enter(depth)) return false;
        ++m_pos;
        skipSpace();
        if (!atEnd() && peek() == ']') {
            node.endOffset = m_pos++;
            node.complete = true;
            return true;
        }
        while (true) {
            JsonNode child;
            const bool ok = parseValue(child, depth + 1);
            // Stored before the result is looked at, so a child that failed halfway stays in the
            // partial tree with complete still false.
            node.items.push_back(std::move(child));
            if (!ok) return false;
            skipSpace();
            if (atEnd()) return fail(m_pos, "EOF while parsing a list");
            if (peek() == ',') {
                ++m_pos;
                skipSpace();
                // Tested here because parseValue would otherwise report the bracket as "expected
                // value".
                if (!atEnd() && peek() == ']') return fail(m_pos, "trailing comma");
                continue;
            }
            if (peek() == ']') {
                node.endOffset = m_pos++;
                node.complete = true;
                return true;
            }
            return fail(m_pos, "expected `,` or `]`");
        }
    }

    bool parseObject(JsonNode& node, std::size_t depth) {
        node.kind = JsonNode::Kind::Object;
        if (!enter(depth)) return false;
        ++m_pos;
        skipSpace();
        if (!atEnd() && peek() == '}') {
            node.endOffset = m_pos++;
            node.complete = true;
            return true;
        }
        while (true) {
            if (atEnd()) return fail(m_pos, "EOF while parsing an object");
            if (peek() != '"') return fail(m_pos, "key must be a string");
            // Joins the node only after its value was attempted, so a fault in the name or a
            // missing colon leaves no member behind.
            JsonMember member;
            member.offset = m_pos;
            if (!parseString(member.name)) return false;
            skipSpace();
            if (atEnd()) return fail(m_pos, "EOF while parsing an object");
            if (peek() != ':') return fail(m_pos, "expected `:`");
            ++m_pos;
            skipSpace();
            const bool ok = parseValue(member.value, depth + 1);
            // Appended without looking for an equal name, which keeps duplicates in text order; a
            // failed value is kept too, as in parseArray.
            node.members.push_back(std::move(member));
            if (!ok) return false;
            skipSpace();
            if (atEnd()) return fail(m_pos, "EOF while parsing an object");
            if (peek() == ',') {
                ++m_pos;
                skipSpace();
                if (!atEnd() && peek() == '}') return fail(m_pos, "trailing comma");
                continue;
            }
            if (peek() == '}') {
                node.endOffset = m_pos++;
                node.complete = true;
                return true;
            }
            return fail(m_pos, "expected `,` or `}`");
        }
    }

    std::string_view m_text;
    std::size_t m_maxDepth;
    // Next unread byte. It can equal the text's length, so peek needs an atEnd check first.
    std::size_t m_pos = 0;
    JsonError m_error;
};

}  // namespace

JsonParse parseJsonDom(std::string_view text, std::size_t maxDepth) {
    return Parser(text, maxDepth).run();
}

std::string describePosition(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + " column " + std::to_string(offset - lineStart + 1);
}

const JsonNode* findLastMember(const JsonNode& object, std::string_view name) {
    const JsonNode* found = nullptr;
    for (const auto& member : object.members) {
        if (member.name == name) found = &member.value;
    }
    return found;
}

}  // namespace sorvi::worker
