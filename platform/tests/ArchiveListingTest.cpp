/*
 * Checks the path from a file name to the entry names of a zip archive, on real files in a
 * temporary folder. openRegularFileForReading gives a descriptor, readFileTail takes at most a
 * given number of bytes from the end of what it refers to, and visitZipEntryNames walks the names
 * found in those bytes and says how the listing ended. The archives come from libarchive, so the
 * reader is held against an independent writer.
 */
#include "platform/ArchiveListing.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ZipCentralDirectory.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::TempDir;

// A deflated zip archive written by libarchive itself, one small file per name.
void writeZip(const std::string& path, const std::vector<std::string>& names) {
    archive* writer = archive_write_new();
    ASSERT_EQ(archive_write_set_format_zip(writer), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    for (const auto& name : names) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // Must match the five bytes written below: libarchive cuts entry data off at the declared
        // size, so a smaller one would make the write return less than 5.
        archive_entry_set_size(entry, 5);
        ASSERT_EQ(archive_write_header(writer, entry), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(writer, "hello", 5), 5);
        archive_entry_free(entry);
    }
    // Closing writes the central directory and its end record, which the listing depends on.
    archive_write_close(writer);
    archive_write_free(writer);
}

// The zip reader of the installer scans over archives that libarchive wrote (deflated, sizes in
// data descriptors), read through our descriptor as the scans read them.
TEST(ArchiveListingTest, TheZipReaderListsWhatLibarchiveWrote) {
    TempDir dir;
    const auto listedFile = [&](const std::string& name) {
        std::vector<std::string> names;
        auto fd = openRegularFileForReading(dir / name);
        EXPECT_TRUE(fd);
        // The EXPECT before this has already failed the test, so a file that did not open cannot
        // pass for the Unreadable that plain.zip is expected to give.
        if (!fd) return std::make_pair(ZipTailListing::Unreadable, names);
        // 1 MiB is more than any archive here, so the tail is the whole file.
        const auto tail = readFileTail(fd->get(), 1 << 20);
        EXPECT_TRUE(tail);
        const auto listing = visitZipEntryNames(*tail, [&](std::string_view entry) {
            names.emplace_back(entry);
            // False asks for the next entry; true would not let all 200 names through.
            return false;
        });
        return std::make_pair(listing, names);
    };
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("dir/file" + std::to_string(i) + ".txt");
    writeZip(dir / "many.zip", names);
    EXPECT_EQ(listedFile("many.zip"), std::make_pair(ZipTailListing::Whole, names));

    // Data in front of the archive (a self-extracting program): the directory's stated offset is
    // off by its length, and the directory is still found.
    writeZip(dir / "inner.zip", {"Setup.app/Contents/Info.plist", "readme.txt"});
    // With 3000 bytes in front, a directory stated at offset 500 really starts at 3500.
    std::string prefixed(3000, '\x90');
    {
        auto inner = openRegularFileForReading(dir / "inner.zip");
        ASSERT_TRUE(inner);
        prefixed += *readFileTail(inner->get(), 1 << 20);
    }
    dir.writeFile("setup.zip", prefixed);
    EXPECT_EQ(listedFile("setup.zip"),
              std::make_pair(ZipTailListing::Whole, std::vector<std::string>{"Setup.app/Contents/Info.plist", "readme.txt"}));

    dir.writeFile("plain.zip", "not an archive at all");
    EXPECT_EQ(listedFile("plain.zip").first, ZipTailListing::Unreadable);
}

TEST(ArchiveListingTest, OpensOnlyRegularFilesWithoutFollowingLinks) {
    TempDir dir;
    dir.writeFile("a.zip", "x");
    dir.makeSymlink(dir / "a.zip", "link.zip");
    ASSERT_EQ(::mkfifo((dir / "fifo.zip").c_str(), 0600), 0);
    EXPECT_TRUE(openRegularFileForReading(dir / "a.zip"));
    const auto link = openRegularFileForReading(dir / "link.zip");
    ASSERT_FALSE(link);
    // ELOOP is how an open that refuses links reports one; the FIFO below gets EINVAL, so callers
    // can tell the two apart.
    EXPECT_EQ(link.error().code, ELOOP);
    const auto fifo = openRegularFileForReading(dir / "fifo.zip");
    ASSERT_FALSE(fifo) << "must not block on or read from a FIFO";
    EXPECT_EQ(fifo.error().code, EINVAL);
    EXPECT_FALSE(openRegularFileForReading(dir / "missing.zip"));
}

TEST(ArchiveListingTest, TailReadsNeverPassTheCap) {
    TempDir dir;
    dir.writeFile("big", std::string(1000, 'a') + "END");
    auto fd = openRegularFileForReading(dir / "big");
    ASSERT_TRUE(fd);
    // The file has 1003 bytes: a cap of 3 leaves just the last three, a cap of 5000 leaves them
    // all.
    EXPECT_EQ(*readFileTail(fd->get(), 3), "END");
    EXPECT_EQ(readFileTail(fd->get(), 5000)->size(), 1003u);

    // A stream whose size cannot be told: still no more than the cap.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const std::string data(4000, 'p');
    // 4000 bytes fit in a pipe's buffer, so this write returns although nobody reads yet.
    ASSERT_EQ(::write(pipeFds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(pipeFds[1]);
    const auto streamed = readFileTail(pipeFds[0], 100);
    ::close(pipeFds[0]);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->size(), 100u);
}

}  // namespace
}  // namespace sorvi::platform
