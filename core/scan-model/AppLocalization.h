#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/RawValue.h"
#include "platform/Paths.h"
#include "platform/Result.h"

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::scan {

// The stored language preference: follow the system, always Chinese, always English.
enum class AppLanguagePreference { System, Chinese, English };

// The language actually used.
enum class AppResolvedLanguage { Chinese, English };

template <>
struct RawValueTraits<AppLanguagePreference> {
    static constexpr std::string_view typeName = "AppLanguagePreference";
    static constexpr std::array<std::string_view, 3> names{"system", "chinese", "english"};
};

template <>
struct RawValueTraits<AppResolvedLanguage> {
    static constexpr std::string_view typeName = "AppResolvedLanguage";
    static constexpr std::array<std::string_view, 2> names{"chinese", "english"};
};

// Where code without a live preference object reads the language from, each time it builds a
// text (nothing caches the resolved language).
struct LanguageSources {
    // The stored preference (AppLocalization::loadPreference of the application's settings).
    std::function<AppLanguagePreference()> preference;
    // The user's preferred language tags, most preferred first.
    std::function<std::vector<std::string>()> preferredLanguages;
};

struct AppLocalization {
    AppLocalization() = delete;

    // The settings key under which the preference is stored as its raw-value string.
    static constexpr std::string_view preferenceKey = "sorvi.language.preference";

    // The preference of a stored value: nothing, a non-string or an unknown string reads as
    // System (exact, case-sensitive match of "system", "chinese", "english").
    [[nodiscard]] static AppLanguagePreference preferenceFromStoredValue(const std::optional<std::string>& stored);

    // The preference stored under preferenceKey (read afresh on every call); a missing,
    // non-text or unknown value reads as System.
    [[nodiscard]] static AppLanguagePreference loadPreference(const platform::SettingsStore& defaults);

    // Stores the raw-value string under preferenceKey for every case (System as "system";
    // the key is never removed). Fails only when the store refuses the write.
    [[nodiscard]] static platform::Status savePreference(AppLanguagePreference preference,
                                                         platform::SettingsStore& defaults);

    // Sources that read the preference from `defaults` and the languages from `environment`
    // each time a text is built.
    [[nodiscard]] static LanguageSources sourcesFrom(std::shared_ptr<const platform::SettingsStore> defaults,
                                                     platform::Environment environment);

    // The standard sources of one environment: the preference from the user's settings store
    // (platform::FileSettingsStore at its default path below the configuration folder, where
    // the settings page saves it) and the languages from the environment's locale, both read
    // each time a text is built. Without a usable home folder the preference reads as System.
    [[nodiscard]] static LanguageSources userSettingsSources(platform::Environment environment);

    // chinese / english decide alone; system takes the first tag (or "" for an empty list),
    // lower-cased: Chinese when it begins with "zh", English otherwise.
    [[nodiscard]] static AppResolvedLanguage resolvedLanguage(AppLanguagePreference preference,
                                                              const std::vector<std::string>& preferredLanguages);

    // `zh` when the resolved language is Chinese, else `en`, unchanged (an empty chosen text
    // stays empty).
    [[nodiscard]] static std::string text(std::string_view zh, std::string_view en, AppLanguagePreference preference,
                                          const std::vector<std::string>& preferredLanguages);

    // The user's preferred languages from a process environment, in the usual precedence:
    // the entries of LANGUAGE (colon-separated; ignored when the locale is C or POSIX, as
    // gettext does), then the first set of LC_ALL, LC_MESSAGES, LANG. POSIX locale names
    // become language tags ("zh_CN.UTF-8@x" -> "zh-CN"); C and POSIX name no language;
    // duplicates are dropped.
    [[nodiscard]] static std::vector<std::string> preferredLanguagesFromEnvironment(const platform::Environment& environment);

    // The process-wide sources (thread-safe). Until something else is set (tests inject their
    // own), they are userSettingsSources() of the process environment.
    static void setStandardSources(LanguageSources sources);
    [[nodiscard]] static LanguageSources standardSources();

    // The language and text by the standard sources, read at the moment of the call.
    [[nodiscard]] static AppResolvedLanguage currentLanguage();
    [[nodiscard]] static std::string currentText(std::string_view zh, std::string_view en);
};

// One message in both languages.
struct LocalizedText {
    std::string zh;
    std::string en;

    // The text of the given preference, with the standard sources' current preferred languages.
    [[nodiscard]] std::string resolved(AppLanguagePreference preference) const;
    [[nodiscard]] std::string resolved(AppLanguagePreference preference,
                                       const std::vector<std::string>& preferredLanguages) const;

    // The text of a language already resolved (by a caller that took it as an input).
    [[nodiscard]] const std::string& in(AppResolvedLanguage language) const {
        return language == AppResolvedLanguage::Chinese ? zh : en;
    }

    friend bool operator==(const LocalizedText&, const LocalizedText&) = default;
    friend auto operator<=>(const LocalizedText&, const LocalizedText&) = default;
};

}  // namespace sorvi::scan

template <>
struct std::hash<sorvi::scan::LocalizedText> {
    std::size_t operator()(const sorvi::scan::LocalizedText& text) const noexcept {
        const std::size_t h = std::hash<std::string>{}(text.zh);
        return h ^ (std::hash<std::string>{}(text.en) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    }
};
