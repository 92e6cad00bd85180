#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace sorvi::updates {

// The coding-agent hosts a configuration snippet is offered for, in display order.
enum class AgentToolsConfigurationHost : std::uint8_t { cursor, codex, claudeCode };

inline constexpr std::array<AgentToolsConfigurationHost, 3> allConfigurationHosts{
    AgentToolsConfigurationHost::cursor, AgentToolsConfigurationHost::codex, AgentToolsConfigurationHost::claudeCode};

[[nodiscard]] std::string_view rawValue(AgentToolsConfigurationHost host);
[[nodiscard]] std::optional<AgentToolsConfigurationHost> configurationHostFromRawValue(std::string_view raw);

enum class CleanupPermission : std::uint8_t { denied, allowed };

// The text to paste into the host's configuration to start the tool as an MCP server: a JSON
// object (cursor), a TOML table (codex) or a shell command line (claudeCode); no trailing
// newline. A program path that is not valid UTF-8 cannot be written into JSON or TOML and is
// refused with an error instead of producing an empty command.
[[nodiscard]] platform::Result<std::string> configurationSnippet(AgentToolsConfigurationHost host,
                                                                 std::string_view executablePath,
                                                                 CleanupPermission permission);

}  // namespace sorvi::updates
