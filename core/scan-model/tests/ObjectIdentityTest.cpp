#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/FileInspector.h"
#include "platform/RegularFileExaminer.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"
#include "platform/UniqueFd.h"
#include "platform/testing/TempDir.h"

namespace sorvi::scan {
namespace {

ObjectIdentity identity(ScanItemKind kind) {
    ObjectIdentity out;
    out.fileIdentity = FileIdentity{7, 42};
    out.kind = kind;
    out.logicalSize = 100;
    out.modifiedAtNanoseconds = 5'000;
    out.bornAtNanoseconds = 1'000;
    if (kind == ScanItemKind::SymbolicLink) out.linkTargetDigest = "target-a";
    return out;
}

// What tells an object apart beyond its inode number, by kind; a folder whose contents changed
// is still that folder, but no longer the folder a plan approved.
TEST(ObjectIdentityTest, AnotherObjectUnderTheSameInodeNumberIsToldApart) {
    struct Case {
        const char* name;
        ScanItemKind recordedKind;
        void (*change)(ObjectIdentity&);
        bool same;
        bool unchangedSincePlan;
    };
    const Case cases[] = {
        {"the file as recorded", ScanItemKind::File, [](ObjectIdentity&) {}, true, true},
        {"a file written since", ScanItemKind::File, [](ObjectIdentity& f) { f.modifiedAtNanoseconds += 1; }, false, false},
        {"a file grown since", ScanItemKind::File, [](ObjectIdentity& f) { f.logicalSize += 1; }, false, false},
        {"a file born again", ScanItemKind::File, [](ObjectIdentity& f) { f.bornAtNanoseconds = 2'000; }, false, false},
        {"a file whose birth cannot be read now", ScanItemKind::File, [](ObjectIdentity& f) { f.bornAtNanoseconds.reset(); }, false, false},
        {"a file on another device", ScanItemKind::File, [](ObjectIdentity& f) { f.fileIdentity.device = 8; }, false, false},
        {"a folder in a file's place", ScanItemKind::File, [](ObjectIdentity& f) { f.kind = ScanItemKind::Directory; }, false, false},
        {"a folder whose contents changed", ScanItemKind::Directory,
         [](ObjectIdentity& f) {
             f.modifiedAtNanoseconds += 9;
             f.logicalSize = 8192;
         },
         true, false},
        {"a folder born again", ScanItemKind::Directory, [](ObjectIdentity& f) { f.bornAtNanoseconds = 2'000; }, false, false},
        {"a package is a folder", ScanItemKind::Directory, [](ObjectIdentity& f) { f.kind = ScanItemKind::ApplicationPackage; }, true, true},
        {"a link in a folder's place", ScanItemKind::Directory,
         [](ObjectIdentity& f) {
             f.kind = ScanItemKind::SymbolicLink;
             f.linkTargetDigest = "x";
         },
         false, false},
        {"the link as recorded", ScanItemKind::SymbolicLink, [](ObjectIdentity&) {}, true, true},
        {"a link that leads elsewhere", ScanItemKind::SymbolicLink, [](ObjectIdentity& f) { f.linkTargetDigest = "target-b"; }, false, false},
        {"a link whose target cannot be read now", ScanItemKind::SymbolicLink,
         [](ObjectIdentity& f) { f.linkTargetDigest.reset(); }, false, false},
        {"a folder in a link's place", ScanItemKind::SymbolicLink,
         [](ObjectIdentity& f) {
             f.kind = ScanItemKind::Directory;
             f.linkTargetDigest.reset();
         },
         false, false},
        {"a file in a link's place", ScanItemKind::SymbolicLink,
         [](ObjectIdentity& f) {
             f.kind = ScanItemKind::File;
             f.linkTargetDigest.reset();
         },
         false, false},
    };
    for (const Case& c : cases) {
        const ObjectIdentity recorded = identity(c.recordedKind);
        ObjectIdentity found = recorded;
        c.change(found);
        EXPECT_EQ(isSameObject(recorded, found), c.same) << c.name;
        EXPECT_EQ(isUnchangedSincePlan(recorded, found), c.unchangedSincePlan) << c.name;
    }

    // A record made without the birth time compares the rest; a link recorded without its
    // target is never confirmed.
    ObjectIdentity older = identity(ScanItemKind::File);
    older.bornAtNanoseconds.reset();
    EXPECT_TRUE(isSameObject(older, identity(ScanItemKind::File)));
    ObjectIdentity olderLink = identity(ScanItemKind::SymbolicLink);
    olderLink.linkTargetDigest.reset();
    EXPECT_FALSE(isSameObject(olderLink, olderLink));
}

// A scan item is confirmed only by the whole identity its scan recorded: device and inode alone
// (which the next file may be given at once) or nothing at all confirm nothing.
TEST(ObjectIdentityTest, AScanItemIsConfirmedOnlyByTheWholeIdentityItsScanRecorded) {
    const ObjectIdentity link = identity(ScanItemKind::SymbolicLink);
    ObjectIdentity folderNow = link;
    folderNow.kind = ScanItemKind::Directory;
    folderNow.linkTargetDigest.reset();

    const ScanItem recorded({.path = "/h/Tool.AppImage", .kind = ScanItemKind::SymbolicLink, .objectIdentity = link});
    EXPECT_EQ(recorded.fileIdentity(), link.fileIdentity);
    EXPECT_TRUE(isStillScannedObject(recorded, link));
    EXPECT_FALSE(isStillScannedObject(recorded, folderNow));

    const ScanItem deviceAndInode({.path = "/h/Tool.AppImage", .fileIdentity = link.fileIdentity, .kind = ScanItemKind::SymbolicLink});
    EXPECT_FALSE(isStillScannedObject(deviceAndInode, link));
    const ScanItem kindUnknown({.path = "/h/x", .fileIdentity = link.fileIdentity, .kind = ScanItemKind::Other});
    EXPECT_FALSE(isStillScannedObject(kindUnknown, folderNow));
    EXPECT_FALSE(isStillScannedObject(ScanItem({.path = "/h/x", .kind = ScanItemKind::File}), folderNow));
}

// The inspector records the identity the removal road compares: a link's target, and a birth
// time on a file system that keeps one; the same object reads the same twice.
TEST(ObjectIdentityTest, TheInspectorRecordsWhatTellsTheObjectApart) {
    sorvi::testing::TempDir dir{"sorvi-object-identity"};
    dir.writeFile("file", "data");
    dir.makeSymlink("/somewhere/Tool.AppImage", "link");
    const auto inspect = [&](const std::string& name) {
        return ScanItemInspector::inspect(dir / name, std::nullopt, ScanItemSource::uninstall(), std::nullopt,
                                          DeletionDisposition::notEvaluated(), DeletionRisk::Review)
            .value();
    };
    const ScanItem file = inspect("file");
    ASSERT_TRUE(file.objectIdentity());
    EXPECT_EQ(file.objectIdentity()->kind, ScanItemKind::File);
    EXPECT_EQ(file.objectIdentity()->logicalSize, 4);
    EXPECT_TRUE(isSameObject(*file.objectIdentity(), *inspect("file").objectIdentity()));

    const ScanItem link = inspect("link");
    ASSERT_TRUE(link.objectIdentity());
    ASSERT_TRUE(link.objectIdentity()->linkTargetDigest);
    ASSERT_EQ(::unlink((dir / "link").c_str()), 0);
    dir.makeSymlink("/elsewhere/Documents", "link");
    const ScanItem other = inspect("link");
    ASSERT_TRUE(other.objectIdentity());
    EXPECT_NE(other.objectIdentity()->linkTargetDigest, link.objectIdentity()->linkTargetDigest);
}

// Where the file system keeps no birth time, the change time stands in for it for anything but a
// folder (whose change time moves with its contents). Every maker of an identity records it the
// same way, so what a walk recorded and what the removal reads now compare like with like.
TEST(ObjectIdentityTest, TheChangeTimeStandsInForAMissingBirthTimeExceptInAFolder) {
    struct Case {
        const char* name;
        bool folder;
        bool birthKept;
        std::optional<std::int64_t> recorded;
    };
    constexpr std::int64_t born = 100'000'000'005;      // 100 s and 5 ns
    constexpr std::int64_t changed = 300'000'000'007;   // 300 s and 7 ns
    const Case cases[] = {
        {"a file with its birth time", false, true, born},
        {"a file without", false, false, changed},
        {"a folder with its birth time", true, true, born},
        {"a folder without", true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        platform::TreeEntryStat walked;
        walked.mode = c.folder ? S_IFDIR : S_IFREG;
        walked.modified = {200, 6};
        walked.changed = {300, 7};
        if (c.birthKept) walked.born = std::timespec{100, 5};
        EXPECT_EQ(bornAtNanosecondsOf(walked), c.recorded) << c.name;

        platform::FileStatus status;
        status.type = c.folder ? platform::FileType::Directory : platform::FileType::Regular;
        status.modifiedSeconds = 200;
        status.modifiedNanoseconds = 6;
        status.changedSeconds = 300;
        status.changedNanoseconds = 7;
        if (c.birthKept) {
            status.bornSeconds = 100;
            status.bornNanoseconds = 5;
        }
        EXPECT_EQ(objectIdentityOf(status, "/h/x", std::nullopt)->bornAtNanoseconds, c.recorded) << c.name;

        platform::FileStamp stamp;
        stamp.kind = c.folder ? platform::FileKind::Directory : platform::FileKind::Regular;
        stamp.modifiedSeconds = 200;
        stamp.modifiedNanoseconds = 6;
        stamp.changedSeconds = 300;
        stamp.changedNanoseconds = 7;
        stamp.bornSeconds = status.bornSeconds;
        stamp.bornNanoseconds = status.bornNanoseconds;
        EXPECT_EQ(objectIdentityOf(stamp, "/h/x", std::nullopt).bornAtNanoseconds, c.recorded) << c.name;
        // The stamp's own comparison leaves the change time out: the safe layer renames an
        // object and then checks it is still the one it meant.
        platform::FileStamp renamed = stamp;
        renamed.changedSeconds = 400;
        EXPECT_EQ(renamed, stamp) << c.name;
    }
}

// Every read of one object records the same birth: a walk's status of the entry, the file
// examined through its folder (on its own and in a batch), the inspector's status and the safe
// layer's stamp. A file always has one recorded (its birth time or the change time).
TEST(ObjectIdentityTest, EveryReadOfAnObjectRecordsTheSameBirth) {
    sorvi::testing::TempDir dir{"sorvi-object-birth"};
    dir.writeFile("f/file.txt", "data");
    const platform::UniqueFd folder(::open((dir / "f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    for (const char* name : {"file.txt", ""}) {
        const std::string path = *name ? dir / ("f/" + std::string(name)) : dir / "f";
        SCOPED_TRACE(path);
        std::vector<std::optional<std::int64_t>> recorded;
        recorded.push_back(bornAtNanosecondsOf(platform::lstatPath(path).value()));
        recorded.push_back(objectIdentityOf(platform::systemFileInspector().statNoFollow(path).value(), path, std::nullopt)
                               ->bornAtNanoseconds);
        recorded.push_back(objectIdentityOf(platform::SafeFs::statPath(path).value(), path, std::nullopt).bornAtNanoseconds);
        if (*name) {
            recorded.push_back(bornAtNanosecondsOf(platform::lstatAt(folder.get(), name).value()));
            std::array<char, 8> head{};
            recorded.push_back(bornAtNanosecondsOf(platform::examineRegularFileAt(folder.get(), name, head).value().status));
            for (const bool ring : {true, false}) {
                platform::RegularFileExaminer examiner(ring);
                std::vector<platform::Result<platform::RegularFileHead>> results;
                const std::array requests{platform::RegularFileExaminer::Request{folder.get(), name, head}};
                examiner.examine(requests, results);
                recorded.push_back(bornAtNanosecondsOf(results.at(0).value().status));
            }
            (void)platform::TreeWalker::walk(
                dir / "f", {},
                [&](const platform::TreeWalker::Entry& entry) {
                    recorded.push_back(bornAtNanosecondsOf(entry.stat));
                    return platform::TreeWalker::Visit::Descend;
                },
                [](const platform::TreeWalker::Failure&) {});
            ASSERT_TRUE(recorded.front().has_value());
        }
        for (const auto& birth : recorded) EXPECT_EQ(birth, recorded.front());
    }
}

}  // namespace
}  // namespace sorvi::scan
