/*
 * Checks the text forms of Agent Tools data: the setup snippet offered for each host, and the
 * manifest's version order, equality and JSON form. Everything works on in-memory values. Snippets
 * are compared as whole strings where quoting matters, and the JSON one is parsed back.
 */
#include <gtest/gtest.h>

#include "core/updates/AgentToolsConfigurationHost.h"
#include "core/updates/AgentToolsManifest.h"
#include "platform/Json.h"

namespace sorvi::updates {
namespace {

TEST(AgentToolsSnippetTest, EachHostGetsItsExactText) {
    using Host = AgentToolsConfigurationHost;
    // An apostrophe, a space, double quotes and a backslash in one path, because shell, TOML and
    // JSON each escape a different subset.
    const std::string path = "/home/me/it's \"x\"\\/sorvi";
    EXPECT_EQ(configurationSnippet(Host::claudeCode, "/Applications/Tool/bin/sorvi", CleanupPermission::allowed).value(),
              "claude mcp add --scope user sorvi -- '/Applications/Tool/bin/sorvi' mcp --allow-cleanup");
    // Inside single quotes the shell treats only the apostrophe specially, so the quote is closed,
    // an escaped apostrophe added and the quote reopened: it'\''s. The double quotes and backslash
    // stay as they are.
    EXPECT_EQ(configurationSnippet(Host::claudeCode, path, CleanupPermission::denied).value(),
              "claude mcp add --scope user sorvi -- '/home/me/it'\\''s \"x\"\\/sorvi' mcp");
    // A TOML basic string is the reverse: double quotes and backslashes are escaped, the
    // apostrophe is not.
    EXPECT_EQ(configurationSnippet(Host::codex, path, CleanupPermission::denied).value(),
              "[mcp_servers.sorvi]\ncommand = \"/home/me/it's \\\"x\\\"\\\\/sorvi\"\nargs = [\"mcp\"]");
    const auto cursor = configurationSnippet(Host::cursor, path, CleanupPermission::allowed).value();
    // A line break right after the opening brace means indented output.
    EXPECT_EQ(cursor.find('\n'), 1u);
    EXPECT_NE(cursor.back(), '\n');
    auto parsed = platform::json::parseStrict(cursor);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ((*parsed)["mcpServers"].size(), 1u);
    EXPECT_EQ((*parsed)["mcpServers"]["sorvi"]["command"], path);
    EXPECT_EQ((*parsed)["mcpServers"]["sorvi"]["args"], platform::json::Json({"mcp", "--allow-cleanup"}));

    // A path that cannot be encoded is an error, never an empty command.
    for (auto host : allConfigurationHosts) {
        // The byte 0xFF never occurs in valid UTF-8.
        EXPECT_FALSE(configurationSnippet(host, "/home/\xff/sorvi", CleanupPermission::denied).ok());
    }
    EXPECT_EQ(configurationHostFromRawValue("claudeCode"), Host::claudeCode);
    EXPECT_EQ(configurationHostFromRawValue("Cursor"), std::nullopt);
}

TEST(AgentToolsManifestTest, OrderEqualityAndJson) {
    auto make = [](std::string version, std::string build) {
        AgentToolsManifest m;
        m.productVersion = std::move(version);
        m.build = std::move(build);
        return m;
    };
    struct Case {
        const char *a, *aBuild, *b, *bBuild;
        bool newer;
    };
    // Components compare as numbers, so 1.10 beats 1.9. A longer version wins over its own prefix,
    // so 1.2.0 is newer than 1.2 and not equal to it. The build decides only between equal
    // versions: 2.0 build 1 beats 1.0 build 99.
    const Case cases[] = {
        {"1.10", "1", "1.9", "1", true},  {"2.0", "1", "1.99", "1", true}, {"1.0", "10", "1.0", "9", true},
        {"1.0", "9", "1.0", "9", false},  {"1.2.0", "1", "1.2", "1", true}, {"2.0", "1", "1.0", "99", true},
        {"1.2", "1", "1.2.0", "1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(make(c.a, c.aBuild).isNewer(make(c.b, c.bBuild)), c.newer) << c.a << "-" << c.aBuild;
    }

    // Decoding checks types, not rules: schema 2 and an empty build pass here, though
    // validateManifest refuses both. Null counts as absent and unknown keys are ignored.
    auto decoded = AgentToolsManifest::fromJsonText(
        R"({"schemaVersion":2,"productVersion":"1.0","build":"","wireMajor":1,"workerProtocolMajor":1,)"
        R"("teamIdentifier":"T","executableSHA256":"AB","workerSHA256":null,"extra":true})");
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->schemaVersion, 2);
    EXPECT_FALSE(decoded->workerSHA256.has_value());
    EXPECT_EQ(decoded->toJsonText().find("workerSHA256"), std::string::npos);
    EXPECT_EQ(AgentToolsManifest::fromJsonText(decoded->toJsonText()).value(), *decoded);
    auto lower = *decoded;
    // Manifest equality is case-sensitive for digests, unlike the check on a downloaded archive.
    lower.executableSHA256 = "ab";
    EXPECT_FALSE(lower == *decoded);
    // wireMajor is the string "1" here, and it is refused rather than converted.
    EXPECT_FALSE(AgentToolsManifest::fromJsonText(
                     R"({"schemaVersion":1,"productVersion":"1","build":"1","wireMajor":"1","workerProtocolMajor":1,"teamIdentifier":"T"})")
                     .ok());
}

}  // namespace
}  // namespace sorvi::updates
