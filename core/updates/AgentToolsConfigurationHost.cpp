/*
 * Turns a host choice, a program path and a cleanup permission into text that registers the
 * program as an MCP server. The Claude branch builds a shell line and returns early; the other two
 * share one JSON-escaped path and argument array, which differ only in the wrapper. Host names map
 * to text in one switch, and the reverse lookup searches through it, so the two directions cannot
 * disagree.
 */
#include "core/updates/AgentToolsConfigurationHost.h"

#include <vector>

#include "platform/Json.h"
#include "platform/Paths.h"

namespace sorvi::updates {
namespace {

// A JSON string literal ("/" is not escaped, so the text is also a valid TOML basic string).
platform::Result<std::string> snippetStringLiteral(std::string_view text) {
    if (!platform::isValidUtf8(text)) {
        return platform::Error::make("snippet", "the program path is not valid UTF-8 and cannot be written",
                                     std::string(text));
    }
    return platform::json::writeCanonical(platform::json::Json(std::string(text)));
}

}  // namespace

std::string_view rawValue(AgentToolsConfigurationHost host) {
    switch (host) {
        case AgentToolsConfigurationHost::cursor: return "cursor";
        case AgentToolsConfigurationHost::codex: return "codex";
        case AgentToolsConfigurationHost::claudeCode: return "claudeCode";
    }
    // Reached only by a value outside the enum, since each named host returns above.
    return "";
}

std::optional<AgentToolsConfigurationHost> configurationHostFromRawValue(std::string_view raw) {
    // A host left out of allConfigurationHosts would never be found here, even with a case in
    // rawValue.
    for (auto host : allConfigurationHosts) {
        if (rawValue(host) == raw) return host;
    }
    return std::nullopt;
}

platform::Result<std::string> configurationSnippet(AgentToolsConfigurationHost host, std::string_view executablePath,
                                                   CleanupPermission permission) {
    std::vector<std::string> arguments{"mcp"};
    if (permission == CleanupPermission::allowed) arguments.emplace_back("--allow-cleanup");

    if (host == AgentToolsConfigurationHost::claudeCode) {
        // The helper repeats the same UTF-8 check, so it is sure to hold an error here.
        if (!platform::isValidUtf8(executablePath)) return snippetStringLiteral(executablePath).error();
        std::string quoted = "'";
        for (char c : executablePath) {
            if (c == '\'') {
                // Single quotes cannot be escaped inside single quotes, so close, add an escaped
                // quote and reopen: a'b becomes 'a'\''b'.
                quoted += "'\\''";
            } else {
                quoted += c;
            }
        }
        quoted += "'";
        std::string line = "claude mcp add --scope user sorvi -- " + quoted;
        // Arguments go in unquoted, which works because they are fixed words without spaces or
        // shell characters.
        for (const auto& argument : arguments) line += " " + argument;
        return line;
    }

    auto pathLiteral = snippetStringLiteral(executablePath);
    if (!pathLiteral) return pathLiteral.error();
    std::string array = "[";
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) array += ", ";
        // value() needs no check because the arguments are fixed ASCII text.
        array += snippetStringLiteral(arguments[i]).value();
    }
    array += "]";

    if (host == AgentToolsConfigurationHost::codex) {
        return "[mcp_servers.sorvi]\ncommand = " + *pathLiteral + "\nargs = " + array;
    }
    return "{\n"
           "  \"mcpServers\": {\n"
           "    \"sorvi\": {\n"
           "      \"command\": " + *pathLiteral + ",\n"
           "      \"args\": " + array + "\n"
           "    }\n"
           "  }\n"
           "}";
}

}  // namespace sorvi::updates
