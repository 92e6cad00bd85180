/*
 * Pins fixed tables, texts and small parsing rules of the removal code to literal copies, so that
 * a changed entry fails with its own label. Policy entries are read through refused(), which also
 * checks the error, and localized texts are read while a ScopedLanguage sets the language for one
 * scope. One test goes the whole way instead: it prepares a plan, stores it, gets an approval and
 * applies it with a removal that fails, to see which reason lands in the receipt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanError.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/CleanupProtectionListStore.h"
#include "core/cleanup/SandboxContainer.h"
#include "core/cleanup/TrashItemFailure.h"
#include "core/cleanup/TrashItemMover.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "platform/testing/TempDir.h"

// Fixed tables and texts of the removal road, written out here literally so that a slip in one
// entry of the code's own tables shows up.
namespace sorvi::cleanup {
namespace {

using scan::ScanFeature;
using testsupport::ScopedLanguage;

// Answers whether the policy refuses the path for the feature. A wrong error is recorded as a test
// failure but still counts as a refusal, so callers see two separate results: the answer, and the
// check on the error.
bool refused(const CleanupPlanPolicy& policy, const std::string& path, ScanFeature feature = ScanFeature::SmartCleanup) {
    auto checked = policy.checkProtected(path, feature);
    if (checked.ok()) return false;
    // The error names the path exactly as it was given, not lowered.
    EXPECT_EQ(checked.error(), CleanupPlanError::protectedPath(path)) << path;
    return true;
}

// Raises ASCII letters only and leaves other bytes alone, which is enough for the table entries,
// all of them ASCII.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

TEST(CleanupConformanceTest, PolicyTablesEntryByEntry) {
    const CleanupPlanPolicy policy("/Users/me");

    // Protected system prefixes: the prefix and everything below it, in any letter case; a
    // sibling that only starts with the same letters is not below it.
    for (const std::string prefix :
         {"/System", "/usr", "/bin", "/sbin", "/private/etc", "/private/var/db", "/Library"}) {
        // For "/System" the four probes are "/System", "/System/x/y", "/SYSTEM/x" and "/Systemzz".
        // The last one must pass: a plain string prefix test without a component boundary would
        // refuse it.
        EXPECT_TRUE(refused(policy, prefix)) << prefix;
        EXPECT_TRUE(refused(policy, prefix + "/x/y")) << prefix;
        EXPECT_TRUE(refused(policy, upper(prefix) + "/x")) << prefix;
        EXPECT_FALSE(refused(policy, prefix + "zz")) << prefix;
    }

    // Home folders kept whole: the folder itself only.
    for (const std::string folder :
         {"Library", "Library/Application Support", "Library/Caches", "Library/Containers", "Library/Group Containers",
          "Library/Preferences", "Library/Logs", "Library/Developer", "Library/LaunchAgents",
          "Library/Mobile Documents", "Library/CloudStorage", "Applications", "Desktop", "Documents", "Downloads",
          "Movies", "Music", "Pictures", "Public"}) {
        // The rule stops at the folder: "/Users/me/Library/Caches" is refused while
        // "/Users/me/Library/Caches/zz" may be removed. It is tied to the policy's home, which is
        // itself compared in any letter case, so another user's folder of the same name passes
        // this check.
        EXPECT_TRUE(refused(policy, "/Users/me/" + folder)) << folder;
        EXPECT_TRUE(refused(policy, "/users/ME/" + upper(folder))) << folder;
        EXPECT_FALSE(refused(policy, "/Users/me/" + folder + "/zz")) << folder;
        EXPECT_FALSE(refused(policy, "/Users/other/" + folder)) << folder;
    }

    // Private home data folders: the folder and everything at any depth below it.
    for (const std::string folder : {"Library/Keychains", "Library/Mail", "Library/Messages", "Library/Accounts",
                                     "Library/Safari", "Library/Calendars", "Library/Contacts",
                                     "Library/Application Support/AddressBook"}) {
        // Unlike the folders above, these are closed at depth too, so
        // "/Users/me/Library/Mail/a/b/c" is refused. "Library/Mailzz" is a different name and
        // passes.
        EXPECT_TRUE(refused(policy, "/Users/me/" + folder)) << folder;
        EXPECT_TRUE(refused(policy, "/Users/me/" + folder + "/a/b/c")) << folder;
        EXPECT_FALSE(refused(policy, "/Users/me/" + folder + "zz")) << folder;
    }

    // Library package suffixes: any component, any depth, any letter case.
    for (const std::string suffix : {".photoslibrary", ".photolibrary", ".musiclibrary"}) {
        // The suffix has to end a component and keep its dot: "Lib.photoslibrary" is refused,
        // alone or as a parent of "a/b", while "Lib.photoslibraryx" and a folder named just
        // "photoslibrary" pass.
        EXPECT_TRUE(refused(policy, "/Users/me/x/Lib" + suffix)) << suffix;
        EXPECT_TRUE(refused(policy, "/Users/me/x/Lib" + upper(suffix) + "/a/b")) << suffix;
        EXPECT_FALSE(refused(policy, "/Users/me/x/Lib" + suffix + "x")) << suffix;
        EXPECT_FALSE(refused(policy, "/Users/me/x/" + suffix.substr(1))) << suffix;
    }

    // The fixed paths and the volume rule.
    EXPECT_TRUE(refused(policy, "/"));
    // The home folder and its parent are refused as whole paths. On other volumes the mount point
    // itself is refused, but its contents are not: "/Volumes/Disk" against "/Volumes/Disk/a".
    EXPECT_TRUE(refused(policy, "/Users/me"));
    EXPECT_TRUE(refused(policy, "/Users"));
    EXPECT_TRUE(refused(policy, "/Volumes"));
    EXPECT_TRUE(refused(policy, "/Volumes/Disk"));
    EXPECT_FALSE(refused(policy, "/Volumes/Disk/a"));
    // The answer for an app depends on the feature: Uninstall may take an app inside /Applications
    // but not the folder itself, while ProjectCleanup is refused there even for a single app, in
    // any letter case.
    EXPECT_TRUE(refused(policy, "/Applications", ScanFeature::Uninstall));
    EXPECT_FALSE(refused(policy, "/Applications/A.app", ScanFeature::Uninstall));
    EXPECT_TRUE(refused(policy, "/applications/A.app", ScanFeature::ProjectCleanup));
}

TEST(CleanupConformanceTest, ProtectionListDefaultsAndSavedForm) {
    const std::vector<std::string> expected = {
        "$HOME/Library/Caches/ms-playwright*",
        "$HOME/.cache/huggingface*",
        "$HOME/.m2/repository/*",
        "$HOME/.gradle/caches/*",
        "$HOME/.gradle/daemon/*",
        "$HOME/.ollama/models/*",
        "$HOME/Library/Caches/com.nssurge.surge-mac/*",
        "$HOME/Library/Application Support/com.nssurge.surge-mac/*",
        "$HOME/Library/Caches/org.R-project.R/R/renv/*",
        "$HOME/Library/Caches/pypoetry/virtualenvs*",
        "$HOME/Library/Caches/JetBrains*",
        "$HOME/Library/Caches/com.jetbrains.toolbox*",
        "$HOME/Library/Caches/tealdeer/tldr-pages",
        "$HOME/Library/Application Support/JetBrains*",
        "$HOME/Library/Caches/com.apple.finder",
        "$HOME/Library/Mobile Documents*",
        "$HOME/Library/Caches/com.apple.FontRegistry*",
        "$HOME/Library/Caches/com.apple.spotlight*",
        "$HOME/Library/Caches/com.apple.Spotlight*",
        "$HOME/Library/Caches/CloudKit*",
        "FINDER_METADATA",
    };
    // The vectors are compared in order, so moving an entry fails as well as changing one. Entries
    // keep "$HOME" unexpanded.
    EXPECT_EQ(CleanWhitelistStore::defaultPatterns(), expected);

    EXPECT_EQ(CleanWhitelistStore::savedText({}),
              "# Sorvi Whitelist - Protected paths won't be deleted\n"
              "# Add one path or pattern per line to keep it safe.\n\n");
    // Five entries become three lines: " /a " is trimmed, the empty one is dropped, and the second
    // "/a" is dropped because it repeats the trimmed first. The note line and the order stay, and
    // "~/b" is saved without being expanded.
    EXPECT_EQ(CleanWhitelistStore::savedText({" /a ", "# note", "", "/a", "~/b"}),
              "# Sorvi Whitelist - Protected paths won't be deleted\n"
              "# Add one path or pattern per line to keep it safe.\n\n/a\n# note\n~/b\n");
    // A trailing slash on the home folder must not end up doubled in the path.
    EXPECT_EQ(CleanWhitelistStore::configURL("/home/u/"), "/home/u/.config/sorvi/whitelist");
    EXPECT_EQ(CleanWhitelistStore::legacyConfigURL("/home/u"), "/home/u/.config/quarn/whitelist");
}

// A pattern that does not begin with "/" or "*" after expansion names no absolute path and
// protects nothing; the empty pattern (or "$HOME" with no home) is no exception.
TEST(CleanupConformanceTest, PatternsThatAreNotAbsoluteProtectNothing) {
    for (const char* pattern : {"", "Library/Caches", "a*b", "$HOME"}) {
        // Only "$HOME" gets an empty home, so that it expands to the empty pattern; the others get
        // a real home and fail on their first character alone.
        const std::string home = std::string(pattern) == "$HOME" ? "" : "/Users/me";
        EXPECT_FALSE(CleanWhitelistMatcher::isProtected("/Users/me/Library/Caches/x", {pattern}, home)) << pattern;
        EXPECT_FALSE(CleanWhitelistMatcher::blocksRemoval("/Users/me/Library/Caches", {pattern}, home)) << pattern;
    }
    // While an absolute one still protects what it names.
    EXPECT_TRUE(CleanWhitelistMatcher::isProtected("/Users/me/Library/Caches/x", {"/"}, "/Users/me"));
}

TEST(CleanupConformanceTest, StoreMessagesAreFixedEnglishTexts) {
    // Chinese is in force on purpose: these messages must stay English whatever the language, also
    // after passing through errorDescription().
    ScopedLanguage chinese(scan::AppLanguagePreference::Chinese);
    const std::pair<const char*, const char*> texts[] = {
        {storemessage::storageUnavailable, "Cleanup plan storage is unavailable."},
        {storemessage::lockUnavailable, "Cleanup plan lock is unavailable."},
        {storemessage::lockNotAcquired, "Cleanup plan lock could not be acquired."},
        {storemessage::alreadyExists, "Cleanup plan already exists."},
        {storemessage::notFound, "Cleanup plan was not found."},
        {storemessage::notDecoded, "Cleanup plan could not be decoded."},
        {storemessage::notSaved, "Cleanup plan could not be saved."},
        {storemessage::notApplying, "Cleanup plan is not being applied."},
        {storemessage::wasRejected, "Cleanup plan was rejected."},
    };
    for (const auto& [constant, text] : texts) {
        // STREQ compares the characters, whereas EXPECT_EQ on two char pointers would compare
        // addresses.
        EXPECT_STREQ(constant, text);
        EXPECT_EQ(CleanupPlanError::storage(constant).errorDescription(), text);
    }
}

TEST(CleanupConformanceTest, TrashFailureTextsInBothLanguages) {
    struct Row {
        TrashItemFailure failure;
        const char* en;
        const char* zh;
    };
    // The checks on Finder errors below read rows[3] as the "could not move" row, so the order of
    // this table matters.
    const Row rows[] = {
        {TrashItemFailure::AppInUse,
         "The app is still running, so it could not be moved to Trash. Quit it and try again.",
         "应用仍在运行，无法移到回收站。请先退出后再试。"},
        {TrashItemFailure::PermissionDenied,
         "Permission denied when moving to Trash.",
         "没有权限移到回收站。"},
        {TrashItemFailure::ContainerProtected,
         "Permission denied when cleaning this app container. Check that your account can write to it and try again.",
         "没有权限清理应用容器。请确认你的账户可以写入这个位置后重试。"},
        {TrashItemFailure::CouldNotMove,
         "The item could not be moved to Trash.",
         "无法移到回收站。"},
    };
    for (const Row& row : rows) {
        // The pair of texts carries both languages at once; only localizedDescription() depends on
        // the language in force.
        EXPECT_EQ(errorDescription(row.failure).en, row.en);
        EXPECT_EQ(errorDescription(row.failure).zh, row.zh);
        {
            // The inner block ends the Chinese setting before the English one begins, so the two
            // scopes do not overlap.
            ScopedLanguage chinese(scan::AppLanguagePreference::Chinese);
            EXPECT_EQ(localizedDescription(row.failure), row.zh);
        }
        ScopedLanguage english(scan::AppLanguagePreference::English);
        EXPECT_EQ(localizedDescription(row.failure), row.en);
    }

    // A Finder error without a message carries the "could not move" text of the language in
    // force when it was made, as any localized description does.
    {
        // With no message the fallback text becomes the error's description, and
        // userFacingReason() passes it on unchanged. The script's own code, 7, is kept.
        ScopedLanguage chinese(scan::AppLanguagePreference::Chinese);
        const RemovalError error = finderScriptError(7, std::nullopt);
        EXPECT_EQ(error.domain, "sorvi.finder-trash");
        EXPECT_EQ(error.code, 7);
        EXPECT_EQ(error.description, rows[3].zh);
        EXPECT_EQ(userFacingReason(error), rows[3].zh);
    }
    ScopedLanguage english(scan::AppLanguagePreference::English);
    // A missing code is accepted as well as a missing message. When there is a message it wins
    // over the fallback, with spaces, tabs and line breaks cut from both ends.
    EXPECT_EQ(finderScriptError(std::nullopt, std::nullopt).description, rows[3].en);
    EXPECT_EQ(finderScriptError(std::nullopt, std::string(" \n  Finder got an error. \t")).description,
              "Finder got an error.");
}

// A removal that always fails with one fixed error.
class FailingRemoval final : public PermanentRemoval {
public:
    explicit FailingRemoval(platform::Error error) : m_error(std::move(error)) {}
    // The item is left untouched, so what the receipt says comes from the returned error and not
    // from the state of the disk.
    platform::Status removePermanently(const LocatedCleanupItem&) const override { return m_error; }

private:
    platform::Error m_error;
};

// The receipt reason of a removal error that is not a plan error is its text trimmed, or the
// "could not move" text of the language in force when nothing is left of it.
TEST(CleanupConformanceTest, ExecutorTellsRemovalErrorsAsTrimmedReasons) {
    sorvi::testing::TempDir dir("sorvi-conformance");
    dir.makeDir("home");
    const CleanupPlanPolicy policy(dir / "home");
    const CleanupPlanStore store(dir / "plans");
    const CleanupApprovalBroker broker;
    struct Case {
        const char* label;
        platform::Error error;
        scan::AppLanguagePreference language;
        std::string reason;
    };
    // The message is the last field of each error. The first row shows trimming; the other two
    // leave nothing after trimming and differ in language, so each expects its own fallback text.
    const Case cases[] = {
        {"padded message", platform::Error{EIO, "remove", "", "  disk on fire\n"}, scan::AppLanguagePreference::English,
         "disk on fire"},
        {"blank message, Chinese", platform::Error{0, "remove", "", " \t\n"}, scan::AppLanguagePreference::Chinese,
         "无法移到回收站。"},
        {"blank message, English", platform::Error{0, "remove", "", ""}, scan::AppLanguagePreference::English,
         "The item could not be moved to Trash."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Set before apply(), because the fallback text is chosen in the language in force while
        // the item fails.
        ScopedLanguage language(c.language);
        // Each case gets its own file and plan (item0, item1, item2), since a stored plan is
        // claimed when it is applied and cannot serve twice.
        const std::string name = "root/item" + std::to_string(n++);
        dir.writeFile(name, "x");
        const std::string file = dir / name;
        CleanupPlanRequest request;
        request.items = {testsupport::allowedItem(file)};
        request.caller = "test";
        request.sessionID = "s";
        request.allowedRoots = {dir / "root"};
        request.expiresAfter = 900;
        // One reading of the clock serves the plan, the approval and apply(), so a slow run cannot
        // let either of them expire.
        request.now = PlanTime::now();
        auto plan = CleanupPlanFactory::prepare(request, policy);
        ASSERT_TRUE(plan.ok());
        ASSERT_TRUE(store.insert(plan.value()).ok());
        const FailingRemoval removal(c.error);
        CleanupPlanExecutorServices services;
        // The services hold a bare pointer, so removal has to outlive the executor; being declared
        // first, it is destroyed last.
        services.permanent = &removal;
        const CleanupPlanExecutor executor(policy, services);
        auto token = broker.issueApproval(plan.value(), 300, request.now);
        ASSERT_TRUE(token.ok());
        auto applied = executor.apply(plan->id, token.value(), store, &broker, request.now);
        // A failing item does not make apply() itself fail: the call succeeds and the failure is
        // told in that item's receipt.
        ASSERT_TRUE(applied.ok());
        ASSERT_EQ(applied->receipt.itemReceipts.size(), 1U);
        EXPECT_EQ(applied->receipt.itemReceipts[0].result, CleanupItemResult::Failed);
        // The expected text is wrapped in an optional, so a receipt without a reason fails the
        // comparison instead of being dereferenced.
        EXPECT_EQ(applied->receipt.itemReceipts[0].reason, std::optional<std::string>(c.reason));
    }
}

// The team prefix of a container name is ten characters, letters or digits of any script.
TEST(CleanupConformanceTest, ContainerBundleIdentifiersCountCharacters) {
    struct Case {
        const char* name;
        std::vector<std::string> expected;
    };
    // The full name comes first, and the part after the dot follows when a team prefix is found.
    // The second name starts with a two-byte letter: 10 characters in 11 bytes, so it splits. The
    // third has 9 characters in 10 bytes, so counting bytes would split it wrongly. A hyphen
    // spoils the prefix, a missing dot leaves one entry, and a prefix with nothing after its dot
    // gives an empty second entry.
    const Case cases[] = {
        {"ABCDE12345.com.example.tool", {"ABCDE12345.com.example.tool", "com.example.tool"}},
        {"\u00C5BCDE12345.com.x", {"\u00C5BCDE12345.com.x", "com.x"}},
        {"\u00C5BCDE1234.com.x", {"\u00C5BCDE1234.com.x"}},
        {"ABCDE-1234.com.x", {"ABCDE-1234.com.x"}},
        {"ABCDE12345.", {"ABCDE12345.", ""}},
        {"group.com.example", {"group.com.example"}},
        {"ABCDE12345", {"ABCDE12345"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppSandboxContainer::bundleIdentifiers(std::string("/Users/a/Library/Containers/") + c.name),
                  c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace sorvi::cleanup
