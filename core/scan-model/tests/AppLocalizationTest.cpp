/*
 * Checks how the app picks Chinese or English for its texts, from pure resolution up to the
 * settings file on disk. A language results from a stored preference plus an ordered list of
 * system languages, and the list matters only while the preference is System. The first tests pass
 * both in as arguments; later ones install them as process-wide sources, or let the sources read a
 * fake store, a temporary settings file or environment variables. Since those sources are shared
 * by the whole process, a test that replaces them saves the old ones first and puts them back at
 * the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanItemJson.h"
#include "core/scan-model/SizeText.h"
#include "platform/Settings.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/testing/ScopedVariable.h"
#include "platform/testing/TempDir.h"

namespace sorvi::scan {
namespace {

using nlohmann::json;
using Langs = std::vector<std::string>;

// The lambda owns its copy of the map, so the lookup stays valid after the argument is gone. An
// absent name gives nullopt while a variable set to "" gives an empty string, which lets the cases
// below tell the two apart.
platform::Environment environmentOf(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto it = variables.find(std::string(name));
        return it == variables.end() ? std::nullopt : std::optional(it->second);
    };
}

// Sets the process-wide language sources for one test and restores them afterwards.
class LocalizationSourcesGuard {
public:
    // m_saved is initialised before the body runs, so it holds the sources that were in force
    // before this guard. Both lambdas capture by value and do not depend on the constructor's
    // arguments staying alive.
    LocalizationSourcesGuard(AppLanguagePreference preference, Langs languages) : m_saved(AppLocalization::standardSources()) {
        AppLocalization::setStandardSources({[preference] { return preference; }, [languages] { return languages; }});
    }
    ~LocalizationSourcesGuard() { AppLocalization::setStandardSources(m_saved); }

private:
    LanguageSources m_saved;
};

using sorvi::testing::ScopedVariable;

TEST(AppLocalizationTest, ResolvesByPreferenceThenFirstSystemLanguage) {
    using P = AppLanguagePreference;
    struct Case {
        P preference;
        Langs languages;
        AppResolvedLanguage expected;
    };
    // Only the first language counts: en-GB followed by zh-Hans gives English. Tags match whatever
    // their case or suffix, an empty list or another language such as ja-JP falls to English, and
    // a fixed preference ignores the list.
    const std::vector<Case> cases = {
        {P::System, {"zh-Hant-TW", "en-US"}, AppResolvedLanguage::Chinese},
        {P::System, {"en-GB", "zh-Hans"}, AppResolvedLanguage::English},
        {P::System, {"ZH-HANS"}, AppResolvedLanguage::Chinese},
        {P::System, {"zh-HK"}, AppResolvedLanguage::Chinese},
        {P::System, {}, AppResolvedLanguage::English},
        {P::System, {"ja-JP"}, AppResolvedLanguage::English},
        {P::Chinese, {"en-US"}, AppResolvedLanguage::Chinese},
        {P::English, {"zh-Hans"}, AppResolvedLanguage::English},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLocalization::resolvedLanguage(c.preference, c.languages), c.expected);
    }
    EXPECT_EQ(AppLocalization::text("中", "en", P::Chinese, {"en-US"}), "中");
    EXPECT_EQ(AppLocalization::text("中", "en", P::English, {"zh-Hans"}), "en");
    // An empty Chinese text is returned as it is; the English text does not fill in for it.
    EXPECT_EQ(AppLocalization::text("", "fallback", P::Chinese, {}), "");
    // Saved preferences are looked up under this exact key, so a changed key would make existing
    // ones read as System.
    EXPECT_EQ(AppLocalization::preferenceKey, "sorvi.language.preference");
}

TEST(AppLocalizationTest, StoredValuesAndRawValues) {
    using P = AppLanguagePreference;
    EXPECT_EQ(AppLocalization::preferenceFromStoredValue(std::nullopt), P::System);
    // Stored values match exactly, including case; anything unknown, such as the language tag
    // "zh", reads as System instead of failing.
    EXPECT_EQ(AppLocalization::preferenceFromStoredValue("Chinese"), P::System);
    EXPECT_EQ(AppLocalization::preferenceFromStoredValue("zh"), P::System);
    EXPECT_EQ(AppLocalization::preferenceFromStoredValue("english"), P::English);
    EXPECT_EQ(AppLocalization::preferenceFromStoredValue("chinese"), P::Chinese);
    EXPECT_EQ(AppLocalization::preferenceFromStoredValue("system"), P::System);
    // System is a preference and not a language, so the resolved type has no such value.
    EXPECT_EQ(fromRawValue<AppResolvedLanguage>("system"), std::nullopt);
    EXPECT_EQ(fromRawValue<AppLanguagePreference>("System"), std::nullopt);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((allCases<AppLanguagePreference>()), (std::array{P::System, P::Chinese, P::English}));
    EXPECT_EQ(rawValue(AppResolvedLanguage::English), "english");
}

TEST(AppLocalizationTest, SystemLanguagesComeFromTheEnvironmentInGettextOrder) {
    struct Case {
        std::map<std::string, std::string> variables;
        Langs expected;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty value counts as unset. The
    // encoding and the modifier are cut off and the underscore becomes a hyphen, so de_DE@euro
    // gives de-DE. A LANGUAGE list replaces the locale's own language, but "::" holds no entries
    // and leaves ja-JP from LANG.
    const std::vector<Case> cases = {
        {{}, {}},
        {{{"LANG", "zh_CN.UTF-8"}}, {"zh-CN"}},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_TW.UTF-8"}}, {"zh-TW"}},
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_GB"}, {"LC_ALL", "de_DE@euro"}}, {"de-DE"}},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN:en_US:fr"}}, {"zh-CN", "en-US", "fr"}},
        {{{"LANG", "C"}, {"LANGUAGE", "zh_CN"}}, {}},  // gettext ignores LANGUAGE under C
        {{{"LC_ALL", ""}, {"LANG", "POSIX"}}, {}},
        {{{"LC_ALL", ""}, {"LANG", "ja_JP.eucJP"}, {"LANGUAGE", "::"}}, {"ja-JP"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLocalization::preferredLanguagesFromEnvironment(environmentOf(c.variables)), c.expected);
    }
}

TEST(AppLocalizationTest, CurrentTextFollowsTheStandardSourcesAtEachCall) {
    {
        LocalizationSourcesGuard guard(AppLanguagePreference::System, {"zh-Hant-TW"});
        EXPECT_EQ(AppLocalization::currentText("中", "en"), "中");
        EXPECT_EQ((LocalizedText{"中", "en"}.resolved(AppLanguagePreference::System)), "中");
        // An explicit preference decides alone; the installed zh-Hant-TW is consulted only for
        // System.
        EXPECT_EQ((LocalizedText{"中", "en"}.resolved(AppLanguagePreference::English)), "en");
    }
    {
        LocalizationSourcesGuard guard(AppLanguagePreference::English, {"zh-Hans"});
        EXPECT_EQ(AppLocalization::currentText("中", "en"), "en");
    }
}

TEST(AppLocalizationTest, PreferenceIsStoredAsItsRawValue) {
    using P = AppLanguagePreference;
    platform::testing::FakeSettingsStore defaults;
    EXPECT_EQ(AppLocalization::loadPreference(defaults), P::System);
    // System comes last so that it has to overwrite a stored "english"; an empty store would read
    // as System anyway.
    for (const auto preference : {P::Chinese, P::English, P::System}) {
        ASSERT_TRUE(AppLocalization::savePreference(preference, defaults).ok());
        EXPECT_EQ(defaults.stringValue("sorvi.language.preference"), std::string(rawValue(preference)));
        EXPECT_EQ(AppLocalization::loadPreference(defaults), preference);
    }
    struct Case {
        platform::SettingValue stored;
        P expected;
    };
    // Values of the wrong type, here an integer and a boolean, read as System just like unknown
    // strings.
    const std::vector<Case> cases = {{"english", P::English}, {"Chinese", P::System}, {"zh", P::System},
                                     {std::int64_t{1}, P::System}, {true, P::System}};
    for (const auto& c : cases) {
        ASSERT_TRUE(defaults.setValue(AppLocalization::preferenceKey, c.stored).ok());
        EXPECT_EQ(AppLocalization::loadPreference(defaults), c.expected);
    }

    // A failed write has to reach the caller as a failed result.
    defaults.failWrites(platform::Error::make("write", "disk full"));
    EXPECT_FALSE(AppLocalization::savePreference(P::Chinese, defaults).ok());
}

TEST(AppLocalizationTest, StandardSourcesReadTheStoreAtEveryText) {
    // The store is shared with the installed sources, so what the test saves below is what they
    // read next.
    auto defaults = std::make_shared<platform::testing::FakeSettingsStore>();
    const LanguageSources saved = AppLocalization::standardSources();
    AppLocalization::setStandardSources(
        AppLocalization::sourcesFrom(defaults, environmentOf({{"LANG", "zh_TW.UTF-8"}})));
    EXPECT_EQ(SizeText::bytes(std::nullopt), "未知");  // system -> first language zh-TW
    ASSERT_TRUE(AppLocalization::savePreference(AppLanguagePreference::English, *defaults).ok());
    EXPECT_EQ(SizeText::bytes(std::nullopt), "Unknown");  // no cached language
    AppLocalization::setStandardSources(saved);
}

// The preference the settings page saved in the user's settings file decides, whatever the
// locale says, and a change shows at the next text.
TEST(AppLocalizationTest, UserSettingsSourcesReadTheSavedPreferenceAtEveryText) {
    sorvi::testing::TempDir home;
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        std::string settingsFile;
    };
    // Both cases use one home folder. The first leaves "english" in .config, yet the second must
    // start with nothing saved, which shows that XDG_CONFIG_HOME replaces the default folder.
    const std::vector<Case> cases = {
        {"default configuration folder", {{"HOME", home.path()}, {"LANG", "en_US.UTF-8"}},
         home / ".config/Sorvi/settings.json"},
        {"XDG_CONFIG_HOME", {{"HOME", home.path()}, {"XDG_CONFIG_HOME", home / "cfg"}, {"LANG", "en_US.UTF-8"}},
         home / "cfg/Sorvi/settings.json"},
    };
    for (const Case& c : cases) {
        // The sources are built before the settings file exists, so they must cope with its
        // absence and pick it up once it is written.
        const LanguageSources sources = AppLocalization::userSettingsSources(environmentOf(c.variables));
        EXPECT_EQ(sources.preference(), AppLanguagePreference::System) << c.name << ": nothing saved yet";
        EXPECT_EQ(sources.preferredLanguages(), Langs{"en-US"}) << c.name;
        // This is a separate store on the same path, so a saved change can reach the sources only
        // through the file.
        platform::FileSettingsStore settings(c.settingsFile);
        ASSERT_TRUE(AppLocalization::savePreference(AppLanguagePreference::Chinese, settings).ok()) << c.name;
        EXPECT_EQ(sources.preference(), AppLanguagePreference::Chinese) << c.name;
        ASSERT_TRUE(AppLocalization::savePreference(AppLanguagePreference::English, settings).ok()) << c.name;
        EXPECT_EQ(sources.preference(), AppLanguagePreference::English) << c.name;
    }
    // Without a home folder there is no settings file to read.
    EXPECT_EQ(AppLocalization::userSettingsSources(environmentOf({})).preference(), AppLanguagePreference::System);
}

// Nothing injected: the core's texts follow the process's own settings file.
TEST(AppLocalizationTest, ProcessDefaultReadsTheUserSettingsFile) {
    sorvi::testing::TempDir home;
    ScopedVariable homeVariable("HOME", home.path());
    // A value inherited from the test run would move the settings file away from the home folder
    // used here.
    ScopedVariable configVariable("XDG_CONFIG_HOME", std::nullopt);
    ScopedVariable lang("LANG", "en_US.UTF-8");
    // LC_ALL, LC_MESSAGES and LANGUAGE all outrank LANG, so they are cleared for en_US to decide.
    ScopedVariable all("LC_ALL", std::nullopt);
    ScopedVariable messages("LC_MESSAGES", std::nullopt);
    ScopedVariable language("LANGUAGE", std::nullopt);
    const LanguageSources saved = AppLocalization::standardSources();
    // Empty sources stand for nothing injected and make the texts fall back to the user's settings
    // file and locale.
    AppLocalization::setStandardSources({});

    EXPECT_EQ(SizeText::bytes(std::nullopt), "Unknown");
    platform::FileSettingsStore settings(home / ".config/Sorvi/settings.json");
    ASSERT_TRUE(AppLocalization::savePreference(AppLanguagePreference::Chinese, settings).ok());
    EXPECT_EQ(SizeText::bytes(std::nullopt), "未知");

    AppLocalization::setStandardSources(saved);
}

TEST(LocalizedTextTest, JsonFormAndEquality) {
    const LocalizedText text{"清理", "Clean"};
    // The JSON object sorts its keys, so "en" comes before "zh" although the Chinese text is the
    // first member.
    EXPECT_EQ(toJson(text).dump(), R"({"en":"Clean","zh":"清理"})");
    // Unknown keys are ignored and empty strings are valid, but both languages must be present as
    // strings.
    EXPECT_EQ(fromJson<LocalizedText>(json::parse(R"({"zh":"清理","en":"Clean","note":1})")).value(), text);
    EXPECT_EQ(fromJson<LocalizedText>(json::parse(R"({"zh":"","en":""})")).value(), (LocalizedText{"", ""}));
    EXPECT_FALSE(fromJson<LocalizedText>(json::parse(R"({"zh":"清理"})")).ok());
    EXPECT_FALSE(fromJson<LocalizedText>(json::parse(R"({"zh":"清理","en":1})")).ok());
    EXPECT_NE(text, (LocalizedText{"清理", "clean"}));
    // Equal texts must hash alike, or unordered containers would miss them.
    EXPECT_EQ(std::hash<LocalizedText>{}(text), std::hash<LocalizedText>{}(LocalizedText{"清理", "Clean"}));
}

}  // namespace
}  // namespace sorvi::scan
