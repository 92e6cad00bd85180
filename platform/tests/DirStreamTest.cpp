#include "platform/DirStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::TempDir;

std::map<std::string, unsigned char> readAll(DirStream& stream) {
    std::map<std::string, unsigned char> seen;
    for (;;) {
        auto entry = stream.next();
        EXPECT_TRUE(entry.ok()) << entry.error().describe();
        if (!entry || !entry.value()) return seen;
        EXPECT_TRUE(seen.emplace(std::string(entry.value()->name), entry.value()->type).second) << "listed twice";
    }
}

TEST(DirStreamTest, ListsEveryNameButTheDotEntriesWithTheirKinds) {
    TempDir dir;
    dir.writeFile("tree/file", "x");
    dir.writeFile("tree/.hidden", "x");
    dir.makeDir("tree/folder");
    dir.makeSymlink("file", "tree/link");
    auto stream = DirStream::open(dir / "tree");
    ASSERT_TRUE(stream.ok()) << stream.error().describe();
    const auto seen = readAll(stream.value());
    const std::map<std::string, unsigned char> expected{
        {".hidden", DT_REG}, {"file", DT_REG}, {"folder", DT_DIR}, {"link", DT_LNK}};
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [name, type] : expected) {
        ASSERT_TRUE(seen.contains(name)) << name;
        // A file system may leave the kind unsaid; what it says must be right.
        EXPECT_TRUE(seen.at(name) == type || seen.at(name) == DT_UNKNOWN) << name;
    }
    // Past the end it stays at the end.
    auto after = stream->next();
    ASSERT_TRUE(after.ok());
    EXPECT_FALSE(after.value().has_value());
}

TEST(DirStreamTest, DuplicateStartsFromTheFirstNameAndLeavesTheFolderHandleOpen) {
    TempDir dir;
    dir.writeFile("a", "1");
    dir.writeFile("b", "2");
    UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    {
        auto first = DirStream::duplicate(folder.get());
        ASSERT_TRUE(first.ok()) << first.error().describe();
        EXPECT_EQ(readAll(first.value()).size(), 2u);
        EXPECT_NE(first->fd(), folder.get());
    }
    // The first stream read the shared position to the end and is closed; a second one starts over.
    EXPECT_EQ(::fcntl(folder.get(), F_GETFD), FD_CLOEXEC);
    auto second = DirStream::duplicate(folder.get());
    ASSERT_TRUE(second.ok()) << second.error().describe();
    EXPECT_EQ(readAll(second.value()).size(), 2u);
}

TEST(DirStreamTest, RefusesWhatIsNotAFolderAndClosesAnAdoptedHandle) {
    TempDir dir;
    dir.writeFile("file", "x");
    dir.makeDir("folder");
    dir.makeSymlink("folder", "link");

    const int fileFd = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fileFd, 0);
    auto adopted = DirStream::adopt(UniqueFd(fileFd));
    ASSERT_FALSE(adopted.ok());
    EXPECT_EQ(adopted.error().code, ENOTDIR);
    errno = 0;
    EXPECT_EQ(::fcntl(fileFd, F_GETFD), -1) << "the refused handle is closed";
    EXPECT_EQ(errno, EBADF);

    struct Case {
        std::string path;
        DirStream::FinalLink finalLink;
        bool opens;
    };
    const std::vector<Case> cases{
        {dir / "folder", DirStream::FinalLink::Refuse, true},
        {dir / "link", DirStream::FinalLink::Refuse, false},
        {dir / "link", DirStream::FinalLink::Follow, true},
        {dir / "file", DirStream::FinalLink::Follow, false},
        {dir / "missing", DirStream::FinalLink::Follow, false},
    };
    for (const Case& c : cases) {
        auto stream = DirStream::open(c.path, c.finalLink);
        EXPECT_EQ(stream.ok(), c.opens) << c.path;
        if (!stream) {
            EXPECT_EQ(stream.error().path, c.path);
        }
    }
}

UniqueFd openFolder(const std::string& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::set<std::string> namesOf(const std::map<std::string, unsigned char>& seen) {
    std::set<std::string> names;
    for (const auto& [name, type] : seen) names.insert(name);
    return names;
}

// A walk reads folder after folder through one stream (keeping its buffer): each folder gives
// exactly its own names, with nothing left over from the folder before, whether that one was
// read to its end, left half read, needed many reads of the buffer, or could not be opened.
TEST(DirStreamTest, AStreamReusedForFolderAfterFolderListsEachFolderExactly) {
    TempDir dir;
    // About 100 bytes a record: 2,000 of them fill the 32 KiB buffer six times over.
    std::set<std::string> big;
    for (int i = 0; i < 2000; ++i) {
        std::string name = "entry-" + std::to_string(i) + "-" + std::string(70, static_cast<char>('a' + i % 26));
        dir.writeFile("big/" + name, "");
        big.insert(std::move(name));
    }
    dir.writeFile("small/one", "1");
    dir.makeDir("small/two");
    dir.makeDir("empty");
    dir.writeFile("last/three", "3");
    const std::set<std::string> small{"one", "two"};

    DirStream stream = DirStream::adoptOpenedFolder(openFolder(dir / "big"));
    for (int i = 0; i < 100; ++i) {
        auto entry = stream.next();
        ASSERT_TRUE(entry.ok() && entry.value()) << "entry " << i;
    }
    // Left half read: the rest of the big folder's buffer is not the small folder's.
    stream.reuseFor(openFolder(dir / "small"));
    EXPECT_EQ(namesOf(readAll(stream)), small);
    stream.reuseFor(openFolder(dir / "big"));
    EXPECT_EQ(namesOf(readAll(stream)), big);
    stream.reuseFor(openFolder(dir / "empty"));
    EXPECT_TRUE(readAll(stream).empty());

    // An open that failed in between leaves the stream closed, not on the folder before.
    UniqueFd missing = openFolder(dir / "missing");
    ASSERT_FALSE(missing.valid());
    stream.reuseFor(openFolder(dir / "small"));
    ASSERT_TRUE(stream.next().ok());
    stream.reuseFor(std::move(missing));
    EXPECT_FALSE(stream.valid());
    auto afterFailure = stream.next();
    ASSERT_FALSE(afterFailure.ok());
    EXPECT_EQ(afterFailure.error().code, EBADF);
    stream.reuseFor(openFolder(dir / "last"));
    EXPECT_EQ(namesOf(readAll(stream)), std::set<std::string>{"three"});

    // A folder closed early gives nothing more, and its descriptor is closed.
    stream.reuseFor(openFolder(dir / "big"));
    const int fd = stream.fd();
    ASSERT_TRUE(stream.next().ok());
    stream.close();
    EXPECT_FALSE(stream.next().ok());
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    stream.reuseFor(openFolder(dir / "small"));
    EXPECT_EQ(namesOf(readAll(stream)), small);
}

}  // namespace
}  // namespace sorvi::platform
