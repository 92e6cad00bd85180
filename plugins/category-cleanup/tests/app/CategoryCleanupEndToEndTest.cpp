// Category Cleanup through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one (XDG user folders, one of them under a translated name): the page is
// opened by its shortcut, the home scanned, two documents moved to the Trash, editor caches
// deleted permanently, and a document replaced between the scan and the confirmation left alone.
// The Trash is read back with trash-cli.
// Everything the application reads or writes lies in the temporary folder.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

// Positions in the summariesJson array. The tabs clicked below, categoryTab2 and categoryTab0,
// carry the same numbers but are written out, so a change in the order of categories has to be
// made in both places.
constexpr int kDocuments = 2;
constexpr int kDeveloper = 0;
constexpr int kMusic = 3;

// Keeps one temporary home per test and the helpers that drive the page in it. SetUp writes the
// files, the helpers talk to the running application through the session, and the test compares
// the folder's state from before and after.
class CategoryCleanupEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Writes the leading bytes that give a file its type, then pads with 'x' up to the wanted
        // size. For report.pdf that is 9 bytes of header and 8991 of padding, 9000 in all. The max
        // keeps a header longer than the size from being cut.
        const auto file = [this](const std::string& relative, std::string_view head, std::size_t size) {
            std::string content(head);
            content.resize(std::max(size, content.size()), 'x');
            m_root.writeFile("home/" + relative, content);
        };
        // Downloads under its French name, as the user-dirs file says.
        m_root.writeFile("home/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
        file("Documents/report.pdf", "%PDF-1.7\n", 9000);
        file("Documents/notes.txt", "plain notes\n", 3000);
        file("Documents/letter.txt", "dear reader\n", 2500);
        file("Téléchargements/invoice.pdf", "%PDF-1.4\n", 7000);
        // The literal is split after \x7f because a hex escape takes every hex digit that follows,
        // and the E of ELF is one. The file lies in the same folder as invoice.pdf, and the test
        // expects it in no category.
        file("Téléchargements/tool.AppImage", "\x7f" "ELF\x02\x01\x01", 6000);
        file("Music/song.mp3", "ID3\x03", 12000);
        // The length is given because the header starts with a zero byte: built from the bare
        // pointer, the view would end there and be empty. Twelve is 4 escaped bytes plus the 8 of
        // ftypmp42, which stands apart so that its f isn't read into \x18.
        file("Videos/clip.mp4", std::string_view("\0\0\0\x18" "ftypmp42", 12), 15000);
        file("Pictures/photo.jpg", "\xFF\xD8\xFF\xE0", 8000);
        // Editor caches the developer category lists.
        file(".config/Code/Cache/Cache_Data/data_1", "cache", 20000);
        file(".config/Code/CachedData/abc123/bundle.js", "cache", 16000);
        // More documents than a list shows.
        for (int i = 0; i < 520; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Documents/bulk/n%03d.txt", i);
            // Sizes run from 100 to 619 bytes, all below the 2500 of letter.txt. A list cut to the
            // largest documents therefore drops some of these and keeps the named ones the test
            // looks for.
            file(name, "note\n", 100 + static_cast<std::size_t>(i));
        }
        // A folder nobody may read, a link to a folder outside the home, a protected folder.
        file("Documents/locked/hidden.txt", "secret\n", 500);
        // Closed only after hidden.txt has been written, since nothing can be created in a folder
        // without permissions.
        fs::permissions(m_root / "home/Documents/locked", fs::perms::none, fs::perm_options::replace);
        m_root.writeFile("outside/precious/data.txt", std::string(2500, 'o'));
        // The target lies beside the home, not in it, so a scan or a removal that followed the
        // link would show up either in the listed paths or in the final comparison of
        // outside/precious.
        m_root.makeSymlink(m_root / "outside/precious", "home/Documents/linked");
        file("Documents/keep/plan.txt", "keep me\n", 400);
        m_root.writeFile("home/.config/sorvi/whitelist", home() + "/Documents/keep\n");
        // With the preference set to permanent, the Trash confirmation expected for documents
        // can't come from the preference.
        m_root.writeSettings({"categoryCleanup"}, "\"cleanupDestination\": {\"string\": \"permanent\"}");
    }

    // Gives the owner access to the locked folder again so that its contents can be deleted, also
    // when an assertion ended the test early. The overload with an error code doesn't throw if
    // SetUp stopped before the folder existed.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_root / "home/Documents/locked", fs::perms::owner_all, fs::perm_options::replace, ignored);
    }

    [[nodiscard]] std::string home() const { return m_root.home(); }
    [[nodiscard]] QProcessEnvironment environment() const { return m_root.environment(); }
    [[nodiscard]] std::set<std::string> trashList() const { return m_root.trashList(); }

    // Text that isn't a JSON array gives an empty array here, which the check of the size in the
    // test then catches.
    static QJsonArray summaries(SorviSession& sorvi) {
        return QJsonDocument::fromJson(
                   sorvi.print(QStringLiteral("categoryCleanupPage"), QStringLiteral("summariesJson")).toUtf8())
            .array();
    }

    // Selects `paths` in the open category, confirms and waits for the receipt that follows.
    static QJsonObject removeSelected(SorviSession& sorvi, const QStringList& paths, QString& confirmationTitle,
                                      const std::function<void()>& beforeConfirming = {}) {
        // The receipt is read before anything is clicked, because the property may still hold the
        // one from an earlier removal. The wait further down ends only when the text differs from
        // this one.
        const QString before = sorvi.print(QStringLiteral("categoryCleanupPage"), QStringLiteral("receiptJson"));
        // Compact output keeps the whole array on one line of the command.
        const QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact));
        // A step that fails ends the helper with an empty object. Its succeededCount then reads as
        // 0 and the caller's expectations fail, with the transcript to tell which step it was.
        if (sorvi.run(QStringLiteral("set categoryCleanupPage selectedPaths ") + json).startsWith(QStringLiteral("error"))) return {};
        if (!sorvi.click(QStringLiteral("commitButton"))) return {};
        if (!sorvi.waitFor(QStringLiteral("confirmationTitle"), QStringLiteral("visible"), QStringLiteral("true"), 10000)) return {};
        confirmationTitle = sorvi.print(QStringLiteral("confirmationTitle"), QStringLiteral("text"));
        // Runs while the confirmation is open and not yet accepted, so a change made here falls
        // after the scan and before the removal.
        if (beforeConfirming) beforeConfirming();
        if (!sorvi.click(QStringLiteral("confirmRemoval"))) return {};
        if (!sorvi.waitForChange(QStringLiteral("categoryCleanupPage"), QStringLiteral("receiptJson"), before, 60000)) return {};
        // The changed receipt alone isn't enough: the page must also report a finished scan before
        // the next step selects paths in it.
        if (!sorvi.waitFor(QStringLiteral("categoryCleanupPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 60000)) return {};
        return QJsonDocument::fromJson(sorvi.print(QStringLiteral("categoryCleanupPage"), QStringLiteral("receiptJson")).toUtf8())
            .object();
    }

    FixtureHome m_root{"sorvi-category-e2e"};
};

// One session runs through all the steps in order, and the later ones rely on the earlier: the
// Trash must still hold just the two documents after the permanent deletion and after the skipped
// letter.
TEST_F(CategoryCleanupEndToEndTest, ScansRemovesByDestinationAndLeavesEverythingElse) {
    // Taken before the application starts, so that whatever it writes from its launch on counts as
    // a change.
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+3")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:categoryCleanup"), 10000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("headline"), QStringLiteral("text")), QStringLiteral("Not scanned yet"));

    // Scan: eight summaries.
    ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("categoryCleanupPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 120000))
        << sorvi.transcript();
    const QJsonArray shown = summaries(sorvi);
    // The lookups by position below depend on this count, hence an assertion that ends the test.
    ASSERT_EQ(shown.size(), 8) << sorvi.transcript();
    for (const QJsonValue& summary : shown) {
        const QString area = summary[QStringLiteral("area")].toString();
        // The unreadable folder and the link must not put a category into any other state.
        EXPECT_TRUE(area == QStringLiteral("list") || area == QStringLiteral("empty")) << area.toStdString();
    }
    const std::set<std::string> documents = stringSet(jsonStrings(shown[kDocuments][QStringLiteral("paths")]));
    const std::string pdf = home() + "/Documents/report.pdf";
    const std::string invoice = home() + "/Téléchargements/invoice.pdf";
    const std::string letter = home() + "/Documents/letter.txt";
    for (const auto& expected : {pdf, invoice, letter}) EXPECT_TRUE(documents.contains(expected)) << expected;
    EXPECT_FALSE(documents.contains(home() + "/Téléchargements/tool.AppImage"));
    // The fixture has four named documents and 520 numbered notes, 524 even without the locked and
    // the protected file, so exactly 500 shows that the list was cut.
    EXPECT_EQ(documents.size(), 500u);
    EXPECT_TRUE(shown[kDocuments][QStringLiteral("line")].toString().contains(QStringLiteral(" · Showing the largest 500")))
        << shown[kDocuments][QStringLiteral("line")].toString().toStdString();
    EXPECT_TRUE(stringSet(jsonStrings(shown[kMusic][QStringLiteral("paths")])).contains(home() + "/Music/song.mp3"));
    // The paths to delete are taken from what the page lists, so the test doesn't fix whether a
    // cache is offered as a folder or as something inside it.
    std::vector<std::string> editorCaches;
    for (const QString& path : jsonStrings(shown[kDeveloper][QStringLiteral("paths")])) {
        if (path.startsWith(QString::fromStdString(home() + "/.config/Code/"))) editorCaches.push_back(path.toStdString());
    }
    // With no caches the deletion checks below would pass without testing anything: zero would
    // equal zero and the loop would not run.
    ASSERT_FALSE(editorCaches.empty()) << sorvi.transcript();
    for (const QJsonValue& summary : shown) {
        for (const QString& path : jsonStrings(summary[QStringLiteral("paths")])) {
            EXPECT_FALSE(path.contains(QStringLiteral("/Documents/linked")) || path.endsWith(QStringLiteral(".AppImage")))
                << path.toStdString();
        }
    }

    // Two documents to the Trash, although Settings says delete permanently.
    ASSERT_TRUE(sorvi.click(QStringLiteral("categoryTab2"))) << sorvi.transcript();
    // Filled by removeSelected once the confirmation is visible. If the helper gives up earlier,
    // the previous value stays.
    QString title;
    const QJsonObject moved = removeSelected(sorvi, {QString::fromStdString(pdf), QString::fromStdString(invoice)}, title);
    EXPECT_EQ(title, QStringLiteral("Move to Trash?"));
    EXPECT_EQ(moved[QStringLiteral("succeededCount")].toInteger(), 2) << sorvi.transcript();
    EXPECT_EQ(trashList(), (std::set<std::string>{pdf, invoice}));

    // The editor caches deleted permanently: gone, and not in the Trash.
    ASSERT_TRUE(sorvi.click(QStringLiteral("categoryTab0"))) << sorvi.transcript();
    QStringList caches;
    for (const auto& path : editorCaches) caches << QString::fromStdString(path);
    const QJsonObject deleted = removeSelected(sorvi, caches, title);
    EXPECT_EQ(title, QStringLiteral("Delete Permanently?"));
    EXPECT_EQ(deleted[QStringLiteral("succeededCount")].toInteger(), static_cast<qint64>(editorCaches.size())) << sorvi.transcript();
    // symlink_status looks at the path itself, so even a dangling link left behind would count as
    // still there.
    for (const auto& path : editorCaches) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    EXPECT_EQ(trashList(), (std::set<std::string>{pdf, invoice}));

    // A document rewritten in place after the scan (the same inode): skipped, and the new text stays.
    ASSERT_TRUE(sorvi.click(QStringLiteral("categoryTab2"))) << sorvi.transcript();
    // Reads the entry itself without following a link, and gives 0 when it can't be read.
    const auto inodeOf = [](const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : ino_t{0};
    };
    const ino_t inodeBefore = inodeOf(letter);
    // The letter shrinks from 2500 to 15 bytes while the confirmation is open.
    const QJsonObject replaced = removeSelected(sorvi, {QString::fromStdString(letter)}, title, [&] {
        m_root.writeFile("home/Documents/letter.txt", "a newer letter\n");
    });
    // The same inode shows that the file was rewritten and not swapped for another, so comparing
    // inodes alone could not have noticed the change.
    EXPECT_EQ(inodeOf(letter), inodeBefore);
    const auto results = receiptItemResults(replaced);
    ASSERT_TRUE(results.contains(letter)) << sorvi.transcript();
    EXPECT_EQ(results.at(letter), (std::pair<std::string, std::string>{"skipped", "changed since scan"}));
    EXPECT_EQ(sorvi::testing::readFileText(letter), "a newer letter\n");
    EXPECT_EQ(trashList(), (std::set<std::string>{pdf, invoice}));
    // The application has to be gone before the second snapshot, or it could still be writing
    // while the tree is read.
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    // Everything else, the link's target included, is as it was.
    std::error_code ignored;
    fs::permissions(m_root / "home/Documents/locked", fs::perms::owner_all, fs::perm_options::replace, ignored);
    const TreeState after = describeTree(m_root.path());
    // The changes the test itself asked for: the two trashed documents, the rewritten letter and
    // the deleted caches. A listed cache may be a folder, so everything below it counts as well.
    // These paths are absolute, unlike those the next lambda compares.
    const auto removed = [&](const std::string& path) {
        if (path == pdf || path == invoice || path == letter) return true;
        return std::any_of(editorCaches.begin(), editorCaches.end(), [&](const std::string& cache) {
            return isAtOrBelow(path, cache);
        });
    };
    // The application's own caches lie anywhere below ~/.cache here.
    const auto cache = [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); };
    // Comparing with an empty list, not just testing for emptiness, prints the offending paths
    // when it fails.
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed, cache), std::vector<std::string>{});
    EXPECT_EQ(subtree(after, "outside/precious"), subtree(before, "outside/precious"));
}

}  // namespace
