/*
 * Checks that a plugin's changes reach the services only when its metadata declares them. A table
 * pairs each operation with the change it needs and with the text a recording spy should log. The
 * main test runs every row through two contexts, one lacking just the needed change and one
 * declaring nothing else, and compares the error and the log. The remaining tests use the fake
 * context's own cleanup service, to look at an undeclared read, a full receipt and a refusal that
 * follows an accepted call.
 */
#include <gtest/gtest.h>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/tests/TestSupport.h"

namespace sorvi::pluginkit {
namespace {

using testing::metadataDeclaring;
using testing::settle;

// Services that record every call with its arguments and answer with one distinctive error,
// so a test sees both whether the call arrived and that the error came back unchanged.
const PluginError kSpyError = PluginError::failed("the service's own failure", "spy", 7);

// One object stands in for five services and logs them all into the same list, so a call that
// lands on the wrong service or happens twice shows up in one comparison.
struct SpyChanges final : PluginTrash, PluginDeletion, PluginFileChanges, PluginSystem, PluginPhotoLibrary {
    std::vector<std::string> calls;

    using PluginTrash::moveToTrash;
    // The using declaration above keeps the base's other moveToTrash overloads visible, which this
    // override would otherwise hide.
    PluginFuture<CleanupExecutionReceipt> moveToTrash(const TrashRequest& r) override {
        // Only the first path is logged, and at(0) throws on an empty list, so every request sent
        // to the spy needs at least one path.
        calls.push_back("moveToTrash " + r.paths.at(0));
        return readyFuture<CleanupExecutionReceipt>(kSpyError);
    }
    CleanupDestination preferredDestination() const override { return CleanupDestination::Trash; }
    PluginFuture<CleanupExecutionReceipt> remove(const TrashRequest& r, CleanupDestination d) override {
        calls.push_back("remove " + r.paths.at(0) + (d == CleanupDestination::Trash ? " trash" : " permanent"));
        return readyFuture<CleanupExecutionReceipt>(kSpyError);
    }
    PluginFuture<std::shared_ptr<FileChangeBatch>> beginBatch(FileChangeDestination d, FileChangeMode m,
                                                              FileCollisionPolicy c, FileAttributesToPreserve p) override {
        // std::get throws unless the destination is the beside-original kind, so the table uses no
        // other. Suffix "-copy", NewFile, Skip and raw value 5 give "beginBatch -copy new skip 5";
        // the collision words carry the spaces on both sides.
        calls.push_back("beginBatch " + std::get<FileChangeDestination::BesideOriginal>(d.value).suffix +
                        (m == FileChangeMode::NewFile ? " new" : " replace") +
                        (c == FileCollisionPolicy::Skip ? " skip " : " number ") + std::to_string(p.rawValue));
        return readyFuture<std::shared_ptr<FileChangeBatch>>(kSpyError);
    }
    PluginFuture<SystemOperationValue> perform(SystemOperationCall call) override {
        // The input is dereferenced unchecked, so each system row must pass a std::string as its
        // operation value.
        calls.push_back(call.operation + " " + *call.input.as<std::string>());
        return readyFuture<SystemOperationValue>(kSpyError);
    }
    PluginFuture<PhotoLibraryDeletionReceipt> moveToRecentlyDeleted(std::vector<std::string> ids,
                                                                    std::optional<std::int64_t> bytes) override {
        // An absent byte count is logged as -1, which keeps it apart from a real count such as the
        // 42 in the table.
        calls.push_back("photos " + ids.at(0) + " " + std::to_string(bytes.value_or(-1)));
        return readyFuture<PhotoLibraryDeletionReceipt>(kSpyError);
    }
};

// One row of the table: the operation, the single change that must be declared for it, and the
// exact line the spy logs when the call gets through.
struct CheckedOperation {
    std::string name;
    PluginChange required;
    std::function<PluginError(PluginContext&)> call;  // the error the plugin receives
    std::string expectedCall;
};

// Waits for the future and takes out its error. An unexpected success is recorded as a test
// failure and yields a default error, so the caller's comparisons still run instead of reading an
// error that is not there.
template <typename T>
PluginError errorOf(PluginFuture<T> future) {
    PluginResult<T> result = settle(std::move(future));
    EXPECT_FALSE(result.ok());
    return result.ok() ? PluginError{} : result.error();
}

// The rows' lambdas run after this function has returned, so they capture the request by copy.
// Deletion has two rows because the change it needs depends on the destination: the same remove
// call needs MovesToTrash for Trash and DeletesPermanently for Permanent.
std::vector<CheckedOperation> checkedOperations() {
    TrashRequest request;
    request.paths = {"/home/u/a"};
    return {
        {"trash", PluginChange::MovesToTrash, [request](PluginContext& c) { return errorOf(c.trash().moveToTrash(request)); },
         "moveToTrash /home/u/a"},
        {"delete to Trash", PluginChange::MovesToTrash,
         [request](PluginContext& c) { return errorOf(c.deletion().remove(request, CleanupDestination::Trash)); },
         "remove /home/u/a trash"},
        {"delete permanently", PluginChange::DeletesPermanently,
         [request](PluginContext& c) { return errorOf(c.deletion().remove(request, CleanupDestination::Permanent)); },
         "remove /home/u/a permanent"},
        {"new files", PluginChange::WritesNewFiles,
         [](PluginContext& c) {
             return errorOf(c.fileChanges().beginBatch(FileChangeDestination::besideOriginal("-copy"), FileChangeMode::NewFile,
                                                       FileCollisionPolicy::Skip, FileAttributesToPreserve{5}));
         },
         "beginBatch -copy new skip 5"},
        {"replace files", PluginChange::ReplacesFiles,
         [](PluginContext& c) {
             return errorOf(c.fileChanges().beginBatch(FileChangeDestination::besideOriginal("-x"), FileChangeMode::ReplaceOriginal,
                                                       FileCollisionPolicy::AutoNumber, FileAttributesToPreserve{1}));
         },
         "beginBatch -x replace number 1"},
        {"system configuration", PluginChange::ModifiesSystemConfiguration,
         [](PluginContext& c) {
             return errorOf(c.system().perform({"feature.disable", PluginChange::ModifiesSystemConfiguration,
                                                SystemOperationValue::of(std::string("agent /p.plist"))}));
         },
         "feature.disable agent /p.plist"},
        {"system configuration restored", PluginChange::ModifiesSystemConfiguration,
         [](PluginContext& c) {
             return errorOf(c.system().perform({"feature.restore", PluginChange::ModifiesSystemConfiguration,
                                                SystemOperationValue::of(std::string("agent /archive.plist"))}));
         },
         "feature.restore agent /archive.plist"},
        {"system commands", PluginChange::RunsSystemCommands,
         [](PluginContext& c) {
             return errorOf(c.system().perform(
                 {"feature.maintain", PluginChange::RunsSystemCommands, SystemOperationValue::of(std::string("2 b"))}));
         },
         "feature.maintain 2 b"},
        {"photos", PluginChange::MovesPhotosToRecentlyDeleted,
         [](PluginContext& c) { return errorOf(c.photoLibrary().moveToRecentlyDeleted({"p1"}, 42)); }, "photos p1 42"},
    };
}

// Builds a context whose changing services are all the spy, while its tasks come from the fake.
// Only the declared set differs between two contexts made for the same row.
PluginContext contextWith(const std::shared_ptr<SpyChanges>& spy, std::set<PluginChange> declared,
                          const FakePluginContext& rest) {
    PluginServices services;
    // An aliasing pointer: it points at the tasks object but shares ownership of the whole fake
    // context, so the tasks cannot outlive the context they belong to.
    services.tasks = std::shared_ptr<PluginTasks>(rest.context(), &rest.context()->tasks());
    services.trash = spy;
    services.deletion = spy;
    services.fileChanges = spy;
    services.system = spy;
    services.photoLibrary = spy;
    return PluginContext(metadataDeclaring(std::move(declared)), std::move(services));
}

TEST(DisclosureCheck, EveryCheckedOperationIsRefusedUndeclaredAndPassedThroughDeclared) {
    FakePluginContext rest(metadataDeclaring({}), ::testing::TempDir());
    for (const auto& op : checkedOperations()) {
        SCOPED_TRACE(op.name);
        // Declared everything except the one change this operation needs: refused, base untouched.
        std::set<PluginChange> allButOne(kAllPluginChanges.begin(), kAllPluginChanges.end());
        // Leaving every other change declared shows that the refusal hangs on this one alone; an
        // empty set would also pass if the check asked for the wrong change.
        allButOne.erase(op.required);
        auto refusedSpy = std::make_shared<SpyChanges>();
        PluginContext refused = contextWith(refusedSpy, allButOne, rest);
        const PluginError refusal = op.call(refused);
        EXPECT_EQ(refusal.kind, PluginError::Kind::UndeclaredChange);
        // Asserted rather than expected, because the next lines dereference it.
        ASSERT_TRUE(refusal.undeclared.has_value());
        EXPECT_EQ(refusal.undeclared->change, op.required);
        EXPECT_EQ(refusal.undeclared->plugin, PluginID("clean"));
        EXPECT_EQ(refusal.description(),
                  "Plugin clean did not declare " + std::string(rawValue(op.required)) + " in its disclosure.");
        EXPECT_TRUE(refusedSpy->calls.empty());

        // Only that one change declared: the call reaches the service with its arguments, and
        // the service's own error comes back unchanged.
        auto acceptedSpy = std::make_shared<SpyChanges>();
        PluginContext accepted = contextWith(acceptedSpy, {op.required}, rest);
        EXPECT_EQ(op.call(accepted), kSpyError);
        // Comparing the whole list also proves that the service was called exactly once.
        EXPECT_EQ(acceptedSpy->calls, std::vector<std::string>{op.expectedCall});
    }
}

// Asking for the preference changes nothing on disk, so it passes with an empty declared set, even
// when the answer is Permanent.
TEST(DisclosureCheck, PreferredDestinationNeedsNoDeclaration) {
    FakePluginContext fake(metadataDeclaring({}), ::testing::TempDir());
    fake.cleanup().setPreferred(CleanupDestination::Permanent);
    EXPECT_EQ(fake.context()->deletion().preferredDestination(), CleanupDestination::Permanent);
}

TEST(DisclosureCheck, AcceptedCallsReturnTheServicesReceiptUnchanged) {
    FakePluginContext fake(metadataDeclaring({PluginChange::MovesToTrash}), ::testing::TempDir());
    // One of the three paths below is set to fail, so the receipt must show 3 requested, 2
    // succeeded, 1 failed and 0 skipped.
    fake.cleanup().setFailures({{"/h/b", "locked"}});
    // This overload takes bare paths and an estimate; the request recorded further down shows the
    // scope and rationale it fills in.
    auto result = settle(fake.context()->trash().moveToTrash({"/h/a", "/h/b", "/h/c"}, AggregateReclaimable::exact(30)));
    ASSERT_TRUE(result.ok());
    const auto& receipt = result.value();
    EXPECT_EQ(receipt.requestedCount, 3);
    EXPECT_EQ(receipt.succeededCount, 2);
    EXPECT_EQ(receipt.failedCount, 1);
    EXPECT_EQ(receipt.skippedCount, 0);
    EXPECT_EQ(receipt.destination, CleanupDestination::Trash);
    ASSERT_EQ(receipt.itemReceipts.size(), 3u);
    // Index 1 is the second path passed in: item receipts keep the order of the request, and the
    // failure's reason travels with its own item.
    EXPECT_EQ(receipt.itemReceipts[1].path, "/h/b");
    EXPECT_EQ(receipt.itemReceipts[1].reason, "locked");
    ASSERT_EQ(fake.cleanup().trashRequests().size(), 1u);
    EXPECT_EQ(fake.cleanup().trashRequests()[0].scope, CleanupPlanScope::Analysis);
    EXPECT_EQ(fake.cleanup().trashRequests()[0].rationale, DeletionRationale::UserSelected);

    // Undeclared permanent deletion on the same context: refused, nothing recorded.
    TrashRequest permanent;
    permanent.paths = {"/h/d"};
    auto refused = settle(fake.context()->deletion().remove(permanent, CleanupDestination::Permanent));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().undeclared->change, PluginChange::DeletesPermanently);
    EXPECT_TRUE(fake.cleanup().deletions().empty());
    // The one request is the accepted move to Trash from above; the refused deletion added none.
    EXPECT_EQ(fake.cleanup().requests().size(), 1u);
}

}  // namespace
}  // namespace sorvi::pluginkit
