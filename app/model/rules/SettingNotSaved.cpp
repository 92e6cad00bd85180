#include "app/model/rules/SettingNotSaved.h"

#include <string>

#include "core/scan-model/SystemMessageText.h"
#include "platform/Paths.h"

namespace sorvi::appmodel {

scan::LocalizedText settingNotSaved(const platform::Error& cause, std::string_view home) {
    platform::Error shown = cause;
    const std::string standardHome = home.empty() ? std::string() : platform::standardizePath(home);
    if (!standardHome.empty() && standardHome != "/" && platform::isWithin(shown.path, standardHome)) {
        const std::string standardPath = platform::standardizePath(shown.path);
        shown.path = standardPath == standardHome ? "~" : "~/" + standardPath.substr(standardHome.size() + 1);
    }
    // The cause in the one style of every message: translated in Chinese where its words are known.
    const scan::LocalizedText described = scan::SystemMessageText::localized(shown.describe());
    return {"无法保存设置：" + described.zh, "The setting could not be saved: " + described.en};
}

}  // namespace sorvi::appmodel
