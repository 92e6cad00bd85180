/*
 * Exercises the directory walk against real temporary trees, along with the file system
 * classification and the path existence checks. Most walk tests build a tree, run the walk with
 * one callback for entries and one for failures, and compare what the callbacks recorded with what
 * was put on disk. Some entry callbacks change the tree while it is being walked, so the entry
 * reported and the folder opened afterwards no longer agree. A walk that cannot use its root
 * returns a failed status, while trouble with a single entry goes to the failure callback and
 * leaves the status ok.
 */
#include "platform/TreeWalker.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystemKinds.h"
#include "platform/RegularFileExaminer.h"
#include "platform/UniqueFd.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using Visit = TreeWalker::Visit;

TEST(FileSystemKindsTest, MagicNumbersMatchTheKernelsAndNamesAreClassified) {
    const std::map<std::string_view, std::uint64_t> kernel{
        {"proc", PROC_SUPER_MAGIC},       {"sysfs", SYSFS_MAGIC},           {"devpts", DEVPTS_SUPER_MAGIC},
        {"cgroup", CGROUP_SUPER_MAGIC},   {"cgroup2", CGROUP2_SUPER_MAGIC}, {"debugfs", DEBUGFS_MAGIC},
        {"tracefs", TRACEFS_MAGIC},       {"securityfs", SECURITYFS_MAGIC}, {"pstore", PSTOREFS_MAGIC},
        {"bpf", BPF_FS_MAGIC},            {"efivarfs", EFIVARFS_MAGIC},     {"binfmt_misc", BINFMTFS_MAGIC},
        {"autofs", AUTOFS_SUPER_MAGIC},   {"hugetlbfs", HUGETLBFS_MAGIC},   {"selinuxfs", SELINUX_MAGIC},
        {"smackfs", SMACK_MAGIC},         {"nsfs", NSFS_MAGIC},             {"pipefs", PIPEFS_MAGIC},
        {"sockfs", SOCKFS_MAGIC},         {"tmpfs", TMPFS_MAGIC},           {"ramfs", RAMFS_MAGIC},
        {"squashfs", SQUASHFS_MAGIC},     {"overlay", OVERLAYFS_SUPER_MAGIC}};
    for (const VirtualFileSystemKind& kind : kVirtualFileSystemKinds) {
        const auto known = kernel.find(kind.name);
        // A kind whose name has no constant in the map above is passed over, so a new table row is
        // only checked once its kernel constant is added there too.
        if (known != kernel.end()) {
            EXPECT_EQ(kind.magic, known->second) << kind.name;
        }
    }

    struct Case {
        std::string_view type;
        bool virtualName;
        bool network;
    };
    // The two name checks are independent: "fuse.sshfs" counts as network but not virtual, and
    // both "ext4" and the empty name are neither.
    for (const Case& c : {Case{"proc", true, false}, Case{"devtmpfs", true, false}, Case{"tmpfs", true, false},
                          Case{"overlay", true, false}, Case{"ext4", false, false}, Case{"nfs4", false, true},
                          Case{"fuse.sshfs", false, true}, Case{"", false, false}}) {
        EXPECT_EQ(isVirtualFileSystemName(c.type), c.virtualName) << c.type;
        EXPECT_EQ(isNetworkFileSystemName(c.type), c.network) << c.type;
    }
    // The check by magic number is narrower than the one by name: tmpfs is virtual by name above,
    // yet not a kernel file system here, so one cannot replace the other.
    EXPECT_TRUE(isKernelFileSystemMagic(PROC_SUPER_MAGIC));
    EXPECT_FALSE(isKernelFileSystemMagic(TMPFS_MAGIC));  // /tmp holds real files
    EXPECT_FALSE(isKernelFileSystemMagic(0));             // devtmpfs has no magic number of its own

    sorvi::testing::TempDir dir;
    // The descriptor variant is tried on real mounts. It needs /proc to be mounted and the
    // temporary folder to lie outside any kernel file system.
    const UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const UniqueFd plain(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(isOnKernelFileSystem(proc.get()));
    EXPECT_FALSE(isOnKernelFileSystem(plain.get()));
}

// Walks the whole tree and returns each entry's path with the root's text cut off, so the leading
// slash stays: "<root>/a.txt" gives "/a.txt". Failures of single entries are dropped, so a caller
// that cares whether the root itself could be walked has to pass `status`.
std::vector<std::string> names(const std::string& root, const TreeWalker::Options& options, Status* status = nullptr) {
    std::vector<std::string> seen;
    const Status walked = TreeWalker::walk(
        root, options,
        [&](const TreeWalker::Entry& entry) {
            seen.push_back(entry.path.substr(root.size()));
            return Visit::Descend;
        },
        [](const TreeWalker::Failure&) {});
    if (status != nullptr) *status = walked;
    return seen;
}

TEST(TreeWalkerTest, AnEntryExistsWhateverALinkPointsAtWhileAFollowedLinkNeedsItsTarget) {
    const sorvi::testing::TempDir dir("sorvi-exists");
    dir.writeFile("file", "x");
    // The target is never created, so the link exists as an entry while following it leads
    // nowhere.
    dir.makeSymlink(dir / "missing", "dangling");
    EXPECT_TRUE(pathExists(dir / "file"));
    EXPECT_TRUE(pathExists(dir / "dangling"));
    EXPECT_FALSE(pathExists(dir / "missing"));
    EXPECT_TRUE(pathExistsFollowingLinks(dir / "file"));
    EXPECT_FALSE(pathExistsFollowingLinks(dir / "dangling"));
}

TEST(TreeWalkerTest, ARootLinkIsWalkedOnlyWhenAskedAndTheRootCanBePinned) {
    sorvi::testing::TempDir dir;
    dir.writeFile("real/a.txt", "x");
    dir.makeSymlink(dir / "real", "alias");

    Status status;
    // Without followRootLink a link given as the root is an error, not an empty success, which is
    // why the status is checked as well as the list.
    EXPECT_TRUE(names(dir / "alias", {}, &status).empty());
    EXPECT_FALSE(status.ok());
    // The cut in names() gives "/a.txt" only because entry paths start with the root as it was
    // passed in, the link's path, and not with its target.
    EXPECT_EQ(names(dir / "alias", {.followRootLink = true}), std::vector<std::string>{"/a.txt"});

    struct stat real {};
    ASSERT_EQ(::stat((dir / "real").c_str(), &real), 0);
    const std::pair<std::uint64_t, std::uint64_t> identity{real.st_dev, real.st_ino};
    EXPECT_EQ(names(dir / "real", {.expectedRoot = identity}).size(), 1u);
    // An inode one higher on the same device cannot match the folder, so the walk must stop with
    // ESTALE before it reports a single entry.
    EXPECT_TRUE(names(dir / "real", {.expectedRoot = std::pair{identity.first, identity.second + 1}}, &status).empty());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, ESTALE);
}

TEST(TreeWalkerTest, TellsAnEntryThatVanishedFromAFolderThatCouldNotBeOpened) {
    sorvi::testing::TempDir dir;
    const std::vector<std::string> files{"a", "b", "c", "d"};
    for (const std::string& name : files) dir.writeFile("r/" + name, "x");
    dir.makeDir("r/sub");
    std::vector<std::pair<TreeWalker::Step, int>> failures;
    bool first = true;
    const Status walked = TreeWalker::walk(
        dir / "r", {},
        [&](const TreeWalker::Entry& entry) {
            if (first) {
                // The folder's names are already read: the other files go before the walk
                // reaches them.
                first = false;
                // The entry being visited is kept. If "a" comes first, then "b", "c" and "d" are
                // removed; if "sub" comes first, all four are.
                for (const std::string& name : files) {
                    if (entry.name != name) {
                        EXPECT_EQ(::unlink((dir / "r/" + name).c_str()), 0);
                    }
                }
            }
            if (entry.name == "sub") {
                // Seen as a folder, a file by the time the walk opens it.
                EXPECT_EQ(::rmdir(entry.path.c_str()), 0);
                // The entry was already reported as a folder, so the walk still tries to open it
                // after Descend and gets ENOTDIR, not ENOENT.
                dir.writeFile("r/sub", "now a file");
            }
            return Visit::Descend;
        },
        [&](const TreeWalker::Failure& failure) { failures.emplace_back(failure.step, failure.error); });
    // Entries lost on the way do not fail the walk as a whole; they show up only in `failures`.
    ASSERT_TRUE(walked.ok());
    std::size_t statFailures = 0;
    std::size_t openFailures = 0;
    for (const auto& [step, error] : failures) {
        if (step == TreeWalker::Step::Stat) {
            ++statFailures;
            EXPECT_EQ(error, ENOENT);
        } else {
            ++openFailures;
            EXPECT_EQ(step, TreeWalker::Step::Open);
            EXPECT_EQ(error, ENOTDIR);
        }
    }
    EXPECT_GE(statFailures, 3u);  // four when "sub" came first
    EXPECT_EQ(openFailures, 1u);
}

// With deferred file status, regular files come unexamined (type only, flagged) while folders
// and links are examined as before, and the walk reaches the same names.
TEST(TreeWalkerTest, DeferredFileStatusReportsRegularFilesUnexaminedAndTheSameNames) {
    sorvi::testing::TempDir dir;
    dir.writeFile("r/a.txt", "aaaa");
    dir.writeFile("r/sub/b.txt", "bb");
    dir.makeSymlink(dir / "r/a.txt", "r/link");
    // A FIFO is neither folder, link nor regular file, so it shows that only regular files are
    // deferred.
    ASSERT_EQ(::mkfifo((dir / "r/pipe").c_str(), 0600), 0);

    struct Seen {
        bool deferred;
        std::uint32_t type;
        std::uint64_t inode;
    };
    std::map<std::string, Seen> seen;
    const Status walked = TreeWalker::walk(
        dir / "r", {.deferFileStatus = true},
        [&](const TreeWalker::Entry& entry) {
            // Keyed by the bare name, not the path, so names must differ across the folders for
            // the count of five below to hold.
            seen[std::string(entry.name)] = Seen{entry.statusDeferred, entry.stat.mode & S_IFMT, entry.stat.inode};
            if (entry.statusDeferred) {
                // Nothing was read of the file; it can be examined relative to its folder.
                EXPECT_EQ(entry.stat.mode, static_cast<std::uint32_t>(S_IFREG));
                EXPECT_EQ(entry.stat.logicalBytes, 0);
                char head[8];
                // Uses the parent's descriptor plus the bare name while the callback is still
                // running, which is how a caller examines a deferred file itself.
                auto examined = examineRegularFileAt(entry.parentFd, entry.name, head);
                EXPECT_TRUE(examined.ok()) << entry.path;
            }
            return Visit::Descend;
        },
        [](const TreeWalker::Failure& failure) { ADD_FAILURE() << failure.path; });
    ASSERT_TRUE(walked.ok());
    EXPECT_EQ(names(dir / "r", {.deferFileStatus = true}).size(), names(dir / "r", {}).size());
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen["a.txt"].deferred);
    EXPECT_TRUE(seen["b.txt"].deferred);
    for (const char* examined : {"sub", "link", "pipe"}) {
        EXPECT_FALSE(seen[examined].deferred) << examined;
        // A nonzero inode is the sign that the entry's status was really read.
        EXPECT_NE(seen[examined].inode, 0u) << examined;
    }
    EXPECT_EQ(seen["link"].type, static_cast<std::uint32_t>(S_IFLNK));
}

// The walk reads folder after folder at each depth through streams it keeps: every entry comes
// exactly once with its depth, across a folder needing many reads, deep and shallow branches in
// turn, skipped folders and a folder that could not be opened.
TEST(TreeWalkerTest, EveryEntryComesOnceAcrossManyFoldersAtEachDepth) {
    sorvi::testing::TempDir dir;
    std::map<std::string, int> expected;  // path below the root -> depth
    const auto add = [&](const std::string& relative, bool folder) {
        if (folder) {
            dir.makeDir("r/" + relative);
        } else {
            dir.writeFile("r/" + relative, "x");
        }
        // Depth counts from 1 for the root's direct children: "b3" has no slash and gives 1,
        // "b3/d0/f" has two and gives 3.
        expected[relative] = static_cast<int>(std::count(relative.begin(), relative.end(), '/')) + 1;
    };
    for (int branch = 0; branch < 6; ++branch) {
        std::string folder = "b" + std::to_string(branch);
        add(folder, true);
        // Branches of depth 1 to 6, so the walk goes deep, comes back and goes deep again.
        for (int depth = 0; depth < branch; ++depth) {
            folder += "/d" + std::to_string(depth);
            add(folder, true);
            add(folder + "/f", false);
        }
    }
    // About 2,000 records of about 100 bytes: many reads of one buffer, between shallower folders.
    add("b3/d0/big", true);
    for (int i = 0; i < 2000; ++i) add("b3/d0/big/entry-" + std::to_string(i) + "-" + std::string(70, 'x'), false);
    // Writing the file creates "z" on the way without passing through add(), so the folder's own
    // depth of 4 has to be entered by hand.
    add("b3/d0/big/z/inner", false);
    expected["b3/d0/big/z"] = 4;
    add("skipped", true);
    add("skipped/unseen", false);
    // The file stays on disk but is not expected, so a walk that ignores SkipDescendants fails the
    // comparison below.
    expected.erase("skipped/unseen");
    add("gone", true);  // a file by the time the walk opens it

    std::map<std::string, int> seen;
    std::vector<std::string> twice;
    std::vector<std::pair<std::string, TreeWalker::Step>> failures;
    const std::string root = dir / "r";
    const Status walked = TreeWalker::walk(
        root, {},
        [&](const TreeWalker::Entry& entry) {
            const std::string relative = entry.path.substr(root.size() + 1);
            // emplace never overwrites, so the first depth is kept and a repeated visit lands in
            // `twice` rather than vanishing into the map.
            if (!seen.emplace(relative, entry.depth).second) twice.push_back(relative);
            if (relative == "gone") {
                EXPECT_EQ(::rmdir(entry.path.c_str()), 0);
                dir.writeFile("r/gone", "now a file");
            }
            return relative == "skipped" ? Visit::SkipDescendants : Visit::Descend;
        },
        [&](const TreeWalker::Failure& failure) { failures.emplace_back(failure.path, failure.step); });
    ASSERT_TRUE(walked.ok()) << walked.error().describe();
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty vector.
    EXPECT_TRUE(twice.empty()) << twice.front();
    // Compares names and depths in one go. "gone" belongs to both maps because it is visited
    // before the attempt to open it fails.
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().first, root + "/gone");
    EXPECT_EQ(failures.front().second, TreeWalker::Step::Open);
}

}  // namespace
}  // namespace sorvi::platform
