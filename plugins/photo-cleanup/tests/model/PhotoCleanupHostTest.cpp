#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "platform/Settings.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/HostFiles.h"
#include "plugin-host/HostSettings.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/photo-cleanup/FolderPhotoSource.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "plugins/photo-cleanup/host/PhotoCleanupRegistration.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace sorvi::photocleanup {
namespace {

namespace fs = std::filesystem;

QByteArray hashOf(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

std::map<std::string, QByteArray> hashesBelow(const std::string& root) {
    std::map<std::string, QByteArray> hashes;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) hashes[entry.path().string()] = hashOf(entry.path().string());
    return hashes;
}

// The plugin's services in memory, but for the host's own Trash over the test host's home.
std::shared_ptr<pluginkit::PluginContext> contextWithHostTrash(const pluginkit::FakePluginContext& fake,
                                                               pluginhost::testing::RouteTestHost& host) {
    const auto keep = fake.context();
    const auto alias = [&keep](auto& object) { return std::shared_ptr<std::remove_reference_t<decltype(object)>>(keep, &object); };
    auto trash = std::make_shared<pluginhost::HostTrash>(host.trash("photoCleanup"));
    pluginkit::PluginServices services;
    services.tasks = alias(fake.tasks());
    services.files = alias(fake.files());
    services.trash = trash;
    services.deletion = trash;
    services.fileChanges = alias(fake.fileChanges());
    services.history = alias(fake.history());
    services.settings = alias(fake.settings());
    services.storage = alias(fake.storage());
    services.system = alias(fake.system());
    services.photoLibrary = alias(fake.photoLibrary());
    services.router = alias(fake.router());
    services.notifications = alias(fake.notifications());
    services.diskSpace = alias(fake.diskSpace());
    services.systemStatus = alias(fake.systemStatus());
    services.engine = alias(fake.engine());
    services.storageHistory = alias(fake.storageHistory());
    return std::make_shared<pluginkit::PluginContext>(PhotoCleanupPlugin::metadata(), std::move(services));
}

void settle(QFuture<void> future) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
}

// A Linux home with a generated Pictures folder: the scan's default selection goes to the
// host's Trash, a file replaced after the scan stays, and nothing else changes.
TEST(PhotoCleanupHost, TrashesTheSelectedFilesOfAPicturesFolder) {
    pluginhost::testing::RouteTestHost host(features::registerPhotoCleanup);
    const std::string pictures = host.home / "Pictures";
    fs::create_directories(pictures);
    fs::create_directories(host.home / "Documents");
    fixtures::writeImage(host.home / "Documents/keep.png", fixtures::makeScene(3), "png");
    const QImage scene = fixtures::makeScene(11);
    const std::vector<std::pair<std::string, QImage>> shots{{"IMG_0001.jpg", scene},
                                                            {"IMG_0002.jpg", fixtures::shiftedVariant(scene, 4, 3)},
                                                            {"IMG_0003.jpg", fixtures::brightenedVariant(scene, 20)}};
    int second = 0;
    for (const auto& [name, image] : shots) {
        fixtures::writeImage(pictures + "/" + name, image, "jpeg");
        fixtures::writeExif(pictures + "/" + name, {"2021:07:04 09:30:0" + std::to_string(second++), std::nullopt, std::nullopt});
    }
    fixtures::writeImage(pictures + "/Screenshot from 2020-01-01.png", fixtures::makeScene(40), "png");
    fixtures::writeExif(pictures + "/Screenshot from 2020-01-01.png", {"2020:01:01 10:00:00", std::nullopt, std::nullopt});
    fixtures::writeImage(pictures + "/holiday.jpg", fixtures::makeScene(77), "jpeg");

    pluginkit::FakePluginContext fake(PhotoCleanupPlugin::metadata());
    const auto folders = FolderPhotoSource::defaultFolders(platform::HomeLayout::forHome(host.home.path()));
    ASSERT_EQ(folders, (std::vector<std::string>{pictures}));
    PhotoCleanupModel model(contextWithHostTrash(fake, host), nullptr, folders);
    settle(model.runScan());
    ASSERT_TRUE(model.hasReport());
    ASSERT_EQ(model.state().report->similarGroups.size(), 1u);
    const auto group = model.state().report->similarGroups.front().items;
    const auto selected = model.state().selection;
    ASSERT_EQ(selected.size(), 3u) << "two of the group and the old screenshot";
    EXPECT_FALSE(selected.contains(group[0].id()));

    // One marked file is replaced after the scan: a new file under the same name.
    const std::string replaced = group[2].id();
    const std::string replacement = replaced + ".new";
    fixtures::writeImage(replacement, fixtures::makeScene(500), "jpeg");
    fs::rename(replacement, replaced);
    const auto before = hashesBelow(host.home.path());

    settle(model.runRemoval());
    ASSERT_TRUE(model.state().lastCleanup);
    EXPECT_EQ(model.state().lastCleanup->count, 2);
    EXPECT_EQ(model.state().lastCleanup->failed, 1);

    std::set<std::string> trashed;
    for (const auto& entry : fs::directory_iterator(host.data / "share/Trash/files")) trashed.insert(entry.path().filename());
    std::set<std::string> expected;
    for (const auto& id : selected)
        if (id != replaced) expected.insert(fs::path(id).filename());
    EXPECT_EQ(trashed, expected);

    auto after = hashesBelow(host.home.path());
    auto stayed = before;
    for (const auto& id : selected)
        if (id != replaced) stayed.erase(id);
    EXPECT_EQ(after, stayed) << "the replaced file and everything else unchanged";
    EXPECT_TRUE(fs::exists(replaced));
    EXPECT_EQ(model.state().selection, (PhotoIdSet{replaced}));
}

// A marked photo deleted after the scan whose name goes to another file of the same size and
// time that the file system gave the freed inode number (ext4 does so at once; forged here, as a
// test cannot count on it): the other file stays, the unchanged photo goes.
TEST(PhotoCleanupHost, AnotherFileGivenAScannedPhotosInodeNumberStays) {
    pluginhost::testing::RouteTestHost host(features::registerPhotoCleanup);
    const std::string pictures = host.home / "Pictures";
    fs::create_directories(pictures);
    fixtures::writeImage(pictures + "/Screenshot from 2020-01-01.png", fixtures::makeScene(40), "png");
    fixtures::writeExif(pictures + "/Screenshot from 2020-01-01.png", {"2020:01:01 10:00:00", std::nullopt, std::nullopt});
    fixtures::writeImage(pictures + "/Screenshot from 2020-01-02.png", fixtures::makeScene(41), "png");
    fixtures::writeExif(pictures + "/Screenshot from 2020-01-02.png", {"2020:01:02 10:00:00", std::nullopt, std::nullopt});

    pluginkit::FakePluginContext fake(PhotoCleanupPlugin::metadata());
    PhotoCleanupModel model(contextWithHostTrash(fake, host), nullptr, {pictures});
    settle(model.runScan());
    ASSERT_TRUE(model.hasReport());
    ASSERT_EQ(model.state().selection.size(), 2u) << "both old screenshots";
    auto plan = model.state().removalPlan();
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->photos.size(), 2u);

    // The first is deleted; another file of the same size and time takes its name.
    PhotoItem& gone = plan->photos.front();
    const std::string path = gone.id();
    struct stat old {};
    ASSERT_EQ(::lstat(path.c_str(), &old), 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    sorvi::testing::writeFileAt(path, std::string(static_cast<std::size_t>(old.st_size), 'n'));
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    struct stat now {};
    ASSERT_EQ(::lstat(path.c_str(), &now), 0);
    const scan::FileIdentity reused{static_cast<std::uint64_t>(now.st_dev), static_cast<std::uint64_t>(now.st_ino)};
    gone.fileIdentity = reused;
    if (gone.objectIdentity) gone.objectIdentity->fileIdentity = reused;
    const QByteArray other = hashOf(path);

    const auto receipt = host.trash("photoCleanup").removeNow(PhotoCleanupModel::trashRequest(*plan),
                                                              scan::CleanupDestination::Trash);
    const auto results = pluginhost::testing::RouteTestHost::results(receipt);
    EXPECT_EQ(results.at(path).first, cleanup::CleanupItemResult::Skipped) << results.at(path).second;
    EXPECT_EQ(hashOf(path), other) << "the other file stays as it is";
    const std::string kept = plan->photos.back().id();
    EXPECT_EQ(results.at(kept).first, cleanup::CleanupItemResult::Succeeded) << results.at(kept).second;
    EXPECT_FALSE(fs::exists(kept));
}

// The folder panel of a person who chooses `chosen`.
class ChoosingPanels final : public pluginhost::FilePanels {
public:
    std::optional<std::string> chosen;
    QFuture<std::vector<std::string>> chooseFiles(OpenFiles) override {
        return QtFuture::makeReadyFuture(std::vector<std::string>{});
    }
    QFuture<std::optional<std::string>> chooseFolder(OpenFolder) override { return QtFuture::makeReadyFuture(chosen); }
    QFuture<std::optional<std::string>> chooseSaveLocation(Save) override {
        return QtFuture::makeReadyFuture(std::optional<std::string>());
    }
};

// One start of the application as far as Photo Cleanup sees it: the host's files service and
// the host's settings over the settings file, read afresh, and the page's model.
struct PhotoCleanupStart {
    pluginkit::FakePluginContext fake{PhotoCleanupPlugin::metadata()};
    std::shared_ptr<ChoosingPanels> panels = std::make_shared<ChoosingPanels>();
    std::shared_ptr<platform::FileSettingsStore> store;
    std::unique_ptr<PhotoCleanupModel> model;

    PhotoCleanupStart(const std::string& settingsFile, std::vector<std::string> defaults)
        : store(std::make_shared<platform::FileSettingsStore>(settingsFile)) {
        pluginkit::PluginServices services = fake.services();
        services.files = std::make_shared<pluginhost::HostFiles>(panels);
        services.settings = std::make_shared<pluginhost::HostSettings>(
            "photoCleanup", PhotoCleanupPlugin::metadata().settingsSchema, store);
        model = std::make_unique<PhotoCleanupModel>(
            std::make_shared<pluginkit::PluginContext>(PhotoCleanupPlugin::metadata(), std::move(services)), nullptr,
            std::move(defaults));
    }
    // The folders the page lists once it has read the stored ones (bounded: a page that never
    // lists them fails here).
    [[nodiscard]] std::vector<std::string> listedFolders(const std::vector<std::string>& expected) const {
        (void)QTest::qWaitFor([&] { return model->folders() == expected; }, 5000);
        return model->folders();
    }
};

// Chosen folders are there at the next start, through the host's own files service and
// settings file, also a folder restored at its path from a copy since; one gone by then is named
// on the page, in the page's language of the moment, never swapped for the defaults, and the
// others stay chosen.
TEST(PhotoCleanupHost, ChosenFoldersAreChosenAgainAtTheNextStartAndAGoneOneIsSaid) {
    sorvi::testing::TempDir home{"sorvi-photo-restart"};
    const std::string pictures = home / "Pictures";
    const std::string cameraRoll = home / "Camera Roll";
    const std::string album = home / "Album";
    for (const auto& folder : {pictures, cameraRoll, album}) fs::create_directories(folder);
    const std::string settingsFile = home / ".config/Sorvi/settings.json";

    {
        PhotoCleanupStart first(settingsFile, {pictures});
        ASSERT_EQ(first.listedFolders({pictures}), std::vector<std::string>{pictures});
        first.panels->chosen = cameraRoll;
        settle(first.model->addFolder());
        first.panels->chosen = album;
        settle(first.model->addFolder());
        ASSERT_EQ(first.model->folders(), (std::vector<std::string>{pictures, cameraRoll, album}));
    }
    {
        PhotoCleanupStart second(settingsFile, {pictures});
        EXPECT_EQ(second.listedFolders({pictures, cameraRoll, album}),
                  (std::vector<std::string>{pictures, cameraRoll, album}));
        EXPECT_EQ(second.model->noticeText(), QString()) << "nothing to tell";
    }

    // Camera Roll is gone, and Album restored at its path from a copy (another folder object).
    fs::remove_all(cameraRoll);
    fs::create_directories(home / "Album copy");
    home.writeFile("Album copy/a.jpg", "a");
    fs::remove_all(album);
    fs::rename(home / "Album copy", album);
    {
        PhotoCleanupStart third(settingsFile, {pictures});
        EXPECT_EQ(third.listedFolders({pictures, album}), (std::vector<std::string>{pictures, album}));
        (void)QTest::qWaitFor([&] { return !third.model->noticeText().isEmpty(); }, 5000);
        const QString notice = third.model->noticeText();
        EXPECT_TRUE(notice.startsWith(QStringLiteral("A folder you chose is no longer where it was"))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("Camera Roll"))) << notice.toStdString();
        EXPECT_FALSE(notice.contains(QStringLiteral("Album"))) << notice.toStdString();
        EXPECT_TRUE(third.model->canScan());
        // The notice on screen follows a change of language, both ways.
        third.model->setEnglish(false);
        EXPECT_TRUE(third.model->noticeText().startsWith(QStringLiteral("你选择的文件夹已不在原处")))
            << third.model->noticeText().toStdString();
        EXPECT_TRUE(third.model->noticeText().contains(QStringLiteral("Camera Roll")));
        third.model->setEnglish(true);
        EXPECT_EQ(third.model->noticeText(), notice);
    }

    // Every chosen folder gone (a file where one was): none is listed and the page says so; the
    // defaults do not stand in.
    fs::rename(pictures, home / "Pictures.old");
    fs::remove_all(album);
    home.writeFile("Album", "a file now");
    {
        PhotoCleanupStart fourth(settingsFile, {pictures});
        (void)QTest::qWaitFor([&] { return !fourth.model->noticeText().isEmpty(); }, 5000);
        EXPECT_TRUE(fourth.model->folders().empty());
        EXPECT_TRUE(fourth.model->noticeText().contains(QStringLiteral("Pictures")));
        EXPECT_TRUE(fourth.model->noticeText().contains(QStringLiteral("Album")));
        EXPECT_FALSE(fourth.model->canScan());
    }
}

// A settings file of an earlier release holds the chosen folders as plain paths: each still a
// folder is chosen again (and stored as the files service remembers it), one that is not is said.
TEST(PhotoCleanupHost, FoldersStoredAsPlainPathsByAnEarlierReleaseStayChosen) {
    sorvi::testing::TempDir home{"sorvi-photo-earlier"};
    const std::string pictures = home / "Pictures";
    const std::string cameraRoll = home / "Camera Roll";
    const std::string missing = home / "Holidays";
    const std::string aFile = home / "notes.txt";
    for (const auto& folder : {pictures, cameraRoll}) fs::create_directories(folder);
    home.writeFile("notes.txt", "not a folder");
    const std::string settingsFile = home / ".config/Sorvi/settings.json";
    const pluginkit::PluginSettingKey<std::vector<std::string>> earlierFolders{"folders", {}, {}};
    {
        auto store = std::make_shared<platform::FileSettingsStore>(settingsFile);
        pluginhost::HostSettings("photoCleanup", {}, store)
            .set(earlierFolders, std::vector<std::string>{cameraRoll, missing, pictures, aFile});
    }
    {
        PhotoCleanupStart start(settingsFile, {});
        EXPECT_EQ(start.listedFolders({cameraRoll, pictures}), (std::vector<std::string>{cameraRoll, pictures}));
        EXPECT_TRUE(start.model->noticeText().contains(QStringLiteral("Holidays")));
        EXPECT_TRUE(start.model->noticeText().contains(QStringLiteral("notes.txt")));
        // Stored again in the remembered form: no longer a list of plain texts.
        EXPECT_EQ(pluginhost::HostSettings("photoCleanup", {}, start.store).get(earlierFolders),
                  std::vector<std::string>{});
    }
    {
        PhotoCleanupStart next(settingsFile, {});
        EXPECT_EQ(next.listedFolders({cameraRoll, pictures}), (std::vector<std::string>{cameraRoll, pictures}));
    }
}

}  // namespace
}  // namespace sorvi::photocleanup
