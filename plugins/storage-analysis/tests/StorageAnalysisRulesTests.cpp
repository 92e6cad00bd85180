/*
 * Calls the rule and text functions of the storage analysis page directly with literal values and
 * compares the exact results, in English and often in Chinese too. No test creates a file, starts
 * a scan or waits: times, languages and focus states are passed in as arguments. Entries are built
 * positionally as name, path, size and a folder flag, so changing the order of those fields breaks
 * most of the tables. Expected sizes are written through scan::SizeText, which keeps the unit
 * format out of these tests while still fixing the words around it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/scan-model/SizeText.h"
#include "plugins/storage-analysis/StorageAnalysisRules.h"
#include "plugins/storage-analysis/StorageAnalysisTexts.h"

namespace sorvi::storageanalysis {
namespace {

using Entry = AnalysisReport::Entry;
using Kind = KeyDecision::Kind;
// The language is an argument of the functions under test, so one test can check both wordings
// without switching a setting.
constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;

// Keeps the order of the segments and drops icons and paths, for checks where only the visible
// trail matters.
std::vector<std::string> titles(const std::vector<BreadcrumbSegment>& segments) {
    std::vector<std::string> out;
    for (const auto& s : segments) out.push_back(s.title);
    return out;
}

TEST(StorageAnalysisRules, BreadcrumbSegmentsForHomeDiskAndLookalikeFolders) {
    // On the home branch everything up to the home folder is one segment, titled with its last
    // name. Each later segment carries the full path down to itself, so it can be opened without
    // joining the ones before it.
    const auto underHome = breadcrumbSegments("/home/ann/.cache/x", "/home/ann", kEnglish);
    ASSERT_EQ(underHome.size(), 3u);
    EXPECT_EQ(underHome[0], (BreadcrumbSegment{"ann", "house", "/home/ann"}));
    EXPECT_EQ(underHome[1], (BreadcrumbSegment{".cache", std::nullopt, "/home/ann/.cache"}));
    EXPECT_EQ(underHome[2], (BreadcrumbSegment{"x", std::nullopt, "/home/ann/.cache/x"}));

    // A folder whose name only starts like the home folder's is on the disk branch.
    const auto lookalike = breadcrumbSegments("/home/anna/x", "/home/ann", kEnglish);
    // The home folder has to match as whole path components: "/home/anna/x" begins with the text
    // "/home/ann", but gets four segments counted from the root.
    EXPECT_EQ(titles(lookalike), (std::vector<std::string>{"Disk", "home", "anna", "x"}));
    EXPECT_EQ(lookalike[0].icon, "internaldrive");
    EXPECT_EQ(lookalike[0].path, "/");
    EXPECT_EQ(lookalike[2].path, "/home/anna");

    EXPECT_EQ(breadcrumbSegments("/", "/home/ann", kEnglish), (std::vector<BreadcrumbSegment>{{"Disk", "internaldrive", "/"}}));
    // Only the title of the root is translated; folder names are shown as they are on disk.
    EXPECT_EQ(titles(breadcrumbSegments("/", "/home/ann", kChinese)), (std::vector<std::string>{"磁盘"}));
    EXPECT_EQ(breadcrumbSegments("/home/ann", "/home/ann", kEnglish),
              (std::vector<BreadcrumbSegment>{{"ann", "house", "/home/ann"}}));
    // Standardised first: dots, doubled and trailing separators.
    EXPECT_EQ(titles(breadcrumbSegments("/home//ann/./a/../b/", "/home/ann", kEnglish)),
              (std::vector<std::string>{"ann", "b"}));
}

TEST(StorageAnalysisRules, ParentFolderDisplayNameAndTrimming) {
    EXPECT_EQ(parentFolder("/home/ann/x"), "/home/ann");
    // Cutting at the last separator would leave nothing here, so a first-level folder needs its
    // own case to give the root.
    EXPECT_EQ(parentFolder("/home"), "/");
    // The root has no parent, which is what ends a walk upwards. A path of blanks also has none,
    // rather than counting as a relative name.
    EXPECT_EQ(parentFolder("/"), std::nullopt);
    EXPECT_EQ(parentFolder("  "), std::nullopt);
    // The root is named differently here than in the breadcrumbs, which call it just "Disk".
    EXPECT_EQ(folderDisplayName("/", kEnglish), "Disk Root");
    EXPECT_EQ(folderDisplayName("/", kChinese), "磁盘根目录");
    EXPECT_EQ(folderDisplayName("/home/ann", kEnglish), "ann");
    // Only the ends are trimmed; the space inside "a b" belongs to the name and must survive.
    EXPECT_EQ(trimmedPath(" \t/home/ann/a b\n "), "/home/ann/a b");
    EXPECT_EQ(trimmedPath(" \n\t "), "");
}

TEST(StorageAnalysisRules, ShareOfTheAnalysedTotalAndItsText) {
    struct Case {
        std::optional<std::int64_t> size;
        std::optional<std::int64_t> total;
        double share;
        const char* text;
    } cases[] = {
        {0, 1000, 0.0, "<1%"},          {4, 1000, 0.004, "<1%"},   {10, 1000, 0.01, "1%"},
        {125, 1000, 0.125, "13%"},      {1000, 1000, 1.0, "100%"}, {5000, 1000, 1.0, "100%"},
        {std::nullopt, 1000, 0.0, "<1%"}, {10, std::nullopt, 0.0, "<1%"}, {10, 0, 0.0, "<1%"},
        {-5, 1000, 0.0, "<1%"},
    };
    for (const auto& c : cases) {
        // The share is size over total, held between 0 and 1: 5000 of 1000 gives 1 and -5 gives 0.
        // An unknown size, an unknown total or a total of 0 gives 0, so nothing is divided by
        // zero. The text rounds halves up, 0.125 becoming "13%", and anything that small, 0
        // included, reads "<1%".
        const double share = rowShare(Entry{"n", "/p", c.size, false}, c.total);
        EXPECT_DOUBLE_EQ(share, c.share);
        EXPECT_EQ(sharePercentText(share), c.text);
    }
    // Any share above 0 shows at least a 2-point sliver; nothing shows none.
    EXPECT_DOUBLE_EQ(shareFillWidth(0, 80), 0);
    // 0.004 of 80 points is 0.32, too thin to see, so it is raised to 2.
    EXPECT_DOUBLE_EQ(shareFillWidth(0.004, 80), 2);
    EXPECT_DOUBLE_EQ(shareFillWidth(1, 80), 80);
}

// After a move the report adds up again: the totals, the folder that held a moved file and so
// every share follow, and what left is counted once.
TEST(StorageAnalysisRules, TheReportAfterAMoveAddsUp) {
    // The three entries add up to the total: 600 + 300 + 100 = 1000. The large files are not extra
    // space: the 400 of old.iso are part of the 600 of Projects, and a correct result must take
    // them off both the folder and the total.
    const AnalysisReport report{"/h",
                                false,
                                {Entry{"Projects", "/h/Projects", 600, true}, Entry{"Music", "/h/Music", 300, true},
                                 Entry{"notes", "/h/notes", 100, false}},
                                {Entry{"old.iso", "/h/Projects/old.iso", 400, false}, Entry{"a.flac", "/h/Music/a.flac", 200, false}},
                                1000,
                                10};
    struct Case {
        const char* what;
        std::set<std::string> moved;
        // How many files each moved folder held, by path. When a moved folder is missing here, the
        // file total cannot follow and stays as it was, while the size total still drops.
        std::map<std::string, std::int64_t> folderFiles;
        // Compared in order, largest first, so the entries have to be sorted again when a folder
        // shrinks.
        std::vector<std::pair<std::string, std::int64_t>> entries;
        std::vector<std::string> largeFiles;
        std::int64_t totalSize, totalFiles;
    };
    // In the first case Projects falls from 600 to 200 and drops behind Music, and the total
    // becomes 600. When a folder and a file inside it are both moved, only the folder counts: 1000
    // - 600 = 400 and 10 - 4 = 6 files. Taking the file off as well would give 0 and 5. A path on
    // neither list changes nothing.
    const std::vector<Case> cases{
        {"a large file", {"/h/Projects/old.iso"}, {}, {{"/h/Music", 300}, {"/h/Projects", 200}, {"/h/notes", 100}},
         {"/h/Music/a.flac"}, 600, 9},
        {"a folder", {"/h/Projects"}, {{"/h/Projects", 4}}, {{"/h/Music", 300}, {"/h/notes", 100}}, {"/h/Music/a.flac"}, 400, 6},
        {"a folder of unknown files", {"/h/Projects"}, {}, {{"/h/Music", 300}, {"/h/notes", 100}}, {"/h/Music/a.flac"}, 400, 10},
        {"a folder and a file in it", {"/h/Projects", "/h/Projects/old.iso"}, {{"/h/Projects", 4}},
         {{"/h/Music", 300}, {"/h/notes", 100}}, {"/h/Music/a.flac"}, 400, 6},
        {"a file of the list", {"/h/notes"}, {}, {{"/h/Projects", 600}, {"/h/Music", 300}},
         {"/h/Projects/old.iso", "/h/Music/a.flac"}, 900, 9},
        {"a path on no list", {"/h/elsewhere"}, {}, {{"/h/Projects", 600}, {"/h/Music", 300}, {"/h/notes", 100}},
         {"/h/Projects/old.iso", "/h/Music/a.flac"}, 1000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same constant report is the input of each case; the result is a new report, so no
        // case sees the effect of another.
        const AnalysisReport after = reportWithout(report, c.moved, c.folderFiles);
        std::vector<std::pair<std::string, std::int64_t>> entries;
        // "?" and -1 occur in no expected row, so an entry that lost its path or size fails the
        // comparison instead of passing as a plausible value.
        for (const auto& entry : after.entries) entries.emplace_back(entry.path.value_or("?"), entry.size.value_or(-1));
        EXPECT_EQ(entries, c.entries);
        std::vector<std::string> largeFiles;
        for (const auto& entry : after.largeFiles) largeFiles.push_back(entry.path.value_or("?"));
        EXPECT_EQ(largeFiles, c.largeFiles);
        EXPECT_EQ(after.totalSize, c.totalSize);
        EXPECT_EQ(after.totalFiles, c.totalFiles);
    }
    // The shares are of the new total: Music is half of what is left after the image went.
    const AnalysisReport after = reportWithout(report, {"/h/Projects/old.iso"});
    // The first entry is Music only because the list was sorted again; 300 of the remaining 600 is
    // half.
    EXPECT_EQ(sharePercentText(rowShare(after.entries.front(), after.totalSize)), "50%");
}

TEST(StorageAnalysisRules, RelativeLocationOfLargeFiles) {
    const std::optional<std::string> root = "/home/ann";
    // A file lying directly in the analysed folder has no location to show, which is told apart
    // from an empty text.
    EXPECT_EQ(relativeLocation(Entry{"a", "/home/ann/a", 1, false}, root, "/x"), std::nullopt);
    EXPECT_EQ(relativeLocation(Entry{"a", "/home/ann/A/B/a", 1, false}, root, "/x"), "A/B");
    // Outside the analysed folder there is nothing to be relative to, so the containing folder is
    // written in full.
    EXPECT_EQ(relativeLocation(Entry{"a", "/srv/data/a", 1, false}, root, "/x"), "/srv/data");
    // A blank root gives way to the last argument: only when measured from /home/ann does the
    // folder become "A".
    EXPECT_EQ(relativeLocation(Entry{"a", "/home/ann/A/a", 1, false}, std::string(), "/home/ann"), "A");
    EXPECT_EQ(relativeLocation(Entry{"a", std::nullopt, 1, false}, root, "/x"), std::nullopt);
}

TEST(StorageAnalysisRules, StatusLinePieces) {
    // Taken once and handed in as the current time, so the age checked below is exactly five
    // seconds however slowly the test runs.
    const auto now = std::chrono::system_clock::now();
    AnalysisReport empty;
    StatusLineInput input;
    // The input only points to a report. The reports must outlive the calls that read them, and
    // the cases below switch by pointing it at another one.
    input.report = &empty;
    input.now = now;
    // A report without figures reads "Unknown"; having no report at all gives a different
    // sentence, checked further down.
    EXPECT_EQ(statusLine(input, kEnglish), "Unknown");
    EXPECT_EQ(statusLine(input, kChinese), "未知");

    AnalysisReport full;
    full.totalSize = 2'000'000;
    full.totalFiles = 12345;
    input.report = &full;
    EXPECT_EQ(statusLine(input, kEnglish), scan::SizeText::bytes(2'000'000) + " · 12,345 files");
    EXPECT_EQ(statusLine(input, kChinese), scan::SizeText::bytes(2'000'000) + " · 12,345 个文件");
    // English takes the singular for exactly one file.
    AnalysisReport single;
    single.totalSize = 2'000'000;
    single.totalFiles = 1;
    input.report = &single;
    EXPECT_EQ(statusLine(input, kEnglish), scan::SizeText::bytes(2'000'000) + " · 1 file");
    EXPECT_EQ(statusLine(input, kChinese), scan::SizeText::bytes(2'000'000) + " · 1 个文件");
    input.report = &full;
    // The age is appended as a third piece after the size and the count, and leaves those two
    // unchanged.
    input.recentScanDate = now - std::chrono::seconds(5);
    EXPECT_EQ(statusLine(input, kEnglish), scan::SizeText::bytes(2'000'000) + " · 12,345 files · scanned just now");
    EXPECT_EQ(statusLine(input, kChinese), scan::SizeText::bytes(2'000'000) + " · 12,345 个文件 · 刚刚扫描");

    // A running scan takes precedence: the report and the scan date are both still set, yet
    // neither shows.
    input.scanning = true;
    EXPECT_EQ(statusLine(input, kEnglish), "Scanning this location…");
    input.scanning = false;
    // The scan date is still set here as well; without a report it is ignored.
    input.report = nullptr;
    EXPECT_EQ(statusLine(input, kEnglish),
              "This location hasn't been analyzed. Analysis only reads directory info and changes no files.");
    EXPECT_EQ(groupedCount(0), "0");
    // The last number before grouping starts, so no separator may appear.
    EXPECT_EQ(groupedCount(999), "999");
    EXPECT_EQ(groupedCount(1234567), "1,234,567");
}

TEST(StorageAnalysisRules, NoticeFiguresAndChip) {
    const std::string size = scan::SizeText::bytes(5'000'000);
    EXPECT_EQ(noticeFigures(5'000'000, 12, kEnglish), size + " · 12 items");
    EXPECT_EQ(noticeFigures(5'000'000, 12, kChinese), size + " · 12 项");
    // A missing figure takes its separator with it, so no stray dot is left at either end.
    EXPECT_EQ(noticeFigures(5'000'000, std::nullopt, kEnglish), size);
    EXPECT_EQ(noticeFigures(std::nullopt, 12, kEnglish), "12 items");
    // English takes the singular for exactly one; Chinese stays as it is.
    EXPECT_EQ(noticeFigures(std::nullopt, 0, kEnglish), "0 items");
    EXPECT_EQ(noticeFigures(std::nullopt, 1, kEnglish), "1 item");
    EXPECT_EQ(noticeFigures(std::nullopt, 2, kEnglish), "2 items");
    EXPECT_EQ(noticeFigures(std::nullopt, 1, kChinese), "1 项");
    // LocalizedText takes the Chinese text first and the English second. Both are strings, so
    // swapping them would still compile.
    EXPECT_EQ(progressDetail(0, 0), (LocalizedText{"已检查 0 项 · " + scan::SizeText::bytes(0), "Checked 0 items · " + scan::SizeText::bytes(0)}));
    EXPECT_EQ(progressDetail(1, 0), (LocalizedText{"已检查 1 项 · " + scan::SizeText::bytes(0), "Checked 1 item · " + scan::SizeText::bytes(0)}));
    EXPECT_EQ(progressDetail(2, 0), (LocalizedText{"已检查 2 项 · " + scan::SizeText::bytes(0), "Checked 2 items · " + scan::SizeText::bytes(0)}));
    EXPECT_EQ(noticeFigures(std::nullopt, std::nullopt, kEnglish), "");
    // When no notice has a known size the chip shows its label alone, not a size of zero.
    EXPECT_EQ(noticesChipLabel({std::nullopt, std::nullopt}, kEnglish), "Easy-to-miss space");
    // Unknown sizes are skipped in the sum: 3,000,000 + 2,000,000 gives the 5,000,000 that size
    // was made from.
    EXPECT_EQ(noticesChipLabel({3'000'000, std::nullopt, 2'000'000}, kChinese), "容易漏掉的空间 " + size);
}

TEST(StorageAnalysisRules, ProgressDetailEveryTenthOfASecond) {
    using namespace std::chrono_literals;
    // A made-up starting point; the clock is never read and the test does not sleep.
    const std::chrono::steady_clock::time_point t0{};
    // With no earlier update the first one is due at once.
    EXPECT_TRUE(progressDetailDue(std::nullopt, t0));
    EXPECT_FALSE(progressDetailDue(t0, t0 + 50ms));
    // The limit is inclusive: exactly 100 ms after the last update is already due, 50 ms is not.
    EXPECT_TRUE(progressDetailDue(t0, t0 + 100ms));
    const auto text = progressDetail(42, 3'000'000);
    EXPECT_EQ(text.en, "Checked 42 items · " + scan::SizeText::bytes(3'000'000));
    EXPECT_EQ(text.zh, "已检查 42 项 · " + scan::SizeText::bytes(3'000'000));
}

TEST(StorageAnalysisRules, EstimateOfAFolderNeedsNoInspection) {
    // The recorded size is the space on disk the folder's row shows.
    const auto folder = estimateWithoutInspection(Entry{"d", "/h/d", 4096, true});
    // An empty result means that the item still has to be inspected. A result whose figures are
    // all unavailable is an answer too: it says that there is nothing to learn by inspecting.
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->allocated, scan::ByteMeasurement::estimated(4096));
    // Only an upper bound, because the recorded size tells how much the folder occupies, not how
    // much moving it will free.
    EXPECT_EQ(folder->reclaimable, scan::AggregateReclaimable::upperBound(4096));
    EXPECT_EQ(folder->logical, scan::ByteMeasurement::unavailable());
    const scan::CapacitySummary unknown{};
    EXPECT_EQ(estimateWithoutInspection(Entry{"d", "/h/d", std::nullopt, true}), unknown);
    // The path is checked before the kind: this is a file, which would normally be inspected, but
    // without a path there is nothing to inspect.
    EXPECT_EQ(estimateWithoutInspection(Entry{"f", std::nullopt, 10, false}), unknown);
    // A file (or an entry of unknown kind) is inspected.
    EXPECT_FALSE(estimateWithoutInspection(Entry{"f", "/h/f", 10, false}));
    // An unknown kind must not pass for a folder, or its recorded size would be used without a
    // look at the item.
    EXPECT_FALSE(estimateWithoutInspection(Entry{"f", "/h/f", 10, std::nullopt}));
}

// The confirmation of a folder on the list says the size its row shows, as its disk usage and
// what moving it can free at most, with the path written from the home folder on.
TEST(StorageAnalysisRules, ConfirmationOfAFolderSaysTheSizeTheListShows) {
    const std::int64_t bytes = 16'800'000;
    const std::string size = scan::SizeText::bytes(bytes);
    // The estimate comes from the real function rather than being written by hand, so the test
    // also covers how the two fit together.
    const auto estimate = estimateWithoutInspection(Entry{".npm", "/home/ann/.npm", bytes, true});
    ASSERT_TRUE(estimate);
    // The same size appears twice with different wording: "about" for the estimated disk usage and
    // "at most" for the upper bound of what can be freed.
    EXPECT_EQ(trashConfirmationMessage("/home/ann/.npm", "/home/ann", *estimate, kEnglish),
              "~/.npm\nDisk usage about " + size + ", at most " + size +
                  " reclaimable. The item moves to Trash, which does not mean space was immediately reclaimed.");
    EXPECT_EQ(trashConfirmationMessage("/home/ann/.npm", "/home/ann", *estimate, kChinese),
              "~/.npm\n磁盘占用 约 " + size + "，预计最多可释放 " + size + "。文件会移入回收站，不代表已立即释放空间。");
}

TEST(StorageAnalysisRules, ConfirmationWritesThePathFromTheHomeOnAndNothingInASentenceCapitalised) {
    // A default summary has no figures, which selects the "unavailable" wording in both places of
    // the sentence.
    const scan::CapacitySummary unknown{};
    struct Case {
        std::string path, shown;
    };
    // As with breadcrumbs, the home folder is matched by whole names: /home/ann itself shortens to
    // "~", while /home/anna/x is written in full.
    for (const auto& [path, shown] : std::vector<Case>{{"/home/ann/a b", "~/a b"},
                                                       {"/home/ann", "~"},
                                                       {"/home/anna/x", "/home/anna/x"},
                                                       {"/var/tmp/x", "/var/tmp/x"}}) {
        EXPECT_EQ(trashConfirmationMessage(path, "/home/ann", unknown, kEnglish),
                  shown + "\nDisk usage unavailable, estimated reclaimable unavailable. The item moves to Trash, "
                          "which does not mean space was immediately reclaimed.");
        EXPECT_EQ(trashConfirmationMessage(path, "/home/ann", unknown, kChinese),
                  shown + "\n磁盘占用 不可用，预计可释放量不可用。文件会移入回收站，不代表已立即释放空间。");
    }
}

TEST(StorageAnalysisRules, KeyboardDecisions) {
    const std::vector<std::string> ids{"a", "b", "c"};
    const KeyModifiers none;
    KeyModifiers command;
    command.command = true;
    KeyModifiers shift;
    shift.shift = true;
    // The default context is the one in which keys are accepted; the blocked ones are built
    // explicitly at the end.
    const KeyContext active;
    struct Case {
        BrowserKey key;
        KeyModifiers modifiers;
        // In the order shown on screen, which is what Up and Down step through.
        std::vector<std::string> ids;
        // May name a row that has since left the list, like "gone" below. Up and Down then act as
        // if nothing were highlighted, starting from the last or first row, and Return does
        // nothing, so a row no longer listed cannot be opened.
        std::optional<std::string> highlighted;
        // An empty decision means that the key does nothing. The highlight stops at the ends
        // instead of wrapping: Down on "c" gives "c" again. Going to the parent works with an
        // empty list too, or an empty folder could not be left by keyboard.
        KeyDecision expected;
    } cases[] = {
        {BrowserKey::Down, none, ids, std::nullopt, {Kind::Highlight, "a"}},
        {BrowserKey::Down, none, ids, "b", {Kind::Highlight, "c"}},
        {BrowserKey::Down, none, ids, "c", {Kind::Highlight, "c"}},
        {BrowserKey::Down, none, ids, "gone", {Kind::Highlight, "a"}},
        {BrowserKey::Up, none, ids, std::nullopt, {Kind::Highlight, "c"}},
        {BrowserKey::Up, none, ids, "a", {Kind::Highlight, "a"}},
        {BrowserKey::Up, none, ids, "gone", {Kind::Highlight, "c"}},
        {BrowserKey::Down, none, {}, std::nullopt, {}},
        {BrowserKey::Up, none, {}, std::nullopt, {}},
        {BrowserKey::Return, none, ids, "b", {Kind::Open, "b"}},
        {BrowserKey::KeypadEnter, none, ids, "b", {Kind::Open, "b"}},
        {BrowserKey::Right, none, ids, "b", {Kind::Open, "b"}},
        {BrowserKey::Return, none, ids, std::nullopt, {}},
        {BrowserKey::Return, none, ids, "gone", {}},
        {BrowserKey::Return, shift, ids, "b", {}},
        {BrowserKey::Return, command, ids, "b", {}},
        {BrowserKey::Left, none, ids, std::nullopt, {Kind::Parent, {}}},
        {BrowserKey::Left, none, {}, std::nullopt, {Kind::Parent, {}}},
        {BrowserKey::Left, command, ids, std::nullopt, {}},
        {BrowserKey::Up, command, ids, "b", {Kind::Parent, {}}},
        {BrowserKey::Up, command, {}, std::nullopt, {Kind::Parent, {}}},
        {BrowserKey::Up, shift, ids, "b", {}},
        {BrowserKey::Escape, none, ids, "b", {Kind::ClearHighlight, {}}},
        {BrowserKey::Other, none, ids, "b", {}},
    };
    for (const auto& c : cases) {
        // The whole decision is compared, so the right kind of action on the wrong row also fails.
        EXPECT_EQ(decideBrowserKey(c.key, c.modifiers, c.ids, c.highlighted, active), c.expected)
            << static_cast<int>(c.key) << " highlighted " << c.highlighted.value_or("-");
    }
    // Escape clears the highlight but is passed on; the others are kept.
    EXPECT_FALSE((KeyDecision{Kind::ClearHighlight, {}}).used());
    EXPECT_TRUE((KeyDecision{Kind::Parent, {}}).used());
    // Nothing while a text field has focus, a popup is open or the window is not active.
    for (const KeyContext context : {KeyContext{true, false, true}, KeyContext{true, true, false}, KeyContext{false, false, false}}) {
        // One key each for moving the highlight, going to the parent and clearing. Each context
        // has a single blocking condition, so none can hide behind another.
        EXPECT_EQ(decideBrowserKey(BrowserKey::Down, none, ids, std::nullopt, context), KeyDecision{});
        EXPECT_EQ(decideBrowserKey(BrowserKey::Left, none, ids, std::nullopt, context), KeyDecision{});
        EXPECT_EQ(decideBrowserKey(BrowserKey::Escape, none, ids, "a", context), KeyDecision{});
    }
}

TEST(StorageAnalysisTexts, ExplainerTypographyIsExact) {
    const auto& reasons = StorageAnalysisTexts::explainerReasons();
    // Has to stop the test on failure, since the lines below index up to the fifth reason.
    ASSERT_EQ(reasons.size(), 5u);
    // The curly quotes are spelled as UTF-8 bytes. The literal is split before "Available" because
    // a hex escape takes in every hex digit that follows, and "A" is one.
    EXPECT_TRUE(reasons[0].en.starts_with("\xE2\x80\x9C" "Available" "\xE2\x80\x9D leaves out the space the file system reserves"));
    EXPECT_TRUE(reasons[0].zh.starts_with("\xE3\x80\x8C" "可用空间" "\xE3\x80\x8D"));
    EXPECT_NE(reasons[1].en.find("aren't in any folder"), std::string::npos);
    EXPECT_NE(reasons[4].en.find("your account can't read"), std::string::npos);
    // Only what this platform has: no Finder, no Mac, no purgeable space.
    for (const auto& reason : reasons) {
        // The search is case-sensitive and covers only the English text.
        for (const char* foreign : {"Finder", "Mac", "purgeable", "Time Machine", "APFS", "Full Disk Access"}) {
            EXPECT_EQ(reason.en.find(foreign), std::string::npos) << foreign << " in " << reason.en;
        }
    }
    for (const auto& reason : reasons) {
        // These bytes are the curly apostrophe. Quotation marks in these texts are curly, but
        // apostrophes are the plain ASCII one, as in "aren't" above.
        EXPECT_EQ(reason.en.find("\xE2\x80\x99"), std::string::npos) << "typographic apostrophe in " << reason.en;
    }
    EXPECT_EQ(StorageAnalysisTexts::pageText("explainerTitle").en, "Why don't these numbers match your file manager or system monitor?");
}

TEST(StorageAnalysisTexts, ListModeTitlesAndNoticeSymbols) {
    EXPECT_EQ(StorageAnalysisTexts::contentsTitle(12).en, "Contents 12");
    EXPECT_EQ(StorageAnalysisTexts::contentsTitle(12).zh, "内容 12");
    EXPECT_EQ(StorageAnalysisTexts::largeFilesTitle(80).en, "Large Files 80");
    EXPECT_EQ(StorageAnalysisTexts::largeFilesTitle(80).zh, "大文件 80");
    // Symbols are looked up by the text key of a notice, so a renamed key has to be changed here
    // as well.
    EXPECT_EQ(StorageAnalysisTexts::noticeSymbol("staleDownloads"), "arrow.down.circle");
    EXPECT_EQ(StorageAnalysisTexts::noticeSymbol("developerCaches"), "hammer");
}

}  // namespace
}  // namespace sorvi::storageanalysis
