#include "core/previews/CategoryNameOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <memory>

namespace sorvi::previews {
namespace {

// Secondary strength ignores case but keeps accents apart. One collator per thread: a
// collator's compare is cheap to run from a private copy and needs no lock.
std::unique_ptr<icu::Collator> makeCollator(bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    // The C/POSIX locale maps to ICU's en_US_POSIX, whose collation orders every capital
    // before any small letter even at secondary strength; use the root order there instead.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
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

}  // namespace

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
