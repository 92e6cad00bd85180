/*
 * Builds small home folders on disk and checks what the personal index and the developer and mail
 * scans list from them. The index walks the personal folders, classifies the candidates and groups
 * the rows by kind; the other scan walks roots chosen by kind, and isTrashAllowed holds a path
 * proposed for removal to the kind's roots. HomeFixture supplies one shared set of files that
 * belong and files that must stay out. The later tests compare a compact row with the full row
 * made from the same lstat values, so the stat must be taken after the file reached its final
 * state.
 */
#include "core/previews/CategoryCleanupScanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "core/previews/CategoryCleanupClassifier.h"
#include "core/previews/CategoryFileRules.h"
#include "core/previews/PersonalFileIndex.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanProgress.h"
#include "platform/testing/TempDir.h"

namespace sorvi::previews {
namespace {

using Kind = CategoryCleanupKind;

// Keeps the eight-byte signature and pads with p up to size; a size below 8 would cut into the
// signature.
std::string png(std::size_t size) {
    std::string bytes = "\x89PNG\r\n\x1A\n";
    bytes.resize(size, 'p');
    return bytes;
}

// Keyed by bare name, so two rows with the same name in different folders would collapse into one,
// the later winning; the fixtures keep names distinct.
std::map<std::string, std::int64_t> sizesByName(const CategoryCleanupSummary& summary) {
    std::map<std::string, std::int64_t> sizes;
    for (const auto& entry : summary.entries) sizes[entry.name()] = entry.byteCount;
    return sizes;
}

// A home folder with personal files of every kind, and things that must stay out: hidden
// files, application bundles, packages, links.
struct HomeFixture {
    // Must stay declared before home, because members are initialised in order of declaration and
    // home is computed from dir.
    testing::TempDir dir{"sorvi-home"};
    std::string home = dir / "home";

    HomeFixture() {
        dir.writeFile("home/Music/song.mp3", "ID3" + std::string(6000, 'm'));
        dir.writeFile("home/Music/Album/track.flac", "fLaC" + std::string(9000, 'f'));
        // The four zero bytes stand where the box size goes, so the ftyp mark falls at offset 4.
        dir.writeFile("home/Movies/clip.mov", std::string(4, '\0') + "ftypqt  " + std::string(12'000, 'v'));
        dir.writeFile("home/Documents/report.pdf", "%PDF-1.7\n" + std::string(3000, 'd'));
        dir.writeFile("home/Documents/notes.txt", "plain notes\n");
        dir.writeFile("home/Downloads/archive.zip", "PK\x03\x04" + std::string(7000, 'z'));
        dir.writeFile("home/Downloads/backup.tar", std::string(2048, 't'));
        dir.writeFile("home/Desktop/Screenshot 2026-01-01.png", png(5000));
        dir.writeFile("home/Pictures/holiday.jpg", "\xFF\xD8\xFF" + std::string(8000, 'j'));
        dir.writeFile("home/Downloads/mystery.bin", std::string(900, '\x01'));
        dir.writeFile("home/Documents/.hidden.pdf", "%PDF-1.4 hidden");
        dir.writeFile("home/Downloads/Tool.app/Contents/Resources/icon.png", png(300));
        // The literal is split because E is a hexadecimal digit: written as one, the escape would
        // run on to take it in.
        dir.writeFile("home/Downloads/Krita-5.2.2-x86_64.AppImage", "\x7f" "ELF" + std::string(3000, '\x02'));
        dir.writeFile("home/Pictures/Lib.photoslibrary/originals/raw.jpg", "\xFF\xD8\xFF" + std::string(50, 'r'));
        dir.writeFile("home/Documents/empty.pdf", "");
        // Lies beside home, not in it, so it can be reached from there only through the two links
        // made below.
        dir.writeFile("outside/secret.pdf", "%PDF-1.7 outside");
        dir.makeSymlink(dir / "outside", "home/Documents/linked");
        dir.makeSymlink(dir / "outside/secret.pdf", "home/Documents/link.pdf");
    }
};

// Expected sizes are read back from the disk, since how much space a file takes depends on the
// file system's blocks and not only on its length.
TEST(CategoryCleanupScannerTest, PersonalIndexFilesEveryKindWithItsAllocatedSize) {
    HomeFixture fixture;
    std::vector<scan::ScanProgress> reports;
    const auto index = PersonalFileIndex::index(platform::HomeLayout::macOS(fixture.home), nullptr,
                                                [&](const scan::ScanProgress& p) { reports.push_back(p); });
    ASSERT_EQ(index.summaries.size(), 5u);
    const std::string& h = fixture.home;
    using Sizes = std::map<std::string, std::int64_t>;
    EXPECT_EQ(sizesByName(*index.summary(Kind::Music)),
              (Sizes{{"song.mp3", testing::allocatedBytes(h + "/Music/song.mp3")}, {"track.flac", testing::allocatedBytes(h + "/Music/Album/track.flac")}}));
    EXPECT_EQ(sizesByName(*index.summary(Kind::Videos)), (Sizes{{"clip.mov", testing::allocatedBytes(h + "/Movies/clip.mov")}}));
    // Downloads feeds several kinds: the archives land here while mystery.bin goes to Other,
    // because the file decides the kind and not its folder. The maps are compared whole, so a
    // hidden file, a packaged file, the empty PDF or a link appearing here fails the test.
    EXPECT_EQ(sizesByName(*index.summary(Kind::Documents)),
              (Sizes{{"report.pdf", testing::allocatedBytes(h + "/Documents/report.pdf")},
                     {"notes.txt", testing::allocatedBytes(h + "/Documents/notes.txt")},
                     {"archive.zip", testing::allocatedBytes(h + "/Downloads/archive.zip")},
                     {"backup.tar", testing::allocatedBytes(h + "/Downloads/backup.tar")}}));
    EXPECT_EQ(sizesByName(*index.summary(Kind::Photos)),
              (Sizes{{"Screenshot 2026-01-01.png", testing::allocatedBytes(h + "/Desktop/Screenshot 2026-01-01.png")},
                     {"holiday.jpg", testing::allocatedBytes(h + "/Pictures/holiday.jpg")}}));
    EXPECT_EQ(sizesByName(*index.summary(Kind::Other)), (Sizes{{"mystery.bin", testing::allocatedBytes(h + "/Downloads/mystery.bin")}}));

    const auto& documents = *index.summary(Kind::Documents);
    std::int64_t total = 0;
    for (const auto& entry : documents.entries) total += entry.byteCount;
    EXPECT_EQ(documents.totalByteCount, total);
    // The links inside Documents are passed over without being counted as unreadable roots; that
    // count is for a root itself.
    EXPECT_EQ(documents.inaccessibleRootCount, 0);
    for (std::size_t i = 1; i < documents.entries.size(); ++i) {
        EXPECT_GE(documents.entries[i - 1].byteCount, documents.entries[i].byteCount);
    }
    // Both music files have Music as their source, the one in Album too, so the checks on the
    // first row hold whichever sorts first.
    const auto& song = index.summary(Kind::Music)->entries;
    EXPECT_TRUE(song[0].fileIdentity().has_value());
    EXPECT_EQ(song[0].source(), "Music");
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().isComplete());
    EXPECT_FALSE(reports.back().isCancelled());
}

TEST(CategoryCleanupScannerTest, LinkedRootIsCountedAndACancelledIndexIsMarked) {
    testing::TempDir dir;
    dir.writeFile("real/doc.pdf", "%PDF-1.7");
    dir.makeDir("home");
    dir.makeSymlink(dir / "real", "home/Documents");
    // Just one personal folder exists in this home, and it is a link. The count of 1 in every
    // summary shows that the link is refused for each kind, while the folders that are missing add
    // nothing.
    const auto index = PersonalFileIndex::index(platform::HomeLayout::macOS(dir / "home"), nullptr, nullptr);
    for (const auto& summary : index.summaries) {
        EXPECT_TRUE(summary.entries.empty());
        EXPECT_EQ(summary.inaccessibleRootCount, 1);
    }
    HomeFixture fixture;
    scan::ScanCancellationToken token;
    // Cancelled before the index starts, so the outcome does not depend on timing; the result
    // still has its five summaries and a last report that says it was cut short.
    token.cancel();
    std::optional<scan::ScanProgress> last;
    const auto cancelled = PersonalFileIndex::index(platform::HomeLayout::macOS(fixture.home), &token, [&](const scan::ScanProgress& p) { last = p; });
    EXPECT_EQ(cancelled.summaries.size(), 5u);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->isCancelled());
    EXPECT_FALSE(last->isComplete());
}

TEST(CategoryCleanupScannerTest, BatchesSplitOverAtMostEightWorkers) {
    // The request is held between 1 and 8: 0 becomes 1, 2 stays, and 16 becomes 8.
    EXPECT_EQ(PersonalFileIndex::workerCount(0), 1u);
    EXPECT_EQ(PersonalFileIndex::workerCount(2), 2u);
    EXPECT_EQ(PersonalFileIndex::workerCount(16), 8u);
    HomeFixture fixture;
    // Copied out by value, since the vector returned by personalSources is gone at the end of the
    // statement.
    const auto source = PersonalFileIndex::personalSources(platform::HomeLayout::macOS(fixture.home))[3];
    std::vector<PersonalFileCandidate> batch;
    for (const char* name : {"report.pdf", "notes.txt", "empty.pdf"}) {
        const std::string path = fixture.home + "/Documents/" + name;
        batch.push_back({path, platform::lstatPath(path).value()});
    }
    // Slots follow the order of the batch however the work is shared out, including with more
    // workers than files, so a skipped file leaves an empty slot instead of shifting the others.
    for (unsigned workers : {1u, 2u, 8u}) {
        const auto slots = PersonalFileIndex::classifyBatch(batch, source, workers);
        ASSERT_EQ(slots.size(), 3u);
        EXPECT_EQ(slots[0]->second.name(), "report.pdf");
        EXPECT_EQ(slots[1]->first, Kind::Documents);
        EXPECT_FALSE(slots[2].has_value());  // an empty file occupies nothing
    }
}

// The index reads each file relative to its folder held open from the walk, and only while
// the name still holds the object the walk saw: a file swapped in since is classified by its
// name alone, never by the new file's bytes.
TEST(CategoryCleanupScannerTest, AFileSwappedAfterTheWalkIsNotReadThroughItsFolder) {
    testing::TempDir dir;
    dir.writeFile("home/Downloads/tune.dat", "ID3\x03" + std::string(500, 'm'));
    const std::string path = dir / "home/Downloads/tune.dat";
    CategorySource downloads;
    for (const auto& source : PersonalFileIndex::personalSources(platform::HomeLayout::macOS(dir / "home"))) {
        if (source.label == "Downloads") downloads = source;
    }
    // Opened before the swap and shared with the candidate, so the folder stays open for as long
    // as the candidate may be read through it.
    auto folder = std::make_shared<const platform::UniqueFd>(
        ::open((dir / "home/Downloads").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder->valid());
    const PersonalFileCandidate walked{path, platform::lstatPath(path).value(), folder};

    const auto byFolder = PersonalFileIndex::personalEntry(walked, downloads);
    // The same file with no folder handle is read by its full path; while nothing has changed,
    // both ways must give equal rows.
    const auto byPath = PersonalFileIndex::personalEntry({path, walked.values, nullptr}, downloads);
    ASSERT_TRUE(byFolder.has_value());
    EXPECT_EQ(byFolder->first, Kind::Music);  // told by its first bytes
    EXPECT_EQ(byFolder->first, byPath->first);
    EXPECT_EQ(byFolder->second, byPath->second);

    // Renaming keeps the old file alive, so its inode number cannot be handed to the new one;
    // deleting it could let the two look like the same object.
    ASSERT_EQ(::rename(path.c_str(), (dir / "home/Downloads/tune.old").c_str()), 0);
    dir.writeFile("home/Downloads/tune.dat", "%PDF-1.7\n" + std::string(500, 'd'));
    const auto swapped = PersonalFileIndex::personalEntry(walked, downloads);
    // Content read from the new file would say Documents. What the name alone says is asked of the
    // classifier, so both outcomes are accepted: a row for the walked object, or no row when that
    // kind is not a personal one.
    const Kind byName = CategoryCleanupClassifier::classify("dat", std::nullopt, std::nullopt);
    EXPECT_NE(byName, Kind::Documents);
    if (isPersonalFileKind(byName)) {
        ASSERT_TRUE(swapped.has_value());
        EXPECT_EQ(swapped->first, byName);
        EXPECT_EQ(swapped->second.fileIdentity(), byFolder->second.fileIdentity());  // still the walked object
    } else {
        EXPECT_FALSE(swapped.has_value());
    }
}

TEST(CategoryCleanupScannerTest, DeveloperAndMailRootsAreWalkedByTheirOwnRules) {
    testing::TempDir dir;
    const std::string home = dir / "home";
    dir.writeFile("home/Library/Developer/Xcode/DerivedData/App-abc/Build/x.o", std::string(4000, 'o'));
    dir.writeFile("home/Library/Developer/Xcode/DerivedData/App-abc/.hidden-index", std::string(1000, 'i'));
    dir.writeFile("home/Library/Developer/Xcode/DerivedData/loose.log", "log");
    dir.writeFile("home/Library/Developer/Xcode/DerivedData/.DS_Store", "x");
    dir.writeFile("home/Library/Mail Downloads/A/B/attachment.pdf", "%PDF");
    dir.writeFile("home/Library/Mail Downloads/Viewer.app/Contents/x", "x");
    dir.writeFile("home/.cursor/cache/blob", std::string(100, 'c'));

    // The two Cursor paths are relative to home. The settings.json one does not exist here, and
    // the count checked below still has to be 0.
    const auto developer = LocalCategoryCleanup::scanSummary(Kind::Developer, platform::HomeLayout::macOS(home), nullptr,
                                                             {{"Cursor", {".cursor/cache", ".cursor/settings.json"}}});
    const auto sizes = sizesByName(developer);
    const std::string derived = home + "/Library/Developer/Xcode/DerivedData/App-abc";
    // A folder directly under DerivedData becomes one row whose size is the sum of the files below
    // it, hidden ones included. This differs from the personal index, which leaves hidden files
    // out.
    EXPECT_EQ(sizes.at("App-abc"), testing::allocatedBytes(derived + "/Build/x.o") + testing::allocatedBytes(derived + "/.hidden-index"));
    EXPECT_EQ(sizes.count("loose.log"), 1u);
    EXPECT_EQ(sizes.count(".DS_Store"), 0u);
    EXPECT_EQ(sizes.count("blob"), 1u);
    EXPECT_EQ(developer.inaccessibleRootCount, 0);
    for (const auto& entry : developer.entries) {
        if (entry.name() == "App-abc") {
            EXPECT_TRUE(entry.isDirectory);
        }
    }

    // Here the file two folders down gets its own row, unlike the folder row above, and the
    // contents of the application bundle are left out.
    const auto mail = LocalCategoryCleanup::scanSummary(Kind::Mail, platform::HomeLayout::macOS(home), nullptr);
    EXPECT_EQ(sizesByName(mail).count("attachment.pdf"), 1u);
    EXPECT_EQ(mail.entries.size(), 1u);

    testing::TempDir linked;
    linked.writeFile("elsewhere/Proj/x", "x");
    linked.makeDir("home/Library/Developer/Xcode");
    // The root itself is a link, so nothing behind it may be listed: Proj stays out and the
    // refusal shows as one inaccessible root.
    linked.makeSymlink(linked / "elsewhere", "home/Library/Developer/Xcode/DerivedData");
    const auto refused = LocalCategoryCleanup::scanSummary(Kind::Developer, platform::HomeLayout::macOS(linked / "home"), nullptr);
    EXPECT_TRUE(refused.entries.empty());
    EXPECT_EQ(refused.inaccessibleRootCount, 1);
}

// With no locations given, the developer category offers the catalogue's AI and editor caches
// and the removal check accepts them; their neighbours outside the cache folders stay refused.
TEST(CategoryCleanupScannerTest, DeveloperCategoryDefaultsToTheCatalogueCaches) {
    testing::TempDir dir;
    const std::string home = dir / "home";
    dir.writeFile("home/.claude/cache/blob", std::string(300, 'c'));
    dir.writeFile("home/.claude/settings.json", "{}");
    dir.writeFile("home/Library/Caches/ms-playwright/chromium/bin", std::string(200, 'p'));
    // A location whose last component looks like a file name is no folder to list.
    dir.writeFile("home/Library/Caches/dev.zed.Zed/index", std::string(200, 'z'));

    const auto developer = LocalCategoryCleanup::scanSummary(Kind::Developer, platform::HomeLayout::macOS(home), nullptr);
    std::map<std::string, std::string> sourceByName;
    for (const auto& entry : developer.entries) sourceByName[entry.name()] = entry.source();
    // Playwright's row is the chromium folder and not the file in it. Comparing the whole map also
    // proves that the Zed file and settings.json were not listed.
    EXPECT_EQ(sourceByName, (std::map<std::string, std::string>{{"blob", "Claude Code"}, {"chromium", "Playwright"}}));

    struct Case {
        std::string path;
        bool allowed;
    };
    // The second path lies deeper than the row listed for it, which is accepted; a path must be
    // strictly inside a cache folder, not the folder itself.
    const std::vector<Case> cases{
        {home + "/.claude/cache/blob", true},
        {home + "/Library/Caches/ms-playwright/chromium/bin", true},
        {home + "/.claude/cache", false},                        // the cache folder itself
        {home + "/.claude/settings.json", false},                // beside the cache
        {home + "/Library/Caches/dev.zed.Zed/index", false},     // not a folder location
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalCategoryCleanup::isTrashAllowed(c.path, Kind::Developer, platform::HomeLayout::macOS(home)), c.allowed) << c.path;
    }
}

TEST(CategoryCleanupScannerTest, RemovalCheckFollowsTheKindsRoots) {
    HomeFixture fixture;
    const std::string& h = fixture.home;
    struct Case {
        std::string path;
        Kind kind;
        bool allowed;
    };
    // The kind and the place must both fit: report.pdf is accepted as a document and refused as a
    // photo. The Mail path is not created by the fixture, so its acceptance rests on where it
    // lies, not on the file being there.
    const std::vector<Case> cases{
        {h + "/Documents/report.pdf", Kind::Documents, true},
        {h + "/Documents/report.pdf", Kind::Photos, false},
        {h + "/Documents", Kind::Documents, false},                 // the root itself
        {h + "/Documents/linked/secret.pdf", Kind::Documents, false},  // below a link
        {h + "/Documents/link.pdf", Kind::Documents, false},        // a link
        {fixture.dir / "outside/secret.pdf", Kind::Documents, false},
        {h + "/Downloads/Tool.app/Contents/Resources/icon.png", Kind::Photos, false},
        {h + "/Downloads/Krita-5.2.2-x86_64.AppImage", Kind::Other, false},  // an application
        {h + "/Library/Mail Downloads/x/y.pdf", Kind::Mail, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalCategoryCleanup::isTrashAllowed(c.path, c.kind, platform::HomeLayout::macOS(h)), c.allowed) << c.path;
    }
}

// The same row, however its accounting is kept: every field and every accounting object.
bool sameRow(const CategoryCleanupEntry& a, const CategoryCleanupEntry& b) {
    // Compares allAccountingObjects, which gives a compact row's object too, because
    // heldAccountingObjects is empty for such a row.
    return a.name() == b.name() && a.path == b.path && a.source() == b.source() && a.byteCount == b.byteCount &&
           a.modifiedAt() == b.modifiedAt() && a.isDirectory == b.isDirectory && a.localByteCount() == b.localByteCount() &&
           a.isDownloaded() == b.isDownloaded() && a.fileIdentity() == b.fileIdentity() && a.capacity() == b.capacity() &&
           a.allAccountingObjects() == b.allAccountingObjects();
}

// A walked file kept compact (its figures instead of its accounting object) is the same row as
// the one holding the object: the same fields and objects, review item, capacities and
// deduplicated totals, for a plain file and for one with a second hard link.
TEST(CategoryCleanupScannerTest, AWalkedFileKeptCompactIsTheSameRowEverywhereItIsRead) {
    HomeFixture fixture;
    const std::string report = fixture.home + "/Documents/report.pdf";
    const std::string song = fixture.home + "/Music/song.mp3";
    // Made before the lstat below, so the recorded link count of song.mp3 is 2.
    ASSERT_EQ(::link(song.c_str(), (fixture.home + "/song-again.mp3").c_str()), 0);
    const auto sources = PersonalFileIndex::personalSources(platform::HomeLayout::macOS(fixture.home));
    struct Case {
        std::string path;
        Kind kind;
    };
    for (const Case& c : {Case{report, Kind::Documents}, Case{song, Kind::Music}}) {
        const platform::TreeEntryStat values = platform::lstatPath(c.path).value();
        // One source is used for both files, wherever they lie; what matters is that both forms of
        // the row get the same one.
        const CategorySource& source = sources[3];
        const auto full =
            CategoryFileRules::walkedFileEntry(c.path, values, source, CategoryFileRules::walkedFileAccounting(c.path, values, c.kind));
        const auto compact = CategoryFileRules::compactWalkedFileEntry(c.path, values, source, c.kind);
        ASSERT_TRUE(full.has_value() && compact.has_value()) << c.path;
        // Without this the test could compare two full rows and pass without touching the compact
        // form.
        ASSERT_TRUE(compact->heldAccountingObjects().empty()) << c.path;
        ASSERT_TRUE(compact->walkedFile().has_value()) << c.path;
        EXPECT_TRUE(sameRow(*compact, *full)) << c.path;
        EXPECT_EQ(compact->allAccountingObjects(), full->heldAccountingObjects()) << c.path;
        EXPECT_EQ(compact->reviewScanItem(), full->reviewScanItem()) << c.path;
        EXPECT_EQ(compact->reviewScanItem(Kind::Other), full->reviewScanItem(Kind::Other)) << c.path;
        EXPECT_EQ(compact->capacity(), full->capacity()) << c.path;

        const auto compactReport = CategoryCleanupReport::deduplicating(
            {CategoryFileRules::summary(c.kind, {*compact}, 0, true)});
        const auto fullReport = CategoryCleanupReport::deduplicating({CategoryFileRules::summary(c.kind, {*full}, 0, true)});
        ASSERT_EQ(compactReport.summaries().size(), 1u);
        ASSERT_EQ(compactReport.summary(c.kind)->entries.size(), 1u);
        EXPECT_TRUE(sameRow(compactReport.summary(c.kind)->entries[0], fullReport.summary(c.kind)->entries[0])) << c.path;
        EXPECT_EQ(compactReport.summary(c.kind)->totalByteCount, fullReport.summary(c.kind)->totalByteCount) << c.path;
        EXPECT_EQ(compactReport.summary(c.kind)->capacity, fullReport.summary(c.kind)->capacity) << c.path;
        EXPECT_EQ(compactReport.capacity({c.path}), fullReport.capacity({c.path})) << c.path;
        EXPECT_EQ(compactReport.accountedByteCount({c.path}), fullReport.accountedByteCount({c.path})) << c.path;
        // Two equal figures could both be zero, so this makes sure the file was counted at all.
        EXPECT_NE(compactReport.accountedByteCount({c.path}), 0) << c.path;
    }
    // The compact figures carry the link count: a second link makes the space shared.
    const platform::TreeEntryStat linked = platform::lstatPath(song).value();
    const auto compact = CategoryFileRules::compactWalkedFileEntry(song, linked, sources[0], Kind::Music);
    ASSERT_TRUE(compact.has_value());
    EXPECT_EQ(compact->allAccountingObjects().at(0).scanItem.reclaimableBytes().kind(), scan::ReclaimableBytes::Kind::Shared);
}

// The index keeps each row compact (its name read back from its path, its source shared, its
// figures packed): every row reads as the row made in full from the same file, for names that
// are not ASCII, sit at the edge of a short string, end in spaces or dots, or lie very deep; a
// copy of the rows reads the same; and figures too large for the packed fields are kept whole.
TEST(CategoryCleanupScannerTest, CompactRowsGiveBackEveryNameAndFigureExactly) {
    testing::TempDir dir{"sorvi-home"};
    std::string deep = "home/Documents";
    // Forty levels of 25 or 26 bytes add 1030 bytes of folders to the path.
    for (int level = 0; level < 40; ++level) deep += "/level-" + std::to_string(level) + "-folder-name-long";
    const std::vector<std::string> names = {
        "home/Documents/报告 2026.pdf",        "home/Music/Déjà vu — ünïcode.mp3",
        "home/Pictures/照片🙂.png",             "home/Documents/fifteen.bytes.p",  // 15 bytes: a short string
        "home/Documents/sixteen.bytes.pd",     "home/Downloads/trailing dots...",
        "home/Downloads/ends with space ",     deep + "/the deep one.txt",
    };
    for (const std::string& name : names) {
        const bool picture = name.ends_with(".png");
        // The padding of the PDF content grows with the name, seven bytes for one, so names of
        // different length give files of different size.
        dir.writeFile(name, picture ? png(3000) : "%PDF-1.7\n" + std::string(name.size() * 7, 'x'));
    }
    const auto layout = platform::HomeLayout::macOS(dir / "home");
    const auto index = PersonalFileIndex::index(layout, nullptr, nullptr);
    const auto sources = PersonalFileIndex::personalSources(layout);

    std::set<std::string> found;
    for (const CategoryCleanupSummary& summary : index.summaries) {
        for (const CategoryCleanupEntry& row : summary.entries) {
            found.insert(row.path);
            ASSERT_TRUE(row.walkedFile().has_value()) << row.path;
            EXPECT_TRUE(row.heldAccountingObjects().empty()) << row.path;
            EXPECT_EQ(row.name(), platform::lastPathComponent(row.path)) << row.path;
            const platform::TreeEntryStat values = platform::lstatPath(row.path).value();
            // The full row needs the source object, and the row gives back a label, so the source
            // is looked up by it.
            const CategorySource* source = nullptr;
            for (const CategorySource& candidate : sources) {
                if (candidate.label == row.source()) source = &candidate;
            }
            ASSERT_NE(source, nullptr) << row.path;
            // The kind comes from the summary that holds the row, so the test does not depend on
            // how PDF content under an mp3 name is classified.
            const auto full = CategoryFileRules::walkedFileEntry(
                row.path, values, *source, CategoryFileRules::walkedFileAccounting(row.path, values, summary.kind));
            ASSERT_TRUE(full.has_value()) << row.path;
            EXPECT_TRUE(sameRow(row, *full)) << row.path;
            EXPECT_EQ(row.reviewScanItem(summary.kind), full->reviewScanItem(summary.kind)) << row.path;
        }
        const CategoryCleanupSummary copy = summary;
        EXPECT_EQ(copy, summary);
    }
    // Equal sets mean that no name was lost, changed or added on the way.
    std::set<std::string> expected;
    for (const std::string& name : names) expected.insert(dir / name);
    EXPECT_EQ(found, expected);

    // A link count beyond the packed field: the figures are kept whole beside the row.
    CategoryWalkedFile huge;
    huge.device = 7;
    huge.inode = 9;
    huge.linkCount = std::uint64_t{1} << 40;
    huge.size = 5000;
    huge.blocks512 = 16;
    huge.type = platform::FileType::Regular;
    huge.kind = Kind::Documents;
    const std::string path = dir / "home/Documents/shared.pdf";
    // No such file is created: the row is made from the figures alone, with 8192 bytes being the
    // 16 blocks of 512.
    const auto row = CategoryCleanupEntry::compact(path, "Documents", 8192, std::nullopt, huge);
    EXPECT_EQ(row.walkedFile(), huge);
    EXPECT_EQ(row.name(), "shared.pdf");
    EXPECT_EQ(row.source(), "Documents");
    EXPECT_EQ(row.allAccountingObjects(), std::vector{huge.accountingObject(path)});
    EXPECT_EQ(row.capacity(), huge.capacity(path));
}

// When one personal folder lies within another, a file both walks reach is listed once, as the
// first walk found it, and the counts agree with the list.
TEST(CategoryCleanupScannerTest, AFileInNestedPersonalFoldersIsListedOnce) {
    testing::TempDir dir;
    dir.writeFile("home/Documents/plan.pdf", "%PDF-1.7\n" + std::string(3000, 'd'));
    dir.writeFile("home/Documents/Desk/shot.png", png(4000));
    dir.writeFile("home/Documents/Desk/memo.txt", "memo\n");
    platform::UserFolders folders;
    folders.home = dir / "home";
    folders.configHome = dir / "home/.config";
    folders.dataHome = dir / "home/.local/share";
    folders.cacheHome = dir / "home/.cache";
    // The desktop is configured to lie inside Documents, so shot.png and memo.txt are within reach
    // of two walks.
    const auto layout = platform::HomeLayout::linuxDesktop(folders, "XDG_DESKTOP_DIR=\"$HOME/Documents/Desk\"\n");
    const auto index = PersonalFileIndex::index(layout, nullptr, nullptr);

    const auto& documents = *index.summary(Kind::Documents);
    ASSERT_EQ(documents.entries.size(), 2u);
    // plan.pdf and memo.txt make 2; counting memo.txt once per walk would give 3.
    EXPECT_EQ(documents.discoveredCount, 2);
    for (const auto& entry : documents.entries) EXPECT_EQ(entry.source(), "Documents") << entry.path;
    const auto& photos = *index.summary(Kind::Photos);
    ASSERT_EQ(photos.entries.size(), 1u);
    EXPECT_EQ(photos.entries[0].path, dir / "home/Documents/Desk/shot.png");
    EXPECT_EQ(photos.entries[0].source(), "Documents");
    // A file added by both walks would make the total twice the row's size.
    EXPECT_EQ(photos.totalByteCount, photos.entries[0].byteCount);
}

}  // namespace
}  // namespace sorvi::previews
