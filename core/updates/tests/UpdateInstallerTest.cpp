/*
 * Drives updates from download to replaced files, with signed archives, transfers from the
 * loopback server and the real relaunch script, inside temporary folders. The fixture's handler
 * serves replies by path, and the installers it makes report their states to a recorder that the
 * tests wait on. The script goes on after performInstallAndRelaunch returns, so its result is
 * awaited by watching the files. The later tests need no server: they check the stamp's format,
 * the choice of the install target and the script by itself.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "LoopbackHttpsServer.h"
#include "TestPackages.h"
#include "core/scan-model/AppLocalization.h"
#include "core/updates/InstallationStamp.h"
#include "core/updates/UpdateInstaller.h"
#include "platform/CommandRunner.h"
#include "platform/Sha256.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::updates {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::TempDir;
using sorvi::testing::waitUntil;
using namespace testing;
using State = UpdateInstallerState;

// Used both to sign the packages and to set up the verifier, which has to find the same identifier
// in a package.
constexpr const char* kBundle = "com.halvotek.sorvi";
// No process has this id (it is the largest the kernel hands out), so the script goes on at once.
constexpr long kEndedProcess = 4194303;

// Keeps the reported states in order, so a test can check the path taken as well as its end. The
// lock is needed because reports arrive while the test thread waits or reads.
class StateRecorder {
public:
    void operator()(const State& state) {
        std::lock_guard guard(m_lock);
        m_states.push_back(state);
        m_changed.notify_all();
    }
    // The first state that ends a step (ready or failed), waiting at most 30 s.
    State final() {
        std::unique_lock guard(m_lock);
        // Looks at the newest state alone. An end state left over from an earlier step satisfies
        // it at once, so the next step must have reported something before this is called again.
        // After a timeout the latest state is returned as it is, and the caller has to check it.
        m_changed.wait_for(guard, std::chrono::seconds(30), [&] {
            return !m_states.empty() && (m_states.back().state == State::Case::readyToInstall ||
                                         m_states.back().state == State::Case::failed);
        });
        return m_states.empty() ? State{} : m_states.back();
    }
    // Returns a copy, so the caller can walk through it while further reports come in.
    std::vector<State> states() {
        std::lock_guard guard(m_lock);
        return m_states;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<State> m_states;
};

// The order of the members matters. The handler uses the replies, the requested paths and their
// lock, so these are declared before the server and destroyed after its thread has been joined.
// The client needs the server's certificate file and therefore follows it.
class UpdateInstallerFixture : public ::testing::Test {
protected:
    TempDir dir{"sorvi-update"};
    SigningKey key;
    std::map<std::string, LoopbackReply> replies;
    // Also records paths without a reply, so a test can prove that nothing was fetched.
    std::set<std::string> requested;
    std::mutex repliesLock;
    LoopbackHttpsServer server{[this](const std::string& path) {
        // The handler runs on the server's thread while the test adds replies or asks what was
        // requested.
        std::lock_guard guard(repliesLock);
        requested.insert(path);
        auto found = replies.find(path);
        return found != replies.end() ? found->second : httpReply(404, "");
    }};
    platform::HttpClient client{{server.certificateFile(), false}};
    StateRecorder recorder;
    bool quitRequested = false;

    void SetUp() override {
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
        dir.makeDir("tmp");
        // The prefix the install step laid out: Sorvi's files, named by its stamp, beside other
        // programs' files that share its folders.
        dir.writeFile("opt/Sorvi/bin/sorvi-app", fakeProgram("old"));
        dir.writeFile("opt/Sorvi/share/sorvi/old-notes.txt", "dropped by 2.0");
        // The stamp's own path is not in this list, although a stamp that does not name itself is
        // refused: text() adds it.
        dir.writeFile("opt/Sorvi/share/sorvi/installed-files",
                      InstallationStamp::text({"bin/sorvi-app", "share/sorvi/old-notes.txt"}));
        dir.writeFile("opt/Sorvi/bin/other-tool", fakeProgram("someone else's"));
        dir.writeFile("opt/Sorvi/share/other/data.txt", "not Sorvi's");
    }

    // Makes an installer for the fixture's prefix that reports to the shared recorder; a test may
    // set another callback afterwards. The default cap of 1 MiB is far above the size of the test
    // packages.
    std::unique_ptr<UpdateInstaller> installer(std::int64_t cap = 1 << 20) {
        UpdateInstaller::Configuration configuration;
        // The folder name and the program path must match the entry names that package() writes.
        configuration.verifier = {kBundle, {key.publicKey()}, "Sorvi", "bin/sorvi-app"};
        configuration.runningVersion = "1.5";
        configuration.installationPath = dir / "opt/Sorvi";
        configuration.temporaryFolder = dir / "tmp";
        // Short, so that a silent server is given up after a second and not after the 30 seconds
        // it holds the connection.
        configuration.stallTime = std::chrono::seconds(1);
        configuration.maximumPackageBytes = cap;
        configuration.processToAwait = kEndedProcess;
        configuration.quitApplication = [this] { quitRequested = true; };
        auto made = std::make_unique<UpdateInstaller>(client, configuration);
        made->setOnStateChanged([this](const State& state) { recorder(state); });
        return made;
    }
    // Returns the archive's bytes and also leaves the file in the test folder, so packages made in
    // the same test need different names. The program's content includes the version, which later
    // shows which package a file came from. A signer other than the fixture's key gives a package
    // that is sound but not trusted.
    std::string package(const std::string& version, const SigningKey& signer, const std::string& name = "pkg.tar") {
        std::vector<ArchiveEntry> entries{{"Sorvi/bin/sorvi-app", fakeProgram("new " + version), 0755},
                                          {"Sorvi/share/notes.txt", "hello", 0644}};
        signEntries(entries, signer, kBundle, version);
        writeArchive(dir / name, entries);
        return sorvi::testing::readFileText(dir / name);
    }
    void serve(const std::string& path, LoopbackReply reply) {
        std::lock_guard guard(repliesLock);
        replies[path] = std::move(reply);
    }
    bool wasRequested(const std::string& path) {
        std::lock_guard guard(repliesLock);
        return requested.contains(path);
    }
    // The hyphen matters: it limits the count to download folders and leaves out
    // "SorviUpdateInstall-" ones.
    long downloadFolderCount() const {
        return std::count_if(fs::directory_iterator(dir / "tmp"), fs::directory_iterator(), [](const auto& entry) {
            return entry.path().filename().string().rfind("SorviUpdate-", 0) == 0;
        });
    }
    // Without the hyphen the prefix also matches "SorviUpdateInstall-", so this covers the private
    // copy made for the script as well.
    bool downloadFoldersLeft() const {
        return std::any_of(fs::directory_iterator(dir / "tmp"), fs::directory_iterator(), [](const auto& entry) {
            return entry.path().filename().string().rfind("SorviUpdate", 0) == 0;
        });
    }
};

TEST_F(UpdateInstallerFixture, GoodUpdateIsVerifiedInstalledAndRelaunched) {
    const std::string bytes = package("2.0", key);
    serve("/pkg", httpReply(200, bytes));
    auto updater = installer();
    std::string digest = platform::sha256Hex(bytes);
    // An upper-case digest must be accepted just like a lower-case one.
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    updater->download(server.url("/pkg"), digest, "2.0");
    ASSERT_EQ(recorder.final().state, State::Case::readyToInstall) << recorder.final().message;
    EXPECT_EQ(recorder.states().front(), (State{State::Case::downloading, 0, {}}));
    // The report just before the ready state is the completed download, hence the second to last
    // entry.
    EXPECT_EQ(recorder.states()[recorder.states().size() - 2].progress, 1.0);

    updater->performInstallAndRelaunch();
    // The script is done once the new stamp is in place and no staged or set-aside copy is left.
    const std::vector<std::string> newFiles{"bin/sorvi-app", "share/notes.txt", "share/sorvi/installed-files"};
    // Counts names containing ".sorvi-", the mark of staged and set-aside copies inside the
    // prefix.
    const auto leftovers = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "opt/Sorvi"))
            count += entry.path().filename().string().find(".sorvi-") != std::string::npos ? 1 : 0;
        return count;
    };
    // Both conditions are needed, because the new stamp can be in place while set-aside copies are
    // still being removed. A stamp that cannot be read in the middle of the swap just means
    // another round.
    ASSERT_TRUE(waitUntil([&] {
        const auto stamp = InstallationStamp::read(dir / "opt/Sorvi");
        return stamp && stamp->files == newFiles && leftovers() == 0;
    }));
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(sorvi::testing::readFileText(dir / "opt/Sorvi/bin/sorvi-app"), fakeProgram("new 2.0"));
    EXPECT_EQ(sorvi::testing::readFileText(dir / "opt/Sorvi/share/notes.txt"), "hello");
    // Exactly the stamp's files were replaced: the other programs' files are untouched, the
    // file 2.0 no longer ships is gone, and the new stamp names the new files.
    EXPECT_EQ(sorvi::testing::readFileText(dir / "opt/Sorvi/bin/other-tool"), fakeProgram("someone else's"));
    EXPECT_EQ(sorvi::testing::readFileText(dir / "opt/Sorvi/share/other/data.txt"), "not Sorvi's");
    EXPECT_FALSE(fs::exists(dir / "opt/Sorvi/share/sorvi/old-notes.txt"));
    // The backup and the private copy are gone once the script is done.
    (void)waitUntil([&] {
        // Busy as long as opt holds anything beside the prefix or tmp still holds the script's
        // private folder.
        bool busy = false;
        for (const auto& entry : fs::directory_iterator(dir / "opt")) busy |= entry.path().filename() != "Sorvi";
        for (const auto& entry : fs::directory_iterator(dir / "tmp")) {
            busy |= entry.path().filename().string().rfind("SorviUpdateInstall-", 0) == 0;
        }
        return !busy;
    });
    // A backup left next to the prefix would make this two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "opt"), fs::directory_iterator()), 1);
}

TEST_F(UpdateInstallerFixture, EachFailureEndsInItsMessage) {
    // Signs correctly, but with a key the verifier was not given, so trust is the one thing
    // missing.
    SigningKey stranger;
    serve("/good", httpReply(200, package("2.0", key, "good.tar")));
    serve("/stranger", httpReply(200, package("2.0", stranger, "stranger.tar")));
    // The trusted key signed it and the feed announces the same 1.4, so only the comparison with
    // the running 1.5 can refuse it.
    serve("/older", httpReply(200, package("1.4", key, "older.tar")));
    // Promises 100000 bytes, sends the seven of "partial" and then holds the connection open, so
    // the transfer neither completes nor breaks off.
    serve("/stall", LoopbackReply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial", std::chrono::seconds(30)});
    serve("/redirect", httpReply(302, "", "Location: http://127.0.0.1:" + std::to_string(server.port()) + "/good\r\n"));
    const std::string refused = "The update's signature could not be verified, so it was not installed: ";
    struct Case {
        const char* what;
        std::string path;
        std::optional<std::string> digest;
        std::string version;
        std::int64_t cap;
        std::string message;
    };
    // Several rows fetch the good package, so what refuses them is the digest, the announced
    // version or the cap in the row. The digest of 64 letters is well formed but wrong, and the
    // cap of 100 bytes is smaller than a single 512-byte tar block.
    const Case cases[] = {
        {"wrong digest", "/good", std::string(64, 'a'), "2.0", 1 << 20,
         "The downloaded update failed its checksum and was discarded."},
        {"untrusted signature", "/stranger", std::nullopt, "2.0", 1 << 20,
         refused + "the package's signature is not from a trusted key"},
        {"older signed release", "/older", std::nullopt, "1.4", 1 << 20,
         refused + "the signed version 1.4 is not newer than the running version"},
        {"signed version is not the feed's", "/good", std::nullopt, "3.0", 1 << 20,
         refused + "the signed version 2.0 is not the version the feed announced"},
        {"http redirect", "/redirect", std::nullopt, "2.0", 1 << 20,
         "The update download URL is not HTTPS and was refused."},
        {"body over the cap", "/good", std::nullopt, "2.0", 100, "Download failed: the update is larger than allowed"},
        {"server error", "/missing", std::nullopt, "2.0", 1 << 20, "Download failed: HTTP 404"},
        {"stalled server", "/stall", std::nullopt, "2.0", 1 << 20, "Download failed: the server did not answer in time"},
    };
    for (const auto& c : cases) {
        // A recorder for each case: a shared one would still end in the previous failure, and
        // final() would return that at once.
        StateRecorder fresh;
        auto updater = installer(c.cap);
        updater->setOnStateChanged([&fresh](const State& state) { fresh(state); });
        updater->download(server.url(c.path), c.digest, c.version);
        const State last = fresh.final();
        EXPECT_EQ(last.state, State::Case::failed) << c.what;
        EXPECT_EQ(last.message, c.message) << c.what;
        // Checked without waiting, so the download folder has to be gone by the time the failure
        // is reported.
        EXPECT_FALSE(downloadFoldersLeft()) << c.what;
        // A failed download leaves nothing behind that could be installed, and the refusal is
        // reported before the call returns.
        updater->performInstallAndRelaunch();
        EXPECT_EQ(fresh.states().back().message, "No downloaded update found.") << c.what;
    }
    auto updater = installer();
    // The scheme alone decides, so no server needs to listen at this address.
    updater->download("http://127.0.0.1:1/pkg", std::nullopt, "2.0");
    EXPECT_EQ(recorder.final().message, "The update download URL is not HTTPS and was refused.");
    // After the whole series the installed program is still the old one.
    EXPECT_EQ(sorvi::testing::readFileText(dir / "opt/Sorvi/bin/sorvi-app"), fakeProgram("old"));
    EXPECT_FALSE(quitRequested);
}

TEST_F(UpdateInstallerFixture, NewDownloadAndCancelRemoveTheEarlierFolder) {
    serve("/pkg", httpReply(200, package("2.0", key)));
    serve("/slow", LoopbackReply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial", std::chrono::seconds(30)});
    auto updater = installer();
    // A second download replaces the first, which ends without a word.
    updater->download(server.url("/slow"), std::nullopt, "2.0");
    // Once the server has the request, the first transfer has its folder and is receiving.
    ASSERT_TRUE(waitUntil([&] { return wasRequested("/slow"); }));
    // The server handles one connection at a time and holds the slow one until its client leaves,
    // so this package arrives only after the first transfer has let go.
    updater->download(server.url("/pkg"), std::nullopt, "2.0");
    ASSERT_EQ(recorder.final().state, State::Case::readyToInstall);
    // The first transfer notices its cancellation at its next stall check and removes its folder.
    EXPECT_TRUE(waitUntil([&] { return downloadFolderCount() == 1; }));
    // A replaced download must end silently; a failure reported for it would look like a failure
    // of the new one.
    for (const auto& state : recorder.states()) EXPECT_NE(state.state, State::Case::failed) << state.message;
    EXPECT_EQ(downloadFolderCount(), 1);
    // The folder is checked right after the call, so cancel() has to remove it before returning.
    updater->cancel();
    EXPECT_FALSE(downloadFoldersLeft());
    updater->performInstallAndRelaunch();
    EXPECT_EQ(recorder.states().back().message, "No downloaded update found.");
    // Every transfer has ended once the installer is gone: none reported a failure late.
    updater.reset();
    const std::vector<State> states = recorder.states();
    // The last state is left out: it is the "No downloaded update found." failure that the test
    // itself caused above.
    for (std::size_t i = 0; i + 1 < states.size(); ++i) EXPECT_NE(states[i].state, State::Case::failed) << states[i].message;
}

// A prefix the install step did not lay out for Sorvi alone (a shared "~/.local" without the
// stamp) is refused before anything is downloaded; a package that would overwrite another
// program's file in the prefix is refused before anything is replaced.
TEST_F(UpdateInstallerFixture, OnlyTheStampedFilesOfAnInstallationAreEverReplaced) {
    serve("/pkg", httpReply(200, package("2.0", key)));
    fs::remove(dir / "opt/Sorvi/share/sorvi/installed-files");
    auto unstamped = installer();
    unstamped->download(server.url("/pkg"), std::nullopt, "2.0");
    EXPECT_EQ(recorder.final().state, State::Case::failed);
    EXPECT_EQ(recorder.final().message,
              "This copy of Sorvi was not set up by its own installation step, so it can't update itself. Download "
              "and install the update manually.");
    // The message alone would not prove that nothing was fetched; the server's record of requests
    // does.
    EXPECT_FALSE(wasRequested("/pkg"));

    // The stamp does not name share/notes.txt, which another program keeps there.
    dir.writeFile("opt/Sorvi/share/sorvi/installed-files", InstallationStamp::text({"bin/sorvi-app"}));
    dir.writeFile("opt/Sorvi/share/notes.txt", "another program's notes");
    auto colliding = installer();
    colliding->download(server.url("/pkg"), std::nullopt, "2.0");
    // The package itself is sound, so the collision does not show yet. The recorder still ends in
    // the failure from above, so this relies on download() reporting its start before it returns.
    ASSERT_EQ(recorder.final().state, State::Case::readyToInstall) << recorder.final().message;
    colliding->performInstallAndRelaunch();
    // final() returns the earlier ready state at once as long as nothing newer has come, so it is
    // asked repeatedly until the failure appears.
    ASSERT_TRUE(waitUntil([&] { return recorder.final().state == State::Case::failed; }));
    EXPECT_EQ(recorder.final().message, "Installation of the update failed.");
    EXPECT_FALSE(quitRequested);
    // The program is checked too: a collision in one file must keep the others from being
    // replaced.
    EXPECT_EQ(sorvi::testing::readFileText(dir / "opt/Sorvi/share/notes.txt"), "another program's notes");
    EXPECT_EQ(sorvi::testing::readFileText(dir / "opt/Sorvi/bin/sorvi-app"), fakeProgram("old"));
}

// A package whose files carry a set-user-id or set-group-id bit after extraction (a folder
// checked again later, or one another hand changed) is refused: no signed mode has those bits.
TEST_F(UpdateInstallerFixture, SetIdBitsOnAPackagesFilesAreRefused) {
    (void)package("2.0", key);
    // Set up like the fixture's installers but called directly on the archive that package() left
    // on disk, so no download is involved.
    const UpdateBundleVerifier verifier{kBundle, {key.publicKey()}, "Sorvi", "bin/sorvi-app"};
    // Each bit gets a freshly extracted copy, so the second round does not see the first one's
    // change.
    for (const auto bits : {fs::perms::set_uid, fs::perms::set_gid}) {
        auto extracted = extractPackageArchive(dir / "pkg.tar", dir / "tmp", "check-");
        ASSERT_TRUE(extracted.ok()) << extracted.error().describe();
        // Passing here first shows that the refusal below comes from the added bit and nothing
        // else.
        ASSERT_TRUE(verifier.verify(extracted->path(), "2.0", "1.5").ok()) << "sound before the change";
        fs::permissions(extracted->path() + "/Sorvi/bin/sorvi-app", bits, fs::perm_options::add);
        auto refused = verifier.verify(extracted->path(), "2.0", "1.5");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, "a file of the package is set-user-id or set-group-id");
    }
}

TEST(InstallationStampTest, NamesRelativePathsOnlyAndItself) {
    // The first line names the format and its version; a list without it is refused, as the first
    // bad sample shows.
    const std::string header = "sorvi-installed-files 1\n";
    EXPECT_TRUE(InstallationStamp::parse(header + "bin/Sorvi\nshare/sorvi/installed-files\n"));
    // The others are, in order: a stamp that does not name itself, an absolute path, a "..", an
    // empty component, an empty line and a "." component. The listed names decide which files
    // under the prefix get replaced, so one that leads out of it would reach other programs'
    // files.
    for (const std::string& bad : {std::string("bin/Sorvi\nshare/sorvi/installed-files\n"), header + "bin/Sorvi\n",
                                  header + "/usr/bin/ls\nshare/sorvi/installed-files\n",
                                  header + "bin/../../etc/passwd\nshare/sorvi/installed-files\n",
                                  header + "bin//x\nshare/sorvi/installed-files\n",
                                  header + "\nshare/sorvi/installed-files\n",
                                  header + "./bin\nshare/sorvi/installed-files\n"}) {
        EXPECT_FALSE(InstallationStamp::parse(bad)) << bad;
    }
}

TEST(UpdateInstallTargetTest, PackageManagerInstallationsAreNotReplaced) {
    scan::AppLocalization::setStandardSources(
        {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
    // The location gives this answer, which differs from the one for a merely unstamped folder.
    // Below, /usr/local gets the latter although it also lies under /usr.
    auto owned = UpdateInstaller::installTarget("/usr/lib/sorvi");
    ASSERT_FALSE(owned.ok());
    EXPECT_EQ(owned.error().operation, "packageManagerOwned");
    EXPECT_EQ((UpdateInstallerError{UpdateInstallerError::Kind::packageManagerOwned, {}}.description()),
              "Sorvi was installed by the system's package manager. Update it with the package manager.");
    TempDir dir{"sorvi-target"};
    dir.writeFile("app/bin/x", "x");
    // A folder the install step did not stamp, /usr/local included, is not Sorvi's to replace.
    for (const std::string& prefix : {dir / "app", std::string("/usr/local")}) {
        auto unstamped = UpdateInstaller::installTarget(prefix);
        ASSERT_FALSE(unstamped.ok()) << prefix;
        EXPECT_EQ(unstamped.error().operation, "notOwnInstallation") << prefix;
    }
    // Nothing but the stamp changes between the refusal above and the acceptance here. The target
    // that comes back is the prefix itself.
    dir.writeFile("app/share/sorvi/installed-files", InstallationStamp::text({"bin/x"}));
    EXPECT_EQ(UpdateInstaller::installTarget(dir / "app").value(), dir / "app");
}

TEST(RelaunchScriptTest, ArgumentsAreNeverInterpretedAndAFailedCopyKeepsTheOldApplication) {
    TempDir dir{"sorvi-script"};
    // Names that would run commands if the script pasted them into its text.
    const std::string target = dir / "app $(touch pwned) `touch pwned2`";
    // The program writes its mark two folders above its own bin, which is the test folder, so the
    // mark shows that it was started and which version ran.
    dir.writeFile("app $(touch pwned) `touch pwned2`/bin/run", "#!/bin/bash\necho relaunched > \"$(dirname \"$0\")/../../relaunched\"\n");
    fs::permissions(target + "/bin/run", fs::perms(0755));
    dir.writeFile("app $(touch pwned) `touch pwned2`/bin/other", "another program");
    const std::string script = dir / "relaunch.sh";
    std::ofstream(script) << UpdateInstaller::relaunchScript();
    platform::LinuxCommandRunner runner;
    // Runs the script as the installer's helper would find things: the private folder holds the
    // lists of old and new files, and the arguments are the process to await, the target, the
    // source, the private folder and the program to reopen. Each run needs its own private folder,
    // because the script deletes it.
    auto run = [&](const std::string& source, const std::string& privateDir, const std::string& newFiles) {
        // writeFile takes names relative to the test folder, so only the last part of the private
        // folder's path is used.
        dir.writeFile(fs::path(privateDir).filename().string() + "/old-files", "bin/run\n");
        dir.writeFile(fs::path(privateDir).filename().string() + "/new-files", newFiles);
        platform::CommandRequest request;
        request.program = "/bin/bash";
        request.arguments = {script, std::to_string(kEndedProcess), target, source, privateDir, "bin/run"};
        request.timeout = std::chrono::seconds(20);
        return runner.run(request);
    };
    // A source that cannot be copied: the old application stays and is reopened.
    auto failedCopy = run(dir / "missing", dir / "private-1", "bin/run\nshare/x\n");
    // This says just that the script could be run; whether the swap worked is in the exit code.
    ASSERT_TRUE(failedCopy.ok());
    EXPECT_EQ(failedCopy->exitCode, 1);
    EXPECT_TRUE(fs::exists(target + "/bin/run"));
    EXPECT_FALSE(fs::exists(dir / "private-1"));
    (void)waitUntil([&] { return !sorvi::testing::readFileText(dir / "relaunched").empty(); });
    EXPECT_EQ(sorvi::testing::readFileText(dir / "relaunched"), "relaunched\n");  // the old application reopened
    // Without this the next wait would end at once on the old mark.
    fs::remove(dir / "relaunched");

    dir.writeFile("new/bin/run", "#!/bin/bash\necho new > \"$(dirname \"$0\")/../../relaunched\"\n");
    fs::permissions(dir / "new/bin/run", fs::perms(0755));
    dir.writeFile("new/share/x", "x");
    // share/x is in the new list but not in the old one, so it has to be added and not swapped.
    auto replaced = run(dir / "new", dir / "private-2", "bin/run\nshare/x\n");
    ASSERT_TRUE(replaced.ok());
    EXPECT_EQ(replaced->exitCode, 0) << replaced->standardError;
    // "#!/bin/bash" and its line break take 12 characters, so the new program's command starts at
    // position 12.
    EXPECT_EQ(sorvi::testing::readFileText(target + "/bin/run").find("echo new"), 12u);
    EXPECT_EQ(sorvi::testing::readFileText(target + "/share/x"), "x");
    EXPECT_EQ(sorvi::testing::readFileText(target + "/bin/other"), "another program");
    // Just run and other: a staged or set-aside copy left in bin would be a third entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(target + "/bin"), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(dir / "private-2"));
    (void)waitUntil([&] { return !sorvi::testing::readFileText(dir / "relaunched").empty(); });
    EXPECT_EQ(sorvi::testing::readFileText(dir / "relaunched"), "new\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));
    // The script, the application, the source and the relaunch mark: no backup or staging copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace sorvi::updates
