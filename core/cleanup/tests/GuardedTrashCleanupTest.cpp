#include "core/cleanup/GuardedTrashCleanup.h"
#include "core/cleanup/ReceiptRows.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "core/cleanup/CleanupProtectionListCheck.h"
#include "core/cleanup/CleanupProtectionListStore.h"
#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/cleanup/TrashItemMoverDestination.h"
#include "core/cleanup/tests/TrashMoverSupport.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/SystemMessageText.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/SafeFs.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/TempDir.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "core/cleanup/tests/SelectionChangeCases.h"

namespace sorvi::cleanup {
namespace {

using sorvi::testing::TempDir;
namespace fs = std::filesystem;

std::size_t fileCountIn(const std::string& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) return 0;
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".json" ? 1 : 0;
    return count;
}

// A home folder, a Trash in a temporary data folder, a plan store and an executor whose Trash
// is the item mover (with quitting turned off: no real process is touched).
class GuardedTrashCleanupTest : public ::testing::Test {
protected:
    GuardedTrashCleanupTest() {
        const TrashItemMover::Operations ops = testsupport::moverIntoTrashBelow(data.path());
        mover = std::make_unique<TrashItemMover>(ops);
        destination = std::make_unique<TrashItemMoverDestination>(*mover);
    }

    // Without `knownItems`, the scan of every path is the one a scan would record right now.
    CleanupExecutionReceipt run(const std::vector<std::string>& paths, const CleanupProtectionList& protection,
                                std::function<bool(std::string_view)> isAllowed = nullptr,
                                std::optional<std::map<std::string, scan::ScanItem>> knownItems = std::nullopt,
                                std::function<void(const CleanupPlan&)> beforeApply = nullptr) {
        if (!isAllowed) isAllowed = [this](std::string_view p) { return platform::isWithin(p, home.path()); };
        const CleanupProtectionListCheck check(protection);
        CleanupPlanExecutorServices executorServices;
        executorServices.trash = destination.get();
        executorServices.protection = &check;
        const CleanupPlanExecutor executor(CleanupPlanPolicy(home.path()), executorServices);
        GuardedTrashRequest request;
        request.paths = paths;
        request.estimatedBytesBefore = scan::AggregateReclaimable::upperBound(123);
        request.scope = CleanupPlanScope::Installers;
        request.pluginID = "com.sorvi.installers";
        request.source = scan::ScanItemSource::installerCleanup();
        request.rationale = scan::DeletionRationale::Other;
        request.destination = CleanupDestination::Trash;
        request.knownItems = knownItems ? std::move(*knownItems) : testsupport::scannedNow(paths);
        const GuardedTrashServices services{store,       executor, protection, isAllowed,
                                            home.path(), nullptr,  std::move(beforeApply)};
        return GuardedTrashCleanup::execute(request, services);
    }

    CleanupProtectionList defaults() const {
        return CleanupProtectionList(CleanWhitelistStore::defaultPatterns(), home.path(), false);
    }

    testsupport::ScopedLanguage english{scan::AppLanguagePreference::English};
    TempDir home{"sorvi-guarded-home"};
    TempDir data{"sorvi-guarded-data"};
    TempDir plans{"sorvi-guarded-plans"};
    CleanupPlanStore store{plans.path()};
    std::unique_ptr<TrashItemMover> mover;
    std::unique_ptr<TrashItemMoverDestination> destination;
};

TEST_F(GuardedTrashCleanupTest, ChecksEveryPathThenPlansAndTrashesTheRest) {
    home.writeFile("Downloads/setup.pkg", "pkg");
    home.writeFile("Downloads/old/archive.zip", "zip");
    home.writeFile("Library/Caches/JetBrains/index.bin", "keep");
    home.writeFile("target.txt", "keep");
    home.makeSymlink(home / "target.txt", "Downloads/link");
    const std::vector<std::string> paths = {
        "/Library/Updates/061-1234/pkg",            // the caller refuses: system update cache
        "/private/var/db/x",                        // the caller refuses: protected system path
        home / "Library/Caches/JetBrains/index.bin",  // protection list
        home / "Downloads/setup.pkg",
        home / "Downloads/missing.dmg",             // gone since the scan
        home / "Downloads/link",                    // a link is never followed or moved
        home / "Downloads/./old/../setup.pkg",      // the same file again
        home / "Downloads/old/",
    };
    const CleanupExecutionReceipt receipt = run(paths, defaults());

    const std::vector<CleanupItemReceipt> expected = {
        {paths[0], CleanupItemResult::Skipped, "system update cache"},
        {paths[1], CleanupItemResult::Skipped, "protected system path"},
        {paths[2], CleanupItemResult::Skipped, "protected by whitelist"},
        {paths[4], CleanupItemResult::Skipped, "missing"},
        {paths[5], CleanupItemResult::Skipped, "symbolic link"},
        {paths[7], CleanupItemResult::Succeeded, std::nullopt},
        {paths[3], CleanupItemResult::Succeeded, std::nullopt},
    };
    // The same file asked again is answered once, as what happened to it.
    EXPECT_EQ(receipt.itemReceipts, expected);
    EXPECT_EQ(receipt.requestedCount, 7);
    EXPECT_EQ(receipt.succeededCount, 2);
    EXPECT_EQ(receipt.skippedCount, 5);
    EXPECT_EQ(receipt.failedCount, 0);
    EXPECT_EQ(receipt.estimatedBytesBefore, scan::AggregateReclaimable::upperBound(123));
    EXPECT_EQ(receipt.destination, CleanupDestination::Trash);
    EXPECT_EQ(ReceiptRows::succeededPaths(receipt),
              (std::set<std::string>{paths[7], home / "Downloads/setup.pkg"}));

    EXPECT_FALSE(platform::pathExists(home / "Downloads/setup.pkg"));
    EXPECT_TRUE(platform::pathExists(data / "Trash/files/setup.pkg"));
    EXPECT_TRUE(platform::pathExists(data / "Trash/files/old/archive.zip"));
    EXPECT_TRUE(platform::pathExists(home / "Library/Caches/JetBrains/index.bin"));
    EXPECT_TRUE(platform::pathExists(home / "Downloads/link"));
    EXPECT_TRUE(platform::pathExists(home / "target.txt"));
    EXPECT_EQ(fileCountIn(plans.path()), 1u) << "one stored plan";
}

// Whatever the language in force, every reason the guarded road decides is stored as the
// English text of a reason code: it reads back as that code, shows the code's Chinese and falls
// in the code's group, so rewording a reason cannot lose its translation or its group.
TEST_F(GuardedTrashCleanupTest, EveryReasonItDecidesIsAStoredReasonCodeInEitherLanguage) {
    for (const auto language : {scan::AppLanguagePreference::English, scan::AppLanguagePreference::Chinese}) {
        const testsupport::ScopedLanguage inForce(language);
        TempDir folder("sorvi-guarded-reasons");
        folder.writeFile("a/x", "x");
        folder.writeFile("target.txt", "t");
        folder.writeFile("bad\xff.txt", "b");
        folder.makeSymlink(folder / "target.txt", "link");
        const std::vector<std::string> paths = {
            "/Library/Updates/061-1234/pkg", "/private/var/db/x", "/outside/b.log",
            folder / "Library/Caches/JetBrains/index.bin", folder / "missing.dmg", folder / "link", folder / "a",
            folder / "a/x", folder / "a/", folder / "bad\xff.txt"};
        folder.writeFile("Library/Caches/JetBrains/index.bin", "keep");
        const CleanupProtectionList protection(CleanWhitelistStore::defaultPatterns(), folder.path(), false);
        const CleanupExecutionReceipt receipt =
            run(paths, protection, [&](std::string_view p) { return platform::isWithin(p, folder.path()); });
        ASSERT_EQ(receipt.itemReceipts.size(), paths.size() - 1) << "a/ is a/ asked again, answered once";
        std::set<scan::ReceiptReason> seen;
        for (const CleanupItemReceipt& item : receipt.itemReceipts) {
            if (!item.reason) continue;
            const auto code = scan::ReceiptReasons::fromStored(*item.reason);
            ASSERT_TRUE(code.has_value()) << item.path << ": " << *item.reason;
            seen.insert(*code);
            EXPECT_EQ(scan::SystemMessageText::in(*item.reason, scan::AppResolvedLanguage::Chinese),
                      scan::ReceiptReasons::chinese(*code));
            if (item.result == CleanupItemResult::Skipped && scan::ReceiptReasons::group(*code) != scan::SkipGroup::Unknown) {
                EXPECT_EQ(CleanupSkipClassifier::kind(item.reason, "/x"), scan::ReceiptReasons::group(*code)) << *item.reason;
            }
        }
        using scan::ReceiptReason;
        EXPECT_EQ(seen, (std::set<ReceiptReason>{ReceiptReason::SystemUpdateCache, ReceiptReason::ProtectedSystemPath,
                                                 ReceiptReason::OutsideAllowedScope, ReceiptReason::ProtectedByWhitelist,
                                                 ReceiptReason::Missing,
                                                 ReceiptReason::SymbolicLink, ReceiptReason::RemovedWithFolder,
                                                 ReceiptReason::NotValidUtf8}));
    }
}

TEST_F(GuardedTrashCleanupTest, NoPlanWhenNothingPassesTheChecks) {
    const CleanupExecutionReceipt empty = run({}, defaults());
    EXPECT_EQ(empty, (CleanupExecutionReceipt{0, 0, 0, 0, scan::AggregateReclaimable::upperBound(123), {},
                                              CleanupDestination::Trash}));
    EXPECT_TRUE(ReceiptRows::succeededPaths(empty).empty());

    home.writeFile("a.log", "a");
    home.writeFile("b.log", "b");
    const CleanupProtectionList unreadable({}, home.path(), true);
    const CleanupExecutionReceipt refused =
        run({home / "a.log", "/outside/b.log", home / "b.log"}, unreadable);
    EXPECT_EQ(refused.itemReceipts,
              (std::vector<CleanupItemReceipt>{{home / "a.log", CleanupItemResult::Skipped, "protection list unreadable"},
                                               {"/outside/b.log", CleanupItemResult::Skipped, "outside allowed scope"},
                                               {home / "b.log", CleanupItemResult::Skipped, "protection list unreadable"}}));
    EXPECT_EQ(refused.skippedCount, 3);
    EXPECT_EQ(refused.succeededCount, 0);
    EXPECT_EQ(fileCountIn(plans.path()), 0u);
    EXPECT_TRUE(platform::pathExists(home / "a.log"));
}

// A path the plan policy keeps out (a folder kept whole, a private key, a shell start-up file)
// is skipped with its own reason; it does not sink the plan of the others.
TEST_F(GuardedTrashCleanupTest, AProtectedPathIsSkippedOnItsOwnAndTheRestProceeds) {
    home.writeFile("Downloads/plain.bin", "a");
    home.writeFile("Downloads/other.bin", "o");
    home.writeFile("Documents/report.txt", "r");
    home.writeFile(".ssh/id_ed25519", "key");
    home.writeFile(".bashrc", "rc");
    const std::vector<std::string> paths = {home / ".ssh/id_ed25519", home / "Downloads/plain.bin", home / "Documents",
                                            home / ".bashrc", home / "Downloads/other.bin"};
    const CleanupExecutionReceipt receipt = run(paths, defaults());
    const std::vector<CleanupItemReceipt> expected = {
        {paths[0], CleanupItemResult::Skipped, "protected system path"},
        {paths[2], CleanupItemResult::Skipped, "protected system path"},
        {paths[3], CleanupItemResult::Skipped, "protected system path"},
        {paths[4], CleanupItemResult::Succeeded, std::nullopt},
        {paths[1], CleanupItemResult::Succeeded, std::nullopt},
    };
    EXPECT_EQ(receipt.itemReceipts, expected);
    EXPECT_EQ(receipt.skippedCount, 3);
    EXPECT_EQ(receipt.succeededCount, 2);
    EXPECT_EQ(CleanupSkipClassifier::kind(receipt.itemReceipts[0].reason, paths[0]), CleanupSkipKind::ProtectedSystemPath);
    EXPECT_FALSE(platform::pathExists(home / "Downloads/plain.bin"));
    EXPECT_TRUE(platform::pathExists(data / "Trash/files/plain.bin"));
    EXPECT_TRUE(platform::pathExists(home / ".ssh/id_ed25519"));
    EXPECT_TRUE(platform::pathExists(home / ".bashrc"));
    EXPECT_TRUE(platform::pathExists(home / "Documents/report.txt"));
}

// An entry whose "*" is not its last character may name something inside any folder, but a file
// holds nothing: the files it does not name go, what it names and the folders that may hold
// such a name stay.
TEST_F(GuardedTrashCleanupTest, AnInnerWildcardKeepsWhatItNamesAndLetsOtherFilesGo) {
    home.writeFile("Downloads/setup.bin", "s");
    home.writeFile("Downloads/notes.keep", "k");
    home.writeFile("Downloads/bundle/inner.bin", "i");
    const std::vector<std::string> paths = {home / "Downloads/setup.bin", home / "Downloads/notes.keep",
                                            home / "Downloads/bundle"};
    const CleanupExecutionReceipt receipt = run(paths, CleanupProtectionList({"*.keep"}, home.path(), false));
    std::map<std::string, CleanupItemResult> results;
    for (const auto& item : receipt.itemReceipts) results[item.path] = item.result;
    EXPECT_EQ(results.at(paths[0]), CleanupItemResult::Succeeded);
    EXPECT_EQ(results.at(paths[1]), CleanupItemResult::Skipped);
    EXPECT_EQ(results.at(paths[2]), CleanupItemResult::Skipped);
    EXPECT_FALSE(platform::pathExists(paths[0]));
    EXPECT_TRUE(platform::pathExists(paths[1]));
    EXPECT_TRUE(platform::pathExists(home / "Downloads/bundle/inner.bin"));
}

// An object replaced since the scan by another that got its inode number is skipped as changed
// since the scan, whatever took its place; a folder whose contents changed since the scan is
// still that folder and goes.
TEST_F(GuardedTrashCleanupTest, AnObjectReplacedUnderItsInodeNumberIsSkippedAndAChangedFolderStillGoes) {
    home.writeFile("Downloads/setup.run", "installer");
    home.writeFile("Downloads/old.iso", "image");
    home.writeFile("Downloads/cache/a", "a");
    const auto scanned = [&](const std::string& path) {
        return scan::ScanItemInspector::inspect(path, std::nullopt, scan::ScanItemSource::installerCleanup(), std::nullopt,
                                                scan::DeletionDisposition::notEvaluated(), scan::DeletionRisk::Review)
            .value();
    };
    const std::string setup = home / "Downloads/setup.run";
    const std::string image = home / "Downloads/old.iso";
    const std::string cache = home / "Downloads/cache";
    const scan::ScanItem setupSeen = scanned(setup);
    const scan::ScanItem imageSeen = scanned(image);
    const scan::ScanItem cacheSeen = scanned(cache);
    // After the scan: the installer gives way to a folder of the user's files, the image to
    // another file, and the cache folder gets one more entry.
    ASSERT_EQ(::unlink(setup.c_str()), 0);
    home.writeFile("Downloads/setup.run/thesis.odt", "mine");
    ASSERT_EQ(::unlink(image.c_str()), 0);
    home.writeFile("Downloads/old.iso", "someone else's file");
    home.writeFile("Downloads/cache/b", "b");

    const std::map<std::string, scan::ScanItem> known{{setup, testsupport::withInodeOfObjectAt(setupSeen, setup)},
                                                      {image, testsupport::withInodeOfObjectAt(imageSeen, image)},
                                                      {cache, cacheSeen}};
    const CleanupExecutionReceipt receipt = run({setup, image, cache}, defaults(), nullptr, known);
    std::map<std::string, std::pair<CleanupItemResult, std::string>> results;
    for (const auto& item : receipt.itemReceipts) results[item.path] = {item.result, item.reason.value_or("")};
    EXPECT_EQ(results.at(setup), std::pair(CleanupItemResult::Skipped, std::string("changed since scan")));
    EXPECT_EQ(results.at(image), std::pair(CleanupItemResult::Skipped, std::string("changed since scan")));
    EXPECT_EQ(results.at(cache).first, CleanupItemResult::Succeeded) << results.at(cache).second;
    EXPECT_EQ(CleanupSkipClassifier::kind(results.at(setup).second, setup), CleanupSkipKind::ChangedSinceScan);
    EXPECT_TRUE(platform::pathExists(home / "Downloads/setup.run/thesis.odt"));
    EXPECT_TRUE(platform::pathExists(image));
    EXPECT_FALSE(platform::pathExists(cache));
}

// Nothing goes on the strength of a path or of device and inode alone: a path the caller's scan
// did not identify in full is skipped, even when what lies there now has the device and inode
// the scan recorded (the next file may be given them at once).
TEST_F(GuardedTrashCleanupTest, APathWithoutItsWholeScannedIdentityIsNeverRemoved) {
    home.writeFile("Downloads/unlisted.iso", "image");
    home.writeFile("Downloads/inode-only.iso", "image");
    home.writeFile("Downloads/listed.iso", "image");
    const std::string unlisted = home / "Downloads/unlisted.iso";
    const std::string inodeOnly = home / "Downloads/inode-only.iso";
    const std::string listed = home / "Downloads/listed.iso";
    std::map<std::string, scan::ScanItem> known = testsupport::scannedNow({inodeOnly, listed});
    scan::ScanItemFields partial = known.at(inodeOnly).fields();
    partial.objectIdentity.reset();
    known.insert_or_assign(inodeOnly, scan::ScanItem(std::move(partial)));
    ASSERT_TRUE(known.at(inodeOnly).fileIdentity());

    const CleanupExecutionReceipt receipt = run({unlisted, inodeOnly, listed}, defaults(), nullptr, known);
    std::map<std::string, std::pair<CleanupItemResult, std::string>> results;
    for (const auto& item : receipt.itemReceipts) results[item.path] = {item.result, item.reason.value_or("")};
    EXPECT_EQ(results.at(unlisted), std::pair(CleanupItemResult::Skipped, std::string("identity unavailable")));
    // Listed without its whole identity: the scan could not hold the object to be the one it
    // measured, which the page tells as a change since the scan.
    EXPECT_EQ(results.at(inodeOnly), std::pair(CleanupItemResult::Skipped, std::string("changed since scan")));
    EXPECT_EQ(results.at(listed).first, CleanupItemResult::Succeeded) << results.at(listed).second;
    EXPECT_TRUE(platform::pathExists(unlisted));
    EXPECT_TRUE(platform::pathExists(inodeOnly));
    EXPECT_FALSE(platform::pathExists(listed));
}

TEST_F(GuardedTrashCleanupTest, ProtectedFolderBehindLinkedParentSurvives) {
    home.writeFile(".m2/repository/org/lib.jar", "jar");
    home.writeFile("Library/Caches/JetBrains/idx/data", "d");
    home.makeSymlink(home / ".m2", "Projects/maven");
    home.makeSymlink(home / "Library/Caches", "Projects/caches");
    const CleanupExecutionReceipt receipt =
        run({home / "Projects/maven/repository", home / "Projects/caches/JetBrains/idx"}, defaults());
    EXPECT_EQ(receipt.skippedCount, 2);
    for (const CleanupItemReceipt& item : receipt.itemReceipts) EXPECT_EQ(item.reason, "protected by whitelist");
    EXPECT_TRUE(platform::pathExists(home / ".m2/repository/org/lib.jar"));
    EXPECT_TRUE(platform::pathExists(home / "Library/Caches/JetBrains/idx/data"));

    // The protection list file on disk is what the host loads for each run.
    home.writeFile(".config/sorvi/whitelist", home / "Downloads/keep\n");
    home.writeFile("Downloads/keep/x", "x");
    home.writeFile("Downloads/go/y", "y");
    const CleanupExecutionReceipt fromFile =
        run({home / "Downloads/keep", home / "Downloads/go"}, CleanupProtectionList::current(home.path()));
    EXPECT_EQ(fromFile.itemReceipts[0].reason, "protected by whitelist");
    EXPECT_EQ(ReceiptRows::succeededPaths(fromFile), std::set<std::string>{home / "Downloads/go"});
}

// The protection list names a folder through a link ("~/work" leads to "~/code"); the folder
// around the protected one, requested by its real name, stays with everything in it.
TEST_F(GuardedTrashCleanupTest, EntryWrittenThroughALinkKeepsTheFolderAroundIt) {
    home.writeFile("code/proj/node_modules/keep/data", "keep");
    home.writeFile("code/proj/node_modules/other/data", "other");
    home.writeFile("code/lib/node_modules/x/data", "x");
    home.makeSymlink(home / "code", "work");
    home.writeFile(".config/sorvi/whitelist", "~/work/proj/node_modules/keep\n");
    const CleanupExecutionReceipt receipt = run({home / "code/proj/node_modules", home / "code/lib/node_modules"},
                                                CleanupProtectionList::current(home.path()));
    ASSERT_EQ(receipt.itemReceipts.size(), 2u);
    EXPECT_EQ(receipt.itemReceipts[0].result, CleanupItemResult::Skipped);
    EXPECT_EQ(receipt.itemReceipts[0].reason, "protected by whitelist");
    EXPECT_EQ(receipt.itemReceipts[1].result, CleanupItemResult::Succeeded);
    EXPECT_TRUE(platform::pathExists(home / "code/proj/node_modules/keep/data"));
    EXPECT_TRUE(platform::pathExists(home / "code/proj/node_modules/other/data"));
    EXPECT_FALSE(platform::pathExists(home / "code/lib/node_modules"));
}

// Paths inside another requested folder and names that are not UTF-8 each get a receipt of their
// own, so the receipt adds up to the request; the valid paths still go. A path asked twice ("a/"
// and "a", a missing file twice) is answered once, as what happened to it: never "skipped ·
// duplicate path" beside the folder that went, which a banner then calls kept.
TEST_F(GuardedTrashCleanupTest, EveryRequestedPathIsAccountedFor) {
    for (const platform::ResolveMode mode : {platform::ResolveMode::Automatic, platform::ResolveMode::ComponentWalk}) {
        platform::SafeFs::setResolveMode(mode);
        TempDir folder("sorvi-guarded-each");
        folder.writeFile("a/x/y", "y");
        folder.writeFile("b", "b");
        folder.writeFile("good.txt", "g");
        folder.writeFile("bad\xff.txt", "b");
        const std::vector<std::string> paths = {folder / "a/",      folder / "a/x",      folder / "a",
                                                folder / "a/x/y",   folder / "b",        folder / "good.txt",
                                                folder / "bad\xff.txt", folder / "gone.txt", folder / "./gone.txt"};
        const CleanupExecutionReceipt receipt =
            run(paths, defaults(), [&](std::string_view p) { return platform::isWithin(p, folder.path()); });
        std::map<std::string, CleanupItemReceipt> byPath;
        for (const CleanupItemReceipt& item : receipt.itemReceipts) byPath.emplace(item.path, item);
        struct Expected {
            std::string path;
            CleanupItemResult result;
            std::optional<std::string> reason;
        };
        const Expected expected[] = {
            {paths[0], CleanupItemResult::Succeeded, std::nullopt},
            {paths[1], CleanupItemResult::Succeeded, "removed with its enclosing folder"},
            {paths[3], CleanupItemResult::Succeeded, "removed with its enclosing folder"},
            {paths[4], CleanupItemResult::Succeeded, std::nullopt},
            {paths[5], CleanupItemResult::Succeeded, std::nullopt},
            {paths[6], CleanupItemResult::Skipped, "path is not valid UTF-8"},
            {paths[7], CleanupItemResult::Skipped, "missing"},
        };
        ASSERT_EQ(receipt.itemReceipts.size(), paths.size() - 2);
        EXPECT_FALSE(byPath.contains(paths[2])) << "the folder asked again is answered twice";
        EXPECT_FALSE(byPath.contains(paths[8])) << "the missing file asked again is answered twice";
        for (const Expected& e : expected) {
            ASSERT_TRUE(byPath.count(e.path)) << e.path;
            EXPECT_EQ(byPath.at(e.path).result, e.result) << e.path;
            EXPECT_EQ(byPath.at(e.path).reason, e.reason) << e.path;
        }
        EXPECT_EQ(receipt.succeededCount + receipt.skippedCount + receipt.failedCount, receipt.requestedCount);
        EXPECT_EQ(receipt.requestedCount, 7);
        EXPECT_EQ(receipt.skippedCount, 2);
        EXPECT_FALSE(platform::pathExists(folder / "a"));
        EXPECT_FALSE(platform::pathExists(folder / "good.txt"));
        EXPECT_TRUE(platform::pathExists(folder / "bad\xff.txt"));
        EXPECT_TRUE(platform::pathExists(data / "Trash/files/good.txt"));
    }
    platform::SafeFs::setResolveMode(platform::ResolveMode::Automatic);
}

// Items that change after their plan was made and before the executor checks it (a program
// writing into a folder, a file rewritten) are refused alone with the executor's reason, and the
// rest of the selection goes through one plan made again without them. Should the plan of the
// rest be refused in its turn, its changed item is refused alone too and nothing else is blamed.
TEST_F(GuardedTrashCleanupTest, ItemsChangedBeforeTheCheckAreRefusedAloneAndTheRestGo) {
    const std::string changed = "The item changed after the cleanup was prepared. Scan again.";
    const std::string stopped = "the removal stopped before this item";
    struct Case {
        const char* name;
        std::vector<std::string> changedFirst;   // changed before the first plan is checked
        std::vector<std::string> changedSecond;  // changed before the plan of the rest is checked
        std::map<std::string, std::pair<CleanupItemResult, std::string>> expected;
        int planCount;
    };
    const std::vector<Case> cases = {
        {"a folder written to", {"b"}, {},
         {{"a", {CleanupItemResult::Succeeded, ""}}, {"b", {CleanupItemResult::Failed, changed}},
          {"c", {CleanupItemResult::Succeeded, ""}}, {"d.log", {CleanupItemResult::Succeeded, ""}}},
         2},
        {"a folder and a file", {"a", "d.log"}, {},
         {{"a", {CleanupItemResult::Failed, changed}}, {"b", {CleanupItemResult::Succeeded, ""}},
          {"c", {CleanupItemResult::Succeeded, ""}}, {"d.log", {CleanupItemResult::Failed, changed}}},
         2},
        {"the rest refused in its turn", {"c"}, {"a"},
         {{"a", {CleanupItemResult::Failed, changed}}, {"b", {CleanupItemResult::Skipped, stopped}},
          {"c", {CleanupItemResult::Failed, changed}}, {"d.log", {CleanupItemResult::Skipped, stopped}}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder("selection", home.path());
        folder.writeFile("a/x", "x");
        folder.writeFile("b/y", "y");
        folder.writeFile("c/z", "z");
        folder.writeFile("d.log", "log");
        const auto change = [&](const std::vector<std::string>& names) {
            for (const std::string& name : names) {
                if (name.ends_with(".log")) {
                    folder.writeFile(name, "a longer log than before");
                } else {
                    folder.writeFile(name + "/added-by-a-dev-server", "new");
                }
            }
        };
        int applied = 0;
        std::vector<std::set<std::string>> planned;
        const auto beforeApply = [&](const CleanupPlan& plan) {
            std::set<std::string> paths;
            for (const PlannedCleanupItem& item : plan.items) paths.insert(item.path);
            planned.push_back(paths);
            change(++applied == 1 ? c.changedFirst : c.changedSecond);
        };
        const std::vector<std::string> paths = {folder / "a", folder / "b", folder / "c", folder / "d.log"};
        const CleanupExecutionReceipt receipt = run(paths, defaults(), nullptr, {}, beforeApply);

        std::map<std::string, std::pair<CleanupItemResult, std::string>> results;
        for (const CleanupItemReceipt& item : receipt.itemReceipts) {
            results[platform::lastComponent(item.path)] = {item.result, item.reason.value_or("")};
        }
        EXPECT_EQ(results, c.expected);
        EXPECT_EQ(applied, c.planCount);
        // The plan of the rest holds none of the items refused before it.
        ASSERT_EQ(planned.size(), 2u);
        for (const std::string& name : c.changedFirst) EXPECT_FALSE(planned[1].contains(folder / name)) << name;
        EXPECT_EQ(receipt.requestedCount, 4);
        for (const auto& [name, outcome] : c.expected) {
            const bool removed = outcome.first == CleanupItemResult::Succeeded;
            EXPECT_EQ(platform::pathExists(folder / name), !removed) << name;
        }
        for (const std::string& name : c.changedFirst) {
            if (!name.ends_with(".log")) {
                EXPECT_TRUE(platform::pathExists(folder / name + "/added-by-a-dev-server")) << name;
            }
        }
    }
}

// The selection cases every removal road runs: five chosen files of which another program edits
// or removes some after their scan and before the road makes its plan, and some between the plan
// and the executor's check. Each is answered alone with its own reason; the others go to the Trash.
TEST_F(GuardedTrashCleanupTest, EveryChangedFileOfASelectionIsAnsweredAloneAndTheRestGo) {
    for (const testsupport::SelectionChangeCase& c : testsupport::selectionChangeCases()) {
        SCOPED_TRACE(c.name);
        TempDir folder("chosen", home.path());
        std::vector<std::string> paths;
        for (int number = 0; number < testsupport::kSelectionFileCount; ++number) {
            folder.writeFile(testsupport::selectionFileName(number), testsupport::selectionFileContent(number));
            paths.push_back(folder / testsupport::selectionFileName(number));
        }
        auto known = testsupport::scannedNow(paths);
        testsupport::changeSelectionFiles(folder.path(), c.beforePlan);
        int checked = 0;
        const auto beforeApply = [&](const CleanupPlan&) {
            if (++checked == 1) testsupport::changeSelectionFiles(folder.path(), c.beforeCheck);
        };
        const CleanupExecutionReceipt receipt = run(paths, defaults(), nullptr, std::move(known), beforeApply);

        const testsupport::SelectionOutcomes expected = testsupport::expectedSelectionOutcomes(c);
        EXPECT_EQ(testsupport::selectionOutcomes(receipt.itemReceipts), expected);
        EXPECT_EQ(receipt.itemReceipts.size(), paths.size());
        for (const auto& [name, told] : expected) {
            const bool trashed = told.first == CleanupItemResult::Succeeded;
            EXPECT_EQ(platform::pathExists(folder / name), !trashed && told.second != "missing") << name;
        }
    }
}

// A chosen folder goes with everything in it, so a chosen item inside it that is kept in place
// keeps the folder too, whichever step refuses the item: rewritten after the scan (the road's own
// check), rewritten after the plan was made (found at the folder's own turn), or a link the road
// never moves. The folder
// is skipped as holding a kept item, both stay on disk and listed, and the rest of the choice
// (another file inside the folder among it) goes to the Trash.
TEST_F(GuardedTrashCleanupTest, AFolderHoldingAKeptItemStaysWithIt) {
    const std::string holds = scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem);
    enum class Inner { File, Link };
    enum class Rewritten { Never, AfterTheScan, BeforeTheCheck };
    struct Case {
        const char* name;
        Inner inner;
        Rewritten rewritten;
        CleanupItemResult innerResult;
        std::string innerReason;
    };
    const Case cases[] = {
        {"rewritten after the scan", Inner::File, Rewritten::AfterTheScan, CleanupItemResult::Skipped,
         "changed since scan"},
        {"rewritten between the plan and its check", Inner::File, Rewritten::BeforeTheCheck, CleanupItemResult::Failed,
         scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedBeforeRemoval)},
        {"a link inside", Inner::Link, Rewritten::Never, CleanupItemResult::Skipped, "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder("chosen", home.path());
        TempDir trashHome("sorvi-guarded-trash");
        const TrashItemMover trashMover(testsupport::moverIntoTrashBelow(trashHome.path()));
        const TrashItemMoverDestination trash(trashMover);
        folder.writeFile("cache/other.bin", "other");
        folder.writeFile("setup.pkg", "pkg");
        folder.writeFile("target.txt", "target");
        if (c.inner == Inner::Link) {
            folder.makeSymlink(folder / "target.txt", "cache/inner.txt");
        } else {
            folder.writeFile("cache/inner.txt", "inner");
        }
        const std::vector<std::string> paths = {folder / "cache", folder / "cache/inner.txt", folder / "cache/other.bin",
                                                folder / "setup.pkg"};
        auto known = testsupport::scannedNow(paths);
        const auto rewrite = [&] { folder.writeFile("cache/inner.txt", "inner, rewritten by its program"); };
        if (c.rewritten == Rewritten::AfterTheScan) rewrite();
        int applied = 0;
        const auto beforeApply = [&](const CleanupPlan&) {
            if (++applied == 1 && c.rewritten == Rewritten::BeforeTheCheck) rewrite();
        };
        const CleanupProtectionList protection = defaults();
        const CleanupProtectionListCheck check(protection);
        CleanupPlanExecutorServices executorServices;
        executorServices.trash = &trash;
        executorServices.protection = &check;
        const CleanupPlanExecutor executor(CleanupPlanPolicy(home.path()), executorServices);
        GuardedTrashRequest request;
        request.paths = paths;
        request.source = scan::ScanItemSource::installerCleanup();
        request.knownItems = std::move(known);
        const GuardedTrashServices services{store,       executor, protection, [](std::string_view) { return true; },
                                            home.path(), nullptr,  beforeApply};
        const CleanupExecutionReceipt receipt = GuardedTrashCleanup::execute(request, services);

        std::map<std::string, std::pair<CleanupItemResult, std::string>> results;
        for (const CleanupItemReceipt& item : receipt.itemReceipts) {
            results[item.path] = {item.result, item.reason.value_or("")};
        }
        const std::map<std::string, std::pair<CleanupItemResult, std::string>> expected = {
            {paths[0], {CleanupItemResult::Skipped, holds}},
            {paths[1], {c.innerResult, c.innerReason}},
            {paths[2], {CleanupItemResult::Succeeded, ""}},
            {paths[3], {CleanupItemResult::Succeeded, ""}},
        };
        EXPECT_EQ(results, expected);
        EXPECT_EQ(receipt.itemReceipts.size(), paths.size());
        EXPECT_EQ(applied, 1);
        EXPECT_TRUE(platform::pathExists(folder / "cache/inner.txt"));
        EXPECT_TRUE(platform::pathExists(folder / "target.txt"));
        EXPECT_FALSE(platform::pathExists(folder / "cache/other.bin"));
        EXPECT_FALSE(platform::pathExists(folder / "setup.pkg"));
        // The Trash holds what went and nothing of what stayed; the rows of both stay listed.
        std::set<std::string> trashed;
        for (const auto& entry : fs::directory_iterator(trashHome / "Trash/files")) {
            trashed.insert(entry.path().filename().string());
        }
        EXPECT_EQ(trashed, (std::set<std::string>{"other.bin", "setup.pkg"}));
        EXPECT_EQ(ReceiptRows::gonePaths(receipt), (std::set<std::string>{paths[2], paths[3]}));
    }
}

// A folder on the way made unreadable (0000) at each step of the road: before its own look, and
// between the plan and the executor's check, for a chosen file and for a file chosen inside a
// chosen folder (found at the folder's turn). Each step tells it in one form, failed because it
// "could not be read" with the system's cause (the road said "identity unavailable", the plan
// "no longer exists or has no stable identity", the folder's turn that it changed); nothing of
// it goes, a folder holding it stays with it, and the rest goes. Root reads any folder: run as
// another user in a child.
TEST_F(GuardedTrashCleanupTest, AFileWhoseFolderCannotBeReadFailsInOneFormAtEveryStep) {
    const std::string notRead = "could not be read: Permission denied";
    const std::string holds = scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem);
    enum class When { BeforeTheRoad, BeforeTheCheck };
    struct Case {
        const char* name;
        When when;
        std::string expected;  // each item "name: result · reason", by name
    };
    const Case cases[] = {
        {"a chosen file, before the road looks", When::BeforeTheRoad,
         "box: skipped · " + holds + "\nbox/sealed/inner.txt: failed · " + notRead + "\nfree.txt: succeeded · \n" +
             "shut/chosen.txt: failed · " + notRead + "\n"},
        {"a chosen file and one inside a chosen folder, between the plan and its check", When::BeforeTheCheck,
         "box: skipped · " + holds + "\nbox/sealed/inner.txt: failed · " + notRead + "\nfree.txt: succeeded · \n" +
             "shut/chosen.txt: failed · " + notRead + "\n"},
    };
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(home.path()));
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(data.path()));
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(plans.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
            if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
            const std::string root = home / "chosen";
            std::error_code ignored;
            fs::remove_all(root, ignored);
            for (const std::string file : {"shut/chosen.txt", "box/sealed/inner.txt", "box/other.bin", "free.txt"}) {
                fs::create_directories(fs::path(root + "/" + file).parent_path());
                if (FILE* out = std::fopen((root + "/" + file).c_str(), "w")) {
                    std::fputs(file.c_str(), out);
                    std::fclose(out);
                }
            }
            const std::vector<std::string> paths = {root + "/shut/chosen.txt", root + "/box", root + "/box/sealed/inner.txt",
                                                    root + "/free.txt"};
            auto known = testsupport::scannedNow(paths);
            const auto shut = [&] {
                (void)::chmod((root + "/shut").c_str(), 0);
                (void)::chmod((root + "/box/sealed").c_str(), 0);
            };
            if (c.when == When::BeforeTheRoad) shut();
            if (::access((root + "/shut/chosen.txt").c_str(), F_OK) == 0 && c.when == When::BeforeTheRoad) {
                return "SKIP:a folder made unreadable is read all the same";
            }
            int applied = 0;
            const auto beforeApply = [&](const CleanupPlan&) {
                if (++applied == 1 && c.when == When::BeforeTheCheck) shut();
            };
            const CleanupExecutionReceipt receipt =
                run(paths, defaults(), [](std::string_view) { return true; }, std::move(known), beforeApply);
            (void)::chmod((root + "/shut").c_str(), 0755);
            (void)::chmod((root + "/box/sealed").c_str(), 0755);
            std::map<std::string, std::string> told;
            for (const CleanupItemReceipt& item : receipt.itemReceipts) {
                const char* result = item.result == CleanupItemResult::Failed    ? "failed"
                                     : item.result == CleanupItemResult::Skipped ? "skipped"
                                                                                 : "succeeded";
                told[item.path.substr(root.size() + 1)] = std::string(result) + " · " + item.reason.value_or("");
            }
            std::string text;
            for (const auto& [name, what] : told) text += name + ": " + what + "\n";
            // Nothing of what could not be read went, nor the folder holding it.
            for (const std::string stays : {"shut/chosen.txt", "box/sealed/inner.txt", "box/other.bin"}) {
                if (!platform::pathExists(root + "/" + stays)) text += stays + " went\n";
            }
            if (platform::pathExists(root + "/free.txt")) text += "free.txt stayed\n";
            if (receipt.failedCount != 2 || receipt.skippedCount != 1 || receipt.succeededCount != 1) {
                text += "the counts do not tell it\n";
            }
            return text == c.expected ? std::string() : text;
        });
        SORVI_EXPECT_CHILD_HELD(outcome);
    }
}

TEST_F(GuardedTrashCleanupTest, ANameThatIsNotUtf8IsRefusedInChinese) {
    const testsupport::ScopedLanguage chinese{scan::AppLanguagePreference::Chinese, {"zh-Hans"}};
    const CleanupExecutionReceipt receipt = run({home / "bad\xfe"}, defaults());
    ASSERT_EQ(receipt.itemReceipts.size(), 1u);
    // Stored in English like every reason, shown in the language in force.
    ASSERT_EQ(receipt.itemReceipts[0].reason, "path is not valid UTF-8");
    EXPECT_EQ(scan::SystemMessageText::in(*receipt.itemReceipts[0].reason, scan::AppResolvedLanguage::Chinese),
              "路径不是有效的 UTF-8 文本");
}

}  // namespace
}  // namespace sorvi::cleanup
