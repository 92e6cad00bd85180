#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/scan-model/AppLocalization.h"
#include "platform/Result.h"

namespace sorvi::cleanup {

// Every failure of the plan road: preparation, digest checks, the plan store, approvals and
// the executor. The cases from OutsideAllowedScope to Storage (and Encoding) carry a text
// payload; two errors are equal when their cases are, and their payloads for those cases.
class CleanupPlanError {
public:
    enum class Kind : std::uint8_t {
        OutsideAllowedScope,
        SymbolicLink,
        ProtectedPath,
        OnProtectionList,
        MissingIdentity,
        IdentityConflict,
        // The item could not be read: a folder on its way, or the item, refuses this user.
        // Neither gone nor changed; it stays.
        Unreadable,
        Rejected,
        Storage,
        Empty,
        UnsupportedSchema,
        InvalidDestination,
        ProtectionListUnreadable,
        Expired,
        Tampered,
        AlreadyApplying,
        ApprovalRequired,
        InvalidApproval,
        // Not a plan case but the JSON writer's own error: a plan that cannot be written in
        // its canonical form (a point in time that is not finite, a text that is not valid
        // UTF-8) is never sealed. The payload is the writer's message, shown as it is.
        Encoding,
    };

    [[nodiscard]] static CleanupPlanError outsideAllowedScope(std::string path) { return {Kind::OutsideAllowedScope, std::move(path)}; }
    [[nodiscard]] static CleanupPlanError symbolicLink(std::string path) { return {Kind::SymbolicLink, std::move(path)}; }
    [[nodiscard]] static CleanupPlanError protectedPath(std::string path) { return {Kind::ProtectedPath, std::move(path)}; }
    [[nodiscard]] static CleanupPlanError onProtectionList(std::string path) { return {Kind::OnProtectionList, std::move(path)}; }
    [[nodiscard]] static CleanupPlanError missingIdentity(std::string path) { return {Kind::MissingIdentity, std::move(path)}; }
    [[nodiscard]] static CleanupPlanError identityConflict(std::string path) { return {Kind::IdentityConflict, std::move(path)}; }
    [[nodiscard]] static CleanupPlanError unreadable(std::string path) { return {Kind::Unreadable, std::move(path)}; }
    [[nodiscard]] static CleanupPlanError rejected(std::string reason) { return {Kind::Rejected, std::move(reason)}; }
    [[nodiscard]] static CleanupPlanError storage(std::string message) { return {Kind::Storage, std::move(message)}; }
    [[nodiscard]] static CleanupPlanError encoding(std::string message) { return {Kind::Encoding, std::move(message)}; }
    [[nodiscard]] static CleanupPlanError empty() { return {Kind::Empty, {}}; }
    [[nodiscard]] static CleanupPlanError unsupportedSchema() { return {Kind::UnsupportedSchema, {}}; }
    [[nodiscard]] static CleanupPlanError invalidDestination() { return {Kind::InvalidDestination, {}}; }
    [[nodiscard]] static CleanupPlanError protectionListUnreadable() { return {Kind::ProtectionListUnreadable, {}}; }
    [[nodiscard]] static CleanupPlanError expired() { return {Kind::Expired, {}}; }
    [[nodiscard]] static CleanupPlanError tampered() { return {Kind::Tampered, {}}; }
    [[nodiscard]] static CleanupPlanError alreadyApplying() { return {Kind::AlreadyApplying, {}}; }
    [[nodiscard]] static CleanupPlanError approvalRequired() { return {Kind::ApprovalRequired, {}}; }
    [[nodiscard]] static CleanupPlanError invalidApproval() { return {Kind::InvalidApproval, {}}; }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // The text payload; empty for the cases without one.
    [[nodiscard]] const std::string& payload() const noexcept { return m_payload; }
    [[nodiscard]] bool hasPayload() const noexcept;
    // Whether the error refuses one item of a plan, the one its payload names (out of scope,
    // protected, a link, gone, changed or unreadable), rather than the plan as a whole.
    [[nodiscard]] bool isAboutOneItem() const noexcept;

    // The message in the given language.
    [[nodiscard]] std::string message(scan::AppResolvedLanguage language) const;
    // The message in the language in force, read from the standard language sources at the
    // moment of the call (never cached). Thread-safe.
    [[nodiscard]] std::string errorDescription() const;
    // The reason an item receipt stores for the error, read on pages in either language. Where the
    // message speaks of plans, which no page shows (an item changed after its plan was made, a plan
    // that expired), it is the page's advice to scan again as a receipt reason code; an item that
    // could not be read is stored as every road stores it (scan::ReceiptReasons::unreadable);
    // otherwise the message in the language in force. The message itself stays what engine clients read.
    [[nodiscard]] std::string receiptReason() const;

    friend bool operator==(const CleanupPlanError& a, const CleanupPlanError& b) {
        return a.m_kind == b.m_kind && (!a.hasPayload() || a.m_payload == b.m_payload);
    }

private:
    CleanupPlanError(Kind kind, std::string payload) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    std::string m_payload;
};

// The English-only texts of the plan store (payloads of storage and rejected).
namespace storemessage {
inline constexpr const char* lockUnavailable = "Cleanup plan lock is unavailable.";
inline constexpr const char* lockNotAcquired = "Cleanup plan lock could not be acquired.";
inline constexpr const char* storageUnavailable = "Cleanup plan storage is unavailable.";
inline constexpr const char* alreadyExists = "Cleanup plan already exists.";
inline constexpr const char* notSaved = "Cleanup plan could not be saved.";
inline constexpr const char* notFound = "Cleanup plan was not found.";
inline constexpr const char* notDecoded = "Cleanup plan could not be decoded.";
inline constexpr const char* notApplying = "Cleanup plan is not being applied.";
inline constexpr const char* wasRejected = "Cleanup plan was rejected.";
}  // namespace storemessage

}  // namespace sorvi::cleanup
