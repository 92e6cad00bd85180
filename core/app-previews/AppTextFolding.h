#pragma once

#include <string>
#include <string_view>

namespace sorvi::apppreviews {

// Text folding shared by the uninstall matching. All functions are pure and thread-safe; text
// that is not valid UTF-8 is treated byte for byte (only ASCII is folded).

// True when `haystack` contains `needle`, ignoring case and diacritics (both case-folded as
// platform::unicodeCaseFolded folds, alike in every locale, then marks removed after canonical
// decomposition). An empty needle is contained in everything.
[[nodiscard]] bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle);

// `text` folded as containsIgnoringCaseAndDiacritics folds it, as UTF-8: the folded needle lies
// in the folded haystack exactly when the haystack contains the needle. For a search that folds
// each text once and looks for many needles.
[[nodiscard]] std::string foldedForSearch(std::string_view text);

}  // namespace sorvi::apppreviews
