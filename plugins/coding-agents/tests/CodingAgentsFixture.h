#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/coding-agents/CodingAgentEntry.h"
#include "core/coding-agents/CodingAgentReport.h"
#include "core/scan-model/AppLocalization.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugins/coding-agents/CodingAgentsModel.h"

namespace sorvi::codingagentsfeature::testing {

using codingagents::CodingAgentEntry;
using codingagents::CodingAgentReport;
using codingagents::Date;
using Kind = CodingAgentEntry::Kind;
using Handling = CodingAgentEntry::Handling;
using Member = CodingAgentEntry::Member;

// A constant 20000 days into the clock's count, independent of the day the tests run.
inline Date scanDate() { return Date{std::chrono::hours(24 * 20000)}; }
// Counts back from scanDate(), not from today: daysBefore(40) is day 19960.
inline Date daysBefore(int days) { return scanDate() - std::chrono::hours(24 * days); }

// The title is the same for every entry, so tests tell entries apart by id.
inline CodingAgentEntry entry(std::string id, std::string agent, Kind kind, Handling handling,
                              std::vector<Member> members) {
    return CodingAgentEntry(std::move(id), std::move(agent), kind, {"条目", "Entry"}, std::nullopt, std::move(members),
                            "/home/u/." + id, std::move(handling), std::nullopt, false);
}

// Knows the single agent claude, whatever agents the entries name. An entry of another agent finds
// no display name here.
inline CodingAgentReport report(std::vector<CodingAgentEntry> entries) {
    return CodingAgentReport({CodingAgentReport::Agent("claude", {"Claude Code", "Claude Code"},
                                                       CodingAgentReport::Agent::State::Installed, 1000, std::nullopt)},
                             std::move(entries), scanDate(), true);
}

// Sets the process-wide language for the life of the object.
class ScopedLanguage {
public:
    // The old sources are saved in the initializer list, before the body replaces them. Nested
    // objects therefore unwind correctly as long as they are destroyed in reverse order.
    explicit ScopedLanguage(scan::AppLanguagePreference preference) : m_saved(scan::AppLocalization::standardSources()) {
        scan::AppLocalization::setStandardSources(
            {[preference] { return preference; }, [] { return std::vector<std::string>{"en-US"}; }});
    }
    ~ScopedLanguage() { scan::AppLocalization::setStandardSources(m_saved); }
    // A copy would put the saved sources back a second time, possibly over a newer override.
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    scan::LanguageSources m_saved;
};

inline pluginkit::EngineScanOutcome outcomeWith(CodingAgentReport scanned) {
    pluginkit::EngineScanOutcome outcome;
    outcome.result = engine::AppScanResult(std::move(scanned));
    return outcome;
}

// The plan the live checks would make, from the entries' handling alone; every path is skipped
// "agent running" while `running` is set.
struct PlanningChecks {
    // Read when a plan is made, not when checks() is called, so a test can switch it on after the
    // model has been built.
    bool running = false;
    std::vector<std::pair<std::string, std::string>> forgotten;

    // The callbacks point back at this object, so it must outlive the model that receives them.
    CleanChecks checks() {
        CleanChecks checks;
        checks.plan = [this](const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now,
                             const CleanStop&) {
            CleanPlan plan;
            for (const CodingAgentEntry& entry : entries) {
                // Kept entries leave no trace in the plan, neither as a path nor as a skipped
                // item.
                if (entry.handling().isKept()) continue;
                for (const auto& member : entry.members(retentionDays, now)) {
                    if (running) {
                        plan.skipped.push_back({member.path(), cleanup::CleanupItemResult::Skipped, "agent running"});
                    } else {
                        (entry.goesToTrash() ? plan.toTrash : plan.regenerable).push_back(member.path());
                    }
                }
            }
            return plan;
        };
        // Called without arguments to get the callback that does the forgetting; both levels write
        // to the same list.
        checks.forgetter = [this] {
            return [this](const std::string& worktree, const std::string& repository) {
                forgotten.emplace_back(worktree, repository);
            };
        };
        return checks;
    }
};

}  // namespace sorvi::codingagentsfeature::testing
