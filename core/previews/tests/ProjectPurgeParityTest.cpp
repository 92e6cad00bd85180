#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "core/previews/ProjectCleanupService.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "platform/testing/TempDir.h"

// The in-process walk and the scanning worker's purge run on the same trees.
namespace sorvi::previews {
namespace {

constexpr std::string_view kRealWorker = SORVI_REAL_WORKER;

class ProjectPurgeParityTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kRealWorker.empty()) GTEST_SKIP() << "the scanning worker is not part of this build";
        workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::string(kRealWorker));
        dir.writeFile("projects/web/package.json", "{}");
        dir.writeFile("projects/web/node_modules/left-pad/index.js", std::string(10'000, 'x'));
        dir.writeFile("projects/web/node_modules/.bin/tool", "#!/bin/sh\n");
        dir.writeFile("projects/web/node_modules/dep/node_modules/inner/index.js", "module.exports = 1;");
        dir.writeFile("projects/web/dist/app.js", "bundle");
        dir.writeFile("projects/rusty/Cargo.toml", "[package]\n");
        dir.writeFile("projects/rusty/target/debug/app", std::string(5000, 'b'));
        dir.writeFile("projects/native/CMakeLists.txt", "project(x)\n");
        dir.writeFile("projects/native/build/out.o", std::string(3000, 'o'));
        dir.writeFile("projects/py/requirements.txt", "requests\n");
        dir.writeFile("projects/py/.venv/lib/site.py", std::string(2000, 'p'));
        dir.writeFile("projects/py/.env", "SECRET=1\n");
        dir.writeFile("projects/py/__pycache__/m.pyc", std::string(700, 'c'));
        dir.writeFile("projects/ios/DerivedData/Build/x.o", std::string(700, 'd'));
        dir.writeFile("projects/ide/.idea/system/caches/x", std::string(300, 'i'));
        dir.writeFile("projects/linked/CMakeLists.txt", "project(y)\n");
        dir.writeFile("elsewhere/big.bin", std::string(9000, 'z'));
        dir.makeSymlink(dir / "elsewhere", "projects/linked/build");
        dir.writeFile("projects/bare/dist/app.js", "x");
        dir.writeFile("projects/a/b/c/d/e/f/g/node_modules/too-deep.js", "x");
    }
    void TearDown() override { workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }

    static std::map<std::string, std::int64_t> sizes(const PurgePreviewReport& report) {
        std::map<std::string, std::int64_t> result;
        for (const auto& entry : report.entries) result[entry.path] = entry.byteCount;
        return result;
    }

    testing::TempDir dir{"sorvi-parity"};
};

TEST_F(ProjectPurgeParityTest, WorkerAndInProcessWalkOfferTheSameFolders) {
    const std::string root = dir / "projects";
    const auto inProcess = LocalPurgePreview::walkInProcess(root, PurgePreviewService::maximumDepth, nullptr);
    bool workerAnswered = false;
    const PurgeWorkerRun worker = [&](const std::string& path, int depth, bool fast,
                                      const scan::ScanCancellationToken* token,
                                      const std::function<void(std::int64_t)>& progress) {
        auto payload = nativePurgeWorkerRun()(path, depth, fast, token, progress);
        workerAnswered = payload.has_value();
        return payload;
    };
    const auto fromWorker = PurgePreviewService::snapshot(root, nullptr, nullptr, worker).get();
    ASSERT_TRUE(workerAnswered);

    EXPECT_EQ(sizes(fromWorker), sizes(inProcess));
    EXPECT_EQ(fromWorker.discoveryIsComplete, inProcess.discoveryIsComplete);
    ASSERT_EQ(fromWorker.entries.size(), inProcess.entries.size());
    for (std::size_t i = 0; i < inProcess.entries.size(); ++i) {
        const auto& a = inProcess.entries[i];
        const auto& b = fromWorker.entries[i];
        EXPECT_EQ(a.path, b.path);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.fileCount, b.fileCount) << a.path;
        EXPECT_EQ(a.isComplete, b.isComplete) << a.path;
        EXPECT_EQ(a.capacity(), b.capacity()) << a.path;
    }

    // The fast run names the same folders without sizes: one folder item each, incomplete.
    const auto fast = LocalPurgePreview::fastSnapshot(root, PurgePreviewService::maximumDepth, nullptr, nullptr,
                                                      nativePurgeWorkerRun());
    ASSERT_TRUE(fast.has_value());
    std::map<std::string, std::int64_t> fastPaths;
    for (const auto& entry : fast->entries) {
        fastPaths[entry.path] = 0;
        EXPECT_FALSE(entry.isComplete);
    }
    std::map<std::string, std::int64_t> fullPaths;
    for (const auto& entry : inProcess.entries) fullPaths[entry.path] = 0;
    EXPECT_EQ(fastPaths, fullPaths);
}

TEST_F(ProjectPurgeParityTest, ARootThatIsItselfACandidateIsOfferedOnlyByTheInProcessWalk) {
    // The in-process walk examines the chosen folder itself; entries from the worker must lie
    // strictly inside the chosen folder, so the worker path never offers the root as a whole.
    const std::string root = dir / "projects/web/node_modules";
    const auto inProcess = LocalPurgePreview::walkInProcess(root, PurgePreviewService::maximumDepth, nullptr);
    ASSERT_EQ(inProcess.entries.size(), 1u);
    EXPECT_EQ(inProcess.entries[0].path, root);
    const auto fromWorker = LocalPurgePreview::snapshot(root, PurgePreviewService::maximumDepth, nullptr, nullptr,
                                                        nativePurgeWorkerRun());
    for (const auto& entry : fromWorker.entries) EXPECT_NE(entry.path, root);
}

}  // namespace
}  // namespace sorvi::previews
