#pragma once

#include <string>

namespace sorvi::workerclient {

// A new random (version 4) UUID in its canonical 36-character form, upper-case hexadecimal.
[[nodiscard]] std::string randomUpperCaseUuid();

}  // namespace sorvi::workerclient
