#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::worker {

// A JSON document tree that remembers where every value and member name starts in the text.
//
// The worker reads its request with this parser rather than a general library because the
// protocol needs three things a library does not give together: every member kept in text
// order (duplicates included, so the reader can refuse them), the byte offset of every value
// and member name (errors name line and column of the first fault in text order), and the
// partial tree that was read before a syntax error (a schema fault earlier in the text wins
// over a syntax fault later in it).
struct JsonMember;

struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    std::size_t offset = 0;     // first byte of the value
    std::size_t endOffset = 0;  // closing bracket of an array or object
    bool complete = false;      // the value was read to its end without error
    bool boolean = false;
    std::string text;           // decoded string, or the number exactly as written
    std::vector<JsonNode> items;
    std::vector<JsonMember> members;
};

struct JsonMember {
    std::string name;
    std::size_t offset = 0;  // the opening quote of the name
    JsonNode value;
};

struct JsonError {
    std::size_t offset = 0;
    std::string message;
};

struct JsonParse {
    JsonNode root;                   // what was read, possibly partial
    std::optional<JsonError> error;  // the first syntax fault, if any
};

// Parses one JSON value surrounded by optional white space (space, tab, line feed, carriage
// return). Objects and arrays may nest `maxDepth` levels (the outermost value is level 1);
// a deeper one is an error at its opening bracket. The text must already be valid UTF-8.
// Pure function; thread-safe.
[[nodiscard]] JsonParse parseJsonDom(std::string_view text, std::size_t maxDepth = 127);

// "line L column C" for a byte offset (both 1-based; the column counts bytes).
[[nodiscard]] std::string describePosition(std::string_view text, std::size_t offset);

// The value of the last member named `name`, or nullptr.
[[nodiscard]] const JsonNode* findLastMember(const JsonNode& object, std::string_view name);

}  // namespace sorvi::worker
