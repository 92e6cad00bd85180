/*
 * Checks the success and failure sides of the result types, the text made from an error, and the
 * handing over and closing of an owned descriptor.
 */
#include "platform/Result.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

TEST(ResultTest, CarriesValueOrErrorWithDescription) {
    Result<int> good(7);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);

    Result<int> bad(Error::fromErrno(ENOENT, "openat", "/x/y"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().describe(), "openat /x/y: No such file or directory");
    EXPECT_EQ(bad.valueOr(3), 3);

    Status done;
    EXPECT_TRUE(done.ok());
    Status failed(Error::make("parse", "unexpected end"));
    EXPECT_EQ(failed.error().describe(), "parse: unexpected end");
}

TEST(UniqueFdTest, ClosesOnDestructionAndMove) {
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        // The inner scope ends both owners before the descriptor is checked below.
        UniqueFd a(raw);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a.valid());  // NOLINT(bugprone-use-after-move): checking the moved-from state
        EXPECT_EQ(b.get(), raw);
    }
    // Cleared first, so that EBADF can only come from the `fcntl` on the closed number.
    errno = 0;
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace sorvi::platform
