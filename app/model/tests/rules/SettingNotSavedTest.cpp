#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/model/rules/SettingNotSaved.h"

namespace sorvi::appmodel {
namespace {

// A refused setting is told with the store's cause, its path written from "~" inside the home.
TEST(SettingNotSavedTest, TellsTheCauseWithTheHomeWrittenAsTilde) {
    struct Case {
        platform::Error cause;
        std::string home;
        std::string shownCause;
        std::string shownCauseZh;  // the same cause in the one style of Chinese messages
    };
    const std::string denied = ": Permission denied";
    const std::string deniedZh = "：没有权限";
    for (const Case& c : {
             Case{platform::Error::fromErrno(EACCES, "lock", "/home/u/.config/Sorvi/settings.json.lock"), "/home/u",
                  "lock ~/.config/Sorvi/settings.json.lock" + denied, "lock ~/.config/Sorvi/settings.json.lock" + deniedZh},
             Case{platform::Error::fromErrno(EACCES, "lock", "/home/u//.config/./Sorvi/settings.json.lock"), "/home/u/",
                  "lock ~/.config/Sorvi/settings.json.lock" + denied, "lock ~/.config/Sorvi/settings.json.lock" + deniedZh},
             Case{platform::Error::fromErrno(EACCES, "mkdir", "/home/u"), "/home/u", "create folder ~" + denied, "创建文件夹 ~" + deniedZh},
             // Every step of the store's atomic write reads in Chinese.
             Case{platform::Error::fromErrno(EIO, "fsync", "/home/u/.config/Sorvi/s.json"), "/home/u",
                  "write ~/.config/Sorvi/s.json: Input/output error", "写入 ~/.config/Sorvi/s.json：读写出错"},
             Case{platform::Error::fromErrno(EISDIR, "open lock file", "/home/u/.config/Sorvi/s.json.lock"), "/home/u",
                  "open lock file ~/.config/Sorvi/s.json.lock: Is a directory",
                  "打开锁文件 ~/.config/Sorvi/s.json.lock：是文件夹"},
             Case{platform::Error::fromErrno(EIO, "close", "/home/u/.config/Sorvi/s.json"), "/home/u",
                  "close ~/.config/Sorvi/s.json: Input/output error", "关闭 ~/.config/Sorvi/s.json：读写出错"},
             Case{platform::Error::fromErrno(EACCES, "lock", "/home/user2/settings.json"), "/home/u",
                  "lock /home/user2/settings.json" + denied, "lock /home/user2/settings.json" + deniedZh},
             Case{platform::Error::fromErrno(EACCES, "lock", "/etc/sorvi/settings.json"), "/", "lock /etc/sorvi/settings.json" + denied, "lock /etc/sorvi/settings.json" + deniedZh},
             Case{platform::Error::fromErrno(EACCES, "lock", "/home/u/settings.json"), "", "lock /home/u/settings.json" + denied, "lock /home/u/settings.json" + deniedZh},
             Case{platform::Error::make("store setting", "the settings path must be absolute"), "/home/u",
                  "store setting: the settings path must be absolute",
                  "系统信息：store setting: the settings path must be absolute"},
         }) {
        const scan::LocalizedText told = settingNotSaved(c.cause, c.home);
        EXPECT_EQ(told.en, "The setting could not be saved: " + c.shownCause) << c.cause.describe();
        EXPECT_EQ(told.zh, "无法保存设置：" + c.shownCauseZh) << c.cause.describe();
    }
}

}  // namespace
}  // namespace sorvi::appmodel
