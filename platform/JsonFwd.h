#pragma once

#include <nlohmann/json_fwd.hpp>

// The name of the JSON value type alone, for headers that only pass values along: the whole
// parser (platform/Json.h) stays in the sources that read or build documents.
namespace sorvi::platform::json {

// Object members are kept in a std::map, so keys are always in byte order: a document
// written twice gives the same bytes.
using Json = nlohmann::json;

}  // namespace sorvi::platform::json
