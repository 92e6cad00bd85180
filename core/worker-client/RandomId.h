#pragma once

#include <string>

namespace sorvi::workerclient {

// A new random (version 4) UUID in its canonical 36-character form, upper-case hexadecimal.
[[nodiscard]] std::string randomUpperCaseUuid();
// The same in lower case, as request identifiers and staging file names use it.
[[nodiscard]] std::string randomLowerCaseUuid();

}  // namespace sorvi::workerclient
