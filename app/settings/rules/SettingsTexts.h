#pragma once

#include <span>
#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::settings {

using Language = scan::AppResolvedLanguage;

// One fixed text of the settings page in both languages, found by its key.
struct SettingsTextEntry {
    std::string_view key;
    std::string_view zh;
    std::string_view en;
};

// Every fixed text of the settings page, keys unique. Texts that depend on a state (notes by
// stored value, stage and link texts, version texts) come from SettingsRules.
[[nodiscard]] std::span<const SettingsTextEntry> settingsTexts();

// The text of `key` in `language`; an unknown key gives the empty text.
[[nodiscard]] std::string_view settingsText(std::string_view key, Language language);

}  // namespace sorvi::settings
