#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "core/worker-client/AnalysisIndexStore.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "core/worker-client/tests/WorkerTestSupport.h"
#include "core/worker-client/AnalysisListedIdentities.h"
#include "core/scan-model/ObjectIdentity.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"

// The client against the real scanning worker, when the build has one.
namespace sorvi::workerclient {
namespace {

namespace ev = worker_events;
using std::chrono::milliseconds;

constexpr std::string_view kRealWorker = SORVI_REAL_WORKER;

// The device, inode and mount of what lies at `path` now (a final link not followed), as the
// application reads them: what the worker's walk must have recorded of it.
scan::WalkedIdentity deviceAndInode(const std::string& path) {
    return scan::walkedIdentityOf(platform::lstatPath(path).value());
}

class RealWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kRealWorker.empty()) GTEST_SKIP() << "the scanning worker is not part of this build";
        NativeWorkerClient::useWorkerForBenchmarks(::sorvi::testing::buildPath(kRealWorker));
        m_tree.writeFile("root/a/big", std::string(2 << 20, 'x'));
        m_tree.writeFile("root/a/small", "tiny");
        m_tree.writeFile("root/bc/other", std::string(1 << 20, 'y'));
        m_tree.makeDir("root/empty");
    }
    void TearDown() override { NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }

    sorvi::testing::TempDir m_tree;
    sorvi::testing::TempDir m_cache;
};

TEST_F(RealWorkerTest, StreamingAnalysisFillsTheStagingIndexThatBecomesCurrent) {
    AnalysisIndexStore store{m_cache / "AnalysisIndex"};
    const std::string root = m_tree / "root";
    auto session = store.begin(root);
    ASSERT_TRUE(session.ok());
    auto indexPath = session.value()->handOffRows();
    ASSERT_TRUE(indexPath.ok());

    auto client = NativeWorkerClient::live({});
    ASSERT_TRUE(client);
    auto start = client->startAnalysis(root + "/", "0f1e2d3c-real", {}, *indexPath,
                                       [&](std::vector<AnalysisIndexRecord> records) { store.ingest(records); });
    ASSERT_TRUE(start) << start.failure->message;
    const auto events = testsupport::drain(*start.job);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), NativeWorkerEvent(ev::Started{"analysis"}));
    ASSERT_TRUE(std::holds_alternative<ev::Completed>(events.back())) << "run did not complete";
    const AnalysisReport* report = nullptr;
    bool indexWritten = false;
    for (const auto& event : events) {
        if (const auto* analysis = std::get_if<ev::Analysis>(&event)) report = &analysis->report;
        if (std::holds_alternative<ev::AnalysisIndexWritten>(event)) indexWritten = true;
    }
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->path, root);
    ASSERT_TRUE(indexWritten);
    ASSERT_TRUE(session.value()->finish(*report, false, std::chrono::system_clock::now()).ok());

    // The report and the index file both keep what the walk read of each object.
    for (const auto* list : {&report->entries, &report->largeFiles}) {
        for (const auto& entry : *list) EXPECT_EQ(entry.walkedAs, deviceAndInode(*entry.path)) << *entry.path;
    }
    auto a = store.snapshot(root + "/a");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->largeFiles.size(), 1u);
    EXPECT_EQ(a->largeFiles[0].path, root + "/a/big");
    EXPECT_EQ(a->largeFiles[0].walkedAs, deviceAndInode(root + "/a/big"));
    auto top = store.snapshot(root);
    ASSERT_TRUE(top);
    EXPECT_GE(top->entries.size(), 2u);
    for (const auto& entry : top->entries) EXPECT_EQ(entry.walkedAs, deviceAndInode(*entry.path)) << *entry.path;
    EXPECT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
}

TEST_F(RealWorkerTest, OneShotSummariesAndAnalysis) {
    const std::string root = m_tree / "root";
    auto summaries = NativeWorkerSnapshotBridge::directorySummaries({root + "/a", root + "/bc"}, 1000, {});
    ASSERT_TRUE(summaries);
    ASSERT_EQ(summaries->size(), 2u);
    EXPECT_GE(summaries->at(root + "/a").bytes, 2u << 20);
    EXPECT_FALSE(summaries->at(root + "/a").truncated);

    auto report = NativeWorkerSnapshotBridge::analysis(root, {});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->path, root);
    EXPECT_GE(report->totalFiles.value_or(0), 3);
}

// The worker's report, read after a folder of it was swapped for a lookalike by two renames:
// what lies in the swapped folder now keeps the times, kinds and sizes the report shows, and is
// not what the walk measured; it keeps no identity, and nothing else loses its own.
TEST_F(RealWorkerTest, AReportKeepsNoIdentityForWhatWasPutInPlaceOfWhatItsWalkMeasured) {
    const std::string root = m_tree / "root";
    m_tree.writeFile("lookalike/big", std::string(2 << 20, 'l'));
    m_tree.writeFile("lookalike/small", "mini");
    const scan::WalkStart start = scan::WalkStart::now();
    auto report = NativeWorkerSnapshotBridge::analysis(root, {});
    ASSERT_TRUE(report);
    report->walkStartedAt = start;
    sorvi::testing::swapFolderByTwoRenames(root + "/a", m_tree / "lookalike");

    const AnalysisReport listed = withListedIdentities(*report);
    std::map<std::string, bool> identified;
    for (const auto* list : {&listed.entries, &listed.largeFiles}) {
        for (const auto& entry : *list) identified[*entry.path] = entry.identity.has_value();
    }
    EXPECT_EQ(identified, (std::map<std::string, bool>{{root + "/a", false},
                                                       {root + "/a/big", false},
                                                       {root + "/a/small", false},
                                                       {root + "/bc", true},
                                                       {root + "/bc/other", true},
                                                       {root + "/empty", true}}));
}

// Storage Analysis walks a folder on one mount, and another file system behind the same device
// number, made alike before the walk, is then mounted at that place (a loop device given another
// image): device, inode, size and times all match. Here the same file system is mounted at the
// place a second time (in a private mount namespace): only the mount tells the two apart, and the
// worker's record names it. The report's rows keep no identity once the other mount is there,
// and what a removal reads there is not the object an identity taken before records.
TEST_F(RealWorkerTest, AReportKeepsNoIdentityForWhatAnotherMountBehindTheSameDevicePutInPlace) {
    m_tree.makeDir("disk");
    m_tree.makeDir("place");
    const std::string disk = m_tree / "disk";
    const std::string place = m_tree / "place";
    const ::sorvi::testing::ChildOutcome outcome = ::sorvi::testing::runInChild([&]() -> std::string {
        if (!::sorvi::testing::actsAsRoot()) {
            return "SKIP:" + ::sorvi::testing::needsRoot("to mount file systems in a private mount namespace");
        }
        if (std::string isolated = ::sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        if (::mount("sorvi-test", disk.c_str(), "tmpfs", 0, "size=8m") != 0) {
            return std::string("SKIP:no tmpfs here: ") + std::strerror(errno);
        }
        const auto write = [](const std::string& path, std::size_t size) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            const std::string content(size, 'd');
            const bool ok = fd >= 0 && ::write(fd, content.data(), size) == static_cast<ssize_t>(size);
            if (fd >= 0) ::close(fd);
            return ok;
        };
        if (::mkdir((disk + "/a").c_str(), 0755) != 0 || !write(disk + "/a/big", 2 << 20) || !write(disk + "/small", 4)) {
            return "cannot make the tree";
        }
        const auto mountPlace = [&] { return ::mount(disk.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) == 0; };
        if (!mountPlace()) return std::string("cannot mount the place: ") + std::strerror(errno);

        const scan::WalkStart start = scan::WalkStart::now();
        auto report = NativeWorkerSnapshotBridge::analysis(place, {});
        if (!report) return "the analysis failed";
        report->walkStartedAt = start;
        const AnalysisReport before = withListedIdentities(*report);
        std::map<std::string, std::optional<scan::ObjectIdentity>> planned;
        for (const auto* list : {&before.entries, &before.largeFiles}) {
            for (const auto& entry : *list) planned[*entry.path] = entry.identity;
        }
        const std::set<std::string> rows{place + "/a", place + "/a/big", place + "/small"};
        for (const auto& path : rows) {
            if (!planned.contains(path)) return "the report does not list " + path;
            if (!planned[path]) return path + " lost its identity before anything changed";
        }

        if (::umount2(place.c_str(), MNT_DETACH) != 0 || !mountPlace()) return "cannot mount the place again";
        std::string failures;
        const AnalysisReport after = withListedIdentities(*report);
        for (const auto* list : {&after.entries, &after.largeFiles}) {
            for (const auto& entry : *list) {
                if (entry.identity) failures += *entry.path + " on the other mount kept an identity; ";
            }
        }
        for (const auto& path : rows) {
            const auto stamp = platform::SafeFs::statPath(path);
            if (!stamp) return "cannot read " + path;
            if (scan::isUnchangedSincePlan(*planned[path], scan::objectIdentityOf(stamp.value(), path, std::nullopt))) {
                failures += "the removal's read took " + path + " on the other mount for the one planned; ";
            }
        }
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

TEST_F(RealWorkerTest, WithoutAnIndexFileTheRowsArriveAsEvents) {
    auto client = NativeWorkerClient::live({});
    ASSERT_TRUE(client);
    const std::string root = m_tree / "root";
    auto start = client->startAnalysis(root, "rows-as-events");
    ASSERT_TRUE(start);
    const auto events = testsupport::drain(*start.job);
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(std::holds_alternative<ev::Completed>(events.back()));
    std::map<std::string, AnalysisIndexRecord> rows;
    for (const auto& event : events) {
        EXPECT_FALSE(std::holds_alternative<ev::AnalysisIndexWritten>(event));
        if (const auto* index = std::get_if<ev::AnalysisIndex>(&event)) {
            for (const auto& record : index->records) rows.emplace(record.path, record);
        }
    }
    ASSERT_EQ(rows.count(root + "/a/big"), 1u);
    const AnalysisIndexRecord& big = rows.at(root + "/a/big");
    EXPECT_EQ(big.parentPath, root + "/a");
    EXPECT_EQ(big.name, "big");
    EXPECT_FALSE(big.isDirectory);
    EXPECT_GE(big.size, 2 << 20);
    EXPECT_EQ(big.walkedAs, deviceAndInode(root + "/a/big"));
    ASSERT_EQ(rows.count(root + "/a"), 1u);
    EXPECT_TRUE(rows.at(root + "/a").isDirectory);
    EXPECT_EQ(rows.at(root + "/a").walkedAs, deviceAndInode(root + "/a"));
    EXPECT_EQ(rows.at(root + "/a").fileCount, 2);
    EXPECT_EQ(rows.count(root + "/a/small"), 0u);  // below a mebibyte: no row
    EXPECT_EQ(rows.count(root), 0u);                // the root has no row
}

TEST_F(RealWorkerTest, RequestTheWorkerRejectsEndsTheStreamWithItsAnswer) {
    struct Case {
        std::string requestID;
        NativeWorkerFailure failure;
    };
    const Case cases[] = {
        // Answered under the identifier as sent: the worker's own failure reaches the consumer.
        {"  ", NativeWorkerFailure{"invalid_request", "worker requestID must not be empty", false}},
        // Answered under "unknown": not this run's answer.
        {"", NativeWorkerFailure::protocolError("Worker response requestID did not match the active request.")},
    };
    auto client = NativeWorkerClient::live({});
    ASSERT_TRUE(client);
    for (const Case& c : cases) {
        auto start = client->startAnalysis(m_tree / "root", c.requestID);
        ASSERT_TRUE(start);
        const auto events = testsupport::drain(*start.job);
        EXPECT_EQ(events, std::vector<NativeWorkerEvent>{ev::Failed{c.failure}}) << "requestID '" << c.requestID << "'";
        EXPECT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
    }
}

TEST_F(RealWorkerTest, CancelledStreamingRunEndsWithCancelledOrItsResult) {
    auto client = NativeWorkerClient::live({});
    ASSERT_TRUE(client);
    auto start = client->startAnalysis(m_tree / "root", "cancel-real", [] { return true; });
    ASSERT_TRUE(start);
    const auto events = testsupport::drain(*start.job);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(std::holds_alternative<ev::Cancelled>(events.back()) ||
                std::holds_alternative<ev::Completed>(events.back()));
    EXPECT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
}

}  // namespace
}  // namespace sorvi::workerclient
