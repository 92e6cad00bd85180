#pragma once

#include <cstddef>
#include <string>

#include "platform/Result.h"

namespace sorvi::platform {

// `count` bytes from the kernel's cryptographically secure generator (getrandom). Blocks only
// until the generator is first seeded after boot. Thread-safe.
[[nodiscard]] Result<std::string> randomBytes(std::size_t count);

// `byteCount` random bytes as 2 * byteCount lower-case hexadecimal characters. The kernel's
// generator does not fail once seeded; if it does, this throws std::system_error.
[[nodiscard]] std::string randomHex(std::size_t byteCount);

enum class UuidLetters { Upper, Lower };

// A random (version 4, RFC 4122 variant) UUID in canonical form, like
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" (lower case where identifiers are spelt so, such as
// request identifiers and staging file names). Throws std::system_error as randomHex does.
[[nodiscard]] std::string makeUuid(UuidLetters letters = UuidLetters::Upper);

}  // namespace sorvi::platform
