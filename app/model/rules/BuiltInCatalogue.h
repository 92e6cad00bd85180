#pragma once

#include <string>
#include <vector>

namespace sorvi::appmodel {

// The identifiers of the thirteen built-in plugins, in catalogue order: the order the market
// keeps within a category. What each plugin is called, its category and summary are in its
// own metadata, read from its registration.
[[nodiscard]] const std::vector<std::string>& builtInCatalogue();

}  // namespace sorvi::appmodel
