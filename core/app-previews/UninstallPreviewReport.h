#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/AppLifecycleComponent.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::apppreviews {

class UninstallHomeLayout;

// One row of the uninstall list: an installed application with its leftovers and launch
// agents, or a group of orphan leftovers. A plain value; paths are standardized.
struct UninstallPreviewEntry {
    std::string id;  // = path
    std::string name;
    std::optional<std::string> bundleID;
    std::string source;         // the detail line under the name, in the language of the scan
    // The same line in both languages (empty when the maker gave only `source`): a page shows
    // it in its language of the moment, not the one the scan ran in.
    scan::LocalizedText sourceText;
    std::string uninstallName;  // bundle identifier, else the name; the key of an orphan group
    std::string path;           // the bundle, or the first item of an orphan group
    std::optional<std::string> size;
    std::optional<std::string> appSizeText;
    std::optional<std::int64_t> appSizeBytes;
    std::optional<std::string> leftoverSizeText;
    std::vector<std::string> leftoverPaths;
    std::optional<std::chrono::system_clock::time_point> lastOpened;
    std::vector<scan::ScanItem> scanItems;  // the bundle's item first, then one per leftover
    std::vector<AppLifecycleComponent> components;
    std::vector<AppLoginItemState> loginItems;
    bool isSystemApp = false;
    bool isOrphanLeftover = false;
    // A per-user Flatpak: Flatpak's own uninstall removes it for good (no Trash).
    bool isFlatpak = false;
    // False when the application cannot be removed here (a Flatpak without the `flatpak`
    // command): shown, never chosen, and none of its leftovers go either.
    bool canUninstall = true;

    // The arguments of make(); the three optionals take their defaults when absent.
    struct Fields {
        std::string name;
        std::optional<std::string> bundleID;
        std::string source;
        scan::LocalizedText sourceText;
        std::string uninstallName;
        std::string path;
        std::optional<std::string> size;
        std::optional<std::string> appSizeText;
        std::optional<std::int64_t> appSizeBytes;
        std::optional<std::string> leftoverSizeText;
        std::vector<std::string> leftoverPaths;
        std::optional<std::chrono::system_clock::time_point> lastOpened;
        std::optional<std::vector<scan::ScanItem>> scanItems;
        std::optional<std::vector<AppLifecycleComponent>> components;
        std::vector<AppLoginItemState> loginItems;
        std::optional<bool> isSystemApp;
        bool isOrphanLeftover = false;
        bool isFlatpak = false;
        bool canUninstall = true;
    };

    // Standardizes the path and the leftover paths. Without isSystemApp: the system test of
    // the path and identifier. Without scan items: an estimated application item (sizes from
    // appSizeBytes when not negative) and one item of unknown size per leftover. Without
    // components: the application and one per leftover, classified in `layout`.
    [[nodiscard]] static UninstallPreviewEntry make(Fields fields, const UninstallHomeLayout& layout);

    // Neither a system app nor an application that cannot be removed here: the application
    // itself is not refused by the removal road (isRefusedByRemoval), and something of the row
    // would go.
    [[nodiscard]] bool selectableByDefault() const;
    // Components handled trashWithApp that are neither the application nor system-protected.
    [[nodiscard]] std::vector<std::string> trashableLeftoverPaths() const;
    // The standardized paths of all scan items but those the removal road refuses (see
    // isRefusedByRemoval), each once, in byte order: what goes to the Trash.
    [[nodiscard]] std::vector<std::string> targetPaths() const;
    // An item the listing found the removal road will refuse (blocked PermissionDenied or
    // OutsideAllowedScope): it stays, and the row says so.
    [[nodiscard]] static bool isRefusedByRemoval(const scan::ScanItem& item) noexcept;
    // The items that stay for that reason, in item order.
    [[nodiscard]] std::vector<scan::ScanItem> refusedItems() const;
    [[nodiscard]] scan::CapacitySummary capacity() const;
    [[nodiscard]] scan::CapacitySummary capacity(const std::set<std::string>& targetPaths) const;
    [[nodiscard]] scan::CapacitySummary appCapacity() const;
    [[nodiscard]] scan::CapacitySummary leftoverCapacity() const;
    // Some item's allocated size is known while its reclaimable size is not.
    [[nodiscard]] bool hasPartialCapacityEvidence() const;

    // The entry without what was processed, its size texts and the leftover count of its detail
    // line recomputed from what remains; nothing when no scan item remains.
    [[nodiscard]] std::optional<UninstallPreviewEntry> remaining(const std::set<std::string>& processedPaths) const;

    // The detail line's count of an application's leftovers ("3 项残留" / "3 leftovers"), and an
    // orphan group's whole line ("无主残留 · 2 项" / "Orphan leftovers · 2 items").
    [[nodiscard]] static scan::LocalizedText leftoverCountText(std::size_t count);
    [[nodiscard]] static scan::LocalizedText orphanSourceText(std::size_t count);

    friend bool operator==(const UninstallPreviewEntry&, const UninstallPreviewEntry&) = default;
};

// The result of one uninstall scan: applications by name, then orphan groups. A plain value.
struct UninstallPreviewReport {
    std::vector<UninstallPreviewEntry> entries;

    // The summary of uninstall items, each object counted once. The uninstall road removes a link
    // (an AppImage link, an application's own desktop entry) as the link itself, so a link counts
    // the bytes it occupies itself. Every capacity of the report is this one.
    [[nodiscard]] static scan::CapacitySummary removalCapacity(std::span<const scan::ScanItem> items);

    // Every item of every entry, each object counted once.
    [[nodiscard]] scan::CapacitySummary capacity() const;
    // The entries whose name, bundle identifier, path, detail line or a leftover path contains
    // the trimmed query, ignoring case and diacritics; all entries for a blank query.
    [[nodiscard]] std::vector<UninstallPreviewEntry> entriesMatching(std::string_view query) const;
    // The items of the entries whose standardized path is among the standardized selection.
    [[nodiscard]] scan::CapacitySummary capacity(const std::set<std::string>& selectedEntryPaths) const;
    [[nodiscard]] bool hasPartialCapacityEvidence(const std::set<std::string>& selectedEntryPaths) const;
    // The items of all entries whose standardized path is among the standardized targets.
    [[nodiscard]] scan::CapacitySummary capacityForTargetPaths(const std::set<std::string>& targetPaths) const;
    // Each entry trimmed by the removed paths; an entry with nothing left is dropped.
    [[nodiscard]] UninstallPreviewReport removingSuccessfullyProcessed(const std::set<std::string>& targetPaths) const;

    friend bool operator==(const UninstallPreviewReport&, const UninstallPreviewReport&) = default;
};

}  // namespace sorvi::apppreviews
