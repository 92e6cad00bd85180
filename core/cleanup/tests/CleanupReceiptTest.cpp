/*
 * Exercises the results a cleanup reports and the errors a cleanup plan raises, with values built
 * in memory and no file removed. Two receipt types are covered: one stores its counts as fields,
 * the other works them out from its item rows, and both must survive a trip through JSON
 * unchanged. Rows of a receipt then decide which paths leave a list and which stay. The last tests
 * fix the exact English and Chinese wording of errors, which depends on the language in force when
 * the text is asked for, so those tests set the language through a scoped object.
 */
#include <gtest/gtest.h>

#include "core/cleanup/CleanupPlanError.h"
#include "core/cleanup/CleanupPlanReceipt.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "core/scan-model/ScanItemJson.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/Json.h"

namespace sorvi::cleanup {
namespace {

using nlohmann::json;
using testsupport::ScopedLanguage;

// Two ways of reading a destination are kept apart. The resolver takes an optional string and
// never fails: whatever is not exactly "trash" becomes Permanent, including a missing value, other
// letter case or a leading space. The readers used for stored data refuse such values instead.
TEST(CleanupDestinationTest, ResolvesOnlyExactTrashToTrash) {
    EXPECT_EQ(resolveCleanupDestination(std::nullopt), CleanupDestination::Permanent);
    for (const char* text : {"permanent", "Trash", "TRASH", "", "bin", " trash"}) {
        EXPECT_EQ(resolveCleanupDestination(std::string(text)), CleanupDestination::Permanent) << text;
    }
    EXPECT_EQ(resolveCleanupDestination(std::string("trash")), CleanupDestination::Trash);
    // The strict readers must fail here and not fall back as the resolver does. "Trash" differs
    // from the stored "trash" by one capital, and the number 1 has the wrong JSON type.
    EXPECT_FALSE(scan::fromRawValue<CleanupDestination>("Trash").has_value());
    EXPECT_FALSE(cleanupDestinationFromJson(json("Trash")).ok());
    EXPECT_FALSE(cleanupDestinationFromJson(json(1)).ok());
    EXPECT_EQ(deletionMethod(CleanupDestination::Trash), scan::DeletionMethod::MoveToTrash);
    EXPECT_EQ(deletionMethod(CleanupDestination::Permanent), scan::DeletionMethod::Permanent);
}

TEST(CleanupExecutionReceiptTest, RecoverableOnlyFromTrashWithSuccesses) {
    CleanupExecutionReceipt receipt;
    receipt.destination = CleanupDestination::Trash;
    // Destination alone is not enough: a fresh receipt has no successes, so nothing reached the
    // Trash that could be brought back.
    EXPECT_FALSE(receipt.canRecoverFromTrash());
    receipt.succeededCount = 1;
    // No item rows exist at this point, so the stored count by itself is enough to answer yes.
    EXPECT_TRUE(receipt.canRecoverFromTrash());
    receipt.destination = CleanupDestination::Permanent;
    EXPECT_FALSE(receipt.canRecoverFromTrash());

    // A run that counts the entries of its rows: two entries of an emptied Trash row went for
    // good, nothing can be restored; a row moved to the Trash beside it can be.
    receipt.destination = CleanupDestination::Trash;
    // The count is 2 while there is only one row, because entries are counted and not rows.
    // Subtracting emptied rows from the count would give 2 - 1 = 1 and wrongly promise a restore,
    // so the answer has to come from the rows and their reasons.
    receipt.succeededCount = 2;
    receipt.itemReceipts = {{"/home/.local/share/Trash", CleanupItemResult::Succeeded, std::string(kTrashEmptiedReason)}};
    EXPECT_FALSE(receipt.canRecoverFromTrash());
    // The count stays at 2 on purpose; the added row, which succeeded without the emptied reason,
    // is what turns the answer.
    receipt.itemReceipts.push_back({"/home/.cache", CleanupItemResult::Succeeded, std::nullopt});
    EXPECT_TRUE(receipt.canRecoverFromTrash());
}

TEST(CleanupExecutionReceiptTest, AddingSkippedPrependsAndReplacesTheRequestedCount) {
    // The leading numbers are requested, succeeded, skipped and failed, in that order. They agree
    // with the rows: two succeeded, none skipped, one failed, three requested.
    CleanupExecutionReceipt receipt{3, 2, 0, 1, scan::AggregateReclaimable::exact(30),
                                    {{"/a", CleanupItemResult::Succeeded, std::nullopt},
                                     {"/b", CleanupItemResult::Succeeded, std::nullopt},
                                     {"/c", CleanupItemResult::Failed, std::string("busy")}},
                                    CleanupDestination::Trash};
    // An empty list still replaces the requested count, here 3 by 7, and leaves rows and the other
    // counts as they were.
    const auto same = receipt.addingSkipped({}, 7);
    EXPECT_EQ(same.requestedCount, 7);
    EXPECT_EQ(same.itemReceipts, receipt.itemReceipts);
    EXPECT_EQ(same.skippedCount, 0);

    // The requested count is taken from the argument and not added up. The skipped count grows by
    // the number of rows given, 0 + 2 = 2, while succeeded and failed keep their values.
    const auto added = receipt.addingSkipped({{"/x", CleanupItemResult::Skipped, std::string("protected by whitelist")},
                                              {"/y", CleanupItemResult::Skipped, std::nullopt}},
                                             5);
    EXPECT_EQ(added.requestedCount, 5);
    EXPECT_EQ(added.skippedCount, 2);
    EXPECT_EQ(added.succeededCount, 2);
    EXPECT_EQ(added.failedCount, 1);
    // This stops the test when the size is wrong, since the indexing below would otherwise read
    // past the end. The new rows come first in the order given, so the old first row "/a" moves
    // from index 0 to index 2.
    ASSERT_EQ(added.itemReceipts.size(), 5U);
    EXPECT_EQ(added.itemReceipts[0].path, "/x");
    EXPECT_EQ(added.itemReceipts[1].path, "/y");
    EXPECT_EQ(added.itemReceipts[2].path, "/a");
    EXPECT_EQ(receipt.itemReceipts.size(), 3U);  // the original is unchanged
}

// Two removals told as one (Flatpak's uninstall beside the guarded road, an application's links
// beside its files): every count summed and the second's items after the first's.
TEST(CleanupExecutionReceiptTest, JoiningSumsEveryCountAndAppendsTheItems) {
    CleanupExecutionReceipt receipt{2, 1, 1, 0, scan::AggregateReclaimable::exact(30),
                                    {{"/a", CleanupItemResult::Succeeded, std::nullopt},
                                     {"/b", CleanupItemResult::Skipped, std::string("missing")}},
                                    CleanupDestination::Trash};
    // Each count differs from its sum, so a count that was copied or left alone shows up:
    // requested 2 + 3 = 5, succeeded 1 + 1 = 2, skipped 1 + 1 = 2, failed 0 + 1 = 1. The estimate
    // and destination differ from the first receipt's as well, to show which side is kept.
    const CleanupExecutionReceipt more{3, 1, 1, 1, scan::AggregateReclaimable::exact(99),
                                       {{"/c", CleanupItemResult::Failed, std::string("busy")},
                                        {"/d", CleanupItemResult::Succeeded, std::nullopt},
                                        {"/e", CleanupItemResult::Skipped, std::nullopt}},
                                       CleanupDestination::Permanent};
    // Joining changes the receipt in place, unlike addingSkipped, which returns a new one.
    receipt.join(more);
    EXPECT_EQ(receipt.requestedCount, 5);
    EXPECT_EQ(receipt.succeededCount, 2);
    EXPECT_EQ(receipt.skippedCount, 2);
    EXPECT_EQ(receipt.failedCount, 1);
    ASSERT_EQ(receipt.itemReceipts.size(), 5U);
    EXPECT_EQ(receipt.itemReceipts[1].path, "/b");
    // The first receipt had two rows, so index 2 is where the second one's rows begin.
    EXPECT_EQ(receipt.itemReceipts[2], more.itemReceipts[0]);
    // What the first removal estimated and where it went stay its own.
    EXPECT_EQ(receipt.estimatedBytesBefore, scan::AggregateReclaimable::exact(30));
    EXPECT_EQ(receipt.destination, CleanupDestination::Trash);
}

TEST(CleanupExecutionReceiptTest, JsonLeavesOutAbsentReasonsAndReadsNullAsAbsent) {
    CleanupExecutionReceipt receipt{1, 0, 1, 0, scan::AggregateReclaimable::upperBound(5),
                                    {{"/a/b", CleanupItemResult::Skipped, std::nullopt}}, CleanupDestination::Trash};
    // The single row has no reason, which must be left out of the JSON and not written as null.
    // Reading the result back must still give an equal receipt.
    const json written = toJson(receipt);
    EXPECT_FALSE(written["itemReceipts"][0].contains("reason"));
    EXPECT_EQ(written["destination"], "trash");
    auto back = cleanupExecutionReceiptFromJson(written);
    ASSERT_TRUE(back.ok()) << back.error().describe();
    EXPECT_EQ(back.value(), receipt);

    // A receipt without rows has to write an empty array, not null and not nothing, because the
    // reader refuses a receipt that lacks this member.
    EXPECT_TRUE(toJson(CleanupExecutionReceipt{}).at("itemReceipts").is_array());

    // An explicit null reason reads the same as a missing one, and the unknown member "x" is
    // ignored instead of making the read fail.
    auto withNull = cleanupItemReceiptFromJson(json{{"path", "/p"}, {"result", "failed"}, {"reason", nullptr}, {"x", 1}});
    ASSERT_TRUE(withNull.ok());
    EXPECT_FALSE(withNull->reason.has_value());

    // Each pass starts from a fresh copy of the written JSON, so exactly one member is missing at
    // a time and the failure can be put down to it. No member falls back to a default.
    for (const char* missing : {"requestedCount", "succeededCount", "skippedCount", "failedCount",
                                "estimatedBytesBefore", "itemReceipts", "destination"}) {
        json broken = written;
        broken.erase(missing);
        EXPECT_FALSE(cleanupExecutionReceiptFromJson(broken).ok()) << missing;
    }
    // The missing reason is allowed, so the refusal here comes from "done", which is not a known
    // result.
    EXPECT_FALSE(cleanupItemReceiptFromJson(json{{"path", "/p"}, {"result", "done"}}).ok());
}

// What went of an item removed in part is written only for such an item, read back whole, and
// never read as a negative count or from a form that is not an object of two counts.
TEST(CleanupExecutionReceiptTest, JsonCarriesWhatWentOfAnItemRemovedInPart) {
    // The three initializers leave removedPart empty; it is set separately below, with the count
    // first and the bytes second.
    CleanupItemReceipt inPart{"/c", CleanupItemResult::Succeeded, std::nullopt};
    inPart.removedPart = CleanupRemovedPart{299, 1'228'800};
    // One requested item yields two rows here: the folder that went in part and the entry inside
    // it that failed. Succeeded plus failed is therefore 2 while requested is 1, so code must not
    // rely on the outcome counts adding up to the requested count.
    const CleanupExecutionReceipt receipt{1, 1, 0, 1, scan::AggregateReclaimable::unavailable(),
                                          {inPart, {"/c/busy", CleanupItemResult::Failed, std::string("changed")}},
                                          CleanupDestination::Trash};
    const json written = toJson(receipt);
    EXPECT_EQ(written["itemReceipts"][0]["removedPart"], (json{{"bytes", 1'228'800}, {"count", 299}}));
    EXPECT_FALSE(written["itemReceipts"][1].contains("removedPart"));
    auto back = cleanupExecutionReceiptFromJson(written);
    ASSERT_TRUE(back.ok()) << back.error().describe();
    EXPECT_EQ(back.value(), receipt);

    // A malformed removedPart makes the whole item fail to read; it is not dropped quietly, which
    // would turn an item removed in part into one removed entirely. The forms tried are a negative
    // count, a missing bytes member, bytes given as text, and a bare number.
    for (const json& bad : {json{{"count", -1}, {"bytes", 5}}, json{{"count", 1}}, json{{"count", 1}, {"bytes", "5"}},
                            json(12)}) {
        EXPECT_FALSE(cleanupItemReceiptFromJson(json{{"path", "/p"}, {"result", "succeeded"}, {"removedPart", bad}}).ok())
            << bad.dump();
    }
}

// Builds a plan receipt with one row per given result, in order, with ids item0, item1 and so on.
// The times, estimates and volume delta are fixed and do not follow from the results, so they
// should not be read as matching them. The finish time has a fractional part, so the round trip
// below also covers a value that is not whole.
CleanupPlanExecutionReceipt planReceipt(std::vector<CleanupItemResult> results) {
    CleanupPlanExecutionReceipt receipt;
    receipt.planID = CleanupPlanID("plan");
    receipt.startedAt = PlanTime{1'700'000'000'123.0};
    receipt.finishedAt = PlanTime{1'700'000'000'456.5};
    receipt.requestedEstimate = scan::AggregateReclaimable::exact(40);
    receipt.successfulEstimate = scan::AggregateReclaimable::exact(20);
    int n = 0;
    for (auto result : results) {
        // Rows that did not succeed get a reason and succeeded ones get none. The explicit
        // optional type is needed because nullopt and a plain string literal have no common type
        // for the conditional expression.
        receipt.itemReceipts.push_back({scan::ScanItemID("item" + std::to_string(n++)), result,
                                        result == CleanupItemResult::Succeeded ? std::nullopt
                                                                               : std::optional<std::string>("why")});
    }
    receipt.volumeDeltas = {{"vol", 100, 140}};
    return receipt;
}

// Decides which rows disappear from a list after a cleanup. Success removes a row whatever its
// reason, a skip removes it only when the stored reason says the item was already missing, and a
// failure keeps it.
TEST(ReceiptRowsTest, RowsOfItemsThatWentOrWereAlreadyGoneLeaveAndAllOthersStay) {
    using scan::ReceiptReason;
    using scan::ReceiptReasons;
    struct Case {
        CleanupItemResult result;
        std::optional<std::string> reason;
        bool gone;
    };
    // Reasons are built through ReceiptReasons::stored, so the table follows the stored form. The
    // hand-written "Missing" shows that the comparison is exact: a text that merely resembles the
    // stored reason leaves the row in place.
    const std::vector<Case> cases = {
        {CleanupItemResult::Succeeded, std::nullopt, true},
        {CleanupItemResult::Succeeded, ReceiptReasons::stored(ReceiptReason::RemovedWithFolder), true},
        {CleanupItemResult::Succeeded, ReceiptReasons::stored(ReceiptReason::TrashEmptied), true},
        {CleanupItemResult::Skipped, ReceiptReasons::stored(ReceiptReason::Missing), true},
        {CleanupItemResult::Skipped, ReceiptReasons::stored(ReceiptReason::ChangedSinceScan), false},
        {CleanupItemResult::Skipped, ReceiptReasons::stored(ReceiptReason::ProtectedByWhitelist), false},
        {CleanupItemResult::Skipped, ReceiptReasons::stored(ReceiptReason::LastVerifiedCopy), false},
        {CleanupItemResult::Skipped, std::nullopt, false},
        {CleanupItemResult::Skipped, std::string("Missing"), false},  // not a stored reason
        {CleanupItemResult::Failed, ReceiptReasons::stored(ReceiptReason::RemovalFailed), false},
        // A failure never leaves, whatever words it carries.
        {CleanupItemResult::Failed, ReceiptReasons::stored(ReceiptReason::Missing), false},
    };
    CleanupExecutionReceipt receipt;
    // The two sets differ by one row. Cases 0 to 3 are gone, but only 0 to 2 succeeded, since case
    // 3 was skipped as already missing. Paths carry the case index, so no two cases fall together
    // in a set.
    std::set<std::string> gone;
    std::set<std::string> succeeded;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CleanupItemReceipt item{"/p/" + std::to_string(i), cases[i].result, cases[i].reason};
        EXPECT_EQ(ReceiptRows::isGone(item), cases[i].gone) << i;
        receipt.itemReceipts.push_back(item);
        if (cases[i].gone) gone.insert(item.path);
        if (cases[i].result == CleanupItemResult::Succeeded) succeeded.insert(item.path);
    }
    EXPECT_EQ(ReceiptRows::gonePaths(receipt), gone);
    EXPECT_EQ(ReceiptRows::succeededPaths(receipt), succeeded);

    // A row removed in part keeps its row: what stayed of it is still there.
    CleanupItemReceipt inPart{"/p/part", CleanupItemResult::Succeeded, std::nullopt};
    // Result and reason are the same as in case 0, which is gone, so removedPart alone changes the
    // answer.
    inPart.removedPart = CleanupRemovedPart{2, 10};
    EXPECT_FALSE(ReceiptRows::isGone(inPart));
}

TEST(CleanupPlanExecutionReceiptTest, CountsPartialityAndReplay) {
    using R = CleanupItemResult;
    const auto mixed = planReceipt({R::Succeeded, R::Succeeded, R::Skipped, R::Failed});
    // The helper sets no counts; these are worked out from the item rows, so they cannot drift
    // from them as stored numbers could.
    EXPECT_EQ(mixed.succeededCount(), 2);
    EXPECT_EQ(mixed.skippedCount(), 1);
    EXPECT_EQ(mixed.failedCount(), 1);
    // A mix of outcomes is partial. Full success is not, and neither is a receipt without rows.
    EXPECT_TRUE(mixed.isPartial());
    EXPECT_FALSE(planReceipt({R::Succeeded}).isPartial());
    EXPECT_FALSE(planReceipt({}).isPartial());

    // Replaying returns a marked copy and leaves the receipt itself alone. The mark takes part in
    // equality, so the two differ; clearing it by hand gives back an equal receipt, which shows
    // that nothing else was touched. Replaying twice changes nothing more.
    const auto replay = mixed.replayed();
    EXPECT_TRUE(replay.isReplay);
    EXPECT_NE(replay, mixed);
    auto back = replay;
    back.isReplay = false;
    EXPECT_EQ(back, mixed);
    EXPECT_EQ(replay.replayed(), replay);
}

TEST(CleanupPlanExecutionReceiptTest, JsonRoundTripsAndRequiresAllNineMembers) {
    const auto receipt = planReceipt({CleanupItemResult::Succeeded, CleanupItemResult::Failed});
    const json written = toJson(receipt);
    // False is written out and not left implied, because the reader requires this member like the
    // others.
    EXPECT_EQ(written.at("isReplay"), false);
    EXPECT_EQ(written.at("startedAt").get<double>(), 1'700'000'000'123.0);
    EXPECT_FALSE(written["itemReceipts"][0].contains("reason"));
    // The value goes through canonical text and the strict parser, not straight back to the
    // reader, so the round trip also covers how the times and numbers are printed and parsed.
    auto text = platform::json::writeCanonical(written);
    ASSERT_TRUE(text.ok());
    auto parsed = platform::json::parseStrict(text.value());
    ASSERT_TRUE(parsed.ok());
    auto back = cleanupPlanExecutionReceiptFromJson(parsed.value());
    ASSERT_TRUE(back.ok()) << back.error().describe();
    EXPECT_EQ(back.value(), receipt);
    // Each pass removes one member from a fresh copy, and the read must fail every time, even for
    // isReplay, where a default might seem harmless.
    for (const char* key : {"planID", "startedAt", "finishedAt", "destination", "requestedEstimate",
                            "successfulEstimate", "itemReceipts", "volumeDeltas", "isReplay"}) {
        json broken = written;
        broken.erase(key);
        EXPECT_FALSE(cleanupPlanExecutionReceiptFromJson(broken).ok()) << key;
    }
}

// Pins the exact wording for both languages, so changing a message means changing this table too.
TEST(CleanupPlanErrorTest, MessagesInBothLanguages) {
    using E = CleanupPlanError;
    struct Case {
        E error;
        const char* en;
        const char* zh;
    };
    // The errors treat their payload differently. onProtectionList puts the path into its text,
    // while rejected and storage give back their payload word for word in both languages. The
    // other errors built with a path here leave it out of the message.
    const Case cases[] = {
        {E::outsideAllowedScope("/x"), "A cleanup item is outside the approved scope.", "有项目不在允许清理的范围内。"},
        {E::symbolicLink("/x"), "Symbolic links cannot be cleanup plan targets or roots.", "符号链接不能作为清理目标或范围。"},
        {E::protectedPath("/x"), "A protected system or personal-data location cannot be included in a cleanup plan.",
         "受保护的系统或个人数据位置不能被清理。"},
        {E::onProtectionList("/p"),
         "/p is on the user's cleanup protection list, or contains something that is. Leave it out, or ask the user to "
         "change the list in Sorvi's Settings.",
         "/p 在用户的清理保护名单里，或者里面有名单保护的内容。请去掉它，或者请用户在 Sorvi 的设置里修改保护名单。"},
        {E::missingIdentity("/x"), "A cleanup item no longer exists or has no stable identity.",
         "项目已经不在，或无法确认它的身份。"},
        {E::identityConflict("/x"), "A cleanup item changed after the plan was prepared. Prepare a new plan.",
         "项目在准备清理后发生了变化，请重新扫描。"},
        {E::unreadable("/x"), "A cleanup item could not be read.", "无法读取项目。"},
        {E::rejected("stopped"), "stopped", "stopped"},
        {E::storage("Cleanup plan was not found."), "Cleanup plan was not found.", "Cleanup plan was not found."},
        {E::empty(), "Cleanup plan has no items.", "清理计划里没有项目。"},
        {E::unsupportedSchema(), "Cleanup plan schema is unsupported.", "清理计划版本不受支持。"},
        {E::invalidDestination(), "The cleanup destination does not match the reviewed item policy.",
         "清理方式与复核时的项目策略不一致。"},
        {E::protectionListUnreadable(),
         "Sorvi can't read the user's cleanup protection list file, so it doesn't know what is protected and won't "
         "prepare a cleanup plan. Ask the user to fix it under Protection List in Sorvi's Settings.",
         "Sorvi 读不出用户的清理保护名单文件，不知道哪些位置受保护，所以不会准备清理计划。请用户在 Sorvi "
         "的设置里打开「保护名单」修复它。"},
        {E::expired(), "The cleanup plan expired. Prepare a new plan.", "清理计划已过期，请重新扫描。"},
        {E::tampered(), "The cleanup plan digest does not match its contents.", "清理计划内容与校验值不符。"},
        {E::alreadyApplying(), "The cleanup plan is already being applied.", "这个清理计划正在执行。"},
        {E::approvalRequired(), "A UI-issued approval token is required.", "需要在 Sorvi 界面中确认后才能清理。"},
        {E::invalidApproval(), "The cleanup approval token is invalid, expired, or already used.",
         "清理确认无效、已过期或已被使用。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.message(scan::AppResolvedLanguage::English), c.en);
        EXPECT_EQ(c.error.message(scan::AppResolvedLanguage::Chinese), c.zh);
    }
    // The English text is the path followed by " is on ...", with no substitute for an empty path,
    // so the message then starts with the space.
    EXPECT_EQ(E::onProtectionList("").message(scan::AppResolvedLanguage::English).front(), ' ');
}

TEST(CleanupPlanErrorTest, DescriptionFollowsThePreferenceAtTheTimeItIsAsked) {
    // One error object is made before any language is set and reused in each block below. The same
    // object gives different texts, so the wording cannot be fixed when the error is built.
    const auto error = CleanupPlanError::expired();
    {
        ScopedLanguage chinese(scan::AppLanguagePreference::Chinese);
        EXPECT_EQ(error.errorDescription(), "清理计划已过期，请重新扫描。");
    }
    {
        // An explicit preference wins over the system's list, which asks for Chinese here.
        ScopedLanguage english(scan::AppLanguagePreference::English, {"zh-Hans"});
        EXPECT_EQ(error.errorDescription(), "The cleanup plan expired. Prepare a new plan.");
    }
    {
        // With the System preference the list decides, and its first entry wins over the "en"
        // behind it. The odd letter case and the extra subtags do not prevent the match, and a
        // Traditional tag gets the same Chinese text as any other.
        ScopedLanguage system(scan::AppLanguagePreference::System, {"ZH-Hant-TW", "en"});
        EXPECT_EQ(error.errorDescription(), "清理计划已过期，请重新扫描。");
    }
    {
        // With no system language to go by, English is used.
        ScopedLanguage none(scan::AppLanguagePreference::System, {});
        EXPECT_EQ(error.errorDescription(), "The cleanup plan expired. Prepare a new plan.");
    }
}

// An item that changed after its plan was made, or a cleanup that expired, is told on a page with
// the page's advice, scan again, in both languages, whatever language was in force when the
// receipt was written; the plan's own message (which speaks of plans) stays the engine's. Records
// written with the plan's message, in either language, read as the advice too.
TEST(CleanupPlanErrorTest, AReceiptGivesThePagesAdviceToScanAgainInBothLanguages) {
    using scan::AppResolvedLanguage;
    using scan::SystemMessageText;
    struct Case {
        std::string stored;
        std::string en;
        std::string zh;
    };
    const std::string changedEn = "The item changed after the cleanup was prepared. Scan again.";
    // This equals the plan's own Chinese message, so such a record reads unchanged in Chinese and
    // only its English differs. The expired advice differs from the plan's message in both
    // languages: the Chinese text drops the word for plan.
    const std::string changedZh = "项目在准备清理后发生了变化，请重新扫描。";
    const std::string expiredEn = "The cleanup expired before it ran. Scan again.";
    const std::string expiredZh = "清理已过期，请重新扫描。";
    for (const auto language : {scan::AppLanguagePreference::English, scan::AppLanguagePreference::Chinese}) {
        ScopedLanguage inForce(language);
        // The table is rebuilt for each language because receiptReason() is called while that
        // language is in force. The expected texts stay the same in both passes, which shows that
        // the language at writing time does not affect what is read later.
        const std::vector<Case> cases = {
            {CleanupPlanError::identityConflict("/x").receiptReason(), changedEn, changedZh},
            {CleanupPlanError::expired().receiptReason(), expiredEn, expiredZh},
            // An item that could not be read reads as every road stores it.
            {CleanupPlanError::unreadable("/x").receiptReason(), "could not be read: Permission denied", "无法读取：没有权限"},
            {"A cleanup item changed after the plan was prepared. Prepare a new plan.", changedEn, changedZh},
            {"项目在准备清理后发生了变化，请重新扫描。", changedEn, changedZh},
            {"The cleanup plan expired. Prepare a new plan.", expiredEn, expiredZh},
            {"清理计划已过期，请重新扫描。", expiredEn, expiredZh},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(SystemMessageText::in(c.stored, AppResolvedLanguage::English), c.en) << c.stored;
            EXPECT_EQ(SystemMessageText::in(c.stored, AppResolvedLanguage::Chinese), c.zh) << c.stored;
            // Guards the wording itself: the English advice shown on a page must not mention
            // plans.
            EXPECT_EQ(c.en.find("plan"), std::string::npos) << c.en;
        }
        // Any other error's reason is its message in the language in force.
        EXPECT_EQ(CleanupPlanError::missingIdentity("/x").receiptReason(), CleanupPlanError::missingIdentity("/x").errorDescription());
    }
    // The engine's message is the plan's own.
    EXPECT_EQ(CleanupPlanError::identityConflict("/x").message(AppResolvedLanguage::English),
              "A cleanup item changed after the plan was prepared. Prepare a new plan.");
}

// The errors that name one item are those whose payload is the item's path, and only with a path.
TEST(CleanupPlanErrorTest, OnlyAnErrorCarryingAnItemsPathIsAboutOneItem) {
    using E = CleanupPlanError;
    for (const E& error : {E::outsideAllowedScope("/x"), E::symbolicLink("/x"), E::protectedPath("/x"),
                           E::onProtectionList("/x"), E::missingIdentity("/x"), E::identityConflict("/x")}) {
        EXPECT_TRUE(error.isAboutOneItem()) << error.message(scan::AppResolvedLanguage::English);
        EXPECT_TRUE(error.hasPayload());
    }
    // The payload has the same text as a path above, yet these are not about one item: the kind of
    // error decides, not what its payload looks like.
    for (const E& error : {E::rejected("/x"), E::storage("/x"), E::encoding("/x")}) {
        EXPECT_FALSE(error.isAboutOneItem()) << error.payload();
        EXPECT_TRUE(error.hasPayload());
    }
    // The right kind is not enough either; with an empty path there is no item to name.
    for (const E& error : {E::outsideAllowedScope(""), E::identityConflict("")}) EXPECT_FALSE(error.isAboutOneItem());
    // These errors are created without an argument, so they have neither a payload nor an item.
    for (const E& error : {E::empty(), E::unsupportedSchema(), E::invalidDestination(), E::protectionListUnreadable(),
                           E::expired(), E::tampered(), E::alreadyApplying(), E::approvalRequired(), E::invalidApproval()}) {
        EXPECT_FALSE(error.isAboutOneItem());
        EXPECT_FALSE(error.hasPayload());
    }
}

TEST(CleanupPlanErrorTest, EqualityComparesCaseAndPayload) {
    // The first pair has the same kind and differs in payload alone; the last pair has no payload
    // and differs in kind alone. Together they show that equality needs both parts.
    EXPECT_NE(CleanupPlanError::outsideAllowedScope("/a"), CleanupPlanError::outsideAllowedScope("/b"));
    EXPECT_EQ(CleanupPlanError::expired(), CleanupPlanError::expired());
    EXPECT_NE(CleanupPlanError::expired(), CleanupPlanError::tampered());
}

}  // namespace
}  // namespace sorvi::cleanup
