/*
 * Works out which members of an entry count and how many bytes they hold. The retention cut-off
 * feeds the age filter, the age filter feeds both the offered list and the byte sum, and the
 * offered list then drops members by the road their verdict leads to. Nothing here touches the
 * disk or changes the entry: each result is a fresh copy or a number.
 */
#include "core/coding-agents/CodingAgentEntry.h"

#include <algorithm>

namespace sorvi::codingagents {

CodingAgentEntry::CodingAgentEntry(std::string id, std::string agentID, Kind kind, LocalizedText title,
                                   std::optional<LocalizedText> detail, std::vector<Member> members,
                                   std::string revealPath, Handling handling,
                                   std::optional<std::string> repositoryPath, bool requiresAgentStopped)
    : m_id(std::move(id)),
      m_agentID(std::move(agentID)),
      m_kind(kind),
      m_title(std::move(title)),
      m_detail(std::move(detail)),
      m_members(std::move(members)),
      m_revealPath(std::move(revealPath)),
      m_handling(std::move(handling)),
      m_repositoryPath(std::move(repositoryPath)),
      m_requiresAgentStopped(requiresAgentStopped) {}

Date CodingAgentEntry::cutoff(std::int64_t retentionDays, Date now) {
    // The clamp turns a negative retention into 0, so the limit is never later than `now`: -5
    // gives `now` itself, 30 gives `now` minus 2,592,000 seconds.
    return now - std::chrono::seconds(std::max<std::int64_t>(retentionDays, 0) * 86'400);
}

std::vector<CodingAgentEntry::Member> CodingAgentEntry::members(std::int64_t retentionDays, Date now) const {
    if (!isAgeFiltered()) return m_members;
    const Date limit = cutoff(retentionDays, now);
    std::vector<Member> counted;
    for (const Member& member : m_members) {
        if (member.modified() && *member.modified() < limit) counted.push_back(member);
    }
    return counted;
}

std::vector<CodingAgentEntry::Member> CodingAgentEntry::offeredMembers(std::int64_t retentionDays, Date now,
                                                                      scan::CleanupDestination method) const {
    std::vector<Member> offered = members(retentionDays, now);
    // A review entry is judged by the Trash road whatever `method` says, so a member the Trash
    // refuses is dropped even when another method was chosen.
    std::erase_if(offered, [&](const Member& member) { return refusalOf(member, method).has_value(); });
    return offered;
}

std::int64_t CodingAgentEntry::bytes(std::int64_t retentionDays, Date now) const {
    std::int64_t sum = 0;
    // Refused members are still counted, so this sum can exceed what `offeredMembers` would hand
    // over for the same dates.
    for (const Member& member : members(retentionDays, now)) sum += member.bytes();
    return sum;
}

std::int64_t CodingAgentEntry::totalBytes() const {
    std::int64_t sum = 0;
    for (const Member& member : m_members) sum += member.bytes();
    return sum;
}

CodingAgentEntry CodingAgentEntry::replacingMembers(std::vector<Member> members) const {
    CodingAgentEntry copy = *this;
    copy.m_members = std::move(members);
    return copy;
}

}  // namespace sorvi::codingagents
