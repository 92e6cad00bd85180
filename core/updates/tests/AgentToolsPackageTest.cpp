/*
 * Runs AgentToolsPackageInstaller on archives built during the test and checks its result, the
 * store's state and what remains on disk. The fixture holds two fake programs, a manifest made
 * from them and a signing key; signedEntries() combines these into a package that installs. A
 * refusal test changes one ingredient, either before signing, so that the signature still holds,
 * or after it. Whole messages are compared, which shows which check refused the package.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestPackages.h"
#include "core/updates/AgentToolsPackageInstaller.h"
#include "core/updates/AgentToolsRelease.h"
#include "platform/Sha256.h"
#include "platform/testing/TempDir.h"

namespace sorvi::updates {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::TempDir;
using namespace testing;

// Members initialise in the order written here: dir must precede store, and both programs must
// precede manifest, which is built from them.
class PackageFixture : public ::testing::Test {
protected:
    TempDir dir{"sorvi-package"};
    SigningKey key;
    AgentToolsVersionStore store{"", dir / "home"};
    std::string executable = fakeProgram("cli");
    std::string worker = fakeProgram("worker");
    AgentToolsManifest manifest = toolManifest("1.4.0", "120", executable, worker);

    void SetUp() override {
        dir.makeDir("home");
        dir.makeDir("tmp");
    }

    // An empty list stands for the fixture's own key, so a test passes keys only when the choice
    // of trusted keys matters.
    AgentToolsPackageInstaller installer(std::vector<std::string> keys = {}) const {
        if (keys.empty()) keys.push_back(key.publicKey());
        return AgentToolsPackageInstaller(store, {kTestTeam, std::move(keys), dir / "tmp", {}});
    }
    std::string package(std::vector<ArchiveEntry> entries, const std::string& name = "package.tar") const {
        // The ending of the name picks the format. Without the length test, a name shorter than
        // four characters would wrap the subtraction and make substr throw.
        const bool zip = name.size() > 4 && name.substr(name.size() - 4) == ".zip";
        writeArchive(dir / name, entries, zip);
        return dir / name;
    }
    // Signing comes last, so whatever a caller changes in the returned entries counts as a change
    // made after signing.
    std::vector<ArchiveEntry> signedEntries() const {
        auto entries = toolPackageEntries(manifest, executable, worker);
        signEntries(entries, key, "com.halvotek.sorvi.agent-tools", manifest.releaseIdentifier());
        return entries;
    }
};

TEST_F(PackageFixture, GoodPackageIsInstalledAndItsPrivateFolderRemoved) {
    const std::string path = package(signedEntries());
    // A rotated key: the package signed by the second trusted key is accepted too.
    SigningKey retired;
    // The signer's key stands second, so a mismatch with the first must not end the search. The
    // last argument is the archive's real digest, which the published SHA-256 check has to accept.
    auto installed = installer({retired.publicKey(), key.publicKey()}).install(path, manifest, fileSha256Hex(path).value());
    ASSERT_TRUE(installed.ok()) << installed.error().describe();
    EXPECT_EQ(installed->manifest, manifest);
    EXPECT_EQ(store.inspect().state, AgentToolsInstallationState::Case::installed);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    // The same package as a zip archive, installed again: the release is reused.
    auto again = installer().install(package(signedEntries(), "again.zip"), std::nullopt);
    ASSERT_TRUE(again.ok());
    // An unchanged installation time is how the test tells reuse from a second installation.
    EXPECT_EQ(again->installedAt, installed->installedAt);
}

TEST_F(PackageFixture, TamperedPackagesAreRefusedAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        // Called inside the loop, so each case builds its own entries and no change carries over
        // to the next.
        std::function<std::vector<ArchiveEntry>()> entries;
        std::string message;
    };
    const std::string refusedPrefix = "The Agent Tools package is invalid: ";
    const Case cases[] = {
        {"link entry",
         [&] {
             // The link is also a file the manifest does not list, yet the message expected is the
             // one about links: the archive's entries must be checked before its files are
             // compared with the manifest.
             auto e = signedEntries();
             e.insert(e.begin(), {"SorviAgentTools/escape", "/etc/passwd", 0777, EntryType::symlink});
             return e;
         },
         refusedPrefix + "the archive holds a link"},
        {"hard link entry",
         [&] {
             auto e = signedEntries();
             e.insert(e.begin(), {"SorviAgentTools/hard", "/etc/passwd", 0644, EntryType::hardlink});
             return e;
         },
         refusedPrefix + "the archive holds a link"},
        {"../ entry",
         [&] {
             auto e = signedEntries();
             // The first ".." cancels the package folder and the second climbs out of the folder
             // being unpacked into.
             e.insert(e.begin(), {"SorviAgentTools/../../escaped", "x", 0644, EntryType::file});
             return e;
         },
         refusedPrefix + "the archive holds an entry with an unsafe name"},
        {"absolute entry",
         [&] {
             auto e = signedEntries();
             e.insert(e.begin(), {"/tmp/escaped", "x", 0644, EntryType::file});
             return e;
         },
         refusedPrefix + "the archive holds an entry with an unsafe name"},
        {"program changed after signing",
         [&] {
             auto e = signedEntries();
             // The signature itself stays genuine; only the content no longer fits the digest that
             // was signed.
             e[1].content = fakeProgram("evil");
             return e;
         },
         refusedPrefix + "a file of the package does not match its signed digest"},
        {"file added after signing",
         [&] {
             auto e = signedEntries();
             e.push_back({"SorviAgentTools/extra", "x", 0644, EntryType::file});
             return e;
         },
         refusedPrefix + "the package holds a file its manifest does not list"},
        {"untrusted key",
         [&] {
             // Contents, identifier and version are all correct here, so the key alone causes the
             // refusal.
             SigningKey stranger;
             auto e = toolPackageEntries(manifest, executable, worker);
             signEntries(e, stranger, "com.halvotek.sorvi.agent-tools", manifest.releaseIdentifier());
             return e;
         },
         refusedPrefix + "the package's signature is not from a trusted key"},
        {"signed program differs from the manifest's digest",
         [&] {
             // Signed after the swap, so signature and signed digests agree. The manifest still
             // carries the digest of the original program, which needs a check of its own.
             auto e = toolPackageEntries(manifest, fakeProgram("other"), worker);
             signEntries(e, key, "com.halvotek.sorvi.agent-tools", manifest.releaseIdentifier());
             return e;
         },
         refusedPrefix + "binary digest mismatch"},
        {"not a program for this machine",
         [&] {
             // The manifest is made from the script text too, so its digest matches and only the
             // program's format is left to fail.
             auto m = toolManifest("1.4.0", "120", "#!/bin/sh\n", worker);
             auto e = toolPackageEntries(m, "#!/bin/sh\n", worker);
             signEntries(e, key, "com.halvotek.sorvi.agent-tools", m.releaseIdentifier());
             return e;
         },
         refusedPrefix + "sorvi is not a program for this machine"},
        {"sorvi missing",
         [&] {
             auto e = toolPackageEntries(manifest, executable, worker);
             // Index 1 is the sorvi program. It goes before signing, so the signed list lacks it
             // as well and the refusal must come from looking for the program itself.
             e.erase(e.begin() + 1);
             signEntries(e, key, "com.halvotek.sorvi.agent-tools", manifest.releaseIdentifier());
             return e;
         },
         refusedPrefix + "sorvi is missing or is a symbolic link"},
    };
    for (const auto& c : cases) {
        auto result = installer().install(package(c.entries()), std::nullopt);
        // Stops the whole test if a package is accepted, since the next line reads an error that
        // would not exist.
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "escaped")) << c.what;
        EXPECT_EQ(store.inspect().state, AgentToolsInstallationState::Case::notInstalled) << c.what;
    }
}

TEST_F(PackageFixture, ManifestMustMatchFeedTeamAndProtocol) {
    auto feed = manifest;
    feed.executableSHA256 = platform::sha256Hex(executable);
    // The digest keeps its value and changes only in letter case, "ab" to "AB", yet the feed must
    // count as different: the comparison is by exact text.
    for (char& c : *feed.executableSHA256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto differs = installer().install(package(signedEntries()), feed);
    ASSERT_FALSE(differs.ok());
    EXPECT_EQ(differs.error().message, "The Agent Tools package is invalid: release feed and package manifest differ");

    // Signs whatever manifest it is given around the unchanged programs, so the refusals below
    // come from the manifest's fields and not from a broken signature.
    auto buildPackage = [&](AgentToolsManifest m) {
        auto e = toolPackageEntries(m, executable, worker);
        signEntries(e, key, "com.halvotek.sorvi.agent-tools", m.releaseIdentifier());
        return package(e);
    };
    auto wrongTeam = manifest;
    wrongTeam.teamIdentifier = "ZZZZZ99999";
    wrongTeam.workerProtocolMajor = 2;  // the team is reported first
    auto team = installer().install(buildPackage(wrongTeam), std::nullopt);
    ASSERT_FALSE(team.ok());
    EXPECT_EQ(team.error().message, "Agent Tools signing team mismatch. Expected ABCDE12345, found ZZZZZ99999.");

    auto protocol = manifest;
    protocol.workerProtocolMajor = 2;
    EXPECT_EQ(installer().install(buildPackage(protocol), std::nullopt).error().message,
              "The Agent Tools package is invalid: unsupported protocol version");
    auto noDigest = manifest;
    // One absent digest is enough to refuse, though the other program's is still there.
    noDigest.workerSHA256.reset();
    EXPECT_EQ(installer().install(buildPackage(noDigest), std::nullopt).error().message,
              "The Agent Tools package is invalid: signed manifest is missing binary digests");
    // The package is valid here; only the published digest passed beside it is wrong.
    EXPECT_EQ(installer().install(package(signedEntries()), std::nullopt, std::string(64, '0')).error().message,
              "The Agent Tools download did not match its published SHA-256.");
    // Checked once at the end, this covers all five refusals above.
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

}  // namespace
}  // namespace sorvi::updates
