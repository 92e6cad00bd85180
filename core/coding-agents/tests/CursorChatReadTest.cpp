/*
 * Exercises the reading side of the Cursor chat database code: opening the SQLite file, listing
 * conversations, paging messages, summing sizes and finding the default location. Apart from the
 * location test, a test builds a small database in a TempDir through FixtureDb, usually inside a
 * block so that the writer is gone before the reader opens the file. It then calls
 * CursorChatDatabase or SQLiteFile and compares the answer with values worked out by hand from the
 * rows. Conversations live in composerHeaders, while cursorDiskKV holds further data under keys
 * that start with a kind and usually go on with a conversation id. The shared fixture pins the
 * display language, because error texts and untitled names are compared literally.
 */
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/coding-agents/CursorChatDatabase.h"
#include "core/coding-agents/SQLiteFile.h"
#include "core/coding-agents/tests/ChatFixture.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/HomeLayout.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;
using testing::FixtureDb;
using namespace std::chrono_literals;

// Fixture rows give their dates as millisecond counts, so header("A", 1000, 5000, ...) is expected
// back as millis(1000) and millis(5000).
CursorChatTime millis(std::int64_t ms) { return CursorChatTime(std::chrono::milliseconds(ms)); }

// The localization sources are global state, so the fixture replaces them for one test and puts
// the previous ones back afterwards. The aliases below give the same fixture a separate suite name
// for each area.
class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // Saving has to come before replacing, or TearDown would restore the English override and
        // leak it into later tests.
        m_saved = scan::AppLocalization::standardSources();
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
    }
    void TearDown() override { scan::AppLocalization::setStandardSources(m_saved); }

private:
    scan::LanguageSources m_saved;
};

using CursorChatAccessTest = EnglishTexts;
using CursorChatOverviewTest = EnglishTexts;
using CursorChatMessagesTest = EnglishTexts;
using CursorChatSizesTest = EnglishTexts;

TEST_F(CursorChatAccessTest, ReadOnlyUriIsPercentEncodedSoFolderNamesCannotAddParametersOrNameAnotherFile) {
    // The space becomes %20 while the slashes stay, and the parameters follow the one unencoded
    // question mark.
    EXPECT_EQ(SQLiteFile::readOnlyUri("/h/a b/state.vscdb", "mode=ro"), "file:///h/a%20b/state.vscdb?mode=ro");
    // A path with two leading slashes keeps them behind the empty authority. With fewer slashes,
    // "h" would be read as a host name instead of a folder.
    EXPECT_EQ(SQLiteFile::readOnlyUri("//h/x", "mode=ro"), "file:////h/x?mode=ro");
    TempDir dir;
    // A decoy where an unencoded "?" would end the path, and the real file below the odd name.
    dir.makeDir("odd?mode=rw&immutable=0#x%41");
    {
        // The decoy holds neither of the tables checked below, so opening it by mistake turns the
        // hasTables check false.
        FixtureDb decoy(dir / "odd");
        decoy.exec("CREATE TABLE decoy (x)");
        FixtureDb real(dir / "odd?mode=rw&immutable=0#x%41/state.vscdb");
        real.createEditorTables();
    }
    auto file = SQLiteFile::openReadOnly(dir / "odd?mode=rw&immutable=0#x%41/state.vscdb");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->hasTables({"composerHeaders", "cursorDiskKV"}).value(), true);
    // An empty list of required tables is satisfied by any database that can be read.
    EXPECT_EQ(file->hasTables({}).value(), true);
    // Read-only really: a write fails.
    EXPECT_FALSE(file->run("CREATE TABLE t (x)").ok());

    // SQLite does not look at a file's header until the first access, so reporting cannotOpen for
    // plain text requires openReadOnly to read from the file and not just obtain a handle.
    dir.writeFile("text.vscdb", "this is not a database, just some text long enough to be read as a header");
    for (const std::string& path : {dir / "missing.vscdb", dir / "text.vscdb"}) {
        auto failed = SQLiteFile::openReadOnly(path);
        ASSERT_FALSE(failed.ok()) << path;
        EXPECT_EQ(failed.error(), CursorChatFailure::cannotOpen());
    }
    EXPECT_EQ(SQLiteFile::openReadWrite(dir / "missing.vscdb").error(), CursorChatFailure::cannotOpen());
    EXPECT_FALSE(platform::lstatPath(dir / "missing.vscdb").ok()) << "the read-write opening never creates the file";
}

TEST_F(CursorChatAccessTest, FallsBackToAnImmutableReadWhenAnOrdinaryReadOnlyOpeningCannotRead) {
    TempDir dir;
    const std::string path = dir / "crashed.vscdb";
    {
        FixtureDb db(path);
        db.createEditorTables();
        db.exec("BEGIN");
        // About 200 kB of rows, far more than the two cached pages the child is allowed below. The
        // loop index is passed on as the second argument of fixtureValue.
        for (int i = 0; i < 200; ++i) db.put("bubbleId:x:" + std::to_string(i), testing::fixtureValue(1000, static_cast<std::uint32_t>(i)));
        db.exec("COMMIT");
    }
    // A writer dies mid-transaction after spilling pages: its hot journal must be rolled back
    // before the file can be read, which a read-only connection cannot do.
    const int status = testing::runInChild([&path] {
        // The child opens a connection of its own, since a SQLite connection must not be carried
        // across a fork.
        FixtureDb db(path);
        // With room for two pages, the UPDATE has to write changed pages into the database file
        // before any commit, and the journal must reach the disk ahead of them. With a large cache
        // the changes could stay in memory and leave nothing to roll back.
        db.exec("PRAGMA cache_size = 2");
        db.exec("BEGIN");
        db.exec("UPDATE cursorDiskKV SET value = 'changed'");
        ::_exit(7);
    });
    // Status 7 shows that the child got as far as _exit, which skips destructors, so its
    // connection neither rolled back nor removed the journal.
    ASSERT_EQ(status, 7);
    // Confirms the precondition: without a filled journal the ordinary read-only opening would
    // work and the fallback would go untested.
    ASSERT_GT(testing::fileSizes(path + "-journal").size, 0);
    auto file = SQLiteFile::openReadOnly(path);
    ASSERT_TRUE(file.ok());
    std::int64_t rows = 0;
    ASSERT_TRUE(file->queryValue("SELECT count(*) FROM cursorDiskKV", {}, rows).ok());
    // An immutable read ignores the journal and may see a mix of old and changed values. The
    // UPDATE neither adds nor removes rows, so the count is still a fair check.
    EXPECT_EQ(rows, 200);
}

TEST_F(CursorChatAccessTest, QueryValueLeavesTheVariableOnNoRowAndStoresZeroForNull) {
    TempDir dir;
    { FixtureDb db(dir / "s.vscdb"); db.createEditorTables(); }
    auto file = SQLiteFile::openReadOnly(dir / "s.vscdb");
    ASSERT_TRUE(file.ok());
    // 42 is a marker that neither query can produce, which makes "left alone" distinguishable from
    // "set to zero".
    std::int64_t value = 42;
    // The table is empty, so this query succeeds without yielding a row.
    ASSERT_TRUE(file->queryValue("SELECT 1 FROM cursorDiskKV", {}, value).ok());
    EXPECT_EQ(value, 42);
    // An aggregate over an empty table still yields one row, holding NULL, and that is stored as
    // 0. Callers who need to tell NULL from zero cannot do so from the variable.
    ASSERT_TRUE(file->queryValue("SELECT max(rowid) FROM cursorDiskKV", {}, value).ok());
    EXPECT_EQ(value, 0);
    auto failed = file->queryValue("SELECT nope FROM cursorDiskKV", {}, value);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), CursorChatFailure::Kind::ReadFailed);
    // The detail carries the name of the unknown column, and the description shown to the user is
    // a fixed English prefix followed by that detail.
    EXPECT_NE(failed.error().detail().find("nope"), std::string::npos);
    EXPECT_EQ(failed.error().errorDescription(), "Reading Cursor's chat database failed: " + failed.error().detail());
}

// Builds one workspace folder below "ws". An empty composers or workspaceJson leaves the
// corresponding file out, which gives incomplete folders. The composers text is pasted into an SQL
// literal as it is, so it must not contain a single quote.
void writeWorkspace(const TempDir& dir, const std::string& name, const std::string& composers, const std::string& workspaceJson) {
    dir.makeDir("ws/" + name);
    if (!composers.empty()) {
        FixtureDb db(dir / ("ws/" + name + "/state.vscdb"));
        db.exec("CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)");
        db.exec("INSERT INTO ItemTable VALUES ('composer.composerData', '" + composers + "')");
    }
    if (!workspaceJson.empty()) dir.writeFile("ws/" + name + "/workspace.json", workspaceJson);
}

// Each fixture row stands for one listing rule, and the expected vector below also fixes the
// order.
TEST_F(CursorChatOverviewTest, ListsConversationsWithSubAgentsProjectsAndListings) {
    TempDir dir;
    const std::string db = dir / "state.vscdb";
    {
        FixtureDb f(db);
        f.createEditorTables();
        // The title is trimmed to "Title A", and a subtitle of blanks counts as absent.
        f.header("A", 1000, 5000, R"({"name":" Title A \n","subtitle":"  ","workspaceIdentifier":{"uri":{"fsPath":"/proj/a"}}})");
        // A sub-agent may name its parent through rootParentConversationId or, like S1, through
        // parentComposerId. Both end up under A, as S1 then S2 although S2 is inserted first.
        f.header("S2", 1100, 1200, R"({"subagentInfo":{"rootParentConversationId":"A"}})", true);
        f.header("S1", 1100, 1200, R"({"subagentInfo":{"parentComposerId":"A"}})", true);
        // No conversation "ghost" exists, so this sub-agent is listed in its own right instead of
        // vanishing. Its zero creation time is read as no date.
        f.header("Orphan", 0, 7000, R"({"name":"orphan sub","subagentInfo":{"parentComposerId":"ghost"}})", true, true);
        // A row that names itself as parent stays a top-level conversation and does not appear
        // among its own sub-agents.
        f.header("Self", 3000, 0, R"({"name":"self","subagentInfo":{"parentComposerId":"Self"}})", true);
        f.header("D", 2000, 0, R"({"name":"d","workspaceIdentifier":{"uri":{"fsPath":"/own"}}})");
        // Unreadable JSON costs the title and the project, but the conversation is still listed.
        f.header("E", 0, 0, "{not json");
        // In SQL, NOT IN against a set containing NULL is never true, so a lookup written that way
        // would lose B and C because of this one row.
        f.exec("INSERT INTO composerHeaders (composerId, value) VALUES (NULL, '{}')");  // must not hide header-less rows
        f.put("composerData:A", R"({"name":"ignored: A has a header"})");
        f.put("composerData:B", R"({"name":"Bee","createdAt":4000})");
        // B and C have no header and are found through their composerData keys. C's blank name
        // gives the untitled text and sets the last field of the expected entry.
        f.put("composerData:C", R"({"name":"  ","lastUpdatedAt":6000})");
        f.put("composerData:SB", R"({"createdAt":4500,"subagentInfo":{"parentComposerId":"B"}})");
        // Shares the leading letters of composerData but not the colon after them, so it must not
        // produce a conversation.
        f.put("composerDataX:Z", "{}");
    }
    // C gets its project from this folder, with %20 decoded to a space. D keeps "/own" from its
    // header, and the entry without a composerId is passed over.
    writeWorkspace(dir, "ws1", R"({"allComposers":[{"composerId":"C"},{"composerId":"D"},{"x":1}]})",
                   R"({"folder":"file:///home/u/My%20Proj"})");
    // C is named here too but stays with ws1. B takes this folder's project, and since the URI is
    // not a file URI it is kept as written.
    writeWorkspace(dir, "ws2", R"({"allComposers":[{"composerId":"C"},{"composerId":"B"}]})",
                   R"({"workspace":"vscode-remote://ssh-remote/x"})");
    // Without a state.vscdb the folder names no conversations, so "/never" turns up nowhere in the
    // result.
    writeWorkspace(dir, "ws3", "", R"({"folder":"file:///never"})");

    auto overview = CursorChatDatabase::overview(db, dir / "ws");
    ASSERT_TRUE(overview.ok()) << overview.error().errorDescription();
    EXPECT_EQ(overview->databasePath, db);
    EXPECT_EQ(overview->fileBytes, sorvi::testing::allocatedBytes(db));
    // Newest first by the update time, or by the creation time where there is no update: 7000,
    // 6000, 5000, 4000, 3000, 2000, and the undated E last.
    const std::vector<CursorChatConversation> expected{
        {"Orphan", "orphan sub", std::nullopt, std::nullopt, std::nullopt, millis(7000), true, CursorChatListing::Current, {}},
        {"C", "Untitled conversation", std::nullopt, "/home/u/My Proj", std::nullopt, millis(6000), false, CursorChatListing::Project, {}, true},
        {"A", "Title A", std::nullopt, "/proj/a", millis(1000), millis(5000), false, CursorChatListing::Current, {"S1", "S2"}},
        {"B", "Bee", std::nullopt, "vscode-remote://ssh-remote/x", millis(4000), std::nullopt, false, CursorChatListing::Project, {"SB"}},
        {"Self", "self", std::nullopt, std::nullopt, millis(3000), std::nullopt, false, CursorChatListing::Current, {}},
        {"D", "d", std::nullopt, "/own", millis(2000), std::nullopt, false, CursorChatListing::Current, {}},
        {"E", "Untitled conversation", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, CursorChatListing::Current, {}, true},
    };
    EXPECT_EQ(overview->conversations, expected);
    // A conversation without a title shows the untitled text of the language it is shown in.
    EXPECT_EQ(expected[1].shownTitle(scan::AppResolvedLanguage::Chinese), "没有标题的对话");
    EXPECT_EQ(expected[1].shownTitle(scan::AppResolvedLanguage::English), "Untitled conversation");
    EXPECT_EQ(expected[2].shownTitle(scan::AppResolvedLanguage::Chinese), "Title A");
    // C is known through a workspace folder and has no header, and it cannot be deleted. A has a
    // header and can be.
    EXPECT_FALSE(expected[1].canBeDeleted());
    EXPECT_TRUE(expected[2].canBeDeleted());

    // Without a workspace folder to consult, nothing lists B and C any more, so their listing
    // becomes None.
    auto withoutWorkspaces = CursorChatDatabase::overview(db, std::nullopt);
    ASSERT_TRUE(withoutWorkspaces.ok());
    for (const auto& conversation : withoutWorkspaces->conversations) {
        if (conversation.id == "C" || conversation.id == "B") {
            EXPECT_EQ(conversation.listing, CursorChatListing::None);
        }
    }
}

TEST_F(CursorChatOverviewTest, MissingTablesAndUnopenableFilesAreFailures) {
    TempDir dir;
    { FixtureDb f(dir / "kv.vscdb"); f.exec("CREATE TABLE cursorDiskKV (key TEXT, value BLOB)"); }
    { FixtureDb f(dir / "headers.vscdb"); f.exec("CREATE TABLE composerHeaders (composerId TEXT)"); }
    // These two files open normally but each lacks one of the two required tables, which is
    // reported differently from a file that cannot be opened.
    EXPECT_EQ(CursorChatDatabase::overview(dir / "kv.vscdb", std::nullopt).error(), CursorChatFailure::unsupportedLayout());
    EXPECT_EQ(CursorChatDatabase::overview(dir / "headers.vscdb", std::nullopt).error(), CursorChatFailure::unsupportedLayout());
    EXPECT_EQ(CursorChatDatabase::overview(dir / "none.vscdb", std::nullopt).error(), CursorChatFailure::cannotOpen());
    // An empty set of ids does not skip the opening, so a missing database is still reported.
    EXPECT_EQ(CursorChatDatabase::listed({}, dir / "none.vscdb").error(), CursorChatFailure::cannotOpen());
}

TEST_F(CursorChatOverviewTest, ListedNamesIdsWithAHeaderOrAConversationStateRow) {
    TempDir dir;
    const std::string db = dir / "state.vscdb";
    {
        FixtureDb f(db);
        f.createEditorTables();
        f.header("A", 1, 1, "{}");
        f.put("composerRootWriterDiagnostic:B", "{}");
        f.put("bubbleId:X:1", "{}");
        f.put("composerData:Yz", "{}");
    }
    // B counts through its composerRootWriterDiagnostic row. X has just a message row, which is
    // not enough, and Y must not match the longer id in "composerData:Yz".
    EXPECT_EQ(CursorChatDatabase::listed({"A", "B", "X", "Y", "nothing"}, db).value(), (std::set<std::string>{"A", "B"}));
    EXPECT_TRUE(CursorChatDatabase::listed({}, db).value().empty());
}

TEST_F(CursorChatMessagesTest, ReadsTheHeaderListInOrderWithTextsToolsAndDates) {
    TempDir dir;
    const std::string db = dir / "state.vscdb";
    // Message texts are cut at 4000 characters. This one exceeds the limit and gets an ellipsis,
    // while the next sits exactly on it and must come back whole.
    const std::string longText(5000, 'w');
    const std::string text4000(4000, 'v');
    {
        FixtureDb f(db);
        f.createEditorTables();
        // Seven of the eight entries carry a bubbleId, which gives the total of 7. The total
        // therefore includes "missing", which has no row, and "3", which is blank, although
        // neither is returned as a message.
        f.put("composerData:c", R"({"fullConversationHeadersOnly":[{"bubbleId":"1","type":1},{"type":2},{"bubbleId":"2","type":2},)"
                                R"({"bubbleId":"3","type":2},{"bubbleId":"4","type":2},{"bubbleId":"missing","type":1},)"
                                R"({"bubbleId":"5","type":1},{"bubbleId":"6","type":1}]})");
        f.put("bubbleId:c:1", R"({"text":"  hi\n","createdAt":"2025-01-31T12:00:00.123Z","type":1})");
        // The text is blank, but the tool name is enough to keep the message. The row has no type,
        // so isUser comes from the type in the header list.
        f.put("bubbleId:c:2", R"({"text":" \n ","toolFormerData":{"name":"run_terminal_cmd"},"createdAt":"2025-01-31T12:00:00Z"})");
        // Neither text nor tool remains after trimming, so this message is left out of the page.
        f.put("bubbleId:c:3", R"({"text":"   "})");
        // A numeric createdAt is not accepted as a date here, and neither is the word in the next
        // row. Both messages are kept without a date.
        f.put("bubbleId:c:4", R"({"text":")" + longText + R"(","createdAt":1738324800000})");
        f.put("bubbleId:c:5", R"({"text":")" + text4000 + R"(","createdAt":"yesterday"})");
        f.put("bubbleId:c:6", R"({"text":"last"})");
    }
    auto page = CursorChatDatabase::messages("c", db, 100);
    ASSERT_TRUE(page.ok()) << page.error().errorDescription();
    EXPECT_EQ(page->total, 7);
    const auto noon = CursorChatTime(std::chrono::sys_days(std::chrono::year(2025) / 1 / 31).time_since_epoch() + 12h);
    const std::vector<CursorChatMessage> expected{
        {"1", true, "hi", std::nullopt, noon + 123ms},
        {"2", false, "", "run_terminal_cmd", noon},
        {"4", false, std::string(4000, 'w') + "\u2026", std::nullopt, std::nullopt},
        {"5", true, text4000, std::nullopt, std::nullopt},
        {"6", true, "last", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(page->messages, expected);

    // The limit shortens the returned messages and leaves the total alone, so a caller can tell
    // that there is more to show.
    auto limited = CursorChatDatabase::messages("c", db, 2);
    ASSERT_TRUE(limited.ok());
    EXPECT_EQ(limited->messages.size(), 2u);
    EXPECT_EQ(limited->total, 7);
    EXPECT_EQ(CursorChatDatabase::messages("c", db, 0).value(), (CursorChatMessagePage{{}, 7}));
    // An unknown conversation is an empty page, not a failure.
    EXPECT_EQ(CursorChatDatabase::messages("nothing", db, 10).value(), (CursorChatMessagePage{{}, 0}));
}

TEST_F(CursorChatMessagesTest, WithoutAHeaderListTheMessageKeysAreOrderedByCreationText) {
    TempDir dir;
    const std::string db = dir / "state.vscdb";
    {
        FixtureDb f(db);
        f.createEditorTables();
        // A header list of the wrong type is treated like a missing one, so the messages are
        // gathered from the keys beginning "bubbleId:k:".
        f.put("composerData:k", R"({"fullConversationHeadersOnly":"not a list"})");
        f.put("bubbleId:k:late", R"({"text":"late","type":2,"createdAt":"2025-02-01T00:00:00Z"})");
        f.put("bubbleId:k:early", R"({"text":"early","type":1,"createdAt":"2025-01-01T00:00:00Z"})");
        f.put("bubbleId:k:undated", R"({"text":"undated","type":1})");
        // The id must be followed directly by a colon: "kx" belongs to another conversation, and
        // the bare key below names no message.
        f.put("bubbleId:kx:other", R"({"text":"other conversation","type":1})");
        f.put("bubbleId:k", R"({"text":"bare key"})");
    }
    auto page = CursorChatDatabase::messages("k", db, 10);
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page->messages.size(), 3u);
    // A missing date sorts ahead of any text, and the ISO form makes text order equal time order:
    // "2025-01-01..." comes before "2025-02-01...". With no header list, isUser is taken from the
    // row's own type.
    EXPECT_EQ(page->messages[0].id, "undated");
    EXPECT_EQ(page->messages[1].id, "early");
    EXPECT_TRUE(page->messages[1].isUser);
    EXPECT_EQ(page->messages[2].id, "late");
    EXPECT_FALSE(page->messages[2].isUser);
}

// Builds an overview holding nothing but ids and their sub-agents. The other fields keep their
// defaults, and that is enough for sizes to assign the rows.
CursorChatOverview overviewOf(std::vector<std::pair<std::string, std::vector<std::string>>> conversations) {
    CursorChatOverview overview;
    for (auto& [id, subs] : conversations) {
        CursorChatConversation conversation;
        conversation.id = id;
        conversation.subagentIDs = subs;
        overview.conversations.push_back(conversation);
    }
    return overview;
}

TEST_F(CursorChatSizesTest, ClassifiesEveryKeyIntoPartsConversationsAndOrphans) {
    TempDir dir;
    const std::string db = dir / "state.vscdb";
    {
        FixtureDb f(db);
        f.createEditorTables();
        f.put("bubbleId:A:1", std::string(10, 'x'));
        f.put("bubbleId:A:2", std::string(20, 'x'));
        f.put("bubbleId:S:1", std::string(5, 'x'));        // sub-agent of A
        f.put("checkpointId:A:c", std::string(7, 'x'));
        f.put("composerData:A", std::string(3, 'x'));
        f.put("composerData:gone", std::string(11, 'x'));  // orphaned
        f.put("bubbleId::1", std::string(13, 'x'));        // empty id: orphaned
        // The agentKv and inlineDiff rows count towards their part and the total, but not towards
        // conversation A and not as orphaned, even though their keys end in "A".
        f.put("agentKv:A", std::string(17, 'x'));
        f.put("inlineDiff:A", std::string(19, 'x'));
        f.put("ofsContent:B", std::string(23, 'x'));
        f.put("noColon", std::string(29, 'x'));
        f.put("weird:A", std::string(31, 'x'));
        // A NULL value adds no bytes, yet its part still appears in the result with a size of 0.
        f.putNull("messageRequestContext:B:r");
        f.exec("INSERT INTO cursorDiskKV (key, value) VALUES (NULL, 'not counted')");
        // The rowids run from -5 to the largest 64-bit integer. Splitting that range must not
        // assume it starts at 1, and computing its width or the last id plus one in signed 64-bit
        // arithmetic would overflow.
        f.exec("INSERT INTO cursorDiskKV (rowid, key, value) VALUES (-5, 'codeBlockDiff:B:d', 'abcd')");
        f.exec("INSERT INTO cursorDiskKV (rowid, key, value) VALUES (0, 'codeBlockPartialInlineDiffFates:B:f', 'ab')");
        f.exec("INSERT INTO cursorDiskKV (rowid, key, value) VALUES (9223372036854775807, 'bubbleId:B:last', 'abc')");
    }
    CursorChatSizes expected;
    // A comes to 45 bytes, including the 5 of its sub-agent S, and B to 32. The same folding gives
    // A three messages: two of its own and one from S.
    expected.conversations = {{"A", 10 + 20 + 5 + 7 + 3}, {"B", 23 + 4 + 2 + 3}};
    expected.messageCounts = {{"A", 3}, {"B", 1}};
    // Parts cover orphaned rows as well, so Messages includes the 13 bytes under the empty id: 10
    // + 20 + 5 + 13 + 3 = 51. The parts add up to totalBytes, 197, and the row with a NULL key is
    // in neither.
    expected.parts = {{CursorChatPart::Messages, 10 + 20 + 5 + 13 + 3},
                      {CursorChatPart::Checkpoints, 7},
                      {CursorChatPart::ConversationState, 3 + 11},
                      {CursorChatPart::AgentContent, 17},
                      {CursorChatPart::CodeChanges, 19 + 4 + 2},
                      {CursorChatPart::FileSnapshots, 23},
                      {CursorChatPart::RequestContext, 0},
                      {CursorChatPart::Other, 29 + 31}};
    expected.orphanedBytes = 11 + 13;
    expected.totalBytes = 10 + 20 + 5 + 7 + 3 + 11 + 13 + 17 + 19 + 23 + 29 + 31 + 4 + 2 + 3;
    const auto overview = overviewOf({{"A", {"S"}}, {"B", {}}});
    // The sums must not depend on how the table is divided, and a worker count of 0 still has to
    // give a full result.
    for (const int workers : {0, 1, 3, 8}) {
        std::vector<double> reports;
        // Guards the vector in case progress is reported from several workers at once.
        std::mutex lock;
        auto sizes = CursorChatDatabase::sizes(db, overview, workers, nullptr, [&](double f) {
            const std::lock_guard guard(lock);
            reports.push_back(f);
        });
        ASSERT_TRUE(sizes.ok()) << sizes.error().errorDescription();
        EXPECT_EQ(*sizes, expected) << "workers " << workers;
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), 1.0);
    }

    auto decoded = CursorChatSizes::fromJson(expected.toJson());
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, expected);
}

TEST_F(CursorChatSizesTest, EmptyTableJsonFormAndBadJson) {
    TempDir dir;
    const std::string db = dir / "state.vscdb";
    { FixtureDb f(db); f.createEditorTables(); }
    int calls = 0;
    // Even with nothing to scan and eight workers requested, completion is reported exactly once,
    // as 1.0.
    auto sizes = CursorChatDatabase::sizes(db, {}, 8, nullptr, [&](double f) {
        ++calls;
        EXPECT_EQ(f, 1.0);
    });
    ASSERT_TRUE(sizes.ok());
    EXPECT_EQ(*sizes, CursorChatSizes{});
    EXPECT_EQ(calls, 1);
    // Empty maps are written out rather than dropped, and the keys appear in alphabetical order.
    EXPECT_EQ(CursorChatSizes{}.toJson(),
              R"({"conversations":{},"messageCounts":{},"orphanedBytes":0,"parts":{},"totalBytes":0})");
    // Decoding is strict: an unknown part name is refused here, and a missing orphanedBytes in the
    // next check, instead of being ignored or defaulted.
    EXPECT_FALSE(CursorChatSizes::fromJson(R"({"conversations":{},"messageCounts":{},"orphanedBytes":0,"parts":{"bogus":1},"totalBytes":0})").ok());
    EXPECT_FALSE(CursorChatSizes::fromJson(R"({"conversations":{},"messageCounts":{},"parts":{},"totalBytes":0})").ok());
    EXPECT_EQ(CursorChatDatabase::sizes(dir / "missing", {}, 2, nullptr, {}).error(), CursorChatFailure::cannotOpen());
}

TEST_F(CursorChatSizesTest, CancellationStopsAtAProgressPointAndGivesNoSums) {
    TempDir dir;
    const std::string db = dir / "state.vscdb";
    {
        FixtureDb f(db);
        f.createEditorTables();
        f.exec("BEGIN");
        // Enough rows for the scan to reach progress points before it finishes. The surrounding
        // transaction spares a commit for every insert.
        for (int i = 0; i < 60000; ++i) f.put("bubbleId:A:" + std::to_string(i), "v");
        f.exec("COMMIT");
    }
    scan::ScanCancellationToken token;
    // Atomic because two workers may report at the same time.
    std::atomic<int> reports{0};
    auto sizes = CursorChatDatabase::sizes(db, overviewOf({{"A", {}}}), 2, &token, [&](double) {
        // Cancelling from inside the callback places the cancel at the first report, while the
        // scan is still under way, without depending on timing.
        token.cancel();
        ++reports;
    });
    ASSERT_FALSE(sizes.ok());
    // Cancellation comes back as an error, so a caller cannot mistake partial sums for a result.
    EXPECT_EQ(sizes.error(), CursorChatFailure::cancelled());
    EXPECT_LE(reports.load(), 2) << "each partition stops at its first progress point after the cancel";
}

}  // namespace
}  // namespace sorvi::codingagents

namespace sorvi::codingagents {
namespace {

// A plain TEST is enough here, because paths are compared and no localized text is involved.
TEST(CursorChatLocationTest, FindsTheEditorsDatabasesThroughTheHomeLayout) {
    TempDir home;
    const auto desktop = platform::HomeLayout::linuxDesktop(
        {home.path(), home / ".local/share", home / ".cache", home / ".config"}, "");
    const auto candidates = CursorChatDatabase::candidateLocations(desktop);
    ASSERT_FALSE(candidates.empty());
    // A location pairs the database with the workspaceStorage folder of the same User directory.
    EXPECT_EQ(candidates.front(), (CursorChatLocation{home / ".config/Cursor/User/globalStorage/state.vscdb",
                                                      home / ".config/Cursor/User/workspaceStorage"}));
    // No database exists below this home yet, so the default falls back to the first candidate.
    EXPECT_EQ(CursorChatDatabase::defaultLocation(desktop), candidates.front());
    if (candidates.size() > 1) {
        // writeFile is given a path relative to the temporary directory, so the home prefix and
        // the slash after it are cut off, leaving for example ".config/...".
        home.writeFile(candidates[1].database.substr(home.path().size() + 1), "x");
        EXPECT_EQ(CursorChatDatabase::defaultLocation(desktop), candidates[1]) << "an existing database wins";
    }
    const auto mac = platform::HomeLayout::macOS(home.path());
    // Nothing has been created at the macOS path either, so this location is returned without its
    // database existing.
    EXPECT_EQ(CursorChatDatabase::defaultLocation(mac),
              (CursorChatLocation{home / "Library/Application Support/Cursor/User/globalStorage/state.vscdb",
                                  home / "Library/Application Support/Cursor/User/workspaceStorage"}));
}

}  // namespace
}  // namespace sorvi::codingagents
