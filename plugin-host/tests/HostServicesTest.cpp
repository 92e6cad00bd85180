#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "platform/Json.h"
#include "platform/TreeWalker.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/FakePhotoLibrary.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/HostFiles.h"
#include "plugin-host/HostHistory.h"
#include "plugin-host/HostPhotoLibrary.h"
#include "plugin-host/HostProtectionList.h"
#include "plugin-host/HostStorage.h"
#include "plugin-host/HostSystem.h"
#include "plugin-host/PendingServices.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-kit/fakes/FakeServices.h"

namespace sorvi::pluginhost {
namespace {

using cleanup::CleanupHistoryEvent;
using pluginkit::PhotoLibraryDeletionError;
using pluginkit::PhotoLibraryDeletionReceipt;
using sorvi::testing::TempDir;
using testing::settle;

// Records what the host asks of the panels and answers as primed.
class RecordingPanels final : public FilePanels {
public:
    QFuture<std::vector<std::string>> chooseFiles(OpenFiles request) override {
        files.push_back(request);
        return QtFuture::makeReadyFuture(std::vector<std::string>{"/chosen"});
    }
    QFuture<std::optional<std::string>> chooseFolder(OpenFolder request) override {
        folders.push_back(request);
        return QtFuture::makeReadyFuture(std::optional<std::string>("/folder"));
    }
    QFuture<std::optional<std::string>> chooseSaveLocation(Save request) override {
        saves.push_back(request);
        return QtFuture::makeReadyFuture(std::optional<std::string>());
    }
    std::vector<OpenFiles> files;
    std::vector<OpenFolder> folders;
    std::vector<Save> saves;
};

TEST(HostFiles, PanelsGetTextsInTheLanguageOfEachCall) {
    auto panels = std::make_shared<RecordingPanels>();
    HostFiles files(panels);
    {
        cleanup::testsupport::ScopedLanguage chinese(scan::AppLanguagePreference::Chinese);
        EXPECT_EQ(settle(files.chooseFolder(std::nullopt, std::string("/start"))), "/folder");
    }
    {
        cleanup::testsupport::ScopedLanguage english(scan::AppLanguagePreference::English);
        (void)settle(files.chooseFolder(pluginkit::LocalizedText{"选一个", "Pick one"}, std::nullopt));
    }
    ASSERT_EQ(panels->folders.size(), 2u);
    EXPECT_EQ(panels->folders[0].buttonTitle, "选择");
    EXPECT_EQ(panels->folders[0].message, "");
    EXPECT_EQ(panels->folders[0].startingAt, "/start");
    EXPECT_EQ(panels->folders[1].buttonTitle, "Choose");
    EXPECT_EQ(panels->folders[1].message, "Pick one");
    EXPECT_EQ(settle(files.chooseFiles({"public.image"}, false)), std::vector<std::string>{"/chosen"});
    EXPECT_FALSE(panels->files[0].allowsMultiple);

    // Without the application's panels every panel answers as dismissed.
    HostFiles headless;
    EXPECT_TRUE(settle(headless.chooseFiles({}, true)).empty());
    EXPECT_FALSE(settle(headless.chooseSaveLocation("export.json", {})).has_value());
}

// The fake files service remembers and resolves as the host does: a test of a feature over the
// fake meets every refusal the host makes. Both run the same cases.
class RememberedLocations : public ::testing::TestWithParam<std::string> {
protected:
    std::unique_ptr<pluginkit::PluginFiles> makeFiles() const {
        if (GetParam() == "host") return std::make_unique<HostFiles>();
        return std::make_unique<pluginkit::FakeFiles>();
    }
};

// A location is the place at its path: a folder restored there from a copy (another inode) is
// the folder chosen, a file put in a file's place is that file; nothing of the kind remembered
// there, a link in its place among them, resolves to nothing.
TEST_P(RememberedLocations, ResolveToWhatIsAtThePathWhileItIsOfTheKindRemembered) {
    TempDir home{"sorvi-host-files"};
    home.writeFile("Music/a.mp3", "a");
    home.writeFile("Pictures/Camera Roll/x.jpg", "x");
    home.makeDir("Holidays");
    const auto files = makeFiles();
    const auto remembered = files->remember(home / "Music/a.mp3");
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(remembered->lastKnownPath, home / "Music/a.mp3");
    EXPECT_EQ(files->resolve(*remembered), home / "Music/a.mp3");
    const auto folder = files->remember(home / "Pictures/Camera Roll/");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->lastKnownPath, home / "Pictures/Camera Roll") << "the standard form";
    EXPECT_EQ(files->resolve(*folder), home / "Pictures/Camera Roll");
    const auto holidays = files->remember(home / "Holidays");
    ASSERT_TRUE(holidays.has_value());

    // Removed, then restored at its path from a copy (made while the folder was there: another
    // inode): the same place.
    const std::string roll = home / "Pictures/Camera Roll";
    std::filesystem::copy(roll, home / "Camera Roll copy", std::filesystem::copy_options::recursive);
    const auto before = platform::lstatPath(roll);
    std::filesystem::remove_all(roll);
    ASSERT_TRUE(before.ok());
    EXPECT_FALSE(files->resolve(*folder).has_value()) << "nothing there";
    std::filesystem::rename(home / "Camera Roll copy", roll);
    const auto after = platform::lstatPath(roll);
    ASSERT_TRUE(after.ok());
    ASSERT_NE(after->inode, before->inode) << "the restored folder is another object";
    EXPECT_EQ(files->resolve(*folder), roll);
    // Another file under the file's name: the file at that place.
    home.writeFile("Music/other.mp3", "b");
    ASSERT_EQ(::rename((home / "Music/other.mp3").c_str(), (home / "Music/a.mp3").c_str()), 0);
    EXPECT_EQ(files->resolve(*remembered), home / "Music/a.mp3");

    // Not of the kind remembered: a file where the folder was, a folder where the file was, a
    // link to a folder in the folder's place.
    std::filesystem::remove_all(roll);
    home.writeFile("Pictures/Camera Roll", "a file now");
    EXPECT_FALSE(files->resolve(*folder).has_value());
    std::filesystem::remove(home / "Music/a.mp3");
    home.makeDir("Music/a.mp3");
    EXPECT_FALSE(files->resolve(*remembered).has_value());
    ASSERT_EQ(::rename((home / "Holidays").c_str(), (home / "Holidays.moved").c_str()), 0);
    home.makeSymlink(home / "Holidays.moved", "Holidays");
    EXPECT_FALSE(files->resolve(*holidays).has_value()) << "a link is never followed to a folder elsewhere";

    // Only a bookmark the service made itself: a plain path (the form earlier releases stored,
    // which the plugin reads), other bytes, and the other implementation's bookmark are refused.
    const std::string plain = home / "Music";
    const std::string garbage = "not a bookmark";
    EXPECT_FALSE(files->resolve({{plain.begin(), plain.end()}, plain}).has_value());
    EXPECT_FALSE(files->resolve({{garbage.begin(), garbage.end()}, home / "Music"}).has_value());
    EXPECT_FALSE(files->resolve({{0xff, 0xfe}, home / "Music"}).has_value());
    EXPECT_FALSE(files->resolve({{}, home / "Music"}).has_value());
    const auto music = files->remember(home / "Music");
    ASSERT_TRUE(music.has_value());
    const auto otherFiles = GetParam() == "host" ? std::unique_ptr<pluginkit::PluginFiles>(new pluginkit::FakeFiles)
                                                 : std::unique_ptr<pluginkit::PluginFiles>(new HostFiles);
    EXPECT_FALSE(otherFiles->resolve(*music).has_value());
}

// Every place the host cannot find again is refused when it is to be remembered, by the fake
// as by the host: Add Folder… then says it cannot be kept, rather than keeping a folder that
// the next start cannot list.
TEST_P(RememberedLocations, RefuseWhatCannotBeFoundAgain) {
    TempDir home{"sorvi-host-files-refused"};
    home.makeDir("Pictures");
    home.makeDir("Fotos \xff\xfe");  // a name that is not UTF-8: no stored list can hold it
    home.makeSymlink(home / "Pictures", "Pictures link");
    home.makeSymlink(home / "missing", "dangling");
    ASSERT_EQ(::mkfifo((home / "pipe").c_str(), 0600), 0);
    const auto files = makeFiles();
    const std::vector<std::pair<std::string, std::string>> refused{
        {"", "empty"},
        {"relative/path", "relative"},
        {"Pictures", "relative, though a folder of that name is in the current folder's stead"},
        {home / "missing", "nothing there"},
        {home / "Fotos \xff\xfe", "a folder whose name is not UTF-8"},
        {home / "Fotos \xff\xfe/../Pictures", "a path that is not UTF-8"},
        {home / "Pictures link", "a link to a folder"},
        {home / "dangling", "a dangling link"},
        {home / "pipe", "neither a folder nor a file"},
    };
    for (const auto& [path, why] : refused) EXPECT_FALSE(files->remember(path).has_value()) << why;
    EXPECT_TRUE(files->remember(home / "Pictures").has_value()) << "the folder itself is kept";
    EXPECT_TRUE(files->remember(home / "Pictures link/..").has_value()) << "the standard form drops the link";
}

// A folder on a share is the folder chosen after the share was mounted again (as after a
// reboot or a re-plug: another device number), and nothing while the share is not mounted.
TEST_P(RememberedLocations, AFolderOnAShareIsFoundAgainAfterTheShareIsMountedAgain) {
    TempDir dir{"sorvi-host-files-share"};
    dir.makeDir("source/Camera");
    dir.writeFile("source/Camera/IMG_1.jpg", "x");
    dir.makeDir("Share");
    const auto files = makeFiles();
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        const std::string camera = dir / "Share/Camera";
        std::optional<sorvi::testing::StoppableShare> share;
        share.emplace(dir / "source", dir / "Share");
        if (!share->unavailable().empty()) return "SKIP:" + share->unavailable();
        const auto location = files->remember(camera);
        if (!location) return "the folder on the share was not remembered";
        if (files->resolve(*location) != camera) return "the folder on the share was not found while mounted";
        const auto first = platform::lstatPath(camera);
        if (!first) return "the folder on the share cannot be read";
        std::string failures;
        {
            // The share mounted again at its place; the first mount, still beneath it, keeps its
            // device number, so the new one has another.
            sorvi::testing::StoppableShare again(dir / "source", dir / "Share");
            if (!again.unavailable().empty()) return "the share was not mounted again: " + again.unavailable();
            const auto status = platform::lstatPath(camera);
            if (!status) return "the folder on the share mounted again cannot be read";
            if (status.value().device == first.value().device) return "the share mounted again kept its device number";
            if (files->resolve(*location) != camera) failures += "not found after the share was mounted again; ";
        }
        // Not mounted: the empty mount point holds nothing of the share.
        share.reset();
        if (files->resolve(*location)) failures += "found while the share was not mounted; ";
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

INSTANTIATE_TEST_SUITE_P(HostAndFake, RememberedLocations, ::testing::Values("host", "fake"),
                         [](const auto& parameter) { return std::string(parameter.param); });

// A bookmark an earlier release wrote (the folder's device and inode, no kind) still reads: the
// folder at its path now, whatever its identity; a file there, even one with the remembered
// identity, or nothing, resolves to nothing.
TEST(HostFiles, ReadsTheBookmarksOfEarlierReleases) {
    TempDir home{"sorvi-host-files-earlier"};
    home.makeDir("Camera Roll");
    home.makeDir("Album");
    const auto earlier = [](const std::string& path) {
        const auto status = platform::lstatPath(path);
        EXPECT_TRUE(status.ok()) << path;
        const std::string text = "{\"device\":" + std::to_string(status ? status->device : 0) +
                                 ",\"format\":\"sorvi-location-1\",\"inode\":" + std::to_string(status ? status->inode : 0) +
                                 ",\"path\":\"" + path + "\"}";
        return pluginkit::RememberedLocation{{text.begin(), text.end()}, path};
    };
    const auto roll = earlier(home / "Camera Roll");
    const auto album = earlier(home / "Album");
    HostFiles files;
    EXPECT_EQ(files.resolve(roll), home / "Camera Roll");
    home.makeDir("Camera Roll copy");  // made while the folder is there: another inode
    std::filesystem::remove_all(home / "Camera Roll");
    std::filesystem::rename(home / "Camera Roll copy", home / "Camera Roll");
    EXPECT_EQ(files.resolve(roll), home / "Camera Roll");
    std::filesystem::remove_all(home / "Album");
    EXPECT_FALSE(files.resolve(album).has_value());
    home.writeFile("Album", "a file now");
    EXPECT_FALSE(files.resolve(album).has_value());
    // A file at the path that took the folder's inode number (file systems give a freed number
    // out again) is not the folder chosen either: made here with the file's own identity.
    EXPECT_FALSE(files.resolve(earlier(home / "Album")).has_value());
    // What this release writes still names the device and inode an earlier release reads.
    const auto written = files.remember(home / "Camera Roll");
    ASSERT_TRUE(written.has_value());
    const auto parsed = platform::json::parseStrict(std::string(written->bookmark.begin(), written->bookmark.end()));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(platform::json::readUInt64(parsed.value(), "inode").valueOr(0), platform::lstatPath(home / "Camera Roll").value().inode);
}

TEST(PendingServices, FailWithTheMissingServiceOrAnswerAsDismissed) {
    PendingServices pending;
    const auto batch = settle(pending.beginBatch({}, pluginkit::FileChangeMode::NewFile, {}, {}));
    ASSERT_FALSE(batch.ok());
    EXPECT_EQ(batch.error().message, "The fileChanges service is not available yet.");
    EXPECT_EQ(batch.error(), ServiceNotAvailableError{"fileChanges"}.toPluginError());
    const auto login = settle(pending.perform({"a", pluginkit::PluginChange::ModifiesSystemConfiguration, {}}));
    ASSERT_FALSE(login.ok());
    EXPECT_EQ(login.error().message, "The system service is not available yet.");
    EXPECT_EQ(ServiceNotAvailableError{""}.description(), "The  service is not available yet.");
    const QFuture<void> posted = pending.post({"标题", "Title"}, {"正文", "Body"});
    EXPECT_TRUE(posted.isFinished());  // completes at once, nothing shown

    PendingFiles files;
    EXPECT_TRUE(settle(files.chooseFiles({}, true)).empty());
    EXPECT_FALSE(settle(files.chooseFolder(std::nullopt, std::nullopt)).has_value());
    EXPECT_FALSE(files.remember("/tmp").has_value());
}

TEST(HostStorage, MakesThePluginsFolderAndRemovesOnlyInsideIt) {
    TempDir data{"sorvi-host-storage"};
    HostStorage storage("storageHistory", data.path());
    EXPECT_EQ(storage.directory(), data / "Plugins/storageHistory");
    EXPECT_TRUE(platform::pathExists(storage.directory()));
    data.writeFile("Plugins/storageHistory/deep/state.json", "{}");
    data.writeFile("Plugins/other/state.json", "{}");

    ASSERT_TRUE(storage.removeDirectory().ok());
    EXPECT_FALSE(platform::pathExists(storage.directory()));
    EXPECT_TRUE(platform::pathExists(data / "Plugins/other/state.json"));
    EXPECT_TRUE(storage.removeDirectory().ok());  // already gone
    EXPECT_TRUE(platform::pathExists(HostStorage("storageHistory", data.path()).directory()));  // made again

    // A link in place of the plugin's folder is refused, and its target left alone.
    TempDir elsewhere{"sorvi-host-elsewhere"};
    elsewhere.writeFile("precious.txt", "keep");
    ASSERT_EQ(::rmdir((data / "Plugins/storageHistory").c_str()), 0);
    data.makeSymlink(elsewhere.path(), "Plugins/storageHistory");
    EXPECT_TRUE(storage.removeDirectory().ok());  // removes the link itself, never what it names
    EXPECT_TRUE(platform::pathExists(elsewhere / "precious.txt"));

    for (const char* bad : {"..", "", "a/b", "."}) {
        HostStorage refused(bad, data.path());
        EXPECT_TRUE(refused.directory().empty()) << bad;
        EXPECT_FALSE(refused.removeDirectory().ok()) << bad;
    }
    EXPECT_TRUE(platform::pathExists(data / "Plugins/other/state.json"));
}

// A folder inside the plugin's data that is not this user's (left by one run under sudo) stays,
// and so does the plugin's folder around it: the removal says so with the first refusal, the
// system's own cause about the whole path of what stayed (so a message can name it from the home
// folder on and read the cause in either language), never as a success. Run in a child as an unprivileged user, since root
// removes anything; the rest of the plugin's data goes all the same.
TEST(HostStorage, WhatAnotherUsersFolderKeepsIsToldWithItsCause) {
    TempDir data{"sorvi-host-storage-kept"};
    data.writeFile("Plugins/storageHistory/state.json", "{}");
    data.writeFile("Plugins/storageHistory/cache/thumbnail.bin", "x");
    const std::string plugin = data / "Plugins/storageHistory";
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (::geteuid() == 0) {
            // The data is the unprivileged user's, its "cache" folder stays root's.
            for (const std::string& path : {data.path(), data / "Plugins", plugin, plugin + "/state.json"}) {
                if (::chown(path.c_str(), sorvi::testing::kUnprivilegedUser, sorvi::testing::kUnprivilegedUser) != 0) {
                    return "SKIP:cannot hand the folder to another user";
                }
            }
        } else if (::chmod((plugin + "/cache").c_str(), 0555) != 0) {
            return "chmod failed";
        }
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const platform::Status removed = HostStorage("storageHistory", data.path()).removeDirectory();
        std::string report;
        if (removed.ok()) return "the removal reported success";
        const std::string told = removed.error().describe();
        const std::string expected = "unlinkat " + plugin + "/cache/thumbnail.bin: Permission denied";
        if (told != expected) report += "'" + told + "' is not '" + expected + "'\n";
        if (platform::pathExists(plugin + "/state.json")) report += "the plugin's own file stayed\n";
        if (!platform::pathExists(plugin + "/cache/thumbnail.bin")) report += "the other user's file is gone\n";
        return report;
    });
    ::chmod((plugin + "/cache").c_str(), 0755);  // the temporary folder can go again
    if (outcome.text.starts_with("SKIP:")) GTEST_SKIP() << outcome.text.substr(5);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.text, "");
}

TEST(HostHistory, RecordsSystemEventsAndActsOnTheWholeHistory) {
    TempDir data{"sorvi-host-history"};
    auto store = std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(data.path()));
    HostHistory mine("loginItems", store);
    HostHistory theirs("clean", store);
    settle(mine.record({3, 1, 0}));
    settle(theirs.record({1, 0, 0}));

    const auto events = settle(mine.entries());
    ASSERT_EQ(events.size(), 2u);  // every plugin's events
    const CleanupHistoryEvent& event = events[0];
    EXPECT_EQ(event.pluginID, "loginItems");
    EXPECT_EQ(event.featureRawValue, "loginItems");
    EXPECT_EQ(event.kind, cleanup::CleanupHistoryKind::System);
    EXPECT_EQ(event.schemaVersion, 2);
    EXPECT_EQ(event.succeededCount, 3);
    EXPECT_EQ(event.failedCount, 1);
    EXPECT_EQ(event.destination, scan::CleanupDestination::Trash);
    EXPECT_EQ(event.recovery, cleanup::CleanupHistoryRecovery::None);
    EXPECT_FALSE(event.successfulEstimate.has_value());

    const auto exported = settle(mine.exportData());
    ASSERT_TRUE(exported.ok());
    EXPECT_NE(std::string(exported.value().begin(), exported.value().end()).find("loginItems"), std::string::npos);
    const auto cleared = settle(theirs.clear());
    ASSERT_TRUE(cleared.ok());
    EXPECT_TRUE(settle(mine.entries()).empty());
}

TEST(HostPhotoLibrary, MovesWhatExistsAndRecordsOnlyAChange) {
    TempDir data{"sorvi-host-photos"};
    auto store = std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(data.path()));
    auto library = std::make_shared<sorvi::testing::FakePhotoLibrary>();
    library->assets = {sorvi::testing::FakePhotoLibrary::asset("a"), sorvi::testing::FakePhotoLibrary::asset("b")};
    HostPhotoLibrary photos("photoCleanup", store, library);

    EXPECT_EQ(photos.moveNow({}, std::nullopt).value(), (PhotoLibraryDeletionReceipt{0, 0}));
    EXPECT_EQ(library->authorizationReads(), 0);  // nothing asked for an empty list

    const auto moved = settle(photos.moveToRecentlyDeleted({"a", "gone", "b"}, 5'000'000));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value(), (PhotoLibraryDeletionReceipt{3, 2}));
    auto events = store->load();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].succeededCount, 2);
    EXPECT_EQ(events[0].skippedCount, 1);
    EXPECT_EQ(events[0].failedCount, 0);
    EXPECT_EQ(events[0].estimatedBytesBefore, scan::AggregateReclaimable::upperBound(5'000'000));
    EXPECT_EQ(events[0].recovery, cleanup::CleanupHistoryRecovery::PhotosRecentlyDeleted);

    EXPECT_EQ(photos.moveNow({"gone"}, std::nullopt).value(), (PhotoLibraryDeletionReceipt{1, 0}));
    library->assets = {sorvi::testing::FakePhotoLibrary::asset("c")};
    const std::vector<std::pair<PhotoLibraryAccess::ChangeError, PhotoLibraryDeletionError::Case>> failures{
        {{PhotoLibraryAccess::kUserCancelledCode, "cancelled"}, PhotoLibraryDeletionError::Case::Declined},
        {{-1, "disk full"}, PhotoLibraryDeletionError::Case::Failed}};
    for (const auto& [failure, expected] : failures) {
        library->deletionFailure = failure;
        const auto refused = photos.moveNow({"c"}, std::nullopt);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(PhotoLibraryDeletionError::from(refused.error())->kind, expected);
    }
    EXPECT_EQ(store->load().size(), 1u);  // neither failure nor an empty match wrote history

    // This platform's library is never authorised.
    HostPhotoLibrary live("photoCleanup", store);
    const auto notAuthorised = live.moveNow({"a"}, std::nullopt);
    ASSERT_FALSE(notAuthorised.ok());
    EXPECT_EQ(PhotoLibraryDeletionError::from(notAuthorised.error())->kind, PhotoLibraryDeletionError::Case::NotAuthorized);
}

TEST(HostSystem, RunsARegisteredOperationWithTheFoldersAndRefusesUnknownOrMislabelledCalls) {
    using pluginkit::PluginChange;
    using pluginkit::SystemOperationValue;
    auto operations = std::make_shared<SystemOperations>();
    SystemOperation archive;
    archive.change = PluginChange::ModifiesSystemConfiguration;
    archive.perform = [](const SystemOperationValue& input, const SystemOperationContext& context)
        -> pluginkit::PluginResult<SystemOperationValue> {
        const auto* name = input.as<std::string>();
        if (name == nullptr || name->empty()) return pluginkit::PluginError::failed("no name", "feature", 3);
        return SystemOperationValue::of(context.folders.configHome + "/autostart/" + *name);
    };
    operations->add("feature.archive", archive);
    platform::UserFolders folders;
    folders.home = "/h";
    folders.configHome = "/h/.config";
    HostSystem system(operations, folders, nullptr);

    const auto done = settle(system.perform(
        {"feature.archive", PluginChange::ModifiesSystemConfiguration, SystemOperationValue::of(std::string("a.desktop"))}));
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(*done.value().as<std::string>(), "/h/.config/autostart/a.desktop");
    // The operation's own failure passes through.
    const auto failed = system.performNow(
        {"feature.archive", PluginChange::ModifiesSystemConfiguration, SystemOperationValue::of(std::string())});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), pluginkit::PluginError::failed("no name", "feature", 3));

    struct Refused {
        std::string operation;
        PluginChange change;
    };
    for (const auto& [operation, change] : {Refused{"feature.unknown", PluginChange::ModifiesSystemConfiguration},
                                            Refused{"feature.archive", PluginChange::RunsSystemCommands}}) {
        SCOPED_TRACE(operation);
        const auto refused = settle(system.perform({operation, change, SystemOperationValue::of(std::string("a"))}));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().domain, pluginkit::kSystemOperationDomain);
    }
    HostSystem empty(nullptr, folders, nullptr);
    EXPECT_FALSE(empty.performNow({"feature.archive", PluginChange::ModifiesSystemConfiguration, {}}).ok());
}

TEST(HostProtectionList, LoadsTheDefaultsSavesAtomicallyAndNamesAnUnreadableFile) {
    TempDir home{"sorvi-host-protection"};
    HostProtectionList list;
    const auto fresh = list.load(home.path());
    EXPECT_FALSE(fresh.error.has_value());
    EXPECT_EQ(fresh.patterns, list.defaultPatterns());
    EXPECT_FALSE(list.defaultPatterns().empty());

    EXPECT_EQ(list.save(home.path(), {"~/Keep Me", "#note", "~/Keep Me"}), std::nullopt);
    const std::string written = sorvi::testing::readFileText(home / ".config/sorvi/whitelist");
    EXPECT_TRUE(written.starts_with("# Sorvi Whitelist - Protected paths won't be deleted\n")) << written;
    EXPECT_TRUE(written.ends_with("\n~/Keep Me\n#note\n")) << written;
    EXPECT_EQ(list.load(home.path()).patterns, std::vector<std::string>{"~/Keep Me"});

    TempDir legacy{"sorvi-host-protection-legacy"};
    legacy.writeFile(".config/quarn/whitelist", "ok\n\xff\xfe bad");
    const auto unreadable = list.load(legacy.path());
    ASSERT_TRUE(unreadable.error.has_value());
    EXPECT_TRUE(unreadable.patterns.empty());
    EXPECT_EQ(unreadable.unreadableFile, legacy / ".config/quarn/whitelist");
    // A folder where the list's folder should be: the write fails and says why.
    TempDir blocked{"sorvi-host-protection-blocked"};
    blocked.writeFile(".config/sorvi", "a file, not a folder");
    EXPECT_TRUE(list.save(blocked.path(), {"~/x"}).has_value());
}

}  // namespace
}  // namespace sorvi::pluginhost
