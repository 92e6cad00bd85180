/*
 * Turns JSON text into nlohmann values, turns such values back into text, and fetches typed
 * members from objects with errors that name the member. The two parse functions run a one-shot
 * recursive-descent parser that leaves tokens to JsonTokenScanner and itself handles nesting,
 * repeated names and error positions. The two write functions share one path, which walks the
 * whole tree for unwritable values before it serialises. The typed readers combine a lookup with
 * an asX conversion, so the required and optional forms of a type accept the same values. Readers
 * of objects, arrays and raw members hand out pointers into the caller's value, which must stay
 * alive and unchanged while they are used.
 */
#include "platform/Json.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/JsonTokenScanner.h"
#include "platform/Paths.h"

// nlohmann's own parser lets the last of two duplicate members win, turns integers beyond
// 64 bits into doubles and reports only a byte offset; the stored files need all three
// refused with a line and column, so reading is done by this small recursive-descent parser
// that builds nlohmann values. Writing uses nlohmann's serialiser after a validity check.

namespace sorvi::platform::json {
namespace {

// The message of a token fault, as the tree parser reports it.
const char* tokenFaultMessage(JsonTokenFault fault) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new fault kind; the return after the switch covers a value that matches no case.
    switch (fault) {
    case JsonTokenFault::EndOfInput: return "unexpected end of input";
    case JsonTokenFault::UnterminatedString: return "unterminated string";
    case JsonTokenFault::ControlCharacter: return "control character in a string must be escaped";
    case JsonTokenFault::InvalidUtf8: return "invalid UTF-8 in a string";
    case JsonTokenFault::InvalidEscape: return "invalid escape sequence";
    case JsonTokenFault::HexDigits: return "a \\u escape needs four hex digits";
    case JsonTokenFault::LoneLowSurrogate: return "lone low surrogate in a \\u escape";
    case JsonTokenFault::LoneHighSurrogate: return "lone high surrogate in a \\u escape";
    case JsonTokenFault::NumberDigits: return "a number needs digits";
    case JsonTokenFault::LeadingZero: return "leading zeros are not allowed";
    case JsonTokenFault::FractionDigits: return "a fraction needs digits";
    case JsonTokenFault::ExponentDigits: return "an exponent needs digits";
    case JsonTokenFault::IntegerRange: return "integer out of the 64-bit range";
    case JsonTokenFault::DoubleRange: return "number out of the range of a double";
    }
    return "invalid JSON";
}

// One instance parses one text: position, depth and error are not reset. A parse method that
// returns false has already recorded the error, so its caller just passes false upward.
class StrictParser {
public:
    // Lenient: a repeated member takes the last value and an integer beyond 64 bits reads as a
    // double; every other rule holds.
    enum class Mode { Strict, Lenient };

    StrictParser(std::string_view text, const ParseLimits& limits, Mode mode = Mode::Strict)
        : m_text(text), m_scan(text), m_limits(limits), m_mode(mode) {
        // This is one half of lenient mode; the other is the duplicate test that parseObject
        // skips.
        if (mode == Mode::Lenient) m_scan.readWideIntegersAsDoubles();
    }

    Result<Json> run() {
        Json value;
        m_scan.skipWhitespace();
        if (!parseValue(value)) return takeError();
        m_scan.skipWhitespace();
        if (!m_scan.atEnd()) {
            fail(m_scan.position(), "unexpected data after the JSON value");
            return takeError();
        }
        return value;
    }

private:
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

    // Call it directly after a scanner read has failed, since it takes the offset and the kind of
    // fault from the scanner's state.
    bool failToken() { return fail(m_scan.faultOffset(), tokenFaultMessage(m_scan.fault())); }

    // Requires a recorded error: dereferencing an empty optional is undefined behaviour. It moves
    // the error out, so it is called once, as the last step of run.
    Error takeError() { return std::move(*m_error); }

    bool failUnexpected(std::size_t at) {
        if (at >= m_text.size()) return fail(at, "unexpected end of input");
        // Without the unsigned cast a byte of 0x80 or more could be negative and would be
        // formatted wrongly. Visible ASCII is shown as itself; a space, a control character or a
        // non-ASCII byte is shown in hex, such as 0xC3.
        const auto c = static_cast<unsigned char>(m_text[at]);
        if (c >= 0x21 && c < 0x7F) return fail(at, fmt::format("unexpected character '{}'", static_cast<char>(c)));
        return fail(at, fmt::format("unexpected byte 0x{:02X}", c));
    }

    // Fails at the position: the end of input, or `message` at a byte that is there.
    bool failHere(const char* message) {
        if (m_scan.atEnd()) return fail(m_scan.position(), "unexpected end of input");
        return fail(m_scan.position(), message);
    }

    // The first byte alone decides the kind of value, so the caller must have skipped whitespace.
    // Recursion happens through parseObject and parseArray, where enter limits its depth.
    bool parseValue(Json& out) {
        if (m_scan.atEnd()) return fail(m_scan.position(), "unexpected end of input");
        switch (m_scan.current()) {
        case '{': return parseObject(out);
        case '[': return parseArray(out);
        case '"': {
            std::string text;
            if (!m_scan.readString(text)) return failToken();
            out = std::move(text);
            return true;
        }
        case 't': return parseLiteral("true", Json(true), out);
        case 'f': return parseLiteral("false", Json(false), out);
        case 'n': return parseLiteral("null", Json(nullptr), out);
        default:
            if (m_scan.current() == '-' || JsonTokenScanner::isDigit(m_scan.current())) {
                return m_scan.readNumber(out) || failToken();
            }
            return failUnexpected(m_scan.position());
        }
    }

    bool parseLiteral(std::string_view word, Json value, Json& out) {
        if (!m_scan.consume(word)) return failUnexpected(m_scan.position());
        out = std::move(value);
        return true;
    }

    bool enter() {
        // The container being opened is counted before the test: with maxDepth 2, "[[1]]" passes
        // and "[[[1]]]" fails at its third bracket. The limit also bounds the recursion and with
        // it the stack use. Scalars are not counted, so a limit of 0 still admits a bare number.
        if (++m_depth > m_limits.maxDepth) {
            return fail(m_scan.position(), fmt::format("nesting deeper than {} levels", m_limits.maxDepth));
        }
        m_scan.advance();  // '{' or '['
        m_scan.skipWhitespace();
        return true;
    }

    // Steps over `close` when it is next, leaving the container.
    bool leaveAt(unsigned char close) {
        // False is no error here and records none; it only tells the caller that the container
        // goes on or that something else follows.
        if (m_scan.atEnd() || m_scan.current() != close) return false;
        m_scan.advance();
        // Balances the increment in enter, so siblings do not add up: "[[],[]]" never goes deeper
        // than 2.
        --m_depth;
        return true;
    }

    bool parseObject(Json& out) {
        if (!enter()) return false;
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        // An empty object is accepted only here, before the loop. After a comma the loop insists
        // on a name, so the trailing comma in {"a":1,} is refused at the brace, column 8.
        if (leaveAt('}')) return true;
        while (true) {
            m_scan.skipWhitespace();
            if (m_scan.atEnd() || m_scan.current() != '"') return failHere("expected a member name in double quotes");
            // Kept because readString moves the position; a duplicate is then reported at the
            // opening quote of the repeated name.
            const std::size_t keyStart = m_scan.position();
            std::string key;
            if (!m_scan.readString(key)) return failToken();
            if (m_mode == Mode::Strict && members.find(key) != members.end()) {
                // Going through dump puts the name in quotes and escapes control characters, so
                // they cannot break up the message.
                return fail(keyStart, fmt::format("duplicate object member {}", Json(key).dump()));
            }
            m_scan.skipWhitespace();
            if (m_scan.atEnd() || m_scan.current() != ':') return failHere("expected ':' after a member name");
            m_scan.advance();
            m_scan.skipWhitespace();
            Json value;
            if (!parseValue(value)) return false;
            // In lenient mode this must replace an earlier value, which emplace would keep. In
            // strict mode the name is known to be new by now.
            members.insert_or_assign(std::move(key), std::move(value));
            m_scan.skipWhitespace();
            if (m_scan.atEnd()) return fail(m_scan.position(), "unexpected end of input");
            if (m_scan.current() == ',') {
                m_scan.advance();
                continue;
            }
            if (leaveAt('}')) return true;
            return fail(m_scan.position(), "expected ',' or '}' in an object");
        }
    }

    bool parseArray(Json& out) {
        if (!enter()) return false;
        out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        // As with objects, only a bracket right after the opening one may close without an
        // element. In "[1,]" the loop calls parseValue on the bracket, which fails as an
        // unexpected character at column 4.
        if (leaveAt(']')) return true;
        while (true) {
            m_scan.skipWhitespace();
            Json value;
            if (!parseValue(value)) return false;
            // The element is parsed into a local first and added when complete, so no nested call
            // holds a reference into the vector while it grows.
            elements.push_back(std::move(value));
            m_scan.skipWhitespace();
            if (m_scan.atEnd()) return fail(m_scan.position(), "unexpected end of input");
            if (m_scan.current() == ',') {
                m_scan.advance();
                continue;
            }
            if (leaveAt(']')) return true;
            return fail(m_scan.position(), "expected ',' or ']' in an array");
        }
    }

    std::string_view m_text;
    JsonTokenScanner m_scan;
    // A reference, just as m_text is a view: both must outlive the parser. parseStrict and
    // parseLenient ensure this by creating and running it in one expression.
    const ParseLimits& m_limits;
    Mode m_mode;
    // The number of containers open at the current position.
    std::size_t m_depth = 0;
    std::optional<Error> m_error;
};

// Checks that a value can be written. The location of a fault ("/key/0/...") is only spelt
// out once a fault is found: the walk keeps the steps that lead to the current node, so a
// valid document costs no string building at all.
class WritableCheck {
public:
    // Needs a fresh instance for each value, as write provides: after a fault the steps stay on
    // the stack and would prefix the next location.
    Status run(const Json& value) { return check(value); }

private:
    struct Step {
        // Points into the value being checked, which must not change during the walk.
        const std::string* key = nullptr;  // a member name, or nullptr for an array index
        std::size_t index = 0;
    };

    // For {"a":[1,NaN]} the steps are the name a and the index 1, giving "/a/1". A fault in the
    // top value itself gives an empty location.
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

    // Walks depth first and stops at the first fault. A step is popped only after its child has
    // passed, so at a fault m_steps holds exactly the path to it.
    Status check(const Json& value) {
        switch (value.type()) {
        case Json::value_t::string:
            if (!isValidUtf8(value.get_ref<const std::string&>())) return fault("string is not valid UTF-8");
            return {};
        case Json::value_t::number_float:
            // nlohmann would write such a number as null without any error, silently losing the
            // value.
            if (!std::isfinite(value.get<double>())) return fault("NaN or infinity cannot be written");
            return {};
        // dump does not throw for binary or discarded values either: it writes text that would not
        // read back as the same value, so both are refused here.
        case Json::value_t::binary: return fault("binary values cannot be written");
        case Json::value_t::discarded: return fault("discarded value cannot be written");
        case Json::value_t::object:
            for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
                // Pushed before the name is checked, so that a fault in the name itself also has a
                // location that includes it.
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
        // Null, booleans and integers can be written whatever their value.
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
    // Points into `object` without copying, so it is valid only as long as that member exists.
    return &found->second;
}

// Only absence is an error here. A member that is present but null is returned, and the conversion
// that follows then refuses it for its type; compare readMember, which calls it missing.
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
    // 5.0 passes, 5.5 fails the trunc test and 1e16 fails the limit. A refused number gives no
    // value, and the integer conversions then answer "expected an integer".
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kExactLimit) return std::nullopt;
    return number;
}

// Looks the member up and hands it to `convert` along with the key, so that a conversion error
// names the member too. T appears only in the result, so callers must spell it out.
template <typename T, typename Convert>
Result<T> readRequired(const Json& object, std::string_view key, Convert convert) {
    Result<const Json*> found = requiredMember(object, key);
    if (!found) return found.error();
    return convert(**found, key);
}

// An absent member and a null one both give an empty optional. A value of the wrong type is still
// an error: {"n":"x"} fails for readOptionalInt64 instead of counting as absent.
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
    // This test must come before is_number_integer, which nlohmann also answers with true for
    // unsigned numbers. Without the range check 9223372036854775808 would wrap to a negative
    // value.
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
        // A value of -0.0 is not below zero and becomes 0.
        if (*whole < 0) return readError(key, "expected a non-negative integer");
        return static_cast<std::uint64_t>(*whole);
    }
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // Reached by numbers stored as signed. They need not be negative, since a value built in code
    // from a signed integer is stored this way as well.
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < 0) return readError(key, "expected a non-negative integer");
        return static_cast<std::uint64_t>(number);
    }
    return readError(key, "expected an integer");
}

Result<double> asDouble(const Json& value, std::string_view key) {
    if (!value.is_number()) return readError(key, "expected a number");
    // Integers are accepted too, but beyond 2^53 the conversion may round: 9007199254740993
    // becomes 9007199254740992.
    const auto number = value.get<double>();
    if (!std::isfinite(number)) return readError(key, "expected a finite number");
    return number;
}

Result<std::string> asString(const Json& value, std::string_view key) {
    if (!value.is_string()) return readError(key, "expected a string");
    return value.get<std::string>();
}

Result<bool> asBool(const Json& value, std::string_view key) {
    // Nothing is coerced: 1, 0 and "true" are refused.
    if (!value.is_boolean()) return readError(key, "expected true or false");
    return value.get<bool>();
}

Result<Json> parseStrict(std::string_view text, const ParseLimits& limits) {
    return StrictParser(text, limits).run();
}

// Given {"a":1,"a":2} this returns an object whose a is 2, where parseStrict fails at the second
// name.
Result<Json> parseLenient(std::string_view text, const ParseLimits& limits) {
    return StrictParser(text, limits, StrictParser::Mode::Lenient).run();
}

// An indent of -1 makes dump write everything on one line, with no spaces between tokens.
Result<std::string> writeCanonical(const Json& value) { return write(value, -1); }

Result<std::string> writePretty(const Json& value) {
    Result<std::string> text = write(value, 2);
    // The final newline is added only on success; an error is returned unchanged.
    if (text) text->push_back('\n');
    return text;
}

// This and the next four readers differ only in the conversion they pass. An absent member is an
// error in each.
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
    // The inner pointer needs no null test, because requiredMember has already turned an absent
    // member into an error. A null member fails here as not being an object.
    if (found && !(*found)->is_object()) return readError(key, "expected an object");
    return found;
}

Result<const Json*> readArray(const Json& object, std::string_view key) {
    Result<const Json*> found = requiredMember(object, key);
    if (found && !(*found)->is_array()) return readError(key, "expected an array");
    return found;
}

// The optional readers reuse the conversions of the required ones, so a range or type rule changed
// in an asX function applies to both.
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

// Folds a null member into the nullptr that stands for absence, so callers have one case to test.
// An error still means that `object` is no object.
Result<const Json*> readOptionalMember(const Json& object, std::string_view key) {
    Result<const Json*> found = member(object, key);
    if (found && *found != nullptr && (*found)->is_null()) return static_cast<const Json*>(nullptr);
    return found;
}

// Built on readOptionalMember, so a null member is reported as missing, just like an absent one.
Result<const Json*> readMember(const Json& object, std::string_view key) {
    Result<const Json*> found = readOptionalMember(object, key);
    if (found && *found == nullptr) return readError(key, "missing member");
    return found;
}

// The lookup without errors: a holder that is no object gives nullptr, the same as an absent
// member. Unlike readOptionalMember, a null member is returned as a pointer to that null value.
const Json* findMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &*found;
}

// Absent, null and wrongly typed members all give nullopt, so use readOptionalString where a wrong
// type must be noticed. The string is a copy and does not depend on `object` afterwards.
std::optional<std::string> findString(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    if (member == nullptr || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

// An absent or null member gives nullptr, while an empty array gives a pointer to it, so callers
// can tell the two apart.
Result<const Json*> readOptionalArray(const Json& object, std::string_view key) {
    Result<const Json*> found = readOptionalMember(object, key);
    if (found && *found != nullptr && !(*found)->is_array()) return readError(key, "expected an array");
    return found;
}

}  // namespace sorvi::platform::json
