/*
 * Compares two ways of finding removable project folders: the in-process walk, and the scanning
 * worker run as a real program. The fixture points the worker client at that program and builds
 * one tree of candidates and look-alikes, and the tests then send the tree through both routes and
 * compare paths, sizes, counts and order. Some tests wrap the worker call in a lambda, either to
 * see that it answered or to swap a folder between the walk and the reading of its report. The
 * last test compares two ways of decoding the worker's output. The worker setting outlives a
 * single test, so it is cleared after each one.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/previews/ProjectCleanupService.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/ReplacedAfterWalk.h"
#include "platform/testing/TempDir.h"

// The in-process walk and the scanning worker's purge run on the same trees.
namespace sorvi::previews {
namespace {

// Comes from a build-time macro. An empty value means that there is no worker to run, and SetUp
// then skips the test.
constexpr std::string_view kRealWorker = SORVI_REAL_WORKER;

class ProjectPurgeParityTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp at once, so a skipped test neither sets the worker path nor
    // writes the tree, and its body does not run. TearDown still runs, and clearing a path that
    // was not set does no harm.
    void SetUp() override {
        if (kRealWorker.empty()) GTEST_SKIP() << "the scanning worker is not part of this build";
        workerclient::NativeWorkerClient::useWorkerForBenchmarks(::sorvi::testing::buildPath(kRealWorker));
        dir.writeFile("projects/web/package.json", "{}");
        dir.writeFile("projects/web/node_modules/left-pad/index.js", std::string(10'000, 'x'));
        dir.writeFile("projects/web/node_modules/.bin/tool", "#!/bin/sh\n");
        // A candidate inside a candidate. Both routes have to treat the inner node_modules alike,
        // or the entry lists and the byte counts of the outer folder would differ.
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
        // The link leads out of projects to a 9000-byte file. If just one of the two routes
        // followed it, that route would offer an extra folder and the comparison would fail.
        dir.makeSymlink(dir / "elsewhere", "projects/linked/build");
        dir.writeFile("projects/bare/dist/app.js", "x");
        // This node_modules lies eight levels below projects (a to g are seven), so the routes
        // agree on it only if they apply the depth limit in the same way.
        dir.writeFile("projects/a/b/c/d/e/f/g/node_modules/too-deep.js", "x");
    }
    void TearDown() override { workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }

    // Keyed by path, so the comparison does not depend on order. Two entries with the same path
    // would merge into one here, which is why the test also compares the number of entries.
    static std::map<std::string, std::int64_t> sizes(const PurgePreviewReport& report) {
        std::map<std::string, std::int64_t> result;
        for (const auto& entry : report.entries) result[entry.path] = entry.byteCount;
        return result;
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own directory and
    // may rename or delete folders freely.
    testing::TempDir dir{"sorvi-parity"};
};

TEST_F(ProjectPurgeParityTest, WorkerAndInProcessWalkOfferTheSameFolders) {
    const std::string root = dir / "projects";
    const auto inProcess = LocalPurgePreview::walkInProcess(root, PurgePreviewService::maximumDepth, nullptr);
    // A snapshot can fall back to the in-process walk when the worker gives nothing usable.
    // Without this flag the test could end up comparing the in-process walk with itself and still
    // pass.
    bool workerAnswered = false;
    const PurgeWorkerRun worker = [&](const std::string& path, int depth, bool fast,
                                      const scan::ScanCancellationToken* token,
                                      const std::function<void(std::int64_t)>& progress) {
        auto payload = nativePurgeWorkerRun()(path, depth, fast, token, progress);
        workerAnswered = payload.has_value();
        return payload;
    };
    const auto fromWorker = PurgePreviewService::snapshot(root, nullptr, nullptr, worker);
    ASSERT_TRUE(workerAnswered);

    EXPECT_EQ(sizes(fromWorker), sizes(inProcess));
    EXPECT_EQ(fromWorker.discoveryIsComplete, inProcess.discoveryIsComplete);
    // The loop below indexes both lists with the same i, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(fromWorker.entries.size(), inProcess.entries.size());
    for (std::size_t i = 0; i < inProcess.entries.size(); ++i) {
        const auto& a = inProcess.entries[i];
        const auto& b = fromWorker.entries[i];
        // Comparing by position also checks the order, which the maps above cannot show. Ties
        // matter: where files take up whole 4096-byte blocks, the 700-byte and 300-byte files
        // occupy the same space, and both routes must still list their folders in the same order.
        EXPECT_EQ(a.path, b.path);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.fileCount, b.fileCount) << a.path;
        EXPECT_EQ(a.isComplete, b.isComplete) << a.path;
        EXPECT_EQ(a.capacity(), b.capacity()) << a.path;
    }

    // The fast run names the same folders without sizes: one folder item each, incomplete.
    const auto fast = LocalPurgePreview::fastSnapshot(root, PurgePreviewService::maximumDepth, nullptr, nullptr,
                                                      nativePurgeWorkerRun());
    // The fast snapshot is optional and is dereferenced below, so an empty result must end the
    // test here.
    ASSERT_TRUE(fast.has_value());
    std::map<std::string, std::int64_t> fastPaths;
    for (const auto& entry : fast->entries) {
        // Each size is set to 0 in both maps, so that comparing them compares the sets of paths
        // alone.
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
    // Only the absence of the root is required. Entries below it, such as dep/node_modules, are
    // allowed here.
    for (const auto& entry : fromWorker.entries) EXPECT_NE(entry.path, root);
}

// A folder the worker measured and reported, put in another's place before the report is read
// into entries: its entry records no identity (nothing of it is ever removed), while a folder left
// alone keeps its own. Both the full and the fast run.
TEST_F(ProjectPurgeParityTest, AFolderReplacedAfterTheWalkKeepsNoIdentity) {
    const std::string root = dir / "projects";
    const std::string replaced = dir / "projects/web/node_modules";
    const std::string untouched = dir / "projects/rusty/target";
    // The tree is not rebuilt between the passes. The second pass measures the replacement folder
    // left by the first and then replaces that one in turn.
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "full");
        const PurgeWorkerRun worker = [&](const std::string& path, int depth, bool fastRun,
                                          const scan::ScanCancellationToken* token,
                                          const std::function<void(std::int64_t)>& progress) {
            // The payload has to be taken before the rename, so that it describes the old folder
            // while the path already leads to the new one.
            auto payload = nativePurgeWorkerRun()(path, depth, fastRun, token, progress);
            // After the walk, before its report is read: another folder under the measured one's name.
            const std::string aside = dir / (std::string("aside-") + (fastRun ? "fast" : "full"));
            // Renaming keeps the old folder in existence, so its inode number stays in use and the
            // new folder cannot be given the same one. The target name differs for each pass
            // because a rename onto the non-empty folder from the first pass would fail. It lies
            // outside projects, where the next walk does not see it.
            EXPECT_EQ(::rename(replaced.c_str(), aside.c_str()), 0);
            dir.writeFile("projects/web/node_modules/other/index.js", "module.exports = 2;");
            return payload;
        };
        // Both arms of the conditional need one type, so the plain report from snapshot is wrapped
        // in an optional to match fastSnapshot.
        const auto report = fast ? LocalPurgePreview::fastSnapshot(root, PurgePreviewService::maximumDepth, nullptr,
                                                                   nullptr, worker)
                                 : std::optional(LocalPurgePreview::snapshot(root, PurgePreviewService::maximumDepth,
                                                                             nullptr, nullptr, worker));
        ASSERT_TRUE(report);
        std::map<std::string, bool> identified;
        for (const auto& entry : report->entries) identified[entry.path] = entry.identity.has_value();
        // Needed before the lookup below: operator[] inserts false for an unknown path, so a
        // missing entry would otherwise pass as one without identity.
        ASSERT_TRUE(identified.contains(replaced));
        EXPECT_FALSE(identified[replaced]) << "the folder in its place was never measured";
        // An absent entry also reads as false here, so this line demands both that the folder is
        // listed and that it has an identity.
        EXPECT_TRUE(identified[untouched]);
    }
}

// A candidate folder the worker walked, replaced in each of the four ways after the walk and
// before its report is read into entries (the moment the application reads each folder's
// identity): its entry keeps no identity, so nothing of it is ever removed; a folder left alone
// keeps its own. Both the full and the fast run.
TEST_F(ProjectPurgeParityTest, AFolderReplacedAfterTheWalkInAnyWayKeepsNoIdentity) {
    const std::string root = dir / "projects";
    const std::string row = dir / "projects/group/web/node_modules";
    const std::string untouched = dir / "projects/rusty/target";
    for (const auto way : sorvi::testing::kEveryReplacement) {
        for (const bool fast : {false, true}) {
            SCOPED_TRACE(std::string(fast ? "fast: " : "full: ") + std::string(sorvi::testing::nameOf(way)));
            // Written anew in each pass, because the end of the previous pass deletes the whole
            // group folder.
            dir.writeFile("projects/group/web/package.json", "{}");
            dir.writeFile("projects/group/web/node_modules/.package-lock.json", std::string(700, 'l'));
            dir.writeFile("projects/group/web/node_modules/pad/index.js", std::string(3000, 'x'));
            // Set up once the folder exists and before the worker runs. The lambda below refers to
            // it by reference and calls apply() only when the payload is in hand, so the walk sees
            // the original folder.
            std::optional<sorvi::testing::ReplacedAfterWalk> replaced;
            replaced.emplace(row, way, dir / "aside");
            const PurgeWorkerRun worker = [&](const std::string& path, int depth, bool fastRun,
                                              const scan::ScanCancellationToken* token,
                                              const std::function<void(std::int64_t)>& progress) {
                auto payload = nativePurgeWorkerRun()(path, depth, fastRun, token, progress);
                replaced->apply();
                return payload;
            };
            const auto report = fast ? LocalPurgePreview::fastSnapshot(root, PurgePreviewService::maximumDepth,
                                                                       nullptr, nullptr, worker)
                                     : std::optional(LocalPurgePreview::snapshot(
                                           root, PurgePreviewService::maximumDepth, nullptr, nullptr, worker));
            ASSERT_TRUE(report);
            std::map<std::string, bool> identified;
            for (const auto& entry : report->entries) identified[entry.path] = entry.identity.has_value();
            ASSERT_TRUE(identified.contains(row));
            EXPECT_FALSE(identified[row]) << "the folder there now was never walked as it is";
            EXPECT_TRUE(identified[untouched]);
            EXPECT_TRUE(replaced->intact());
            // Clears what a replacement may have left, so that the next pass starts from the same
            // tree. A name that does not exist is no error for remove_all, and a link is removed
            // without touching its target.
            for (const char* made : {"projects/group", "projects/group.was", "aside"}) std::filesystem::remove_all(dir / made);
        }
    }
}

// Every field of a decoded purge payload, one line per entry and object.
std::string describePayload(const workerclient::NativePurgeReport& report) {
    std::ostringstream out;
    // An absent value prints as "-", which keeps it distinct from a real 0.
    const auto optional = [](const auto& value) { return value ? std::to_string(*value) : std::string("-"); };
    out << report.rootPath << ' ' << optional(report.inaccessibleItemCount) << '\n';
    for (const auto& entry : report.entries) {
        // The object count prints as 99999 when there is no object list and as 0 when the list is
        // empty, so the two cases do not look equal in the text.
        out << entry.name << '|' << entry.path << '|' << entry.target << '|' << entry.byteCount << '|'
            << optional(entry.fileCount) << '|' << optional(entry.directoryCount) << '|'
            << optional(entry.evidenceVersion) << '|' << (entry.truncated ? std::to_string(*entry.truncated) : "-")
            << '|' << optional(entry.inaccessibleItemCount) << '|' << (entry.objects ? entry.objects->size() : 99999)
            << '\n';
        // An absent list is replaced by an empty one, so the loop simply runs zero times.
        for (const auto& object : entry.objects.value_or(std::vector<workerclient::NativePurgeReport::Entry::ObjectEvidence>{})) {
            out << "  " << object.path << '|' << object.device << '|' << object.inode << '|' << object.hardLinkCount
                << '|' << object.logicalBytes << '|' << object.allocatedBytes << '\n';
        }
    }
    return out.str();
}

// The real worker's payload, decoded as it is read from the worker's line, is the payload that
// decoding the worker's text gives, field for field, for the fast and the full run.
TEST_F(ProjectPurgeParityTest, PayloadDecodedFromTheParsedLineIsThePayloadDecodedFromItsText) {
    const std::string root = dir / "projects";
    for (const bool fast : {true, false}) {
        // Has to ask for the same root, depth and mode as the nativePurgeWorkerRun call below. The
        // worker runs twice per pass, and the two payloads can match only if the requests do and
        // the tree stays unchanged in between.
        const nlohmann::json operation{{"kind", "purge"}, {"path", root}, {"maxDepth", 6}, {"fast", fast}};
        const auto text = workerclient::NativeWorkerSnapshotBridge::runOperation(operation, "purge",
                                                                                workerclient::currentEnvironment());
        ASSERT_TRUE(text);
        const auto fromText = workerclient::decodePurgeReport(*text);
        ASSERT_TRUE(fromText.ok());
        auto payload = nativePurgeWorkerRun()(root, 6, fast, nullptr, nullptr);
        ASSERT_TRUE(payload.has_value());
        // Decoding is called on an rvalue, so the payload must not be used again afterwards.
        const auto decoded = std::move(payload).decode();
        ASSERT_TRUE(decoded.ok());
        // Makes sure that the comparison below is not between two empty payloads.
        EXPECT_GE(decoded->entries.size(), 5u);
        EXPECT_EQ(describePayload(decoded.value()), describePayload(fromText.value())) << (fast ? "fast" : "full");
    }
}

}  // namespace
}  // namespace sorvi::previews
