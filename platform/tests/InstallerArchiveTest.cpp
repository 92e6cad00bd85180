/*
 * Checks that an archive is recognised as holding a macOS installer from the names in its ZIP
 * central directory, read from the last bytes alone. Fixture builders make whole archives in
 * memory, the option helpers bend one property at a time, and the result is cut to a tail and
 * handed to the scanner. The tests go from the yes-or-no answer, through the rule for a single
 * name, down to the directory reader, whose listing says whether it saw the whole directory, a run
 * at its end, or nothing it could read. Later cases feed damaged and flooded bytes, and the last
 * one also counts the steps taken.
 */
#include "platform/InstallerArchive.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ZipCentralDirectory.h"
#include "platform/testing/ZipArchiveBytes.h"

namespace sorvi::platform {
namespace {

using namespace std::string_view_literals;
using sorvi::testing::zipArchiveBytes;
using sorvi::testing::zipArchiveOfNames;
using sorvi::testing::zipEndRecordFlood;
using sorvi::testing::ZipFixtureEntry;
using sorvi::testing::ZipFixtureOptions;

// The last bytes of an archive as both installer scans read them.
std::string_view window(const std::string& archive, std::size_t bytes = kInstallerArchiveTailBytes) {
    // The result is a view into the caller's string, so the archive has to outlive it.
    const std::string_view all(archive);
    // Without the min, an archive shorter than the window would make the subtraction wrap round to
    // a huge offset and substr would throw. With it, a 10-byte archive gives offset 0 and is
    // returned whole.
    return all.substr(all.size() - std::min(all.size(), bytes));
}

// Pairs the reader's verdict with the names it visited, since an empty list can come from an empty
// archive as well as from unreadable bytes.
struct Listed {
    ZipTailListing listing;
    std::vector<std::string> names;
};

// Runs the reader over the tail and gathers what it reports. The names are copied into strings
// because callers pass temporaries: in listed(zipArchiveBytes(...)) the bytes are gone once that
// statement ends, while the result is still being compared.
Listed listed(std::string_view tail) {
    Listed out;
    out.listing = visitZipEntryNames(tail, [&](std::string_view name) {
        out.names.emplace_back(name);
        // Returning false asks for the next entry; true would end the visit early.
        return false;
    });
    return out;
}

// The parameter lets loops over {false, true} build both forms of the same archive through one
// call.
ZipFixtureOptions zip64Options(bool zip64 = true) {
    ZipFixtureOptions options;
    options.zip64 = zip64;
    return options;
}
ZipFixtureOptions prefixOptions(std::string prefix) {
    ZipFixtureOptions options;
    options.prefix = std::move(prefix);
    return options;
}
ZipFixtureOptions commentOptions(std::string comment) {
    ZipFixtureOptions options;
    options.comment = std::move(comment);
    return options;
}
// Sets the entry count the archive claims, independently of the entries it holds, to show that the
// listing does not depend on that number.
ZipFixtureOptions countOptions(std::size_t stated) {
    ZipFixtureOptions options;
    options.statedEntryCount = stated;
    return options;
}

// Gives names such as data/file0.bin, none of which is an installer name, so that a positive
// answer has to come from an entry a test adds itself.
std::vector<std::string> numberedNames(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back("data/file" + std::to_string(i) + ".bin");
    return names;
}

// Each case is a complete byte string with the expected answer. The positive ones vary letter
// case, depth, position and container form; the negative ones put the same extensions where they
// must not count: inside a longer name, in file contents, in the archive comment, or in bytes that
// are no ZIP at all.
TEST(InstallerArchiveTest, AnArchiveIsAnInstallerByTheNamesItsDirectoryLists) {
    std::vector<std::string> lateApp = numberedNames(59);
    lateApp.push_back("Foo.app/");
    const ZipFixtureOptions zip64 = zip64Options();
    struct Case {
        const char* what;
        std::string archive;
        bool installer;
    };
    const std::vector<Case> cases = {
        {"an application folder", zipArchiveOfNames({"Tool.APP/", "Tool.APP/Contents/Info.plist"}), true},
        {"a package folder inside a folder", zipArchiveOfNames({"docs/readme.txt", "out/Setup.pkg/Contents/"}), true},
        {"a flat package", zipArchiveOfNames({"Setup.Pkg"}), true},
        {"a disk image", zipArchiveOfNames({"a.jpg", "dist/setup.DMG"}), true},
        {"a signed archive", zipArchiveOfNames({"Xcode.xip"}), true},
        {"named after 59 other entries", zipArchiveOfNames(lateApp), true},
        {"a ZIP64 archive", zipArchiveBytes({{"Tool.app/Contents/MacOS/tool", "x"}}, zip64), true},
        {"behind a self-extracting stub", zipArchiveBytes({{"Tool.app/", ""}}, prefixOptions(std::string(5000, 'M'))), true},
        // Names that merely hold one of the extensions.
        {"a readme", zipArchiveOfNames({"README.application.md"}), false},
        {"a script", zipArchiveOfNames({"js/jquery.appear.js"}), false},
        {"desktop metadata", zipArchiveOfNames({"org.gnome.Foo.appdata.xml"}), false},
        {"a report", zipArchiveOfNames({"report.appendix.pdf"}), false},
        {"a disk image folder", zipArchiveOfNames({"backup.dmg/notes.txt"}), false},
        {"hidden files named by an extension", zipArchiveOfNames({".app", "docs/.pkg", ".app/x"}), false},
        // The contents and the comment of an archive never count.
        {"contents that name an application", zipArchiveBytes({{"notes.txt", "Install Tool.app/ or setup.dmg"}}), false},
        {"a comment that names an application",
         zipArchiveBytes({{"a.txt", "x"}}, commentOptions("Tool.app/Contents Setup.pkg")), false},
        {"a ZIP64 archive of plain files", zipArchiveBytes({{"a.txt", "b.dmg c.app/"}}, zip64), false},
        // Bytes that are no archive.
        {"the text of a name alone", "Tool.APP/Contents/Info.plist SETUP.DMG", false},
        {"text past the window", std::string(700'000, 'z') + "SETUP.DMG", false},
        {"nothing", "", false},
    };
    // The archive goes through window first, so the scan sees at most the tail, as it would for a
    // large download.
    for (const auto& c : cases) {
        EXPECT_EQ(archiveTailListsInstaller(window(c.archive)), c.installer) << c.what;
    }
}

TEST(InstallerArchiveTest, EntryNamesAndArchiveNames) {
    // An .app or .pkg counts as the last component or as a folder anywhere in the path, while .dmg
    // and .xip count at the end of the name. Something must stand before the extension within its
    // component: a/.b.app passes because .b comes first.
    for (const char* name : {"Tool.app", "tool.APP/", "a/Tool.app/Contents/x", "x.pkg", "x.PKG/", "x.dmg", "x.XIP",
                             "pkg.app", "a/.b.app"}) {
        EXPECT_TRUE(isInstallerEntryName(name)) << name;
    }
    // The near misses cover a bare extension with no stem, one letter too many or too few, and an
    // image extension used as a folder, such as x.dmg/y.
    for (const char* name : {"", "app", ".app", "x/.pkg", "x.apps", "x.appx/", "x.dmg/y", "x.xip/y", "x.ap",
                             "README.application.md", "jquery.appear.js", "Foo.appdata.xml", "setup.dm"}) {
        EXPECT_FALSE(isInstallerEntryName(name)) << name;
    }
    // A folder's slash at every place of a long name, among other slashes.
    for (std::size_t slash = 5; slash < 40; ++slash) {
        // The name has 48 characters with slashes at 3, 10, 17 and so on. For slash = 5 the text
        // a.PkG fills places 0 to 4 and the slash lands on 5; the last round, 39, still leaves
        // characters after it. The leading a keeps a stem before the dot even when the previous
        // character is a slash.
        std::string name(48, 'x');
        for (std::size_t i = 3; i < name.size(); i += 7) name[i] = '/';
        name.replace(slash - 5, 5, "a.PkG");
        name[slash] = '/';
        EXPECT_TRUE(isInstallerEntryName(name)) << name;
        // Changing that one slash to a digit turns the component into a.PkG0..., so the match must
        // depend on the extension ending exactly there.
        name[slash] = '0';
        EXPECT_FALSE(isInstallerEntryName(name)) << name;
    }
    // Here the file name of the archive itself is judged: it must end in .app.zip, in any letter
    // case, with a stem in front, so app.zip alone fails.
    EXPECT_TRUE(isApplicationArchiveName("Tool.APP.ZIP"));
    EXPECT_FALSE(isApplicationArchiveName("app.zip"));
    EXPECT_FALSE(isApplicationArchiveName("Tool.app.zip.part"));
}

TEST(ZipCentralDirectoryTest, ListsEveryEntryInTheDirectorysOrder) {
    const std::vector<std::string> names = {"Tool.app/", "Tool.app/Contents/Info.plist", "a b/ü.txt", "z"};
    std::vector<ZipFixtureEntry> entries;
    // The contents start with the end record signature, so a reader that took signatures from file
    // data would go astray here.
    for (const auto& name : names) entries.push_back({name, "PK\x05\x06 content " + name});
    struct Case {
        const char* what;
        ZipFixtureOptions options;
    };
    const std::vector<Case> cases = {
        {"plain", {}},
        {"ZIP64", zip64Options()},
        {"behind a stub", prefixOptions("#!/bin/sh\nexit 0\n")},
        // A comment may hold what looks like an end record; its stated comment runs past the end.
        {"a comment holding an end record", commentOptions(std::string("PK\x05\x06", 4) + std::string(40, '\xff'))},
        {"the longest comment", commentOptions(std::string(0xffff, 'c'))},
        {"a count that says 65,535", countOptions(0xffff)},
        {"a count that says none", countOptions(0)},
    };
    // Names are compared in order and the listing must be Whole, even where the stated count is 0
    // or 65,535 for four entries. The entries are therefore found from the directory's bytes and
    // not by counting up to the stated number.
    for (const auto& c : cases) {
        const Listed got = listed(zipArchiveBytes(entries, c.options));
        EXPECT_EQ(got.listing, ZipTailListing::Whole) << c.what;
        EXPECT_EQ(got.names, names) << c.what;
    }
    // An archive without entries is still a readable one: Whole with no names, as opposed to
    // Unreadable with no names.
    const Listed empty = listed(zipArchiveBytes({}));
    EXPECT_EQ(empty.listing, ZipTailListing::Whole);
    EXPECT_TRUE(empty.names.empty());

    // The visitor ends the visit.
    std::vector<std::string> seen;
    // The visitor answers true on the second name, so the third and fourth are never delivered.
    // Stopping early does not change the verdict, which describes how the directory was found and
    // not how much of it was visited.
    const auto listing = visitZipEntryNames(zipArchiveOfNames(names), [&](std::string_view name) {
        seen.emplace_back(name);
        return seen.size() == 2;
    });
    EXPECT_EQ(listing, ZipTailListing::Whole);
    EXPECT_EQ(seen, (std::vector<std::string>{names[0], names[1]}));
}

TEST(ZipCentralDirectoryTest, ADirectoryLongerThanTheWindowIsReadFromItsFirstWholeEntry) {
    // 20,000 entries: a directory of about 1 MiB, twice the window.
    std::vector<std::string> names = numberedNames(20'000);
    // Place 19,000 lies within the last 5,000 of 20,000 names, so any listing that passes the size
    // check below and is a run up to the end must include it.
    names[19'000] = "Big.app/Contents/Info.plist";
    for (const bool zip64 : {false, true}) {
        std::vector<ZipFixtureEntry> entries;
        for (const auto& name : names) entries.push_back({name, {}});
        const std::string archive = zipArchiveBytes(entries, zip64Options(zip64));
        const Listed got = listed(window(archive));
        EXPECT_EQ(got.listing, ZipTailListing::FromWindow) << zip64;
        // The two size checks come before the comparison because it steps back from names.end() by
        // the number of names found; a longer list would step before the beginning.
        ASSERT_GT(got.names.size(), 5'000u) << zip64;
        ASSERT_LT(got.names.size(), names.size()) << zip64;
        EXPECT_TRUE(std::equal(got.names.begin(), got.names.end(), names.end() - static_cast<long>(got.names.size())))
            << "a run of whole entries up to the last";
        EXPECT_TRUE(archiveTailListsInstaller(window(archive))) << zip64;
    }
}

// Takes a small archive apart at each possible length, then damages single fields of another. The
// rule throughout is that names come out only if they are true entries, and that otherwise the
// verdict is Unreadable with an empty list.
TEST(ZipCentralDirectoryTest, BrokenOrHostileBytesListOnlyTrueEntriesOrNothing) {
    const std::vector<std::string> names = {"first.txt", "Tool.app/", "Tool.app/Contents/Info.plist", "last.txt"};
    std::vector<ZipFixtureEntry> entries;
    for (const auto& name : names) entries.push_back({name, "content of " + name});
    for (const bool zip64 : {false, true}) {
        const std::string archive = zipArchiveBytes(entries, zip64Options(zip64));
        // Every download cut short lists nothing; every window of the archive's last bytes lists a
        // run of its last entries, or nothing.
        for (std::size_t length = 0; length < archive.size(); ++length) {
            // A prefix is always missing at least the last byte of the end record, so there is no
            // complete directory to trust and nothing may be listed.
            const Listed cut = listed(std::string_view(archive).substr(0, length));
            EXPECT_EQ(cut.listing, ZipTailListing::Unreadable) << length;
            EXPECT_TRUE(cut.names.empty()) << length;
            // The same length taken from the back keeps the end record once it is long enough, and
            // whole entries appear one by one as the cut moves towards the front.
            const Listed tail = listed(std::string_view(archive).substr(archive.size() - length));
            ASSERT_LE(tail.names.size(), names.size()) << length;
            EXPECT_TRUE(std::equal(tail.names.begin(), tail.names.end(), names.end() - static_cast<long>(tail.names.size())))
                << length;
            // Ties verdict and names together for these tails: no names means Unreadable, and a
            // readable verdict brings at least one name. A tail holding just the end record is
            // thus Unreadable.
            EXPECT_EQ(tail.listing == ZipTailListing::Unreadable, tail.names.empty()) << length;
        }
    }

    const std::string good = zipArchiveOfNames({"Tool.app/"});
    // An end record without a comment takes 22 bytes, so this is where it starts. Within it the
    // directory size is at offset 12 and the comment length at offset 20, which the patches below
    // rely on.
    const std::size_t end = good.size() - 22;
    // Overwrites bytes in a fresh copy, length for length, so offsets stay valid. The patches are
    // written with the sv suffix because their zero bytes must count; a plain C string would end
    // at the first one.
    const auto patched = [&](std::size_t at, std::string_view bytes) {
        std::string out = good;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first patch offset is the local header (30) plus the name Tool.app/ (9), which reaches
    // the directory entry, plus 28 for its name length field. The field becomes 255, far more than
    // the entry has. The stated directory size of 5 is less than one 46-byte entry header, and a
    // size of all ones refers to a ZIP64 record that is not there.
    const std::vector<Case> cases = {
        {"garbage", std::string(100'000, '\xff')},
        {"signatures only", [] {
             std::string s;
             for (int i = 0; i < 20'000; ++i) s += std::string("PK\x01\x02PK\x05\x06", 8);
             return s;
         }()},
        {"a name running past the directory", patched(30 + 9 + 28, "\xff\x00"sv)},
        {"a comment running past the end", patched(end + 20, "\x01\x00"sv)},
        {"a directory stated shorter", patched(end + 12, "\x05\x00\x00\x00"sv)},
        {"a ZIP64 size without its record", patched(end + 12, "\xff\xff\xff\xff"sv)},
        {"a ZIP64 locator without its record",
         good.substr(0, end) + std::string("PK\x06\x07", 4) + std::string(16, '\0') + good.substr(end)},
    };
    for (const auto& c : cases) {
        const Listed got = listed(c.bytes);
        EXPECT_EQ(got.listing, ZipTailListing::Unreadable) << c.what;
        EXPECT_TRUE(got.names.empty()) << c.what;
    }

    // A directory stated longer than the archive is read from its first whole entry: the same
    // entries, none taken from the files' bytes.
    const Listed longer = listed(patched(end + 12, "\x00\x00\x01\x00"sv));
    // The patched size is little-endian 00 00 01 00, that is 65,536, which puts the directory's
    // start before the first byte. That is the same situation as a window cutting into a long
    // directory, hence FromWindow.
    EXPECT_EQ(longer.listing, ZipTailListing::FromWindow);
    EXPECT_EQ(longer.names, std::vector<std::string>{"Tool.app/"});
}

// Every end record in the last 64 KiB that says its directory began before the bytes sends the
// reader looking for that directory's first entry; bytes holding thousands of such records (any
// download can) must cost a few passes over the bytes, not one per record.
TEST(ZipCentralDirectoryTest, TheWorkIsBoundedByTheBytesHoweverManyEndRecordsTheyHold) {
    // The flood is exactly as long as the window, and the variants below replace bytes without
    // changing that length.
    const std::string flood = zipEndRecordFlood(kInstallerArchiveTailBytes);
    // A signature first, and signatures all through the bytes before the records.
    const std::string signatureFirst = std::string("PK\x01\x02", 4) + flood.substr(4);
    std::string signaturesThroughout = flood;
    // The loop stops short of the last 64 KiB, where end records are looked for, so the records
    // stay intact and the added signatures lie before them.
    for (std::size_t at = 0; at + 65'536 < flood.size(); at += 997) signaturesThroughout.replace(at, 4, "PK\x01\x02");
    std::vector<std::string> names = numberedNames(20'000);
    names[19'000] = "Big.app/Contents/Info.plist";
    std::vector<ZipFixtureEntry> entries;
    for (const auto& name : names) entries.push_back({name, {}});
    const std::string longDirectory = zipArchiveBytes(entries);
    // That archive's window with the flood's records for a comment: an end record, then thousands.
    const std::string commentFlood = zipArchiveBytes(entries, commentOptions(zipEndRecordFlood(60'000, 60'000)));
    struct Case {
        const char* what;
        // A view, so the strings built above must stay alive as named variables until the loop is
        // done.
        std::string_view tail;
        ZipTailListing listing;
        bool installer;
    };
    const std::vector<Case> cases = {
        {"end records after filler", flood, ZipTailListing::Unreadable, false},
        {"a signature first", signatureFirst, ZipTailListing::Unreadable, false},
        {"signatures throughout", signaturesThroughout, ZipTailListing::Unreadable, false},
        {"a directory longer than the window", window(longDirectory), ZipTailListing::FromWindow, true},
        {"a comment of end records", window(commentFlood), ZipTailListing::Unreadable, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.tail.size(), kInstallerArchiveTailBytes) << c.what;
        std::size_t entriesRead = 0;
        // Calls the directory search directly, with a callback that does the normal entry walk but
        // measures it. The budget is passed by reference and goes down as entries are read, so the
        // difference before and after is the work of that attempt, summed over all attempts.
        const zipdetail::DirectorySpan span =
            zipdetail::findDirectory(c.tail, [&](std::size_t begin, std::size_t end, std::size_t& budget) {
                const std::size_t before = budget;
                const bool reached = zipdetail::entriesReach(c.tail, begin, end, budget, [](std::string_view) {});
                entriesRead += before - budget;
                return reached;
            });
        EXPECT_EQ(span.listing, c.listing) << c.what;
        EXPECT_EQ(archiveTailListsInstaller(c.tail), c.installer) << c.what;
        // One step reads one entry or looks at 46 bytes for where one begins: at most a few passes.
        EXPECT_LE(span.steps, c.tail.size() / 8) << c.what;
        // Steps include the search for a first entry, so they cannot be fewer than the entries
        // read; otherwise some reading would escape the limit checked above. That limit, size / 8,
        // equals 5.75 passes at 46 bytes a step.
        EXPECT_GE(span.steps, entriesRead) << c.what;
    }
}

}  // namespace
}  // namespace sorvi::platform
