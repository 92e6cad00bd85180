#include "core/previews/CategoryNameOrder.h"

#include <thread>

#include <unicode/locid.h>

#include <gtest/gtest.h>

namespace sorvi::previews {
namespace {

// Collators are built once per thread, so each locale is tried on a fresh thread.
template <typename Check>
void onThreadWithLocale(const char* localeName, Check check) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale(localeName), status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::thread(check).join();
    status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous, status);
}

TEST(CategoryNameOrderTest, IgnoresCaseUnderThePosixLocaleToo) {
    for (const char* name : {"en_US_POSIX", "en_US", "de_DE"}) {
        SCOPED_TRACE(name);
        onThreadWithLocale(name, [] {
            EXPECT_LT(compareNamesCaseInsensitive("apple", "Banana"), 0);
            EXPECT_GT(compareNamesCaseInsensitive("Banana", "apple"), 0);
            EXPECT_LT(compareNamesStandard("a9", "A10"), 0);
            EXPECT_LT(sortKeyCaseInsensitive("apple"), sortKeyCaseInsensitive("Banana"));
        });
    }
}

}  // namespace
}  // namespace sorvi::previews
