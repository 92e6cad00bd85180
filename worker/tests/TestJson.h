#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "worker/src/lib/JsonDom.h"

namespace sorvi::worker::testing {

// One parsed output line; `valid` is false when the line is not exactly one JSON object.
struct Envelope {
    bool valid = false;
    JsonNode root;
    [[nodiscard]] const JsonNode* event() const { return findLastMember(root, "event"); }
    [[nodiscard]] std::string type() const;
    [[nodiscard]] std::uint64_t sequence() const;
};

[[nodiscard]] Envelope parseEnvelope(std::string_view line);

// Member lookups that return a neutral value when the member is missing.
[[nodiscard]] const JsonNode* member(const JsonNode* object, std::string_view name);
[[nodiscard]] std::string text(const JsonNode* node);
[[nodiscard]] std::int64_t integer(const JsonNode* node);
[[nodiscard]] bool boolean(const JsonNode* node);

}  // namespace sorvi::worker::testing
