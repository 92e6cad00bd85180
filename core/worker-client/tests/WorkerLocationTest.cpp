/*
 * Checks where the client looks for the worker executable, how an override replaces that search,
 * and what live() puts into the client it returns. Each test lays out stub scripts in a temporary
 * directory and passes the application's path explicitly, so the real installation plays no part.
 * The override is shared by the whole process, which is why the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/worker-client/NativeWorkerClient.h"
#include "platform/testing/TempDir.h"

namespace sorvi::workerclient {
namespace {

class WorkerLocationTest : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test early; otherwise an override would leak into
    // later tests of the same process.
    void TearDown() override { NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }

    // Sets the mode with chmod, so the umask does not alter it. A second call for the same path
    // rewrites the file and changes its mode.
    std::string executable(const std::string& relative, mode_t mode = 0755) {
        m_dir.writeFile(relative, "#!/bin/sh\n");
        const std::string path = m_dir / relative;
        ::chmod(path.c_str(), mode);
        return path;
    }

    sorvi::testing::TempDir m_dir;
};

TEST_F(WorkerLocationTest, SearchesBesideTheExecutableInOrder) {
    const std::string app = executable("bin/sorvi");
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), std::nullopt);

    // Candidates are added from the lowest rank to the highest, so each new file has to win over
    // those already there: worker/, then libexec/, then bin/libexec/, then the application's own
    // directory.
    const std::string siblingWorker = executable("worker/sorvi-scanner-worker");
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), siblingWorker);
    const std::string outerLibexec = executable("libexec/sorvi-scanner-worker");
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), outerLibexec);
    const std::string innerLibexec = executable("bin/libexec/sorvi-scanner-worker");
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), innerLibexec);
    executable("bin/sorvi-scanner-worker", 0644);  // not executable: skipped
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), innerLibexec);
    const std::string beside = executable("bin/sorvi-scanner-worker");
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), beside);
    // The environment has no say.
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({{"PATH", m_dir.path()}}, m_dir / "bin/./sorvi"), beside);
}

TEST_F(WorkerLocationTest, OverrideReplacesTheSearchEvenWhenItDoesNotQualify) {
    const std::string app = executable("bin/sorvi");
    const std::string beside = executable("bin/sorvi-scanner-worker");
    const std::string elsewhere = executable("other/my-worker");

    NativeWorkerClient::useWorkerForBenchmarks(elsewhere);
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), elsewhere);
    NativeWorkerClient::useWorkerForBenchmarks(m_dir / "missing");
    // A missing override does not fall back to the search, although a usable worker lies beside
    // the application. live() then yields no client.
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), std::nullopt);
    EXPECT_EQ(NativeWorkerClient::live({}), std::nullopt);
    NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
    EXPECT_EQ(NativeWorkerClient::workerExecutablePath({}, app), beside);
}

TEST_F(WorkerLocationTest, LiveClientKeepsTheEnvironmentAndTheDefaultGrace) {
    const std::string worker = executable("w/sorvi-scanner-worker");
    NativeWorkerClient::useWorkerForBenchmarks(worker);
    const WorkerEnvironment environment{{"A", "1"}};
    auto client = NativeWorkerClient::live(environment);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->executablePath, worker);
    EXPECT_EQ(client->environment, environment);
    EXPECT_EQ(client->cancellationGrace, std::chrono::milliseconds(750));
}

}  // namespace
}  // namespace sorvi::workerclient
