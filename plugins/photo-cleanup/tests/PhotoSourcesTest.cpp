/*
 * These tests cover the two places photos come from, a set of folders and a photo library, and the
 * file reader beneath the folder source. Folder tests build real files, links and pipes in
 * temporary directories and check which are listed, which are reported as skipped, and how each is
 * dated, identified and sized. Library tests use a fake that counts fetches and records image
 * requests, so they can check what was asked as well as what came back. Both sources follow the
 * same pattern: a listing yields items, and thumbnails, previews and sizes are then requested for
 * those items.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QColor>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/FileTimes.h"
#include "platform/HomeLayout.h"
#include "platform/PhotoLibrary.h"
#include "platform/testing/FakePhotoLibrary.h"
#include "platform/testing/ScopedVariable.h"
#include "platform/testing/TempDir.h"
#include "platform/TreeWalker.h"
#include "plugins/photo-cleanup/FolderPhotoSource.h"
#include "plugins/photo-cleanup/LibraryPhotoSource.h"
#include "plugins/photo-cleanup/PhotoFile.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace sorvi::photocleanup::tests {
namespace {

using namespace sorvi::photocleanup::fixtures;
using platform::PhotoLibraryImageRequest;
using sorvi::testing::FakePhotoLibrary;
using sorvi::testing::ScopedVariable;
using sorvi::testing::TempDir;

// Computes the instant from calendar arithmetic alone, without consulting the TZ variable, so
// expected values stay put while a test changes the time zone.
Instant utc(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    return Instant(std::chrono::sys_days(date)) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

// Carries just the reference, which is all the lookups in these tests go by; name, date and size
// stay unset.
PhotoItem assetItem(const std::string& id) {
    PhotoItem item;
    item.reference = PhotoItem::Reference::asset(id);
    return item;
}

PhotoItem fileItem(const std::string& path) {
    PhotoItem item;
    item.reference = PhotoItem::Reference::file(path);
    return item;
}

std::vector<std::string> namesOf(const std::vector<PhotoItem>& items) {
    std::vector<std::string> names;
    for (const PhotoItem& item : items) names.push_back(item.name.value_or("?"));
    return names;
}

// Different seeds give different pictures, so files written with their own seeds are not copies of
// each other.
void writePhoto(const std::string& path, std::uint32_t seed, int width = 96, int height = 72) {
    writeImage(path, makeScene(seed, width, height), "png");
}

TEST(FolderPhotoSourceTest, ListsOnlyRegularReadablePhotosOfTheFolderItself) {
    TempDir dir("photo-folder");
    writeSvg(dir / "a.svg");
    writeIco(dir / "b.ico");
    // One pixel short of 64 on its narrow side, while e.png with exactly 64 × 64 is listed.
    writeTinyImage(dir / "c.png", 63, 500);
    writeTinyImage(dir / ".d.png", 64, 64);
    writeTinyImage(dir / "e.png", 64, 64);
    dir.makeSymlink(dir / "e.png", "f.png");
    ASSERT_EQ(::mkfifo((dir / "g.jpg").c_str(), 0600), 0);  // would block a plain open for reading
    dir.writeFile("h.jpg", "");
    writeSvg(dir / "i.jpg");  // a drawing named like a photo
    dir.makeDir("sub");
    writeTinyImage(dir / "sub/j.png", 64, 64);  // subfolders are not entered

    // The same folder in three spellings and one that doesn't exist. The spellings must be
    // recognised as one folder, or both the photo and the skip reports would come up three times.
    const FolderPhotoSource source({dir.path(), dir.path() + "/", dir.path() + "/./", dir / "missing"});
    std::vector<PhotoSkip> skips;
    PhotoListingControl control;
    control.skipped = [&](const PhotoSkip& skip) { skips.push_back(skip); };
    const auto items = source.loadItems(control);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(namesOf(*items), std::vector<std::string>{"e.png"});  // once, though listed three times
    // Only what looked like photos is told as skipped, once per listing of its folder.
    const std::vector<PhotoSkip> expectedSkips{{dir / "h.jpg", PhotoSkip::Reason::Unreadable, 0},
                                               {dir / "i.jpg", PhotoSkip::Reason::Unreadable, 0},
                                               {dir / "missing", PhotoSkip::Reason::FolderUnreadable, ENOENT}};
    EXPECT_EQ(skips, expectedSkips);

    const PhotoItem& photo = items->front();
    const auto status = platform::lstatPath(dir / "e.png");
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(photo.reference, PhotoItem::Reference::file(dir / "e.png"));
    // The size is the space allocated on disk, not the length of the file, as this is what
    // removing it would free.
    EXPECT_EQ(photo.byteSize, status.value().allocatedBytes);
    EXPECT_EQ(photo.pixelWidth, 64);
    EXPECT_EQ(photo.pixelHeight, 64);
    EXPECT_FALSE(photo.isScreenshot);
    EXPECT_FALSE(photo.isFavorite);
    EXPECT_EQ(source.kind(), PhotoSourceKind::Folders);

    // The sizes come from the listing, the file is not looked at again.
    ASSERT_EQ(::unlink((dir / "e.png").c_str()), 0);
    PhotoItem unsized = photo;
    unsized.reference = PhotoItem::Reference::file("/elsewhere.png");
    unsized.byteSize.reset();
    const PhotoByteSizes sizes = source.byteSizes({photo, unsized, photo});
    EXPECT_EQ(sizes, (PhotoByteSizes{{dir / "e.png", *photo.byteSize}}));

}

// One photo reached through two chosen folders (a folder and a link to it, as a Pictures folder
// kept on another disk and the real folder added too) or through a second hard link is one
// photo: listed once, in the place it was first reached, under the path without a link (the
// one a removal can take).
TEST(FolderPhotoSourceTest, AFileReachedThroughTwoPathsIsListedOnce) {
    TempDir dir("photo-identity");
    dir.makeDir("disk/Photos");
    writePhoto(dir / "disk/Photos/a.png", 1);
    writePhoto(dir / "disk/Photos/b.png", 2);
    dir.makeSymlink(dir / "disk/Photos", "Pictures");
    dir.makeDir("Other");
    writePhoto(dir / "Other/c.png", 3);
    // A hard link shares the file's identity under another name and folder, so comparing paths,
    // even resolved ones, would not reveal that it is the same photo.
    ASSERT_EQ(::link((dir / "disk/Photos/b.png").c_str(), (dir / "Other/b-again.png").c_str()), 0);

    // The link is given first, yet the ids expected below use the real folder, because that folder
    // is in the list too. In "Other", b-again.png is dropped since the same file was already
    // reached as b.png.
    const auto items = FolderPhotoSource({dir / "Pictures", dir / "disk/Photos", dir / "Other"}).loadItems({});
    ASSERT_TRUE(items.has_value());
    std::vector<std::string> ids;
    for (const PhotoItem& item : *items) ids.push_back(item.id());
    EXPECT_EQ(ids, (std::vector<std::string>{dir / "disk/Photos/a.png", dir / "disk/Photos/b.png", dir / "Other/c.png"}));
    // Through the link alone, the photos are listed under it.
    const auto linked = FolderPhotoSource({dir / "Pictures", dir / "Pictures"}).loadItems({});
    ASSERT_TRUE(linked.has_value());
    ASSERT_EQ(linked->size(), 2u);
    EXPECT_EQ(linked->front().id(), dir / "Pictures/a.png");
}

TEST(FolderPhotoSourceTest, TheLimitTakesTheFirstEntriesAndCancellingGivesNothing) {
    TempDir first("photo-first");
    TempDir second("photo-second");
    for (int i = 1; i <= 5; ++i) {
        writePhoto(first / ("p" + std::to_string(i) + ".png"), static_cast<std::uint32_t>(i));
        writePhoto(second / ("q" + std::to_string(i) + ".png"), static_cast<std::uint32_t>(10 + i));
    }
    // The limit of 3 is used up within the first folder, so nothing from the second appears.
    // Without a limit, both folders are listed in full.
    const auto limited = FolderPhotoSource({first.path(), second.path()}, 3).loadItems({});
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(namesOf(*limited), (std::vector<std::string>{"p1.png", "p2.png", "p3.png"}));
    EXPECT_EQ(FolderPhotoSource({first.path(), second.path()}).loadItems({})->size(), 10u);

    int checks = 0;
    PhotoListingControl control;
    // Says no twice and yes from the third check on. The cancelled listing returns no value at
    // all, not the photos found so far.
    control.isCancelled = [&] { return ++checks > 2; };
    EXPECT_FALSE(FolderPhotoSource({first.path(), second.path()}).loadItems(control).has_value());
    EXPECT_EQ(checks, 3);  // checked before every entry, stopped at the first cancelled check
}

TEST(FolderPhotoSourceTest, ReportsProgressEveryTwoHundredPhotos) {
    TempDir dir("photo-many");
    // Numbering from 1000 gives all names four digits, so their alphabetical order equals the
    // order of creation.
    for (int i = 0; i < 450; ++i) writeTinyImage(dir / ("p" + std::to_string(1000 + i) + ".png"), 64, 64);
    std::vector<std::int64_t> reported;
    PhotoListingControl control;
    control.progress = [&](std::int64_t count) { reported.push_back(count); };
    const auto items = FolderPhotoSource({dir.path()}).loadItems(control);
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(items->size(), 450u);
    // Reports come at full multiples of 200; the remaining 50 photos give no closing report, so a
    // caller takes the final count from the result.
    EXPECT_EQ(reported, (std::vector<std::int64_t>{200, 400}));
}

TEST(FolderPhotoSourceTest, ExifDatesAreParsedStrictlyInTheCurrentTimeZone) {
    // The variable is set for the scope of this test, so the outcome doesn't depend on the
    // machine's own time zone.
    const ScopedVariable zone("TZ", "UTC");
    struct Case {
        const char* text;
        std::optional<Instant> expected;
    };
    // The epoch is a valid date and must not be confused with a failure. The rejected texts cover
    // zero and overflowing fields, days a month doesn't have, wrong separators and wrong lengths.
    // Two of them, one starting with a space and one with blanks for digits, have the correct 19
    // characters, so checking the length alone would let them through.
    const std::vector<Case> cases{
        {"2021:07:04 09:30:00", utc(2021, 7, 4, 9, 30, 0)},
        {"2024:02:29 23:59:59", utc(2024, 2, 29, 23, 59, 59)},
        {"1970:01:01 00:00:00", Instant{}},
        {"0000:00:00 00:00:00", std::nullopt},
        {"2021:00:10 10:00:00", std::nullopt},
        {"2021:07:00 10:00:00", std::nullopt},
        {"2021:02:29 10:00:00", std::nullopt},
        {"2021:04:31 10:00:00", std::nullopt},
        {"2021:13:01 10:00:00", std::nullopt},
        {"2021:07:04 24:00:00", std::nullopt},
        {"2021:07:04 09:60:00", std::nullopt},
        {"2021:07:04 09:30:60", std::nullopt},
        {"2021-07-04 09:30:00", std::nullopt},
        {"2021:07:04 09:30", std::nullopt},
        {"2021:07:04 09:30:00Z", std::nullopt},
        {" 2021:07:04 09:30:0", std::nullopt},
        {"    :  :     :  :  ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& each : cases) EXPECT_EQ(FolderPhotoSource::exifDate(each.text), each.expected) << each.text;

    const ScopedVariable shanghai("TZ", "Asia/Shanghai");
    // EXIF times carry no zone here, so they are read as local time: 09:30 in Shanghai, eight
    // hours ahead, is 01:30 UTC. The second variable also shows that the zone is looked up at each
    // call and not remembered from the first.
    EXPECT_EQ(FolderPhotoSource::exifDate("2021:07:04 09:30:00"), utc(2021, 7, 4, 1, 30, 0));
}

TEST(FolderPhotoSourceTest, PhotosAreDatedByExifElseByBirthNeverByModification) {
    const ScopedVariable zone("TZ", "UTC");
    TempDir dir("photo-dates");
    writeImage(dir / "dated.jpg", makeScene(1, 128, 96), "jpeg");
    writeExif(dir / "dated.jpg", {"2021:07:04 09:30:00", std::nullopt, std::nullopt});
    writeImage(dir / "zeros.jpg", makeScene(2, 128, 96), "jpeg");
    // The field is present but holds no real date, so this photo has to fall back just like
    // plain.png, which has no EXIF date at all.
    writeExif(dir / "zeros.jpg", {"0000:00:00 00:00:00", std::nullopt, std::nullopt});
    writeImage(dir / "plain.png", makeScene(3, 128, 96), "png");
    writeImage(dir / "holiday.jpg", makeScene(4, 128, 96), "jpeg");
    // The file name gives no hint, so the user comment alone must mark this one as a screenshot.
    writeExif(dir / "holiday.jpg", {std::nullopt, "Screenshot", std::nullopt});
    writeImage(dir / "Screenshot from 2024-05-01 10-00-00.png", makeScene(5, 128, 96), "png");
    writeImage(dir / "Screenshot_20240501_100000.png", makeScene(6, 128, 96), "png");
    // Modification times far in the past: they must never date a photo.
    for (const char* name : {"zeros.jpg", "plain.png"}) {
        // Sets both access and modification time to second 1,000,000,000, a value that is easy to
        // recognise if it leaks into a date.
        const timeval old[2]{{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimes((dir / name).c_str(), old), 0);
    }

    const auto items = FolderPhotoSource({dir.path()}).loadItems({});
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 6u);
    // A missing name is recorded as a failure and gives an empty item, so the remaining checks can
    // still run.
    const auto find = [&](const std::string& name) {
        for (const PhotoItem& item : *items)
            if (item.name == name) return item;
        ADD_FAILURE() << name;
        return PhotoItem{};
    };
    EXPECT_EQ(find("dated.jpg").date, utc(2021, 7, 4, 9, 30, 0));
    for (const char* name : {"zeros.jpg", "plain.png"}) {
        const auto status = platform::statusWithBirth(dir / name);
        ASSERT_TRUE(status.ok());
        EXPECT_EQ(find(name).date, status.value().birth) << name;  // absent where the file system keeps none
        // Checked separately from the birth time, so that using the modification time is caught as
        // such.
        EXPECT_NE(find(name).date, std::optional<Instant>(Instant(std::chrono::seconds(1'000'000'000)))) << name;
    }
    EXPECT_TRUE(find("holiday.jpg").isScreenshot);  // by its comment
    EXPECT_TRUE(find("Screenshot from 2024-05-01 10-00-00.png").isScreenshot);
    EXPECT_TRUE(find("Screenshot_20240501_100000.png").isScreenshot);
    EXPECT_FALSE(find("dated.jpg").isScreenshot);
}

TEST(FolderPhotoSourceTest, DefaultFoldersAreTheUserDirsOnesThatExist) {
    TempDir home("photo-home");
    home.makeDir("Schreibtisch");
    home.makeDir("Bilder");
    const platform::UserFolders folders{home.path(), home / ".local/share", home / ".cache", home / ".config"};
    // The folder names come from the user-dirs text and not from fixed English names. The text
    // names a Downloads folder that hasn't been created yet.
    const auto layout = platform::HomeLayout::linuxDesktop(
        folders, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                 "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(FolderPhotoSource::defaultFolders(layout),
              (std::vector<std::string>{home / "Schreibtisch", home / "Bilder"}));  // no Downloads folder
    home.makeDir("Downloads");
    // The layout is the same object as before, so folders are tested for existence at each call.
    // The order is desktop, downloads, pictures, whatever the order of creation.
    EXPECT_EQ(FolderPhotoSource::defaultFolders(layout),
              (std::vector<std::string>{home / "Schreibtisch", home / "Downloads", home / "Bilder"}));
}

TEST(PhotoFileTest, ThumbnailsAreUprightScaledAndNeverEnlarged) {
    TempDir dir("photo-thumbs");
    const QImage upright = makeScene(21, 1024, 768);
    // Stored turned, the file holds 768 × 1024 pixels. The thumbnail is turned upright before it
    // is measured against the limit, hence 512 × 384 below.
    writeImage(dir / "turned.jpg", storedForOrientation(upright, 6), "jpeg");
    writeExif(dir / "turned.jpg", {std::nullopt, std::nullopt, 6});
    const QImage turned = PhotoFile::thumbnail(dir / "turned.jpg", 512);
    EXPECT_EQ(turned.size(), QSize(512, 384));
    const auto turnedProperties = PhotoFile::properties(dir / "turned.jpg");
    ASSERT_TRUE(turnedProperties.ok());
    EXPECT_EQ(turnedProperties->pixelWidth, 768);  // as stored, like the header says
    EXPECT_EQ(turnedProperties->pixelHeight, 1024);

    writeImage(dir / "small.png", makeScene(22, 300, 200), "png");
    // The limit applies to the longer side: 300 is already below 512 and stays, while a limit of
    // 150 halves both sides.
    EXPECT_EQ(PhotoFile::thumbnail(dir / "small.png", 512).size(), QSize(300, 200));
    EXPECT_EQ(PhotoFile::thumbnail(dir / "small.png", 150).size(), QSize(150, 100));

    writeHeic(dir / "shot.heic", makeScene(23, 512, 384), {"2022:01:02 03:04:05", "Screenshot", std::nullopt});
    const auto heic = PhotoFile::properties(dir / "shot.heic");
    ASSERT_TRUE(heic.ok());
    EXPECT_EQ(heic->pixelWidth, 512);
    EXPECT_EQ(heic->pixelHeight, 384);
    EXPECT_EQ(heic->exifDateTimeOriginal, "2022:01:02 03:04:05");
    EXPECT_EQ(heic->userComment, "Screenshot");
    const QImage heicThumb = PhotoFile::thumbnail(dir / "shot.heic", 256);
    ASSERT_EQ(heicThumb.size(), QSize(256, 192));
    // The decoded colours are the scene's, give or take the codec.
    const QColor decoded = heicThumb.pixelColor(128, 20);
    // The scene is reduced to the same size first, so that the same spot is compared. The wide
    // tolerance allows for lossy compression and for differences between the two scaling methods.
    const QColor expected = makeScene(23, 512, 384).scaled(256, 192, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(128, 20);
    EXPECT_NEAR(decoded.red(), expected.red(), 40);
    EXPECT_NEAR(decoded.blue(), expected.blue(), 40);
}

TEST(PhotoFileTest, UnreadableOrOversizedFilesGiveNoImage) {
    TempDir dir("photo-odd");
    writeJpegAnnouncing(dir / "huge.jpg", 60000, 60000);
    // Has the name of a photo but neither the header nor the structure of one, so it must be
    // judged by content.
    dir.writeFile("noise.jpg", std::string(4096, '\x5a'));
    dir.writeFile("empty.png", "");
    // The extension says PNG while the content is a drawing; the content decides.
    writeSvg(dir / "drawing.png");
    writeImage(dir / "real.png", makeScene(6, 96, 72), "png");
    dir.makeSymlink(dir / "real.png", "link.png");
    // Opening a pipe for reading normally waits for a writer, so the reader has to recognise it
    // without hanging.
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    // Each refusal has its own kind, so a caller can tell a file that couldn't be opened from one
    // that opened but isn't a photo or is too large.
    const std::vector<std::pair<const char*, PhotoFileError::Kind>> refused{
        {"huge.jpg", PhotoFileError::Kind::TooLarge},     {"noise.jpg", PhotoFileError::Kind::NotAPhoto},
        {"empty.png", PhotoFileError::Kind::NotAPhoto},   {"drawing.png", PhotoFileError::Kind::NotAPhoto},
        {"link.png", PhotoFileError::Kind::Unopenable},   {"pipe.png", PhotoFileError::Kind::NotRegularFile},
        {"missing.png", PhotoFileError::Kind::Unopenable}};
    for (const auto& [name, kind] : refused) {
        const auto properties = PhotoFile::properties(dir / name);
        ASSERT_FALSE(properties.ok()) << name;
        EXPECT_EQ(properties.error().kind, kind) << name;
        // The thumbnail call has no error to return; a null image is its sign for all of these
        // cases.
        EXPECT_TRUE(PhotoFile::thumbnail(dir / name, 512).isNull()) << name;
    }
    // ELOOP is what the system answers when a link is opened with the instruction not to follow
    // it, so the target is never read.
    EXPECT_EQ(PhotoFile::properties(dir / "link.png").error().code, ELOOP);
    EXPECT_TRUE(PhotoFile::properties(dir / "real.png").ok());

    // The folder source offers none of them but the real one.
    const auto items = FolderPhotoSource({dir.path()}).loadItems({});
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(namesOf(*items), std::vector<std::string>{"real.png"});
    // A folder source can't resolve a library reference and answers with a null image.
    EXPECT_EQ(FolderPhotoSource({dir.path()}).thumbnail(assetItem("x"), 512).isNull(), true);
}

// A library of `count` assets one minute apart, every tenth a screenshot, every seventh a favourite.
std::shared_ptr<FakePhotoLibrary> libraryOf(int count) {
    // Dates rise with the index, and asset 0 is both a screenshot and a favourite while asset 1 is
    // neither. The screenshots carry a further subtype bit, so the flag has to be tested as a bit
    // and not by comparing the whole value.
    auto library = std::make_shared<FakePhotoLibrary>();
    for (int i = 0; i < count; ++i) {
        auto asset = FakePhotoLibrary::asset("asset-" + std::to_string(i), {1000, std::nullopt, 24});
        asset.record.creationDate = utc(2023, 1, 1, 0, 0, 0) + std::chrono::minutes(i);
        asset.record.mediaSubtypes = i % 10 == 0 ? platform::PhotoLibraryAsset::kScreenshotSubtype | 1 : 1;
        asset.record.isFavorite = i % 7 == 0;
        library->assets.push_back(asset);
    }
    return library;
}

TEST(LibraryPhotoSourceTest, ListsAssetsOldestFirstWithProgressEveryFiveHundred) {
    const auto library = libraryOf(1200);
    LibraryPhotoSource source(library);
    std::vector<std::int64_t> reported;
    PhotoListingControl control;
    control.progress = [&](std::int64_t count) { reported.push_back(count); };
    const auto items = source.loadItems(control);
    ASSERT_TRUE(items.has_value());
    // Reports start with the first asset and follow after each further 500, unlike the folder
    // source, which reports full multiples. The end at 1200 is not reported.
    EXPECT_EQ(reported, (std::vector<std::int64_t>{1, 501, 1001}));
    ASSERT_EQ(items->size(), 1200u);
    const PhotoItem& first = items->front();
    EXPECT_EQ(first.reference, PhotoItem::Reference::asset("asset-0"));
    // Name and size stay empty in the listing; the size is asked for later through byteSizes.
    EXPECT_EQ(first.name, std::nullopt);
    EXPECT_EQ(first.byteSize, std::nullopt);
    EXPECT_EQ(first.date, utc(2023, 1, 1, 0, 0, 0));
    EXPECT_EQ(first.pixelWidth, 4000);
    EXPECT_TRUE(first.isScreenshot);
    EXPECT_TRUE(first.isFavorite);
    EXPECT_FALSE((*items)[1].isScreenshot);
    EXPECT_FALSE((*items)[1].isFavorite);
    EXPECT_EQ(source.kind(), PhotoSourceKind::Library);

    // After a listing, thumbnails need no fetch; an asset the listing did not see is fetched.
    EXPECT_FALSE(source.thumbnail((*items)[5], 512).isNull());
    EXPECT_EQ(library->fetchCalls(), 0);
    EXPECT_TRUE(source.thumbnail(assetItem("gone"), 512).isNull());
    EXPECT_EQ(library->fetchCalls(), 1);
    EXPECT_TRUE(source.thumbnail(fileItem("/x.png"), 512).isNull());
    EXPECT_EQ(library->fetchCalls(), 1);

    // A cancelled listing stops after the asset it noticed it at and keeps the earlier table.
    int checks = 0;
    PhotoListingControl cancelling;
    cancelling.isCancelled = [&] { return ++checks >= 3; };
    // Added after the first listing, so the kept table doesn't know it and a later request for it
    // has to fetch.
    library->assets.push_back(FakePhotoLibrary::asset("late"));
    EXPECT_FALSE(source.loadItems(cancelling).has_value());
    EXPECT_EQ(checks, 3);  // the third asset noticed it and was the last one visited
    // The cancelled run visited just three assets, so asset 7 being found without a fetch shows
    // that the unfinished table did not replace the full one.
    EXPECT_FALSE(source.thumbnail((*items)[7], 512).isNull());
    EXPECT_EQ(library->fetchCalls(), 1);
    EXPECT_FALSE(source.thumbnail(assetItem("late"), 512).isNull());
    EXPECT_EQ(library->fetchCalls(), 2);  // not in the kept table
}

TEST(LibraryPhotoSourceTest, PreviewsFallBackToSmallerThenFastImages) {
    using Delivery = PhotoLibraryImageRequest::Delivery;
    auto library = std::make_shared<FakePhotoLibrary>();
    library->assets.push_back(FakePhotoLibrary::asset("a"));
    // Each case gives the size asked for, which of the fallbacks deliver, the exact requests
    // expected in order, and the width of the resulting preview, empty if none is found.
    struct Case {
        std::int64_t maxPixel;
        bool smallerGives;
        bool fastGives;
        std::vector<PhotoLibraryImageRequest> requests;
        std::optional<std::int64_t> previewWidth;
    };
    // The order is full size in high quality, then 512 in high quality, then full size fast. At
    // 300 the second step would repeat the first request, since the smaller size is capped by the
    // one asked for, so it is left out and the fast request follows at once.
    const std::vector<Case> cases{
        {1024, true, true, {{1024, Delivery::HighQuality, false}, {512, Delivery::HighQuality, false}}, 512},
        {1024, false, true,
         {{1024, Delivery::HighQuality, false}, {512, Delivery::HighQuality, false}, {1024, Delivery::Fast, false}},
         1024},
        {1024, false, false,
         {{1024, Delivery::HighQuality, false}, {512, Delivery::HighQuality, false}, {1024, Delivery::Fast, false}},
         std::nullopt},
        {300, true, true, {{300, Delivery::HighQuality, false}, {300, Delivery::Fast, false}}, 300},
    };
    for (const Case& each : cases) {
        // A new library per case starts with an empty request record, so the requests of one case
        // don't show up in the next.
        auto fresh = std::make_shared<FakePhotoLibrary>();
        fresh->assets = library->assets;
        fresh->answerImage = [&each](const std::string&, const PhotoLibraryImageRequest& request) {
            platform::PhotoLibraryImageAnswer answer;
            const bool first = request.delivery == Delivery::HighQuality && request.maxPixel == each.maxPixel;
            // Only the first request fails as being in the cloud. The later answers don't say so,
            // yet the preview has to keep that finding and report it.
            answer.inCloud = first;
            const bool gives = !first && (request.delivery == Delivery::Fast ? each.fastGives : each.smallerGives);
            if (gives) answer.image = FakePhotoLibrary::flatImage(request.maxPixel);
            return answer;
        };
        const LibraryPhotoSource source(fresh);
        const auto preview = source.preview(assetItem("a"), each.maxPixel);
        std::vector<PhotoLibraryImageRequest> asked;
        for (const auto& [id, request] : fresh->imageRequests()) asked.push_back(request);
        EXPECT_EQ(asked, each.requests) << each.maxPixel;
        ASSERT_EQ(preview.has_value(), each.previewWidth.has_value());
        if (preview) {
            EXPECT_EQ(preview->image.width(), *each.previewWidth);
            // Reduced holds for the fast image as well, although it has the full width of 1024,
            // because the flag tells that a fallback was used.
            EXPECT_TRUE(preview->isReduced);
            EXPECT_TRUE(preview->originalInICloud);
        }
    }

    // A first answer is the preview as asked.
    const LibraryPhotoSource plain(library);
    const auto full = plain.preview(assetItem("a"), 1024);
    ASSERT_TRUE(full.has_value());
    EXPECT_FALSE(full->isReduced);
    EXPECT_FALSE(full->originalInICloud);
    EXPECT_EQ(full->image.width(), 1024);
    EXPECT_FALSE(plain.preview(fileItem("/a.png"), 1024).has_value());
}

TEST(LibraryPhotoSourceTest, ByteSizesSumResourcesOfKnownAssets) {
    auto library = std::make_shared<FakePhotoLibrary>();
    // Sizes are per resource of an asset, and some are unknown. For "a" the known parts add up to
    // 1000 + 24 = 1024.
    library->assets = {FakePhotoLibrary::asset("a", {1000, std::nullopt, 24}), FakePhotoLibrary::asset("b", {std::nullopt}),
                       FakePhotoLibrary::asset("c", {0}), FakePhotoLibrary::asset("d")};
    const LibraryPhotoSource source(library);
    // "b" has no known part, "c" adds up to 0 and "gone" is not in the library, so none of them
    // gets an entry: no size is reported instead of a zero. The file reference is ignored, and "a"
    // asked twice is not counted twice.
    EXPECT_EQ(source.byteSizes({assetItem("a"), assetItem("b"), assetItem("c"), assetItem("d"), assetItem("gone"),
                                fileItem("/a"), assetItem("a")}),
              (PhotoByteSizes{{"a", 1024}}));
}

TEST(LibraryPhotoSourceTest, ThisPlatformsLibraryIsUnavailable) {
    const auto library = std::make_shared<platform::UnavailablePhotoLibrary>();
    EXPECT_EQ(library->authorization(), platform::PhotoLibrary::Authorization::NotDetermined);
    const LibraryPhotoSource source(library);
    const auto items = source.loadItems({});
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->empty());
    EXPECT_TRUE(source.thumbnail(assetItem("a"), 512).isNull());
    EXPECT_FALSE(source.preview(assetItem("a"), 512).has_value());
    EXPECT_TRUE(source.byteSizes({assetItem("a")}).empty());
    EXPECT_TRUE(library->deleteAssets({"a"}).has_value());
}

}  // namespace
}  // namespace sorvi::photocleanup::tests
