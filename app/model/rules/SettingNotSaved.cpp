/*
 * Builds the two-language message for a setting the store refused. It shortens the error's path on
 * a copy, turns the described cause into advice, and puts the sentence for the chosen setting in
 * front.
 */
#include "app/model/rules/SettingNotSaved.h"

#include <string>

#include "core/scan-model/SystemMessageText.h"
#include "platform/Paths.h"

namespace sorvi::appmodel {

scan::LocalizedText settingNotSaved(const platform::Error& cause, std::string_view home, RefusedSetting setting) {
    platform::Error shown = cause;
    const std::string standardHome = home.empty() ? std::string() : platform::standardizePath(home);
    // A home of "/" is left out because substr below skips the home and one separator: "/etc"
    // would lose its "e". With home "/home/u", "/home/u/.config" becomes "~/.config", and the home
    // itself becomes "~".
    if (!standardHome.empty() && standardHome != "/" && platform::isWithin(shown.path, standardHome)) {
        const std::string standardPath = platform::standardizePath(shown.path);
        shown.path = standardPath == standardHome ? "~" : "~/" + standardPath.substr(standardHome.size() + 1);
    }
    // The cause in the one style of every message, told by what the person can do about it.
    const scan::LocalizedText described = scan::SystemMessageText::refusedChange(shown.describe());
    switch (setting) {
        case RefusedSetting::Language:
            return {"无法保存所选语言：" + described.zh, "The language could not be saved: " + described.en};
        case RefusedSetting::Theme:
            return {"无法保存所选主题：" + described.zh, "The theme could not be saved: " + described.en};
        case RefusedSetting::Any: break;
    }
    // Any leaves the switch and gets this general wording.
    return {"无法保存设置：" + described.zh, "The setting could not be saved: " + described.en};
}

}  // namespace sorvi::appmodel
