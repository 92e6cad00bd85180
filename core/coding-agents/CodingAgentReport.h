#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/coding-agents/CodingAgentEntry.h"

namespace sorvi::scan {
class ScanItem;
}

namespace sorvi::codingagents {

// The result of one coding-agent scan: a record per agent the scan reports on and the flat
// list of entries of all agents. An immutable value; equality is field by field.
class CodingAgentReport {
public:
    class Agent {
    public:
        enum class State { Running, Installed, NotInstalled };

        // A negative total is stored as 0.
        Agent(std::string id, LocalizedText name, State state, std::int64_t totalBytes, std::optional<Date> lastUsed)
            : m_id(std::move(id)),
              m_name(std::move(name)),
              m_state(state),
              m_totalBytes(totalBytes < 0 ? 0 : totalBytes),
              m_lastUsed(lastUsed) {}

        [[nodiscard]] const std::string& id() const noexcept { return m_id; }
        [[nodiscard]] const LocalizedText& name() const noexcept { return m_name; }
        [[nodiscard]] State state() const noexcept { return m_state; }
        [[nodiscard]] std::int64_t totalBytes() const noexcept { return m_totalBytes; }
        [[nodiscard]] const std::optional<Date>& lastUsed() const noexcept { return m_lastUsed; }

        friend bool operator==(const Agent&, const Agent&) = default;

    private:
        std::string m_id;
        LocalizedText m_name;
        State m_state;
        std::int64_t m_totalBytes;
        std::optional<Date> m_lastUsed;
    };

    // The agents are stored sorted: larger total first, then by English name compared
    // case-insensitively; the sort is stable.
    CodingAgentReport(std::vector<Agent> agents, std::vector<CodingAgentEntry> entries, Date generatedAt,
                      bool isGitAvailable);

    [[nodiscard]] const std::vector<Agent>& agents() const noexcept { return m_agents; }
    [[nodiscard]] const std::vector<CodingAgentEntry>& entries() const noexcept { return m_entries; }
    [[nodiscard]] Date generatedAt() const noexcept { return m_generatedAt; }
    [[nodiscard]] bool isGitAvailable() const noexcept { return m_isGitAvailable; }

    // The entries of one agent, in report order.
    [[nodiscard]] std::vector<CodingAgentEntry> entries(std::string_view agentID) const;
    // The sum of the agents' totals (not of the entries).
    [[nodiscard]] std::int64_t totalBytes() const;
    // The counted bytes of every entry that is not kept.
    [[nodiscard]] std::int64_t cleanableBytes(std::int64_t retentionDays, Date now) const;
    // Identifiers of the suggested entries that have at least one member (before any age filter).
    [[nodiscard]] std::set<std::string> defaultSelection() const;
    // A new report without the given member paths: emptied entries are dropped, the agents'
    // totals shrink by the removed bytes (never below 0) and the agents are sorted again.
    [[nodiscard]] CodingAgentReport removing(const std::set<std::string>& paths) const;

    // The report with each member of an entry that may be cleaned (not kept) refused as
    // `refusalsOf` says for it (CodingAgentEntry::Member::refusedBy); kept entries, the figures
    // and the order stay. A page then shows what its road refuses locked, and a clean leaves it.
    [[nodiscard]] CodingAgentReport withRemovalRefusals(
        const std::function<cleanup::RoadRefusals(const CodingAgentEntry&, const CodingAgentEntry::Member&)>&
            refusalsOf) const;

    // One scan item per member: the counted members of suggested and review entries (history
    // aged against generatedAt, never the current time) and all members of kept entries.
    // Reads nothing but the report.
    [[nodiscard]] std::vector<scan::ScanItem> scanItems(std::int64_t retentionDays) const;

    friend bool operator==(const CodingAgentReport&, const CodingAgentReport&) = default;

private:
    std::vector<Agent> m_agents;
    std::vector<CodingAgentEntry> m_entries;
    Date m_generatedAt;
    bool m_isGitAvailable;
};

}  // namespace sorvi::codingagents

template <>
struct sorvi::scan::RawValueTraits<sorvi::codingagents::CodingAgentReport::Agent::State> {
    static constexpr std::string_view typeName = "CodingAgentReport.Agent.State";
    static constexpr std::array<std::string_view, 3> names{"running", "installed", "notInstalled"};
};
