#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/model/rules/SettingNotSaved.h"
#include "core/scan-model/SystemMessageText.h"

namespace sorvi::appmodel {
namespace {

// A refused setting is told by its name and by what the person can do about the store's cause,
// its place written from "~" inside the home, in both languages: never by the step that failed
// ("open lock file", "flock") nor by a system call's name.
TEST(SettingNotSavedTest, NamesTheSettingAndACauseThePersonCanActOn) {
    struct Case {
        platform::Error cause;
        std::string home;
        std::string shownCause;
        std::string shownCauseZh;
    };
    const std::string change = "your account may not change ";
    const std::string changeZh = "你的账户无权修改 ";
    for (const Case& c : {
             // The store's own steps, as it reports them.
             Case{platform::Error::fromErrno(EACCES, "open lock file", "/home/u/.config/Sorvi/settings.json.lock"),
                  "/home/u", change + "~/.config/Sorvi", changeZh + "~/.config/Sorvi"},
             Case{platform::Error::fromErrno(EPERM, "flock", "/home/u/.config/Sorvi/settings.json.lock"), "/home/u",
                  change + "~/.config/Sorvi", changeZh + "~/.config/Sorvi"},
             Case{platform::Error::fromErrno(EACCES, "lock", "/home/u//.config/./Sorvi/settings.json.lock"), "/home/u/",
                  change + "~/.config/Sorvi", changeZh + "~/.config/Sorvi"},
             // A folder the store could not make: the one above it refuses.
             Case{platform::Error::fromErrno(EACCES, "mkdir", "/home/u/.config/Sorvi"), "/home/u", change + "~/.config",
                  changeZh + "~/.config"},
             Case{platform::Error::fromErrno(EACCES, "stat", "/home/u/.config/Sorvi"), "/home/u",
                  "your account may not read ~/.config", "你的账户无权读取 ~/.config"},
             Case{platform::Error::fromErrno(EROFS, "openat", "/home/u/.config/Sorvi/.settings.json.tmp"), "/home/u",
                  "~/.config/Sorvi lies on a read-only disk", "~/.config/Sorvi 所在的磁盘是只读的"},
             Case{platform::Error::fromErrno(ENOSPC, "fsync", "/home/u/.config/Sorvi/s.json"), "/home/u",
                  "the disk that holds ~/.config/Sorvi is full", "~/.config/Sorvi 所在的磁盘已满"},
             Case{platform::Error::fromErrno(EDQUOT, "write", "/home/u/.config/Sorvi/s.json"), "/home/u",
                  "your quota on the disk that holds ~/.config/Sorvi is used up",
                  "你在 ~/.config/Sorvi 所在磁盘上的配额已用完"},
             // A folder in the place of the lock file, which refuses root as well.
             Case{platform::Error::fromErrno(EISDIR, "open lock file", "/home/u/.config/Sorvi/s.json.lock"), "/home/u",
                  "~/.config/Sorvi/s.json.lock is a folder where a file belongs",
                  "~/.config/Sorvi/s.json.lock 是文件夹，这里应是文件"},
             // A cause without a remedy to name reads in the one style of every message.
             Case{platform::Error::fromErrno(EIO, "renameat", "/home/u/.config/Sorvi/s.json"), "/home/u",
                  "move ~/.config/Sorvi/s.json: Input/output error", "移动 ~/.config/Sorvi/s.json：读写出错"},
             Case{platform::Error::fromErrno(EACCES, "lock", "/home/user2/settings.json"), "/home/u",
                  change + "/home/user2", changeZh + "/home/user2"},
             Case{platform::Error::fromErrno(EACCES, "lock", "/settings.json"), "/", change + "/", changeZh + "/"},
             Case{platform::Error::fromErrno(EACCES, "lock", "/home/u/settings.json"), "", change + "/home/u",
                  changeZh + "/home/u"},
             Case{platform::Error::make("store setting", "the settings path must be absolute"), "/home/u",
                  "store setting: the settings path must be absolute",
                  "系统信息：store setting: the settings path must be absolute"},
         }) {
        const scan::LocalizedText told = settingNotSaved(c.cause, c.home);
        EXPECT_EQ(told.en, "The setting could not be saved: " + c.shownCause) << c.cause.describe();
        EXPECT_EQ(told.zh, "无法保存设置：" + c.shownCauseZh) << c.cause.describe();
        EXPECT_EQ(settingNotSaved(c.cause, c.home, RefusedSetting::Language),
                  (scan::LocalizedText{"无法保存所选语言：" + c.shownCauseZh, "The language could not be saved: " + c.shownCause}))
            << c.cause.describe();
        EXPECT_EQ(settingNotSaved(c.cause, c.home, RefusedSetting::Theme),
                  (scan::LocalizedText{"无法保存所选主题：" + c.shownCauseZh, "The theme could not be saved: " + c.shownCause}))
            << c.cause.describe();
        for (const std::string& text : {told.en, told.zh}) {
            for (const std::string_view step : {"lock file", "锁文件", "flock", "openat", "fsync", "mkdir"}) {
                EXPECT_EQ(text.find(step), std::string::npos) << text;
            }
        }
    }
}

}  // namespace
}  // namespace sorvi::appmodel
