/*
 * Checks the report model by itself, on entries built in memory instead of by a scan. Two helpers
 * make scan items and entries, and the tests then search the report, add up capacities for
 * selected paths, and trim away paths that were processed. Trimming returns new values and leaves
 * the source report alone, so one report can serve several checks in a row. Sizes are small round
 * numbers, so that each expected sum can be worked out by hand.
 */
#include "core/app-previews/UninstallPreviewReport.h"

#include <gtest/gtest.h>

#include "core/app-previews/UninstallHomeLayout.h"
#include "core/scan-model/ScanItemID.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::apppreviews {
namespace {

// The paths in these tests lie below this home, so the layout can tell a cache from a launch agent
// by its folder.
const UninstallHomeLayout kReportTestLayout = UninstallHomeLayout::designed("/Users/u");

// Makes an item with an exact size. `inode` together with the fixed device 1 forms the file
// identity, so two items given the same inode stand for one object on disk and must be counted
// once.
scan::ScanItem uninstallExactItem(const std::string& path, std::int64_t bytes, std::uint64_t inode) {
    scan::ScanItemFields fields;
    fields.id = scan::ScanItemID::deterministic("uninstall", path);
    fields.path = path;
    fields.fileIdentity = scan::FileIdentity{1, inode};
    fields.allocatedBytes = scan::ByteMeasurement::exact(bytes);
    fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(bytes);
    fields.deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                    scan::DeletionRationale::ApplicationLeftover);
    fields.source = scan::ScanItemSource::uninstall();
    fields.kind = scan::ScanItemKind::File;
    return scan::ScanItem(std::move(fields));
}

// Leaving `items` empty makes `UninstallPreviewEntry::make` derive the scan items from the path
// and `bytes`. Passing them replaces that derivation, which the capacity tests need for their file
// identities.
UninstallPreviewEntry uninstallAppEntry(const std::string& name, const std::string& path, std::optional<std::int64_t> bytes,
                               std::vector<std::string> leftovers = {},
                               std::optional<std::vector<scan::ScanItem>> items = std::nullopt) {
    UninstallPreviewEntry::Fields fields;
    fields.name = name;
    fields.bundleID = "com.example." + name;
    fields.source = "App";
    fields.uninstallName = name;
    fields.path = path;
    fields.appSizeBytes = bytes;
    fields.leftoverPaths = std::move(leftovers);
    fields.scanItems = std::move(items);
    return UninstallPreviewEntry::make(std::move(fields), kReportTestLayout);
}

TEST(UninstallPreviewReportTest, SearchIgnoresCaseDiacriticsAndSurroundingSpace) {
    UninstallPreviewReport report;
    report.entries.push_back(uninstallAppEntry("Text editor", "/Applications/Text.app", 10));
    report.entries.push_back(uninstallAppEntry("Café", "/Applications/Cafe.app", 10));
    report.entries.push_back(uninstallAppEntry("Other", "/Applications/Other.app", 10, {"/Users/u/Library/Caches/EditorData"}));
    // Without its identifier this entry must no longer match "com.example.plain", which is the
    // last query below.
    UninstallPreviewEntry noId = uninstallAppEntry("Plain", "/Applications/Plain.app", 10);
    noId.bundleID.reset();
    report.entries.push_back(noId);

    // Returns the names in report order, so the expectations check the order of the matches as
    // well.
    auto names = [&](std::string_view query) {
        std::vector<std::string> found;
        for (const auto& entry : report.entriesMatching(query)) found.push_back(entry.name);
        return found;
    };
    // A query of nothing but white space is trimmed to an empty one, and that matches every entry.
    EXPECT_EQ(names(" \n "), (std::vector<std::string>{"Text editor", "Café", "Other", "Plain"}));
    // "Other" is found through its leftover path, which ends in "EditorData"; neither its name nor
    // its identifier contains the word.
    EXPECT_EQ(names("  EDITOR "), (std::vector<std::string>{"Text editor", "Other"}));
    EXPECT_EQ(names("cafe"), (std::vector<std::string>{"Café"}));
    EXPECT_EQ(names("com.example.other"), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(names("com.example.plain"), std::vector<std::string>{});
}

TEST(UninstallPreviewReportTest, SelectionsAreStandardizedAndCountEachObjectOnce) {
    // Both entries claim this path with inode 9, as happens when two applications use one cache
    // folder.
    const std::string shared = "/Users/u/Library/Caches/shared";
    UninstallPreviewReport report;
    report.entries.push_back(uninstallAppEntry("A", "/Applications/A.app", 100, {shared},
                                      std::vector<scan::ScanItem>{uninstallExactItem("/Applications/A.app", 100, 1),
                                                                  uninstallExactItem(shared, 50, 9)}));
    report.entries.push_back(uninstallAppEntry("B", "/Applications/B.app", 200, {shared},
                                      std::vector<scan::ScanItem>{uninstallExactItem("/Applications/B.app", 200, 2),
                                                                  uninstallExactItem(shared, 50, 9)}));
    // The shared 50 bytes count once: 100 + 200 + 50 = 350, where adding up the entries would give
    // 400.
    EXPECT_EQ(report.capacity().allocated.bytes(), 350);
    // A trailing slash and a "." part must be normalized before paths are compared, or neither
    // selection would match its entry.
    EXPECT_EQ(report.capacity({"/Applications/A.app/", "/Applications/./B.app"}).allocated.bytes(), 350);
    // Selecting an application brings its leftovers along: 100 + 50 = 150.
    EXPECT_EQ(report.capacity({"/Applications/A.app/"}).allocated.bytes(), 150);
    // This variant selects single targets instead of applications, so the shared folder counts
    // without either bundle.
    EXPECT_EQ(report.capacityForTargetPaths({shared + "/"}).allocated.bytes(), 50);
    EXPECT_EQ(report.entries[0].appCapacity().allocated.bytes(), 100);
    EXPECT_EQ(report.entries[0].leftoverCapacity().allocated.bytes(), 50);
    // The bundle comes first, followed by its leftovers.
    EXPECT_EQ(report.entries[1].targetPaths(), (std::vector<std::string>{"/Applications/B.app", shared}));
}

TEST(UninstallPreviewReportTest, DefaultsForEntriesMadeWithoutItems) {
    // A size of -1 stands for a failed measurement. It must turn into "unavailable" in the scan
    // item and into 0 in the component, so that no negative number reaches a sum.
    const auto negative = uninstallAppEntry("N", "/Applications/N.app", -1, {"/Users/u/Library/LaunchAgents/n.plist"});
    EXPECT_EQ(negative.scanItems[0].allocatedBytes(), scan::ByteMeasurement::unavailable());
    EXPECT_EQ(negative.scanItems[0].reclaimableBytes(), scan::ReclaimableBytes::unavailable());
    EXPECT_EQ(negative.components[0].byteCount, 0);
    // The kind follows from the LaunchAgents folder. Such a file may only be disabled, which is
    // why the list of trashable leftovers stays empty although the entry has a leftover path.
    EXPECT_EQ(negative.components[1].kind, AppLifecycleKind::LaunchAgent);
    EXPECT_EQ(negative.components[1].management, AppLifecycleManagement::DisableOnly);
    EXPECT_TRUE(negative.trashableLeftoverPaths().empty());
    EXPECT_FALSE(negative.hasPartialCapacityEvidence());

    // The path alone makes this a system application: its identifier is "com.example.S". It is
    // therefore not selected by default, and its component is shown for information only.
    const auto sized = uninstallAppEntry("S", "/System/Applications/S.app", 1000);
    EXPECT_TRUE(sized.isSystemApp);
    EXPECT_FALSE(sized.selectableByDefault());
    // A bare byte count is recorded as an estimate, not as exact, because no measured item backs
    // it.
    EXPECT_EQ(sized.scanItems[0].allocatedBytes(), scan::ByteMeasurement::estimated(1000));
    EXPECT_EQ(sized.components[0].management, AppLifecycleManagement::Informational);

    scan::ScanItemFields partial = sized.scanItems[0].fields();
    // The allocated size stays known while the reclaimable one is missing, and that counts as
    // partial evidence. The entry with -1 bytes lacks both figures and does not.
    partial.reclaimableBytes = scan::ReclaimableBytes::unavailable();
    const auto withPartial = uninstallAppEntry("P", "/Applications/P.app", 5, {}, std::vector<scan::ScanItem>{scan::ScanItem(partial)});
    EXPECT_TRUE(withPartial.hasPartialCapacityEvidence());
    // The report answers for the selected paths only: "P" is partial, while selecting "N" alone
    // must not pick up the state of "P".
    UninstallPreviewReport report{{withPartial, negative}};
    EXPECT_TRUE(report.hasPartialCapacityEvidence({"/Applications/P.app"}));
    EXPECT_FALSE(report.hasPartialCapacityEvidence({"/Applications/N.app"}));
}

TEST(UninstallPreviewReportTest, TrimmingKeepsWhatRemainsAndRecomputesItsTexts) {
    const std::string a = "/Users/u/Library/Caches/a";
    const std::string b = "/Users/u/Library/Preferences/b.plist";
    // The application has a known size of 0 here, which has to stay distinct from an unknown size
    // when the texts are rebuilt.
    const auto entry = uninstallAppEntry("App", "/Applications/App.app", 0, {a, b},
                                std::vector<scan::ScanItem>{uninstallExactItem("/Applications/App.app", 0, 1),
                                                            uninstallExactItem(a, 4000, 2), uninstallExactItem(b, 8000, 3)});
    const UninstallPreviewReport report{{entry, uninstallAppEntry("Gone", "/Applications/Gone.app", 10)}};

    // "App" survives the loss of its bundle because two leftovers remain, but its application
    // sizes are cleared. "Gone" has no leftovers, so nothing of it is left and the entry
    // disappears. The leftover text is 4000 + 8000 = 12000 bytes.
    const auto withoutBundle = report.removingSuccessfullyProcessed({"/Applications/App.app/", "/Applications/Gone.app"});
    ASSERT_EQ(withoutBundle.entries.size(), 1u);
    const auto& kept = withoutBundle.entries[0];
    EXPECT_FALSE(kept.size.has_value());
    EXPECT_FALSE(kept.appSizeText.has_value());
    EXPECT_FALSE(kept.appSizeBytes.has_value());
    EXPECT_EQ(kept.leftoverSizeText, scan::SizeText::bytes(12000));
    EXPECT_EQ(kept.source, "App");

    // The reverse case: with both leftovers gone the bundle remains as the single component. A
    // known size of zero still reads "0 KB", while the leftover text becomes empty instead of
    // showing zero.
    const auto withoutLeftovers = report.removingSuccessfullyProcessed({a, b});
    ASSERT_EQ(withoutLeftovers.entries.size(), 2u);
    EXPECT_TRUE(withoutLeftovers.entries[0].leftoverPaths.empty());
    EXPECT_FALSE(withoutLeftovers.entries[0].leftoverSizeText.has_value());
    EXPECT_EQ(withoutLeftovers.entries[0].appSizeText, "0 KB");
    EXPECT_EQ(withoutLeftovers.entries[0].components.size(), 1u);

    const auto untouched = report.removingSuccessfullyProcessed({});
    EXPECT_EQ(untouched.entries.size(), 2u);
    EXPECT_EQ(untouched.entries[0].leftoverSizeText, scan::SizeText::bytes(12000));
    // An application item of unknown size loses its texts once trimmed.
    const auto unknown = uninstallAppEntry("U", "/Applications/U.app", std::nullopt);
    EXPECT_FALSE(UninstallPreviewReport{{unknown}}.removingSuccessfullyProcessed({}).entries[0].size.has_value());
}

// The row's detail line counts the leftovers that are left: after a removal that took the
// application and two of its three leftovers, the row read "User Apps · 3 leftovers".
TEST(UninstallPreviewReportTest, TheDetailLineCountsTheLeftoversThatAreLeft) {
    const std::string app = "/Applications/App.app";
    const std::vector<std::string> leftovers{"/Users/u/Library/Caches/a", "/Users/u/Library/Caches/b",
                                             "/Users/u/Library/Caches/c"};
    UninstallPreviewEntry::Fields fields;
    fields.name = "App";
    fields.uninstallName = "App";
    fields.path = app;
    // The counts stand inside finished sentences in two languages, so trimming has to rewrite the
    // leftover part in both and leave the other parts alone.
    fields.sourceText = {"用户应用 · 3 项残留 · 1 个自启动项", "User Apps · 3 leftovers · 1 autostart entry"};
    fields.source = fields.sourceText.en;
    fields.leftoverPaths = leftovers;
    fields.scanItems = std::vector<scan::ScanItem>{uninstallExactItem(app, 100, 1), uninstallExactItem(leftovers[0], 10, 2),
                                                   uninstallExactItem(leftovers[1], 10, 3),
                                                   uninstallExactItem(leftovers[2], 10, 4)};
    const UninstallPreviewEntry entry = UninstallPreviewEntry::make(std::move(fields), kReportTestLayout);

    // The same paths presented as an orphan row, whose text uses another wording and has no
    // autostart part.
    UninstallPreviewEntry orphans = entry;
    orphans.isOrphanLeftover = true;
    orphans.sourceText = UninstallPreviewEntry::orphanSourceText(3);
    EXPECT_EQ(orphans.sourceText, (scan::LocalizedText{"无主残留 · 3 项", "Orphan leftovers · 3 items"}));

    struct Case {
        std::set<std::string> went;
        scan::LocalizedText app;
        std::optional<scan::LocalizedText> orphans;
    };
    for (const Case& c : {
             // Three leftovers minus two leaves one, so the English text must also change from
             // "leftovers" to "leftover" and from "items" to "item".
             Case{{app, leftovers[0], leftovers[1]},
                  {"用户应用 · 1 项残留 · 1 个自启动项", "User Apps · 1 leftover · 1 autostart entry"},
                  scan::LocalizedText{"无主残留 · 1 项", "Orphan leftovers · 1 item"}},
             Case{{leftovers[0], leftovers[1], leftovers[2]},
                  {"用户应用 · 1 个自启动项", "User Apps · 1 autostart entry"},
                  std::nullopt},
             Case{{app}, entry.sourceText, orphans.sourceText},
         }) {
        SCOPED_TRACE(c.app.en);
        const auto left = entry.remaining(c.went);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->sourceText, c.app);
        // This test sets no language, so the plain `source` may be in either one. It must still
        // agree with the trimmed text.
        EXPECT_TRUE(left->source == c.app.en || left->source == c.app.zh) << left->source;
        if (!c.orphans) continue;
        const auto leftOrphans = orphans.remaining(c.went);
        ASSERT_TRUE(leftOrphans);
        EXPECT_EQ(leftOrphans->sourceText, *c.orphans);
    }
}

}  // namespace
}  // namespace sorvi::apppreviews
