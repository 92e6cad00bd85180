/*
 * Picks Chinese or English for a text from a stored preference and, when that says System, from
 * the first preferred language tag. A call to currentText goes through currentLanguage, which
 * copies the process-wide sources, asks for the preference and reads the locale variables only if
 * they can matter. The sources are callbacks rather than values, so a changed setting shows in the
 * next text built. The one shared source pair sits behind a mutex and may be replaced while the
 * program runs.
 */
#include "core/scan-model/AppLocalization.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/Settings.h"
#include "platform/TextFields.h"

namespace sorvi::scan {
namespace {

// "zh_CN.UTF-8@modifier" -> "zh-CN"; "C", "POSIX" and "" -> "".
std::string tagFromLocaleName(std::string_view name) {
    // Cutting comes before the comparison so that "C.UTF-8" also counts as "C". A name with
    // neither mark is kept whole, because substr accepts npos as its length.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return {};
    }
    std::string tag(name);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

// The user's settings file, opened once per path: the store itself notices when the file is
// replaced, so every read sees the latest saved preference.
class UserSettingsFile {
public:
    std::optional<std::string> preferenceText(const std::string& path) {
        const std::lock_guard lock(m_lock);
        // The store is reopened only when the path differs from the last one. The lock covers the
        // read as well as the swap, since another thread with a different path would otherwise
        // destroy the store in use.
        if (!m_store || m_store->path() != path) {
            m_store = std::make_unique<platform::FileSettingsStore>(path);
        }
        return m_store->stringValue(AppLocalization::preferenceKey);
    }

private:
    std::mutex m_lock;
    std::unique_ptr<platform::FileSettingsStore> m_store;
};

struct StandardState {
    std::mutex lock;
    LanguageSources sources;
};

// A function-local static is built on first use, and safely so under threads, so code that runs
// during static initialization can call this too.
StandardState& standardState() {
    static StandardState state;
    return state;
}

}  // namespace

AppLanguagePreference AppLocalization::preferenceFromStoredValue(const std::optional<std::string>& stored) {
    if (!stored) {
        return AppLanguagePreference::System;
    }
    return fromRawValue<AppLanguagePreference>(*stored).value_or(AppLanguagePreference::System);
}

AppLanguagePreference AppLocalization::loadPreference(const platform::SettingsStore& defaults) {
    return preferenceFromStoredValue(defaults.stringValue(preferenceKey));
}

platform::Status AppLocalization::savePreference(AppLanguagePreference preference, platform::SettingsStore& defaults) {
    return defaults.setValue(preferenceKey, platform::SettingValue(rawValue(preference)));
}

LanguageSources AppLocalization::sourcesFrom(std::shared_ptr<const platform::SettingsStore> defaults,
                                             platform::Environment environment) {
    LanguageSources sources;
    // The callback shares ownership of the store, so the store lives as long as some copy of these
    // sources does. A null store reads as System.
    sources.preference = [defaults = std::move(defaults)] {
        return defaults ? loadPreference(*defaults) : AppLanguagePreference::System;
    };
    sources.preferredLanguages = [environment = std::move(environment)] {
        return preferredLanguagesFromEnvironment(environment);
    };
    return sources;
}

LanguageSources AppLocalization::userSettingsSources(platform::Environment environment) {
    // std::function needs copyable callbacks and UserSettingsFile holds a mutex, hence the
    // shared_ptr; copies of the sources then share one open store.
    LanguageSources sources;
    // The folders are resolved at each read, so a test or a child that changes its home sees
    // its own settings.
    sources.preference = [environment, file = std::make_shared<UserSettingsFile>()] {
        const auto folders = platform::UserFolders::fromEnvironment(environment);
        if (!folders.ok()) return AppLanguagePreference::System;
        return preferenceFromStoredValue(
            file->preferenceText(platform::FileSettingsStore::defaultPath(folders.value().configHome)));
    };
    // The environment may be moved here only because the preference callback above took its own
    // copy first.
    sources.preferredLanguages = [environment = std::move(environment)] {
        return preferredLanguagesFromEnvironment(environment);
    };
    return sources;
}

AppResolvedLanguage AppLocalization::resolvedLanguage(AppLanguagePreference preference,
                                                      const std::vector<std::string>& preferredLanguages) {
    switch (preference) {
    case AppLanguagePreference::Chinese: return AppResolvedLanguage::Chinese;
    case AppLanguagePreference::English: return AppResolvedLanguage::English;
    case AppLanguagePreference::System: break;
    }
    // Only the front tag counts: {"en-US", "zh-CN"} gives English, and {"zh-TW"} gives Chinese.
    const std::string first = preferredLanguages.empty() ? std::string() : platform::asciiLowercased(preferredLanguages.front());
    return first.starts_with("zh") ? AppResolvedLanguage::Chinese : AppResolvedLanguage::English;
}

std::string AppLocalization::text(std::string_view zh, std::string_view en, AppLanguagePreference preference,
                                  const std::vector<std::string>& preferredLanguages) {
    return std::string(resolvedLanguage(preference, preferredLanguages) == AppResolvedLanguage::Chinese ? zh : en);
}

std::vector<std::string> AppLocalization::preferredLanguagesFromEnvironment(const platform::Environment& environment) {
    const auto read = [&](std::string_view name) -> std::string {
        auto value = environment ? environment(name) : std::nullopt;
        return value ? *value : std::string();
    };
    std::string locale;
    // An empty variable is passed over like an unset one, but "C" ends the search: LC_ALL=C with
    // LANG=zh_CN yields no tags, which resolves to English under System.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = read(name);
        if (!locale.empty()) {
            break;
        }
    }
    const std::string localeTag = tagFromLocaleName(locale);

    std::vector<std::string> tags;
    // A duplicate keeps its earlier, more preferred place.
    const auto add = [&](std::string tag) {
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
            tags.push_back(std::move(tag));
        }
    };
    if (!localeTag.empty()) {
        const std::string language = read("LANGUAGE");
        std::size_t start = 0;
        // For "zh_CN:en" (size 8) the entries are 0 to 5 and 6 to 8, then start becomes 9 and the
        // loop ends. An empty LANGUAGE makes one pass with an empty entry, which add drops.
        while (start <= language.size()) {
            const std::size_t end = std::min(language.find(':', start), language.size());
            add(tagFromLocaleName(std::string_view(language).substr(start, end - start)));
            start = end + 1;
        }
    }
    // The locale comes last: LANGUAGE=zh_CN:en with LANG=en_US.UTF-8 gives zh-CN, en, en-US.
    add(localeTag);
    return tags;
}

void AppLocalization::setStandardSources(LanguageSources sources) {
    StandardState& state = standardState();
    const std::lock_guard lock(state.lock);
    state.sources = std::move(sources);
}

LanguageSources AppLocalization::standardSources() {
    StandardState& state = standardState();
    // Only the copy is made under the lock. The callbacks run later without it, so they may read
    // files, or set new sources, without blocking others or deadlocking.
    LanguageSources sources;
    {
        const std::lock_guard lock(state.lock);
        sources = state.sources;
    }
    // Each empty callback falls back on its own, so a caller may replace just one. The static
    // keeps the defaults, and with them the open settings store, across calls.
    if (!sources.preference || !sources.preferredLanguages) {
        static const LanguageSources userDefaults = userSettingsSources(platform::processEnvironment());
        if (!sources.preference) sources.preference = userDefaults.preference;
        if (!sources.preferredLanguages) sources.preferredLanguages = userDefaults.preferredLanguages;
    }
    return sources;
}

AppResolvedLanguage AppLocalization::currentLanguage() {
    const LanguageSources sources = standardSources();
    const AppLanguagePreference preference = sources.preference();
    // An explicit choice ignores the tags, so the environment is not read and an empty list will
    // do.
    if (preference != AppLanguagePreference::System) {
        return resolvedLanguage(preference, {});
    }
    return resolvedLanguage(preference, sources.preferredLanguages());
}

std::string AppLocalization::currentText(std::string_view zh, std::string_view en) {
    return std::string(currentLanguage() == AppResolvedLanguage::Chinese ? zh : en);
}

std::string LocalizedText::resolved(AppLanguagePreference preference) const {
    if (preference != AppLanguagePreference::System) {
        return AppLocalization::text(zh, en, preference, {});
    }
    // Only the languages come from the standard sources; their stored preference is not consulted,
    // as the argument takes its place.
    return AppLocalization::text(zh, en, preference, AppLocalization::standardSources().preferredLanguages());
}

std::string LocalizedText::resolved(AppLanguagePreference preference,
                                    const std::vector<std::string>& preferredLanguages) const {
    return AppLocalization::text(zh, en, preference, preferredLanguages);
}

}  // namespace sorvi::scan
