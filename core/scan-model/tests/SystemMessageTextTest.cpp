#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/scan-model/SystemMessageText.h"
#include "platform/SafeFs.h"

namespace sorvi::scan {
namespace {

// Messages as the system and the removal layer write them, and what a reader sees in each
// language: the reason in Chinese, and a system call's name in words in both.
TEST(SystemMessageTextTest, ChineseReadsTheOperationAndReasonAndKeepsPathsAndUnknownReasonsWhole) {
    struct Case {
        std::string message, chinese, english;
    };
    const std::vector<Case> cases{
        // platform::Error descriptions: operation, subject, reason.
        {"resolve program flatpak: not found in the trusted folders", "查找程序 flatpak：系统程序文件夹里没有它",
         "resolve program flatpak: not found in the trusted folders"},
        {"flatpak uninstall com.spotify.Client: flatpak is not installed",
         "卸载 Flatpak 应用 com.spotify.Client：这台电脑没有安装 flatpak 命令",
         "flatpak uninstall com.spotify.Client: flatpak is not installed"},
        {"openat /home/u/a b: c: Permission denied", "打开 /home/u/a b: c：没有权限", "open /home/u/a b: c: Permission denied"},
        {"renameat2 /home/u/x: Invalid cross-device link", "移动 /home/u/x：不能跨磁盘移动",
         "move /home/u/x: Invalid cross-device link"},
        // An operation it knows with a reason it does not: the reason stays, marked as the system's.
        {"unlinkat /tmp/x: Something new", "删除 /tmp/x：系统信息：Something new", "remove /tmp/x: Something new"},
        // A reason alone, and a fixed reason of the removal layer that itself holds ": ".
        {"Device or resource busy", "设备或资源正忙", "Device or resource busy"},
        {"changed since scan", "扫描后有变化", "changed since scan"},
        {"Trash emptied: removed permanently, not moved to the Trash", "回收站已清空：已永久删除，没有移到回收站",
         "Trash emptied: removed permanently, not moved to the Trash"},
        // An unknown head with a known reason; nothing known at all.
        {"sqlite step: Permission denied", "sqlite step：没有权限", "sqlite step: Permission denied"},
        {"database is locked", "系统信息：database is locked", "database is locked"},
        // Our own Chinese text passed along, and a message without words, stay as they are.
        {"磁盘可用空间不到 0.5 GB，删除先停了下来。", "磁盘可用空间不到 0.5 GB，删除先停了下来。",
         "磁盘可用空间不到 0.5 GB，删除先停了下来。"},
        {"42", "42", "42"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemMessageText::in(c.message, AppResolvedLanguage::Chinese), c.chinese) << c.message;
        EXPECT_EQ(SystemMessageText::in(c.message, AppResolvedLanguage::English), c.english) << c.message;
        EXPECT_EQ(SystemMessageText::localized(c.message), (LocalizedText{c.chinese, c.english}));
    }
    // "open" is not the start of "openat" unless a space follows.
    EXPECT_EQ(SystemMessageText::in("opener x: Permission denied", AppResolvedLanguage::Chinese), "opener x：没有权限");
}

// A move refused with EINVAL (a share that cannot rename without replacing, a path that names no
// entry, an item that holds its Trash) and a share that offers no such call read in words a
// person understands in both languages: never the system's "Invalid argument", never marked as
// the system's untranslated words.
TEST(SystemMessageTextTest, AMoveRefusedForAnInvalidArgumentReadsInWordsInBothLanguages) {
    const std::vector<std::string> messages{
        "renameat2 c.bin: " + std::string(platform::kNoSafeRenameMessage),
        "trash /home/u/Share: the item lies in its Trash or holds it",
        "trash /: not the path of an entry",
        "restore /: not the path of an entry",
        "renameat /mnt/share/c.bin: Function not implemented",
        "renameat /mnt/share/c.bin: Operation not supported",
    };
    for (const std::string& message : messages) {
        const std::string chinese = SystemMessageText::in(message, AppResolvedLanguage::Chinese);
        const std::string english = SystemMessageText::in(message, AppResolvedLanguage::English);
        EXPECT_EQ(chinese.find("系统信息"), std::string::npos) << chinese;
        EXPECT_EQ(chinese.find_first_of("abcdefghijklmnopqrstuvwxyz", chinese.find("：")), std::string::npos) << chinese;
        EXPECT_EQ(english.find("Invalid argument"), std::string::npos) << english;
        // "restore" is the word a person reads for putting an item back; the calls' names are not.
        EXPECT_FALSE(english.starts_with("renameat") || english.starts_with("trash")) << english;
    }
}

// A cause a removal stores names the entry it concerns by its path and keeps the reason, never
// the system call that met it; in either language it reads with the path from "~" and the reason
// translated, and the entry can be named apart. Causes stored by earlier versions ("1 entry
// inside could not be removed; first: unlinkat data.bin: Permission denied") read in words too.
TEST(SystemMessageTextTest, ARemovalsCauseNamesTheEntryAndReadsInBothLanguagesWithoutASystemCall) {
    const std::string saved = SystemMessageText::homeFolder();
    SystemMessageText::setHomeFolder("/home/u");
    struct Case {
        std::string stored, chinese, english;
    };
    const std::vector<Case> cases{
        {SystemMessageText::entryCause("/home/u/.cache/app/data.bin", "Permission denied"),
         "~/.cache/app/data.bin：没有权限", "~/.cache/app/data.bin: Permission denied"},
        {SystemMessageText::entriesInsideCause(3, "/home/u/.cache/app/data.bin", "Permission denied"),
         "里面有 3 项无法删除，第一项：~/.cache/app/data.bin：没有权限",
         "3 entries inside could not be removed; first: ~/.cache/app/data.bin: Permission denied"},
        {SystemMessageText::entryCause("/home/u/x", "changed since scan"), "~/x：扫描后有变化", "~/x: changed since scan"},
        {"1 entry inside could not be removed; first: unlinkat data.bin: Permission denied",
         "里面有 1 项无法删除，第一项：删除 data.bin：没有权限",
         "1 entry inside could not be removed; first: remove data.bin: Permission denied"},
        {"Cleanup plan could not be saved: renameat /home/u/p: Read-only file system",
         "无法保存清理计划：移动 ~/p：文件系统是只读的", "Cleanup plan could not be saved: move ~/p: Read-only file system"},
        {"could not be read: Permission denied", "无法读取：没有权限", "could not be read: Permission denied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemMessageText::in(c.stored, AppResolvedLanguage::Chinese), c.chinese) << c.stored;
        EXPECT_EQ(SystemMessageText::in(c.stored, AppResolvedLanguage::English), c.english) << c.stored;
    }
    // The entry named apart, with how many entries of its folder stayed.
    const auto one = SystemMessageText::entryCauseOf(SystemMessageText::entryCause("/home/u/a b: c", "Permission denied"));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->path, "/home/u/a b: c");  // a path holding ": " stays whole
    EXPECT_EQ(one->reason, "Permission denied");
    const auto many =
        SystemMessageText::entryCauseOf(SystemMessageText::entriesInsideCause(3, "/home/u/d/f", "Permission denied"));
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->path, "/home/u/d/f");
    EXPECT_EQ(many->reason, "Permission denied");
    EXPECT_EQ(many->entriesInside, 3);
    // A cause that already names its entry is kept; one that names none gives no entry.
    EXPECT_EQ(SystemMessageText::entryCause("/home/u/d", "/home/u/d/f: Permission denied"), "/home/u/d/f: Permission denied");
    EXPECT_FALSE(SystemMessageText::entryCauseOf("Permission denied").has_value());
    EXPECT_FALSE(SystemMessageText::entryCauseOf("unlinkat /home/u/x: Permission denied").has_value());
    SystemMessageText::setHomeFolder(saved);
}

// One style of a cause in every message: a path below the home folder reads from "~" on, in
// both languages, with the reason in Chinese as above; a path that only looks like the home's
// stays whole.
TEST(SystemMessageTextTest, PathsBelowTheHomeReadFromTheTildeInBothLanguages) {
    const std::string home = "/home/u";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"unlinkat /home/u/.cache/x: Permission denied", "unlinkat ~/.cache/x: Permission denied"},
        {"openat /home/u: Not a directory", "openat ~: Not a directory"},
        {"rename /home/u/a to /home/u/b: File exists", "rename ~/a to ~/b: File exists"},
        {"openat /home/u2/x: Permission denied", "openat /home/u2/x: Permission denied"},
        {"openat /mnt/home/u/x: Permission denied", "openat /mnt/home/u/x: Permission denied"},
        {"openat /tmp/x: Permission denied", "openat /tmp/x: Permission denied"},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(SystemMessageText::homeRelative(message, home), shown) << message;
        EXPECT_EQ(SystemMessageText::homeRelative(message, ""), message) << "no home set keeps every path";
    }

    const std::string saved = SystemMessageText::homeFolder();
    SystemMessageText::setHomeFolder(home + "/");
    const LocalizedText cause = SystemMessageText::localized("unlinkat /home/u/.cache/x: Permission denied");
    const std::string place = SystemMessageText::place("/home/u/.config/sorvi/whitelist_optimize");
    const std::string chinese = SystemMessageText::in("openat /home/u/a: Something new", AppResolvedLanguage::Chinese);
    SystemMessageText::setHomeFolder(saved);
    EXPECT_EQ(cause, (LocalizedText{"删除 ~/.cache/x：没有权限", "remove ~/.cache/x: Permission denied"}));
    EXPECT_EQ(place, "~/.config/sorvi/whitelist_optimize");
    EXPECT_EQ(chinese, "打开 ~/a：系统信息：Something new");
}

}  // namespace
}  // namespace sorvi::scan
