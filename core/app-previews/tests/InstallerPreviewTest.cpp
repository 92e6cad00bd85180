/*
 * Builds throwaway home folders holding installers, lookalikes and archives, runs the installer
 * scan over them and checks which files are listed, under which source, at what size and whether
 * they may be removed. A request made by inProcessRequest goes through
 * LocalInstallerPreview::snapshot, which gives a report sorted by size that the tests flatten into
 * names and sources. The time limit, clock, file inspector, folder layout and permission answer
 * are swapped on that request, so a test can force a case without touching the machine. Language
 * sources and the worker override live outside the request as static state, so a test that changes
 * them must put them back. The last test runs one folder tree through both roads and expects equal
 * rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app-previews/InstallerPreviewReport.h"
#include "core/app-previews/LocalInstallerPreview.h"
#include "core/app-previews/tests/BuiltWorker.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/WorkerPayloads.h"
#include "platform/FileInspector.h"
#include "platform/testing/HookedFileInspector.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/ZipArchiveBytes.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::TempDir;
using sorvi::testing::zipArchiveOfNames;

// 60 plain entry names with an application's file as the entry at `index` (from 0).
std::vector<std::string> namesWithAppAt(std::size_t index) {
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back("data/file" + std::to_string(i) + ".bin");
    // Replacing an entry instead of inserting one keeps the count at 60. at() throws for an index
    // of 60 or more, so a wrong index fails the test loudly.
    names.at(index) = "Late.app/Contents/Info.plist";
    return names;
}

// Archives whose names or contents hold ".app", ".pkg", ".dmg" or ".xip" without holding an
// application or installer, one cut short, one that names its application last of 60 entries and
// a ZIP64 one: what both roads must judge alike. "Sixty.zip" and "Wide.zip" alone are installers.
void writeLookalikeArchives(const TempDir& home) {
    // The text ".app" is found here, but it runs on into "lication", so a plain substring search
    // would wrongly match. The next three archives set the same trap with other endings.
    home.writeFile("Downloads/Readme.zip", zipArchiveOfNames({"README.application.md"}));
    home.writeFile("Downloads/Scripts.zip", zipArchiveOfNames({"js/jquery.appear.js"}));
    home.writeFile("Downloads/Metadata.zip", zipArchiveOfNames({"org.gnome.Foo.appdata.xml"}));
    home.writeFile("Downloads/Report.zip", zipArchiveOfNames({"report.appendix.pdf"}));
    // The only entry name is notes.txt. The installer names are in its contents, which must not
    // count.
    home.writeFile("Downloads/Notes.zip",
                   sorvi::testing::zipArchiveBytes({{"notes.txt", "Drag Tool.app/ to install, or open setup.dmg"}}));
    // The name stands at the very end of 700,009 bytes, where a search of the file's tail would
    // meet it, yet there is no ZIP structure around it.
    home.writeFile("Downloads/tail.zip", std::string(700'000, 'z') + "SETUP.DMG");  // no archive at all
    std::vector<std::string> sixty = namesWithAppAt(59);
    // Overwrites the Info.plist entry that namesWithAppAt put at index 59, so the application
    // shows only as a bare folder entry in last place.
    sixty.back() = "Foo.app/";
    home.writeFile("Downloads/Sixty.zip", zipArchiveOfNames(sixty));
    const std::string whole = zipArchiveOfNames({"Cut.app/", "Cut.app/Contents/Info.plist"});
    // A ZIP ends with a record of at least 22 bytes that leads to the central directory. Dropping
    // 10 bytes leaves that record incomplete, while the Cut.app names are still present in the
    // bytes before it.
    home.writeFile("Downloads/Cut.zip", whole.substr(0, whole.size() - 10));  // a download cut short
    sorvi::testing::ZipFixtureOptions zip64;
    zip64.zip64 = true;
    home.writeFile("Downloads/Wide.zip", sorvi::testing::zipArchiveBytes({{"Wide.app/Contents/MacOS/wide", "x"}}, zip64));
}

// Fixes the interface language to English for as long as the object lives, because the tests
// compare displayed source names such as "Downloads" and "Telegram". Declare it before the scan
// runs: the sources are static state, and the destructor puts the earlier ones back even when an
// ASSERT leaves the test early.
class EnglishLanguage {
public:
    // The earlier sources are copied in the initialiser list, before the body replaces them; the
    // other way round the destructor would restore English.
    EnglishLanguage() : m_saved(scan::AppLocalization::standardSources()) {
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{"en"}; }});
    }
    ~EnglishLanguage() { scan::AppLocalization::setStandardSources(m_saved); }

private:
    scan::LanguageSources m_saved;
};

// Base request for the tests: everything is looked up under the temporary home and the worker is
// left out. Tests change single fields of the returned copy before scanning.
InstallerScanRequest inProcessRequest(const TempDir& home) {
    InstallerScanRequest request;
    request.home = home.path();
    // No test creates this folder, so the shared location adds nothing and the real one of the
    // machine is not read.
    request.sharedRoot = home / "no-shared";
    request.road = InstallerScanRoad::InProcessOnly;
    // Differs from home on purpose. When the two are equal the scan also takes in system-wide
    // locations such as /Library/Updates, and results would depend on the machine.
    request.currentUserHome = "/nonexistent-current-home";
    return request;
}

// Keyed by name, so two files of the same name fold into one and the later entry's source wins.
// Tests that care about duplicates therefore check entries().size() as well.
std::map<std::string, std::string> namesToSources(const InstallerPreviewReport& report) {
    std::map<std::string, std::string> out;
    for (const auto& e : report.entries()) out[e.name] = e.source;
    return out;
}

// Builds a measured file item whose identity depends only on the inode, the other part being fixed
// at 1. Two items given the same inode stand for one file on disk, which is what the total in the
// report goes by.
scan::ScanItem fileItem(const std::string& path, std::int64_t bytes, std::uint64_t inode) {
    return scan::ScanItem({.id = scan::ScanItemID::deterministic("t", path),
                           .path = path,
                           .fileIdentity = scan::FileIdentity{1, inode},
                           .hardLinkCount = 1,
                           .logicalBytes = scan::ByteMeasurement::exact(bytes),
                           .allocatedBytes = scan::ByteMeasurement::exact(bytes),
                           .reclaimableBytes = scan::ReclaimableBytes::upperBound(bytes),
                           .kind = scan::ScanItemKind::File});
}

TEST(InstallerPreviewReportTest, SortsBySizeThenFinderNameOrderKeepingTies) {
    const auto now = std::chrono::system_clock::now();
    InstallerPreviewReport report({InstallerPreviewEntry::make("1", "setup10.dmg", "/d/a", "s", 5),
                                   InstallerPreviewEntry::make("2", "setup9.dmg", "/d/b", "s", 5),
                                   InstallerPreviewEntry::make("3", "same.dmg", "/d/c", "s", 1),
                                   InstallerPreviewEntry::make("4", "same.dmg", "/d/d", "s", 1),
                                   InstallerPreviewEntry::make("5", "big.iso", "/d/e", "s", 90)},
                                  now, -3);
    std::vector<std::string> ids;
    for (const auto& e : report.entries()) ids.push_back(e.id);
    // Size decides first: 90 puts "5" in front. Of the two entries of 5 bytes, setup9 comes before
    // setup10 because the digits compare as numbers, where plain text order would put "10" first.
    // The two same.dmg entries tie fully and keep their input order, 3 then 4.
    EXPECT_EQ(ids, (std::vector<std::string>{"5", "2", "1", "3", "4"}));
    // The -3 passed in is raised to 0, and a count of 0 is what makes the report complete.
    EXPECT_EQ(report.inaccessibleItemCount(), 0);
    EXPECT_TRUE(report.isComplete());
}

TEST(InstallerPreviewReportTest, SubstituteItemsTotalsAndTexts) {
    const auto negative = InstallerPreviewEntry::make("n", "x.dmg", "/d/x.dmg", "s", -7);
    EXPECT_EQ(negative.byteCount, 0);
    EXPECT_EQ(negative.sizeText(), "0 KB");
    // A negative size becomes 0 for display, but the scan item records it as unknown instead of
    // claiming a measured zero.
    EXPECT_EQ(negative.scanItem.allocatedBytes(), scan::ByteMeasurement::unavailable());
    EXPECT_EQ(negative.scanItem.reclaimableBytes(), scan::ReclaimableBytes::unavailable());
    // With no scan item supplied, make builds a substitute whose id comes from the path, not from
    // the entry's own id "n".
    EXPECT_EQ(negative.scanItem.id(), scan::ScanItemID::deterministic("legacy-installer-cleanup", "/d/x.dmg"));

    const auto known = InstallerPreviewEntry::make("k", "y.dmg", "/d/y.dmg", "s", 2'000'000);
    // A size handed in without a scan item counts as an estimate, since nothing measured it.
    EXPECT_EQ(known.scanItem.allocatedBytes(), scan::ByteMeasurement::estimated(2'000'000));
    // Units are decimal: 2,000,000 bytes read as 2 MB.
    EXPECT_EQ(known.sizeText(), "2 MB");

    // An unavailable allocated size still shows the entry's own byte count.
    const auto shown = InstallerPreviewEntry::make("u", "z.dmg", "/d/z.dmg", "s", 3000, negative.scanItem);
    EXPECT_EQ(shown.sizeText(), "3 KB");

    const auto now = std::chrono::system_clock::now();
    const InstallerPreviewReport empty({}, now, 2);
    EXPECT_EQ(empty.totalBytes(), 0);
    EXPECT_EQ(empty.totalSizeText(), "0 KB");
    // Having no entries does not make a report complete or incomplete; the 2 inaccessible items
    // do.
    EXPECT_FALSE(empty.isComplete());

    // One file listed twice counts once; both rows stay.
    const auto item = fileItem("/d/one.dmg", 4096, 77);
    const InstallerPreviewReport twice({InstallerPreviewEntry::make("a", "one.dmg", "/d/one.dmg", "Downloads", 4096, item),
                                        InstallerPreviewEntry::make("b", "one.dmg", "/d/one.dmg", "Desktop", 4096, item)},
                                       now, 0);
    EXPECT_EQ(twice.entries().size(), 2u);
    // Both rows carry the same file identity, so the total is 4096 and not 8192.
    EXPECT_EQ(twice.totalBytes(), 4096);
    // The rows share one scan item and differ in id and source, which is enough to make them
    // unequal.
    EXPECT_NE(twice.entries()[0], twice.entries()[1]);
}

TEST(LocalInstallerPreviewTest, DownloadsFolderEndToEnd) {
    EnglishLanguage english;
    TempDir home;
    const std::string downloads = home / "Downloads";
    home.writeFile("Downloads/Setup.DMG", std::string(9000, 'd'));
    home.writeFile("Downloads/.old.dmg", "hidden");
    // Only the last extension counts: ".part" marks an unfinished download although ".dmg" stands
    // before it.
    home.writeFile("Downloads/movie.dmg.part", "partial download");
    home.writeFile("Downloads/video.crdownload", "partial download");
    // The link itself must not be listed, or its target would show up twice.
    home.makeSymlink(downloads + "/Setup.DMG", "Downloads/link.dmg");
    // Here tools.pkg is a folder. Neither the folder nor the image inside it is expected in the
    // result, whereas the flat file Installer.pkg below is.
    home.writeFile("Downloads/tools.pkg/Contents/inner.dmg", "package contents");
    // Files directly in a location or one folder down are found; this one sits two folders down
    // and is left out.
    home.writeFile("Downloads/a/b/c.dmg", "three levels down");
    home.writeFile("Downloads/Installer.pkg", "flat package");
    home.writeFile("Downloads/editor.deb", "x");
    home.writeFile("Downloads/Editor.AppImage", "x");
    home.writeFile("Downloads/tool.rpm", "x");
    home.writeFile("Downloads/app.flatpakref", "x");
    home.writeFile("Downloads/Tool.APP.ZIP", "not an archive: the name decides");
    home.writeFile("Downloads/WithApp.zip", zipArchiveOfNames({"Tool.app/", "Tool.app/Contents/Info.plist"}));
    home.writeFile("Downloads/Photos.zip", zipArchiveOfNames({"a.jpg", "b.jpg"}));
    home.writeFile("Downloads/Nested.zip", zipArchiveOfNames({"docs/readme.txt", "Setup.pkg/Contents/"}));
    // 5,000 entries: every name of the central directory is looked at, the first as the 51st.
    std::vector<std::string> many = {"Big.app/Contents/Info.plist"};
    for (int i = 0; i < 4999; ++i) many.push_back("data/file" + std::to_string(i) + ".bin");
    home.writeFile("Downloads/Many.zip", zipArchiveOfNames(many));
    // Index 50 is the 51st entry, so a check that stopped after the first 50 names would miss the
    // application.
    home.writeFile("Downloads/LateApp.zip", zipArchiveOfNames(namesWithAppAt(50)));
    std::vector<std::string> manyPlain;
    for (int i = 0; i < 5000; ++i) manyPlain.push_back("data/file" + std::to_string(i) + ".bin");
    home.writeFile("Downloads/ManyPlain.zip", zipArchiveOfNames(manyPlain));
    // Counterpart of tail.zip: the installer name opens the file, and again there is no archive.
    home.writeFile("Downloads/head.zip", "SETUP.DMG" + std::string(700'000, 'z'));
    writeLookalikeArchives(home);
    home.writeFile("Desktop/Setup.DMG", "x");

    const auto report = LocalInstallerPreview::snapshot(inProcessRequest(home));
    const auto found = namesToSources(report);
    std::vector<std::string> names;
    for (const auto& [name, source] : found) names.push_back(name);
    // The map yields names in byte order, so capitals come before small letters and "WithApp.zip"
    // precedes "app.flatpakref".
    EXPECT_EQ(names, (std::vector<std::string>{"Editor.AppImage", "Installer.pkg", "LateApp.zip", "Many.zip", "Nested.zip",
                                               "Setup.DMG", "Sixty.zip", "Tool.APP.ZIP", "Wide.zip", "WithApp.zip",
                                               "app.flatpakref", "editor.deb", "tool.rpm"}));
    EXPECT_EQ(report.entries().size(), names.size() + 1) << "Setup.DMG of Desktop is another file";
    // Files that turn out not to be readable archives, such as Cut.zip and head.zip, are judged as
    // no installer and do not count as inaccessible.
    EXPECT_EQ(report.inaccessibleItemCount(), 0);
    for (const auto& entry : report.entries()) {
        const bool desktop = entry.path == home / "Desktop/Setup.DMG";
        EXPECT_EQ(entry.source, desktop ? "Desktop" : "Downloads") << entry.path;
        // The size shown is the space taken on disk, not the file's length: Setup.DMG holds 9000
        // bytes but occupies whatever the file system allots.
        EXPECT_EQ(entry.byteCount, sorvi::testing::allocatedBytes(entry.path)) << entry.path;
        EXPECT_EQ(entry.scanItem.risk(), scan::DeletionRisk::Safe);
        EXPECT_EQ(entry.scanItem.source(), scan::ScanItemSource::installerCleanup());
    }
}

TEST(LocalInstallerPreviewTest, ArchiveNamesWithPatternCharactersNameOnlyThemselves) {
    TempDir dir;
    dir.writeFile("photos[1].zip", zipArchiveOfNames({"a.jpg"}));
    // The only archive here with an application. Read as shell patterns, "photos[1].zip", "p*.zip"
    // and "p?otos1.zip" would each match this name, so treating a path as a pattern would turn one
    // of the false answers below into true.
    dir.writeFile("photos1.zip", zipArchiveOfNames({"Setup.app/Contents/Info.plist"}));
    dir.writeFile("p*.zip", zipArchiveOfNames({"b.jpg"}));
    dir.writeFile("p?otos1.zip", zipArchiveOfNames({"c.jpg"}));
    const auto& files = platform::systemFileInspector();
    EXPECT_FALSE(LocalInstallerPreview::zipIsInstaller(dir / "photos[1].zip", files));
    EXPECT_FALSE(LocalInstallerPreview::zipIsInstaller(dir / "p*.zip", files));
    EXPECT_FALSE(LocalInstallerPreview::zipIsInstaller(dir / "p?otos1.zip", files));
    EXPECT_TRUE(LocalInstallerPreview::zipIsInstaller(dir / "photos1.zip", files));
}

TEST(LocalInstallerPreviewTest, TelegramFileIsListedOnceUnderTheFirstLocation) {
    EnglishLanguage english;
    TempDir home;
    // Lies within reach of both the Downloads and the Telegram location. Downloads is searched
    // first and keeps it.
    home.writeFile("Downloads/Telegram Desktop/setup.dmg", "x");
    // Two folders below Downloads and so too deep for that location, but only one folder below
    // Telegram's own, which is why it is listed as "Telegram".
    home.writeFile("Downloads/Telegram Desktop/old/deeper.dmg", "x");
    const auto report = LocalInstallerPreview::snapshot(inProcessRequest(home));
    EXPECT_EQ(namesToSources(report),
              (std::map<std::string, std::string>{{"setup.dmg", "Downloads"}, {"deeper.dmg", "Telegram"}}));
    // The map above would hide a second setup.dmg row, so the number of entries is checked
    // separately.
    EXPECT_EQ(report.entries().size(), 2u);
}

TEST(LocalInstallerPreviewTest, HomebrewNamesLoseTheDownloadDigestOnlyThere) {
    const std::string digest(64, 'a');
    // The prefix taken off is 64 lowercase hex digits followed by two dashes. The same name under
    // another source, or with capitals in the digest, stays whole.
    EXPECT_EQ(LocalInstallerPreview::displayName("/c/" + digest + "--tool.pkg", "Homebrew"), "tool.pkg");
    EXPECT_EQ(LocalInstallerPreview::displayName("/c/" + digest + "--tool.pkg", "Downloads"), digest + "--tool.pkg");
    EXPECT_EQ(LocalInstallerPreview::displayName("/c/" + std::string(64, 'A') + "--tool.pkg", "Homebrew"),
              std::string(64, 'A') + "--tool.pkg");
}

TEST(LocalInstallerPreviewTest, TimeLimitAndCancellationEndTheInProcessRoad) {
    TempDir home;
    home.writeFile("Downloads/Setup.dmg", "x");
    // NaN makes every ordered comparison false, so a simple "limit <= 0" test would let it through
    // as if time remained. It has to end the scan like zero and negative limits do.
    for (const double limit : {0.0, -1.0, std::nan("")}) {
        auto request = inProcessRequest(home);
        request.scanTimeLimit = limit;
        const auto report = LocalInstallerPreview::snapshot(request);
        EXPECT_TRUE(report.entries().empty()) << limit;
        // A scan stopped at the start reports one inaccessible item in all, not one per location,
        // which is enough to mark the report incomplete.
        EXPECT_EQ(report.inaccessibleItemCount(), 1) << limit;
    }
    auto token = std::make_shared<scan::ScanCancellationToken>();
    token->cancel();
    // A token cancelled beforehand must stop the worker road too, without falling back to an
    // in-process scan that lists Setup.dmg.
    for (const auto road : {InstallerScanRoad::InProcessOnly, InstallerScanRoad::PreferWorker}) {
        auto request = inProcessRequest(home);
        request.road = road;
        request.cancellation = token;
        const auto report = LocalInstallerPreview::snapshot(request);
        EXPECT_TRUE(report.entries().empty());
        EXPECT_EQ(report.inaccessibleItemCount(), 1);
    }
}

TEST(LocalInstallerPreviewTest, SystemLocationsOnlyForTheLoggedInUsersHome) {
    EnglishLanguage english;
    TempDir home;
    auto request = inProcessRequest(home);
    request.layout = platform::HomeLayout::macOS(home.path());
    const auto other = LocalInstallerPreview::availableScanLocations(request);
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(other.size(), 12u);
    EXPECT_EQ(other[0].path, home / "Downloads");
    EXPECT_EQ(other[0].source, "Downloads");
    // The display name is the folder's own and the source is the group it is listed under, so a
    // second "Downloads" can belong to "Library".
    EXPECT_EQ(other[4].displayName, "Downloads");
    EXPECT_EQ(other[4].source, "Library");
    EXPECT_EQ(other[8].path, home / "Library/Mobile Documents/com~apple~CloudDocs/Downloads");
    // Now the scanned home is the logged-in user's, and three system locations join at indexes 12
    // to 14.
    request.currentUserHome = home.path();
    const auto own = LocalInstallerPreview::availableScanLocations(request);
    ASSERT_EQ(own.size(), 15u);
    EXPECT_EQ(own[12].path, "/Library/Updates");
    EXPECT_EQ(own[14].source, "Homebrew Cask");
}

TEST(LocalInstallerPreviewTest, LinuxLayoutSearchesTheUserFoldersItNames) {
    EnglishLanguage english;
    TempDir home;
    platform::UserFolders folders{home.path(), home / "data", home / "cache", home / "config"};
    auto request = inProcessRequest(home);
    // The second argument is the text of the user's folder settings, with $HOME standing for the
    // home given in folders. The accented name also checks that non-ASCII paths survive.
    request.layout = platform::HomeLayout::linuxDesktop(folders, "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    home.writeFile("Téléchargements/tool.deb", "x");
    home.writeFile("Téléchargements/Telegram Desktop/tg.AppImage", "x");
    home.writeFile("cache/Homebrew/" + std::string(64, 'b') + "--wget.pkg", "x");
    // The settings name another download folder, so the usual "Downloads" must not be searched as
    // well.
    home.writeFile("Downloads/not-the-download-folder.deb", "x");
    const auto report = LocalInstallerPreview::snapshot(request);
    EXPECT_EQ(namesToSources(report), (std::map<std::string, std::string>{
                                          {"tool.deb", "Downloads"}, {"tg.AppImage", "Downloads"}, {"wget.pkg", "Homebrew"}}));
    for (const auto& location : LocalInstallerPreview::availableScanLocations(request)) {
        EXPECT_EQ(location.path.find("Mobile Documents"), std::string::npos) << "no iCloud Drive on this platform";
    }
}

// A file the Trash road would refuse for a reason known at the scan is listed, blocked for that
// reason, never offered: one in a download folder on another disk (outside the road's roots,
// which come from the home: no mount is needed) and one in a folder the user may not change (the
// permission answered as another user would get it: root may change any folder).
TEST(LocalInstallerPreviewTest, AFileTheTrashRoadWouldRefuseIsListedButNotOffered) {
    EnglishLanguage english;
    TempDir home;
    TempDir disk{"sorvi-other-disk"};
    platform::UserFolders folders{home.path(), home / "data", home / "cache", home / "config"};
    auto request = inProcessRequest(home);
    // The / binds tighter than +, so the folder path is formed first and then placed between the
    // quotes.
    request.layout = platform::HomeLayout::linuxDesktop(folders, "XDG_DOWNLOAD_DIR=\"" + disk / "Downloads" + "\"\n");
    const std::string homebrew = home / "cache/Homebrew";
    // The answer is asked for the containing folder, not for the file. The lambda holds homebrew
    // by reference, so that string must outlive the scans that use it.
    request.removalPermission = [&](const std::string& folder) { return folder != homebrew; };
    disk.writeFile("Downloads/setup.deb", "x");
    home.writeFile("cache/Homebrew/" + std::string(64, 'b') + "--wget.pkg", "x");
    home.writeFile("cache/Homebrew/" + std::string(64, 'c') + "--curl.pkg", "x");
    const auto report = LocalInstallerPreview::snapshot(request);
    std::map<std::string, std::optional<scan::NonDeletableRationale>> blocked;
    for (const auto& entry : report.entries()) blocked[entry.name] = entry.scanItem.deletionDisposition().blockedReason();
    // setup.deb is blocked for its place alone, since the permission answer for its folder is yes.
    // The Homebrew files are the reverse: inside the home, but in a folder that may not be
    // changed.
    EXPECT_EQ(blocked, (std::map<std::string, std::optional<scan::NonDeletableRationale>>{
                           {"setup.deb", scan::NonDeletableRationale::OutsideAllowedScope},
                           {"wget.pkg", scan::NonDeletableRationale::PermissionDenied},
                           {"curl.pkg", scan::NonDeletableRationale::PermissionDenied}}));
    // The same files in folders the road takes up are offered.
    request.removalPermission = [](const std::string&) { return true; };
    // Both causes have to go: this moves the download folder back under the home, and the line
    // before allows changes in every folder. The setup.deb on the other disk is no longer
    // searched, so the count is 3 and not 4.
    request.layout = platform::HomeLayout::linuxDesktop(folders, "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    home.writeFile("Downloads/setup.deb", "x");
    const auto offered = LocalInstallerPreview::snapshot(request);
    EXPECT_EQ(offered.entries().size(), 3u);
    for (const auto& entry : offered.entries()) {
        EXPECT_EQ(entry.scanItem.deletionDisposition().kind(), scan::DeletionDisposition::Kind::Allowed) << entry.path;
    }
}

using HookedInspector = platform::testing::HookedFileInspector;

TEST(LocalInstallerPreviewTest, TimeLimitIsCheckedBeforeEachArchiveIsOpened) {
    TempDir home;
    home.writeFile("Downloads/First.zip", zipArchiveOfNames({"A.app/Contents/Info.plist"}));
    home.writeFile("Downloads/Second.zip", zipArchiveOfNames({"B.app/Contents/Info.plist"}));
    home.writeFile("Downloads/Tool.app.zip", "judged by its name alone");
    // The scan's clock. It stands still except when the hook below moves it, so the outcome does
    // not depend on how fast the machine is.
    auto now = std::chrono::steady_clock::now();
    // Judging the first archive uses up the whole time limit.
    const HookedInspector files([&](const std::string& path) {
        if (path.ends_with("First.zip") || path.ends_with("Second.zip")) now += std::chrono::hours(1);
    });
    auto request = inProcessRequest(home);
    request.files = &files;
    request.clock = [&] { return now; };
    const auto report = LocalInstallerPreview::snapshot(request);
    std::vector<std::string> names;
    for (const auto& e : report.entries()) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u) << "one archive judged, the other left for lack of time";
    // Sorted, the one judged archive ("First.zip" or "Second.zip") comes before "Tool.app.zip",
    // which is listed without being opened.
    EXPECT_EQ(names.back(), "Tool.app.zip");
    EXPECT_EQ(report.inaccessibleItemCount(), 2) << "the archive left unjudged, then the locations not reached";
}

TEST(LocalInstallerPreviewTest, WorkerEntriesAreInspectedAndKeptAsDelivered) {
    TempDir dir;
    dir.writeFile("Setup.dmg", std::string(10'000, 'x'));
    workerclient::NativeInstallerReport native;
    // Delivered sizes are wrong or odd on purpose: 1 for a file of 10,000 bytes, a negative one
    // and a plausible one for two files that do not exist, plus an exact duplicate row.
    native.entries = {{"Setup.dmg", dir / "Setup.dmg", "Downloads", 1},
                      {"Setup.dmg", dir / "Setup.dmg", "Downloads", 1},
                      {"gone.pkg", dir / "gone.pkg", "Desktop", -5},
                      {"gone2.pkg", dir / "gone2.pkg", "Desktop", 700}};
    native.inaccessibleItemCount = -2;
    const auto report = LocalInstallerPreview::fromWorker(native, platform::systemFileInspector(), scan::WalkStart::now());
    ASSERT_EQ(report.entries().size(), 4u);
    EXPECT_EQ(report.inaccessibleItemCount(), 0);
    // The file exists, so its measured size replaces the 1 the worker sent. Both duplicate rows
    // stay, unlike the in-process road, which lists a file once.
    EXPECT_EQ(report.entries()[0].byteCount, sorvi::testing::allocatedBytes(dir / "Setup.dmg"));
    EXPECT_EQ(report.entries()[1].byteCount, report.entries()[0].byteCount);
    EXPECT_EQ(report.entries()[2].name, "gone2.pkg");
    // With no file to measure, the delivered 700 is kept; for gone.pkg the delivered -5 becomes 0
    // and its size unknown. Sorting by size therefore swaps the two from their delivered order.
    EXPECT_EQ(report.entries()[2].byteCount, 700);
    EXPECT_EQ(report.entries()[3].byteCount, 0);
    EXPECT_EQ(report.entries()[3].scanItem.allocatedBytes(), scan::ByteMeasurement::unavailable());
    EXPECT_EQ(report.entries()[3].scanItem.id(), scan::ScanItemID::deterministic("installer-cleanup", dir / "gone.pkg"));
}

}  // namespace
}  // namespace sorvi::apppreviews

namespace sorvi::apppreviews {
namespace {

using testing::builtWorker;

TEST(LocalInstallerPreviewTest, WorkerRoadFindsWhatTheInProcessRoadFinds) {
    const auto worker = builtWorker();
    if (!worker) GTEST_SKIP() << "the scanning worker is not built beside this test";
    // Static override that points the client at the freshly built worker; it stays in force until
    // it is cleared after the second scan.
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(*worker);
    EnglishLanguage english;
    TempDir home;
    home.writeFile("Downloads/Setup.dmg", std::string(9000, 'd'));
    home.writeFile("Downloads/.hidden.dmg", "x");
    home.writeFile("Downloads/tool.deb", "x");
    home.writeFile("Downloads/Editor.AppImage", "x");
    home.writeFile("Downloads/a/b/deep.dmg", "x");
    home.writeFile("Downloads/Telegram Desktop/tg.dmg", "x");
    home.writeFile("Desktop/app.flatpakref", "x");
    // An application bundle is not entered, so the image inside it must be missing from both
    // results.
    home.writeFile("Desktop/Bundle.app/inner.dmg", "x");
    // Zip archives are judged by one rule on both roads.
    home.writeFile("Downloads/LateApp.zip", zipArchiveOfNames(namesWithAppAt(50)));
    home.writeFile("Downloads/WithApp.zip", zipArchiveOfNames({"Tool.app/", "Tool.app/Contents/Info.plist"}));
    home.writeFile("Downloads/Photos.zip", zipArchiveOfNames({"a.jpg", "b.jpg"}));
    home.writeFile("Downloads/Named.App.zip", "not an archive: the name decides");
    home.writeFile("Downloads/head.zip", "SETUP.DMG" + std::string(700'000, 'z'));
    writeLookalikeArchives(home);
    auto request = inProcessRequest(home);
    const auto local = LocalInstallerPreview::snapshot(request);
    request.road = InstallerScanRoad::PreferWorker;
    request.scanTimeLimit = 0;  // would leave the in-process road empty: only the worker can answer
    const auto viaWorker = LocalInstallerPreview::snapshot(request);
    // Clears the override so that later tests in the same process do not run against this worker.
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);

    // Reduces a report to path, source and size in sorted order, so the comparison does not hang
    // on how each road orders entries of equal size.
    const auto rows = [](const InstallerPreviewReport& report) {
        std::vector<std::tuple<std::string, std::string, std::int64_t>> out;
        for (const auto& e : report.entries()) out.emplace_back(e.path, e.source, e.byteCount);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(rows(viaWorker), rows(local));
    std::vector<std::string> names;
    for (const auto& e : local.entries()) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    // Checking the names as well guards against both roads agreeing on the same wrong list, even
    // an empty one.
    EXPECT_EQ(names, (std::vector<std::string>{"Editor.AppImage", "LateApp.zip", "Named.App.zip", "Setup.dmg", "Sixty.zip",
                                               "Wide.zip", "WithApp.zip", "app.flatpakref", "tg.dmg", "tool.deb"}));
    // With a time limit of 0 the in-process road would report 1 here, so 0 confirms that the
    // worker gave the answer.
    EXPECT_EQ(viaWorker.inaccessibleItemCount(), 0);
}

}  // namespace
}  // namespace sorvi::apppreviews
