#include "core/app-previews/UninstallTargetSizing.h"

#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "core/scan-model/ScanItemInspector.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::allocatedBytes;

// The device and inode of the object at `path` itself, as a measuring reads them.
scan::WalkedIdentity objectOf(const std::string& path) {
    // The status is that of a link itself and not of its target, so "link" and "folder" have
    // different identities below. A path that can't be read gives the empty identity.
    const auto status = platform::lstatPath(path);
    return status ? scan::walkedIdentityOf(*status) : scan::WalkedIdentity{};
}

TEST(UninstallTargetSizingTest, MeasuresFilesAndFoldersWithoutLinksPackagesOrRepeatedHardLinks) {
    const sorvi::testing::TempDir dir;
    dir.writeFile("file", std::string(12288, 'f'));
    EXPECT_EQ(UninstallTargetSizing::allocatedSummary(dir / "file"),
              (AllocatedSummary{allocatedBytes(dir / "file"), true, objectOf(dir / "file")}));
    // A missing path is an incomplete measurement of 0 bytes with an empty identity, which keeps
    // it apart from a file that is really empty.
    EXPECT_EQ(UninstallTargetSizing::allocatedSummary(dir / "missing"), (AllocatedSummary{0, false}));

    dir.writeFile("big/huge", std::string(200000, 'b'));
    dir.writeFile("App.app/Contents/MacOS/bin", std::string(5000, 'x'));
    // A package nested in the bundle: its 90000 bytes are absent from the expected sum.
    dir.writeFile("App.app/Contents/Library/LoginItems/Helper.app/Contents/MacOS/helper", std::string(90000, 'h'));
    dir.writeFile("App.app/Contents/.hidden", std::string(3000, 'h'));
    // A second name for the same inode. Counting both names would add the blocks of "bin" twice.
    std::filesystem::create_hard_link(dir / "App.app/Contents/MacOS/bin", dir / "App.app/Contents/MacOS/bin2");
    // Points at 200000 bytes outside the bundle; following the link would show up clearly in the
    // total.
    dir.makeSymlink(dir / "big", "App.app/Contents/linked");
    // Just two files count: "bin" once for both of its names, and the hidden file, which is not
    // skipped.
    const std::int64_t expected = allocatedBytes(dir / "App.app/Contents/MacOS/bin") + allocatedBytes(dir / "App.app/Contents/.hidden");
    EXPECT_EQ(UninstallTargetSizing::allocatedSummary(dir / "App.app"), (AllocatedSummary{expected, true, objectOf(dir / "App.app")}));
}

TEST(UninstallTargetSizingTest, BatchResultsAreCappedAndKeptOnlyWhenTheWorkerIsPreferred) {
    int runs = 0;
    std::vector<std::string> asked;
    // Stands in for the worker. It keeps the paths it was given and reports a negative progress
    // count, to show what the caller makes of it.
    const UninstallBatchSizer sizer = [&](const std::vector<std::string>& paths, const auto&, const auto& onProgress) {
        ++runs;
        asked = paths;
        onProgress(-3);
        std::map<std::string, workerclient::NativeWorkerSnapshotBridge::DirectorySummary> result;
        // Above the largest std::int64_t, so a plain conversion would turn it negative; the
        // summary is expected to stop at that maximum instead.
        result["/b"] = {std::numeric_limits<std::uint64_t>::max(), 1, false, 0};
        // The fourth field is 2 here and 0 for "/b"; this summary is expected to be incomplete and
        // the other complete. The identity must come through unchanged.
        result["/a"] = {4096, 1, false, 2, {{7, 9}, 3}};
        return std::optional(result);
    };
    std::vector<scan::ScanProgress> progress;
    const auto onProgress = [&](const scan::ScanProgress& p) { progress.push_back(p); };

    // With the worker not preferred the result is empty, and neither the sizer nor the progress
    // callback runs.
    EXPECT_TRUE(UninstallTargetSizing::allocatedSummaries({"/b", "/a"}, false, nullptr, onProgress, sizer).empty());
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(progress.empty());

    // "/b" is given twice and out of order; the sizer must be asked once, for the sorted and
    // distinct paths "/a" and "/b".
    const auto summaries = UninstallTargetSizing::allocatedSummaries({"/b", "/a", "/b"}, true, nullptr, onProgress, sizer);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(summaries.at("/b"), (AllocatedSummary{std::numeric_limits<std::int64_t>::max(), true}));
    EXPECT_EQ(summaries.at("/a"), (AllocatedSummary{4096, false, {{7, 9}, 3}}));
    ASSERT_EQ(progress.size(), 1u);
    // The -3 reported by the sizer arrives as 0.
    EXPECT_EQ(progress[0], scan::ScanProgress(0, 0, 0, 0, false, false));
}

TEST(UninstallTargetSizingTest, ScanItemsOfBundlesFilesLinksAndMissingPaths) {
    const sorvi::testing::TempDir dir;
    dir.writeFile("Foo.app/Contents/x", "x");
    dir.writeFile("leftover.plist", "prefs");
    dir.makeDir("folder");
    dir.makeSymlink(dir / "folder", "link");
    const auto leftover = scan::DeletionRationale::ApplicationLeftover;
    const scan::WalkStart start = scan::WalkStart::now();
    // Joins a chosen byte count to the real identity of the named object, so a case can vary the
    // size or completeness while the identity still matches.
    const auto measured = [&dir](const std::string& name, std::int64_t bytes, bool complete) {
        return AllocatedSummary{bytes, complete, objectOf(dir / name)};
    };

    // The trailing slash is deliberate: the identifier checked next has none.
    const auto bundle = UninstallTargetSizing::scanItem(dir / "Foo.app/", measured("Foo.app", 1000, true),
                                                        scan::ScanItemKind::ApplicationPackage,
                                                        scan::DeletionRationale::UserSelected, start);
    // The 9 is the length of "uninstall", and the path follows without a separator.
    EXPECT_EQ(bundle.id().rawValue(), "9:uninstall" + dir / "Foo.app");
    EXPECT_EQ(bundle.allocatedBytes(), scan::ByteMeasurement::estimated(1000));
    // A complete measurement of 1000 bytes gives an upper bound for what can be reclaimed, not an
    // exact figure.
    EXPECT_EQ(bundle.reclaimableBytes(), scan::ReclaimableBytes::upperBound(1000));
    EXPECT_EQ(bundle.logicalBytes(), scan::ByteMeasurement::unavailable());
    EXPECT_FALSE(bundle.hardLinkCount().has_value());
    EXPECT_EQ(bundle.fileIdentity(), objectOf(dir / "Foo.app").object);
    EXPECT_TRUE(bundle.objectIdentity().has_value());
    EXPECT_EQ(bundle.deletionDisposition(), scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                               scan::DeletionRationale::UserSelected));
    EXPECT_EQ(bundle.risk(), scan::DeletionRisk::Review);
    // The same 1000 bytes from an incomplete measurement give no reclaimable figure at all.
    EXPECT_EQ(UninstallTargetSizing::scanItem(dir / "Foo.app", measured("Foo.app", 1000, false), std::nullopt, leftover, start)
                  .reclaimableBytes(),
              scan::ReclaimableBytes::unavailable());
    // A negative size is treated as unknown and is not clamped to 0.
    EXPECT_EQ(UninstallTargetSizing::scanItem(dir / "Foo.app", measured("Foo.app", -1, true), std::nullopt, leftover, start)
                  .allocatedBytes(),
              scan::ByteMeasurement::unavailable());
    // A target whose measuring read no object, or another one, or one on another mount, or wrote
    // no mount (a record made before walks recorded it), gives an item without identity.
    const scan::WalkedIdentity bundleAs = objectOf(dir / "Foo.app");
    // Size and completeness stay the same in all four cases, so the identity alone decides the
    // outcome. Both identity accessors must be empty.
    for (const scan::WalkedIdentity& other :
         {scan::WalkedIdentity{}, objectOf(dir / "folder"), scan::WalkedIdentity{bundleAs.object, *bundleAs.mount + 1},
          scan::WalkedIdentity{bundleAs.object, std::nullopt}}) {
        const auto unread =
            UninstallTargetSizing::scanItem(dir / "Foo.app", AllocatedSummary{1000, true, other}, std::nullopt, leftover, start);
        EXPECT_FALSE(unread.objectIdentity().has_value());
        EXPECT_FALSE(unread.fileIdentity().has_value());
    }

    const auto file = UninstallTargetSizing::scanItem(dir / "leftover.plist",
                                                      measured("leftover.plist", allocatedBytes(dir / "leftover.plist"), true),
                                                      std::nullopt, leftover, start);
    // A plain file must give the same item as inspecting it directly with the same source,
    // disposition and risk.
    const auto inspected = scan::ScanItemInspector::inspect(dir / "leftover.plist", std::nullopt, scan::ScanItemSource::uninstall(),
                                                            std::nullopt,
                                                            scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, leftover),
                                                            scan::DeletionRisk::Review);
    EXPECT_EQ(file, inspected.value());
    EXPECT_EQ(file.objectIdentity(), inspected->objectIdentity());

    // No kind is passed, so it comes from the object itself. A link is blocked and protected even
    // though the caller gave a rationale that allows deletion.
    const auto link = UninstallTargetSizing::scanItem(dir / "link", measured("link", 0, true), std::nullopt, leftover, start);
    EXPECT_EQ(link.kind(), scan::ScanItemKind::SymbolicLink);
    EXPECT_EQ(link.deletionDisposition(), scan::DeletionDisposition::blocked(scan::NonDeletableRationale::SymbolicLink));
    EXPECT_EQ(link.risk(), scan::DeletionRisk::Protected);

    const auto missing = UninstallTargetSizing::scanItem(dir / "missing", AllocatedSummary{}, std::nullopt, leftover, start);
    EXPECT_FALSE(missing.fileIdentity().has_value());
    EXPECT_EQ(missing.kind(), scan::ScanItemKind::Other);
    // Zero bytes remain an estimate of 0, unlike the -1 above, which is unavailable.
    EXPECT_EQ(missing.allocatedBytes(), scan::ByteMeasurement::estimated(0));
    EXPECT_EQ(missing.reclaimableBytes(), scan::ReclaimableBytes::unavailable());
}

}  // namespace
}  // namespace sorvi::apppreviews
