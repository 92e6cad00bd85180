#pragma once

#include <array>
#include <string_view>

#include "core/scan-model/RawValue.h"

namespace sorvi::photocleanup {

// Where the photos of a scan were read: the Photos library or folders the user chose. Stored
// and decoded as its raw value ("library", "folders"); scan::fromRawValue yields nothing for
// any other text.
enum class PhotoSourceKind { Library, Folders };

}  // namespace sorvi::photocleanup

template <>
struct sorvi::scan::RawValueTraits<sorvi::photocleanup::PhotoSourceKind> {
    static constexpr std::string_view typeName = "PhotoSourceKind";
    static constexpr std::array<std::string_view, 2> names{"library", "folders"};
};
