#pragma once

#include <cstdint>
#include <memory>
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

// The order of compareNamesCaseInsensitive for sorting many names, without a collation key per
// name. Names of printable ASCII are compared through a table of each character's weight taken
// from the collator, when the collator orders such names character by character (no
// contractions, one weight each, no case level); every other name through the collator. One
// object per thread.
class CaseInsensitiveNameOrder {
public:
    // The default locale's order, as compareNamesCaseInsensitive; or that of `localeId`.
    CaseInsensitiveNameOrder();
    explicit CaseInsensitiveNameOrder(const char* localeId);
    ~CaseInsensitiveNameOrder();
    CaseInsensitiveNameOrder(CaseInsensitiveNameOrder&&) noexcept;
    CaseInsensitiveNameOrder& operator=(CaseInsensitiveNameOrder&&) noexcept;

    // A name with what compare needs to know of it, found once.
    struct Name {
        std::string_view text;
        bool byTable = false;
        bool wellFormed = false;  // UTF-8
        // For a name compared by the table: the ranks of its first eight characters, the first in
        // the highest byte, 0 past its end; most pairs are told apart by these alone.
        std::uint64_t leadingRanks = 0;
    };
    [[nodiscard]] Name prepare(std::string_view text) const noexcept;

    // Negative when a comes first, 0 when equal: compareNamesCaseInsensitive's result.
    [[nodiscard]] int compare(const Name& a, const Name& b) const;
    [[nodiscard]] int compare(std::string_view a, std::string_view b) const { return compare(prepare(a), prepare(b)); }

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The bytes with ASCII capitals lowered, for extensions and names that the rules compare
// case-insensitively (platform/TextFields.h).
using platform::asciiLowercased;

// The Finder's name order: localized, case-insensitive, with runs of digits compared by their
// numeric value ("a9" before "a10").
[[nodiscard]] int compareNamesStandard(std::string_view a, std::string_view b);

}  // namespace sorvi::previews
