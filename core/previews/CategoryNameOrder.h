#pragma once

#include <string>
#include <string_view>

#include "platform/TextFields.h"

namespace sorvi::previews {

// Orders of names shown to the user, by the user's current locale (ICU collation of the
// default locale). Both are thread-safe.

// A localized, case-insensitive comparison: negative when a comes first, 0 when equal.
[[nodiscard]] int compareNamesCaseInsensitive(std::string_view a, std::string_view b);

// Byte strings that order like the comparisons above when compared as plain bytes (ties broken
// by the names' own bytes): build them once per name to sort many names.
[[nodiscard]] std::string sortKeyCaseInsensitive(std::string_view name);
[[nodiscard]] std::string sortKeyStandard(std::string_view name);

// The bytes with ASCII capitals lowered, for extensions and names that the rules compare
// case-insensitively (platform/TextFields.h).
using platform::asciiLowercased;

// The Finder's name order: localized, case-insensitive, with runs of digits compared by their
// numeric value ("a9" before "a10").
[[nodiscard]] int compareNamesStandard(std::string_view a, std::string_view b);

}  // namespace sorvi::previews
