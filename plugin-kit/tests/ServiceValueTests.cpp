/*
 * Checks the smaller values and service fakes that plugins work with: progress throttling,
 * remembered folders, error conversion, file-change receipts, the setting codec and waiting on
 * futures. Answers that the fakes give as futures are settled before they are compared. The
 * waiting tests run on a thread of their own, because awaitResult, awaitAnswer and awaitOutcome
 * stop the process when called on the main thread. The death tests at the end check that stop and
 * its message.
 */
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <type_traits>

#include "plugin-kit/Background.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/ProgressThrottle.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/tests/TestSupport.h"
#include "platform/testing/TempDir.h"

namespace sorvi::pluginkit {
namespace {

using testing::settle;
using namespace std::chrono_literals;

TEST(ProgressThrottle, FirstAndFinalReportsAreNeverDropped) {
    // A clock whose readings sit at the very bottom of its range: a "distant past" sentinel
    // would overflow here, an empty optional cannot.
    const auto bottom = ProgressThrottle::Clock::time_point::min() + 1s;
    ProgressThrottle throttle(100ms);
    EXPECT_TRUE(throttle.admit(1, 10, bottom));
    // 10 ms after the first report is still inside the 100 ms interval, so this one is dropped.
    EXPECT_FALSE(throttle.admit(2, 10, bottom + 10ms));
    // 10 of 10 is the final report and passes after a mere 20 ms; if it were dropped, a progress
    // bar could stop short of its end.
    EXPECT_TRUE(throttle.admit(10, 10, bottom + 20ms));
    EXPECT_FALSE(throttle.admit(3, 10, bottom + 50ms));
    // At 120 ms, at least 100 ms have passed since both admitted reports. The count may be lower
    // than one already admitted: time decides here, not progress.
    EXPECT_TRUE(throttle.admit(4, 10, bottom + 120ms));

    ProgressThrottle atZero(100ms);
    // A first report at the clock's zero point must not look as if one had just been made.
    EXPECT_TRUE(atZero.admit(0, 5, ProgressThrottle::Clock::time_point{}));

    // A total of 0 gives no fraction instead of a division by zero, and 5 of 4 is held at 1.0.
    EXPECT_EQ(progressFraction(1, 0), std::nullopt);
    EXPECT_EQ(progressFraction(5, 4), 1.0);
    EXPECT_EQ(progressFraction(1, 4), 0.25);
}

TEST(RememberedLocation, JsonRoundTripAndRequiredMembers) {
    // 0xff cannot occur in UTF-8 and 0x00 would end a C string, so the bookmark has to be encoded
    // as bytes and not written as plain text.
    const RememberedLocation location{{0xff, 0x00, 'a'}, "/home/u/Pictures"};
    const auto back = RememberedLocation::fromJson(location.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, location);
    // Position 1 is right behind the opening brace.
    EXPECT_EQ(location.toJson().find("\"bookmark\""), 1u);  // written first
    // Either member alone is not enough: both must be present for the text to be accepted.
    EXPECT_FALSE(RememberedLocation::fromJson(R"({"bookmark":"AA=="})").ok());
    EXPECT_FALSE(RememberedLocation::fromJson(R"({"lastKnownPath":"/x"})").ok());
    EXPECT_NE((RememberedLocation{{1}, "/x"}), (RememberedLocation{{2}, "/x"}));
}

TEST(PhotoLibraryDeletionError, DescriptionsAndTheTripThroughAPluginError) {
    // An empty reason leaves nothing after the colon.
    EXPECT_EQ((PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::Failed, ""}).localizedDescription().en,
              "Photos couldn't remove these photos: ");
    // The operation and the system's reason are put into the reader's language, while the path is
    // kept as it is.
    EXPECT_EQ((PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::Failed, "unlinkat /tmp/p.jpg: Permission denied"})
                  .localizedDescription()
                  .zh,
              "「照片」没能删除这些照片：删除 /tmp/p.jpg：没有权限");
    EXPECT_EQ((PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::Declined, ""}).localizedDescription().zh,
              "你在「照片」里取消了删除。");
    for (const auto& error : {PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::Failed, "busy"},
                              PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::NotAuthorized, ""}}) {
        EXPECT_EQ(PhotoLibraryDeletionError::from(error.toPluginError()), error);
    }
    // An unrelated plugin error gives nothing, so a caller can tell it from a photo library error.
    EXPECT_EQ(PhotoLibraryDeletionError::from(PluginError::failed("other")), std::nullopt);
}

TEST(FileChangeValues, ReceiptCountsAndOptionSets) {
    const FileChangeReceipt empty;
    EXPECT_EQ(empty.succeededCount(), 0);
    EXPECT_EQ(empty.failedCount(), 0);
    EXPECT_EQ(empty.bytesWritten(), 0);
    // Success takes an output and no error. /a has that, /b has an output but also an error, and
    // /c has no output, so the counts are 1 and 2. Bytes are added up whether or not the change
    // succeeded: 5 + 7 = 12, and the absent size of /c adds nothing.
    const FileChangeReceipt mixed{{
        {"/a", "/a2", std::nullopt, 5, OriginalDisposition::Kept, std::nullopt},
        {"/b", "/b2", std::nullopt, 7, OriginalDisposition::Kept, "late failure"},  // output and error: not succeeded
        {"/c", std::nullopt, std::nullopt, std::nullopt, OriginalDisposition::Kept, std::nullopt},
    }};
    EXPECT_EQ(mixed.succeededCount(), 1);
    EXPECT_EQ(mixed.failedCount(), 2);
    EXPECT_EQ(mixed.bytesWritten(), 12);
    // Options are combined as bits: naming dates twice stays 1, where a sum would give 2, and 1, 2
    // and 4 together make 7.
    EXPECT_EQ(FileAttributesToPreserve::of({FileAttributesToPreserve::dates, FileAttributesToPreserve::dates}).rawValue, 1);
    EXPECT_EQ(FileAttributesToPreserve::of({1, 2, 4}).rawValue, 7);
    EXPECT_EQ(originalDispositionFromRaw("movedToTrash"), OriginalDisposition::MovedToTrash);
    EXPECT_EQ(originalDispositionFromRaw("Kept"), std::nullopt);
}

TEST(FakeServices, FilesHistorySystemRouterNotificationsAndPhotos) {
    FakeFiles files;
    files.chosenFiles = {"/a", "/b", "/c"};
    // With false the first of the three chosen files comes back, with true all three.
    EXPECT_EQ(settle(files.chooseFiles({}, false)), std::vector<std::string>{"/a"});
    EXPECT_EQ(settle(files.chooseFiles({}, true)).size(), 3u);
    // Remembering reads the file system as the host does (the cases are shared with the host's
    // in HostServicesTest): a folder that is not there is not remembered, a plain path is no bookmark.
    const sorvi::testing::TempDir home{"sorvi-fake-files"};
    home.writeFile("Pictures/a.jpg", "a");
    const auto pictures = files.remember(home / "Pictures");
    ASSERT_TRUE(pictures.has_value());
    EXPECT_EQ(files.resolve(*pictures), home / "Pictures");
    EXPECT_EQ(files.remember("/h/u/Pictures"), std::nullopt);
    const std::string plain = home / "Pictures";
    // The folder exists and is also given as the last known path, yet there is no falling back to
    // it: bytes that do not resolve give nothing.
    EXPECT_EQ(files.resolve(RememberedLocation{{plain.begin(), plain.end()}, plain}), std::nullopt);
    EXPECT_EQ(files.resolve(RememberedLocation{{0xff, 0xfe}, "/x"}), std::nullopt);

    FakeHistory history;
    // Events set by the test and entries recorded through the service are kept apart: clear
    // empties the events, and the recorded entry is still there afterwards.
    history.setEvents(std::vector<CleanupHistoryEvent>(2));
    (void)history.record({1, 2, 3});
    EXPECT_EQ(settle(history.entries()).size(), 2u);
    EXPECT_TRUE(settle(history.clear()).ok());
    EXPECT_TRUE(settle(history.entries()).empty());
    EXPECT_EQ(history.recorded(), (std::vector<PluginHistoryEntry>{{1, 2, 3}}));
    // After clearing, the export is the two bytes of an empty JSON array.
    EXPECT_EQ(settle(history.exportData()).value(), (std::vector<std::uint8_t>{'[', ']'}));

    // Unanswered operations are refused as unsupported; answered ones get the test's answer,
    // which a task body reads as the type the operation documents.
    FakeSystem system;
    const auto refused = settle(system.perform(
        {"feature.disable", PluginChange::ModifiesSystemConfiguration, SystemOperationValue::of(std::string("agent"))}));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().domain, kFeatureUnsupportedDomain);
    // The answer counts the names in the input as a std::size_t, so {"b", "x"} gives 2.
    system.answer("feature.count", [](const SystemOperationCall& call) -> PluginResult<SystemOperationValue> {
        return SystemOperationValue::of(call.input.as<std::set<std::string>>()->size());
    });
    const SystemOperationCall count{"feature.count", PluginChange::RunsSystemCommands,
                                    SystemOperationValue::of(std::set<std::string>{"b", "x"})};
    EXPECT_EQ(answerAs<std::size_t>(settle(system.perform(count))).value(), 2u);
    // The answer holds a std::size_t, and asking for int is an error of its own domain, not a
    // conversion.
    const auto mistyped = answerAs<int>(settle(system.perform(count)));
    ASSERT_FALSE(mistyped.ok());
    EXPECT_EQ(mistyped.error().domain, kSystemOperationDomain);
    // An error passes through answerAs with its domain intact, so a refusal stays distinct from an
    // answer of the wrong type.
    EXPECT_EQ(answerAs<int>(featureUnsupportedError()).error().domain, kFeatureUnsupportedDomain);
    std::vector<std::string> called;
    for (const auto& call : system.calls()) called.push_back(call.operation);
    // The refused call is in the list too: it shows what was asked, whatever the answer.
    EXPECT_EQ(called, (std::vector<std::string>{"feature.disable", "feature.count", "feature.count"}));

    FakeRouter router;
    router.open("elsewhere", std::string("r"));
    EXPECT_EQ(router.opened().at(0).second, "r");
    EXPECT_FALSE(router.metadata("elsewhere").has_value());

    FakePhotoLibrary photos;
    photos.error = PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::Declined, ""};
    EXPECT_FALSE(settle(photos.moveToRecentlyDeleted({"p"}, std::nullopt)).ok());
    // A refused removal must leave no trace in the record.
    EXPECT_TRUE(photos.deleted().empty());
    photos.error.reset();
    // Repeated identifiers are not merged: "p" given twice counts as 2 in the receipt and in the
    // record.
    const auto moved = settle(photos.moveToRecentlyDeleted({"p", "p"}, 10));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value(), (PhotoLibraryDeletionReceipt{2, 2}));
    EXPECT_EQ(photos.deleted().size(), 2u);
}

}  // namespace
}  // namespace sorvi::pluginkit

namespace sorvi::pluginkit {
namespace {

// A plain struct that the codec cannot turn into a setting; encoding it gives an empty optional.
struct OpaqueSettingValue {
    int x = 0;
};

TEST(SettingValueCodec, PlainScalarsJsonWrappedListsAndUnstorableTypes) {
    const auto flag = settingValueCodec<bool>();
    const auto stored = flag.encode(std::any(true));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, platform::SettingValue(true));
    // The text "true" is not parsed into a bool: a stored value of another type decodes to
    // nothing.
    EXPECT_FALSE(flag.decode(platform::SettingValue(std::string("true"))).has_value());

    const auto list = settingValueCodec<std::vector<std::string>>();
    // A list is stored as the bytes of a JSON object with the list under "value". The bare array
    // tried below is valid JSON but lacks that wrapper, so it is refused.
    const auto wrapped = list.encode(std::any(std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(wrapped.has_value());
    const auto* bytes = wrapped->get<platform::SettingValue::Bytes>();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), R"({"value":["a","b"]})");
    const auto back = list.decode(*wrapped);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::any_cast<std::vector<std::string>>(*back), (std::vector<std::string>{"a", "b"}));
    const std::string noWrapper = R"(["a"])";
    EXPECT_FALSE(list.decode(platform::SettingValue(platform::SettingValue::Bytes(noWrapper.begin(), noWrapper.end()))).has_value());

    EXPECT_FALSE(settingValueCodec<OpaqueSettingValue>().encode(std::any(OpaqueSettingValue{})).has_value());
}

// A service whose host goes away before it answers (the application quitting during a removal)
// leaves a finished future without a result: a task body waiting on it gets the cancellation
// error or a stopped scan, never a read of a missing value.
TEST(AwaitResult, AFutureThatEndsWithoutAnAnswerIsCancelledNotARead) {
    // Starts a promise, returns its future and destroys the promise on another thread. Qt cancels
    // and finishes a future whose promise goes away unfinished, so a wait on it ends. The
    // destruction may come before or after the wait begins, and both orders have to work. The
    // type_identity argument carries the result type, which lets the call deduce T.
    const auto abandoned = []<typename T>(std::type_identity<T>) {
        auto promise = std::make_unique<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        std::thread([promise = std::move(promise)]() mutable { promise.reset(); }).detach();
        return future;
    };
    // Waits belong to task bodies, off the main thread.
    std::thread([&] {
        const auto removal = awaitResult(abandoned(std::type_identity<PluginResult<int>>{}));
        // A failed ASSERT leaves this lambda and not the test function, so the join below still
        // happens.
        ASSERT_FALSE(removal.ok());
        EXPECT_EQ(removal.error().kind, PluginError::Kind::Cancelled);
        const auto answer = awaitAnswer<int>(abandoned(std::type_identity<PluginResult<SystemOperationValue>>{}));
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().kind, PluginError::Kind::Cancelled);
        const EngineScanOutcome scan = awaitOutcome(abandoned(std::type_identity<EngineScanOutcome>{}));
        EXPECT_TRUE(scan.cancelled);
        EXPECT_FALSE(scan.result.has_value());

        // Futures that do hold a result hand it through unchanged, be it a value or an error.
        EXPECT_EQ(awaitResult(readyFuture(PluginResult<int>(7))).value(), 7);
        EXPECT_EQ(awaitResult(readyFuture(PluginResult<int>(PluginError::failed("disk full")))).error().message,
                  "disk full");
    }).join();
}

// A wait on the main thread for work started there would never end (the work's future finishes
// through the main thread's event loop, which the wait holds): it stops the process at once and
// says what to do instead.
TEST(AwaitResultDeathTest, AWaitOnTheMainThreadStopsAtOnceWithTheReason) {
    // This style runs the dying statement in a newly started process rather than right after a
    // fork, which matters once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)awaitResult(runInBackground([] { return PluginResult<int>(7); })),
                 "awaitResult was called on the main thread.*\\.then\\(contextObject");
    EXPECT_DEATH((void)awaitAnswer<int>(runInBackground(
                     [] { return PluginResult<SystemOperationValue>(SystemOperationValue::of(7)); })),
                 "awaitAnswer was called on the main thread");
    EXPECT_DEATH((void)awaitOutcome(runInBackground([] { return EngineScanOutcome{}; })),
                 "awaitOutcome was called on the main thread");
    // Even a future that has finished: the mistake shows before the day it has not.
    EXPECT_DEATH((void)awaitResult(readyFuture(PluginResult<int>(7))), "awaitResult was called on the main thread");
}

}  // namespace
}  // namespace sorvi::pluginkit
