#include "platform/Trash.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/OtherDeviceDir.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::TempDir;
namespace fs = std::filesystem;

struct stat lstatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class TrashTest : public ::testing::Test {
protected:
    TempDir home{"sorvi-trash-home"};
    TempDir work{"sorvi-trash-work"};

    FreedesktopTrashOptions options() const {
        FreedesktopTrashOptions o;
        o.dataHome = home / "data";
        o.uid = ::getuid();
        o.now = [] { return std::time_t{1'700'000'000}; };
        return o;
    }
};

TEST_F(TrashTest, MovesIntoHomeTrashWithRecordAndRestores) {
    // Names that need escaping in the record: a blank, a percent sign, bytes that are not UTF-8.
    const std::vector<std::string> names = {"a b.txt", "100%.log", std::string("bad\xff\xfe name"), "plain"};
    FreedesktopTrash trash(options());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        work.writeFile(name, "content");
        const std::string original = work / name;
        const struct stat before = lstatOf(original);

        auto moved = trash.moveToTrash(original);
        ASSERT_TRUE(moved.ok()) << moved.error().describe();
        EXPECT_FALSE(platform::pathExists(original));
        EXPECT_EQ(moved->trashRoot, home / "data/Trash");
        EXPECT_EQ(moved->device, static_cast<std::uint64_t>(before.st_dev));
        EXPECT_EQ(moved->inode, static_cast<std::uint64_t>(before.st_ino));
        EXPECT_EQ(sorvi::testing::readFileText(moved->trashedPath()), "content");

        const std::string record = sorvi::testing::readFileText(moved->infoPath());
        EXPECT_EQ(record, makeTrashInfo(original, 1'700'000'000));
        EXPECT_TRUE(std::regex_search(record, std::regex("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")));
        EXPECT_EQ(record.find(' ', record.find("Path=")), std::string::npos) << "blank left unescaped";
        auto parsed = parseTrashInfo(record);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed->path, original);

        auto listed = trash.list();
        ASSERT_TRUE(listed.ok());
        ASSERT_EQ(listed->size(), 1u);
        EXPECT_EQ(listed->front().originalPath, original);

        ASSERT_TRUE(trash.restore(listed->front()).ok());
        EXPECT_EQ(sorvi::testing::readFileText(original), "content");
        EXPECT_FALSE(platform::pathExists(moved->infoPath()));
    }
    const mode_t trashMode = lstatOf(home / "data/Trash").st_mode & 0777;
    EXPECT_EQ(trashMode, 0700u);
}

// A batch holds the trash's folders between entries: each entry still lands, named and recorded,
// exactly as a single move puts it, also when the trash is emptied or swapped midway.
TEST_F(TrashTest, ABatchMovesAsSingleMovesAndFollowsATrashEmptiedMidway) {
    FreedesktopTrash trash(options());
    auto batch = trash.beginBatch();
    auto moveInBatch = [&](const std::string& path) {
        auto folder = SafeFs::openRoot(parentPath(path));
        EXPECT_TRUE(folder.ok());
        const std::string name = lastComponent(path);
        auto stamp = SafeFs::statEntry(folder->get(), name);
        EXPECT_TRUE(stamp.ok());
        return batch->moveEntryToTrash(folder->get(), name, stamp.value(), path);
    };
    auto expectTrashed = [&](const Result<TrashedItem>& moved, const std::string& original, const std::string& name) {
        ASSERT_TRUE(moved.ok()) << moved.error().describe();
        EXPECT_EQ(moved->name, name);
        EXPECT_EQ(moved->trashRoot, home / "data/Trash");
        EXPECT_FALSE(platform::pathExists(original));
        EXPECT_TRUE(platform::pathExists(home / ("data/Trash/files/" + name)));
        EXPECT_EQ(sorvi::testing::readFileText(home / ("data/Trash/info/" + name + ".trashinfo")),
                  makeTrashInfo(original, 1'700'000'000));
    };
    for (const char* folder : {"one", "two", "three", "four"}) work.writeFile(std::string(folder) + "/report.txt", folder);

    expectTrashed(moveInBatch(work / "one/report.txt"), work / "one/report.txt", "report.txt");
    expectTrashed(moveInBatch(work / "two/report.txt"), work / "two/report.txt", "report.2.txt");
    // Emptied by removing the whole trash: the next entry goes into a new one, not into the
    // removed folders still held.
    fs::remove_all(home / "data/Trash");
    expectTrashed(moveInBatch(work / "three/report.txt"), work / "three/report.txt", "report.txt");
    // files/ moved aside and made anew: the entry goes where a listing finds it.
    ASSERT_EQ(::rename((home / "data/Trash/files").c_str(), (home / "data/files.old").c_str()), 0);
    ASSERT_EQ(::mkdir((home / "data/Trash/files").c_str(), 0700), 0);
    expectTrashed(moveInBatch(work / "four/report.txt"), work / "four/report.txt", "report.2.txt");
    auto listed = trash.list();
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1U);  // report.txt's record has no item in the new files/
    EXPECT_EQ(listed->front().originalPath, work / "four/report.txt");
    // A changed entry is refused as a single move refuses it.
    work.writeFile("five/report.txt", "5");
    auto folder = SafeFs::openRoot(work / "five");
    ASSERT_TRUE(folder.ok());
    auto stamp = SafeFs::statEntry(folder->get(), "report.txt");
    ASSERT_TRUE(stamp.ok());
    work.writeFile("five/report.txt", "changed");
    auto changed = batch->moveEntryToTrash(folder->get(), "report.txt", stamp.value(), work / "five/report.txt");
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(changed.error().code, ESTALE);
}

// Many entries of one name (every project's node_modules) in one batch: each takes the name
// after the previous one's, without trying every taken name again from the first, so a name
// freed meanwhile stays free while a single move would take it.
TEST_F(TrashTest, ABatchGivesEntriesOfOneNameTheNextNamesInTurn) {
    FreedesktopTrash trash(options());
    auto batch = trash.beginBatch();
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        const std::string original = work / ("p" + std::to_string(i) + "/node_modules");
        work.writeFile("p" + std::to_string(i) + "/node_modules/index.js", "x");
        auto folder = SafeFs::openRoot(parentPath(original));
        ASSERT_TRUE(folder.ok());
        auto stamp = SafeFs::statEntry(folder->get(), "node_modules");
        ASSERT_TRUE(stamp.ok());
        auto moved = batch->moveEntryToTrash(folder->get(), "node_modules", stamp.value(), original);
        ASSERT_TRUE(moved.ok()) << moved.error().describe();
        names.push_back(moved->name);
        if (i == 19) {
            // The first one goes back where it was.
            auto listed = trash.list();
            ASSERT_TRUE(listed.ok());
            const auto first = std::find_if(listed->begin(), listed->end(),
                                            [](const TrashedItem& item) { return item.name == "node_modules"; });
            ASSERT_NE(first, listed->end());
            ASSERT_TRUE(trash.restore(*first).ok());
        }
    }
    EXPECT_EQ(names[0], "node_modules");
    EXPECT_EQ(names[1], "node_modules.2");
    EXPECT_EQ(names[20], "node_modules.21");
    EXPECT_EQ(names[39], "node_modules.40");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // A single move tries from the first name.
    work.writeFile("last/node_modules/index.js", "x");
    auto single = trash.moveToTrash(work / "last/node_modules");
    ASSERT_TRUE(single.ok()) << single.error().describe();
    EXPECT_EQ(single->name, "node_modules");
}

TEST_F(TrashTest, NameCollisionsGetNewNamesAndStrayEntriesAreSkipped) {
    FreedesktopTrash trash(options());
    work.writeFile("one/report.txt", "1");
    work.writeFile("two/report.txt", "2");
    work.writeFile("three/report.txt", "3");
    // An entry in files/ without a record still blocks its name: the rename must not replace it.
    home.writeFile("data/Trash/files/report.3.txt", "stray");

    auto first = trash.moveToTrash(work / "one/report.txt");
    auto second = trash.moveToTrash(work / "two/report.txt");
    auto third = trash.moveToTrash(work / "three/report.txt");
    ASSERT_TRUE(first.ok() && second.ok() && third.ok());
    EXPECT_EQ(first->name, "report.txt");
    EXPECT_EQ(second->name, "report.2.txt");
    EXPECT_EQ(third->name, "report.4.txt");
    EXPECT_EQ(sorvi::testing::readFileText(home / "data/Trash/files/report.3.txt"), "stray");
    EXPECT_FALSE(platform::pathExists(home / "data/Trash/info/report.3.txt.trashinfo"));
    EXPECT_EQ(sorvi::testing::readFileText(third->trashedPath()), "3");

    // Restoring onto an existing file fails and changes nothing.
    work.writeFile("two/report.txt", "new");
    auto refused = trash.restore(*second);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(sorvi::testing::readFileText(work / "two/report.txt"), "new");
    EXPECT_EQ(sorvi::testing::readFileText(second->trashedPath()), "2");
}

TEST_F(TrashTest, LongNamesAreCutToFitTheRecordName) {
    FreedesktopTrash trash(options());
    // 250 bytes of two-byte characters: NAME.trashinfo would pass the 255-byte limit.
    std::string name;
    for (int i = 0; i < 125; ++i) name += "\xc3\xa9";
    work.writeFile(name, "x");
    work.writeFile("again/" + name, "y");
    auto first = trash.moveToTrash(work / name);
    auto second = trash.moveToTrash(work / ("again/" + name));
    ASSERT_TRUE(first.ok()) << first.error().describe();
    ASSERT_TRUE(second.ok()) << second.error().describe();
    EXPECT_LE(first->name.size() + 10, 255u);
    EXPECT_NE(first->name, second->name);
    EXPECT_EQ(first->originalPath, work / name);
    EXPECT_TRUE(isValidUtf8(first->name)) << "a character was split";
    EXPECT_TRUE(isValidUtf8(second->name)) << "a character was split";
}

TEST_F(TrashTest, SymbolicLinkIsMovedAsTheLinkAndIdentityIsChecked) {
    FreedesktopTrash trash(options());
    work.writeFile("target.txt", "keep");
    work.makeSymlink(work / "target.txt", "link");
    auto moved = trash.moveToTrash(work / "link");
    ASSERT_TRUE(moved.ok());
    EXPECT_TRUE(S_ISLNK(lstatOf(moved->trashedPath()).st_mode));
    EXPECT_EQ(sorvi::testing::readFileText(work / "target.txt"), "keep");

    work.writeFile("swapped", "new");
    const struct stat st = lstatOf(work / "swapped");
    auto refused = trash.moveToTrash(work / "swapped",
                                     TrashExpectedIdentity{static_cast<std::uint64_t>(st.st_dev),
                                                           static_cast<std::uint64_t>(st.st_ino) + 1});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ESTALE);
    EXPECT_TRUE(platform::pathExists(work / "swapped"));

    for (const std::string& bad : std::vector<std::string>{"", "relative/path", "/", home / "data/Trash/files"}) {
        EXPECT_FALSE(trash.moveToTrash(bad).ok()) << bad;
    }
    EXPECT_FALSE(trash.moveToTrash(work / "missing").ok());
}

TEST_F(TrashTest, ItemOnTheHomeVolumeNeverFallsBackToAVolumeTrash) {
    home.writeFile("data", "a file where the data folder should be");
    work.writeFile("doc.txt", "d");
    FreedesktopTrashOptions o = options();
    const std::string topdir = work.path();
    o.volumeTopdir = [topdir](const std::string&) -> Result<std::string> { return topdir; };
    FreedesktopTrash trash(o);
    EXPECT_FALSE(trash.moveToTrash(work / "doc.txt").ok());
    EXPECT_TRUE(platform::pathExists(work / "doc.txt"));
    EXPECT_FALSE(platform::pathExists(work / (".Trash-" + std::to_string(::getuid()))));
}

TEST_F(TrashTest, EntryMoveChecksTheFullStampOnTheHeldFolder) {
    FreedesktopTrash trash(options());
    work.writeFile("held/data.bin", "1234");
    auto folder = SafeFs::openRoot(work / "held");
    ASSERT_TRUE(folder.ok());
    auto stamp = SafeFs::statEntry(folder->get(), "data.bin");
    ASSERT_TRUE(stamp.ok());

    work.writeFile("held/data.bin", "12345");  // same inode, new size
    auto refused = trash.moveEntryToTrash(folder->get(), "data.bin", stamp.value(), work / "held/data.bin");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ESTALE);
    EXPECT_EQ(sorvi::testing::readFileText(work / "held/data.bin"), "12345");
    // A refused entry leaves no record behind, and its name stays free for the next one.
    const auto records = [&] {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(home / "data/Trash/info", error), end; !error && it != end; it.increment(error)) {
            names.push_back(it->path().filename().string());
        }
        return names;
    };
    EXPECT_TRUE(records().empty());
    EXPECT_FALSE(trash.moveEntryToTrash(folder->get(), "data.bin", stamp.value(), work / "held/other").ok())
        << "the recorded path must name the entry";
    // Another object under the name (a link to the checked file) is refused alike.
    work.writeFile("held/swap.bin", "s");
    auto swapStamp = SafeFs::statEntry(folder->get(), "swap.bin");
    ASSERT_TRUE(swapStamp.ok());
    ASSERT_EQ(::rename((work / "held/swap.bin").c_str(), (work / "held/kept.bin").c_str()), 0);
    work.makeSymlink(work / "held/kept.bin", "held/swap.bin");
    auto linked = trash.moveEntryToTrash(folder->get(), "swap.bin", swapStamp.value(), work / "held/swap.bin");
    ASSERT_FALSE(linked.ok());
    EXPECT_TRUE(S_ISLNK(lstatOf(work / "held/swap.bin").st_mode));
    EXPECT_EQ(sorvi::testing::readFileText(work / "held/kept.bin"), "s");
    EXPECT_TRUE(records().empty());

    auto fresh = SafeFs::statEntry(folder->get(), "data.bin");
    ASSERT_TRUE(fresh.ok());
    // The folder is held by its handle: renaming it on the way does not redirect the move.
    ASSERT_EQ(::rename((work / "held").c_str(), (work / "renamed").c_str()), 0);
    auto moved = trash.moveEntryToTrash(folder->get(), "data.bin", fresh.value(), work / "held/data.bin");
    ASSERT_TRUE(moved.ok()) << moved.error().describe();
    EXPECT_FALSE(platform::pathExists(work / "renamed/data.bin"));
    EXPECT_EQ(sorvi::testing::readFileText(moved->trashedPath()), "12345");
    EXPECT_EQ(moved->name, "data.bin");
    EXPECT_EQ(records(), std::vector<std::string>{"data.bin.trashinfo"});
}

TEST(TrashInfoTest, ParsesAndRejectsRecords) {
    struct Case {
        std::string text;
        bool ok;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"[Trash Info]\nPath=/a/b%20c\nDeletionDate=2024-01-02T03:04:05\n", true, "/a/b c"},
        {"# comment\r\n[Trash Info]\r\nDeletionDate=x\r\nPath=rel/x%25\r\n", true, "rel/x%"},
        {"[Other]\nPath=/a\n", false, ""},
        {"[Trash Info]\nDeletionDate=x\n", false, ""},
        {"[Trash Info]\nPath=/a%2\n", false, ""},
        {"[Trash Info]\nPath=/a%zz\n", false, ""},
        {"[Trash Info]\nPath=/a%00b\n", false, ""},
    };
    for (const Case& c : cases) {
        auto parsed = parseTrashInfo(c.text);
        EXPECT_EQ(parsed.ok(), c.ok) << c.text;
        if (parsed.ok()) {
            EXPECT_EQ(parsed->path, c.path);
        }
    }
    EXPECT_EQ(encodeTrashPath("/a b/%/\xc3\xa9~-_."), "/a%20b/%25/%C3%A9~-_.");
}

// Per-volume trash folders need a second file system: /dev/shm is a tmpfs on a normal Linux
// machine. The volume's top folder is injected, so nothing is made at the real top of /dev/shm.
class VolumeTrashTest : public TrashTest {
protected:
    void SetUp() override {
        m_volumeDir.emplace(work.path(), "sorvi-volume");
        if (!m_volumeDir->available()) {
            GTEST_SKIP() << "needs /dev/shm as a writable file system other than the temporary folder's";
        }
        m_volume = m_volumeDir->path();
    }
    void TearDown() override {
        m_volumeDir.reset();
        m_volume.clear();
    }
    FreedesktopTrashOptions volumeOptions() const {
        FreedesktopTrashOptions o = options();
        const std::string topdir = m_volume;
        o.volumeTopdir = [topdir](const std::string&) -> Result<std::string> { return topdir; };
        return o;
    }
    void writeOnVolume(const std::string& relative, const std::string& content) const {
        m_volumeDir->writeFile(relative, content);
    }
    std::optional<sorvi::testing::OtherDeviceDir> m_volumeDir;
    std::string m_volume;
};

TEST_F(VolumeTrashTest, UsesPerUserFolderWithRelativeRecordWhenNoSharedTrash) {
    FreedesktopTrash trash(volumeOptions());
    writeOnVolume("docs/a.txt", "a");
    auto moved = trash.moveToTrash(m_volume + "/docs/a.txt");
    ASSERT_TRUE(moved.ok()) << moved.error().describe();
    const std::string root = m_volume + "/.Trash-" + std::to_string(::getuid());
    EXPECT_EQ(moved->trashRoot, root);
    EXPECT_EQ(lstatOf(root).st_mode & 0777, 0700u);
    EXPECT_NE(sorvi::testing::readFileText(moved->infoPath()).find("\nPath=docs/a.txt\n"), std::string::npos);
    EXPECT_FALSE(platform::pathExists(home / "data/Trash/files/a.txt")) << "never copied to the home trash";

    auto listed = trash.list({m_volume});
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().originalPath, m_volume + "/docs/a.txt");
    ASSERT_TRUE(trash.restore(listed->front()).ok());
    EXPECT_EQ(sorvi::testing::readFileText(m_volume + "/docs/a.txt"), "a");
}

// A home trash linked to another volume: an item of the home's own file system is refused
// rather than put in a per-volume trash that the home trash's listing does not show.
TEST_F(VolumeTrashTest, AHomeTrashLinkedToAnotherVolumeNeverHidesAnItem) {
    fs::create_directories(home / "data");
    fs::create_directories(m_volume + "/linked-trash");
    ASSERT_EQ(::symlink((m_volume + "/linked-trash").c_str(), (home / "data/Trash").c_str()), 0);
    work.makeDir("top");
    FreedesktopTrashOptions o = options();
    const std::string topdir = work / "top";
    o.volumeTopdir = [topdir](const std::string&) -> Result<std::string> { return topdir; };
    FreedesktopTrash trash(o);
    work.writeFile("top/a.txt", "a");
    auto moved = trash.moveToTrash(work / "top/a.txt");
    EXPECT_FALSE(moved.ok());
    EXPECT_EQ(sorvi::testing::readFileText(work / "top/a.txt"), "a");
    EXPECT_FALSE(platform::pathExists(work / ("top/.Trash-" + std::to_string(::getuid())))) << "no hidden per-volume trash";

    // An item of the linked trash's own volume goes there, and the listing shows it.
    writeOnVolume("b.txt", "b");
    auto there = trash.moveToTrash(m_volume + "/b.txt");
    ASSERT_TRUE(there.ok()) << there.error().describe();
    auto listed = trash.list();
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().originalPath, m_volume + "/b.txt");
}

TEST_F(VolumeTrashTest, SharedTrashIsUsedOnlyWhenStickyAndReal) {
    const std::string uid = std::to_string(::getuid());
    struct Case {
        const char* label;
        int setup;  // 0: sticky .Trash, 1: .Trash without the sticky bit, 2: .Trash linked to a sticky folder
        std::string expectedRoot;
    };
    const std::vector<Case> cases = {
        {"sticky", 0, "/.Trash/" + uid},
        {"not sticky", 1, "/.Trash-" + uid},
        {"link", 2, "/.Trash-" + uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        if (c.setup == 0 || c.setup == 1) {
            fs::create_directory(m_volume + "/.Trash");
            ::chmod((m_volume + "/.Trash").c_str(), c.setup == 0 ? 01777 : 0777);
        } else {
            fs::create_directory(m_volume + "/elsewhere");
            ::chmod((m_volume + "/elsewhere").c_str(), 01777);
            fs::create_directory_symlink(m_volume + "/elsewhere", m_volume + "/.Trash");
        }
        writeOnVolume("f", "x");
        FreedesktopTrash trash(volumeOptions());
        auto moved = trash.moveToTrash(m_volume + "/f");
        ASSERT_TRUE(moved.ok()) << moved.error().describe();
        EXPECT_EQ(moved->trashRoot, m_volume + c.expectedRoot);
        EXPECT_FALSE(platform::pathExists(m_volume + "/elsewhere/" + uid));
    }
}

TEST_F(VolumeTrashTest, UnsafePerUserFolderOrWrongVolumeFailsAndLeavesItem) {
    const std::string uid = std::to_string(::getuid());
    writeOnVolume("f", "x");
    // A per-user folder open to others is refused.
    fs::create_directory(m_volume + "/.Trash-" + uid);
    ::chmod((m_volume + "/.Trash-" + uid).c_str(), 0755);
    FreedesktopTrash open(volumeOptions());
    auto refused = open.moveToTrash(m_volume + "/f");
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(platform::pathExists(m_volume + "/f"));

    // A top folder on the wrong device: the item is never copied across.
    FreedesktopTrashOptions wrong = options();
    const std::string elsewhere = work.path();
    wrong.volumeTopdir = [elsewhere](const std::string&) -> Result<std::string> { return elsewhere; };
    FreedesktopTrash wrongTrash(wrong);
    auto crossed = wrongTrash.moveToTrash(m_volume + "/f");
    ASSERT_FALSE(crossed.ok());
    EXPECT_NE(crossed.error().message.find("never copied"), std::string::npos) << crossed.error().describe();
    EXPECT_EQ(sorvi::testing::readFileText(m_volume + "/f"), "x");
}

// A disk whose top folder is not the user's to write (one mounted inside the home whose top
// folder is root's): no .Trash-<uid> can be made there. The move fails saying that the volume
// has no Trash for this user, with the system's cause on that folder, and the item stays. Run
// as another user than root, who may write anywhere.
TEST_F(VolumeTrashTest, AVolumeWithoutATrashForTheUserSaysSoAndLeavesTheItem) {
    writeOnVolume("top/docs/a.txt", "a");
    const std::string top = m_volume + "/top";
    ASSERT_EQ(::chmod(m_volume.c_str(), 0755), 0);
    if (::geteuid() == 0) {
        // The file and its folder are the unprivileged user's; the disk's top folder stays root's.
        const auto uid = static_cast<uid_t>(sorvi::testing::kUnprivilegedUser);
        for (const std::string& path : {top + "/docs", top + "/docs/a.txt"}) ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0);
    }
    ASSERT_EQ(::chmod(top.c_str(), 0555), 0);
    FreedesktopTrashOptions o = options();
    o.volumeTopdir = [top](const std::string&) -> Result<std::string> { return top; };
    const sorvi::testing::ChildOutcome child = sorvi::testing::runInChild([&]() -> std::string {
        if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        o.uid = ::getuid();
        FreedesktopTrash trash(o);
        const auto root = trash.trashRootForFolder(top + "/docs");
        const auto moved = trash.moveToTrash(top + "/docs/a.txt");
        if (root || moved) return "a trash was found";
        const std::string expected = top + "/.Trash-" + std::to_string(::getuid());
        std::string text;
        for (const Error& error : {root.error(), moved.error()}) {
            text += std::string(isNoVolumeTrash(error) ? "no trash" : "other") + " " +
                    (error.path == expected ? "at .Trash-uid" : error.path) + ": " + std::strerror(error.code) + "\n";
        }
        return text;
    });
    ::chmod(top.c_str(), 0755);
    if (child.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << child.text.substr(5);
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.text, "no trash at .Trash-uid: Permission denied\nno trash at .Trash-uid: Permission denied\n");
    EXPECT_EQ(sorvi::testing::readFileText(top + "/docs/a.txt"), "a");
    EXPECT_FALSE(platform::pathExists(home / "data/Trash")) << "never the home trash of another file system";
}

// The question asked before a move is offered answers as the move itself: a volume whose top
// folder gives the user no Trash is answered no, every other yes, and asking makes nothing.
// Each fixture is made and asked as an ordinary user (root may write anywhere).
TEST_F(VolumeTrashTest, TheTrashQuestionAnswersAsTheMoveAndMakesNothing) {
    struct Case {
        const char* label;
        const char* shared;   // "" none, else the mode of a real .Trash folder
        const char* perUser;  // "" none, "file", else the mode of a .Trash-<uid> folder
        mode_t topMode;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"top folder the user may write", "", "", 0755, true},
        {"top folder the user may not write", "", "", 0555, false},
        {"per-user folder of the user's, closed to others", "", "0700", 0555, true},
        {"per-user folder open to others", "", "0755", 0755, false},
        {"per-user entry that is a file", "", "file", 0755, false},
        {"shared sticky folder the user may add to", "1777", "", 0555, true},
        {"shared sticky folder the user may not add to", "1555", "", 0555, false},
        {"shared folder without the sticky bit", "0777", "", 0555, false},
    };
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(m_volume.c_str(), sorvi::testing::kUnprivilegedUser, sorvi::testing::kUnprivilegedUser), 0);
    }
    const FreedesktopTrashOptions base = volumeOptions();
    const std::string homeSide = home.path();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.label);
        const std::string top = m_volume + "/top" + std::to_string(index);
        const sorvi::testing::ChildOutcome child = sorvi::testing::runInChild([&]() -> std::string {
            if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
            const std::string uid = std::to_string(::getuid());
            fs::create_directories(top + "/docs");
            if (*c.shared != 0) {
                fs::create_directory(top + "/.Trash");
                ::chmod((top + "/.Trash").c_str(), static_cast<mode_t>(std::stoul(c.shared, nullptr, 8)));
            }
            if (std::string(c.perUser) == "file") {
                std::ofstream(top + "/.Trash-" + uid) << "x";
            } else if (*c.perUser != 0) {
                fs::create_directory(top + "/.Trash-" + uid);
                ::chmod((top + "/.Trash-" + uid).c_str(), static_cast<mode_t>(std::stoul(c.perUser, nullptr, 8)));
            }
            ::chmod(top.c_str(), c.topMode);
            FreedesktopTrashOptions o = base;
            o.uid = ::getuid();
            o.volumeTopdir = [top](const std::string&) -> Result<std::string> { return top; };
            FreedesktopTrash trash(o);
            const auto entries = [&] {
                std::set<std::string> seen;
                for (const auto& entry : fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied))
                    seen.insert(entry.path().string());
                return seen;
            };
            const std::set<std::string> before = entries();
            const bool offered = trash.offersTrashForFolder(top + "/docs");
            std::string text;
            if (entries() != before) text += "asking made something; ";
            const bool found = trash.trashRootForFolder(top + "/docs").ok();
            if (offered != found) text += std::string("the move ") + (found ? "found" : "found no") + " Trash; ";
            if (offered != c.offered) text += std::string("answered ") + (offered ? "yes" : "no") + "; ";
            // What is on the home trash's file system goes to the home trash, whatever the volume.
            if (!trash.offersTrashForFolder(homeSide)) text += "the home's file system was answered no; ";
            ::chmod(top.c_str(), 0755);
            if (*c.shared != 0) ::chmod((top + "/.Trash").c_str(), 0755);
            return text;
        });
        if (child.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << child.text.substr(5);
        EXPECT_TRUE(child.exited);
        EXPECT_EQ(child.text, "");
    }
}

// A share (a FUSE file system: sshfs, rclone, bindfs) refuses a rename that must not replace
// anything (EINVAL for RENAME_NOREPLACE). A move to the Trash still goes to the share's own
// Trash with its record, as a desktop's file manager moves it: the record reserves the name, and
// an entry of that name in files/, there before the move or put there after the reservation by a
// program that ignores it, is never replaced (the next name is taken). A move that fails leaves
// no trash folder it made behind. Every other rename keeps refusing, in words a person reads.
TEST_F(TrashTest, AMoveToTheTrashOnAShareGoesToTheSharesTrashAndReplacesNothing) {
    work.makeDir("source/Stuff");
    work.makeDir("share");
    for (const char* name : {"c.bin", "d.bin", "e.bin", "f.bin"}) work.writeFile(std::string("source/Stuff/") + name, name);
    const std::string share = work / "share";
    FreedesktopTrashOptions o = options();
    const sorvi::testing::ChildOutcome child = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a FUSE share");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        const sorvi::testing::StoppableShare mounted(work / "source", share);
        if (!mounted.unavailable().empty()) return "SKIP:" + mounted.unavailable();
        o.uid = ::getuid();
        const std::string root = share + "/.Trash-" + std::to_string(::getuid());
        std::string failures;
        // The rival a program that ignores reservations puts in files/ under the name just reserved.
        std::string rivalFor;
        o.reserved = [&](const std::string& trashRoot, const std::string& name) {
            if (name == rivalFor) std::ofstream(trashRoot + "/files/" + name) << "rival";
        };
        FreedesktopTrash trash(o);

        // A move that fails (the item changed since it was checked) leaves no trash folder behind.
        auto folder = SafeFs::openRoot(share + "/Stuff");
        auto stamp = SafeFs::statEntry(folder->get(), "f.bin");
        stamp->size += 1;
        if (trash.moveEntryToTrash(folder->get(), "f.bin", stamp.value(), share + "/Stuff/f.bin")) failures += "a changed item moved; ";
        if (platform::pathExists(root)) failures += "the failed move left its trash folder; ";

        auto moved = trash.moveToTrash(share + "/Stuff/c.bin");
        if (!moved) return failures + "the move failed: " + moved.error().describe();
        if (moved->trashRoot != root || moved->name != "c.bin") failures += "moved to " + moved->trashedPath() + "; ";
        if (sorvi::testing::readFileText(root + "/files/c.bin") != "c.bin") failures += "the Trash does not hold the item; ";
        if (sorvi::testing::readFileText(root + "/info/c.bin.trashinfo").find("\nPath=Stuff/c.bin\n") == std::string::npos) {
            failures += "no record of the item; ";
        }
        if (platform::pathExists(share + "/Stuff/c.bin")) failures += "the item is still in its folder; ";

        // A stray entry already in files/ (no record reserved its name).
        std::ofstream(root + "/files/d.bin") << "stray";
        // A rival put there after the reservation, before the move.
        rivalFor = "e.bin";
        for (const char* name : {"d.bin", "e.bin"}) {
            auto again = trash.moveToTrash(share + "/Stuff/" + name);
            const std::string second = std::string(name).replace(1, 0, ".2");
            if (!again) {
                failures += std::string(name) + " did not move: " + again.error().describe() + "; ";
            } else if (again->name != second) {
                failures += std::string(name) + " moved to " + again->name + "; ";
            }
            if (sorvi::testing::readFileText(root + "/files/" + name) != (rivalFor == name ? "rival" : "stray")) {
                failures += std::string("the entry ") + name + " in files/ was replaced; ";
            }
            if (sorvi::testing::readFileText(root + "/files/" + second) != name) failures += second + " is not the item; ";
        }

        // Every other rename keeps the flag: refused, in words a person reads.
        auto stuff = SafeFs::openRoot(share + "/Stuff");
        auto fStamp = SafeFs::statEntry(stuff->get(), "f.bin");
        const Status other = SafeFs::move(stuff->get(), "f.bin", fStamp.value(), stuff->get(), "g.bin");
        if (other || other.error().code != EINVAL || other.error().message != kNoSafeRenameMessage) {
            failures += "another rename on the share: " + (other ? std::string("moved") : other.error().describe()) + "; ";
        }
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(child);
}

// Cross-check with an independent implementation of the same specification: trash-cli reads
// and restores what we trash, and we read what it trashes.
class TrashPeerTest : public TrashTest {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/trash-list", "/usr/bin/trash-restore", "/usr/bin/trash-put"}) {
            if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed (Debian package trash-cli)";
        }
    }
    Result<CommandOutcome> runPeer(const std::string& program, std::vector<std::string> arguments,
                                   std::optional<std::string> input = {}) {
        CommandRequest request;
        request.program = program;
        request.arguments = std::move(arguments);
        request.standardInput = std::move(input);
        request.environment = std::vector<std::string>{"XDG_DATA_HOME=" + home / "data", "HOME=" + home.path(),
                                                       "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        request.timeout = std::chrono::seconds(30);
        return m_runner.run(request);
    }
    LinuxCommandRunner m_runner;
};

TEST_F(TrashPeerTest, TrashCliListsAndRestoresWhatWeTrashed) {
    work.writeFile("dir with space/note.txt", "peer");
    FreedesktopTrash trash(options());
    auto moved = trash.moveToTrash(work / "dir with space/note.txt");
    ASSERT_TRUE(moved.ok());

    auto listed = runPeer("/usr/bin/trash-list", {});
    ASSERT_TRUE(listed.ok()) << listed.error().describe();
    ASSERT_TRUE(listed->succeeded()) << listed->standardError;
    const std::string date = moved->deletionDate.substr(0, 10) + " " + moved->deletionDate.substr(11);
    EXPECT_NE(listed->standardOutput.find(date + " " + (work / "dir with space/note.txt")), std::string::npos)
        << listed->standardOutput;

    // trash-restore 0.17 takes the folder as its only argument and ignores anything after "--";
    // the path is absolute, so it cannot be read as an option.
    auto restored = runPeer("/usr/bin/trash-restore", {work / "dir with space"}, std::string("0\n"));
    ASSERT_TRUE(restored.ok()) << restored.error().describe();
    EXPECT_TRUE(restored->succeeded()) << restored->standardError;
    SCOPED_TRACE("trash-restore said: " + restored->standardOutput + restored->standardError);
    EXPECT_EQ(sorvi::testing::readFileText(work / "dir with space/note.txt"), "peer");
    EXPECT_FALSE(platform::pathExists(moved->infoPath()));
}

TEST_F(TrashPeerTest, WeListAndRestoreWhatTrashCliTrashed) {
    work.writeFile("x%y z.txt", "theirs");
    auto put = runPeer("/usr/bin/trash-put", {"--", work / "x%y z.txt"});
    ASSERT_TRUE(put.ok()) << put.error().describe();
    ASSERT_TRUE(put->succeeded()) << put->standardError;
    ASSERT_FALSE(platform::pathExists(work / "x%y z.txt"));

    FreedesktopTrash trash(options());
    auto listed = trash.list();
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().originalPath, work / "x%y z.txt");
    ASSERT_TRUE(trash.restore(listed->front()).ok());
    EXPECT_EQ(sorvi::testing::readFileText(work / "x%y z.txt"), "theirs");
}

}  // namespace
}  // namespace sorvi::platform
