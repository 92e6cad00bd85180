/*
 * Runs real removals through HostTrash in a generated home and judges them from several sides.
 * SetUp builds the environment, itemPaths takes an application's paths from the uninstall preview,
 * and remove sends them down the same road as a request made right after a scan. The result is
 * then compared with hashes of the whole tree taken before, with what trash-list reports, and with
 * the log of a shell script that runs in place of flatpak. The tree has to be hashed before remove
 * is called, because the expected tree is that first one minus the removed paths.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/app-previews/FlatpakUninstaller.h"
#include "core/app-previews/UninstallPreview.h"
#include "core/app-previews/tests/LinuxDesktopFixture.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/scan-model/AppLocalization.h"
#include "platform/CommandRunner.h"
#include "platform/Sha256.h"
#include "platform/Trash.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/RouteTestHost.h"

namespace sorvi::pluginhost {
namespace {

namespace fs = std::filesystem;
using cleanup::CleanupItemResult;
using pluginkit::TrashRequest;
using sorvi::testing::TempDir;

// Every object below `root` by relative path: a folder, a link with its target, or a file with
// the hash of its bytes. The Trash folder is left out.
std::map<std::string, std::string> treeHashes(const std::string& root, const std::string& trash) {
    // The values tell kinds apart, so a file replaced by a folder or a link shows up as a
    // difference, as does a single changed byte.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (path == trash) {
            // Without this the iterator would still descend into the Trash on its next step, and
            // each trashed file would count as a new object in the tree.
            it.disable_recursion_pending();
            continue;
        }
        const std::string relative = fs::relative(it->path(), root).string();
        // Asked before is_directory, which follows links and would report a link to a folder as a
        // plain folder.
        if (it->is_symlink()) {
            out[relative] = "link " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[relative] = "folder";
        } else {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out[relative] = platform::toHex(platform::sha256(bytes.str()));
        }
    }
    return out;
}

// `before` without the given paths and everything below them.
std::map<std::string, std::string> without(std::map<std::string, std::string> before, const std::string& root,
                                           const std::vector<std::string>& removed) {
    for (const auto& path : removed) {
        // The path may already be in the Trash when this runs; fs::relative accepts a path whose
        // last parts no longer exist.
        const std::string relative = fs::relative(path, root).string();
        // The added slash keeps siblings that only share a prefix: removing "app/x" drops "app/x"
        // and "app/x/y" but keeps "app/xy".
        std::erase_if(before, [&](const auto& entry) {
            return entry.first == relative || entry.first.starts_with(relative + "/");
        });
    }
    return before;
}

// A generated Linux home whose data folder holds the Trash, a plan store and history of their
// own, and a recording stand-in of `flatpak` that only writes down how it was called.
class HostUninstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is fixed because the tests compare English text, such as the reason for a
        // missing flatpak.
        scan::AppLocalization::setStandardSources({[] { return scan::AppLanguagePreference::English; },
                                                   [] { return std::vector<std::string>{"en-US"}; }});
        // The preview cache is static and outlives a test, while each test has a home of its own,
        // so results of an earlier home must not be reused.
        apppreviews::LocalUninstallPreview::invalidateCache();
        // "$*" joins the arguments with single spaces, and >> adds one line per call. The script
        // ends with the status of printf, so a recorded call also counts as a successful one.
        stateDir.writeFile("flatpak", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\n");
        fs::permissions(stateDir / "flatpak", fs::perms::owner_all);

        platform::FreedesktopTrashOptions trashOptions;
        // Puts the Trash at <data>/Trash, the folder that the tests leave out of treeHashes and
        // that trash-list reads.
        trashOptions.dataHome = fx.data;
        trashOptions.uid = ::getuid();
        environment.home = fx.home;
        environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(stateDir / "plans");
        environment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        apppreviews::FlatpakUninstaller::Command command;
        command.runner = std::make_shared<platform::LinuxCommandRunner>();
        command.program = stateDir / "flatpak";
        command.timeout = std::chrono::seconds(30);
        environment.flatpak = std::make_shared<const apppreviews::FlatpakUninstaller>(fx.data + "/flatpak", command);
    }

    [[nodiscard]] cleanup::CleanupExecutionReceipt remove(const std::vector<std::string>& paths) const {
        // Built anew for each call from the current environment, so a test can replace a member
        // such as environment.flatpak first and have it take effect here.
        const HostTrash trash("uninstall", history, environment, {}, {});
        TrashRequest request;
        request.paths = paths;
        request.scope = cleanup::CleanupPlanScope::Uninstall;
        request.source = scan::ScanItemSource::uninstall();
        request.rationale = scan::DeletionRationale::ApplicationLeftover;
        // scannedNow adds the present identity of each readable path, so the removal sees items
        // unchanged since their scan.
        return trash.removeNow(testing::scannedNow(std::move(request)), scan::CleanupDestination::Trash);
    }

    [[nodiscard]] std::vector<std::string> itemPaths(std::string_view name) const {
        const auto report = apppreviews::LocalUninstallPreview::snapshot(fx.setup(), false, nullptr, {});
        for (const auto& entry : report.entries) {
            if (entry.name != name) continue;
            std::vector<std::string> paths;
            for (const auto& item : entry.scanItems) paths.push_back(item.path());
            return paths;
        }
        // ADD_FAILURE marks the test as failed but does not stop it; the empty list then fails the
        // caller's ASSERT on the paths.
        ADD_FAILURE() << "no entry " << name;
        return {};
    }

    // The original paths in the Trash, as trash-cli (an independent reader of the freedesktop
    // Trash) lists them for this data folder.
    [[nodiscard]] std::set<std::string> trashListed() const {
        platform::CommandRequest request;
        request.program = "/usr/bin/trash-list";
        request.environment = std::vector<std::string>{"XDG_DATA_HOME=" + fx.data, "HOME=" + fx.home,
                                                       "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        request.timeout = std::chrono::seconds(30);
        auto listed = platform::LinuxCommandRunner().run(request);
        // EXPECT does not leave the function, so the result is tested once more before it is read.
        EXPECT_TRUE(listed.ok() && listed->succeeded());
        std::set<std::string> out;
        if (!listed.ok()) return out;
        std::istringstream lines(listed->standardOutput);
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find(fx.dir.path());  // "<date> <time> <path>"; other volumes' trash ignored
            if (at != std::string::npos) out.insert(line.substr(at));
        }
        return out;
    }

    [[nodiscard]] std::string recordedCalls() const {
        // The log exists only after the first call of the script; a missing file reads as empty
        // text, which is how the tests see that flatpak was not called.
        std::ifstream in(calls);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    apppreviews::testing::LinuxDesktopFixture fx{false};
    TempDir stateDir{"sorvi-host-uninstall"};
    // Initialised from stateDir, as history is, so both must stay declared after it.
    std::string calls = stateDir / "calls";
    std::shared_ptr<cleanup::CleanupHistoryStore> history = std::make_shared<cleanup::CleanupHistoryStore>(
        cleanup::CleanupHistoryStore::defaultFileURL(stateDir.path()));
    HostTrashEnvironment environment;
};

TEST_F(HostUninstallTest, AnAppImageGoesToTheTrashWithItsDesktopEntryAndIcon) {
    if (::access("/usr/bin/trash-list", X_OK) != 0) GTEST_SKIP() << "trash-list is not installed (trash-cli)";
    const auto before = treeHashes(fx.dir.path(), fx.data + "/Trash");
    const auto paths = itemPaths("Obsidian");
    const std::vector<std::string> expected{fx.obsidian, fx.obsidianEntry, fx.obsidianIcon};
    // Compared as sets, since the order of the three items does not matter here. ASSERT stops the
    // test before a wrong list is removed.
    ASSERT_EQ(std::set<std::string>(paths.begin(), paths.end()), std::set<std::string>(expected.begin(), expected.end()));

    const auto receipt = remove(paths);
    EXPECT_EQ(receipt.succeededCount, 3) << (receipt.itemReceipts.empty() ? "" : *receipt.itemReceipts[0].reason);
    EXPECT_EQ(trashListed(), std::set<std::string>(expected.begin(), expected.end()));
    // Equality of the whole tree shows both that the three paths left and that nothing else was
    // removed, changed or added.
    EXPECT_EQ(treeHashes(fx.dir.path(), fx.data + "/Trash"), without(before, fx.dir.path(), expected));
    EXPECT_EQ(recordedCalls(), "");
}

TEST_F(HostUninstallTest, AFlatpakIsUninstalledByFlatpakAndItsDataGoesToTheTrash) {
    if (::access("/usr/bin/trash-list", X_OK) != 0) GTEST_SKIP() << "trash-list is not installed (trash-cli)";
    const auto before = treeHashes(fx.dir.path(), fx.data + "/Trash");
    const auto paths = itemPaths("Maps");
    // The order counts here: the application folder comes first, then its data.
    ASSERT_EQ(paths, (std::vector<std::string>{fx.maps, fx.mapsData}));

    const auto receipt = remove(paths);
    EXPECT_EQ(receipt.requestedCount, 2);
    EXPECT_EQ(receipt.succeededCount, 2);
    // One line means one call for the application folder; the data folder is not passed to
    // flatpak. The final newline comes from the script's printf.
    EXPECT_EQ(recordedCalls(), "uninstall --user --noninteractive org.gnome.Maps\n");
    EXPECT_EQ(trashListed(), std::set<std::string>{fx.mapsData});
    // The stand-in removed nothing, and the host moved nothing of the installation itself.
    EXPECT_EQ(treeHashes(fx.dir.path(), fx.data + "/Trash"), without(before, fx.dir.path(), {fx.mapsData}));
    // Both items, though removed in different ways, make a single history entry.
    ASSERT_EQ(history->load().size(), 1u);
}

TEST_F(HostUninstallTest, NothingButAValidApplicationFolderReachesFlatpak) {
    // This test needs no trash-list: a path moved to the Trash would be missing from the second
    // hash, as the Trash itself is left out.
    const auto before = treeHashes(fx.dir.path(), fx.data + "/Trash");
    const std::string apps = fx.data + "/flatpak/app";
    // The paths lie in or near the installation without naming a valid application folder. Two use
    // "..": app/../repo leads to flatpak/repo, and org.gnome.Maps/../-org.evil.App leads to a name
    // starting with a dash, which a command line would read as an option.
    const auto receipt = remove({fx.evil, apps + "/org.gnome.Maps/current/active", apps + "/../repo",
                                 apps + "/org.gnome.Maps/../-org.evil.App", fx.data + "/flatpak", apps});
    EXPECT_EQ(receipt.requestedCount, 6);
    EXPECT_EQ(receipt.succeededCount, 0);
    // Skipped, not Failed: the paths are turned down, and no removal is tried and lost.
    for (const auto& item : receipt.itemReceipts) EXPECT_EQ(item.result, CleanupItemResult::Skipped) << item.path;
    EXPECT_EQ(recordedCalls(), "");
    EXPECT_EQ(treeHashes(fx.dir.path(), fx.data + "/Trash"), before);

    // Checked again where the command is built, whoever calls it.
    for (const std::string_view id : {"-org.evil.App", "org.gnome/../x.y", "org..x.y", "../../x.y.z"}) {
        const auto refused = environment.flatpak->uninstall(id);
        ASSERT_FALSE(refused.ok()) << id;
        EXPECT_EQ(refused.error().code, EINVAL);
    }
    // Still empty after four direct calls, so the identifiers were refused before the program was
    // started.
    EXPECT_EQ(recordedCalls(), "");
}

TEST_F(HostUninstallTest, WithoutFlatpakTheApplicationFailsWithAReasonAndItsDataStillGoes) {
    apppreviews::FlatpakUninstaller::Command command;
    command.runner = std::make_shared<platform::LinuxCommandRunner>();
    // The folder "missing" is not created, so there is no program at this path.
    command.program = stateDir / "missing/flatpak";
    environment.flatpak = std::make_shared<const apppreviews::FlatpakUninstaller>(fx.data + "/flatpak", command);
    EXPECT_FALSE(environment.flatpak->isAvailable());
    // The failure of the first path must not hold back the second, which needs only the Trash.
    const auto receipt = remove({fx.maps, fx.mapsData});
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(receipt.failedCount, 1);
    // Set only inside the loop, so the test also fails when the receipt has no item for fx.maps.
    bool sawReason = false;
    for (const auto& item : receipt.itemReceipts) {
        if (item.path != fx.maps) continue;
        EXPECT_EQ(item.result, CleanupItemResult::Failed);
        sawReason = item.reason && item.reason->find("flatpak is not installed") != std::string::npos;
    }
    EXPECT_TRUE(sawReason);
    // Without flatpak the application folder stays in place; it is not moved to the Trash instead.
    EXPECT_TRUE(fs::exists(fx.maps));
    EXPECT_FALSE(fs::exists(fx.mapsData));
}

}  // namespace
}  // namespace sorvi::pluginhost
