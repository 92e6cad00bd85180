/*
 * Runs the Photo Cleanup model over fake plugin services, with folder scans reading real images
 * written to temporary directories, and checks what it stores, selects, removes and shows. A test
 * builds a fixture, waits for the scan through `settled`, then compares the model's report,
 * selection and notice with what the fake host was asked to do. The fake context holds the
 * settings and the recorded requests, so it outlives the model and a second model can start from
 * what the first one stored. The preview cache and the image provider are exercised too, the cache
 * also on its own with a source of flat images.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/scan-model/SizeText.h"
#include "platform/testing/FakePhotoLibrary.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "plugins/photo-cleanup/PhotoReviewDeck.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"
#include "plugins/photo-cleanup/qml/PhotoImageProvider.h"
#include "plugins/photo-cleanup/testing/PhotoPageSamples.h"

namespace sorvi::photocleanup {
namespace {

using pluginkit::FakePluginContext;

// Waits by running the event loop instead of blocking, so that work queued to this thread can
// still finish the future. For a void future the result is not touched, which lets a caller pass
// one that ends cancelled, as the closed-page test does with `late`. A future still running after
// 30 seconds is recorded as a failure.
template <typename T>
T settled(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

// A folder with three shots of one scene a second apart and an old screenshot.
struct PhotoFolder {
    QTemporaryDir dir;
    // Members are initialised in the order they are declared, so `dir` has to stay above `path`,
    // which is read from it. The directory and its pictures go when the fixture does, so a model
    // that still needs the files must not outlive this object.
    std::string path = dir.path().toStdString();

    PhotoFolder() {
        const QImage scene = fixtures::makeScene(7);
        const std::vector<std::pair<std::string, QImage>> shots{
            {"a.jpg", scene}, {"b.jpg", fixtures::shiftedVariant(scene, 4, 3)}, {"c.jpg", fixtures::brightenedVariant(scene, 20)}};
        // The counter is appended to a fixed "0", giving 09:30:00, 09:30:01 and 09:30:02 for the
        // three shots. The pattern yields a valid time only for up to ten shots. The picture is
        // written first because the EXIF data goes into the file that is already there.
        int second = 0;
        for (const auto& [name, image] : shots) {
            fixtures::writeImage(path + "/" + name, image, "jpeg");
            fixtures::writeExif(path + "/" + name, {"2021:07:04 09:30:0" + std::to_string(second++), std::nullopt, std::nullopt});
        }
        fixtures::writeImage(path + "/Screenshot 2020-01-01.png", fixtures::makeScene(99), "png");
        fixtures::writeExif(path + "/Screenshot 2020-01-01.png", {"2020:01:01 10:00:00", std::nullopt, std::nullopt});
    }
};

// The fake context is declared before the model and so is destroyed after it, which keeps the
// services there for as long as the model may use them.
struct ModelFixture {
    FakePluginContext fake{PhotoCleanupPlugin::metadata()};
    std::shared_ptr<sorvi::testing::FakePhotoLibrary> library;
    std::unique_ptr<PhotoCleanupModel> model;

    // The library has to be set before `make`, which hands it to the model. Without `withLibrary`
    // the pointer stays null, and the model then takes folders as its source.
    explicit ModelFixture(std::vector<std::string> defaults = {}, bool withLibrary = false) {
        if (withLibrary) library = std::make_shared<sorvi::testing::FakePhotoLibrary>();
        make(std::move(defaults));
    }
    // Replaces the model but keeps the fake context, which is how a test plays a new start over
    // the same stored settings. The new model is built before the old one is destroyed, so for a
    // moment both exist over the same services.
    void make(std::vector<std::string> defaults = {}) {
        model = std::make_unique<PhotoCleanupModel>(fake.context(), library, std::move(defaults));
    }
};

TEST(PhotoCleanupPlugin, DescribesItselfAndScansFromTheToolbar) {
    const auto& metadata = PhotoCleanupPlugin::metadata();
    EXPECT_EQ(metadata.id.rawValue, "photoCleanup");
    EXPECT_EQ(metadata.name.en, "Photo Cleanup");
    EXPECT_EQ(metadata.disclosure.changes, (std::set<pluginkit::PluginChange>{
                                               pluginkit::PluginChange::MovesToTrash,
                                               pluginkit::PluginChange::MovesPhotosToRecentlyDeleted}));
    // Only the chosen folders are read: this computer has no photo library.
    ASSERT_EQ(metadata.disclosure.reads.size(), 1u);
    EXPECT_EQ(metadata.disclosure.reads[0].en, "Images in the folders you choose");
    ASSERT_EQ(metadata.settingsSchema.size(), 2u);
    EXPECT_EQ(metadata.settingsSchema[0]->name(), "source");
    EXPECT_EQ(metadata.settingsSchema[1]->name(), "folders");

    FakePluginContext fake{metadata};
    // The plugin makes its model lazily. `hasModel` is therefore asked before `primaryAction`,
    // since reading the action already creates the model, and the view made later must show that
    // same model and not a second one.
    PhotoCleanupPlugin plugin(fake.context(), nullptr, {});
    EXPECT_FALSE(plugin.hasModel());
    const auto action = plugin.primaryAction();
    ASSERT_TRUE(action);
    EXPECT_TRUE(plugin.hasModel()) << "reading the action makes the model";
    EXPECT_EQ(action->title, (scan::LocalizedText{"扫描照片", "Scan Photos"}));
    EXPECT_TRUE(action->isEnabled);
    plugin.open("anything");
    EXPECT_EQ(&plugin.model(), plugin.makeView().model);
}

TEST(PhotoCleanupModel, KeepsSourceAndFoldersInItsSettings) {
    // The codec takes its value wrapped in `std::any` and yields raw bytes. They are compared as
    // text because this JSON is the form kept in the settings file: an object with a "value"
    // member, and not the bare string tried below.
    const auto encoded = pluginkit::settingValueCodec<PhotoSourceKind>().encode(std::any(PhotoSourceKind::Folders));
    ASSERT_TRUE(encoded);
    const auto* bytes = encoded->get<platform::SettingValue::Bytes>();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), R"({"value":"folders"})");
    PhotoSourceKind decoded = PhotoSourceKind::Library;
    EXPECT_FALSE(fromSettingJson(R"("photos")", decoded));

    // The files service remembers only folders that are there, as the host's does.
    QTemporaryDir home;
    const std::string desktop = home.path().toStdString() + "/Desktop";
    const std::string pictures = home.path().toStdString() + "/Pictures";
    const std::string photos = home.path().toStdString() + "/data/photos";
    for (const auto& folder : {desktop, pictures, photos}) std::filesystem::create_directories(folder);
    const auto storedPaths = [](const std::vector<pluginkit::RememberedLocation>& stored) {
        std::vector<std::string> paths;
        for (const auto& location : stored) paths.push_back(location.lastKnownPath);
        return paths;
    };

    // A library is given along with the two default folders, so the source starts as Library while
    // the folder list is filled all the same. The defaults stay out of the settings until the list
    // is changed.
    ModelFixture f({desktop, pictures}, true);
    EXPECT_EQ(f.model->source(), PhotoSourceKind::Library) << "the default";
    EXPECT_EQ(f.model->folders(), (std::vector<std::string>{desktop, pictures}));
    settled(f.model->foldersRead());
    EXPECT_TRUE(f.fake.settings().get(PhotoCleanupModel::foldersKey).empty()) << "defaults are not stored";

    f.model->setSource(PhotoSourceKind::Folders);
    EXPECT_EQ(f.fake.settings().get(PhotoCleanupModel::sourceKey), PhotoSourceKind::Folders);
    f.fake.files().chosenFolder = photos;
    // The list goes from desktop and pictures to desktop, pictures and photos. The second add
    // changes nothing, and removing desktop leaves pictures and photos. From this first change on
    // the whole list is stored, including pictures, which came from the defaults.
    settled(f.model->addFolder());
    settled(f.model->addFolder());  // already listed: no change
    f.model->removeFolder(desktop);
    const auto stored = f.fake.settings().get(PhotoCleanupModel::foldersKey);
    EXPECT_EQ(storedPaths(stored), (std::vector<std::string>{pictures, photos}));
    for (const auto& location : stored)
        EXPECT_EQ(f.fake.files().resolve(location), location.lastKnownPath) << "stored as the files service remembers it";

    // A folder the files service cannot remember is not added, and the page says so.
    f.fake.files().chosenFolder = home.path().toStdString() + "/missing";
    settled(f.model->addFolder());
    EXPECT_EQ(f.model->folders(), (std::vector<std::string>{pictures, photos}));
    EXPECT_EQ(f.model->state().notice->en,
              "This folder cannot be kept for the next start, so it was not added: " + home.path().toStdString() + "/missing");

    // A new model over the same settings, with a default that differs from the stored list so that
    // the two cannot be confused. The source is there at once, but the folders are compared only
    // after `foldersRead` has finished, because the stored locations are read asynchronously.
    f.make({"/elsewhere"});
    EXPECT_EQ(f.model->source(), PhotoSourceKind::Folders);
    settled(f.model->foldersRead());
    EXPECT_EQ(f.model->folders(), (std::vector<std::string>{pictures, photos}));

    ModelFixture noLibrary;
    EXPECT_EQ(noLibrary.model->source(), PhotoSourceKind::Folders) << "no library here: folders";
    EXPECT_FALSE(noLibrary.model->canScan()) << "and none chosen";
}

// A files service whose remembering waits, as on a share that stopped answering, until the test
// lets it go; everything else is the fake's.
class WaitingFiles final : public pluginkit::PluginFiles {
public:
    // Shares ownership of the fake it forwards to, so background work that is still inside
    // `remember` keeps the fake reachable after the test's model is gone.
    explicit WaitingFiles(std::shared_ptr<pluginkit::FakeFiles> fake) : m_fake(std::move(fake)) {}
    QFuture<std::vector<std::string>> chooseFiles(std::vector<std::string> types, bool multiple) override {
        return m_fake->chooseFiles(std::move(types), multiple);
    }
    QFuture<std::optional<std::string>> chooseFolder(std::optional<pluginkit::LocalizedText> message,
                                                     std::optional<std::string> startingAt) override {
        return m_fake->chooseFolder(std::move(message), std::move(startingAt));
    }
    QFuture<std::optional<std::string>> chooseSaveLocation(std::string name, std::vector<std::string> types) override {
        return m_fake->chooseSaveLocation(std::move(name), std::move(types));
    }
    // Counts the caller in and then blocks until `open` is called. The wait gives up the lock, so
    // `waiting` and `open` can get through meanwhile. The condition tests `m_open` instead of
    // relying on the notification alone, so a spurious wake does not let a caller pass, and a call
    // made after `open` does not block. The fake is called with the lock held again, so callers
    // reach it one at a time.
    std::optional<pluginkit::RememberedLocation> remember(const std::string& path) override {
        std::unique_lock lock(m_lock);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        --m_waiting;
        return m_fake->remember(path);
    }
    std::optional<std::string> resolve(const pluginkit::RememberedLocation& location) override {
        return m_fake->resolve(location);
    }
    // Takes the lock because the test polls this count from its own thread while the background
    // thread changes it.
    [[nodiscard]] int waiting() {
        const std::lock_guard lock(m_lock);
        return m_waiting;
    }
    // Opens for good: nothing sets `m_open` back to false, so a test that needs another blocked
    // call has to make a new object.
    void open() {
        const std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::shared_ptr<pluginkit::FakeFiles> m_fake;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// Add Folder… remembers the chosen folder on the application's background work, which the
// application sees (and waits for a while at its quit): the window goes on meanwhile, and a page
// closed before the answer takes nothing.
TEST(PhotoCleanupModel, AddFolderRemembersOnTheBackgroundWorkAndTakesTheAnswerWhileThePageIsThere) {
    QTemporaryDir home;
    const std::string camera = home.path().toStdString() + "/Camera";
    std::filesystem::create_directories(camera);
    FakePluginContext fake{PhotoCleanupPlugin::metadata()};
    // This `shared_ptr` points at the fake's files object but shares ownership with the context,
    // so the files object is not deleted on its own and the context stays alive as long as the
    // pointer does.
    auto files = std::make_shared<WaitingFiles>(std::shared_ptr<pluginkit::FakeFiles>(fake.context(), &fake.files()));
    pluginkit::PluginServices services = fake.services();
    services.files = files;
    const auto context = std::make_shared<pluginkit::PluginContext>(PhotoCleanupPlugin::metadata(), services);
    fake.files().chosenFolder = camera;

    auto model = std::make_unique<PhotoCleanupModel>(context, nullptr, std::vector<std::string>{});
    settled(model->foldersRead());
    QFuture<void> added = model->addFolder();
    // A count of one proves that the call has entered `remember` and is held there. Only then do
    // the next two checks mean something: the future is unfinished because of the blocked call,
    // and a wait of zero finds background work outstanding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->waiting() == 1; }, 30000)) << "the folder was never remembered";
    EXPECT_FALSE(added.isFinished());
    EXPECT_FALSE(pluginkit::waitForBackgroundWork(0)) << "the remembering is not the application's background work";
    files->open();
    settled(added);
    EXPECT_EQ(model->folders(), std::vector<std::string>{camera});
    EXPECT_EQ(fake.settings().get(PhotoCleanupModel::foldersKey).size(), 1u);

    // The page goes while the answer is on its way: nothing is taken, nothing breaks.
    auto second = std::make_shared<WaitingFiles>(std::shared_ptr<pluginkit::FakeFiles>(fake.context(), &fake.files()));
    services.files = second;
    auto closing = std::make_unique<PhotoCleanupModel>(
        std::make_shared<pluginkit::PluginContext>(PhotoCleanupPlugin::metadata(), services), nullptr,
        std::vector<std::string>{});
    settled(closing->foldersRead());
    // The chosen folder differs from the stored Camera one. Had the closed page still taken the
    // answer, the stored list would have grown from one entry to two.
    fake.files().chosenFolder = home.path().toStdString();
    QFuture<void> late = closing->addFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->waiting() == 1; }, 30000));
    // The order matters: the model is destroyed while `remember` is still held, and only then is
    // the gate opened, so the answer arrives with no page to take it. The future must still
    // finish, as cancelled, or whoever waits on it would hang.
    closing.reset();
    second->open();
    settled(late);
    EXPECT_TRUE(late.isCanceled());
    EXPECT_EQ(fake.settings().get(PhotoCleanupModel::foldersKey).size(), 1u) << "the closed page stored nothing";
}

TEST(PhotoCleanupModel, ScansFoldersAndKeepsOnePhotoPerGroup) {
    PhotoFolder folder;
    ModelFixture f({folder.path});
    settled(f.model->runScan());
    ASSERT_TRUE(f.model->hasReport());
    // Copied, not referenced, because the removal further down changes the model's own report. The
    // estimate and the ids are worked out from the report as it was after the scan.
    const PhotoCleanupReport report = *f.model->state().report;
    ASSERT_EQ(report.similarGroups.size(), 1u);
    const auto group = report.similarGroups.front().items;
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(f.model->category(), PhotoCategory::Similar);
    // The first photo of a group is the one kept. Of the three shots the second and third are
    // marked, and with the old screenshot that makes three marked photos out of four.
    PhotoIdSet expected{group[1].id(), group[2].id()};
    expected.insert(report.screenshots.at(0).id());
    EXPECT_EQ(f.model->state().selection, expected) << "the default selection";

    // Marking this photo would leave the group with nothing to keep, so the toggle is refused and
    // a notice explains why.
    f.model->toggle(group[0].id());  // the group's last unmarked photo
    EXPECT_FALSE(f.model->state().selection.contains(group[0].id()));
    EXPECT_EQ(f.model->state().notice->en, "Each group of similar photos keeps at least one.");
    EXPECT_EQ(f.model->state().notice->zh, "每组相似照片至少保留一张。");

    // The removal: what the host is told, and what the receipt does to report and selection.
    f.fake.cleanup().setFailures({{group[2].id(), "denied"}});
    settled(f.model->runRemoval());
    const auto requests = f.fake.cleanup().trashRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.paths.size(), 3u);
    EXPECT_EQ(request.scope, cleanup::CleanupPlanScope::Analysis);
    EXPECT_EQ(request.rationale, scan::DeletionRationale::UserSelected);
    EXPECT_FALSE(request.source);
    // A photo of unknown size adds nothing to the sum. The request carries the total as an upper
    // bound and not as an exact figure.
    std::int64_t estimate = 0;
    for (const auto& photo : report.all)
        if (expected.contains(photo.id())) estimate += photo.byteSize.value_or(0);
    EXPECT_EQ(request.estimatedBytes, scan::AggregateReclaimable::upperBound(estimate));
    EXPECT_EQ(request.knownItems.size(), 3u) << "every file as it was listed";
    ASSERT_TRUE(f.model->state().lastCleanup);
    EXPECT_EQ(f.model->state().lastCleanup->count, 2);
    EXPECT_EQ(f.model->state().lastCleanup->failed, 1);
    EXPECT_EQ(f.model->state().selection, (PhotoIdSet{group[2].id()}));
    EXPECT_EQ(f.model->state().report->all.size(), 2u);
}

// Photos the Trash road will refuse (a folder the user may not change): the scan asks the road's
// pre-check, and a locked photo is shown with the reason, never pre-chosen, never marked by a
// tap, Select All, Keep Best Only or the review, and never asked of the host.
TEST(PhotoCleanupModel, LocksWhatItsTrashRoadWillRefuse) {
    PhotoFolder folder;
    const std::string locked = folder.path + "/locked";
    std::filesystem::create_directory(locked);
    std::filesystem::rename(folder.path + "/b.jpg", locked + "/b.jpg");
    std::filesystem::rename(folder.path + "/Screenshot 2020-01-01.png", locked + "/Screenshot 2020-01-01.png");
    ModelFixture f({folder.path, locked});
    // The first check answers false for the locked folder alone, and the second accepts whatever
    // it is given. The two files moved there are therefore refused with "permission denied", while
    // the shots left in the main folder carry no refusal. It has to be set before the scan, which
    // is when the refusals are put on the photos.
    f.fake.cleanup().setListingPreCheck(cleanup::RemovalPreCheck(
        {folder.path}, [locked](const std::string& at) { return at != locked; }, [](const std::string&) { return true; }));
    settled(f.model->runScan());
    ASSERT_TRUE(f.model->hasReport());
    const PhotoCleanupReport report = *f.model->state().report;
    ASSERT_EQ(report.similarGroups.size(), 1u);
    ASSERT_EQ(report.similarGroups.front().items.size(), 3u);
    ASSERT_EQ(report.screenshots.size(), 1u);
    const std::string shot = locked + "/b.jpg";
    const std::string screenshot = report.screenshots.front().id();
    const auto denied = cleanup::RemovalRefusal{scan::NonDeletableRationale::PermissionDenied, "permission denied"};
    // The slash after the folder name limits the match to files inside it, so a neighbour whose
    // name merely begins with "locked" would not count.
    for (const auto& photo : report.all)
        EXPECT_EQ(photo.removalRefusal, photo.id().starts_with(locked + "/") ? std::optional(denied) : std::nullopt) << photo.id();

    for (const auto& id : f.model->state().selection) EXPECT_FALSE(id.starts_with(locked + "/")) << "pre-chosen: " << id;

    // The tile: not choosable, with the reason in the page's language.
    for (const bool english : {true, false}) {
        f.model->setEnglish(english);
        const QVariantMap tile = f.model->photo(QString::fromStdString(shot));
        EXPECT_TRUE(tile.value("locked").toBool());
        EXPECT_EQ(tile.value("lockedReason").toString().toStdString(),
                  english ? "Can't be removed: your account may not change it or its folder"
                          : "不能移除：你的账户无权修改它或它所在的文件夹");
        EXPECT_FALSE(f.model->photo(QString::fromStdString(folder.path + "/a.jpg")).value("locked").toBool());
    }
    f.model->setEnglish(true);
    f.model->toggle(shot);
    EXPECT_FALSE(f.model->state().selection.contains(shot));
    ASSERT_TRUE(f.model->state().notice);
    EXPECT_EQ(f.model->state().notice->en, denied.text().en) << "a tap tells why";
    // The two bulk marks and Keep Best Only each get a chance to mark a locked photo. The bar's
    // count must also equal the size of the selection, so a skipped photo is not counted there
    // either.
    f.model->selectAll(PhotoCategory::Similar);
    f.model->selectAll(PhotoCategory::Screenshots);
    f.model->keepBestOnly(QString::fromStdString(report.similarGroups.front().id()));
    EXPECT_FALSE(f.model->state().selection.contains(shot));
    EXPECT_FALSE(f.model->state().selection.contains(screenshot));
    EXPECT_EQ(f.model->actionBar().value("count").toLongLong(),
              static_cast<qint64>(f.model->state().selection.size()));

    // The review deck: the locked card says why, a drag or Remove keeps it.
    f.model->deselectAll(PhotoCategory::Similar);
    f.model->startReview(PhotoCategory::Similar);
    PhotoReviewDeck deck;
    deck.setModel(f.model.get());
    bool metLocked = false;
    // An empty id means the deck has run out of cards. Every card is answered with Remove, and
    // `commit` must return true for the locked one as well: it moves on without marking the photo,
    // otherwise the loop would not end.
    while (deck.currentId() != QString()) {
        const bool isLocked = deck.currentId().toStdString() == shot;
        EXPECT_EQ(deck.currentLocked(), isLocked);
        if (isLocked) {
            metLocked = true;
            EXPECT_EQ(deck.hint().toStdString(), denied.text().en);
            EXPECT_TRUE(deck.hintIsNotice());
            EXPECT_EQ(deck.release(-500), QString()) << "a drag to Remove springs back";
        }
        EXPECT_TRUE(deck.commit(deck.reviewNumber(), deck.index(), true));
    }
    EXPECT_TRUE(metLocked);
    EXPECT_FALSE(f.model->state().selection.contains(shot));
    f.model->endReview();

    // What goes to the host holds no locked photo.
    settled(f.model->runRemoval());
    for (const auto& request : f.fake.cleanup().trashRequests())
        for (const auto& path : request.paths) EXPECT_FALSE(path.starts_with(locked + "/")) << path;
}

// A library of two old screenshots, both marked after a scan.
struct LibraryFixture : ModelFixture {
    // The base constructor has already made a model, at a time when the library was still empty.
    // The assets are added next, then `make` builds a new model over the filled library and the
    // scan runs. Each asset is 1000 bytes, dated 1 January 2020 and flagged as a screenshot, so
    // both are marked by default.
    LibraryFixture() : ModelFixture({}, true) {
        for (const char* id : {"S1/L0/001", "S2/L0/001"}) {
            auto asset = sorvi::testing::FakePhotoLibrary::asset(id, {1000});
            asset.record.creationDate = std::chrono::sys_days(std::chrono::year(2020) / 1 / 1);
            asset.record.pixelWidth = 1170;
            asset.record.pixelHeight = 2532;
            asset.record.mediaSubtypes = platform::PhotoLibraryAsset::kScreenshotSubtype;
            library->assets.push_back(asset);
        }
        make();
        settled(model->runScan());
    }
};

TEST(PhotoCleanupModel, LibraryRemovalsDeclinedFailedOrRefused) {
    LibraryFixture f;
    ASSERT_TRUE(f.model->hasReport());
    ASSERT_EQ(f.model->state().selection.size(), 2u);
    EXPECT_EQ(f.model->category(), PhotoCategory::Screenshots);
    // The sheet and the bar speak of Recently Deleted for a report of the library.
    const QVariantMap sheet = f.model->removalSheet();
    EXPECT_TRUE(sheet.value("library").toBool());
    EXPECT_EQ(sheet.value("icon").toString(), "photo.on.rectangle.angled");
    EXPECT_EQ(sheet.value("confirmTitle").toString(), "Move to Recently Deleted");
    EXPECT_EQ(f.model->actionBar().value("buttonTitle").toString(), "Move to Recently Deleted…");

    // A refusal by the person is not a failure: the report and the selection stay whole, and no
    // cleanup summary is made.
    f.fake.photoLibrary().error = pluginkit::PhotoLibraryDeletionError{pluginkit::PhotoLibraryDeletionError::Case::Declined, {}};
    settled(f.model->runRemoval());
    EXPECT_EQ(f.model->state().notice->en, "You cancelled in Photos. Nothing was removed.");
    EXPECT_EQ(f.model->state().notice->zh, "你在「照片」里取消了删除，照片都还在。");
    EXPECT_EQ(f.model->state().selection.size(), 2u);
    EXPECT_EQ(f.model->state().report->all.size(), 2u);
    EXPECT_FALSE(f.model->state().lastCleanup);

    // The Declined error is still set here. A removal that did reach the library would bring that
    // notice back, so an empty notice shows that the blocked attempt stopped earlier.
    f.fake.tasks().setBlocked(true);
    settled(f.model->runRemoval());
    EXPECT_FALSE(f.model->state().notice) << "a busy refusal clears the notice";
    f.fake.tasks().setBlocked(false);

    f.fake.photoLibrary().error = pluginkit::PhotoLibraryDeletionError{pluginkit::PhotoLibraryDeletionError::Case::Failed, "no disk"};
    settled(f.model->runRemoval());
    ASSERT_TRUE(f.model->state().notice);
    // `rfind` with position 0 matches at the very start only, so this asks whether the notice
    // begins with the phrase. The words after it are printed on failure but not compared.
    EXPECT_EQ(f.model->state().notice->en.rfind("Cleanup did not finish: ", 0), 0u) << f.model->state().notice->en;
    EXPECT_EQ(f.model->state().notice->zh.rfind("没有完成清理：", 0), 0u);
    EXPECT_EQ(f.model->state().selection.size(), 2u);

    // With the error cleared, the selection left over from the three earlier attempts is enough to
    // remove both photos. The summary holds two photos, 2 × 1000 = 2000 bytes and no failures.
    f.fake.photoLibrary().error.reset();
    settled(f.model->runRemoval());
    EXPECT_EQ(f.fake.photoLibrary().deleted(), (std::vector<std::string>{"S1/L0/001", "S2/L0/001"}));
    EXPECT_EQ(f.model->state().lastCleanup, (CleanupSummary{2, 2000, 0, PhotoSourceKind::Library}));
    EXPECT_TRUE(f.model->state().selection.empty());
    EXPECT_EQ(f.model->lastCleanup().value("where").toString(),
              "They are in Recently Deleted in Photos for 30 days; space frees up once that is emptied.");
}

// A source whose previews are flat images of the asked size.
class FlatSource final : public PhotoSource {
public:
    PhotoSourceKind kind() const override { return PhotoSourceKind::Folders; }
    // The empty braces give an empty optional, which means no list at all and not a list without
    // photos.
    std::optional<std::vector<PhotoItem>> loadItems(const PhotoListingControl&) const override { return {}; }
    QImage thumbnail(const PhotoItem&, std::int64_t) const override { return {}; }
    // The image is a square with four bytes a pixel, so a preview asked at 10 takes 400 bytes. The
    // byte limits in the cache test are worked out from that. The id "none" stands for a photo
    // that cannot be read.
    std::optional<PhotoPreview> preview(const PhotoItem& item, std::int64_t maxPixel) const override {
        if (item.id() == "none") return std::nullopt;
        QImage image(static_cast<int>(maxPixel), static_cast<int>(maxPixel), QImage::Format_RGBA8888);
        image.fill(Qt::gray);
        return PhotoPreview{image, false, false};
    }
    PhotoByteSizes byteSizes(const std::vector<PhotoItem>&) const override { return {}; }
};

TEST(PhotoThumbnailLoader, EvictsByCountAndByBytes) {
    auto photoNamed = [](const std::string& id) {
        PhotoItem item;
        item.reference = PhotoItem::Reference::file(id);
        return item;
    };
    EXPECT_EQ(PhotoThumbnailLoader::key("A1", 320), "A1#320");

    PhotoThumbnailLoader empty;
    EXPECT_FALSE(empty.preview(photoNamed("a"), 10)) << "no source";
    EXPECT_EQ(empty.count(), 0u);

    PhotoThumbnailLoader byCount(3);
    byCount.setSource(std::make_shared<FlatSource>());
    for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(byCount.preview(photoNamed(id), 10));
    // Reading counts as use. After a, b, c the order of age is a, b, c; this read makes it b, c,
    // a, so adding d pushes out b and leaves c, a and d.
    ASSERT_TRUE(byCount.cachedPreview("a", 10));  // a is now the most recent
    ASSERT_TRUE(byCount.preview(photoNamed("d"), 10));
    EXPECT_EQ(byCount.count(), 3u);
    EXPECT_FALSE(byCount.cachedPreview("b", 10)) << "the least recently used goes";
    EXPECT_TRUE(byCount.cachedPreview("a", 10));
    EXPECT_FALSE(byCount.preview(photoNamed("none"), 10));
    EXPECT_EQ(byCount.count(), 3u) << "no answer, nothing cached";

    // One preview takes 400 bytes and the cap is 800, so the third one pushes out a. The count
    // limit of 600 is far off and plays no part. The preview asked at 40 takes 6400 bytes: it is
    // returned to the caller but not kept.
    const std::int64_t one = 10 * 10 * 4;
    PhotoThumbnailLoader byBytes(600, 2 * one);
    byBytes.setSource(std::make_shared<FlatSource>());
    for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(byBytes.preview(photoNamed(id), 10));
    EXPECT_EQ(byBytes.count(), 2u);
    EXPECT_EQ(byBytes.bytes(), 2 * one);
    EXPECT_FALSE(byBytes.cachedPreview("a", 10));
    ASSERT_TRUE(byBytes.preview(photoNamed("big"), 40));  // larger than the whole cap: not kept
    EXPECT_FALSE(byBytes.cachedPreview("big", 40));
    byBytes.setSource(std::make_shared<FlatSource>());
    EXPECT_EQ(byBytes.count(), 0u) << "a new source empties the cache";

    ASSERT_TRUE(byBytes.preview(photoNamed("a"), 10));
    // Unlike `setSource`, this empties the cache but leaves the source in place, so the next
    // request reads the photo again and does not come back empty.
    byBytes.releasePreviews();
    EXPECT_EQ(byBytes.count(), 0u);
    EXPECT_EQ(byBytes.bytes(), 0);
    EXPECT_FALSE(byBytes.cachedPreview("a", 10)) << "released";
    EXPECT_TRUE(byBytes.preview(photoNamed("a"), 10)) << "the source stays: read again";
    EXPECT_EQ(byBytes.count(), 1u);
}

// What the page reads after a scan of the sample folder, and after a removal.
TEST(PhotoCleanupModel, GivesThePageItsTilesSheetBarAndBanner) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    samples::writeSampleFolder(folder);
    ModelFixture f({folder});
    settled(f.model->runScan());
    ASSERT_TRUE(f.model->hasReport());
    // Expected sizes go through the same formatter as the page's texts, so the test compares byte
    // counts without fixing how a size is written.
    const auto size = [](std::int64_t bytes) { return QString::fromStdString(scan::SizeText::bytes(bytes)); };

    const QVariantList tiles = f.model->summaryTiles();
    ASSERT_EQ(tiles.size(), 4);
    const std::vector<std::tuple<const char*, const char*, const char*, PhotoCategory>> expectedTiles{
        {"similar", "2", "groups", PhotoCategory::Similar},
        {"screenshots", "2", "photos", PhotoCategory::Screenshots},
        {"blurry", "1", "photo", PhotoCategory::Blurry},  // one of a thing reads in the singular
        {"all", "10", "photos", PhotoCategory::All}};
    for (int i = 0; i < 4; ++i) {
        const QVariantMap tile = tiles[i].toMap();
        const auto& [category, count, unit, named] = expectedTiles[static_cast<std::size_t>(i)];
        EXPECT_EQ(tile.value("category").toString(), category);
        EXPECT_EQ(tile.value("count").toString(), count) << category;
        EXPECT_EQ(tile.value("unit").toString(), unit) << category;
        EXPECT_EQ(tile.value("bytesText").toString(), size(f.model->state().totalBytes(named))) << category;
        EXPECT_EQ(tile.value("isCurrent").toBool(), i == 0);
    }
    EXPECT_EQ(tiles[2].toMap().value("selectedText").toString(), "") << "nothing blurry is marked by default";
    EXPECT_EQ(tiles[0].toMap().value("selectedText").toString(), "3 selected");

    // One plain photo marked as well: a row of other photos in the sheet.
    const QVariantList all = f.model->photos("all");
    ASSERT_EQ(all.size(), 10);
    QString plain;
    // The photo is found by its caption because its id depends on the temporary directory.
    for (const auto& entry : all)
        if (entry.toMap().value("caption").toString() == "IMG_4001.jpg") plain = entry.toMap().value("id").toString();
    ASSERT_FALSE(plain.isEmpty());
    f.model->toggle(plain);
    EXPECT_TRUE(f.model->isSelected(plain));
    // Taken before the removal, which empties the selection. The banner afterwards must still
    // quote this amount.
    const std::int64_t selectedBytes = f.model->selectedBytes();
    ASSERT_GT(selectedBytes, 0);

    const QVariantMap sheet = f.model->removalSheet();
    EXPECT_EQ(sheet.value("title").toString(), "Remove 5 items?");
    EXPECT_EQ(sheet.value("aboutLine").toString(), "About " + size(selectedBytes));
    EXPECT_EQ(sheet.value("icon").toString(), "trash");
    EXPECT_EQ(sheet.value("confirmTitle").toString(), "Move to Trash");
    QStringList rows;
    for (const auto& row : sheet.value("rows").toList())
        rows << row.toMap().value("title").toString() + "=" + row.toMap().value("count").toString();
    // Three similar shots, one of the two screenshots and the plain photo make up the five items
    // of the title. Blurry photos get no row because none is marked. Removing these five takes the
    // report from ten photos to five.
    EXPECT_EQ(rows, (QStringList{"Similar Shots=3", "Screenshots=1", "Other Photos=1"}));

    const QVariantMap bar = f.model->actionBar();
    EXPECT_EQ(bar.value("countLine").toString(), "5 selected");
    EXPECT_EQ(bar.value("bytesLine").toString(), "About " + size(selectedBytes) + " to free");
    EXPECT_EQ(bar.value("buttonTitle").toString(), "Move to Trash…");
    f.model->setEnglish(false);
    EXPECT_EQ(f.model->removalSheet().value("title").toString(), "清理 5 项？");
    EXPECT_EQ(f.model->actionBar().value("countLine").toString(), "已选 5 项");
    f.model->setEnglish(true);

    EXPECT_FALSE(f.model->hasLastCleanup());
    settled(f.model->runRemoval());
    ASSERT_TRUE(f.model->hasLastCleanup());
    const QVariantMap done = f.model->lastCleanup();
    EXPECT_EQ(done.value("title").toString(), "Cleaned 5 items, about " + size(selectedBytes));
    EXPECT_EQ(done.value("where").toString(), "They are in the Trash; space frees up once you empty it.");
    EXPECT_EQ(done.value("failedLine").toString(), "");
    EXPECT_EQ(f.model->photoCount(), 5);
    EXPECT_FALSE(f.model->isSelected(plain));
    EXPECT_TRUE(f.model->photo(plain).isEmpty()) << "the removed photo left the report";
}

// The page's image provider reaches previews by id: only photos of the current report.
TEST(PhotoCleanupModel, ServesPreviewsOfItsReportOnly) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    samples::writePlainFolder(folder);
    QTemporaryDir elsewhere;
    const std::string outside = elsewhere.path().toStdString() + "/outside.jpg";
    fixtures::writeImage(outside, fixtures::makeScene(3), "jpeg");
    ModelFixture f({folder});
    auto loader = PhotoThumbnailLoader::published(f.model->imagesNumber());
    ASSERT_TRUE(loader);
    const std::string inside = folder + "/IMG_5001.jpg";
    EXPECT_FALSE(loader->previewOfKnown(inside, 64)) << "no report yet";
    settled(f.model->runScan());
    const auto preview = loader->previewOfKnown(inside, 64);
    ASSERT_TRUE(preview);
    EXPECT_LE(std::max(preview->image.width(), preview->image.height()), 64);
    EXPECT_FALSE(loader->previewOfKnown(outside, 64)) << "an image outside the report";
    // The address holds the loader's number, the asked size and the id. Percent-encoding also
    // covers the slashes of the path, so the whole id stays one segment after the size.
    EXPECT_EQ(f.model->imageUrl(QString::fromStdString(inside), 320),
              QStringLiteral("image://sorvi-photo/%1/320/").arg(f.model->imagesNumber()) +
                  QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(inside))));
    // Previews are cached by id and size together, so the one read at 64 does not answer for 320.
    // An empty address tells the page that nothing is at hand yet.
    EXPECT_EQ(f.model->cachedImageUrl(QString::fromStdString(inside), 320), "") << "not read at 320 yet";
    EXPECT_NE(f.model->cachedImageUrl(QString::fromStdString(inside), 64), "");
    const int number = f.model->imagesNumber();
    // The test gives up its own reference before the model goes, so that nothing here keeps the
    // loader alive when its number is looked up again. The number itself has to be read while the
    // model still exists.
    loader.reset();
    f.model.reset();
    EXPECT_FALSE(PhotoThumbnailLoader::published(number)) << "gone with its model";
}

// Photos whose paths are not ASCII (a "图片" folder, "Фото.jpg") reach the page: the provider
// reads back the id the model wrote, in the partly decoded form the engine hands it over, and
// so do names holding the address's own delimiters and escapes.
TEST(PhotoCleanupModel, ServesPreviewsOfPhotosWhosePathsAreNotAscii) {
    QTemporaryDir dir;
    // The space, the "#" and the "?" and "%25" in the names below have a meaning of their own in
    // an address. Left unescaped, "#" would start a fragment and "?" a query, and "%25" decoded
    // once too often would turn into a plain "%", so the id would no longer match the file.
    const std::string folder = dir.path().toStdString() + "/图片 #1";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::vector<std::string> names{"Фото.jpg", "café 100%25?.png", "plain.jpg"};
    std::uint32_t seed = 3;
    for (const auto& name : names)
        fixtures::writeImage(folder + "/" + name, fixtures::makeScene(seed += 10), name.ends_with(".png") ? "png" : "jpeg");
    ModelFixture f({folder});
    settled(f.model->runScan());
    ASSERT_EQ(f.model->photoCount(), 3);

    PhotoImageProvider provider;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const QString id = QString::fromStdString(folder + "/" + name);
        // What the engine hands an image provider: the address after "image://<provider>/".
        const QUrl address(f.model->imageUrl(id, 64));
        ASSERT_EQ(address.host(), QStringLiteral("sorvi-photo"));
        // With scheme and host removed, what is left starts with a slash, which `mid(1)` drops.
        // `toString` also decodes some of the escapes, so the provider gets a text that differs
        // from the one the model wrote.
        const QString handed = address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(handed, QSize()));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // Waits for either outcome, so a response that only sets an error ends the wait at once
        // instead of running into the 30 second limit. The two checks below then tell a picture
        // from a failure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0 || !response->errorString().isEmpty(); }, 30000));
        // Finished with no error: a picture (a photo that cannot be served ends "no preview").
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(response->errorString().toStdString(), "") << "for the id " << handed.toStdString();
    }
}

}  // namespace
}  // namespace sorvi::photocleanup
