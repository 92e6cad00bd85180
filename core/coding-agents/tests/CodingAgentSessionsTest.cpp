/*
 * Pins down how a session path becomes something readable: a folder or file leads to one
 * transcript, and from it come a summary with title and project or a page of messages. The tests
 * write JSON Lines files and single JSON documents into a temporary folder and state which records
 * count, which are passed over and what comes back when nothing fits. Both readers stop at a byte
 * cap, and files are sized to fall on either side of it. Absent or unusable input gives empty
 * results instead of errors.
 */
#include "core/coding-agents/CodingAgentSessions.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using Message = CodingAgentSessions::Message;
using sorvi::testing::TempDir;

TEST(CodingAgentSessionsTest, PicksTheLargestTranscriptOfAFolderAndIgnoresHiddenAndOtherFiles) {
    // The sizes grow towards the wrong answers: the hidden file has 50 bytes and notes.txt 90, so
    // taking simply the largest file would fail. b.JSON wins with 20 against 10, which also shows
    // that the extension's case doesn't matter.
    TempDir dir;
    dir.writeFile("s/a.jsonl", std::string(10, 'x'));
    dir.writeFile("s/b.JSON", std::string(20, 'x'));
    dir.writeFile("s/.hidden.jsonl", std::string(50, 'x'));
    dir.writeFile("s/notes.txt", std::string(90, 'x'));
    dir.makeSymlink(dir / "s/b.JSON", "s/link.jsonl");
    EXPECT_EQ(CodingAgentSessions::transcript(dir / "s"), dir / "s/b.JSON");

    // A hidden transcript and a text file leave the folder without a usable one. The summary and
    // the messages then come back empty rather than failing.
    dir.writeFile("only/.x.jsonl", "{\"title\":\"t\"}\n");
    dir.writeFile("only/readme.txt", "{}");
    EXPECT_EQ(CodingAgentSessions::transcript(dir / "only"), std::nullopt);
    EXPECT_EQ(CodingAgentSessions::summary(dir / "only"), CodingAgentSessions::Summary{});
    EXPECT_EQ(CodingAgentSessions::messages(dir / "only", 10), CodingAgentSessions::MessagePage{});
    EXPECT_EQ(CodingAgentSessions::transcript(dir / "missing.jsonl"), std::nullopt);
    // A link isn't followed even when it is named directly and points to a good transcript.
    EXPECT_EQ(CodingAgentSessions::transcript(dir / "s/link.jsonl"), std::nullopt);
}

TEST(CodingAgentSessionsTest, ReadsMessagesOfEveryRecordShape) {
    TempDir dir;
    // Ten lines yield six messages. The lone tool result, the system record, the line that isn't
    // JSON and the bare array give none.
    const std::string lines =
        R"({"type":"user","message":{"role":"user","content":"  hello there \n"}})" "\n"
        R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","content":"x"}]}})" "\n"
        R"({"payload":{"type":"function_call","name":"shell"}})" "\n"
        R"({"message":{"role":"assistant","content":[{"type":"text","text":"  a  "},{"type":"tool_use","name":"Edit"},{"text":"b"}]}})" "\n"
        R"({"message":{"role":"assistant","content":[{"type":"tool_use","name":"Read"},{"type":"tool_call","name":"Other"}]}})" "\n"
        R"({"role":"system","content":"ignored"})" "\n"
        R"({"payload":{"role":"developer","content":"no"},"role":"user","content":"from the record"})" "\n"
        "not json\n"
        R"([1,2])" "\n"
        R"({"type":"response_item","payload":{"role":"model","content":[{"type":"output_text","text":"gemini"}]}})" "\n";
    dir.writeFile("t.jsonl", lines);
    const auto page = CodingAgentSessions::messages(dir / "t.jsonl", 100);
    // Ids count the messages kept, not the lines read. Text parts are trimmed and joined by a
    // blank line, so "  a  " and "b" become "a\n\nb" and the tool name Edit is dropped. Without
    // text the first tool name stays, Read rather than Other. A developer role in the payload
    // gives way to the record's own role.
    const std::vector<Message> expected{
        {0, true, "hello there", std::nullopt},
        {1, false, "", "shell"},
        {2, false, "a\n\nb", std::nullopt},
        {3, false, "", "Read"},
        {4, true, "from the record", std::nullopt},
        {5, false, "gemini", std::nullopt},
    };
    EXPECT_EQ(page.messages, expected);
    EXPECT_FALSE(page.hasMore);

    const auto two = CodingAgentSessions::messages(dir / "t.jsonl", 2);
    ASSERT_EQ(two.messages.size(), 2u);
    EXPECT_EQ(two.messages[1].id, 1);
    EXPECT_TRUE(two.hasMore);
    // A limit of 0 still reports that there is more, while a limit of 6 equals the number of
    // messages and reports nothing left.
    EXPECT_TRUE(CodingAgentSessions::messages(dir / "t.jsonl", 0).hasMore);
    EXPECT_FALSE(CodingAgentSessions::messages(dir / "t.jsonl", 6).hasMore);
}

TEST(CodingAgentSessionsTest, SummaryTakesTitleProjectAndFirstRealPrompt) {
    TempDir dir;
    // The first prompt starts with a tag and is passed over as a title. The second gives its first
    // line. Its empty cwd is ignored in favour of the one in the payload.
    dir.writeFile("a.jsonl",
                  R"({"type":"user","message":{"role":"user","content":"<command>ls</command>"}})" "\n"
                  R"({"type":"user","cwd":"","payload":{"cwd":"/work/p"},"message":{"role":"user","content":"Fix the build\nplease"}})" "\n"
                  R"({"type":"user","message":{"role":"user","content":"later"}})" "\n");
    EXPECT_EQ(CodingAgentSessions::summary(dir / "a.jsonl"), (CodingAgentSessions::Summary{"Fix the build", "/work/p"}));

    // A summary record wins over the prompt; a title whose first line is blank gives none.
    dir.writeFile("b.jsonl",
                  R"({"title":"   \nsecond line"})" "\n"
                  R"({"type":"summary","summary":"\u2003Refactor parser\u2003"})" "\n"
                  R"({"cwd":"/p"})" "\n");
    EXPECT_EQ(CodingAgentSessions::summary(dir / "b.jsonl"), (CodingAgentSessions::Summary{"Refactor parser", "/p"}));

    // The title limit is 120 characters: 120 x and a y are cut to 120 plus an ellipsis, while
    // exactly 120 stay as they are.
    const std::string title120(120, 'x');
    dir.writeFile("c.json", R"({"title":")" + title120 + R"(y","messages":[{"role":"user","content":"hi"}]})");
    EXPECT_EQ(CodingAgentSessions::summary(dir / "c.json").title, title120 + "\u2026");
    EXPECT_EQ(CodingAgentSessions::messages(dir / "c.json", 10).messages, (std::vector<Message>{{0, true, "hi", std::nullopt}}));
    dir.writeFile("d.json", R"({"title":")" + title120 + R"("})");
    EXPECT_EQ(CodingAgentSessions::summary(dir / "d.json").title, title120);
    // Characters, not bytes: 121 accented letters are cut after 120.
    std::string accented;
    for (int i = 0; i < 121; ++i) accented += "\u00e9";
    dir.writeFile("e.json", R"({"title":")" + accented + R"("})");
    // Each é takes two bytes in UTF-8, so the first 120 letters end at byte 240. A cut at 120
    // bytes would keep 60.
    EXPECT_EQ(CodingAgentSessions::summary(dir / "e.json").title, accented.substr(0, 240) + "\u2026");
}

TEST(CodingAgentSessionsTest, ReadCapsDropTheCutLastLineAndNeverParseACutDocument) {
    TempDir dir;
    const std::string first = R"({"type":"user","message":{"role":"user","content":"first"}})" "\n";
    const std::string last = R"({"title":"late title"})" "\n";
    const std::size_t cap = CodingAgentSessions::summaryByteCap;
    std::string padding = "{\"pad\":\"" + std::string(cap - first.size() - last.size() - 10, 'p') + "\"}\n";
    // Brings the file to exactly the cap. With N as the cap less the first and last lines, the
    // string above has N + 1 bytes, is cut to N - 1 and gets its newline back, which makes N. The
    // cut also takes the closing brace, so the padding line gives no record.
    padding.resize(cap - first.size() - last.size() - 1, 'p');
    padding += "\n";
    dir.writeFile("at-cap.jsonl", first + padding + last);  // exactly the cap: the complete last line is still dropped
    // A read that stops at the cap can't tell whether its last line is whole, so the line is
    // dropped. The title goes with it, and the first prompt stands in.
    EXPECT_EQ(CodingAgentSessions::summary(dir / "at-cap.jsonl").title, "first");
    dir.writeFile("under-cap.jsonl", first + last);
    EXPECT_EQ(CodingAgentSessions::summary(dir / "under-cap.jsonl").title, "late title");

    const std::size_t messagesCap = CodingAgentSessions::messagesByteCap;
    auto bigDocument = [](std::size_t size) {
        std::string doc = R"([{"role":"user","content":"x"},{"pad":")";
        // The 3 stands for the closing quote, brace and bracket, so the document has exactly the
        // requested size.
        doc += std::string(size - doc.size() - 3, 'p');
        doc += "\"}]";
        return doc;
    };
    dir.writeFile("exact.json", bigDocument(messagesCap));
    // At the cap the page is empty, and one byte more also sets hasMore. The 1000-byte document of
    // the same shape gives its one message, so it is the size that decides.
    EXPECT_EQ(CodingAgentSessions::messages(dir / "exact.json", 10), CodingAgentSessions::MessagePage{});
    dir.writeFile("over.json", bigDocument(messagesCap + 1));
    EXPECT_EQ(CodingAgentSessions::messages(dir / "over.json", 10), (CodingAgentSessions::MessagePage{{}, true}));
    dir.writeFile("small.json", bigDocument(1000));
    EXPECT_EQ(CodingAgentSessions::messages(dir / "small.json", 10).messages.size(), 1u);
}

TEST(CodingAgentSessionsTest, LinesOtherProgramsWriteAreReadLeniently) {
    TempDir dir;
    // A repeated member takes its last value and an integer past 64 bits is a number like any
    // other; only the line that is not JSON at all is passed over.
    dir.writeFile("t.jsonl",
                  R"({"role":"assistant","content":"draft","content":"final"})" "\n"
                  R"({"role":"user","tokens":123456789012345678901234567890,"content":"big count"})" "\n"
                  R"({"role":"user","content":"cut)" "\n"
                  R"({"role":"user","usage":{"in":-99999999999999999999,"in":1},"content":"nested"})" "\n");
    // The cut line uses up no id, so the message after it is number 2.
    EXPECT_EQ(CodingAgentSessions::messages(dir / "t.jsonl", 10).messages,
              (std::vector<Message>{{0, false, "final", std::nullopt},
                                    {1, true, "big count", std::nullopt},
                                    {2, true, "nested", std::nullopt}}));
    // The size is 2^64, one more than an unsigned 64-bit integer holds. It must not cost the
    // document its title.
    dir.writeFile("d.json", R"({"title":"first","title":"second","size":18446744073709551616})");
    EXPECT_EQ(CodingAgentSessions::summary(dir / "d.json").title, "second");
}

}  // namespace
}  // namespace sorvi::codingagents
