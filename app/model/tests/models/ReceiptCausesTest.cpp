// What a receipt says of a removal the road could not make, built by the road itself over a
// temporary home and read as the page's banner reads it, in both languages: the entry that
// failed or stayed named by its path from "~", the cause through the one cause rule (no system
// call's name, the reason in the page's language), and what happened said as it happened.
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "app/model/tests/models/PageHost.h"
#include "core/worker-client/tests/UsingWorker.h"
#include "platform/Paths.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "ui-kit/qml/ReceiptBannerModel.h"

namespace sorvi::appmodel::receiptcauses {
namespace {

using pagetest::PageHost;
using pagetest::settled;

struct Banner {
    std::string counts, skipped, failed, kept, gone, wentWith, failureExample;
};

Banner bannerOf(const QVariantMap& receipt, bool english, const std::string& home) {
    kit::ReceiptBannerModel banner;
    banner.setHomePath(QString::fromStdString(home));
    banner.setEnglish(english);
    banner.setReceipt(receipt);
    return {banner.countsText().toStdString(), banner.skippedText().toStdString(), banner.failedText().toStdString(),
            banner.keptText().toStdString(),   banner.goneText().toStdString(),    banner.wentWithText().toStdString(),
            banner.failureExample().toStdString()};
}

// A folder given `mode` for as long as this lives, then 0755 again (so its home can be removed).
class FolderMode {
public:
    FolderMode(std::string folder, std::filesystem::perms mode) : m_folder(std::move(folder)) {
        std::filesystem::permissions(m_folder, mode);
    }
    ~FolderMode() { std::filesystem::permissions(m_folder, std::filesystem::perms(0755)); }
    FolderMode(const FolderMode&) = delete;
    FolderMode& operator=(const FolderMode&) = delete;

private:
    std::string m_folder;
};

// Previews Smart Clean on the host's home, calls `afterPreview`, cleans the rows at `rows`
// (relative to the home) with `destination`, and gives the receipt the banner reads.
QVariantMap smartClean(PageHost& host, const std::vector<std::string>& rows, scan::CleanupDestination destination,
                       const std::function<void()>& afterPreview) {
    smartclean::SmartCleanModel model(host.context);
    EXPECT_TRUE(settled(model.runPreview()));
    std::vector<std::string> chosen;
    if (model.report()) {
        for (const auto& entry : model.report()->entries()) {
            for (const std::string& row : rows) {
                if (entry.path() == host.home / row) chosen.push_back(entry.path());
            }
        }
    }
    EXPECT_EQ(chosen.size(), rows.size()) << "the preview did not offer every row";
    afterPreview();
    EXPECT_TRUE(settled(model.runClean(chosen, destination)));
    return model.receiptMap();
}

// A line a person reads names no system call.
void expectNoSystemCallIn(const std::string& line) {
    for (const char* call : {"unlinkat", "openat", "renameat", "fstatat", "opendir", "rmdir", "mkdirat"}) {
        EXPECT_EQ(line.find(call), std::string::npos) << line;
    }
}

// Smart Clean deleting for good a folder of a row whose folder was made unwritable after the
// preview: the file inside it stays, and the receipt names that file from "~" with the reason in
// the page's language (it said "Example: .cache — 1 entry inside could not be removed; first:
// unlinkat data.bin：没有权限"). Going to the Trash, the moved folder's own entry is named the same
// way. Root writes into any folder: this needs an ordinary user.
TEST(ReceiptCausesTest, SmartCleanNamesTheEntryThatFailedFromTheHomeWithItsReasonInBothLanguages) {
    if (sorvi::testing::overridesFolderModes())
        GTEST_SKIP() << sorvi::testing::needsOrdinaryUser("root writes into a folder made unwritable");
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    struct Case {
        scan::CleanupDestination destination;
        // Made unwritable after the preview, and the entry then named.
        std::string unwritable;
        std::string named;
    };
    for (const Case& c : {Case{scan::CleanupDestination::Permanent, ".npm/_cacache", "~/.npm/_cacache/data.bin"},
                          Case{scan::CleanupDestination::Trash, ".npm", "~/.npm/_cacache"}}) {
        SCOPED_TRACE(c.named);
        PageHost host(smartclean::SmartCleanPlugin::metadata(), c.destination);
        host.home.writeFile(".npm/_cacache/data.bin", std::string(4096, 'n'));
        host.home.writeFile(".config/user-dirs.dirs", "");
        std::optional<FolderMode> unwritable;
        const QVariantMap receipt = smartClean(host, {".npm"}, c.destination, [&] {
            unwritable.emplace(host.home / c.unwritable, std::filesystem::perms(0555));
        });
        EXPECT_TRUE(platform::pathExists(host.home / ".npm/_cacache/data.bin"));
        const Banner en = bannerOf(receipt, true, host.home.path());
        const Banner zh = bannerOf(receipt, false, host.home.path());
        EXPECT_EQ(en.failed, "Failed 1");
        EXPECT_EQ(en.failureExample, "Failed: " + c.named + " — Permission denied");
        EXPECT_EQ(zh.failureExample, "失败：" + c.named + " — 没有权限");
        expectNoSystemCallIn(en.failureExample);
        expectNoSystemCallIn(zh.failureExample);
    }
}

// Smart Clean with a row whose folder can no longer be listed (made unreadable after the
// preview, still there): it could not be read, a failure with the cause in the page's language,
// never "Already gone". Root reads any folder: this needs an ordinary user.
TEST(ReceiptCausesTest, SmartCleanTellsAFolderItCannotListAsNotReadNotAsGone) {
    if (sorvi::testing::overridesFolderModes())
        GTEST_SKIP() << sorvi::testing::needsOrdinaryUser("root lists a folder made unreadable");
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    PageHost host(smartclean::SmartCleanPlugin::metadata(), scan::CleanupDestination::Trash);
    host.home.writeFile(".npm/_cacache/data.bin", std::string(4096, 'n'));
    host.home.writeFile(".config/user-dirs.dirs", "");
    std::optional<FolderMode> unreadable;
    const QVariantMap receipt = smartClean(host, {".npm"}, scan::CleanupDestination::Trash, [&] {
        unreadable.emplace(host.home / ".npm", std::filesystem::perms(0311));
    });
    unreadable.reset();
    EXPECT_TRUE(platform::pathExists(host.home / ".npm/_cacache/data.bin"));
    const Banner en = bannerOf(receipt, true, host.home.path());
    const Banner zh = bannerOf(receipt, false, host.home.path());
    EXPECT_EQ(en.gone, "") << "a folder still there told as already gone";
    EXPECT_EQ(en.counts, "Requested 1 · Succeeded 0");
    EXPECT_EQ(en.failed, "Failed 1");
    EXPECT_EQ(zh.failed, "失败 1");
    EXPECT_EQ(en.failureExample, "Failed: ~/.npm — could not be read: Permission denied");
    EXPECT_EQ(zh.failureExample, "失败：~/.npm — 无法读取：没有权限");
}

// Smart Clean with four rows chosen: two entries of ~/.cache, one of ~/.npm and one of
// ~/.cache/mozilla/firefox fail (the Trash refuses every move after the preview: where its folder was
// lies a file, which root cannot move into either), and a link was put in the place of
// ~/.cargo/registry/cache. The counts are of the four rows the person chose (it read "Requested
// 5"), and every entry that failed is named, or counted past the names a line shows, in both
// languages (only the first was named).
TEST(ReceiptCausesTest, SmartCleanCountsTheRowsChosenAndNamesEveryFailure) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    PageHost host(smartclean::SmartCleanPlugin::metadata(), scan::CleanupDestination::Trash);
    host.home.writeFile(".cache/app-one/data", std::string(9000, 'a'));
    host.home.writeFile(".cache/app-two/data", std::string(9000, 'b'));
    host.home.writeFile(".npm/_cacache/data.bin", std::string(4096, 'n'));
    host.home.writeFile(".cache/mozilla/firefox/profile/cache2/entry", std::string(4096, 'f'));
    host.home.writeFile(".cargo/registry/cache/crate.crate", std::string(4096, 'c'));
    host.home.writeFile(".config/user-dirs.dirs", "");
    const QVariantMap receipt =
        smartClean(host, {".cache", ".cache/mozilla/firefox", ".npm", ".cargo/registry/cache"}, scan::CleanupDestination::Trash, [&] {
            host.breakTrash();
            std::filesystem::rename(host.home / ".cargo/registry/cache", host.home / "crates");
            std::filesystem::create_directory_symlink(host.home / "crates", host.home / ".cargo/registry/cache");
        });
    EXPECT_TRUE(platform::pathExists(host.home / ".cache/app-one/data"));
    EXPECT_TRUE(platform::pathExists(host.home / ".cache/app-two/data"));
    EXPECT_TRUE(platform::pathExists(host.home / ".npm/_cacache/data.bin"));
    const Banner en = bannerOf(receipt, true, host.home.path());
    const Banner zh = bannerOf(receipt, false, host.home.path());
    EXPECT_EQ(en.counts, "Requested 4 · Succeeded 0");
    EXPECT_EQ(en.skipped, "Skipped 1");
    EXPECT_EQ(en.failed, "Failed 3");
    EXPECT_EQ(zh.counts, "请求 4 项 · 成功 0");
    EXPECT_EQ(zh.failed, "失败 3");
    // Four entries failed for one reason: three named, the fourth counted.
    const std::vector<std::string> entries{"~/.cache/app-one", "~/.cache/app-two", "~/.npm/_cacache", "~/.cache/mozilla/firefox/profile"};
    for (const Banner* banner : {&en, &zh}) {
        const auto named = std::count_if(entries.begin(), entries.end(), [&](const std::string& entry) {
            return banner->failureExample.find(entry) != std::string::npos;
        });
        EXPECT_EQ(named, 3) << banner->failureExample;
    }
    EXPECT_NE(en.failureExample.find(" and 1 more — "), std::string::npos) << en.failureExample;
    EXPECT_NE(zh.failureExample.find(" 等 4 项 — "), std::string::npos) << zh.failureExample;
    EXPECT_TRUE(en.failureExample.starts_with("Failed: ")) << en.failureExample;
    EXPECT_TRUE(zh.failureExample.starts_with("失败：")) << zh.failureExample;
    EXPECT_EQ(en.kept, "Kept: ~/.cargo/registry/cache — Symbolic link");
}

// Smart Clean with ~/.cache and ~/.cache/mozilla/firefox chosen, ~/.cache/mozilla replaced after
// the preview by a link to a folder inside ~/.cache: firefox's files went with ~/.cache, moved to
// the Trash or deleted for good. The row behind the link was not taken on its own, and the
// receipt says so and says where its files went (it said "Kept: firefox — Symbolic link"); it is
// counted with the rows that went.
TEST(ReceiptCausesTest, SmartCleanTellsARowBehindALinkWhoseFilesWentWithTheFolderChosenAboveIt) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    for (const scan::CleanupDestination destination : {scan::CleanupDestination::Trash, scan::CleanupDestination::Permanent}) {
        SCOPED_TRACE(destination == scan::CleanupDestination::Trash ? "to the Trash" : "deleted for good");
        PageHost host(smartclean::SmartCleanPlugin::metadata(), destination);
        host.home.writeFile(".cache/thumbnails/large/0123.png", std::string(9000, 't'));
        host.home.writeFile(".cache/mozilla/firefox/profile.default/cache2/entry", std::string(10000, 'f'));
        host.home.writeFile(".config/user-dirs.dirs", "");
        const std::string firefoxFile = ".cache/mozilla-moved/firefox/profile.default/cache2/entry";
        const QVariantMap receipt = smartClean(host, {".cache", ".cache/mozilla/firefox"}, destination, [&] {
            std::filesystem::rename(host.home / ".cache/mozilla", host.home / ".cache/mozilla-moved");
            std::filesystem::create_directory_symlink("mozilla-moved", host.home / ".cache/mozilla");
        });
        EXPECT_FALSE(platform::pathExists(host.home / firefoxFile)) << "firefox's files did not go with ~/.cache";
        EXPECT_EQ(host.trashed().contains(host.home / ".cache/mozilla-moved"),
                  destination == scan::CleanupDestination::Trash);
        const Banner en = bannerOf(receipt, true, host.home.path());
        const Banner zh = bannerOf(receipt, false, host.home.path());
        EXPECT_EQ(en.kept, "") << "a row whose files went told as kept";
        EXPECT_EQ(en.skipped, "");
        EXPECT_EQ(en.failed, "");
        EXPECT_EQ(en.wentWith,
                  "~/.cache/mozilla/firefox was not taken on its own: a folder on its way became a symbolic link; its "
                  "files went with ~/.cache.");
        EXPECT_EQ(zh.wentWith,
                  "~/.cache/mozilla/firefox 没有单独清理：它路径上的一个文件夹变成了符号链接，它的文件已随 ~/.cache 一同移除。");
        EXPECT_EQ(en.counts, "Requested 2 · Succeeded 2");
    }
}

// ~/.cache/mozilla moved out of ~/.cache after the preview, and a link left in its place whose text
// names a place inside ~/.cache that is gone once ~/.cache is cleaned: a link leading nowhere,
// one that climbs through another link onto another folder, and one leading to another link that
// leads to where the folder went. Firefox's files are still there, and its row is kept as behind a
// link; it is never told that its files went with ~/.cache (each said so).
TEST(ReceiptCausesTest, SmartCleanKeepsARowBehindALinkWhoseFolderLayOutsideTheRowAboveWhateverTheLinkSays) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    const sorvi::testing::TempDir otherDisk{"sorvi-other-disk"};
    struct Case {
        std::string name;
        // Where ~/.cache/mozilla goes (absolute), and the links then made: (link below the home, text).
        std::function<std::string(const PageHost&)> movedTo;
        std::function<std::vector<std::pair<std::string, std::string>>(const PageHost&)> links;
    };
    const std::vector<Case> cases{
        {"a link leading nowhere", [](const PageHost& host) { return host.home / "elsewhere/mozilla"; },
         [](const PageHost&) { return std::vector<std::pair<std::string, std::string>>{{".cache/mozilla", "mozilla-moved"}}; }},
        {"a link climbing through another link onto another folder",
         [&](const PageHost&) { return otherDisk / "mozilla"; },
         [&](const PageHost&) {
             return std::vector<std::pair<std::string, std::string>>{{".cache/hop", otherDisk / "deep"},
                                                                     {".cache/mozilla", "hop/../mozilla"}};
         }},
        {"a link to another link leading where the folder went",
         [](const PageHost& host) { return host.home / "elsewhere/mozilla"; },
         [](const PageHost& host) {
             return std::vector<std::pair<std::string, std::string>>{{".cache/mozilla-moved", host.home / "elsewhere/mozilla"},
                                                                     {".cache/mozilla", "mozilla-moved"}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host(smartclean::SmartCleanPlugin::metadata(), scan::CleanupDestination::Trash);
        host.home.writeFile(".cache/thumbnails/large/0123.png", std::string(9000, 't'));
        host.home.writeFile(".cache/mozilla/firefox/profile.default/cache2/entry", std::string(10000, 'f'));
        host.home.writeFile(".config/user-dirs.dirs", "");
        std::filesystem::create_directories(otherDisk / "deep");
        const std::string movedTo = c.movedTo(host);
        const QVariantMap receipt = smartClean(host, {".cache", ".cache/mozilla/firefox"}, scan::CleanupDestination::Trash, [&] {
            std::filesystem::create_directories(platform::parentPath(movedTo));
            std::filesystem::rename(host.home / ".cache/mozilla", movedTo);
            for (const auto& [link, text] : c.links(host)) std::filesystem::create_directory_symlink(text, host.home / link);
        });
        EXPECT_TRUE(platform::pathExists(movedTo + "/firefox/profile.default/cache2/entry"));
        EXPECT_FALSE(platform::pathExists(host.home / ".cache/thumbnails")) << "~/.cache was not cleaned";
        const Banner en = bannerOf(receipt, true, host.home.path());
        const Banner zh = bannerOf(receipt, false, host.home.path());
        EXPECT_EQ(en.wentWith, "");
        EXPECT_EQ(en.kept, "Kept: ~/.cache/mozilla/firefox — Symbolic link");
        EXPECT_EQ(zh.kept, "保留了：~/.cache/mozilla/firefox — 符号链接");
        EXPECT_EQ(en.counts, "Requested 2 · Succeeded 1");
        EXPECT_EQ(en.skipped, "Skipped 1");
        std::filesystem::remove_all(otherDisk / "mozilla");
        std::filesystem::remove_all(otherDisk / "deep");
    }
}

// The link leads out of every chosen row: nothing of the row went, and it is kept as behind a
// link, as before.
TEST(ReceiptCausesTest, SmartCleanKeepsARowBehindALinkThatLeadsOutOfTheChosenRows) {
    const workerclient::testing::UsingWorker worker(sorvi::testing::buildPath(SORVI_WORKER));
    PageHost host(smartclean::SmartCleanPlugin::metadata(), scan::CleanupDestination::Trash);
    host.home.writeFile(".cache/thumbnails/large/0123.png", std::string(9000, 't'));
    host.home.writeFile(".cache/mozilla/firefox/profile.default/cache2/entry", std::string(10000, 'f'));
    host.home.writeFile(".config/user-dirs.dirs", "");
    const QVariantMap receipt = smartClean(host, {".cache", ".cache/mozilla/firefox"}, scan::CleanupDestination::Trash, [&] {
        std::filesystem::rename(host.home / ".cache/mozilla", host.home / "elsewhere");
        std::filesystem::create_directory_symlink(host.home / "elsewhere", host.home / ".cache/mozilla");
    });
    EXPECT_TRUE(platform::pathExists(host.home / "elsewhere/firefox/profile.default/cache2/entry"));
    const Banner en = bannerOf(receipt, true, host.home.path());
    const Banner zh = bannerOf(receipt, false, host.home.path());
    EXPECT_EQ(en.wentWith, "");
    EXPECT_EQ(en.kept, "Kept: ~/.cache/mozilla/firefox — Symbolic link");
    EXPECT_EQ(zh.kept, "保留了：~/.cache/mozilla/firefox — 符号链接");
}

}  // namespace
}  // namespace sorvi::appmodel::receiptcauses
