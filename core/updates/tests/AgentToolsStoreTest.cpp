#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestPackages.h"
#include "core/updates/AgentToolsVersionStore.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/TempDir.h"

namespace sorvi::updates {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::TempDir;
using testing::fakeProgram;
using testing::toolManifest;
using DamageKind = AgentToolsInstallationDamage::Kind;
using StoreKind = AgentToolsStoreError::Kind;

std::optional<AgentToolsStoreError> storeError(const platform::Error& error) { return AgentToolsStoreError::from(error); }

class StoreFixture : public ::testing::Test {
protected:
    TempDir dir{"sorvi-store"};
    std::string home = dir / "home";
    AgentToolsVersionStore store{"", home};

    void SetUp() override { dir.makeDir("home"); }

    // A verified folder as the package installer hands it over.
    std::string artifact(const std::string& name, const AgentToolsManifest& manifest, const std::string& executable,
                         const std::string& worker) const {
        dir.writeFile(name + "/sorvi", executable);
        dir.writeFile(name + "/sorvi-scanner-worker", worker);
        dir.writeFile(name + "/manifest.json", manifest.toJsonText());
        return dir / name;
    }
    std::string standardArtifact(const std::string& name, const std::string& version, const std::string& tag) const {
        const std::string executable = fakeProgram("cli-" + tag);
        const std::string worker = fakeProgram("worker-" + tag);
        return artifact(name, toolManifest(version, "1", executable, worker), executable, worker);
    }
};

TEST_F(StoreFixture, InstallReuseUpgradeAndRepair) {
    auto first = store.activateVerifiedArtifact(standardArtifact("a1", "1.0", "one"));
    ASSERT_TRUE(first.ok()) << first.error().describe();
    EXPECT_EQ(first->releasePath, store.releasesPath() + "/1.0-1");
    EXPECT_EQ(sorvi::testing::readFileText(first->executablePath), fakeProgram("cli-one"));
    EXPECT_EQ(fs::status(first->executablePath).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::read_symlink(store.currentPath()), "releases/1.0-1");

    // The identical release again: nothing written, same installation (same installedAt).
    const auto receiptTime = fs::last_write_time(first->releasePath + "/receipt.json");
    auto again = store.activateVerifiedArtifact(standardArtifact("a1b", "1.0", "one"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(fs::last_write_time(first->releasePath + "/receipt.json"), receiptTime);

    // Upgrade: 2.0 becomes current, 1.0 stays.
    auto second = store.activateVerifiedArtifact(standardArtifact("a2", "2.0", "two"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(fs::read_symlink(store.currentPath()), "releases/2.0-1");
    EXPECT_TRUE(fs::is_directory(first->releasePath));
    ASSERT_EQ(store.inspect().state, AgentToolsInstallationState::Case::installed);
    EXPECT_EQ(store.inspect().installation->manifest.productVersion, "2.0");

    // Going back to an identical 1.0 only switches `current`.
    auto back = store.activateVerifiedArtifact(standardArtifact("a1c", "1.0", "one"));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->installedAt, first->installedAt);
    EXPECT_EQ(fs::read_symlink(store.currentPath()), "releases/1.0-1");

    // Same manifest, different bytes on disk: a repair folder, the old one untouched.
    std::ofstream(first->executablePath, std::ios::trunc) << "damaged";
    auto repaired = store.activateVerifiedArtifact(standardArtifact("a1d", "1.0", "one"));
    ASSERT_TRUE(repaired.ok()) << repaired.error().describe();
    EXPECT_EQ(fs::path(repaired->releasePath).filename().string().rfind("1.0-1-repair-", 0), 0u);
    EXPECT_EQ(sorvi::testing::readFileText(first->executablePath), "damaged");
    EXPECT_EQ(sorvi::testing::readFileText(repaired->executablePath), fakeProgram("cli-one"));
    // No staging or temporary link is left in the root.
    for (const auto& entry : fs::directory_iterator(store.rootPath())) {
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(name == "releases" || name == "current" || name == ".sorvi-agent-tools.json") << name;
    }
}

TEST_F(StoreFixture, RefusesWhatItDoesNotOwn) {
    ASSERT_TRUE(store.activateVerifiedArtifact(standardArtifact("a1", "1.0", "one")).ok());
    // Same identifier, another team: conflict, nothing changes.
    const std::string executable = fakeProgram("x");
    auto other = toolManifest("1.0", "1", executable, executable);
    other.teamIdentifier = "ZZZZZ99999";
    auto conflict = store.activateVerifiedArtifact(artifact("b", other, executable, executable));
    ASSERT_FALSE(conflict.ok());
    EXPECT_EQ(storeError(conflict.error())->kind, StoreKind::releaseConflict);
    EXPECT_EQ(conflict.error().message, "A different Agent Tools release already exists at 1.0-1.");

    // A root with someone else's marker: unownedRoot and nothing written.
    TempDir foreign{"sorvi-foreign"};
    foreign.writeFile("root/.sorvi-agent-tools.json", R"({"schemaVersion":1,"owner":"someone.else"})");
    AgentToolsVersionStore foreignStore(foreign / "root", home);
    auto refused = foreignStore.activateVerifiedArtifact(standardArtifact("a3", "3.0", "three"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "The Agent Tools directory is not owned by Sorvi.");
    EXPECT_FALSE(fs::exists(foreign / "root/releases"));
    EXPECT_FALSE(foreignStore.remove().ok());
    EXPECT_TRUE(fs::exists(foreign / "root/.sorvi-agent-tools.json"));

    // A root that is a link is refused for activation and removal.
    foreign.makeDir("real");
    foreign.makeSymlink(foreign / "real", "linked");
    AgentToolsVersionStore linkedStore(foreign / "linked", home);
    auto linked = linkedStore.activateVerifiedArtifact(standardArtifact("a4", "4.0", "four"));
    ASSERT_FALSE(linked.ok());
    EXPECT_EQ(storeError(linked.error())->kind, StoreKind::unsafeSymbolicLink);
    EXPECT_EQ(storeError(linkedStore.remove().error())->kind, StoreKind::unsafeSymbolicLink);
    EXPECT_TRUE(fs::is_empty(foreign / "real"));
}

TEST_F(StoreFixture, ProgramsAreCheckedWhileCopied) {
    // A program changed after verification no longer matches the manifest's digest.
    const std::string executable = fakeProgram("cli");
    const auto manifest = toolManifest("1.0", "1", executable, fakeProgram("worker"));
    auto changed = store.activateVerifiedArtifact(artifact("a", manifest, fakeProgram("swapped"), fakeProgram("worker")));
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(changed.error().message, "The verified Agent Tools artifact is invalid: binary digest mismatch");
    EXPECT_EQ(store.inspect().state, AgentToolsInstallationState::Case::notInstalled);
    EXPECT_TRUE(fs::is_empty(store.releasesPath()));
    for (const auto& entry : fs::directory_iterator(store.rootPath())) {
        EXPECT_EQ(entry.path().filename().string().rfind(".staging-", 0), std::string::npos);
    }
}

TEST_F(StoreFixture, ManifestRules) {
    const auto good = toolManifest("1.0", "1", "a", "b");
    EXPECT_TRUE(AgentToolsVersionStore::validateManifest(good).ok());
    struct Case {
        const char* what;
        void (*change)(AgentToolsManifest&);
    };
    const Case cases[] = {
        {"schema 2", [](AgentToolsManifest& m) { m.schemaVersion = 2; }},
        {"slash in version", [](AgentToolsManifest& m) { m.productVersion = "1.0/2"; }},
        {"dot version", [](AgentToolsManifest& m) { m.productVersion = "."; }},
        {"empty build", [](AgentToolsManifest& m) { m.build = ""; }},
        {"wire 0", [](AgentToolsManifest& m) { m.wireMajor = 0; }},
        {"team of 9", [](AgentToolsManifest& m) { m.teamIdentifier = "ABCDE1234"; }},
        {"lower-case team", [](AgentToolsManifest& m) { m.teamIdentifier = "abcde12345"; }},
        {"digest of 63", [](AgentToolsManifest& m) { m.executableSHA256 = std::string(63, 'a'); }},
        {"digest with g", [](AgentToolsManifest& m) { m.workerSHA256 = std::string(63, 'a') + "g"; }},
    };
    for (const auto& c : cases) {
        auto manifest = good;
        c.change(manifest);
        auto result = AgentToolsVersionStore::validateManifest(manifest);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message, "The Agent Tools manifest is invalid.") << c.what;
    }
    auto noDigests = good;
    noDigests.executableSHA256.reset();
    noDigests.workerSHA256.reset();
    EXPECT_TRUE(AgentToolsVersionStore::validateManifest(noDigests).ok());
}

TEST_F(StoreFixture, InspectReportsEachDamage) {
    EXPECT_EQ(store.inspect().state, AgentToolsInstallationState::Case::notInstalled);
    auto installed = store.activateVerifiedArtifact(standardArtifact("a1", "1.0", "one"));
    ASSERT_TRUE(installed.ok());
    const std::string root = store.rootPath();
    auto setCurrent = [&](const std::string& destination) {
        fs::remove(root + "/current");
        fs::create_symlink(destination, root + "/current");
    };
    auto damage = [&] { return store.inspect().damage.value_or(AgentToolsInstallationDamage{}).kind; };

    setCurrent(root + "/releases/1.0-1");  // absolute form does not count
    EXPECT_EQ(damage(), DamageKind::invalidCurrentLink);
    setCurrent("releases/a/b");
    EXPECT_EQ(damage(), DamageKind::invalidCurrentLink);
    setCurrent("releases/9.9-1");
    EXPECT_EQ(damage(), DamageKind::missingCurrentTarget);
    fs::create_directory_symlink(root + "/releases/1.0-1", root + "/releases/9.9-1");
    EXPECT_EQ(store.inspect().damage->path, root + "/releases/9.9-1");
    setCurrent("releases/1.0-1");
    EXPECT_EQ(store.inspect().state, AgentToolsInstallationState::Case::installed);

    fs::rename(root + "/releases/1.0-1/receipt.json", dir / "receipt.json");
    std::ofstream(root + "/releases/1.0-1/receipt.json")
        << sorvi::testing::readFileText(dir / "receipt.json").replace(sorvi::testing::readFileText(dir / "receipt.json").find("com.halvotek"), 12, "org.example.");
    EXPECT_EQ(damage(), DamageKind::invalidReceipt);
    fs::rename(dir / "receipt.json", root + "/releases/1.0-1/receipt.json");
    fs::remove(root + "/releases/1.0-1/libexec/sorvi-scanner-worker");
    EXPECT_EQ(damage(), DamageKind::invalidReleaseLayout);
    fs::remove(root + "/.sorvi-agent-tools.json");
    EXPECT_EQ(damage(), DamageKind::unownedRoot);
}

TEST_F(StoreFixture, CommandLinkNeverReplacesForeignEntries) {
    auto notInstalled = store.installPathLink();
    ASSERT_FALSE(notInstalled.ok());
    EXPECT_EQ(notInstalled.error().message, "The Agent Tools installation is damaged: missingCurrentTarget.");
    EXPECT_EQ(store.pathLinkStatus(), AgentToolsPathLinkStatus::missing);

    ASSERT_TRUE(store.activateVerifiedArtifact(standardArtifact("a1", "1.0", "one")).ok());
    auto created = store.installPathLink();
    ASSERT_TRUE(created.ok()) << created.error().describe();
    EXPECT_EQ(created->result, AgentToolsPathLinkResult::Case::created);
    EXPECT_EQ(fs::read_symlink(home + "/.local/bin/sorvi"), store.rootPath() + "/current/bin/sorvi");
    EXPECT_EQ(sorvi::testing::readFileText(home + "/.local/bin/sorvi"), fakeProgram("cli-one"));
    EXPECT_EQ(store.installPathLink()->result, AgentToolsPathLinkResult::Case::alreadyInstalled);
    EXPECT_EQ(store.pathLinkStatus(), AgentToolsPathLinkStatus::linked);

    // The link follows a new release without being rewritten.
    ASSERT_TRUE(store.activateVerifiedArtifact(standardArtifact("a2", "2.0", "two")).ok());
    EXPECT_EQ(sorvi::testing::readFileText(home + "/.local/bin/sorvi"), fakeProgram("cli-two"));

    // Foreign entries at the link's place: a file, a link elsewhere, a link naming the same
    // file in another written form.
    for (const std::string& destination : {std::string("FILE"), std::string("/usr/bin/env"),
                                           store.rootPath() + "/releases/2.0-1/bin/sorvi"}) {
        ASSERT_TRUE(store.removePathLink().ok());
        if (destination == "FILE") {
            std::ofstream(home + "/.local/bin/sorvi") << "mine";
        } else {
            fs::create_symlink(destination, home + "/.local/bin/sorvi");
        }
        EXPECT_EQ(store.pathLinkStatus(), AgentToolsPathLinkStatus::conflict) << destination;
        auto install = store.installPathLink();
        ASSERT_FALSE(install.ok());
        EXPECT_EQ(install.error().message,
                  "Sorvi will not overwrite the existing PATH entry at " + home + "/.local/bin/sorvi.");
        EXPECT_FALSE(store.removePathLink().ok());
        ASSERT_TRUE(store.remove().ok());  // removes the store, leaves the entry
        EXPECT_FALSE(fs::exists(store.rootPath()));
        if (destination == "FILE") {
            EXPECT_EQ(sorvi::testing::readFileText(home + "/.local/bin/sorvi"), "mine");
        } else {
            EXPECT_EQ(fs::read_symlink(home + "/.local/bin/sorvi"), destination);
        }
        fs::remove(home + "/.local/bin/sorvi");
        ASSERT_TRUE(store.activateVerifiedArtifact(standardArtifact("r" + std::to_string(destination.size()), "2.0", "two")).ok());
        ASSERT_TRUE(store.installPathLink().ok());
    }

    // A ~/.local/bin that is a link is not used.
    ASSERT_TRUE(store.removePathLink().ok());
    fs::rename(home + "/.local/bin", dir / "dotfiles-bin");
    fs::create_directory_symlink(dir / "dotfiles-bin", home + "/.local/bin");
    auto linkedFolder = store.installPathLink();
    ASSERT_FALSE(linkedFolder.ok());
    EXPECT_EQ(linkedFolder.error().message, "Refusing to manage a symbolic link at " + home + "/.local/bin.");
    EXPECT_TRUE(fs::is_empty(dir / "dotfiles-bin"));
}

// The user keeps putting a file of their own where the command link is, and the store's link
// back again, while the link is removed in a loop: the user's file is never removed. The removal
// may move a file aside for an instant and put it back (or keep it beside a new entry under
// another name); a file is lost only when no name in the folder holds it any more, which a
// second name kept elsewhere tells (its link count drops to 1). Bounded by rounds, not time.
TEST_F(StoreFixture, RemovingTheCommandLinkNeverRemovesAFileSwappedInAfterTheCheck) {
    dir.makeDir("home/.local/bin");
    dir.makeDir("kept");
    dir.makeDir("retired");
    const std::string link = home + "/.local/bin/sorvi";
    const std::string spareLink = home + "/.local/bin/.spare-link";
    const std::string spareFile = home + "/.local/bin/.spare-file";
    constexpr int kRounds = 1500;
    std::atomic<bool> done{false};
    int filesPlaced = 0;
    // A short busy wait that leaves the entry in place for a moment without giving up the
    // processor (a yield on a busy machine can take milliseconds, and makes the rounds slow).
    std::atomic<int> spins{0};
    const auto pause = [&] {
        for (int spin = 0; spin < 2000; ++spin) spins.fetch_add(1, std::memory_order_relaxed);
    };
    std::thread user([&] {
        for (int round = 0; round < kRounds; ++round) {
            // Whatever sits at the name now is moved out of the way, never destroyed.
            const std::string retired = dir / ("retired/" + std::to_string(round));
            (void)::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, retired.c_str(), RENAME_NOREPLACE);
            ::unlink(spareLink.c_str());
            if (::symlink(store.pathLinkTarget().c_str(), spareLink.c_str()) != 0) continue;
            if (::renameat2(AT_FDCWD, spareLink.c_str(), AT_FDCWD, link.c_str(), RENAME_NOREPLACE) != 0) continue;
            pause();
            // The user's file replaces the link (only ever a link: the name was just taken by it).
            sorvi::testing::writeFileAt(spareFile, "mine");
            const std::string kept = dir / ("kept/" + std::to_string(round));
            if (::link(spareFile.c_str(), kept.c_str()) != 0) continue;
            if (::rename(spareFile.c_str(), link.c_str()) != 0) continue;
            ++filesPlaced;
            pause();
        }
        done = true;
    });
    int removed = 0;
    while (!done.load()) {
        auto result = store.removePathLinkIfOwned(PathLinkRemoval::lenient);
        if (result.ok() && *result) ++removed;
    }
    user.join();
    int filesLost = 0;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(dir / "kept", code)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && st.st_nlink < 2) ++filesLost;
    }
    ASSERT_FALSE(code);
    EXPECT_EQ(filesLost, 0) << "of " << filesPlaced << " files placed";
    EXPECT_GT(removed, 0);
    EXPECT_GT(filesPlaced, 0);
}

TEST_F(StoreFixture, RemovalRemovesOwnLeftoversAndStopsAtForeignContent) {
    ASSERT_TRUE(store.activateVerifiedArtifact(standardArtifact("a1", "1.0", "one")).ok());
    ASSERT_TRUE(store.installPathLink().ok());
    // A killed activation's staging folder does not block removal.
    dir.writeFile("home/.local/share/Sorvi/AgentTools/.staging-1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB/bin/sorvi", "x");
    // A foreign entry does: nothing is removed.
    dir.writeFile("home/.local/share/Sorvi/AgentTools/notes.txt", "mine");
    auto blocked = store.remove();
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(storeError(blocked.error())->kind, StoreKind::unexpectedManagedContent);
    EXPECT_EQ(store.inspect().state, AgentToolsInstallationState::Case::installed);
    EXPECT_EQ(store.pathLinkStatus(), AgentToolsPathLinkStatus::linked);

    fs::remove(store.rootPath() + "/notes.txt");
    ASSERT_TRUE(store.remove().ok());
    EXPECT_FALSE(fs::exists(store.rootPath()));
    EXPECT_EQ(store.pathLinkStatus(), AgentToolsPathLinkStatus::missing);
    EXPECT_TRUE(fs::is_directory(home + "/.local/bin"));
    EXPECT_EQ(store.inspect().state, AgentToolsInstallationState::Case::notInstalled);
    // Without a root the store's own link is still removed.
    fs::create_symlink(store.pathLinkTarget(), home + "/.local/bin/sorvi");
    EXPECT_TRUE(store.remove().ok());
    EXPECT_FALSE(fs::is_symlink(home + "/.local/bin/sorvi"));

    // A link in a folder the user may not change (left to root by a run under sudo) stays, and
    // the removal says so with the cause. Run as another user than root, who may change anything.
    fs::create_symlink(store.pathLinkTarget(), home + "/.local/bin/sorvi");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    if (::geteuid() == 0) {
        const auto uid = static_cast<uid_t>(sorvi::testing::kUnprivilegedUser);
        for (const std::string& path : {home, home + "/.local"}) ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    }
    ASSERT_EQ(::chmod((home + "/.local/bin").c_str(), 0555), 0);
    const sorvi::testing::ChildOutcome child = sorvi::testing::runInChild([&]() -> std::string {
        if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        auto removed = store.remove();
        return removed.ok() ? std::string("removed") : std::string(std::strerror(removed.error().code));
    });
    ::chmod((home + "/.local/bin").c_str(), 0755);
    if (child.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << child.text.substr(5);
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.text, "Permission denied");
    EXPECT_TRUE(fs::is_symlink(home + "/.local/bin/sorvi"));
}

}  // namespace
}  // namespace sorvi::updates
