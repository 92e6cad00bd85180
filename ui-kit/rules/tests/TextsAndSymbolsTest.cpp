#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/testing/BuildPath.h"
#include "ui-kit/rules/FeatureNotices.h"
#include "ui-kit/rules/KitTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"
#include "ui-kit/rules/SymbolCatalogue.h"
#include "platform/testing/TempDir.h"

namespace sorvi::kit {
namespace {

using scan::AppLanguagePreference;
using scan::AppLocalization;
using scan::AppResolvedLanguage;

// Points the process-wide language sources at fixed values for one test.
class LanguageFixture : public ::testing::Test {
protected:
    void TearDown() override { AppLocalization::setStandardSources(m_saved); }

    void use(AppLanguagePreference preference, std::vector<std::string> languages) {
        AppLocalization::setStandardSources(
            {[preference] { return preference; }, [languages] { return languages; }});
    }

private:
    scan::LanguageSources m_saved = AppLocalization::standardSources();
};

TEST_F(LanguageFixture, LPicksBySystemListAndExplicitPreference) {
    struct Case {
        AppLanguagePreference preference;
        std::vector<std::string> languages;
        std::string expected;
    };
    const Case cases[] = {
        {AppLanguagePreference::System, {"zh-Hant-TW", "en-US"}, "中"},
        {AppLanguagePreference::System, {"ZH"}, "中"},
        {AppLanguagePreference::System, {"en-CN", "zh-Hans"}, "en"},
        {AppLanguagePreference::System, {}, "en"},
        {AppLanguagePreference::Chinese, {"en-US"}, "中"},
        {AppLanguagePreference::English, {"zh-CN"}, "en"},
    };
    for (const Case& c : cases) {
        use(c.preference, c.languages);
        EXPECT_EQ(L("中", "en"), c.expected) << (c.languages.empty() ? "" : c.languages.front());
    }
}

TEST_F(LanguageFixture, LfEvaluatesOnlyTheChosenText) {
    int zhRuns = 0;
    int enRuns = 0;
    use(AppLanguagePreference::English, {});
    EXPECT_EQ(Lf([&] { ++zhRuns; return std::string("中"); }, [&] { ++enRuns; return std::string("en"); }), "en");
    EXPECT_EQ(zhRuns, 0);
    EXPECT_EQ(enRuns, 1);
    use(AppLanguagePreference::Chinese, {});
    EXPECT_EQ(Lf([&] { ++zhRuns; return std::string("中"); }, [&] { ++enRuns; return std::string("en"); }), "中");
    EXPECT_EQ(zhRuns, 1);
    EXPECT_EQ(enRuns, 1);
}

TEST_F(LanguageFixture, RelativeTimeSaysJustNowUnderAMinuteAndAfterTheReference) {
    using namespace std::chrono;
    const system_clock::time_point reference = system_clock::from_time_t(1'700'000'000);
    use(AppLanguagePreference::English, {});
    EXPECT_EQ(relativeTime(reference - milliseconds(59'900), reference), "just now");
    EXPECT_EQ(relativeTime(reference + seconds(30), reference), "just now");
    EXPECT_NE(relativeTime(reference - seconds(60), reference), "just now");
    use(AppLanguagePreference::Chinese, {});
    EXPECT_EQ(relativeTime(reference - seconds(5), reference), "刚刚");
    EXPECT_NE(relativeTime(reference - hours(3), reference).find("3"), std::string::npos);
}

TEST(KitTextTest, BothLanguagesOfTheControlTexts) {
    EXPECT_EQ(kitText(KitText::Dismiss, AppResolvedLanguage::Chinese), "关闭");
    EXPECT_EQ(kitText(KitText::Dismiss, AppResolvedLanguage::English), "Dismiss");
    EXPECT_EQ(kitText(KitText::CancelScan, AppResolvedLanguage::English), "Cancel Scan");
    EXPECT_EQ(kitText(KitText::ClearAll, AppResolvedLanguage::Chinese), "取消全选");
    EXPECT_EQ(kitText(KitText::NotSelected, AppResolvedLanguage::English), "Not selected");
    EXPECT_EQ(kitText(KitText::RowToggleHint, AppResolvedLanguage::Chinese), "点整行切换选择");
    EXPECT_EQ(kitText(KitText::Off, AppResolvedLanguage::Chinese), "关");
}

TEST(SymbolCatalogueTest, SortedUniqueAndResolvable) {
    const auto table = symbolCatalogue();
    ASSERT_FALSE(table.empty());
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const SymbolEntry& a, const SymbolEntry& b) { return a.name < b.name; }));
    EXPECT_EQ(std::adjacent_find(table.begin(), table.end(),
                                 [](const SymbolEntry& a, const SymbolEntry& b) { return a.name == b.name; }),
              table.end());
    for (const SymbolEntry& e : table) {
        EXPECT_EQ(symbolCodepoint(e.name), e.codepoint) << e.name;
        EXPECT_GE(e.codepoint, 0xE000u) << e.name;  // private-use area of the icon font
    }
    EXPECT_EQ(symbolCodepoint("exclamationmark.triangle.fill"), 0xE002u);
    EXPECT_EQ(symbolCodepoint("no.such.symbol"), std::nullopt);
}

std::vector<std::filesystem::path> kitQmlFiles() {
    std::vector<std::filesystem::path> files;
    for (const std::string& dir : {::sorvi::testing::buildPath(SORVI_KIT_QML_DIR), ::sorvi::testing::buildPath(SORVI_KIT_TEST_QML_DIR)}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (entry.path().extension() == ".qml") {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

// The texts the tested rules build are read from them by the kit's views, never written out a
// second time in QML, where a change to one copy would leave the other behind.
TEST(KitQmlSourcesTest, TextsOfTheTestedRulesAreNotWrittenAgainInQml) {
    using scan::AppResolvedLanguage;
    std::vector<std::string> texts;
    for (const ReviewText text : {ReviewText::QuickLook, ReviewText::ShowInFileManager, ReviewText::RowHint}) {
        texts.push_back(reviewText(text).zh);
        texts.push_back(reviewText(text).en);
    }
    for (const AppResolvedLanguage language : {AppResolvedLanguage::Chinese, AppResolvedLanguage::English}) {
        texts.push_back(FeatureNotices::showTitle(language));
        texts.push_back(FeatureNotices::backHelp(std::nullopt, language));
        texts.push_back(FeatureNotices::currentPathLabel(language));
        // The fixed parts of the busy notice around the blocked action.
        const std::string busy = FeatureNotices::busyElsewhereMessage(std::nullopt, "\x01", language);
        texts.push_back(busy.substr(0, busy.find('\x01')));
        texts.push_back(busy.substr(busy.find('\x01') + 1));
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(::sorvi::testing::buildPath(SORVI_KIT_QML_DIR))) {
        if (entry.path().extension() != ".qml") continue;
        ++files;
        const std::string source = sorvi::testing::readFileText(entry.path().string());
        for (const std::string& text : texts) {
            EXPECT_EQ(source.find("\"" + text + "\""), std::string::npos) << entry.path().filename() << ": " << text;
        }
    }
    EXPECT_GT(files, 20);
}

// The sources of everything a person sees (tests, test helpers and fakes excepted), each with
// its path below the checkout and its text.
struct SourceFile {
    std::string path;
    std::string text;
};

std::vector<SourceFile> productSources() {
    const std::filesystem::path root = ::sorvi::testing::buildPath(SORVI_SOURCE_ROOT_DIR);
    std::vector<SourceFile> files;
    for (const char* top : {"app", "core", "engine", "plugin-host", "plugin-kit", "plugins", "ui-kit", "platform"}) {
        if (!std::filesystem::is_directory(root / top)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(root / top); it != std::filesystem::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_directory() && (name == "tests" || name == "testing" || name == "fakes")) {
                it.disable_recursion_pending();
                continue;
            }
            const std::string extension = it->path().extension().string();
            if (extension != ".cpp" && extension != ".h" && extension != ".qml" && extension != ".js") continue;
            files.push_back({it->path().lexically_relative(root).generic_string(), sorvi::testing::readFileText(it->path().string())});
        }
    }
    return files;
}

// The Chinese texts say "click" one way, 点 (点「重新分析」, 点整行切换选择), as the designed
// texts mostly do, on every page: never 点按, 点击 or 点一下.
TEST(SourceTextsTest, ChineseSaysClickOneWay) {
    const std::vector<std::string> others = {"点按", "点击", "点一下"};
    const std::vector<SourceFile> files = productSources();
    for (const SourceFile& file : files) {
        for (const std::string& other : others) {
            EXPECT_EQ(file.text.find(other), std::string::npos) << file.path << ": " << other;
        }
    }
    EXPECT_GT(files.size(), 500u);
}

// Names in a line are joined by one rule, scan::listSeparator (scan::joinedList): a list joined
// by hand with its own "、" drifts from the others the day the rule changes.
TEST(SourceTextsTest, NamesAreJoinedByTheListRuleAlone) {
    const std::string rule = "core/scan-model/ListSeparator.h";
    const std::vector<SourceFile> files = productSources();
    bool ruleSeen = false;
    for (const SourceFile& file : files) {
        const bool hasLiteral = file.text.find("\"、\"") != std::string::npos || file.text.find("'、'") != std::string::npos;
        if (file.path == rule) {
            ruleSeen = hasLiteral;
            continue;
        }
        EXPECT_FALSE(hasLiteral) << file.path << " joins names by hand: use scan::joinedList or scan::listSeparator";
    }
    EXPECT_TRUE(ruleSeen) << rule << " holds the separator";
}

// The expressions of a C++ source that join an error's raw description (`describe()`, English,
// with the whole path) to a Chinese literal: directly, or through a variable it was put in.
std::vector<std::string> rawCausesAfterChinese(const std::string& text) {
    static const std::regex assigned(R"re((\w+)\s*=\s*[^;=]*\.describe\(\)\s*;)re");
    std::vector<std::string> raw;
    for (std::sregex_iterator it(text.begin(), text.end(), assigned), end; it != end; ++it) raw.push_back((*it)[1].str());
    // Whether the literal that the `+` at `at` follows holds a byte of a multi-byte character.
    const auto chineseLiteralBefore = [&text](std::size_t at) {
        const std::size_t end = text.find_last_not_of(" \t\n", at - 1);
        if (end == std::string::npos || end == 0 || text[end] != '"') return false;
        const std::size_t start = text.rfind('"', end - 1);
        return start != std::string::npos &&
               std::any_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(end),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; };
    std::vector<std::string> found;
    for (std::size_t plus = text.find('+'); plus != std::string::npos; plus = text.find('+', plus + 1)) {
        if (plus == 0 || !chineseLiteralBefore(plus)) continue;
        const std::size_t operand = text.find_first_not_of(" \t\n", plus + 1);
        if (operand == std::string::npos) continue;
        const std::string expression = text.substr(operand, text.find_first_of(",;}\n", operand) - operand);
        bool rawCause = expression.find(".describe()") != std::string::npos;
        for (const std::string& name : raw) {
            rawCause = rawCause || (expression.starts_with(name) && (expression.size() == name.size() || !isName(expression[name.size()])));
        }
        if (rawCause) found.push_back(expression);
    }
    return found;
}

// A cause from the system reaches a Chinese text in one style: through scan::SystemMessageText,
// which translates the reason and writes places from "~" on. The raw description joined to a
// Chinese literal is the other style (English system text, the whole path).
TEST(SourceTextsTest, ChineseTextsTakeTheSystemsCauseThroughTheMessageRule) {
    // What the check finds, on the style it refuses and on the one it keeps.
    EXPECT_EQ(rawCausesAfterChinese("const std::string cause = saved.error().describe();\n"
                                    "return {\"无法保存设置：\" + cause, \"The setting could not be saved: \" + cause};"),
              std::vector<std::string>{"cause"});
    EXPECT_EQ(rawCausesAfterChinese("return {\"无法保存：\" + error.describe(), \"x\"};"),
              std::vector<std::string>{"error.describe()"});
    EXPECT_TRUE(rawCausesAfterChinese("const scan::LocalizedText cause = scan::SystemMessageText::localized(e.describe());\n"
                                      "return {\"无法保存设置：\" + cause.zh, \"The setting could not be saved: \" + cause.en};")
                    .empty());
    const std::vector<SourceFile> files = productSources();
    for (const SourceFile& file : files) {
        if (!file.path.ends_with(".cpp")) continue;
        for (const std::string& expression : rawCausesAfterChinese(file.text)) {
            ADD_FAILURE() << file.path << ": a Chinese text joined to " << expression
                          << "; take the cause through scan::SystemMessageText";
        }
    }
    EXPECT_GT(files.size(), 500u);
}

// Whether a string holds Chinese: the lead byte of a CJK ideograph in UTF-8.
bool holdsChinese(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xE4 && byte <= 0xE9;
    });
}

// The texts a person reads in a source, in both languages. A text is written in both languages
// side by side: a table's row ({"复制", "Copy"}), a LocalizedText, a choice by the language
// (english ? "Stays in place: " + path : "保留原处：" + path). So the literals of a stretch of code
// between two of ";", "{" and "}" that holds a Chinese literal are its texts: the Chinese ones,
// and the English ones, told from the keys and raw values beside them by a space or a capital
// first letter ("Copy", "removal failed (unlinkat)"; not "copy" nor "trash"). Comments are no
// texts; a raw string literal is read whole.
std::vector<std::string> personTexts(std::string_view source) {
    std::vector<std::vector<std::string>> stretches(1);
    const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    std::size_t at = 0;
    while (at < source.size()) {
        const char c = source[at];
        if (source.substr(at, 2) == "//") {
            at = source.find('\n', at);
            if (at == std::string_view::npos) break;
        } else if (source.substr(at, 2) == "/*") {
            at = source.find("*/", at + 2);
            if (at == std::string_view::npos) break;
            at += 2;
        } else if (c == 'R' && at + 1 < source.size() && source[at + 1] == '"' && (at == 0 || !isName(source[at - 1]))) {
            const std::size_t open = source.find('(', at + 2);
            if (open == std::string_view::npos) break;
            const std::string closing = ")" + std::string(source.substr(at + 2, open - at - 2)) + "\"";
            const std::size_t close = source.find(closing, open + 1);
            if (close == std::string_view::npos) break;
            stretches.back().emplace_back(source.substr(open + 1, close - open - 1));
            at = close + closing.size();
        } else if (c == '"' || (c == '\'' && (at == 0 || !isName(source[at - 1])))) {  // not 1'000'000
            std::string text;
            ++at;
            while (at < source.size() && source[at] != c && source[at] != '\n') {
                if (source[at] == '\\' && at + 1 < source.size()) text += source[at++];
                text += source[at++];
            }
            stretches.back().push_back(std::move(text));
            ++at;
        } else {
            if (c == ';' || c == '{' || c == '}') stretches.emplace_back();
            ++at;
        }
    }
    std::vector<std::string> texts;
    for (const std::vector<std::string>& stretch : stretches) {
        if (std::none_of(stretch.begin(), stretch.end(), [](const std::string& t) { return holdsChinese(t); })) continue;
        for (const std::string& text : stretch) {
            const bool english = text.find(' ') != std::string::npos || (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) != 0);
            if (holdsChinese(text) || english) texts.push_back(text);
        }
    }
    return texts;
}

// No line a person reads names a system call. A cause that carries one (a platform error's
// "unlinkat ~/x: Permission denied") reads in words through the one cause rule, in both
// languages; and no text of ours writes one, in either language (personTexts).
TEST(SourceTextsTest, NoTextAPersonReadsNamesASystemCall) {
    const std::vector<std::string_view> calls = scan::SystemMessageText::systemCallNames();
    ASSERT_FALSE(calls.empty());
    const auto namesCall = [&calls](const std::string& line) -> std::optional<std::string_view> {
        for (const std::string_view call : calls) {
            for (std::size_t at = line.find(call); at != std::string::npos; at = line.find(call, at + 1)) {
                const bool starts = at == 0 || std::isalnum(static_cast<unsigned char>(line[at - 1])) == 0;
                const std::size_t end = at + call.size();
                const bool ends = end == line.size() || std::isalnum(static_cast<unsigned char>(line[end])) == 0;
                if (starts && ends) return call;
            }
        }
        return std::nullopt;
    };
    for (const std::string_view call : calls) {
        const std::string cause = std::string(call) + " /tmp/x: Permission denied";
        for (const auto language : {scan::AppResolvedLanguage::English, scan::AppResolvedLanguage::Chinese}) {
            const std::string shown = scan::SystemMessageText::in(cause, language);
            EXPECT_FALSE(namesCall(shown)) << cause << " reads " << shown;
        }
    }
    // What the sweep reads as a person's text, in each form a text takes.
    const std::string written =
        "const LocalizedText failed{\"删除失败\", \"removal failed (unlinkat)\"};  // \"fsync\" in a comment\n"
        "return english ? \"Stays in place: \" + path + \".\" : \"保留原处：\" + path;\n"
        "{\"copy\", \"复制\", \"Copy\"},\n"
        "const auto raw = QStringLiteral(\"trash\");\n"
        "const char* table = R\"(\"x\" \"Not a text\")\";\n"
        "row(\"rename\", \"Rename it\");\n";
    EXPECT_EQ(personTexts(written), (std::vector<std::string>{"删除失败", "removal failed (unlinkat)", "Stays in place: ",
                                                              "保留原处：", "复制", "Copy"}));
    EXPECT_EQ(namesCall("removal failed (unlinkat)"), std::optional<std::string_view>("unlinkat"));

    const std::vector<SourceFile> files = productSources();
    for (const SourceFile& file : files) {
        // The operations' own names, and the rule's table that words them.
        if (file.path.starts_with("platform/") || file.path == "core/scan-model/SystemMessageText.cpp") continue;
        for (const std::string& text : personTexts(file.text)) {
            if (const auto call = namesCall(text)) ADD_FAILURE() << file.path << ": \"" << text << "\" names " << *call;
        }
    }
    EXPECT_GT(files.size(), 500u);
}

// Every symbol a QML file names (as `symbol: "…"`, `systemImage: "…"` or `symbolName("…")`)
// has a glyph in the catalogue.
TEST(KitQmlSourcesTest, EverySymbolNameUsedInQmlHasAGlyph) {
    const std::regex use(R"re((?:symbol|systemImage|symbolName)\s*[:(=]\s*"([^"]+)")re");
    const auto files = kitQmlFiles();
    ASSERT_FALSE(files.empty());
    int uses = 0;
    for (const auto& file : files) {
        const std::string text = sorvi::testing::readFileText(file.string());
        for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) {
            ++uses;
            EXPECT_TRUE(symbolCodepoint((*it)[1].str())) << file.filename() << ": " << (*it)[1].str();
        }
    }
    EXPECT_GT(uses, 5);
}

// A Text or Label element must set textFormat: Text.PlainText in its own block, so outside data
// (a file named "<img src=…>") is shown as written, never rendered as rich text.
TEST(KitQmlSourcesTest, EveryTextElementIsPlainText) {
    const std::regex element(R"re((^|[\s{;])(Text|Label|T\.Label)\s*\{)re");
    for (const auto& file : kitQmlFiles()) {
        const std::string text = sorvi::testing::readFileText(file.string());
        for (std::sregex_iterator it(text.begin(), text.end(), element), end; it != end; ++it) {
            // The element's block, matched by brace depth.
            std::size_t pos = static_cast<std::size_t>(it->position(0) + it->length(0));
            int depth = 1;
            const std::size_t begin = pos;
            while (pos < text.size() && depth > 0) {
                depth += text[pos] == '{' ? 1 : (text[pos] == '}' ? -1 : 0);
                ++pos;
            }
            const std::string block = text.substr(begin, pos - begin);
            EXPECT_NE(block.find("textFormat: Text.PlainText"), std::string::npos)
                << file.filename() << " at offset " << it->position(0);
        }
    }
}

}  // namespace
}  // namespace sorvi::kit
