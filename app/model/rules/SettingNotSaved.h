#pragma once

#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "platform/Result.h"

namespace sorvi::appmodel {

// What the person is told when the settings store refuses a setting, the application's or a
// feature's: "The setting could not be saved: " and the store's cause, whose path is written
// from "~" when it lies in `home`.
[[nodiscard]] scan::LocalizedText settingNotSaved(const platform::Error& cause, std::string_view home);

}  // namespace sorvi::appmodel
