#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanItemInspector.h"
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

// A scan item compares what its producer recorded: the whole identity, else device, inode and
// kind, else nothing.
TEST(ObjectIdentityTest, AScanItemComparesWhatItsScanRecorded) {
    const ObjectIdentity link = identity(ScanItemKind::SymbolicLink);
    ObjectIdentity folderNow = link;
    folderNow.kind = ScanItemKind::Directory;
    folderNow.linkTargetDigest.reset();

    const ScanItem recorded({.path = "/h/Tool.AppImage", .kind = ScanItemKind::SymbolicLink, .objectIdentity = link});
    EXPECT_EQ(recorded.fileIdentity(), link.fileIdentity);
    EXPECT_TRUE(isStillScannedObject(recorded, link));
    EXPECT_FALSE(isStillScannedObject(recorded, folderNow));

    const ScanItem deviceAndInode({.path = "/h/Tool.AppImage", .fileIdentity = link.fileIdentity, .kind = ScanItemKind::SymbolicLink});
    EXPECT_TRUE(isStillScannedObject(deviceAndInode, link));
    EXPECT_FALSE(isStillScannedObject(deviceAndInode, folderNow));
    const ScanItem kindUnknown({.path = "/h/x", .fileIdentity = link.fileIdentity, .kind = ScanItemKind::Other});
    EXPECT_TRUE(isStillScannedObject(kindUnknown, folderNow));
    ObjectIdentity elsewhere = folderNow;
    elsewhere.fileIdentity.inode = 43;
    EXPECT_FALSE(isStillScannedObject(kindUnknown, elsewhere));
    EXPECT_TRUE(isStillScannedObject(ScanItem({.path = "/h/x", .kind = ScanItemKind::File}), elsewhere));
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

}  // namespace
}  // namespace sorvi::scan
