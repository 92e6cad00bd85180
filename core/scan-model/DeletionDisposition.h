#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "core/scan-model/RawValue.h"

namespace sorvi::scan {

enum class DeletionMethod { MoveToTrash, Permanent };

// Why removal is allowed.
enum class DeletionRationale {
    RegenerableData,
    UserSelected,
    DuplicateContent,
    InstallerArtifact,
    ApplicationLeftover,
    CloudUserSelected,
    Other,
};

// Why removal is refused.
enum class NonDeletableRationale {
    OutsideAllowedScope,
    ProtectedPackage,
    ApplicationBundle,
    SymbolicLink,
    PermissionDenied,
    UnstableIdentity,
    ChangedSinceScan,
    SourcePolicy,
    Other,
    // The entry's disk has no Trash for the user, so a move to the Trash would leave it. Last, so
    // the values stored before it came keep their meaning.
    NoTrashOnDisk,
};

// The risk shown to the user. The declared order is the order of severity used when risks
// are combined: Safe is the least severe, Protected the most.
enum class DeletionRisk { Safe, Review, Dangerous, Protected };

template <>
struct RawValueTraits<DeletionMethod> {
    static constexpr std::string_view typeName = "DeletionMethod";
    static constexpr std::array<std::string_view, 2> names{"moveToTrash", "permanent"};
};

template <>
struct RawValueTraits<DeletionRationale> {
    static constexpr std::string_view typeName = "DeletionRationale";
    static constexpr std::array<std::string_view, 7> names{
        "regenerableData",     "userSelected",      "duplicateContent", "installerArtifact",
        "applicationLeftover", "cloudUserSelected", "other"};
};

template <>
struct RawValueTraits<NonDeletableRationale> {
    static constexpr std::string_view typeName = "NonDeletableRationale";
    static constexpr std::array<std::string_view, 10> names{
        "outsideAllowedScope", "protectedPackage", "applicationBundle", "symbolicLink", "permissionDenied",
        "unstableIdentity",    "changedSinceScan", "sourcePolicy",      "other",        "noTrashOnDisk"};
};

template <>
struct RawValueTraits<DeletionRisk> {
    static constexpr std::string_view typeName = "DeletionRisk";
    static constexpr std::array<std::string_view, 4> names{"safe", "review", "dangerous", "protected"};
};

// Whether an item may be removed: not evaluated, allowed (with a method and a rationale) or
// blocked (with a rationale).
class DeletionDisposition {
public:
    enum class Kind { NotEvaluated, Allowed, Blocked };

    DeletionDisposition() = default;  // notEvaluated

    [[nodiscard]] static DeletionDisposition notEvaluated() noexcept { return {}; }
    [[nodiscard]] static DeletionDisposition allowed(DeletionMethod method, DeletionRationale rationale) noexcept {
        DeletionDisposition d;
        d.m_kind = Kind::Allowed;
        d.m_method = method;
        d.m_allowed = rationale;
        return d;
    }
    [[nodiscard]] static DeletionDisposition blocked(NonDeletableRationale rationale) noexcept {
        DeletionDisposition d;
        d.m_kind = Kind::Blocked;
        d.m_blocked = rationale;
        return d;
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] std::optional<DeletionMethod> method() const noexcept {
        return m_kind == Kind::Allowed ? std::optional(m_method) : std::nullopt;
    }
    [[nodiscard]] std::optional<DeletionRationale> allowedReason() const noexcept {
        return m_kind == Kind::Allowed ? std::optional(m_allowed) : std::nullopt;
    }
    [[nodiscard]] std::optional<NonDeletableRationale> blockedReason() const noexcept {
        return m_kind == Kind::Blocked ? std::optional(m_blocked) : std::nullopt;
    }

    friend bool operator==(const DeletionDisposition&, const DeletionDisposition&) = default;

private:
    // Payload fields keep their first value unless their case is chosen, so defaulted
    // equality compares by case and values.
    Kind m_kind = Kind::NotEvaluated;
    DeletionMethod m_method = DeletionMethod::MoveToTrash;
    DeletionRationale m_allowed = DeletionRationale::RegenerableData;
    NonDeletableRationale m_blocked = NonDeletableRationale::OutsideAllowedScope;
};

// "notEvaluated", "allowed", "blocked".
[[nodiscard]] std::string_view caseName(DeletionDisposition::Kind kind) noexcept;

}  // namespace sorvi::scan

template <>
struct std::hash<sorvi::scan::DeletionDisposition> {
    std::size_t operator()(const sorvi::scan::DeletionDisposition& d) const noexcept {
        std::size_t h = static_cast<std::size_t>(d.kind());
        h = h * 16 + (d.method() ? static_cast<std::size_t>(*d.method()) + 1 : 0);
        h = h * 16 + (d.allowedReason() ? static_cast<std::size_t>(*d.allowedReason()) + 1 : 0);
        h = h * 16 + (d.blockedReason() ? static_cast<std::size_t>(*d.blockedReason()) + 1 : 0);
        return std::hash<std::size_t>{}(h);
    }
};
