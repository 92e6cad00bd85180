/*
 * Checks how the coding agents model hands out chat models: which entries get one, that a database
 * path keeps the same model, and what looking inside an entry opens. The first test passes
 * handmade entries straight to chatsModel(). The second feeds a report through the fake engine,
 * because looking inside goes by entry id and needs a finished scan. Both run on a fake plugin
 * context and on paths that are compared as text.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/coding-agents/CodingAgentsModel.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"
#include "plugins/coding-agents/tests/CodingAgentsFixture.h"
#include "plugins/editor-chats/CursorChatsModel.h"
#include "plugins/editor-chats/tests/EditorChatsTestSupport.h"

namespace sorvi::editorchats {
namespace {

using codingagents::CodingAgentEntry;
using codingagentsfeature::CodingAgentsModel;
using codingagentsfeature::CodingAgentsPlugin;
using Member = CodingAgentEntry::Member;

// The id is "db" for every entry, so the differing answers below must come from the agent, the
// kind and the members.
CodingAgentEntry entry(std::string agent, CodingAgentEntry::Kind kind, std::vector<Member> members) {
    return CodingAgentEntry("db", std::move(agent), kind, {"条目", "Entry"}, std::nullopt, std::move(members), "/h",
                            CodingAgentEntry::Handling::review(), std::nullopt, false);
}

TEST(CodingAgentsChatsModel, OneModelPerChatDatabaseWithItsFoldersBesideIt) {
    pluginkit::FakePluginContext fake(CodingAgentsPlugin::metadata());
    CodingAgentsModel agents(fake.context(), features::codingAgentsLiveChecks());
    const std::string database = "/h/custom/Cursor/User/globalStorage/state.vscdb";
    const Member state(database, 10, std::nullopt);
    const Member other("/h/custom/Cursor/User/globalStorage/other.db", 10, std::nullopt);

    // The other file comes first, so a model that simply took the first member would carry the
    // wrong id.
    CursorChatsModel* model = agents.chatsModel(entry("cursor", CodingAgentEntry::Kind::Database, {other, state}));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->id(), database);
    // The folder is worked out from the database path and not from a default home: two levels up
    // from the file is "/h/custom/Cursor/User", and workspaceStorage lies beside globalStorage
    // there.
    EXPECT_EQ(model->inputs().workspaces, "/h/custom/Cursor/User/workspaceStorage");
    const std::string storage = fake.storage().directory();
    EXPECT_EQ(model->inputs().cacheFile, storage + "/cursor-chat-sizes.json");
    EXPECT_EQ(model->inputs().unfinishedFile, storage + "/" + unfinishedFileName(database));
    EXPECT_FALSE(model->overview()) << "making the model reads nothing";
    // A new entry with a different member list still gets the same pointer, since the database
    // path decides.
    EXPECT_EQ(agents.chatsModel(entry("cursor", CodingAgentEntry::Kind::Database, {state})), model);

    const Member second("/h/other/Cursor/User/globalStorage/state.vscdb", 10, std::nullopt);
    CursorChatsModel* another = agents.chatsModel(entry("cursor", CodingAgentEntry::Kind::Database, {second}));
    ASSERT_NE(another, nullptr);
    EXPECT_NE(another, model);
    EXPECT_NE(another->inputs().unfinishedFile, model->inputs().unfinishedFile) << "each database its own record";

    // Each of these three changes one thing about an entry that would get a model: the agent, the
    // kind, or the state.vscdb member.
    EXPECT_EQ(agents.chatsModel(entry("windsurf", CodingAgentEntry::Kind::Database, {state})), nullptr);
    EXPECT_EQ(agents.chatsModel(entry("cursor", CodingAgentEntry::Kind::Cache, {state})), nullptr);
    EXPECT_EQ(agents.chatsModel(entry("cursor", CodingAgentEntry::Kind::Database, {other})), nullptr);
    // Without the live checks there is nothing to build a chat model from, so even the right entry
    // gives null.
    CodingAgentsModel withoutChats(fake.context(), {});
    EXPECT_EQ(withoutChats.chatsModel(entry("cursor", CodingAgentEntry::Kind::Database, {state})), nullptr);
}

TEST(CodingAgentsChatsModel, LookInsideOpensTheChatsOfTheEditorsDatabaseEntryAndTheSessionsOfAHistory) {
    using codingagentsfeature::testing::outcomeWith;
    using codingagentsfeature::testing::report;
    pluginkit::FakePluginContext fake(CodingAgentsPlugin::metadata());
    CodingAgentsModel agents(fake.context(), features::codingAgentsLiveChecks());
    const std::string database = "/h/.config/Cursor/User/globalStorage/state.vscdb";
    CodingAgentEntry chats("cursor-db", "cursor", CodingAgentEntry::Kind::Database, {"聊天记录", "Chat history"},
                           std::nullopt, {Member(database, 10, std::nullopt)}, "/h", CodingAgentEntry::Handling::review(),
                           std::nullopt, false);
    CodingAgentEntry history("claude-history", "claude", CodingAgentEntry::Kind::History, {"会话", "Sessions"},
                             std::nullopt, {Member("/h/.claude/projects/a.jsonl", 10, std::nullopt)}, "/h",
                             CodingAgentEntry::Handling::review(), std::nullopt, false);
    // Has the same database path as the chats entry but another agent, so the path alone cannot
    // make it open.
    CodingAgentEntry other("other-db", "windsurf", CodingAgentEntry::Kind::Database, {"库", "Database"}, std::nullopt,
                           {Member(database, 10, std::nullopt)}, "/h", CodingAgentEntry::Handling::review(), std::nullopt,
                           false);
    // The outcome has to be in place before the scan starts, and the scan has to settle before
    // entries can be found by id.
    fake.engine().setOutcome(outcomeWith(report({chats, history, other})), engine::ScanKind::codingAgents());
    testing::settled(agents.runScan());

    EXPECT_TRUE(agents.canLookInside("cursor-db"));
    EXPECT_TRUE(agents.canLookInside("claude-history"));
    EXPECT_FALSE(agents.canLookInside("other-db"));
    EXPECT_FALSE(agents.canLookInside("no-such-entry"));

    // Made after the scan, so the count of one further down covers just the opening.
    QSignalSpy opened(&agents, &CodingAgentsModel::chatsChanged);
    agents.lookInside("cursor-db");
    ASSERT_NE(agents.openChats(), nullptr);
    EXPECT_EQ(agents.openChats(), agents.chatsModel(chats)) << "the kept model of that database";
    EXPECT_EQ(agents.openSessions(), nullptr);
    EXPECT_EQ(opened.count(), 1);
    // Kept across the close to show that closing clears what is open but does not discard the
    // model.
    CursorChatsModel* shown = agents.openChats();
    agents.closeChats();
    EXPECT_EQ(agents.openChats(), nullptr);
    agents.lookInside("cursor-db");
    EXPECT_EQ(agents.openChats(), shown) << "reopening shows the same model";
    agents.closeChats();

    agents.lookInside("claude-history");
    EXPECT_NE(agents.openSessions(), nullptr);
    EXPECT_EQ(agents.openChats(), nullptr);
    agents.closeSessions();
    // Both views were closed before this call, so the two nulls show that it opened nothing.
    agents.lookInside("other-db");
    EXPECT_EQ(agents.openChats(), nullptr);
    EXPECT_EQ(agents.openSessions(), nullptr);
}

}  // namespace
}  // namespace sorvi::editorchats
