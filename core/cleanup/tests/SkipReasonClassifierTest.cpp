#include "core/cleanup/SkipReasonClassifier.h"

#include "core/scan-model/AppLocalization.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace sorvi::cleanup {
namespace {

using Kind = CleanupSkipKind;

constexpr auto english = scan::AppResolvedLanguage::English;
constexpr auto chinese = scan::AppResolvedLanguage::Chinese;

TEST(SkipReasonClassifierTest, ClassifiesReasonsAndPaths) {
    struct Case {
        std::optional<std::string> reason;
        std::string path;
        Kind expected;
    };
    const std::vector<Case> cases = {
        // The update folder wins over any reason; a look-alike folder does not.
        {"protected by whitelist", "/Library/Updates/061-12345", Kind::SystemUpdateCache},
        {std::nullopt, "/Library/Updates", Kind::SystemUpdateCache},
        {std::nullopt, "/Library/UpdatesOld/x", Kind::ProtectedSystemPath},
        {"outside allowed scope", "/usr/local/bin/tool", Kind::ProtectedSystemPath},
        {"outside allowed scope", "/home/u/file", Kind::OutsideAllowedScope},
        {std::nullopt, "/Systemic/file", Kind::Unknown},
        {std::nullopt, "/System", Kind::ProtectedSystemPath},
        {"Protected by whitelist", "/home/u/x", Kind::Unknown},
        {"Protected by whitelist", "/private/etc/hosts", Kind::ProtectedSystemPath},
        {"protected by whitelist", "/home/u/x", Kind::Whitelist},
        {"protection list unreadable", "/home/u/x", Kind::ProtectionListUnreadable},
        {"in use", "/x", Kind::AgentRunning},
        {"agent running", "/x", Kind::AgentRunning},
        {"uncommitted changes", "/x", Kind::UncommittedChanges},
        {"last verified copy", "/x", Kind::LastVerifiedCopy},
        {"changed since scan", "/x", Kind::ChangedSinceScan},
        // Texts stored by earlier versions and by other cleanups, grouped through their codes.
        {"changed since the scan", "/x", Kind::ChangedSinceScan},
        {"in use by a project", "/x", Kind::AgentRunning},
        {"symbolic link", "/x", Kind::SymbolicLink},
        {"missing", "/x", Kind::Missing},
        {"not eligible", "/x", Kind::NotEligible},
        {"no cleanup targets", "/x", Kind::NoCleanupTargets},
        {"something else", "/x", Kind::Unknown},
        {"identity unavailable", "/usr/../usr/lib/x", Kind::ProtectedSystemPath},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanupSkipClassifier::kind(c.reason, c.path), c.expected) << c.reason.value_or("<none>") << " " << c.path;
    }

    EXPECT_EQ(CleanupSkipClassifier::storedReason("/Library/Updates/x"), "system update cache");
    EXPECT_EQ(CleanupSkipClassifier::storedReason("/private/var/db/x"), "protected system path");
    EXPECT_EQ(CleanupSkipClassifier::storedReason("/private/var/folders/x"), "outside allowed scope");
    EXPECT_EQ(CleanupSkipClassifier::storedReason("/home/u/Documents/x"), "outside allowed scope");
}

TEST(SkipReasonClassifierTest, GroupsInDisplayOrderWithExampleNames) {
    const std::vector<SkippedItem> skipped = {
        {"/a/report.txt", "missing"}, {"/home/u/kept", "protected by whitelist"},
        {"/b/report.txt", "missing"}, {"/c/", "missing"},
        {"/d.log", "missing"},        {"/e.log", "missing"},
        {"/Library/Updates/pkg", "whatever"}, {"/", "missing"},
    };
    const std::vector<CleanupSkipGroup> groups = CleanupSkipClassifier::groups(skipped);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (CleanupSkipGroup{Kind::SystemUpdateCache, 1, {"pkg"}}));
    EXPECT_EQ(groups[1], (CleanupSkipGroup{Kind::Whitelist, 1, {"kept"}}));
    EXPECT_EQ(groups[2], (CleanupSkipGroup{Kind::Missing, 6, {"report.txt", "c", "d.log"}}));
    EXPECT_TRUE(CleanupSkipClassifier::groups(std::vector<SkippedItem>{}).empty());
    EXPECT_EQ(CleanupSkipClassifier::exampleNames({"/", "/x/", "/x"}), (std::vector<std::string>{"/", "x"}));

    // Every kind appears exactly once in the display order, with the fixed relative order
    // of the eleven listed kinds.
    std::set<Kind> seen(CleanupSkipClassifier::displayOrder.begin(), CleanupSkipClassifier::displayOrder.end());
    EXPECT_EQ(seen.size(), 15u);
    const std::vector<Kind> fixed = {Kind::SystemUpdateCache, Kind::ProtectedSystemPath, Kind::OutsideAllowedScope,
                                     Kind::SymbolicLink, Kind::Whitelist, Kind::ChangedSinceScan,
                                     Kind::LastVerifiedCopy, Kind::Missing, Kind::NotEligible,
                                     Kind::NoCleanupTargets, Kind::Unknown};
    std::vector<Kind> filtered;
    for (const Kind k : CleanupSkipClassifier::displayOrder) {
        if (std::find(fixed.begin(), fixed.end(), k) != fixed.end()) filtered.push_back(k);
    }
    EXPECT_EQ(filtered, fixed);
}

TEST(SkipReasonClassifierTest, TooltipInBothLanguages) {
    const std::vector<SkippedItem> whitelisted = {{"/x/a", "protected by whitelist"}, {"/y/b", "protected by whitelist"}};
    EXPECT_EQ(CleanupSkipClassifier::tooltip(2, whitelisted, english),
              "Skipped 2 items. Sorvi did not move them to Trash.\n"
              "\n"
              "Cleanup protection list (2)\n"
              "These paths are on your cleanup protection list, or contain something that is, so Sorvi skipped them. "
              "Change the list in Settings if you want to clean them later.\n"
              "Example: a, b");
    EXPECT_EQ(CleanupSkipClassifier::tooltip(2, whitelisted, chinese),
              "跳过 2 项。Sorvi 没有把它们移到回收站。\n"
              "\n"
              "清理保护名单 (2)\n"
              "这些路径在你的清理保护名单里，或者里面有名单保护的内容，因此被跳过。可在设置中修改保护名单后再清理。\n"
              "例如：a、b");
    EXPECT_EQ(CleanupSkipClassifier::tooltip(0, whitelisted, english), std::nullopt);
    EXPECT_EQ(CleanupSkipClassifier::tooltip(2, {}, english),
              "Skipped 2 items. Sorvi did not move them to Trash.\n"
              "This is usually a protection rule, a permissions limit, or a file that is no longer at that path.");
    EXPECT_EQ(CleanupSkipClassifier::tooltip(1, {{"/", "protection list unreadable"}}, english),
              "Skipped 1 item. Sorvi did not move it to Trash.\n\n"
              "Protection list can't be read (1)\n"
              "Sorvi can't read your protection list file, so it doesn't know what you protect and removed nothing. "
              "Open Protection List in Settings to see why and fix it, or restore the defaults and save, then clean again.\n"
              "Example: /");
}

// Every road (Smart Clean, Storage Analysis, Photo Cleanup, Coding Agents ...) shows these
// explanations, so none speaks of one road's notion; and "changed since scan" says what Sorvi
// did with what changed.
TEST(SkipReasonClassifierTest, EveryExplanationFitsEveryRoad) {
    for (const Kind kind : CleanupSkipClassifier::displayOrder) {
        const scan::LocalizedText detail = CleanupSkipClassifier::detail(kind);
        EXPECT_EQ(detail.en.find("duplicate"), std::string::npos) << detail.en;
        EXPECT_EQ(detail.zh.find("重复"), std::string::npos) << detail.zh;
    }
    EXPECT_EQ(CleanupSkipClassifier::detail(Kind::ChangedSinceScan),
              (scan::LocalizedText{"这些文件在扫描后被修改、替换或移动过，和你看到的不一样了，所以 Sorvi 没有动它们。重新扫描后再决定。",
                                   "These files were modified, replaced, or moved after the scan, so they are not what "
                                   "you reviewed and Sorvi left them alone. Scan again before deciding."}));
}

// A path under /usr, /bin or /sbin is explained by the places this system protects, in both
// languages, for one item and for several: never by another system's folders.
TEST(SkipReasonClassifierTest, TheProtectedLocationIsExplainedByThisSystemsPlaces) {
    for (const std::string path : {"/usr/lib/x.so", "/bin/ls", "/sbin/init"}) {
        ASSERT_EQ(CleanupSkipClassifier::kind(std::string("outside allowed scope"), path), Kind::ProtectedSystemPath) << path;
    }
    for (const std::int64_t count : {1, 3}) {
        const scan::LocalizedText detail = CleanupSkipClassifier::detail(Kind::ProtectedSystemPath, count);
        for (const std::string& text : {detail.en, detail.zh}) {
            EXPECT_NE(text.find("/usr"), std::string::npos) << text;
            EXPECT_NE(text.find("/sbin"), std::string::npos) << text;
            EXPECT_EQ(text.find("/System"), std::string::npos) << text;
            EXPECT_EQ(text.find("/Library"), std::string::npos) << text;
        }
        EXPECT_NE(detail.zh.find("/usr、/bin 或 /sbin"), std::string::npos) << detail.zh;
        EXPECT_NE(detail.en.find("/usr, /bin or /sbin"), std::string::npos) << detail.en;
    }
}

// The receipt forms read the language in force each time a text is built.
TEST(SkipReasonClassifierTest, ReceiptTextsFollowTheLanguageInForce) {
    const scan::LanguageSources saved = scan::AppLocalization::standardSources();
    scan::AppLanguagePreference preference = scan::AppLanguagePreference::English;
    scan::AppLocalization::setStandardSources(
        {[&] { return preference; }, [] { return std::vector<std::string>{"zh-Hans"}; }});

    CleanupExecutionReceipt receipt;
    receipt.skippedCount = 1;
    receipt.itemReceipts = {{"/x/gone", CleanupItemResult::Failed, "missing"},
                            {"/x/kept", CleanupItemResult::Skipped, "symbolic link"},
                            {"/x/done", CleanupItemResult::Succeeded, std::nullopt}};
    const std::vector<CleanupSkipGroup> groups = CleanupSkipClassifier::groups(receipt);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (CleanupSkipGroup{Kind::SymbolicLink, 1, {"kept"}}));
    EXPECT_EQ(groups[0].title(), "Symbolic link");
    const std::string inEnglish = CleanupSkipClassifier::tooltip(receipt).value();
    EXPECT_EQ(inEnglish.substr(0, inEnglish.find('\n')), "Skipped 1 item. Sorvi did not move it to Trash.");

    preference = scan::AppLanguagePreference::System;  // zh-Hans first
    EXPECT_EQ(groups[0].title(), "符号链接");
    EXPECT_EQ(groups[0].detail(), "Sorvi 会跳过符号链接，避免跟着链接删掉真正的文件。可在文件管理器中查看它指向哪里，再决定要不要删目标。");
    const std::string inChinese = CleanupSkipClassifier::tooltip(receipt).value();
    EXPECT_EQ(inChinese.substr(inChinese.rfind('\n') + 1), "例如：kept");
    scan::AppLocalization::setStandardSources(saved);
}

}  // namespace
}  // namespace sorvi::cleanup
