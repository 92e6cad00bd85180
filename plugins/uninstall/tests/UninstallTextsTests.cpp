/*
 * Checks what the uninstall page lists and says: which entries a search keeps, in what order, and
 * the English and Chinese sentences built from them. Entries made by uninstallEntry go into an
 * UninstallPreviewReport, an UninstallSearchIndex is built from that report and a home folder, and
 * visibleUninstallEntries filters and sorts them into a list of pointers. UninstallTexts then
 * turns the report, that list or the report's capacity into text. Expected sizes are built with
 * SizeText or capacityText rather than typed in, so these tests pin the wording and the sums, not
 * the number format. The tests share constants and helper functions but no mutable state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/SystemMessageText.h"
#include "plugins/uninstall/UninstallListing.h"
#include "plugins/uninstall/UninstallSystemCalls.h"
#include "plugins/uninstall/UninstallTexts.h"
#include "plugins/uninstall/tests/UninstallFixtures.h"

namespace sorvi::uninstall {
namespace {

using scan::AppResolvedLanguage;
using testing::daysAgo;
using testing::uninstallEntry;

constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;
// The home handed to the search index. With it, /home/t/Applications/cafe.AppImage is searched as
// /Applications/cafe.AppImage.
constexpr std::string_view kSearchHome = "/home/t";

// Keeps the order of the list, so one comparison checks both which entries were kept and how they
// were sorted. The pointers are followed without a check and must not be null.
std::vector<std::string> namesOf(const std::vector<const UninstallPreviewEntry*>& entries) {
    std::vector<std::string> names;
    for (const auto* entry : entries) names.push_back(entry->name);
    return names;
}

// One plain AppImage, one Flatpak with a leftover and an identifier, and one system app. The
// system app counts among the three listed, yet it is the one that cannot be selected. Maps has
// .var/app only in its leftover, which lets a search prove that leftovers are read.
UninstallPreviewReport searchReport() {
    return {{uninstallEntry({.name = "cafe", .path = "/home/t/Applications/cafe.AppImage"}),
             uninstallEntry({.name = "Maps", .path = "/home/t/.local/share/flatpak/app/org.gnome.Maps",
                             .leftovers = {"/home/t/.var/app/org.gnome.Maps"}, .bundleID = "org.gnome.Maps"}),
             uninstallEntry({.name = "Viewer", .path = "/var/lib/flatpak/app/org.system.Viewer", .isSystemApp = true})}};
}

TEST(UninstallListingTest, SearchFoldsCaseAndAccentsAndTheCountFollowsTheTrimmedQuery) {
    const UninstallPreviewReport report = searchReport();
    const UninstallSearchIndex index(report, kSearchHome);
    const UninstallNameOrder names(kEnglish);
    const UninstallSort sort;
    // The spaces, the capitals and the accent all have to be dropped before this query can equal
    // the plain name cafe.
    const auto found = visibleUninstallEntries(report, index, "  CAFÉ ", sort, names);
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{"cafe"}));
    // The summary is handed the query already trimmed. A query that is not empty selects the
    // "Showing 1 of 3" form, where 1 is the size of the found list and 3 the size of the report.
    EXPECT_TRUE(UninstallTexts::summaryLine(report, found, "CAFÉ", kEnglish).starts_with("Showing 1 of 3 apps · "));
    EXPECT_TRUE(UninstallTexts::summaryLine(report, found, "CAFÉ", kChinese).starts_with("显示 1 / 3 个应用 · "));

    // A query of spaces filters nothing and keeps the first form.
    const auto all = visibleUninstallEntries(report, index, "   ", sort, names);
    EXPECT_EQ(all.size(), 3u);
    // Three spaces trim to nothing, so the empty string is passed here and the total is given
    // without "Showing". The system app is still part of the 3 and is mentioned again at the end
    // of the line.
    const std::string line = UninstallTexts::summaryLine(report, all, "", kEnglish);
    EXPECT_TRUE(line.starts_with("3 app items · ")) << line;
    EXPECT_TRUE(line.ends_with(" · 1 system app not selectable")) << line;
    EXPECT_TRUE(UninstallTexts::summaryLine(report, all, "", kChinese).starts_with("3 个应用项目 · "));

    // An upper-case identifier and a leftover path find their application; an accented query
    // finds the plain name and the reverse.
    EXPECT_EQ(namesOf(visibleUninstallEntries(report, index, "ORG.GNOME", sort, names)), (std::vector<std::string>{"Maps"}));
    // No application's own path holds .var/app, and /var/lib/flatpak lacks the dot, so this hit
    // can only come from the leftover of Maps.
    EXPECT_EQ(namesOf(visibleUninstallEntries(report, index, ".var/app", sort, names)), (std::vector<std::string>{"Maps"}));
    const UninstallPreviewReport accented{{uninstallEntry({.name = "Café", .path = "/a"})}};
    // The index answers with positions in the report's entries rather than pointers; 0 is the
    // first and only entry.
    EXPECT_EQ(UninstallSearchIndex(accented, kSearchHome).matching("cafe"), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(UninstallSearchIndex(accented, kSearchHome).matching("tea").empty());
    // An empty report gets a sentence of its own instead of a count of zero.
    EXPECT_EQ(UninstallTexts::summaryLine(UninstallPreviewReport{}, {}, "", kEnglish), "No apps were found to list.");
}

// Below the home a path is searched from the home on: the user's own name matches no app
// installed there, while where the app lies below the home still does. Outside the home, and
// when the home is unknown, the whole path is searched.
TEST(UninstallListingTest, PathsInsideTheHomeAreSearchedFromBelowIt) {
    // Positions matter here, since the table below names entries by index: 0 Krita, 1 Maps, 2
    // Viewer outside the home but with a folder called bob, 3 Tool in the neighbour's home.
    const UninstallPreviewReport report{
        {uninstallEntry({.name = "Krita", .path = "/home/bob/Applications/Krita.AppImage",
                         .leftovers = {"/home/bob/.config/krita"}}),
         uninstallEntry({.name = "Maps", .path = "/home/bob/.local/share/flatpak/app/org.gnome.Maps"}),
         uninstallEntry({.name = "Viewer", .path = "/var/lib/bob/app/org.system.Viewer"}),
         // A neighbour whose folder's name only starts with the home's.
         uninstallEntry({.name = "Tool", .path = "/home/bobby/Applications/Tool.AppImage"})}};
    // Take home /home/bob and query bob: Krita shrinks to /Applications/Krita.AppImage and
    // /.config/krita, and Maps to /.local/share/flatpak/app/org.gnome.Maps, so neither holds bob.
    // Viewer and Tool keep their whole paths and match, which gives 2 and 3. The slash after the
    // home stays part of the searched text, so /Applications still finds Krita. A home of / cuts
    // nothing useful away: home still finds 0, 1 and 3.
    const struct {
        std::string_view home;
        std::string_view query;
        // Positions in report order; the vectors are compared element by element, so the order
        // counts too.
        std::vector<std::size_t> found;
    } cases[] = {
        {"/home/bob", "bob", {2, 3}},
        {"/home/bob", "/home", {3}},
        {"/home/bob/", "BOB", {2, 3}},  // the home as written, trailing slash
        {"/home/bob", "/Applications", {0, 3}},
        {"/home/bob", ".local/share/flatpak", {1}},
        {"/home/bob", "/.config/krita", {0}},
        {"/home/bob", "lib/bob", {2}},
        {"", "bob", {0, 1, 2, 3}},
        {"/", "home", {0, 1, 3}},
    };
    for (const auto& c : cases) {
        // The home and the query are printed on failure, because the same query appears with
        // different homes.
        EXPECT_EQ(UninstallSearchIndex(report, c.home).matching(c.query), c.found) << c.home << " " << c.query;
    }
}

TEST(UninstallListingTest, SortsUnknownSizesAsZeroAndNeverOpenedLastInBothDirections) {
    // Small and alpha share a size of 10, which forces the size sort to break a tie by name.
    // Unknown and alpha have no opening date, which does the same for the date sort.
    const UninstallPreviewReport report{{
        uninstallEntry({.name = "Big", .path = "/big", .bytes = 9000, .lastOpened = daysAgo(1)}),
        uninstallEntry({.name = "Unknown", .path = "/unknown", .bytes = std::nullopt}),
        uninstallEntry({.name = "Small", .path = "/small", .bytes = 10, .lastOpened = daysAgo(30)}),
        uninstallEntry({.name = "alpha", .path = "/alpha", .bytes = 10}),
    }};
    const UninstallSearchIndex index(report, kSearchHome);
    const UninstallNameOrder names(kEnglish);
    UninstallSort sort;
    // An unknown size ranks as 0, below the 10 bytes of the smallest known one. That is for
    // sorting only: other texts keep unknown apart from zero.
    EXPECT_EQ(uninstallSortSize(report.entries[1]), 0);
    // The default: oldest opened first, never-opened after them by name.
    EXPECT_EQ(namesOf(visibleUninstallEntries(report, index, "", sort, names)),
              (std::vector<std::string>{"Small", "Big", "alpha", "Unknown"}));
    // Only the dated entries swap places. The undated ones stay at the end and keep alpha before
    // Unknown, so the direction must not be applied to them by simply reversing the list.
    sort.toggleLastOpened();
    EXPECT_EQ(namesOf(visibleUninstallEntries(report, index, "", sort, names)),
              (std::vector<std::string>{"Big", "Small", "alpha", "Unknown"}));
    // The size column starts with the largest; the next click gives the smallest first.
    sort.toggleSize();
    EXPECT_EQ(sort, (UninstallSort{UninstallSortKey::Size, UninstallSortDirection::Descending}));
    // 9000 comes first, then the two entries of 10, then the unknown size as 0. alpha stands
    // before Small although a plain byte comparison would put the capital S first, so names are
    // compared without regard to case.
    EXPECT_EQ(namesOf(visibleUninstallEntries(report, index, "", sort, names)),
              (std::vector<std::string>{"Big", "alpha", "Small", "Unknown"}));
    sort.toggleSize();
    // The sizes turn around but the tie does not: alpha still precedes Small. Reversing the
    // previous list would give Small before alpha and fail here.
    EXPECT_EQ(namesOf(visibleUninstallEntries(report, index, "", sort, names)),
              (std::vector<std::string>{"Unknown", "alpha", "Small", "Big"}));
    // Coming back from another column starts again at the default direction. The date column was
    // last left the other way round, and that is not remembered.
    sort.toggleLastOpened();
    EXPECT_EQ(sort, UninstallSort{});
}

TEST(UninstallTextsTest, ConfirmationNamesApplicationsAndLeftoverGroups) {
    const auto a = uninstallEntry({.name = "A", .path = "/a"});
    const auto b = uninstallEntry({.name = "B", .path = "/b"});
    // An orphan leftover group has no application behind it, so its path is also its one leftover.
    const auto g = uninstallEntry({.name = "g", .path = "/g", .leftovers = {"/g"}, .isOrphanLeftover = true});
    const auto h = uninstallEntry({.name = "h", .path = "/h", .leftovers = {"/h"}, .isOrphanLeftover = true});
    const UninstallPreviewReport mixed{{a, b, g}};
    const auto capacity = mixed.capacity();
    // The size part of the sentence is taken from capacityText and spliced into the expected
    // message. The tests of sizes check its own wording.
    const std::string t = UninstallTexts::capacityText(capacity, false, kEnglish);
    // With both sorts selected, the groups are counted apart from the apps: 2 and 1, not 3 items.
    // The group takes the place of the "and related leftovers" that a selection of apps alone gets
    // further down.
    EXPECT_EQ(UninstallTexts::confirmationMessage({a, b, g}, capacity, false, kEnglish),
              "The selected 2 apps and 1 leftover group will move to Trash, not be permanently deleted. " + t +
                  ". Moving to Trash does not mean space was immediately reclaimed.");
    EXPECT_EQ(UninstallTexts::confirmationMessage({a, b, g}, capacity, false, kChinese),
              "会把选中的 2 个应用和 1 组无主残留移入回收站，不会直接永久删除。" +
                  UninstallTexts::capacityText(capacity, false, kChinese) + "。移入回收站不代表空间已立即释放。");
    // A selection of groups only must not mention apps at all, and its capacity is worked out from
    // just these two entries.
    const auto groups = UninstallPreviewReport{{g, h}}.capacity();
    EXPECT_TRUE(UninstallTexts::confirmationMessage({g, h}, groups, false, kEnglish)
                    .starts_with("The selected 2 leftover groups will move to Trash"));
    EXPECT_TRUE(UninstallTexts::confirmationMessage({g, h}, groups, false, kChinese).starts_with("会把选中的 2 组无主残留移入回收站"));
    EXPECT_TRUE(UninstallTexts::confirmationMessage({a}, UninstallPreviewReport{{a}}.capacity(), false, kEnglish)
                    .starts_with("The selected 1 app and related leftovers will move to Trash"));

    // Autostart entries are only ever disabled: a selection that has any says they stay.
    auto started = a;
    started.loginItems = {apppreviews::AppLoginItemState::make("a-tray", "/home/t/.config/autostart/a-tray.desktop", false)};
    const auto startedCapacity = UninstallPreviewReport{{started, g}}.capacity();
    // ends_with also fixes the order: the autostart sentence comes after the one about reclaimed
    // space.
    const std::string english = UninstallTexts::confirmationMessage({started, g}, startedCapacity, false, kEnglish);
    EXPECT_TRUE(english.ends_with("reclaimed. Autostart entries stay where they are: Sorvi only ever disables them, "
                                  "never moves them."))
        << english;
    EXPECT_TRUE(UninstallTexts::confirmationMessage({started, g}, startedCapacity, false, kChinese)
                    .ends_with("释放。自启动项会留在原处：Sorvi 只会停用它们，不会移走。"));
    // The first selection holds no login item, so the sentence has to be missing altogether.
    EXPECT_EQ(UninstallTexts::confirmationMessage({a, b, g}, capacity, false, kEnglish).find("Autostart"), std::string::npos);
}

// Flatpak's uninstall is for good: a selection holding a Flatpak says so in both languages, and
// only its data is promised to the Trash.
TEST(UninstallTextsTest, AConfirmationHoldingAFlatpakSaysFlatpakUninstallsItForGood) {
    // isFlatpak is what changes the wording below; Krita beside it is an ordinary app that does go
    // to the Trash.
    const auto maps = uninstallEntry({.name = "Maps", .path = "/f/org.gnome.Maps", .leftovers = {"/v/org.gnome.Maps"},
                                      .isFlatpak = true});
    const auto krita = uninstallEntry({.name = "Krita", .path = "/a/Krita.AppImage"});
    const auto capacity = UninstallPreviewReport{{maps, krita}}.capacity();
    const std::string en = UninstallTexts::capacityText(capacity, false, kEnglish);
    const std::string zh = UninstallTexts::capacityText(capacity, false, kChinese);
    // The Flatpak is called by its name, so the user can tell which of the two apps cannot come
    // back. The opening says "removed" instead of "move to Trash", because that promise would be
    // false for Maps.
    EXPECT_EQ(UninstallTexts::confirmationMessage({maps, krita}, capacity, false, kEnglish),
              "The selected 2 apps and related leftovers will be removed. Flatpak uninstalls Maps for good: it cannot "
              "be restored from the Trash. Its data and the other items will move to Trash, not be permanently "
              "deleted. " + en + ". Moving to Trash does not mean space was immediately reclaimed.");
    EXPECT_EQ(UninstallTexts::confirmationMessage({maps, krita}, capacity, false, kChinese),
              "会把选中的 2 个应用及相关残留一并处理。Maps 由 Flatpak 直接卸载，无法从回收站恢复；它的数据和其他项目会移入回收站，"
              "不会直接永久删除。" + zh + "。移入回收站不代表空间已立即释放。");
    // Passing true picks the uninstall wording for title and button; false keeps "Move to Trash",
    // as the two button checks show.
    EXPECT_EQ(UninstallTexts::confirmationTitle(true).in(kChinese), "卸载所选应用？");
    EXPECT_EQ(UninstallTexts::confirmButtonTitle(true).in(kEnglish), "Uninstall");
    EXPECT_EQ(UninstallTexts::confirmButtonTitle(false).in(kEnglish), "Move to Trash");
    // Names are joined with a comma and a space, in the order given.
    EXPECT_EQ(UninstallTexts::flatpakReceiptLine({"Maps", "Editor"}, kEnglish),
              "Uninstalled by Flatpak: Maps, Editor. They cannot be restored from the Trash.");
    // With no names there is no sentence, so a caller can test for an empty string instead of
    // showing a line about nothing.
    EXPECT_EQ(UninstallTexts::flatpakReceiptLine({}, kChinese), "");
}

// A part whose size cannot be read (a Flatpak's folder, say) is left out of the figure and said
// apart; what can be removed keeps its known size in the selection bar, the confirmation and the
// summary line.
TEST(UninstallTextsTest, ASizeThatCannotBeReadIsLeftOutOfTheFigureAndSaidApart) {
    // std::nullopt means the size is not known, which is different from 0. The leftover still has
    // a size, so Maps adds something to the total.
    const auto maps = uninstallEntry({.name = "Maps", .path = "/f/org.gnome.Maps", .bytes = std::nullopt,
                                      .leftovers = {"/v/org.gnome.Maps"}, .isFlatpak = true});
    const auto krita = uninstallEntry({.name = "Krita", .path = "/a/Krita.AppImage", .bytes = 5000});
    const UninstallPreviewReport report{{maps, krita}};
    // Krita gives 5000 and the leftover of Maps the other 100. The unread Flatpak folder adds no
    // bytes and appears as the "1 item of unknown size" instead.
    const std::string size = scan::SizeText::bytes(5100);
    const std::string en = "Disk usage " + size + " · At most " + size + " reclaimable · 1 item of unknown size not counted";
    // The selection is given as paths, which are looked up in the report; a path therefore serves
    // as the key of an entry.
    EXPECT_EQ(UninstallTexts::selectionDetail(report, {maps.path, krita.path}, kEnglish), en);
    EXPECT_EQ(UninstallTexts::selectionDetail(report, {maps.path, krita.path}, kChinese),
              "磁盘占用 " + size + " · 预计最多可释放 " + size + " · 另有 1 项大小未知，未计入");
    // The full stops around the text check that the figure stands as a sentence of its own within
    // the message, with the unknown item still mentioned.
    EXPECT_NE(UninstallTexts::confirmationMessage({maps, krita}, report.capacity(), false, kEnglish).find(". " + en + "."),
              std::string::npos);
    const UninstallSearchIndex index(report, kSearchHome);
    // The empty braces are a default UninstallSort. The order does not matter here, since only the
    // count and the sums reach the summary.
    const auto visible = visibleUninstallEntries(report, index, "", {}, UninstallNameOrder(kEnglish));
    EXPECT_EQ(UninstallTexts::summaryLine(report, visible, "", kEnglish), "2 app items · " + en);
    // Everything known: the capacity's own text, as before.
    EXPECT_EQ(UninstallTexts::selectionDetail(report, {krita.path}, kEnglish),
              UninstallTexts::capacityText(UninstallPreviewReport{{krita}}.capacity(), false, kEnglish));
}

// The scan explanation names every place the scan reads, and says the system-wide Flatpaks are
// listed for review only.
TEST(UninstallTextsTest, TheScanExplanationNamesEveryPlaceTheScanReads) {
    std::vector<std::string> english;
    std::vector<std::string> chinese;
    // Both languages are collected first, so that a place can be looked up whatever its position
    // in the list.
    for (const auto& place : UninstallTexts::checkedPlaces()) {
        english.push_back(place.text.in(kEnglish));
        chinese.push_back(place.text.in(kChinese));
    }
    // Each of these must be present, while further places in the list do not fail the test. A
    // place added to the scan should be added here as well.
    for (const std::string place : {"~/Applications", "~/.local/bin", "/var/lib/flatpak (view-only)", "~/.var/app",
                                    "~/.config", "~/.cache", "~/.local/share", "~/.config/autostart"}) {
        EXPECT_NE(std::find(english.begin(), english.end(), place), english.end()) << place;
    }
    // Only the note in brackets is translated; the path reads the same in both languages.
    EXPECT_NE(std::find(chinese.begin(), chinese.end(), "/var/lib/flatpak（仅供查看）"), chinese.end());
    EXPECT_NE(UninstallTexts::page().contractNote.in(kEnglish).find("System apps (system-wide Flatpaks included)"),
              std::string::npos);
}

// The route's reasons in the user's language: the failures of Flatpak the route recognises in
// words of ours, any other with Flatpak's own message quoted after the translated lead.
TEST(UninstallTextsTest, RouteReasonsAreShownInTheUsersLanguage) {
    struct Case {
        // The reason as it is stored, before it is put into the user's language.
        std::string reason;
        std::string chinese;
        std::string english;  // empty: the reason as it is
    };
    // Besides the fixed Flatpak reasons the table covers three ways out. The failure prefix is
    // replaced and the rest is quoted as it came; "in use" and "symbolic link" have translations
    // of their own; a reason that is not recognised comes back unchanged, in Chinese too.
    const Case cases[] = {
        {kReasonFlatpakMissing, "这台电脑没有安装 Flatpak", ""},
        {kReasonFlatpakTimedOut, "Flatpak 没有在限定时间内完成", ""},
        {kReasonFlatpakNotInstalled, "Flatpak 里已经没有安装这个应用，它可能已经被卸载了", ""},
        {kReasonFlatpakNotPermitted, "Flatpak 没有权限卸载它：当前账户不能更改这个安装位置", ""},
        {kReasonFlatpakRunning, "这个应用正在运行，请先退出它再试", ""},
        {kReasonAppStayed, "已保留：应用本身没有卸载", ""},
        {std::string(kReasonFlatpakFailedPrefix) + "error: Failed to load summary", "Flatpak 无法卸载它。Flatpak 的原话：“error: Failed to load summary”",
         "Flatpak could not uninstall it. Flatpak said: “error: Failed to load summary”"},
        {"in use", "还在使用", ""},
        {"a reason of its own", "a reason of its own", ""},
        {"symbolic link", cleanup::CleanupSkipClassifier::title(cleanup::CleanupSkipKind::SymbolicLink).in(kChinese), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UninstallTexts::receiptReason(c.reason, kChinese), c.chinese);
        // The Flatpak failure is the one row with English of its own, because there the stored
        // text is reworded to set the quotation apart.
        EXPECT_EQ(UninstallTexts::receiptReason(c.reason, kEnglish), c.english.empty() ? c.reason : c.english);
    }
    // The row above takes its expected value from the classifier, so it would also pass if both
    // sides gave the English back. This check shows that a translation really took place.
    EXPECT_NE(UninstallTexts::receiptReason("symbolic link", kChinese), "symbolic link");
}

// Every fixed reason the route stores reads in Chinese wherever a receipt is shown (a page's
// banner and a task's problem go through scan::SystemMessageText), never as English behind the
// "系统信息：" of a message it does not know, and in the same words the page's own rows use.
TEST(UninstallTextsTest, EveryReasonTheRouteStoresReadsInChineseOnEveryReceipt) {
    // The prefix followed by a message of Flatpak's, to go through the banner's route rather than
    // the row's.
    const std::string flatpakSaid = std::string(kReasonFlatpakFailedPrefix) + "Permission denied";
    // A braced list in a loop needs elements of one type, so the constants are turned into
    // std::string to stand beside flatpakSaid. A new fixed reason belongs in this list.
    for (const std::string& reason :
         {std::string(kReasonFlatpakMissing), std::string(kReasonFlatpakTimedOut), std::string(kReasonFlatpakNotInstalled),
          std::string(kReasonFlatpakNotPermitted), std::string(kReasonFlatpakRunning), std::string(kReasonAppStayed),
          std::string(kReasonFlatpakPart), flatpakSaid}) {
        const std::string shown = scan::SystemMessageText::in(reason, kChinese);
        EXPECT_EQ(shown.find("系统信息"), std::string::npos) << reason << " reads " << shown;
        // English returns the stored text untouched, even for the Flatpak failure, which
        // receiptReason would reword.
        EXPECT_EQ(scan::SystemMessageText::in(reason, kEnglish), reason);
        // The failure with a message is left out of the comparison because the two routes differ
        // on purpose: the page's row quotes Flatpak, while SystemMessageText translates the
        // message itself.
        if (reason != flatpakSaid) {
            EXPECT_EQ(shown, UninstallTexts::receiptReason(reason, kChinese)) << reason;
        }
    }
    // "Permission denied" becomes 没有权限 behind the translated lead, with no English left over.
    EXPECT_EQ(scan::SystemMessageText::in(flatpakSaid, kChinese), "Flatpak 无法卸载它：没有权限");
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(UninstallTextsTest, EnglishCountsOfOneTakeTheSingular) {
    const auto now = std::chrono::system_clock::now();
    // Five minutes before now, as seconds since the epoch in a double, the form lastUninstallLine
    // takes. The same now is passed along with it, so a slow run cannot change the distance.
    const double minuteAgo = std::chrono::duration<double>((now - std::chrono::minutes(5)).time_since_epoch()).count();
    // The number goes into both name and path, giving A0 at /a0 and A1 at /a1, so no two entries
    // share a path.
    const auto app = [](int i) { return uninstallEntry({.name = "A" + std::to_string(i), .path = "/a" + std::to_string(i)}); };
    const auto system = [](int i) {
        return uninstallEntry({.name = "S" + std::to_string(i), .path = "/s" + std::to_string(i), .isSystemApp = true});
    };
    const auto group = [](int i) {
        const std::string path = "/g" + std::to_string(i);
        return uninstallEntry({.name = "g" + std::to_string(i), .path = path, .leftovers = {path}, .isOrphanLeftover = true});
    };
    // The expected words for one count: last, systemApps and groups are endings of a line, while
    // items, apps and leftoverGroups are beginnings. The parts in between hold dates or sizes and
    // are not compared.
    struct Case {
        int n;
        std::string last, items, systemApps, groups, apps, leftoverGroups;
    };
    // 1 and 2 lie on either side of the only border there is in English. The Chinese text is built
    // from the number alone, as no word in it changes.
    for (const Case& c : {
             Case{1, " · 1 app", "1 app item · ", " · 1 system app not selectable", " · 1 leftover group",
                  "The selected 1 app and related leftovers will move", "The selected 1 leftover group will move"},
             Case{2, " · 2 apps", "2 app items · ", " · 2 system apps not selectable", " · 2 leftover groups",
                  "The selected 2 apps and related leftovers will move", "The selected 2 leftover groups will move"},
         }) {
        const std::string k = std::to_string(c.n);
        std::vector<UninstallPreviewEntry> apps, systems, groups;
        for (int i = 0; i < c.n; ++i) {
            apps.push_back(app(i));
            systems.push_back(system(i));
            groups.push_back(group(i));
        }
        // The optional is followed without a check, which holds because the time is not 0; a time
        // of 0 gives no line at all.
        EXPECT_TRUE(UninstallTexts::lastUninstallLine(minuteAgo, c.n, now, kEnglish)->ends_with(c.last)) << c.n;
        EXPECT_TRUE(UninstallTexts::lastUninstallLine(minuteAgo, c.n, now, kChinese)->ends_with(" · 处理 " + k + " 个应用")) << c.n;
        const UninstallPreviewReport appReport{apps};
        // Pointers into the report's own entries, taken directly so that neither search nor sort
        // plays a part. The report must outlive them and its entries must not be moved meanwhile.
        std::vector<const UninstallPreviewEntry*> shown;
        for (const auto& entry : appReport.entries) shown.push_back(&entry);
        EXPECT_TRUE(UninstallTexts::summaryLine(appReport, shown, "", kEnglish).starts_with(c.items)) << c.n;
        EXPECT_TRUE(UninstallTexts::summaryLine(appReport, shown, "", kChinese).starts_with(k + " 个应用项目 · ")) << c.n;
        // The note about system apps closes the line, so a report of nothing else makes the count
        // in it equal to n.
        const UninstallPreviewReport systemReport{systems};
        std::vector<const UninstallPreviewEntry*> shownSystems;
        for (const auto& entry : systemReport.entries) shownSystems.push_back(&entry);
        EXPECT_TRUE(UninstallTexts::summaryLine(systemReport, shownSystems, "", kEnglish).ends_with(c.systemApps)) << c.n;
        EXPECT_TRUE(UninstallTexts::summaryLine(systemReport, shownSystems, "", kChinese).ends_with(" · " + k + " 个系统应用不可选"));
        const UninstallPreviewReport groupReport{groups};
        std::vector<const UninstallPreviewEntry*> shownGroups;
        for (const auto& entry : groupReport.entries) shownGroups.push_back(&entry);
        EXPECT_TRUE(UninstallTexts::summaryLine(groupReport, shownGroups, "", kEnglish).ends_with(c.groups)) << c.n;
        EXPECT_TRUE(UninstallTexts::summaryLine(groupReport, shownGroups, "", kChinese).ends_with(" · " + k + " 组无主残留"));
        // The confirmation takes the entries themselves and the capacity of the same entries; the
        // two have to describe one selection.
        EXPECT_TRUE(UninstallTexts::confirmationMessage(apps, appReport.capacity(), false, kEnglish).starts_with(c.apps));
        EXPECT_TRUE(UninstallTexts::confirmationMessage(apps, appReport.capacity(), false, kChinese)
                        .starts_with("会把选中的 " + k + " 个应用及相关残留"));
        EXPECT_TRUE(UninstallTexts::confirmationMessage(groups, groupReport.capacity(), false, kEnglish)
                        .starts_with(c.leftoverGroups));
        EXPECT_TRUE(UninstallTexts::confirmationMessage(groups, groupReport.capacity(), false, kChinese)
                        .starts_with("会把选中的 " + k + " 组无主残留"));
    }
    // A search counts the shown apps out of all of them.
    const UninstallPreviewReport one{{app(0)}};
    const std::vector<const UninstallPreviewEntry*> none;
    // The noun follows the total, not the number shown: 0 of 1 still says "app". An empty list
    // with a query also keeps this form rather than the sentence for an empty report.
    EXPECT_TRUE(UninstallTexts::summaryLine(one, none, "x", kEnglish).starts_with("Showing 0 of 1 app · "));
    EXPECT_TRUE(UninstallTexts::summaryLine(one, none, "x", kChinese).starts_with("显示 0 / 1 个应用 · "));
}

TEST(UninstallTextsTest, PartialEvidenceReadsAsALowerBound) {
    // A partial size is a lower bound. With 0 bytes read so far, the row must say "At least"
    // instead of presenting zero as the answer.
    const auto partial = uninstallEntry({.name = "P", .path = "/p", .bytes = 0, .partial = true});
    const auto whole = uninstallEntry({.name = "W", .path = "/w", .bytes = 5000});
    const UninstallPreviewReport report{{partial, whole}};
    const std::string zero = scan::SizeText::bytes(0);
    // The summary line with partial disk usage.
    const UninstallSearchIndex index(report, kSearchHome);
    const auto visible = visibleUninstallEntries(report, index, "", {}, UninstallNameOrder(kEnglish));
    const std::string size = scan::SizeText::bytes(5000);
    // 0 and 5000 add up to 5000, but one partial entry is enough to make the whole sum a lower
    // bound and to withdraw the reclaimable estimate.
    EXPECT_EQ(UninstallTexts::summaryLine(report, visible, "", kEnglish),
              "2 app items · At least " + size + " disk usage observed · Estimated reclaimable unavailable");
    EXPECT_EQ(UninstallTexts::summaryLine(report, visible, "", kChinese),
              "2 个应用项目 · 已统计磁盘占用至少 " + size + " · 预计可释放不可用");
    // The row and the selection bar.
    EXPECT_EQ(UninstallTexts::sizeColumn(partial, kEnglish), "At least " + zero);
    EXPECT_EQ(UninstallTexts::sizeColumn(partial, kChinese), "至少 " + zero);
    EXPECT_EQ(UninstallTexts::sizeTooltip(partial, kEnglish),
              "At least " + zero + " disk usage observed · Estimated reclaimable unavailable");
    // A fully measured size needs no explanation, so its tooltip is empty.
    EXPECT_EQ(UninstallTexts::sizeTooltip(whole, kEnglish), "");
    // Only P is selected, so the figure is 0 and not the 5000 of the whole report.
    EXPECT_EQ(UninstallTexts::selectionDetail(report, {"/p"}, kEnglish),
              "At least " + zero + " disk usage observed · Estimated reclaimable unavailable");
    // With nothing selected the bar shows a hint in place of figures.
    EXPECT_EQ(UninstallTexts::selectionDetail(report, {}, kEnglish), "Select All skips system apps");
    EXPECT_EQ(UninstallTexts::selectionDetail(report, {}, kChinese), "全选会跳过系统应用");
}

// A list scanned in English and then shown in Chinese reads Chinese ("User Apps · 4 l…" stayed
// English until the next scan); an entry made with only its scanned line keeps that line.
TEST(UninstallTextsTest, TheSourceLineFollowsThePageLanguageNotTheScans) {
    auto app = uninstallEntry({.name = "Krita", .path = "/k"});
    app.source = "User Apps · 4 leftovers";
    // Chinese comes first and English second. Swapping them would compile just as well and show
    // each user the other language.
    app.sourceText = {"用户应用 · 4 项残留", "User Apps · 4 leftovers"};
    EXPECT_EQ(UninstallTexts::sourceLine(app, kChinese), "用户应用 · 4 项残留");
    EXPECT_EQ(UninstallTexts::sourceLine(app, kEnglish), "User Apps · 4 leftovers");
    // With no text in either language, the line stored by the scan is used, even on a Chinese
    // page.
    app.sourceText = {};
    EXPECT_EQ(UninstallTexts::sourceLine(app, kChinese), "User Apps · 4 leftovers");
}

TEST(UninstallTextsTest, RowsNameTheirKindDateAndComponents) {
    const auto system = uninstallEntry({.name = "Viewer", .path = "/v", .isSystemApp = true});
    const auto orphan = uninstallEntry({.name = "gone", .path = "/g", .leftovers = {"/g"}, .isOrphanLeftover = true});
    const auto app = uninstallEntry({.name = "Krita", .path = "/k"});
    const auto now = std::chrono::system_clock::now();
    EXPECT_EQ(UninstallTexts::badge(system, kEnglish).text, "System");
    EXPECT_EQ(UninstallTexts::badge(orphan, kChinese).text, "残留");
    // An ordinary app carries no badge, so only the exceptions stand out in the list.
    EXPECT_EQ(UninstallTexts::badge(app, kEnglish).text, "");
    EXPECT_EQ(UninstallTexts::lastOpened(app, now, kEnglish), "Never");
    EXPECT_EQ(UninstallTexts::lastOpened(app, now, kChinese), "从未");
    // The label reads name, kind, then last opening, each closed by a full stop and a space. What
    // follows is not fixed here.
    EXPECT_TRUE(UninstallTexts::accessibilityLabel(system, now, kEnglish).starts_with("Viewer. System app. Last opened: Never. "));
    EXPECT_TRUE(UninstallTexts::accessibilityLabel(orphan, now, kChinese).starts_with("gone. 无主残留. 上次打开：从未. "));
    EXPECT_TRUE(UninstallTexts::lifecycleNote(system, kEnglish).starts_with("System apps are view-only here"));
    EXPECT_TRUE(UninstallTexts::lifecycleNote(orphan, kEnglish).starts_with("The app is no longer on this computer."));
    EXPECT_EQ(UninstallTexts::lifecycleNote(app, kEnglish), "");

    using apppreviews::AppLifecycleKind;
    // Only kind and path vary between the parts; the other arguments stay constant, so any
    // difference in title or symbol comes from those two.
    const auto component = [](AppLifecycleKind kind, std::string_view path) {
        return apppreviews::AppLifecycleComponent::make(kind, path, 0, true, false,
                                                        apppreviews::AppLifecycleManagement::TrashWithApp);
    };
    // One symbol for each kind, in the order of kAllAppLifecycleKinds. The lookup by index has no
    // bounds check, so a new or moved kind must be matched here.
    const std::vector<std::string> symbols{"app",  "shippingbox", "shippingbox", "internaldrive", "folder",
                                           "gearshape", "text.alignleft", "arrow.counterclockwise", "globe", "globe",
                                           "person.crop.circle", "bolt.horizontal.circle", "doc"};
    for (std::size_t i = 0; i < apppreviews::kAllAppLifecycleKinds.size(); ++i) {
        // The path /home/t/x has none of the endings or folders that pick a special symbol in the
        // next table, so this shows the symbol of the kind itself.
        EXPECT_EQ(UninstallTexts::componentSymbol(component(apppreviews::kAllAppLifecycleKinds[i], "/home/t/x")), symbols[i])
            << i;
    }
    // Each part named as a Linux desktop names it, in both languages.
    const struct {
        AppLifecycleKind kind;
        std::string_view path;
        std::string_view en;
        std::string_view zh;
        std::string_view symbol;
    } parts[] = {
        {AppLifecycleKind::Application, "/home/t/Applications/Krita-5.2.2-x86_64.AppImage", "AppImage", "AppImage 应用", "app"},
        {AppLifecycleKind::Application, "/home/t/.local/share/flatpak/app/org.gnome.Maps", "Flatpak App", "Flatpak 应用", "app"},
        {AppLifecycleKind::Application, "/home/t/bin/tool", "Application", "应用本体", "app"},
        {AppLifecycleKind::ApplicationSupport, "/home/t/.local/share/applications/appimagekit_krita.desktop",
         "Desktop Entry", "桌面入口", "doc.text"},
        {AppLifecycleKind::ApplicationSupport, "/home/t/.local/share/icons/hicolor/256x256/apps/krita.png", "Icon", "图标",
         "photo"},
        {AppLifecycleKind::ApplicationSupport, "/home/t/.config/krita", "Settings and Data", "设置和数据", "folder"},
        {AppLifecycleKind::Container, "/home/t/.var/app/org.gnome.Maps", "Flatpak Data", "Flatpak 数据", "shippingbox"},
        {AppLifecycleKind::Cache, "/home/t/.cache/krita", "Caches", "缓存", "internaldrive"},
        {AppLifecycleKind::LaunchAgent, "/home/t/.config/autostart/krita.desktop", "Autostart Entry", "自启动项",
         "bolt.horizontal.circle"},
    };
    for (const auto& part : parts) {
        const auto parsed = component(part.kind, part.path);
        EXPECT_EQ(UninstallTexts::componentTitle(parsed, kEnglish), part.en) << part.path;
        EXPECT_EQ(UninstallTexts::componentTitle(parsed, kChinese), part.zh) << part.path;
        EXPECT_EQ(UninstallTexts::componentSymbol(parsed), part.symbol) << part.path;
    }

    const double minuteAgo =
        std::chrono::duration<double>((now - std::chrono::minutes(5)).time_since_epoch()).count();
    // A time of 0 means no uninstall is known, so there is no line even though the count says 3.
    EXPECT_EQ(UninstallTexts::lastUninstallLine(0, 3, now, kEnglish), std::nullopt);
    const auto line = UninstallTexts::lastUninstallLine(minuteAgo, 2, now, kChinese);
    // ASSERT rather than EXPECT, because the next check follows the optional and must not be
    // reached when it is empty.
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->starts_with("上次卸载 ") && line->ends_with(" · 处理 2 个应用")) << *line;
}

// What the last uninstall removed is counted as it was: applications, orphan leftover groups
// (never called apps), or both; and a part that stays says why in both languages.
TEST(UninstallTextsTest, LastUninstallCountsLeftoverGroupsApartAndKeptPartsSayWhy) {
    const auto now = std::chrono::system_clock::now();
    const double minuteAgo = std::chrono::duration<double>((now - std::chrono::minutes(1)).time_since_epoch()).count();
    struct Case {
        std::int64_t apps, groups;
        std::string en, zh;
    };
    // A side that counts 0 is left out: 0 apps and 1 group names only the group, 1 app and 0
    // groups only the app. Just the case of 2 and 1 joins both with "and".
    for (const Case& c : {Case{0, 1, " · 1 leftover group", " · 处理 1 组无主残留"},
                          Case{0, 2, " · 2 leftover groups", " · 处理 2 组无主残留"},
                          Case{2, 1, " · 2 apps and 1 leftover group", " · 处理 2 个应用和 1 组无主残留"},
                          Case{1, 0, " · 1 app", " · 处理 1 个应用"}}) {
        // The number of groups is the last argument and may be omitted, as the other tests do; the
        // line then speaks of apps alone.
        const auto en = UninstallTexts::lastUninstallLine(minuteAgo, c.apps, now, kEnglish, c.groups);
        const auto zh = UninstallTexts::lastUninstallLine(minuteAgo, c.apps, now, kChinese, c.groups);
        // Both optionals are followed below, so the test stops here if either is empty.
        ASSERT_TRUE(en && zh);
        EXPECT_TRUE(en->starts_with("Last uninstall ") && en->ends_with(c.en)) << *en;
        EXPECT_TRUE(zh->starts_with("上次卸载 ") && zh->ends_with(c.zh)) << *zh;
    }
    for (const auto reason : {platform::KeptPartReason::OutsideHome, platform::KeptPartReason::ReachedThroughLink}) {
        const auto& text = UninstallTexts::keptPartReason(reason);
        EXPECT_TRUE(text.en.starts_with("Stays in place: ")) << text.en;
        EXPECT_TRUE(text.zh.starts_with("保留原处：")) << text.zh;
    }
    // The shared beginning would be there even if both reasons had the same text, so they are
    // compared with each other as well.
    EXPECT_NE(UninstallTexts::keptPartReason(platform::KeptPartReason::OutsideHome).en,
              UninstallTexts::keptPartReason(platform::KeptPartReason::ReachedThroughLink).en);
}

}  // namespace
}  // namespace sorvi::uninstall
