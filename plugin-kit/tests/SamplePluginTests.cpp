/*
 * Runs a small plugin against the in-memory context and then checks the fakes behind it. The
 * plugin reads a threshold from its settings, hands a body to the task service, receives items
 * through a callback and moves files to the Trash through its context. The tests settle the future
 * first and then read the fakes' records to see what arrived. The storage and file-change tests
 * cover how long a plugin's folder lives and how output names, failures and receipts come about.
 */
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/testing/TempDir.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/tests/TestSupport.h"

namespace sorvi::pluginkit {
namespace {

using testing::settle;

// A small plugin as a feature would write it: a page model with a setting bound two ways, a
// scan task that reports and a removal through its context.
class SampleModel : public QObject {
public:
    using QObject::QObject;
    // Null until the plugin's constructor fills it in; the model owns the binding from then on.
    std::unique_ptr<SettingBinding> threshold;
};

class SamplePlugin final : public PluginInstance {
public:
    // Static, so that the metadata and the tests can name the key without a plugin instance. It
    // reads as 100 until something is written.
    static inline const PluginSettingKey<std::int64_t> kThreshold{"threshold", 100, {"minimumSize"}};

    static PluginMetadata metadata() {
        PluginMetadata m;
        m.id = "sample";
        m.name = {"示例", "Sample"};
        m.hasPage = true;
        m.shortcut = PluginShortcut("s");
        // Listing the key here keeps its use out of the settings' record of undeclared keys.
        m.settingsSchema = {std::make_shared<PluginSettingKey<std::int64_t>>(kThreshold)};
        // The one change that clean makes. With this set emptied, the removal is refused and the
        // task fails.
        m.disclosure.changes = {PluginChange::MovesToTrash};
        return m;
    }

    explicit SamplePlugin(std::shared_ptr<PluginContext> context) : m_context(std::move(context)) {
        // The parameter has been moved from by now, so the settings have to come from m_context.
        m_model.threshold = binding(m_context->settingsObject(), kThreshold);
    }

    // The model is a borrowed pointer into the plugin, so whoever uses the page must not outlive
    // the plugin.
    PluginPage makeView() override { return {QUrl(QStringLiteral("qrc:/sample/Page.qml")), &m_model}; }

    // Finds "large files" above the threshold, then moves them to the Trash inside the task.
    QFuture<TaskOutcome<std::int64_t>> clean(std::vector<std::pair<std::string, std::int64_t>> files) {
        // Read once before the task starts: a setting changed halfway through does not split the
        // scan between two thresholds.
        const std::int64_t threshold = m_context->settings().get(kThreshold);
        auto context = m_context;
        // The body holds its own share of the context, but the item callback writes to a member,
        // so the plugin has to outlive the task.
        return m_context->tasks().run<std::int64_t, std::string>(
            TaskSpec{{"清理", "Cleaning"}, LocalizedText{"准备", "Preparing"}, true},
            [this](const std::string& path) { found.push_back(path); },
            [files, threshold, context](TaskHandle<std::string>& handle) -> PluginResult<std::int64_t> {
                std::vector<std::string> large;
                for (std::size_t i = 0; i < files.size(); ++i) {
                    // Checked before each file, so a cancellation seen during the scan returns
                    // before anything is sent to the Trash.
                    if (auto s = handle.checkCancellation(); !s.ok()) return s.error();
                    // Strictly greater: a file exactly at the threshold stays.
                    if (files[i].second > threshold) {
                        large.push_back(files[i].first);
                        handle.emit(files[i].first);
                    }
                    // Counts files looked at rather than files picked, so the last report always
                    // reaches the total.
                    handle.progress(static_cast<std::int64_t>(i + 1), static_cast<std::int64_t>(files.size()));
                }
                handle.detail({"移到回收站", "Moving to the Trash"});
                // Bodies run off the main thread and may wait for a service.
                auto result = context->trash().moveToTrash(large, AggregateReclaimable::unavailable()).result();
                // Passed on unchanged, which lets the task tell an undeclared change from other
                // failures.
                if (!result.ok()) return result.error();
                return result.value().succeededCount;
            });
    }

    std::vector<std::string> found;

private:
    std::shared_ptr<PluginContext> m_context;
    SampleModel m_model;
};

TEST(SamplePlugin, RunsEntirelyOnTheInMemoryContext) {
    FakePluginContext fake(SamplePlugin::metadata(), ::testing::TempDir());
    SamplePlugin plugin(fake.context());

    // The page's control writes the setting through its binding.
    auto* model = static_cast<SampleModel*>(plugin.makeView().model);
    // The spy counts from its creation on, so it has to exist before the write.
    QSignalSpy thresholdChanged(model->threshold.get(), &SettingBinding::valueChanged);
    EXPECT_EQ(model->threshold->value().toLongLong(), 100);
    model->threshold->requestValue(QVariant::fromValue<std::int64_t>(50));
    EXPECT_EQ(thresholdChanged.count(), 1);
    EXPECT_EQ(fake.settings().get(SamplePlugin::kThreshold), 50);
    EXPECT_TRUE(fake.settings().undeclaredKeys().empty());

    // The task runs, reports, and its status notifies at start and end.
    QSignalSpy current(&fake.tasks().status(), &PluginTaskStatus::currentChanged);
    std::optional<TaskState> seenWhileRunning;
    // The state is sampled inside the signal because it is cleared by the time the outcome is
    // settled. The check skips the closing notification, whose state is empty, and so keeps the
    // one from the start.
    QObject::connect(&fake.tasks().status(), &PluginTaskStatus::currentChanged, [&] {
        if (fake.tasks().status().current()) seenWhileRunning = fake.tasks().status().current();
    });
    const auto outcome = settle(plugin.clean({{"/h/small", 10}, {"/h/big", 70}, {"/h/huge", 900}}));
    ASSERT_EQ(outcome.kind, TaskOutcome<std::int64_t>::Case::Finished);
    // The threshold is now 50: the file of 10 stays, those of 70 and 900 are moved.
    EXPECT_EQ(outcome.value, 2);
    EXPECT_EQ(plugin.found, (std::vector<std::string>{"/h/big", "/h/huge"}));
    // Stays at two although the body also sent three progress reports and a detail.
    EXPECT_EQ(current.count(), 2);
    ASSERT_TRUE(seenWhileRunning.has_value());
    EXPECT_EQ(seenWhileRunning->title, "Cleaning");
    EXPECT_EQ(seenWhileRunning->detail, "Preparing");
    EXPECT_TRUE(seenWhileRunning->canCancel);
    EXPECT_FALSE(fake.tasks().status().isRunning());
    EXPECT_EQ(fake.tasks().progressEvents().back(), (std::pair<std::int64_t, std::int64_t>{3, 3}));
    EXPECT_EQ(fake.tasks().detailUpdates().size(), 1u);
    // Both paths went out in a single request.
    EXPECT_EQ(fake.cleanup().requests(), (std::vector<std::vector<std::string>>{{"/h/big", "/h/huge"}}));
}

TEST(SamplePlugin, AnUndeclaredRemovalInsideATaskEndsAsAnUndeclaredChangeFailure) {
    PluginMetadata metadata = SamplePlugin::metadata();
    // The plugin's code is unchanged, so the refusal comes from the context that reads this
    // metadata.
    metadata.disclosure.changes.clear();
    FakePluginContext fake(metadata, ::testing::TempDir());
    SamplePlugin plugin(fake.context());
    const auto outcome = settle(plugin.clean({{"/h/big", 1000}}));
    ASSERT_EQ(outcome.kind, TaskOutcome<std::int64_t>::Case::Failed);
    EXPECT_EQ(outcome.failure->kind, TaskFailure::Kind::undeclaredChange(PluginChange::MovesToTrash));
    EXPECT_EQ(outcome.failure->message, "Plugin sample did not declare movesToTrash in its disclosure.");
    // The refusal comes before the cleanup service records anything.
    EXPECT_TRUE(fake.cleanup().requests().empty());
}

TEST(FakeStorage, MakesAFreshFolderPerContextAndNeverUsesAnUnsafeIdentifier) {
    const std::string parent = ::testing::TempDir();
    FakeStorage first("codingAgents", parent);
    FakeStorage second("codingAgents", parent);
    EXPECT_NE(first.directory(), second.directory());
    EXPECT_TRUE(QDir(QString::fromStdString(first.directory())).exists());
    EXPECT_TRUE(QString::fromStdString(first.directory()).contains(QStringLiteral("/sorvi-plugin-tests-codingAgents-")));
    // An identifier that would climb out of the parent is replaced by "invalid" in the folder's
    // name, so the folder still lands inside the parent.
    FakeStorage escaping("../../etc", parent);
    EXPECT_TRUE(QString::fromStdString(escaping.directory()).startsWith(QString::fromStdString(parent)));
    EXPECT_TRUE(QString::fromStdString(escaping.directory()).contains(QStringLiteral("sorvi-plugin-tests-invalid-")));
}

TEST(FakeStorage, TakesItsFolderAlongWhenItGoesButNotWhatALinkInItPointsAt) {
    sorvi::testing::TempDir parent("sorvi-fake-storage");
    parent.writeFile("kept/elsewhere.txt", "kept");
    std::string directory;
    {
        FakePluginContext fake(SamplePlugin::metadata(), parent.path());
        directory = fake.storage().directory();
        sorvi::testing::writeFileAt(directory + "/cache/state.json", "{}");
        // The link leads out of the folder. Removing the folder has to delete the link itself;
        // following it would take the kept file too.
        ASSERT_EQ(::symlink((parent / "kept").c_str(), (directory + "/kept-link").c_str()), 0);
        // A holder of the context keeps the folder after the fake itself has gone.
        const std::shared_ptr<PluginContext> context = fake.context();
        {
            FakePluginContext other(SamplePlugin::metadata(), parent.path());
        }
        // Two names are left, "kept" and the first fake's folder; the other fake's folder went
        // when its scope closed.
        EXPECT_EQ(sorvi::testing::sortedNames(parent.path()).size(), 2U);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(directory)));
    EXPECT_EQ(sorvi::testing::sortedNames(parent.path()), std::vector<std::string>{"kept"});
    EXPECT_EQ(sorvi::testing::readFileText(parent / "kept/elsewhere.txt"), "kept");
}

TEST(FakeFileChanges, OutputPlacementFailuresAndCollisions) {
    auto changes = std::make_shared<FakeFileChanges>();
    changes->setCollisions({"/a/b/photo-copy.jpg", "/a/b/photo-copy 2.jpg"});
    changes->setFailures({{"/a/b/bad.heic", "unreadable"}});
    auto begin = [&](FileChangeMode mode, FileCollisionPolicy policy) {
        auto batch = settle(changes->beginBatch(FileChangeDestination::besideOriginal("-copy"), mode, policy, {}));
        EXPECT_TRUE(batch.ok());
        return batch.value();
    };
    auto numbered = begin(FileChangeMode::NewFile, FileCollisionPolicy::AutoNumber);
    auto r1 = settle(numbered->write({1, 2, 3}, "/a/b/photo.heic", std::string("jpg")));
    EXPECT_EQ(r1.output, "/a/b/photo-copy 2.jpg");
    EXPECT_EQ(r1.bytesAfter, 3);
    auto skipping = begin(FileChangeMode::NewFile, FileCollisionPolicy::Skip);
    // The stem, the suffix and the new extension give photo-copy.jpg, which is among the
    // collisions, so this policy reports an error and no output.
    auto r2 = settle(skipping->write({1}, "/a/b/photo.heic", std::string("jpg")));
    EXPECT_EQ(r2.error, "An item with that name already exists.");
    EXPECT_FALSE(r2.output.has_value());
    auto r3 = settle(skipping->write({1}, "/a/b/bad.heic", std::nullopt));
    EXPECT_EQ(r3.error, "unreadable");
    auto replacing = begin(FileChangeMode::ReplaceOriginal, FileCollisionPolicy::Skip);
    // Replacing leaves out the suffix: photo.heic with the extension jpg becomes photo.jpg, and
    // the original goes to the Trash. That name is not among the collisions, so the Skip policy
    // has nothing to act on.
    auto r4 = settle(replacing->write({1, 2}, "/a/b/photo.heic", std::string("jpg")));
    EXPECT_EQ(r4.output, "/a/b/photo.jpg");
    EXPECT_EQ(r4.originalDisposition, OriginalDisposition::MovedToTrash);
    // A receipt covers its own batch: this one holds the two failed writes made through skipping.
    // The service counts all four writes, but one committed batch, since the other two are never
    // committed.
    auto receipt = settle(skipping->commit());
    ASSERT_TRUE(receipt.ok());
    EXPECT_EQ(receipt.value().succeededCount(), 0);
    EXPECT_EQ(receipt.value().failedCount(), 2);
    EXPECT_EQ(changes->writes().size(), 4u);
    EXPECT_EQ(changes->committedBatches(), 1);
}

}  // namespace
}  // namespace sorvi::pluginkit
