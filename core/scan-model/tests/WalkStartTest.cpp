#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/scan-model/WalkStart.h"
#include "platform/testing/TempDir.h"

namespace sorvi::scan {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

std::timespec stamp(std::int64_t seconds, long nanoseconds) { return std::timespec{seconds, nanoseconds}; }

// A change time compared with the start of a walk, taken as late as its precision allows.
TEST(WalkStartTest, AChangeTimeCountsAsLateAsItsPrecisionAllows) {
    const WalkStart start{1'700'000'000 * kSecond + 500'000'123};
    struct Case {
        std::timespec changed;
        bool mayHaveChanged;
    };
    const Case cases[] = {
        {stamp(1'700'000'000, 500'000'122), false},  // 1 ns before
        {stamp(1'700'000'000, 500'000'123), true},   // the same instant: the same tick, maybe after
        {stamp(1'700'000'000, 500'000'124), true},
        // Whole seconds (a file system that keeps no fraction): the change may be up to 2 s later.
        {stamp(1'700'000'000, 0), true},
        {stamp(1'699'999'999, 0), true},
        {stamp(1'699'999'998, 0), false},
        // Hundredths, thousandths, microseconds: the grain each may have been cut to.
        {stamp(1'700'000'000, 490'000'000), false},
        {stamp(1'700'000'000, 500'000'000), true},
        {stamp(1'700'000'000, 499'000'000), false},
        {stamp(1'700'000'000, 499'001'000), false},
        {stamp(1'700'000'000, 499'999'200), false},
        {stamp(1'700'000'000, 500'000'100), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mayHaveChangedSince(c.changed, start), c.mayHaveChanged)
            << c.changed.tv_sec << "." << c.changed.tv_nsec;
    }
}

// What is written before the start is older than it; what is written after is not, even in the
// very next instant.
TEST(WalkStartTest, TheStartFallsBetweenChangesMadeBeforeAndAfterIt) {
    testing::TempDir dir{"sorvi-walk-start"};
    dir.writeFile("before", "b");
    const WalkStart start = WalkStart::now();
    dir.writeFile("after", "a");
    struct stat before {}, after {};
    ASSERT_EQ(::lstat((dir / "before").c_str(), &before), 0);
    ASSERT_EQ(::lstat((dir / "after").c_str(), &after), 0);
    EXPECT_FALSE(mayHaveChangedSince(before.st_ctim, start));
    EXPECT_TRUE(mayHaveChangedSince(after.st_ctim, start));
}

TEST(WalkStartTest, AnIdentityIsKeptOnlyForTheObjectTheWalkMeasured) {
    testing::TempDir dir{"sorvi-walk-identity"};
    dir.writeFile("file", std::string(10'000, 'f'));
    dir.writeFile("folder/inside", "i");
    dir.makeSymlink(dir / "file", "link");
    struct stat file {};
    ASSERT_EQ(::lstat((dir / "file").c_str(), &file), 0);
    const std::int64_t allocated = static_cast<std::int64_t>(file.st_blocks) * 512;
    const WalkStart start = WalkStart::now();

    EXPECT_TRUE(identitySinceWalk(dir / "file", start, {false, allocated}));
    EXPECT_TRUE(identitySinceWalk(dir / "file", start, {false, 10'000}));  // logical bytes
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {false, 20'000}));
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {true, std::nullopt}));
    EXPECT_TRUE(identitySinceWalk(dir / "folder", start, {true, 123}));  // a folder's bytes are below it
    EXPECT_FALSE(identitySinceWalk(dir / "folder", start, {false, std::nullopt}));
    EXPECT_TRUE(identitySinceWalk(dir / "folder", start, {std::nullopt, std::nullopt}));
    EXPECT_FALSE(identitySinceWalk(dir / "link", start, {std::nullopt, std::nullopt}));
    EXPECT_FALSE(identitySinceWalk(dir / "missing", start, {std::nullopt, std::nullopt}));

    // Changed after the start: a new name in the folder, the file renamed away and back.
    dir.writeFile("folder/new", "n");
    EXPECT_FALSE(identitySinceWalk(dir / "folder", start, {true, std::nullopt}));
    ASSERT_EQ(::rename((dir / "file").c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(::rename((dir / "moved").c_str(), (dir / "file").c_str()), 0);
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {false, allocated}));
}

}  // namespace
}  // namespace sorvi::scan
