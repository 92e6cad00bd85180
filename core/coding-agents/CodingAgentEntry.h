#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/RemovalPreCheck.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/RawValue.h"

namespace sorvi::codingagents {

// A point in time as the file system and the scan report it (nanosecond resolution).
using Date = std::chrono::system_clock::time_point;

using scan::LocalizedText;

// One group of paths of one kind that belongs to one agent, with the verdict on how it may be
// cleaned. An immutable value; equality is field by field.
class CodingAgentEntry {
public:
    enum class Kind {
        Cache,
        Log,
        Temporary,
        Download,
        OldVersion,
        OldExtensions,
        History,
        WorkspaceState,
        Worktree,
        Leftover,
        Personal,
        Database,
    };

    // The cleaning verdict: kept (with the reason shown to the user), suggested (regenerable,
    // pre-selected) or review (offered, moved to the Trash when cleaned).
    class Handling {
    public:
        enum class Case { Kept, Suggested, Review };

        [[nodiscard]] static Handling kept(LocalizedText reason) { return Handling(Case::Kept, std::move(reason)); }
        [[nodiscard]] static Handling suggested() { return Handling(Case::Suggested, {}); }
        [[nodiscard]] static Handling review() { return Handling(Case::Review, {}); }

        [[nodiscard]] Case kind() const noexcept { return m_case; }
        [[nodiscard]] bool isKept() const noexcept { return m_case == Case::Kept; }
        // The reason of a kept verdict; empty texts otherwise.
        [[nodiscard]] const LocalizedText& reason() const noexcept { return m_reason; }

        friend bool operator==(const Handling&, const Handling&) = default;

    private:
        Handling(Case c, LocalizedText reason) : m_case(c), m_reason(std::move(reason)) {}
        Case m_case;
        LocalizedText m_reason;  // empty unless kept, so defaulted equality is by case and text
    };

    // One path of an entry. Negative byte counts are stored as 0.
    class Member {
    public:
        Member(std::string path, std::int64_t bytes, std::optional<Date> modified,
               std::optional<scan::ObjectIdentity> identity = std::nullopt)
            : m_path(std::move(path)), m_bytes(bytes < 0 ? 0 : bytes), m_modified(modified), m_identity(identity) {}

        [[nodiscard]] const std::string& path() const noexcept { return m_path; }
        [[nodiscard]] std::int64_t bytes() const noexcept { return m_bytes; }
        [[nodiscard]] const std::optional<Date>& modified() const noexcept { return m_modified; }
        // The whole identity of the object at the path when the scan read it: what its removal
        // compares with what lies there then. None: the path is never removed. A witness of the
        // object, not part of what the member says: equality leaves it out.
        [[nodiscard]] const std::optional<scan::ObjectIdentity>& identity() const noexcept { return m_identity; }
        // Why each removal road will refuse the member, known when the scan listed it
        // (cleanup::RemovalPreCheck): a transcript in a folder `sudo` left to root is refused by
        // both roads, one on a disk without a Trash for the user by the Trash alone.
        [[nodiscard]] const cleanup::RoadRefusals& refusals() const noexcept { return m_refusals; }
        // The refusal of the road `road`; none: that road takes the member up.
        [[nodiscard]] const std::optional<cleanup::RemovalRefusal>& refusal(scan::CleanupDestination road) const noexcept {
            return m_refusals.on(road);
        }
        // The same member refused as `refusals` says.
        [[nodiscard]] Member refusedBy(cleanup::RoadRefusals refusals) const {
            Member copy = *this;
            copy.m_refusals = std::move(refusals);
            return copy;
        }

        friend bool operator==(const Member& a, const Member& b) {
            return a.m_path == b.m_path && a.m_bytes == b.m_bytes && a.m_modified == b.m_modified &&
                   a.m_refusals == b.m_refusals;
        }

    private:
        std::string m_path;
        std::int64_t m_bytes;
        std::optional<Date> m_modified;
        std::optional<scan::ObjectIdentity> m_identity;
        cleanup::RoadRefusals m_refusals;
    };

    CodingAgentEntry(std::string id, std::string agentID, Kind kind, LocalizedText title,
                     std::optional<LocalizedText> detail, std::vector<Member> members, std::string revealPath,
                     Handling handling, std::optional<std::string> repositoryPath, bool requiresAgentStopped);

    [[nodiscard]] const std::string& id() const noexcept { return m_id; }
    [[nodiscard]] const std::string& agentID() const noexcept { return m_agentID; }
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const LocalizedText& title() const noexcept { return m_title; }
    [[nodiscard]] const std::optional<LocalizedText>& detail() const noexcept { return m_detail; }
    [[nodiscard]] const std::vector<Member>& members() const noexcept { return m_members; }
    [[nodiscard]] const std::string& revealPath() const noexcept { return m_revealPath; }
    [[nodiscard]] const Handling& handling() const noexcept { return m_handling; }
    [[nodiscard]] const std::optional<std::string>& repositoryPath() const noexcept { return m_repositoryPath; }
    [[nodiscard]] bool requiresAgentStopped() const noexcept { return m_requiresAgentStopped; }

    // Suggested or review.
    [[nodiscard]] bool isCleanable() const noexcept { return !m_handling.isKept(); }
    // Review entries go to the Trash; suggested ones follow the chosen cleanup method.
    [[nodiscard]] bool goesToTrash() const noexcept { return m_handling.kind() == Handling::Case::Review; }
    // The road the entry's members go by when `method` is the chosen cleanup method: the Trash
    // for every entry but a suggested one, which goes by the method.
    [[nodiscard]] scan::CleanupDestination road(scan::CleanupDestination method) const noexcept {
        return m_handling.kind() == Handling::Case::Suggested ? method : scan::CleanupDestination::Trash;
    }
    // The refusal of a member of this entry on the entry's road for `method`; none: offered.
    [[nodiscard]] const std::optional<cleanup::RemovalRefusal>& refusalOf(const Member& member,
                                                                         scan::CleanupDestination method) const noexcept {
        return member.refusal(road(method));
    }
    // History entries count only members older than the retention cut-off.
    [[nodiscard]] bool isAgeFiltered() const noexcept { return m_kind == Kind::History; }

    // `now` minus max(retentionDays, 0) days.
    [[nodiscard]] static Date cutoff(std::int64_t retentionDays, Date now);
    // All members, except that a history entry keeps only members dated strictly before the
    // cut-off (an undated history member never counts). Members keep their order.
    [[nodiscard]] std::vector<Member> members(std::int64_t retentionDays, Date now) const;
    // The same less the members the entry's road for `method` refuses: what a clean may take.
    [[nodiscard]] std::vector<Member> offeredMembers(std::int64_t retentionDays, Date now,
                                                     scan::CleanupDestination method) const;
    [[nodiscard]] std::int64_t bytes(std::int64_t retentionDays, Date now) const;
    // Every member, without the age filter.
    [[nodiscard]] std::int64_t totalBytes() const;
    [[nodiscard]] CodingAgentEntry replacingMembers(std::vector<Member> members) const;

    friend bool operator==(const CodingAgentEntry&, const CodingAgentEntry&) = default;

private:
    std::string m_id;
    std::string m_agentID;
    Kind m_kind;
    LocalizedText m_title;
    std::optional<LocalizedText> m_detail;
    std::vector<Member> m_members;
    std::string m_revealPath;
    Handling m_handling;
    std::optional<std::string> m_repositoryPath;
    bool m_requiresAgentStopped;
};

}  // namespace sorvi::codingagents

template <>
struct sorvi::scan::RawValueTraits<sorvi::codingagents::CodingAgentEntry::Kind> {
    static constexpr std::string_view typeName = "CodingAgentEntry.Kind";
    static constexpr std::array<std::string_view, 12> names{
        "cache",   "log",            "temporary", "download", "oldVersion", "oldExtensions",
        "history", "workspaceState", "worktree",  "leftover", "personal",   "database"};
};
