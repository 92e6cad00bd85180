#pragma once

#include <array>
#include <string_view>

namespace sorvi::cleanup {

// The operating system's own trees: no plan may hold anything at or below them, and an item
// skipped there is reported as a protected system path. The one list; the plan policy compares
// it lowercased, the skip classifier as written.
inline constexpr std::array<std::string_view, 7> kProtectedSystemRoots{
    "/System", "/usr", "/bin", "/sbin", "/private/etc", "/private/var/db", "/Library"};

}  // namespace sorvi::cleanup
