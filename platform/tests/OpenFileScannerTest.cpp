#include "platform/OpenFileScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::TempDir;

TEST(OpenFileScannerTest, FindsThisProcessHoldingAFileUnderAnyName) {
    TempDir dir("open-files");
    dir.writeFile("held", "x");
    dir.writeFile("closed", "x");
    dir.makeSymlink(dir / "held", "alias");
    ProcOpenFileScanner scanner;
    const int fd = ::open((dir / "held").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto holders = scanner.holders({dir / "alias", dir / "missing"});
    ::close(fd);
    ASSERT_TRUE(holders) << holders.error().describe();
    EXPECT_EQ(*holders, (std::vector<std::int64_t>{::getpid()}));

    auto none = scanner.holders({dir / "closed"});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(OpenFileScannerTest, ReadsARecordedProcessTree) {
    TempDir files("open-files-target");
    files.writeFile("db", "x");
    files.writeFile("other", "x");
    TempDir proc("open-files-proc");
    proc.makeSymlink(files / "other", "10/fd/3");
    proc.writeFile("10/maps", "");
    proc.makeSymlink(files / "db", "20/fd/7");
    proc.writeFile("20/maps", "");
    proc.makeDir("self");
    proc.writeFile("version", "not a process");

    ProcOpenFileScanner scanner(proc.path());
    auto holders = scanner.holders({files / "db"});
    ASSERT_TRUE(holders);
    EXPECT_EQ(*holders, (std::vector<std::int64_t>{20}));

    // A process whose descriptors cannot be listed is doubt, not "not open".
    proc.writeFile("30/fd", "not a folder");
    EXPECT_FALSE(scanner.holders({files / "db"}));
    EXPECT_FALSE(ProcOpenFileScanner(proc / "missing").holders({files / "db"}));
}

TEST(OpenFileScannerTest, FindsAFileMappingByDeviceAndInode) {
    TempDir files("open-files-mapped");
    files.writeFile("lib.so", "x");
    struct stat st {};
    ASSERT_EQ(::stat((files / "lib.so").c_str(), &st), 0);
    TempDir proc("open-files-maps");
    proc.makeDir("40/fd");
    char line[256];
    std::snprintf(line, sizeof line, "7f00-7f01 r--p 00000000 %x:%x %llu /somewhere/else\n", major(st.st_dev),
                  minor(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    proc.writeFile("40/maps", line);
    auto holders = ProcOpenFileScanner(proc.path()).holders({files / "lib.so"});
    ASSERT_TRUE(holders);
    EXPECT_EQ(*holders, (std::vector<std::int64_t>{40}));
}

}  // namespace
}  // namespace sorvi::platform
