#pragma once

#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "platform/Result.h"

namespace sorvi::appmodel {

// The setting a refusal is told of: one the person can name on the Settings page, or any other.
enum class RefusedSetting { Any, Language, Theme };

// What the person is told when the settings store refuses a setting, the application's or a
// feature's: "The language could not be saved: " ("The theme …", "The setting …" for any other)
// and the store's cause told by what the person can do about it (SystemMessageText::
// refusedChange: "your account may not change ~/.config/Sorvi"), its path written from "~" when
// it lies in `home`.
[[nodiscard]] scan::LocalizedText settingNotSaved(const platform::Error& cause, std::string_view home,
                                                  RefusedSetting setting = RefusedSetting::Any);

}  // namespace sorvi::appmodel
