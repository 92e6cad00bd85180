// `cmake --install` lays out the binary, the worker, the desktop entry and the icon under a
// prefix, and the worker search finds the worker from the installed binary as well as from the
// binary in the build folder.
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/worker-client/NativeWorkerClient.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace {

bool isExecutableFile(const std::string& path) {
    // `stat` follows symbolic links, so a link to a suitable file passes and a dangling one fails
    // like a missing path. Only the owner's execute bit is examined.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST(InstallLayoutTest, InstallsEverythingAndTheWorkerIsFoundFromTheBinary) {
    const sorvi::testing::TempDir prefix("sorvi-install-test");
    QProcess install;
    // The arguments go to the program as a list, without a shell, so paths with spaces need no
    // quoting. `--install` copies what is already built, so the build folder must be complete
    // before this runs.
    install.start(QStringLiteral(SORVI_CMAKE),
                  {QStringLiteral("--install"), QString::fromStdString(sorvi::testing::buildPath(SORVI_BUILD_DIR)), QStringLiteral("--prefix"),
                   QString::fromStdString(prefix.path())});
    // Also false when cmake could not be started, so the exit code is read only after a finished
    // run.
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const std::string binary = prefix / "bin/Sorvi";
    EXPECT_TRUE(isExecutableFile(binary));
    EXPECT_TRUE(isExecutableFile(prefix / "libexec/sorvi-scanner-worker"));
    EXPECT_TRUE(isRegularFile(prefix / "share/applications/sorvi.desktop"));
    EXPECT_TRUE(isRegularFile(prefix / "share/icons/hicolor/scalable/apps/sorvi.svg"));

    // Both searches get this same default environment, so they differ only in the binary they
    // start from.
    const sorvi::workerclient::WorkerEnvironment environment{};
    // An empty optional never equals a value, so a worker that was not found fails here as well.
    EXPECT_EQ(sorvi::workerclient::NativeWorkerClient::workerExecutablePath(environment, binary),
              prefix / "libexec/sorvi-scanner-worker");
    const auto fromBuild =
        sorvi::workerclient::NativeWorkerClient::workerExecutablePath(environment, sorvi::testing::buildPath(SORVI_EXECUTABLE));
    ASSERT_TRUE(fromBuild.has_value());
    EXPECT_EQ(*fromBuild, sorvi::testing::buildPath(SORVI_BUILD_DIR) + "/libexec/sorvi-scanner-worker");
    EXPECT_TRUE(isExecutableFile(*fromBuild));
}

}  // namespace
