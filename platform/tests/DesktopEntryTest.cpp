/*
 * Pins down how desktop entry text becomes arguments, a program and typed values, and how unusable
 * text is turned down. An Exec string is first split by splitDesktopExec, and desktopExecProgram
 * then picks the program out of that list; a parsed entry gives both results through its own
 * methods. The later tests cover key lookup, malformed text, edits that must survive writing and
 * parsing again, and reading from disk, where failures carry an errno code.
 */
#include "platform/DesktopEntry.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using Arguments = std::optional<std::vector<std::string>>;

TEST(DesktopEntryTest, SplitsExecByTheDesktopEntryRules) {
    struct Case {
        std::string_view exec;
        Arguments expected;
    };
    // An unquoted field code such as %F is dropped, while a quoted "%f" stays as text and %%
    // becomes a single %. Quotes also keep an empty argument, so app "" x gives three. An open
    // quote, or nothing left once codes are dropped (%U alone), gives no list rather than an empty
    // one.
    const Case cases[] = {
        {"krita %F", std::vector<std::string>{"krita"}},
        {"  /home/u/Applications/Obsidian.AppImage  --no-sandbox %U",
         std::vector<std::string>{"/home/u/Applications/Obsidian.AppImage", "--no-sandbox"}},
        {"\"/home/u/My Apps/Tool.AppImage\" --name \"a \\\"b\\\" \\$c \\\\ \\`d\\`\"",
         std::vector<std::string>{"/home/u/My Apps/Tool.AppImage", "--name", "a \"b\" $c \\ `d`"}},
        {"sh -c \"echo 100%%\" \"%f\"", std::vector<std::string>{"sh", "-c", "echo 100%", "%f"}},
        {"app \"\" x", std::vector<std::string>{"app", "", "x"}},
        {"app \"unclosed", std::nullopt},
        {"   ", std::nullopt},
        {"%U", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(splitDesktopExec(c.exec), c.expected) << c.exec;
}

// The program an autostart entry runs ties it to an application: a wrapper is never the program.
TEST(DesktopEntryTest, TheProgramOfAnExecLooksThroughEnvAndShellCommands) {
    struct Case {
        std::string_view exec;
        std::optional<std::string> program;
    };
    // Options that take a value use up the next word: after env -i -u HOME --chdir=/tmp -C /opt,
    // neither HOME nor /opt is the program, and assignments are passed over, even the empty C=. A
    // shell command yields its first program, so "sleep 5; /opt/other" gives sleep. A shell around
    // one env still resolves, but the last row nests env and sh three deep and gives nothing,
    // although x stands at the end.
    const Case cases[] = {
        {"\"/home/u/My Apps/App.AppImage\" --minimized %U", "/home/u/My Apps/App.AppImage"},
        {"syncthing serve --no-browser", "syncthing"},
        {"env A=1 /home/u/Applications/App.AppImage", "/home/u/Applications/App.AppImage"},
        {"/usr/bin/env -i -u HOME --chdir=/tmp -C /opt B=2 C= \"/opt/My Tool/tool\" --x", "/opt/My Tool/tool"},
        {"env -uHOME -- /opt/tool", "/opt/tool"},
        {"env -S \"A=1 /opt/tool --flag\" more", "/opt/tool"},
        {"sh -c \"/home/u/Applications/App.AppImage --tray\"", "/home/u/Applications/App.AppImage"},
        {"bash -lc \"sleep 5; /opt/other\"", "sleep"},
        {"/bin/bash -c \"A=1 exec '/opt/My App/run' & true\" name", "/opt/My App/run"},
        {"sh -c \"\\\"/opt/a b/app\\\" --x\"", "/opt/a b/app"},
        {"sh -c \"exec -a Name env X=1 /opt/deep\"", "/opt/deep"},
        {"dash -e /home/u/bin/start.sh arg", "/home/u/bin/start.sh"},
        // Not known from the text: nothing, never the wrapper.
        {"env", std::nullopt},
        {"env A=1", std::nullopt},
        {"env --frobnicate /opt/tool", std::nullopt},
        {"env -u", std::nullopt},
        {"sh", std::nullopt},
        {"sh -c", std::nullopt},
        {"sh -c \"\\$HOME/Applications/App.AppImage\"", std::nullopt},
        {"sh -c \"`which app`\"", std::nullopt},
        {"sh -c \"'unclosed\"", std::nullopt},
        {"sh -c \"  # only a comment\"", std::nullopt},
        {"env sh -c \"env sh -c 'env sh -c x'\"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto arguments = splitDesktopExec(c.exec);
        // Every row has to split, so an expected nullopt comes from desktopExecProgram and not
        // from a broken Exec; stopping here also keeps the next line from dereferencing an empty
        // optional.
        ASSERT_TRUE(arguments) << c.exec;
        EXPECT_EQ(desktopExecProgram(*arguments), c.program) << c.exec;
    }
    const auto entry = DesktopEntry::parse("[Desktop Entry]\nExec=env GDK_BACKEND=x11 /opt/app/run %U\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->execProgram(), "/opt/app/run");
}

TEST(DesktopEntryTest, ReadsEscapesLocalisedNamesAndBooleans) {
    const auto entry = DesktopEntry::parse(
        "# written by hand\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Maps\n"
        "Name[zh]=地图\n"
        "Name[zh_TW]=地圖\n"
        "Comment=line\\none\\sand\\ttab\n"
        "Exec=\"/opt/My App/run\" --flag %u\n"
        "Hidden=true\n"
        "X-GNOME-Autostart-enabled=maybe\n"
        "[Desktop Action new]\n"
        "Name=New\n");
    ASSERT_TRUE(entry) << entry.error().describe();
    EXPECT_EQ(entry->string("Name"), "Maps");
    EXPECT_EQ(entry->localeString("Name", "zh_CN"), "地图");  // zh_CN falls back to zh
    EXPECT_EQ(entry->localeString("Name", "zh_TW"), "地圖");
    EXPECT_EQ(entry->localeString("Name", "fr_FR"), "Maps");
    // The parsed text holds the two-character escapes \n, \s and \t, which come back as newline,
    // space and tab.
    EXPECT_EQ(entry->string("Comment"), "line\none and\ttab");
    EXPECT_EQ(entry->execArguments(), (std::vector<std::string>{"/opt/My App/run", "--flag"}));
    EXPECT_EQ(entry->boolean("Hidden"), true);
    // The value "maybe" reads as no value, just like the absent NoDisplay below, so it can be told
    // apart from false.
    EXPECT_EQ(entry->boolean("X-GNOME-Autostart-enabled"), std::nullopt);
    EXPECT_EQ(entry->boolean("NoDisplay"), std::nullopt);
    EXPECT_EQ(entry->string("Name", "Desktop Action new"), "New");
    EXPECT_FALSE(entry->string("Missing"));
    EXPECT_TRUE(entry->hasGroup("Desktop Action new"));
}

TEST(DesktopEntryTest, RefusesTextThatIsNoDesktopEntry) {
    // In turn: no text, a key before any group, only a foreign group, an unclosed header, and a
    // line without an equals sign.
    for (const std::string_view text : {"", "Name=x\n", "[Other]\nName=x\n", "[Desktop Entry\nName=x\n",
                                        "[Desktop Entry]\njust words\n"}) {
        const auto entry = DesktopEntry::parse(text);
        ASSERT_FALSE(entry) << text;
        EXPECT_EQ(entry.error().code, EINVAL);
    }
}

TEST(DesktopEntryTest, WritesAKeyAndRemovesItKeepingTheRest) {
    auto entry = DesktopEntry::parse("# keep me\n[Desktop Entry]\nName=A\nExec=a\n");
    ASSERT_TRUE(entry);
    entry->setBoolean("Hidden", true);
    // Parsing the written text again shows that the change reached the text, not just the entry in
    // memory.
    auto hidden = DesktopEntry::parse(entry->text());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->boolean("Hidden"), true);
    EXPECT_NE(entry->text().find("# keep me"), std::string::npos);
    hidden->removeKey("Hidden");
    hidden->removeKey("Hidden");  // absent: no harm
    const std::string restored = hidden->text();
    EXPECT_EQ(restored.find("Hidden"), std::string::npos);
    EXPECT_NE(restored.find("# keep me"), std::string::npos);
    EXPECT_NE(restored.find("[Desktop Entry]\nName=A\nExec=a\n"), std::string::npos);
}

TEST(DesktopEntryTest, ReadsAFileAndFollowsALinkOnlyWhenAsked) {
    const sorvi::testing::TempDir dir("sorvi-desktop-entry");
    dir.writeFile("real.desktop", "[Desktop Entry]\nName=Real\n");
    dir.makeSymlink(dir / "real.desktop", "link.desktop");
    // The header line, "Name=" and the final newline add 22 bytes to kMaxBytes, so the file is
    // over the limit whatever that constant is.
    dir.writeFile("big.desktop", "[Desktop Entry]\nName=" + std::string(DesktopEntry::kMaxBytes, 'x') + "\n");

    EXPECT_EQ(DesktopEntry::readFile(dir / "real.desktop")->string("Name"), "Real");
    EXPECT_EQ(DesktopEntry::readFile(dir / "link.desktop").error().code, ELOOP);
    EXPECT_EQ(DesktopEntry::readFile(dir / "link.desktop", FinalLink::Follow)->string("Name"), "Real");
    EXPECT_EQ(DesktopEntry::readFile(dir / "big.desktop").error().code, EFBIG);
    EXPECT_EQ(DesktopEntry::readFile(dir / "missing.desktop").error().code, ENOENT);
}

}  // namespace
}  // namespace sorvi::platform
