// The self-update of a prefix laid out by the real install step (`cmake --install`), end to end:
// a package holding the same files under the same names, signed with a test key, served over
// HTTPS on the loopback, verified with the updater's own names for the application, and swapped
// in by the relaunch script. Run by the window's install check, which installs the build into a
// fresh prefix first and names it in SORVI_INSTALLED_PREFIX; never in the plain test run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackHttpsServer.h"
#include "TestPackages.h"
#include "core/scan-model/AppLocalization.h"
#include "core/updates/InstallationStamp.h"
#include "core/updates/UpdateInstaller.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::updates {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using State = UpdateInstallerState;

TEST(InstalledUpdateTest, DISABLED_ReplacesEveryFileTheInstallStepLaidOut) {
    scan::AppLocalization::setStandardSources(
        {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
    const char* given = std::getenv("SORVI_INSTALLED_PREFIX");
    ASSERT_NE(given, nullptr) << "run by the install check, which names the prefix";
    const std::string prefix = given;
    const auto installed = InstallationStamp::read(prefix);
    ASSERT_TRUE(installed.ok()) << installed.error().describe();

    // The package: every installed file under its own name and mode. Its program is a small
    // program of this machine that does nothing (the script starts the new program once it is
    // in place); every other file says which version it came with.
    const std::string stampName(InstallationStamp::relativePath);
    std::vector<ArchiveEntry> entries;
    std::map<std::string, std::string> shipped;
    for (const std::string& file : installed->files) {
        if (file == stampName) continue;
        struct stat status {};
        ASSERT_EQ(::stat((prefix + "/" + file).c_str(), &status), 0) << file;
        std::string content = file == "bin/Sorvi" ? sorvi::testing::readFileText("/bin/true")
                                                  : sorvi::testing::readFileText(prefix + "/" + file) + "\n# 99.0\n";
        shipped[file] = content;
        entries.push_back({"Sorvi/" + file, std::move(content), static_cast<unsigned>(status.st_mode) & 0755U});
    }
    ASSERT_TRUE(shipped.contains("bin/Sorvi")) << "the install step lays out bin/Sorvi";
    SigningKey key;
    signEntries(entries, key, "com.halvotek.sorvi", "99.0");
    sorvi::testing::TempDir dir{"sorvi-installed-update"};
    dir.makeDir("tmp");
    writeArchive(dir / "pkg.tar", entries);
    const std::string bytes = sorvi::testing::readFileText(dir / "pkg.tar");
    LoopbackHttpsServer server{[&bytes](const std::string& path) {
        return path == "/pkg" ? httpReply(200, bytes) : httpReply(404, "");
    }};
    platform::HttpClient client{{server.certificateFile(), false}};

    UpdateInstaller::Configuration configuration;
    configuration.verifier.expectedBundleIdentifier = "com.halvotek.sorvi";
    configuration.verifier.trustedPublicKeys = {key.publicKey()};  // the application's own names stay
    configuration.runningVersion = "1.0";
    configuration.installationPath = prefix;
    configuration.temporaryFolder = dir / "tmp";
    configuration.processToAwait = 4194303;  // no process: the script goes on at once
    configuration.stallTime = std::chrono::seconds(5);
    bool quitRequested = false;
    configuration.quitApplication = [&quitRequested] { quitRequested = true; };
    UpdateInstaller installer(client, configuration);
    std::mutex lock;
    std::condition_variable changed;
    State last;
    installer.setOnStateChanged([&](const State& state) {
        const std::lock_guard guard(lock);
        last = state;
        changed.notify_all();
    });
    const auto settled = [&] {
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(60), [&] {
            return last.state == State::Case::readyToInstall || last.state == State::Case::failed;
        });
        return last;
    };
    installer.download(server.url("/pkg"), std::nullopt, "99.0");
    const State ready = settled();
    ASSERT_EQ(ready.state, State::Case::readyToInstall) << ready.message;

    installer.performInstallAndRelaunch();
    // The script is done once every file holds the package's bytes and nothing staged or set
    // aside is left; the stamp names the same files as before.
    const auto replaced = [&] {
        for (const auto& [file, content] : shipped) {
            std::error_code error;
            if (fs::file_size(prefix + "/" + file, error) != content.size() || error) return false;
            if (sorvi::testing::readFileText(prefix + "/" + file) != content) return false;
        }
        for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
            if (entry.path().filename().string().find(".sorvi-") != std::string::npos) return false;
        }
        return true;
    };
    ASSERT_TRUE(sorvi::testing::waitUntil(replaced, std::chrono::seconds(60)));
    EXPECT_TRUE(quitRequested);
    const auto stamp = InstallationStamp::read(prefix);
    ASSERT_TRUE(stamp.ok()) << stamp.error().describe();
    EXPECT_EQ(stamp->files, installed->files);
    EXPECT_NE(fs::status(prefix + "/bin/Sorvi").permissions() & fs::perms::owner_exec, fs::perms::none);
}

}  // namespace
}  // namespace sorvi::updates
