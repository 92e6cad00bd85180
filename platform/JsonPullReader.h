#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Json.h"
#include "platform/JsonTokenScanner.h"

namespace sorvi::platform::json {

// Reads one JSON text value by value, without building a tree, under the acceptance rules of
// parseStrict (Json.h): valid UTF-8, well-formed escapes, no lone surrogate, no duplicate
// member in any object, integers typed and ranged the same way, the same nesting limit, and
// nothing but whitespace after the value (finish()). For decoding a large document straight
// into records. The token rules are parseStrict's own (JsonTokenScanner.h).
//
// The caller walks the value: after beginObject(), each nextMember() names one member whose
// value must then be consumed by exactly one read*/begin*/skipValue() call; likewise for
// nextElement() in an array. The first fault sets failed() and every later call returns false;
// a false from nextMember()/nextElement() is the container's end unless failed(). Faults carry
// no message: a caller that needs parseStrict's wording parses the text that way.
class JsonPullReader {
public:
    enum class Kind { Object, Array, String, Number, Boolean, Null, Invalid };

    explicit JsonPullReader(std::string_view text, const ParseLimits& limits = {});

    [[nodiscard]] bool failed() const noexcept { return m_failed; }
    // The kind of the next value, after skipping whitespace; Invalid at the end or a stray byte.
    [[nodiscard]] Kind peek();

    [[nodiscard]] bool beginObject();
    [[nodiscard]] bool nextMember(std::string& key);
    [[nodiscard]] bool beginArray();
    [[nodiscard]] bool nextElement();

    [[nodiscard]] bool readString(std::string& out);
    // The number typed as parseStrict types it (uint64, int64 or a finite double).
    [[nodiscard]] bool readNumber(Json& out);
    [[nodiscard]] bool readBoolean(bool& out);
    [[nodiscard]] bool readNull();
    // Consumes one value of any kind, checking it as strictly as the others.
    [[nodiscard]] bool skipValue();
    // True when the value read so far is followed by whitespace only.
    [[nodiscard]] bool finish();

private:
    struct Frame {
        bool first = true;
        std::vector<std::string> keys;  // object member names seen, for the duplicate check
    };

    bool fail();
    bool enter();
    void leave();
    bool readLiteral(std::string_view word);

    JsonTokenScanner m_scan;
    ParseLimits m_limits;
    std::size_t m_depth = 0;
    // Frames are kept after their container closes so that their key lists keep their storage.
    std::vector<Frame> m_frames;
    bool m_failed = false;
};

}  // namespace sorvi::platform::json
