// A keyboard walk through the real Sorvi executable, with no pointer event at all: Tab, Space,
// Return, Escape and the window's shortcuts open every sheet once (the market's feature detail and
// removal, the protection list from Settings and from Smart Clean, Coding Agents' protection list,
// an agent's sessions, the editor chats, Quick Look of an entry and the clean confirmation). Each
// sheet must hold the keyboard: it opens with the focus on a control that shows its ring, Tab
// keeps the focus inside it, Escape closes it, and the focus is back on the control that opened
// it, with its ring. The home holds an agent's sessions and an editor chat database, laid out as
// on Linux.
// With SORVI_WALK_SHOTS naming a folder, the walk runs in English and Chinese, light and dark,
// and saves two pictures of every sheet: as it opened, and after five Tabs (for looking at them).
#include <QDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/testing/FeatureEndToEnd.h"
#include "plugins/editor-chats/testing/ChatDatabaseGenerator.h"

namespace {

namespace fs = std::filesystem;
namespace gen = sorvi::editorchats::testing;
using namespace sorvi::testing::automation;

class KeyboardWalkEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [name, days] : {std::pair{"a-old.jsonl", 200}, std::pair{"b-recent.jsonl", 3}}) {
            const std::string relative = std::string("home/.claude/projects/-home-you-app/") + name;
            m_root.writeFile(relative, "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"hello\"}}\n", 20'000);
            fs::last_write_time(m_root / relative, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
        }
        m_root.writeFile("home/.claude/local/claude", "#!/bin/sh\n", 200);
        m_root.makeDir("home/.config/Cursor/User/globalStorage");
        gen::GeneratedChatDatabase spec;
        for (std::uint32_t n = 1; n <= 3; ++n) {
            auto conversation = gen::generatedConversation(gen::generatedID(n), 120, 40,
                                                           1'760'000'000'000 - std::int64_t{n} * 86'400'000);
            conversation.title = "Conversation " + std::to_string(n);
            spec.conversations.push_back(conversation);
        }
        gen::generateChatDatabase(m_root.home() + "/.config/Cursor/User/globalStorage/state.vscdb", spec);
        m_root.writeSettings({"clean", "codingAgents"});
    }

    // Where the keyboard is.
    QString focus() { return m_sorvi->print(QStringLiteral("window"), QStringLiteral("activeFocusItem")); }

    // Each step says whether it worked; the walk stops at the first that did not.
    bool tabTo(const QString& name) {
        const QString answer = m_sorvi->run(QStringLiteral("tab-to ") + name);
        if (!answer.startsWith(QStringLiteral("error"))) return true;
        ADD_FAILURE() << answer.toStdString() << "\n" << m_sorvi->transcript();
        return false;
    }
    void key(const QString& sequence) {
        const QString answer = m_sorvi->run(QStringLiteral("key ") + sequence);
        ASSERT_FALSE(answer.startsWith(QStringLiteral("error"))) << answer.toStdString();
    }
    bool waitFor(const QString& object, const QString& property, const QString& value, int timeoutMs = 30000) {
        if (m_sorvi->waitFor(object, property, value, timeoutMs)) return true;
        ADD_FAILURE() << object.toStdString() << "." << property.toStdString() << " never became " << value.toStdString()
                      << "\n" << m_sorvi->transcript();
        return false;
    }
    void shot(const QString& name) {
        if (m_shots.isEmpty()) return;
        (void)m_sorvi->run(QStringLiteral("snapshot ") + m_shots + QLatin1Char('/') + m_variant + QLatin1Char('-') + name +
                          QStringLiteral(".png"));
    }

    // What opened a sheet: a control, which shows its ring for focus from the keyboard, or a
    // card, which shows it for any focus.
    enum class Opener { Control, Card };
    // Whether the item that has the keyboard shows its ring.
    bool focusRingShown(Opener kind) {
        const QString property = kind == Opener::Control ? QStringLiteral("activeFocusItem.visualFocus")
                                                         : QStringLiteral("activeFocusItem.activeFocus");
        return m_sorvi->print(QStringLiteral("window"), property) == QStringLiteral("true");
    }

    // The sheet (the automation's `target`, its properties read after `path`, e.g. a loader and
    // "item.") is open with the keyboard on a control with its ring: Tab moves the focus five
    // times and it stays inside; pictures are kept as it opened and with the ring on another
    // control; Escape closes it (`closedProperty` of `closedObject` turns "false") and the focus
    // is back on `opener`, with its ring.
    bool holdsKeyboard(const QString& target, const QString& path, const QString& name, const QString& opener,
                       const QString& closedObject, const QString& closedProperty, Opener kind = Opener::Control) {
        if (!waitFor(target, path + QStringLiteral("opened"), QStringLiteral("true")) ||
            !waitFor(target, path + QStringLiteral("hasKeyboard"), QStringLiteral("true"), 30000)) {
            return false;
        }
        EXPECT_TRUE(focusRingShown(Opener::Control)) << name.toStdString() << ": it opened without a ring on a control, the focus on " << focus().toStdString();
        shot(name + QStringLiteral("-opened"));
        for (int i = 0; i < 5; ++i) {
            key(QStringLiteral("Tab"));
            EXPECT_EQ(m_sorvi->print(target, path + QStringLiteral("hasKeyboard")), QStringLiteral("true"))
                << name.toStdString() << ": Tab " << i + 1 << " left the sheet for " << focus().toStdString();
        }
        shot(name);
        key(QStringLiteral("Escape"));
        if (!waitFor(closedObject, closedProperty, QStringLiteral("false"), 10000)) return false;
        EXPECT_EQ(focus(), opener) << name.toStdString() << ": the focus did not go back to its opener";
        EXPECT_TRUE(focusRingShown(kind)) << name.toStdString() << ": its opener " << opener.toStdString() << " shows no ring";
        return focus() == opener;
    }

    void walk(const QString& language, bool dark) {
        m_variant = language + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        m_sorvi = std::make_unique<SorviSession>();
        ASSERT_TRUE(m_sorvi->start(m_root.environment(language))) << m_sorvi->transcript();
        if (dark) (void)m_sorvi->run(QStringLiteral("set Theme dark true"));

        // The market: a feature's detail sheet from its card, then the removal sheet of an
        // installed one (Space on its card asks first).
        ASSERT_TRUE(tabTo(QStringLiteral("sidebarRow-market")));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("market")));
        ASSERT_TRUE(tabTo(QStringLiteral("card-duplicates")));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(holdsKeyboard(QStringLiteral("detailSheetLoader"), QStringLiteral("item."), QStringLiteral("market-detail"), QStringLiteral("card-duplicates"),
                      QStringLiteral("detailSheetLoader"), QStringLiteral("active"), Opener::Card));
        ASSERT_TRUE(tabTo(QStringLiteral("card-clean")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(holdsKeyboard(QStringLiteral("removalSheetLoader"), QStringLiteral("item."), QStringLiteral("market-removal"), QStringLiteral("card-clean"),
                      QStringLiteral("removalSheetLoader"), QStringLiteral("active"), Opener::Card));

        // The protection list from Settings, then from Smart Clean's header.
        key(QStringLiteral("Ctrl+,"));
        ASSERT_TRUE(waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("settings")));
        ASSERT_TRUE(tabTo(QStringLiteral("protectionListButton")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(holdsKeyboard(QStringLiteral("protectionSheetHost"), QStringLiteral("item."), QStringLiteral("settings-protection"),
                      QStringLiteral("protectionListButton"), QStringLiteral("protectionSheetHost"), QStringLiteral("active")));
        key(QStringLiteral("Ctrl+2"));
        ASSERT_TRUE(waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:clean")));
        ASSERT_TRUE(tabTo(QStringLiteral("protectionListButton")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(holdsKeyboard(QStringLiteral("protectionListPopup"), QString(), QStringLiteral("clean-protection"), QStringLiteral("protectionListButton"),
                      QStringLiteral("protectionListPopup"), QStringLiteral("visible")));

        // Coding Agents: its protection list, a scan, then the sessions of the agent's history
        // (Needs Review) and the editor chats of Cursor's database (Kept), each by its row's
        // "Look Inside".
        ASSERT_TRUE(tabTo(QStringLiteral("sidebarRow-plugin:codingAgents")));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:codingAgents")));
        ASSERT_TRUE(tabTo(QStringLiteral("protectionListButton")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(holdsKeyboard(QStringLiteral("protectionListPopup"), QString(), QStringLiteral("agents-protection"), QStringLiteral("protectionListButton"),
                      QStringLiteral("protectionListPopup"), QStringLiteral("visible")));
        ASSERT_TRUE(tabTo(QStringLiteral("scanButton")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 120000));
        ASSERT_TRUE(tabTo(QStringLiteral("bucketTile1")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(tabTo(QStringLiteral("lookInsideButton")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(holdsKeyboard(QStringLiteral("sessionsSheetLoader"), QStringLiteral("item."), QStringLiteral("agents-sessions"), QStringLiteral("lookInsideButton"),
                      QStringLiteral("codingAgentsPage"), QStringLiteral("sessionsOpen")));
        ASSERT_TRUE(tabTo(QStringLiteral("bucketTile2")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(tabTo(QStringLiteral("lookInsideButton")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(waitFor(QStringLiteral("chatsSheet"), QStringLiteral("content"), QStringLiteral("main")));
        ASSERT_TRUE(holdsKeyboard(QStringLiteral("chatsSheetLoader"), QStringLiteral("item."), QStringLiteral("editor-chats"), QStringLiteral("lookInsideButton"),
                      QStringLiteral("codingAgentsPage"), QStringLiteral("chatsOpen")));

        // Quick Look of the highlighted entry of Needs Review (Ctrl+Y) closes on Escape.
        ASSERT_TRUE(tabTo(QStringLiteral("bucketTile1")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(tabTo(QStringLiteral("entryList")));
        key(QStringLiteral("Down"));
        key(QStringLiteral("Ctrl+Y"));
        ASSERT_TRUE(waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("quickLook.shown"), QStringLiteral("true"), 10000));
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("quickLook.shown"), QStringLiteral("false"), 10000));

        // The clean confirmation: Space ticks the highlighted entry, Clean Selected asks first.
        ASSERT_TRUE(tabTo(QStringLiteral("entryList")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(tabTo(QStringLiteral("cleanSelectedButton")));
        key(QStringLiteral("Space"));
        ASSERT_TRUE(holdsKeyboard(QStringLiteral("cleanConfirmation"), QString(), QStringLiteral("agents-confirmation"), QStringLiteral("cleanSelectedButton"),
                      QStringLiteral("cleanConfirmation"), QStringLiteral("visible")));
        EXPECT_EQ(m_sorvi->print(QStringLiteral("codingAgentsPage"), QStringLiteral("taskRunning")), QStringLiteral("false"));

        EXPECT_EQ(m_sorvi->transcript().find("\nerror"), std::string::npos) << m_sorvi->transcript();
        (void)m_sorvi->run(QStringLiteral("quit"));
    }

    FixtureHome m_root{"sorvi-keyboard-walk"};
    std::unique_ptr<SorviSession> m_sorvi;
    QString m_shots = qEnvironmentVariable("SORVI_WALK_SHOTS");
    QString m_variant;
};

TEST_F(KeyboardWalkEndToEndTest, EverySheetOpensHoldsTheKeyboardAndGivesItBackWithoutAPointer) {
    if (m_shots.isEmpty()) {
        walk(QStringLiteral("en"), false);
        return;
    }
    QDir().mkpath(m_shots);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        for (const bool dark : {false, true}) {
            walk(language, dark);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
