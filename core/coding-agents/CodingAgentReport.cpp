/*
 * Keeps the outcome of a scan as a value and derives sums, selections, reduced reports and scan
 * items from it. Agents and entries are two separate lists tied together by agent id: totalBytes
 * reads the first, cleanableBytes the second, so the two figures need not agree. The methods that
 * change something return a new report and leave this one alone. Ages in scanItems count from the
 * stored generation time, while cleanableBytes takes its moment from the caller.
 */
#include "core/coding-agents/CodingAgentReport.h"

#include <algorithm>
#include <map>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/scan-model/ScanItem.h"

namespace sorvi::codingagents {
namespace {

// Case-folded comparison of two UTF-8 names; the platform has no per-locale collation for this
// ordering, and case folding gives the same answer for the catalogue's names.
int compareFoldedNames(const std::string& a, const std::string& b) {
    const icu::UnicodeString left = icu::UnicodeString::fromUTF8(a);
    const icu::UnicodeString right = icu::UnicodeString::fromUTF8(b);
    return left.caseCompare(right, U_FOLD_CASE_DEFAULT);
}

// Totals of 5, 9 and 5 for "b", "X" and "A" come out as X, A, b. Both comparisons are strict, as
// the sort requires, and agents equal in total and folded name keep their incoming order.
void sortAgents(std::vector<CodingAgentReport::Agent>& agents) {
    std::stable_sort(agents.begin(), agents.end(), [](const auto& a, const auto& b) {
        if (a.totalBytes() != b.totalBytes()) return a.totalBytes() > b.totalBytes();
        return compareFoldedNames(a.name().en, b.name().en) < 0;
    });
}

}  // namespace

CodingAgentReport::CodingAgentReport(std::vector<Agent> agents, std::vector<CodingAgentEntry> entries,
                                     Date generatedAt, bool isGitAvailable)
    : m_agents(std::move(agents)),
      m_entries(std::move(entries)),
      m_generatedAt(generatedAt),
      m_isGitAvailable(isGitAvailable) {
    // Sorts the member, because the parameter has already been moved from.
    sortAgents(m_agents);
}

std::vector<CodingAgentEntry> CodingAgentReport::entries(std::string_view agentID) const {
    std::vector<CodingAgentEntry> result;
    for (const auto& entry : m_entries) {
        if (entry.agentID() == agentID) result.push_back(entry);
    }
    return result;
}

std::int64_t CodingAgentReport::totalBytes() const {
    std::int64_t sum = 0;
    for (const auto& agent : m_agents) sum += agent.totalBytes();
    return sum;
}

std::int64_t CodingAgentReport::cleanableBytes(std::int64_t retentionDays, Date now) const {
    std::int64_t sum = 0;
    for (const auto& entry : m_entries) {
        if (!entry.handling().isKept()) sum += entry.bytes(retentionDays, now);
    }
    return sum;
}

std::set<std::string> CodingAgentReport::defaultSelection() const {
    std::set<std::string> selection;
    for (const auto& entry : m_entries) {
        // Review entries can be cleaned too, but they stay out of the selection until someone
        // picks them.
        if (entry.handling().kind() == CodingAgentEntry::Handling::Case::Suggested && !entry.members().empty()) {
            selection.insert(entry.id());
        }
    }
    return selection;
}

CodingAgentReport CodingAgentReport::withRemovalRefusals(
    const std::function<cleanup::RoadRefusals(const CodingAgentEntry&, const CodingAgentEntry::Member&)>& refusalsOf)
    const {
    // The agents are copied unchanged, and as no total moves, no new sort is needed.
    CodingAgentReport out = *this;
    for (CodingAgentEntry& entry : out.m_entries) {
        if (entry.handling().isKept()) continue;
        std::vector<CodingAgentEntry::Member> members;
        members.reserve(entry.members().size());
        for (const CodingAgentEntry::Member& member : entry.members()) {
            members.push_back(member.refusedBy(refusalsOf(entry, member)));
        }
        // Assigning in place keeps the entry's position in the list.
        entry = entry.replacingMembers(std::move(members));
    }
    return out;
}

CodingAgentReport CodingAgentReport::removing(const std::set<std::string>& paths) const {
    if (paths.empty()) return *this;
    std::map<std::string, std::int64_t> removedBytes;
    std::vector<CodingAgentEntry> entries;
    for (const auto& entry : m_entries) {
        std::vector<CodingAgentEntry::Member> kept;
        std::int64_t removed = 0;
        // A flag is needed beside the sum: removing a member of 0 bytes leaves the sum at 0, yet
        // the entry has changed.
        bool anyRemoved = false;
        for (const auto& member : entry.members()) {
            // Paths must match exactly; naming a folder does not remove members that lie inside
            // it.
            if (paths.contains(member.path())) {
                removed += member.bytes();
                anyRemoved = true;
            } else {
                kept.push_back(member);
            }
        }
        if (!anyRemoved) {
            entries.push_back(entry);
            continue;
        }
        // Several entries may belong to one agent, so their amounts add up: 30 from one and 20
        // from another take 50 off its total.
        removedBytes[entry.agentID()] += removed;
        if (!kept.empty()) entries.push_back(entry.replacingMembers(std::move(kept)));
    }
    std::vector<Agent> agents;
    for (const auto& agent : m_agents) {
        const auto found = removedBytes.find(agent.id());
        if (found == removedBytes.end()) {
            agents.push_back(agent);
            continue;
        }
        // The total is stored apart from the members and may be smaller than their sum: 40 less 50
        // gives 0, not -10. An agent that reaches 0 stays in the list.
        agents.emplace_back(agent.id(), agent.name(), agent.state(),
                            std::max<std::int64_t>(agent.totalBytes() - found->second, 0), agent.lastUsed());
    }
    // Going through the constructor sorts again, since a reduced total can move an agent down. The
    // generation time is carried over, so history ages in scanItems do not shift after a removal.
    return CodingAgentReport(std::move(agents), std::move(entries), m_generatedAt, m_isGitAvailable);
}

std::vector<scan::ScanItem> CodingAgentReport::scanItems(std::int64_t retentionDays) const {
    using Case = CodingAgentEntry::Handling::Case;
    std::vector<scan::ScanItem> items;
    for (const auto& entry : m_entries) {
        const Case handling = entry.handling().kind();
        // Kept entries skip the age filter so that all their members appear as protected items,
        // however recent they are.
        const std::vector<CodingAgentEntry::Member> members =
            handling == Case::Kept ? entry.members() : entry.members(retentionDays, m_generatedAt);
        // The id rests on agent, entry kind and member path, not on size or retention days, so
        // changing the retention setting does not rename an item.
        const std::string stable = "coding-agents." + entry.agentID() + "." + std::string(scan::rawValue(entry.kind()));
        for (const auto& member : members) {
            scan::ScanItemFields fields;
            fields.id = scan::ScanItemID::deterministic(stable, member.path());
            fields.path = member.path();
            fields.logicalBytes = scan::ByteMeasurement::unavailable();
            fields.allocatedBytes = scan::ByteMeasurement::estimated(member.bytes());
            fields.source = scan::ScanItemSource::codingAgentCleanup();
            fields.kind = scan::ScanItemKind::Other;
            fields.objectIdentity = member.identity();
            // Each case must set the reclaimable bytes, the disposition and the risk together. A
            // 1000-byte member is reclaimable up to 1000 when suggested or under review, while a
            // kept one has no reclaimable figure, though its allocated estimate is still 1000.
            switch (handling) {
                case Case::Suggested:
                    fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(member.bytes());
                    fields.deletionDisposition = scan::DeletionDisposition::allowed(
                        scan::DeletionMethod::Permanent, scan::DeletionRationale::RegenerableData);
                    fields.risk = scan::DeletionRisk::Safe;
                    break;
                case Case::Review:
                    fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(member.bytes());
                    // Unlike suggested data, which is deleted permanently, these members go to the
                    // Trash and can be brought back.
                    fields.deletionDisposition = scan::DeletionDisposition::allowed(
                        scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected);
                    fields.risk = scan::DeletionRisk::Review;
                    break;
                case Case::Kept:
                    fields.reclaimableBytes = scan::ReclaimableBytes::unavailable();
                    fields.deletionDisposition =
                        scan::DeletionDisposition::blocked(scan::NonDeletableRationale::SourcePolicy);
                    fields.risk = scan::DeletionRisk::Protected;
                    break;
            }
            items.emplace_back(std::move(fields));
        }
    }
    return items;
}

}  // namespace sorvi::codingagents
