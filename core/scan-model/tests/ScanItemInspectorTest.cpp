/*
 * Checks how one path becomes a ScanItem and which paths may go to the trash. ScanItemInspector
 * standardises the path, asks a file inspector for the status without following links, and derives
 * kind, identity and sizes from it. Tests on real files compare the result with lstat; a fake
 * inspector supplies values that a real disk can't easily produce. The same fake sets the current
 * directory that ScanPathGuard uses to resolve relative paths before comparing them with its
 * roots.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/scan-model/ScanItemInspector.h"
#include "platform/linux/LinuxFileInspector.h"
#include "platform/testing/FakeFileInspector.h"
#include "platform/testing/TempDir.h"

namespace sorvi::scan {
namespace {

using platform::FileStatus;
using platform::FileType;
using platform::testing::FakeFileInspector;

// The disposition the caller hands in. Ordinary files must come back with it unchanged, while a
// symbolic link must not.
const DeletionDisposition kInspectorAllowed = DeletionDisposition::allowed(DeletionMethod::MoveToTrash, DeletionRationale::UserSelected);

// Uses the overload without an inspector argument, so it reads the real file system. No id is
// passed either, which makes the inspector derive one from the source and the standardised path.
platform::Result<ScanItem, ScanItemInspectionError> inspectReal(const std::string& path, std::optional<ScanItemKind> kind = std::nullopt) {
    return ScanItemInspector::inspect(path, std::nullopt, ScanItemSource::storageAnalysis(), kind, kInspectorAllowed,
                                      DeletionRisk::Safe);
}

// Takes lstat rather than stat so that a link is measured itself and not its target. A failed call
// is reported against the path but doesn't stop the test; the zeroed struct is returned then.
struct stat lstatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(ScanItemInspectorTest, DescribesRegularFilesAndHardLinksFromTheFileSystem) {
    testing::TempDir dir;
    dir.writeFile("a/data.bin", std::string(10000, 'x'));
    const std::string file = dir / "a/data.bin";
    const struct stat st = lstatOf(file);
    // st_blocks counts units of 512 bytes on Linux, whatever block size the file system uses. The
    // expected value is read from the file because allocation differs between file systems.
    const auto allocated = static_cast<std::int64_t>(st.st_blocks) * 512;

    // Folder "b" doesn't exist, so the kernel would refuse this path as written. It works because
    // "." and ".." are resolved as text before the system call, and the id is then made from the
    // clean path.
    const auto single = inspectReal(dir.path() + "/a/./b/../data.bin");
    ASSERT_TRUE(single.ok());
    EXPECT_EQ(single->path(), file);
    EXPECT_EQ(single->id(), ScanItemID::deterministic("storage-analysis", file));
    EXPECT_EQ(single->fileIdentity(), (FileIdentity{static_cast<std::uint64_t>(st.st_dev), st.st_ino}));
    EXPECT_EQ(single->hardLinkCount(), 1u);
    EXPECT_EQ(single->kind(), ScanItemKind::File);
    EXPECT_EQ(single->logicalBytes(), ByteMeasurement::exact(10000));
    EXPECT_EQ(single->allocatedBytes(), ByteMeasurement::exact(allocated));
    // One link doesn't make the size exact for a regular file; its allocated bytes are just the
    // most that removal could free.
    EXPECT_EQ(single->reclaimableBytes(), ReclaimableBytes::upperBound(allocated));
    EXPECT_EQ(single->deletionDisposition(), kInspectorAllowed);
    EXPECT_EQ(single->risk(), DeletionRisk::Safe);

    // A second name for the same inode turns the bound into a shared one that records the 2 links.
    // Both names must report one identity, since that is what lets the accounting count them once.
    ASSERT_EQ(::link(file.c_str(), (dir / "a/second.bin").c_str()), 0);
    const auto linked = inspectReal(file);
    ASSERT_TRUE(linked.ok());
    EXPECT_EQ(linked->hardLinkCount(), 2u);
    EXPECT_EQ(linked->reclaimableBytes(), ReclaimableBytes::shared(allocated, SharedAllocationReason::hardLinks(2)));
    EXPECT_EQ(inspectReal(dir / "a/second.bin")->fileIdentity(), linked->fileIdentity());
}

TEST(ScanItemInspectorTest, DerivesKindsAndHonoursOnlyFittingCallerKinds) {
    testing::TempDir dir;
    dir.makeDir("Foo.APP");
    dir.makeDir("Photos Library.photoslibrary");
    dir.makeDir(".app");
    dir.makeDir("plain");
    dir.writeFile("report.pdf.icloud", "x");
    dir.writeFile("report.ICLOUD", "x");
    // A pipe is neither a regular file, a folder nor a link, so it exercises the fallback kind.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::optional<ScanItemKind> callerKind;
        ScanItemKind expected;
    };
    // Package names match in any letter case, so "Foo.APP" is an application, but ".app" has
    // nothing before the extension and stays a folder. The placeholder suffix does depend on case:
    // "report.ICLOUD" is a plain file. A caller's kind is used when it fits what is on disk:
    // PhotoLibrary for a folder, Other for a file. File for a folder or a pipe, and PhotoLibrary
    // or SymbolicLink for a regular file, are ignored in favour of the derived kind.
    const std::vector<Case> cases = {
        {"Foo.APP", std::nullopt, ScanItemKind::ApplicationPackage},
        {"Photos Library.photoslibrary", std::nullopt, ScanItemKind::PhotoLibrary},
        {".app", std::nullopt, ScanItemKind::Directory},
        {"plain", std::nullopt, ScanItemKind::Directory},
        {"plain", ScanItemKind::PhotoLibrary, ScanItemKind::PhotoLibrary},
        {"plain", ScanItemKind::File, ScanItemKind::Directory},
        {"report.pdf.icloud", std::nullopt, ScanItemKind::ICloudPlaceholder},
        {"report.ICLOUD", std::nullopt, ScanItemKind::File},
        {"report.ICLOUD", ScanItemKind::PhotoLibrary, ScanItemKind::File},
        {"report.ICLOUD", ScanItemKind::Other, ScanItemKind::Other},
        {"report.ICLOUD", ScanItemKind::SymbolicLink, ScanItemKind::File},
        {"pipe", std::nullopt, ScanItemKind::Other},
        {"pipe", ScanItemKind::File, ScanItemKind::Other},
    };
    for (const auto& c : cases) {
        const auto result = inspectReal(dir / c.name, c.callerKind);
        ASSERT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(result->kind(), c.expected) << c.name;
    }
    // A folder gets the size of its own entry, not of its contents, so what removing it would free
    // stays unavailable.
    const auto folder = inspectReal(dir / "Foo.APP");
    EXPECT_EQ(folder->reclaimableBytes(), ReclaimableBytes::unavailable());
    EXPECT_EQ(folder->logicalBytes(), ByteMeasurement::exact(lstatOf(dir / "Foo.APP").st_size));
}

TEST(ScanItemInspectorTest, SymbolicLinkIsDescribedItselfAndBlocked) {
    testing::TempDir dir;
    dir.writeFile("target", std::string(5000, 'y'));
    dir.makeSymlink(dir / "target", "link");
    const struct stat st = lstatOf(dir / "link");
    // The caller asks for a file that is allowed and low in risk, and all three are overridden:
    // the item is a link, blocked and protected. Its sizes come from the link's own status, not
    // from the 5000 bytes of the target.
    const auto result = inspectReal(dir / "link", ScanItemKind::File);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->kind(), ScanItemKind::SymbolicLink);
    EXPECT_EQ(result->deletionDisposition(), DeletionDisposition::blocked(NonDeletableRationale::SymbolicLink));
    EXPECT_EQ(result->risk(), DeletionRisk::Protected);
    EXPECT_EQ(result->fileIdentity()->inode, st.st_ino);
    EXPECT_EQ(result->logicalBytes(), ByteMeasurement::exact(st.st_size));
    EXPECT_EQ(result->reclaimableBytes(), ReclaimableBytes::exact(static_cast<std::int64_t>(st.st_blocks) * 512));
}

TEST(ScanItemInspectorTest, FailureCarriesTheStandardisedPathAndErrno) {
    testing::TempDir dir;
    dir.writeFile("file", "x");
    // Folder "x" is missing as well, but the error names "y", the path left after standardising,
    // which is the one that was really looked up.
    const auto missing = inspectReal(dir.path() + "/x/../y");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), (ScanItemInspectionError{dir / "y", ENOENT}));
    const auto notDir = inspectReal(dir / "file/inner");
    ASSERT_FALSE(notDir.ok());
    EXPECT_EQ(notDir.error().errorNumber, ENOTDIR);
    // A NUL byte never reaches the system call cut short.
    const auto nul = inspectReal(dir.path() + std::string("/file\0/etc", 10));
    // The explicit length 10 keeps the NUL inside the string: 5 characters, the NUL, then 4 more.
    // Cut at the NUL, the path would name the existing "file" and the inspection would succeed, so
    // EINVAL shows that the whole string was examined.
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error().errorNumber, EINVAL);
}

TEST(ScanItemInspectorTest, SizesOutOfRangeBecomeUnavailable) {
    FakeFileInspector files;
    files.setCurrentDirectory("/work");
    // 2^54 blocks of 512 bytes make 2^63, one more than a signed 64-bit size can hold, so the
    // allocated size is unavailable. One block fewer gives 2^63 - 512, which fits and must stay
    // exact. The size of -1 tests the lower end for the logical size.
    files.setStatus("/work/huge", FileStatus{.device = 0xFFFFFFFF00000001ull, .inode = 5, .type = FileType::Regular,
                                             .linkCount = 1, .size = -1, .blocks512 = std::uint64_t{1} << 54});
    files.setStatus("/work/edge", FileStatus{.device = 1, .inode = 6, .type = FileType::Other, .linkCount = 0,
                                             .size = 3, .blocks512 = (std::uint64_t{1} << 54) - 1});
    // The relative name is resolved against the inspector's current directory, giving
    // "/work/huge". An id passed by the caller is kept as it is.
    const auto huge = ScanItemInspector::inspect(files, "huge", ScanItemID("given"), ScanItemSource::unknown(),
                                                 std::nullopt, kInspectorAllowed, DeletionRisk::Review);
    ASSERT_TRUE(huge.ok());
    EXPECT_EQ(huge->id(), ScanItemID("given"));
    EXPECT_EQ(huge->path(), "/work/huge");
    EXPECT_EQ(huge->fileIdentity()->device, 0xFFFFFFFF00000001ull);  // never narrowed
    EXPECT_EQ(huge->logicalBytes(), ByteMeasurement::unavailable());
    EXPECT_EQ(huge->allocatedBytes(), ByteMeasurement::unavailable());
    EXPECT_EQ(huge->reclaimableBytes(), ReclaimableBytes::unavailable());

    const auto edge = ScanItemInspector::inspect(files, "/work/edge", std::nullopt, ScanItemSource::unknown(),
                                                 std::nullopt, kInspectorAllowed, DeletionRisk::Review);
    ASSERT_TRUE(edge.ok());
    // A link count of 0 is taken as unknown rather than as a real count. This entry isn't a
    // regular file, and its reclaimable size is exact instead of the upper bound a regular file
    // gets.
    EXPECT_EQ(edge->hardLinkCount(), std::nullopt);
    const std::int64_t maxAllocated = static_cast<std::int64_t>(((std::uint64_t{1} << 54) - 1) * 512);
    EXPECT_EQ(edge->allocatedBytes(), ByteMeasurement::exact(maxAllocated));
    EXPECT_EQ(edge->reclaimableBytes(), ReclaimableBytes::exact(maxAllocated));

    // A failure from the inspector keeps its errno and is paired with the absolute path, even
    // though the caller passed a relative one.
    files.setFailure("/work/denied", EACCES);
    const auto denied = ScanItemInspector::inspect(files, "denied", std::nullopt, ScanItemSource::unknown(),
                                                   std::nullopt, kInspectorAllowed, DeletionRisk::Review);
    EXPECT_EQ(denied.error(), (ScanItemInspectionError{"/work/denied", EACCES}));
}

TEST(ScanItemInspectorTest, CloudStateAndCloneEvidenceComeFromTheInspector) {
    FakeFileInspector files;
    // The two entries differ only in the dataless flag, so that flag alone decides the answer. A
    // path without a status counts as not cloud-only instead of raising an error.
    files.setStatus("/c/evicted", FileStatus{.type = FileType::Regular, .linkCount = 1, .dataless = true});
    files.setStatus("/c/local", FileStatus{.type = FileType::Regular, .linkCount = 1});
    // Either value is enough to count as evidence, so "/c/private" gives a result without a clone
    // id. A record with neither value reads the same as a path with no record.
    files.setCloneEvidence("/c/both", {.cloneID = 7, .privateBytes = 4096});
    files.setCloneEvidence("/c/private", {.cloneID = std::nullopt, .privateBytes = 12});
    files.setCloneEvidence("/c/none", {});
    EXPECT_TRUE(CloudOnlyFile::isCloudOnly("/c/evicted", files));
    EXPECT_FALSE(CloudOnlyFile::isCloudOnly("/c/local", files));
    EXPECT_FALSE(CloudOnlyFile::isCloudOnly("/c/missing", files));
    EXPECT_EQ(APFSStorageEvidence::read("/c/both", files), (APFSStorageEvidence{7, 4096}));
    EXPECT_EQ(APFSStorageEvidence::read("/c/private", files), (APFSStorageEvidence{std::nullopt, 12}));
    EXPECT_EQ(APFSStorageEvidence::read("/c/none", files), std::nullopt);
    EXPECT_EQ(APFSStorageEvidence::read("/c/missing", files), std::nullopt);

    // The Linux inspector has neither state.
    testing::TempDir dir;
    // The overloads without an inspector argument must answer plainly for a real file: not
    // cloud-only, and no evidence.
    dir.writeFile("f", "x");
    EXPECT_FALSE(CloudOnlyFile::isCloudOnly(dir / "f"));
    EXPECT_EQ(APFSStorageEvidence::read(dir / "f"), std::nullopt);
}

TEST(ScanPathGuardTest, TrashRootsAndContainment) {
    FakeFileInspector files;
    files.setCurrentDirectory("/Users/a/Documents");
    // The trailing slash of the home folder is dropped before the roots are built, so "/Users/a/"
    // gives no doubled slashes in them.
    EXPECT_EQ(ScanPathGuard::allowedTrashRoots("/Users/a/", files),
              (std::vector<std::string>{"/Users/a", "/Applications", "/Users/a/Applications", "/Users/a/Library"}));
    struct Case {
        const char* path;
        bool allowed;
    };
    // A root matches itself or whole path components below it, so "/Users/ab/x" and
    // "/Applications2" are refused although they begin with the same letters. Paths are resolved
    // first: "/Users/a/../b/x" becomes "/Users/b/x" and is refused, "report.txt" lands in
    // "/Users/a/Documents" and is allowed, and "../../b" from there is "/Users/b", refused. An
    // empty path is refused even though the current directory lies inside the home folder.
    const std::vector<Case> cases = {
        {"/Users/a", true},           {"/Users/a/Documents/x", true}, {"/Applications/Foo.app", true},
        {"/Applications", true},      {"/Users/a/Library/Caches", true}, {"/Users/ab/x", false},
        {"/Applications2", false},    {"/Library/Caches", false},     {"/System/x", false},
        {"/Users/a/../b/x", false},   {"report.txt", true},           {"../../b", false},
        {"", false},                  {"/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanPathGuard::isTrashAllowed(c.path, "/Users/a", files), c.allowed) << c.path;
    }
    // A home of "/" does not open the whole disk.
    EXPECT_FALSE(ScanPathGuard::isTrashAllowed("/Library/x", "/", files));
    EXPECT_FALSE(ScanPathGuard::isTrashAllowed("/etc/passwd", "/", files));
    // The same rule for callers holding standard paths and the roots already made.
    const auto rootsOfSlash = ScanPathGuard::allowedTrashRoots("/", files);
    // liesInTrashRoots compares the path as given, so it needs a standard path and roots from
    // allowedTrashRoots. With "/" as home, "/" matches itself as a root and "/Applications" stays
    // open, but neither "/etc/passwd" nor "/Library/x" gains access from it.
    EXPECT_TRUE(ScanPathGuard::liesInTrashRoots("/", rootsOfSlash));
    EXPECT_TRUE(ScanPathGuard::liesInTrashRoots("/Applications/A.app", rootsOfSlash));
    EXPECT_FALSE(ScanPathGuard::liesInTrashRoots("/etc/passwd", rootsOfSlash));
    EXPECT_FALSE(ScanPathGuard::liesInTrashRoots("/Library/x", rootsOfSlash));
}

TEST(ScanItemInspectorTest, LinuxCurrentDirectoryIsAbsolute) {
    // Relative paths are resolved against this directory, so it has to start at "/"; otherwise the
    // standardised paths would stay relative.
    const auto current = platform::LinuxFileInspector().currentDirectory();
    ASSERT_TRUE(current.ok());
    EXPECT_EQ(current->front(), '/');
}

}  // namespace
}  // namespace sorvi::scan
