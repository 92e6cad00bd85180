#include "core/previews/CategoryNameOrder.h"

#include <unicode/coleitr.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace sorvi::previews {
namespace {

// The locale whose order names follow. The C/POSIX locale maps to ICU's en_US_POSIX, whose
// collation orders every capital before any small letter even at secondary strength; the root
// order is used there instead.
icu::Locale orderLocale(icu::Locale locale) {
    if (std::string_view(locale.getVariant()) == "POSIX") return icu::Locale::getRoot();
    return locale;
}

// Secondary strength ignores case but keeps accents apart. One collator per thread: a
// collator's compare is cheap to run from a private copy and needs no lock.
std::unique_ptr<icu::Collator> makeCollator(icu::Locale requested, bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = orderLocale(std::move(requested));
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (collator) {
        collator->setStrength(icu::Collator::SECONDARY);
        status = U_ZERO_ERROR;
        collator->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
    }
    return collator;
}

std::unique_ptr<icu::Collator> makeCollator(bool numeric) { return makeCollator(icu::Locale::getDefault(), numeric); }

int compareWith(icu::Collator* collator, std::string_view a, std::string_view b) {
    if (collator != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = collator->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) {
            if (result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
            // Names that collate equal still get a stable order by their bytes.
        }
    }
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

std::string sortKeyWith(icu::Collator* collator, std::string_view name) {
    std::string key;
    if (collator != nullptr) {
        const icu::UnicodeString text =
            icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
        const int32_t length = collator->getSortKey(text, nullptr, 0);
        if (length > 0) {
            key.resize(static_cast<std::size_t>(length));
            collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
            // The key ends with its own 0 byte and holds no other; the raw name after it breaks ties.
        }
    }
    key.append(name);
    return key;
}

int bytesOrder(std::string_view a, std::string_view b) {
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

// Each printable ASCII character's rank in the collator's order, 0 for one that must go through
// the collator. Names made only of ranked characters order as their ranks do, one character after
// the other (the shorter first when one is the start of the other), when every ranked character
// is one collation element with a primary weight, all share one secondary weight, and none is
// part of a contraction or an expansion: then at secondary strength the collator compares exactly
// the sequences of primary weights, which the ranks, found by the collator itself, order alike.
std::array<std::uint8_t, 128> characterRanks(icu::Collator* collator) {
    std::array<std::uint8_t, 128> ranks{};
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator);
    if (rules == nullptr) return ranks;
    UErrorCode status = U_ZERO_ERROR;
    const bool plain = rules->getAttribute(UCOL_STRENGTH, status) == UCOL_SECONDARY &&
                       rules->getAttribute(UCOL_ALTERNATE_HANDLING, status) == UCOL_NON_IGNORABLE &&
                       rules->getAttribute(UCOL_CASE_LEVEL, status) == UCOL_OFF &&
                       rules->getAttribute(UCOL_NUMERIC_COLLATION, status) == UCOL_OFF;
    if (U_FAILURE(status) || !plain) return ranks;
    icu::UnicodeSet contractions;
    // Listing the contractions walks all of the collator's data (about 10 ms): the ranks are
    // kept per locale for the process (characterRanksFor).
    ucol_getContractionsAndExpansions(rules->toUCollator(), contractions.toUSet(), nullptr, true, &status);
    if (U_FAILURE(status)) return ranks;

    std::array<bool, 128> excluded{};
    // A contraction (or a mapping with a prefix) of ASCII characters only could match within an
    // ASCII name: each of its characters goes through the collator.
    icu::UnicodeSetIterator strings(contractions);
    while (strings.next()) {
        const icu::UnicodeString text = strings.isString() ? strings.getString() : icu::UnicodeString(strings.getCodepoint());
        bool ascii = true;
        for (int32_t i = 0; i < text.length(); ++i) ascii = ascii && text.charAt(i) < 0x80;
        if (!ascii) continue;
        for (int32_t i = 0; i < text.length(); ++i) excluded[text.charAt(i)] = true;
    }
    struct Candidate {
        UChar32 c;
        std::int32_t secondary;
    };
    std::vector<Candidate> candidates;
    for (UChar32 c = 0x20; c <= 0x7E; ++c) {
        // An expansion gives more than one element, and is left out below.
        if (excluded[static_cast<std::size_t>(c)]) continue;
        const icu::UnicodeString text(c);
        std::unique_ptr<icu::CollationElementIterator> elements(rules->createCollationElementIterator(text));
        if (!elements) continue;
        status = U_ZERO_ERROR;
        const std::int32_t first = elements->next(status);
        const std::int32_t second = elements->next(status);
        if (U_FAILURE(status) || first == icu::CollationElementIterator::NULLORDER ||
            second != icu::CollationElementIterator::NULLORDER || icu::CollationElementIterator::primaryOrder(first) == 0) {
            continue;
        }
        candidates.push_back(Candidate{c, icu::CollationElementIterator::secondaryOrder(first)});
    }
    if (candidates.empty()) return ranks;
    // The secondary weight most characters share; the others go through the collator.
    std::vector<std::int32_t> secondaries;
    for (const Candidate& candidate : candidates) secondaries.push_back(candidate.secondary);
    std::sort(secondaries.begin(), secondaries.end());
    std::int32_t shared = secondaries.front();
    std::size_t best = 0;
    for (std::size_t i = 0; i < secondaries.size();) {
        std::size_t j = i;
        while (j < secondaries.size() && secondaries[j] == secondaries[i]) ++j;
        if (j - i > best) {
            best = j - i;
            shared = secondaries[i];
        }
        i = j;
    }
    std::vector<UChar32> ranked;
    for (const Candidate& candidate : candidates) {
        if (candidate.secondary == shared) ranked.push_back(candidate.c);
    }
    const auto order = [&](UChar32 a, UChar32 b) {
        UErrorCode compared = U_ZERO_ERROR;
        const UCollationResult result = rules->compare(icu::UnicodeString(a), icu::UnicodeString(b), compared);
        return U_SUCCESS(compared) ? result : UCOL_EQUAL;
    };
    std::stable_sort(ranked.begin(), ranked.end(), [&](UChar32 a, UChar32 b) { return order(a, b) == UCOL_LESS; });
    std::uint8_t rank = 1;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (i > 0 && order(ranked[i - 1], ranked[i]) != UCOL_EQUAL) ++rank;
        ranks[static_cast<std::size_t>(ranked[i])] = rank;
    }
    return ranks;
}

const std::array<std::uint8_t, 128>& characterRanksFor(const icu::Locale& locale, icu::Collator* collator) {
    static std::mutex lock;
    static std::map<std::string, std::array<std::uint8_t, 128>> byLocale;
    std::lock_guard guard(lock);
    const std::string name = locale.getName();
    auto found = byLocale.find(name);
    if (found == byLocale.end()) found = byLocale.emplace(name, characterRanks(collator)).first;
    return found->second;
}

bool isWellFormedUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

struct CaseInsensitiveNameOrder::State {
    std::unique_ptr<icu::Collator> collator;
    std::array<std::uint8_t, 128> ranks{};
};

CaseInsensitiveNameOrder::CaseInsensitiveNameOrder() : CaseInsensitiveNameOrder(icu::Locale::getDefault().getName()) {}

CaseInsensitiveNameOrder::CaseInsensitiveNameOrder(const char* localeId) : m_state(std::make_unique<State>()) {
    const icu::Locale locale = orderLocale(icu::Locale(localeId));
    m_state->collator = makeCollator(locale, false);
    if (m_state->collator) m_state->ranks = characterRanksFor(locale, m_state->collator.get());
}

CaseInsensitiveNameOrder::~CaseInsensitiveNameOrder() = default;
CaseInsensitiveNameOrder::CaseInsensitiveNameOrder(CaseInsensitiveNameOrder&&) noexcept = default;
CaseInsensitiveNameOrder& CaseInsensitiveNameOrder::operator=(CaseInsensitiveNameOrder&&) noexcept = default;

CaseInsensitiveNameOrder::Name CaseInsensitiveNameOrder::prepare(std::string_view text) const noexcept {
    std::uint64_t leading = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 || m_state->ranks[byte] == 0) return Name{text, false, isWellFormedUtf8(text), 0};
        if (i < 8) leading |= static_cast<std::uint64_t>(m_state->ranks[byte]) << (8 * (7 - i));
    }
    return Name{text, true, true, leading};
}

int CaseInsensitiveNameOrder::compare(const Name& a, const Name& b) const {
    if (a.byTable && b.byTable) {
        // Ranks are never 0, so a name that ends within the first eight characters comes before
        // any longer one that starts the same.
        if (a.leadingRanks != b.leadingRanks) return a.leadingRanks < b.leadingRanks ? -1 : 1;
        const std::size_t common = std::min(a.text.size(), b.text.size());
        for (std::size_t i = 0; i < common; ++i) {
            const std::uint8_t x = m_state->ranks[static_cast<unsigned char>(a.text[i])];
            const std::uint8_t y = m_state->ranks[static_cast<unsigned char>(b.text[i])];
            if (x != y) return x < y ? -1 : 1;
        }
        if (a.text.size() != b.text.size()) return a.text.size() < b.text.size() ? -1 : 1;
        return bytesOrder(a.text, b.text);
    }
    icu::Collator* collator = m_state->collator.get();
    if (collator == nullptr) return bytesOrder(a.text, b.text);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = UCOL_EQUAL;
    if (a.wellFormed && b.wellFormed) {
        result = collator->compareUTF8(icu::StringPiece(a.text.data(), static_cast<int32_t>(a.text.size())),
                                       icu::StringPiece(b.text.data(), static_cast<int32_t>(b.text.size())), status);
    } else {
        // Ill-formed bytes are compared as the text the collation keys are made from.
        const auto text = [](std::string_view name) {
            return icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
        };
        result = collator->compare(text(a.text), text(b.text), status);
    }
    if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    return bytesOrder(a.text, b.text);
}

std::string sortKeyCaseInsensitive(std::string_view name) {
    thread_local std::unique_ptr<icu::Collator> collator = makeCollator(false);
    return sortKeyWith(collator.get(), name);
}

std::string sortKeyStandard(std::string_view name) {
    thread_local std::unique_ptr<icu::Collator> collator = makeCollator(true);
    return sortKeyWith(collator.get(), name);
}

int compareNamesCaseInsensitive(std::string_view a, std::string_view b) {
    thread_local std::unique_ptr<icu::Collator> collator = makeCollator(false);
    return compareWith(collator.get(), a, b);
}

int compareNamesStandard(std::string_view a, std::string_view b) {
    thread_local std::unique_ptr<icu::Collator> collator = makeCollator(true);
    return compareWith(collator.get(), a, b);
}

}  // namespace sorvi::previews
