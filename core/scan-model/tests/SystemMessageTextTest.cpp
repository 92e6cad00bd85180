#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/scan-model/SystemMessageText.h"

namespace sorvi::scan {
namespace {

// Messages as the system and the removal layer write them, and what a Chinese reader sees.
TEST(SystemMessageTextTest, ChineseReadsTheOperationAndReasonAndKeepsPathsAndUnknownReasonsWhole) {
    const std::vector<std::pair<std::string, std::string>> cases{
        // platform::Error descriptions: operation, subject, reason.
        {"resolve program flatpak: not found in the trusted folders", "查找程序 flatpak：系统程序文件夹里没有它"},
        {"flatpak uninstall com.spotify.Client: flatpak is not installed",
         "卸载 Flatpak 应用 com.spotify.Client：这台电脑没有安装 flatpak 命令"},
        {"openat /home/u/a b: c: Permission denied", "打开 /home/u/a b: c：没有权限"},
        {"renameat2 /home/u/x: Invalid cross-device link", "移动 /home/u/x：不能跨磁盘移动"},
        // An operation it knows with a reason it does not: the reason stays, marked as the system's.
        {"unlinkat /tmp/x: Something new", "删除 /tmp/x：系统信息：Something new"},
        // A reason alone, and a fixed reason of the removal layer that itself holds ": ".
        {"Device or resource busy", "设备或资源正忙"},
        {"changed since scan", "扫描后有变化"},
        {"Trash emptied: removed permanently, not moved to the Trash", "回收站已清空：已永久删除，没有移到回收站"},
        // An unknown head with a known reason; nothing known at all.
        {"sqlite step: Permission denied", "sqlite step：没有权限"},
        {"database is locked", "系统信息：database is locked"},
        // Our own Chinese text passed along, and a message without words, stay as they are.
        {"磁盘可用空间不到 0.5 GB，删除先停了下来。", "磁盘可用空间不到 0.5 GB，删除先停了下来。"},
        {"42", "42"},
        {"", ""},
    };
    for (const auto& [message, chinese] : cases) {
        EXPECT_EQ(SystemMessageText::in(message, AppResolvedLanguage::Chinese), chinese) << message;
        EXPECT_EQ(SystemMessageText::in(message, AppResolvedLanguage::English), message);
        EXPECT_EQ(SystemMessageText::localized(message), (LocalizedText{chinese, message}));
    }
    // "open" is not the start of "openat" unless a space follows.
    EXPECT_EQ(SystemMessageText::in("opener x: Permission denied", AppResolvedLanguage::Chinese), "opener x：没有权限");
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
    EXPECT_EQ(cause, (LocalizedText{"删除 ~/.cache/x：没有权限", "unlinkat ~/.cache/x: Permission denied"}));
    EXPECT_EQ(place, "~/.config/sorvi/whitelist_optimize");
    EXPECT_EQ(chinese, "打开 ~/a：系统信息：Something new");
}

}  // namespace
}  // namespace sorvi::scan
