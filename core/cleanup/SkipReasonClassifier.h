#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ReceiptReason.h"

namespace sorvi::cleanup {

class CleanupPlanError;

// Why an item was left in place, as shown to the user: the group of a receipt reason.
using CleanupSkipKind = scan::SkipGroup;

// The skipped items of one kind: how many, and up to three distinct example names.
struct CleanupSkipGroup {
    CleanupSkipKind kind = CleanupSkipKind::Unknown;
    std::int64_t count = 0;
    std::vector<std::string> exampleNames;

    // The texts of the group's kind in the language in force when called.
    [[nodiscard]] std::string title() const;
    [[nodiscard]] std::string detail() const;

    friend bool operator==(const CleanupSkipGroup&, const CleanupSkipGroup&) = default;
};

// One skipped item as the classifier sees it: its path and the receipt's reason text.
struct SkippedItem {
    std::string path;
    std::optional<std::string> reason;
};

// Turns the stored reasons of skipped items into kinds (through their codes), groups them for display and builds
// the bilingual tooltip. Pure functions; thread-safe.
class CleanupSkipClassifier {
public:
    CleanupSkipClassifier() = delete;

    // The fixed relative order of groups. The kinds it leaves out (unreadable protection list,
    // in use, uncommitted changes, a disk that did not answer) are placed where they read best:
    // the unreadable list right after the protection list, in use and uncommitted changes after
    // the last verified copy, the disk that did not answer after them.
    static constexpr std::array<CleanupSkipKind, 15> displayOrder = {
        CleanupSkipKind::SystemUpdateCache,  CleanupSkipKind::ProtectedSystemPath,
        CleanupSkipKind::OutsideAllowedScope, CleanupSkipKind::SymbolicLink,
        CleanupSkipKind::Whitelist,          CleanupSkipKind::ProtectionListUnreadable,
        CleanupSkipKind::ChangedSinceScan,   CleanupSkipKind::LastVerifiedCopy,
        CleanupSkipKind::AgentRunning,       CleanupSkipKind::UncommittedChanges,
        CleanupSkipKind::DiskNotAnswering,   CleanupSkipKind::Missing,
        CleanupSkipKind::NotEligible,        CleanupSkipKind::NoCleanupTargets,
        CleanupSkipKind::Unknown,
    };

    // A standardised path equal to, or beneath, one of kProtectedSystemRoots (case-sensitive).
    [[nodiscard]] static bool isProtectedSystemPath(std::string_view standardizedPath);

    [[nodiscard]] static CleanupSkipKind kind(const std::optional<std::string>& reason, std::string_view path);

    // The reason of a path refused as outside the allowed locations: a system update cache, a
    // protected system path, or outside the allowed scope.
    [[nodiscard]] static scan::ReceiptReason deniedReason(std::string_view deniedPath);
    // The stored text of deniedReason.
    [[nodiscard]] static std::string storedReason(std::string_view deniedPath);
    // The stored skip reason of a path the plan's rules keep out before anything is tried (a
    // protected location, an entry of the protection list, a link, outside the allowed scope),
    // the same whichever road asked; nothing for an error of another kind.
    [[nodiscard]] static std::optional<std::string> policyReason(const CleanupPlanError& error, std::string_view path);

    // Groups in display order; kinds with no item give no group.
    [[nodiscard]] static std::vector<CleanupSkipGroup> groups(const std::vector<SkippedItem>& skipped);
    // The groups of a receipt's item receipts whose result is skipped.
    [[nodiscard]] static std::vector<CleanupSkipGroup> groups(const CleanupExecutionReceipt& receipt);

    // Up to three distinct, non-empty last path components, in order.
    [[nodiscard]] static std::vector<std::string> exampleNames(const std::vector<std::string>& paths);

    // The multi-line tooltip for a run with `skippedCount` skipped items, or none when it is
    // below 1, in `language`.
    [[nodiscard]] static std::optional<std::string> tooltip(std::int64_t skippedCount,
                                                            const std::vector<SkippedItem>& skipped,
                                                            scan::AppResolvedLanguage language);

    // The tooltip of a receipt (its skippedCount and skipped item receipts) in the language in
    // force.
    [[nodiscard]] static std::optional<std::string> tooltip(const CleanupExecutionReceipt& receipt);

    // The skipped item receipts of a receipt, in order.
    [[nodiscard]] static std::vector<SkippedItem> skippedItems(const CleanupExecutionReceipt& receipt);

    [[nodiscard]] static scan::LocalizedText title(CleanupSkipKind kind);
    // The explanation of a kind, said of several items.
    [[nodiscard]] static scan::LocalizedText detail(CleanupSkipKind kind);
    // The explanation of a kind said of `count` items: of one item in the singular.
    [[nodiscard]] static scan::LocalizedText detail(CleanupSkipKind kind, std::int64_t count);
};

}  // namespace sorvi::cleanup
