#pragma once

#include <functional>
#include <string_view>

namespace sorvi::cleanup {

// One fixed message in both languages, as the cleanup texts (skip reasons, Trash failures) are
// written. The caller picks one at the moment it builds its text.
struct BilingualText {
    std::string_view zh;
    std::string_view en;
};

// Chooses the Chinese or the English text of a pair by the language preference in force.
using TextChooser = std::function<std::string_view(std::string_view zh, std::string_view en)>;

// The chooser of the language in force (the stored preference and the system's preferred
// languages, read anew for every text it picks).
[[nodiscard]] TextChooser currentLanguageChooser();

}  // namespace sorvi::cleanup
