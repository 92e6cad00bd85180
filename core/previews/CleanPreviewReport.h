#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/RawValue.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::previews {

// What one row of a Smart Clean preview is. Only Cleanable and Review rows may ever be
// removed; every other status is shown and never touched.
enum class CleanPreviewEntryStatus { Cleanable, Done, Skipped, Info, Detail, Review, Summary };

}  // namespace sorvi::previews

template <>
struct sorvi::scan::RawValueTraits<sorvi::previews::CleanPreviewEntryStatus> {
    static constexpr std::string_view typeName = "CleanPreviewReport.EntryStatus";
    static constexpr std::array<std::string_view, 7> names{"cleanable", "done",   "skipped", "info",
                                                           "detail",    "review", "summary"};
};

namespace sorvi::previews {

// The Trash section's title in Chinese and in English: its rows are emptied item by item.
inline constexpr std::string_view kTrashSectionChinese = "回收站";
inline constexpr std::string_view kTrashSectionEnglish = "Trash";

// True for the Trash section's title in either language.
[[nodiscard]] constexpr bool isTrashSection(std::string_view section) noexcept {
    return section == kTrashSectionChinese || section == kTrashSectionEnglish;
}

// True for the two statuses the executor accepts (cleanable, review).
[[nodiscard]] constexpr bool isRemovableStatus(CleanPreviewEntryStatus status) noexcept {
    return status == CleanPreviewEntryStatus::Cleanable || status == CleanPreviewEntryStatus::Review;
}

// A row's texts in both languages, as the preview made them: a page shows the ones of its
// language, so a language switch needs no new preview.
struct CleanPreviewEntryTexts {
    scan::LocalizedText section;
    std::optional<scan::LocalizedText> note;
    // A skipped row's message, standing in the path field ("… is running, cache cleanup skipped").
    std::optional<scan::LocalizedText> message;

    friend bool operator==(const CleanPreviewEntryTexts&, const CleanPreviewEntryTexts&) = default;
};

// One row of a Smart Clean preview. An immutable value; the constructor normalises: a
// negative byte or item count is stored as absent, and the excluded descendant paths are
// de-duplicated and sorted ascending (byte order).
class CleanPreviewEntry {
public:
    CleanPreviewEntry(std::string id, std::string section, std::string path, std::optional<std::string> note,
                      CleanPreviewEntryStatus status, std::optional<std::int64_t> allocatedBytes,
                      std::optional<std::int64_t> measuredItemCount, bool isCapacityPartial,
                      std::vector<std::string> excludedDescendantPaths);

    // The row's identity: an upper-case UUID text, fresh for every row the preview makes.
    [[nodiscard]] const std::string& id() const noexcept { return m_id; }
    [[nodiscard]] const std::string& section() const noexcept { return m_section; }
    // The absolute path of the location; a skipped row may carry a message here instead.
    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    [[nodiscard]] const std::optional<std::string>& note() const noexcept { return m_note; }
    [[nodiscard]] CleanPreviewEntryStatus status() const noexcept { return m_status; }
    [[nodiscard]] std::optional<std::int64_t> allocatedBytes() const noexcept { return m_allocatedBytes; }
    [[nodiscard]] std::optional<std::int64_t> measuredItemCount() const noexcept { return m_measuredItemCount; }
    [[nodiscard]] bool isCapacityPartial() const noexcept { return m_isCapacityPartial; }
    [[nodiscard]] const std::vector<std::string>& excludedDescendantPaths() const noexcept {
        return m_excludedDescendantPaths;
    }

    // The row's texts in both languages, when the preview made them.
    [[nodiscard]] const std::optional<CleanPreviewEntryTexts>& texts() const noexcept { return m_texts; }
    // This row with `texts`, everything else unchanged.
    [[nodiscard]] CleanPreviewEntry withTexts(std::optional<CleanPreviewEntryTexts> texts) const;
    // The whole identity of the row's location as the preview read it: a removal of the row
    // compares it with the folder found there then, and a row without one is never cleaned.
    // A witness of the folder, not part of what the row says: equality leaves it out.
    [[nodiscard]] const std::optional<scan::ObjectIdentity>& identity() const noexcept { return m_identity; }
    // This row with `identity`, everything else unchanged.
    [[nodiscard]] CleanPreviewEntry withIdentity(std::optional<scan::ObjectIdentity> identity) const;
    // What a road would refuse of a row the preview offers, as the preview found it, in both
    // languages (cleanup::RemovalRefusal::text): a removable row refused by one road only (a move
    // to the Trash from a disk without a Trash for the user) is kept removable here and shown
    // locked by CleanPreviewReport::onRoad when the person's method takes that road.
    using RoadLocks = scan::PerRoad<std::optional<scan::LocalizedText>>;
    [[nodiscard]] const RoadLocks& roadLocks() const noexcept { return m_roadLocks; }
    // This row with `locks`, everything else unchanged.
    [[nodiscard]] CleanPreviewEntry withRoadLocks(RoadLocks locks) const;
    // The section, the note and the path field (a skipped row's message) in `language`; the
    // texts as made when the row has no others.
    [[nodiscard]] const std::string& sectionIn(scan::AppResolvedLanguage language) const;
    [[nodiscard]] std::optional<std::string> noteIn(scan::AppResolvedLanguage language) const;
    [[nodiscard]] const std::string& pathIn(scan::AppResolvedLanguage language) const;

    // The scan item a review list shows for this row: identifier deterministic("smart-clean",
    // path); sizes exact and reclaimable an upper bound when the row has a positive size, all
    // unavailable otherwise; cleanable rows allowed (permanent, regenerable data) and safe,
    // review rows allowed and dangerous, every other row blocked (source policy) and protected;
    // source smart-cleanup, kind directory.
    [[nodiscard]] scan::ScanItem reviewScanItem() const;

    friend bool operator==(const CleanPreviewEntry& a, const CleanPreviewEntry& b) {
        return a.m_id == b.m_id && a.m_section == b.m_section && a.m_path == b.m_path && a.m_note == b.m_note &&
               a.m_status == b.m_status && a.m_allocatedBytes == b.m_allocatedBytes &&
               a.m_measuredItemCount == b.m_measuredItemCount && a.m_isCapacityPartial == b.m_isCapacityPartial &&
               a.m_excludedDescendantPaths == b.m_excludedDescendantPaths && a.m_texts == b.m_texts &&
               a.m_roadLocks == b.m_roadLocks;
    }

private:
    std::string m_id;
    std::string m_section;
    std::string m_path;
    std::optional<std::string> m_note;
    CleanPreviewEntryStatus m_status;
    std::optional<std::int64_t> m_allocatedBytes;
    std::optional<std::int64_t> m_measuredItemCount;
    bool m_isCapacityPartial;
    std::vector<std::string> m_excludedDescendantPaths;
    std::optional<CleanPreviewEntryTexts> m_texts;
    std::optional<scan::ObjectIdentity> m_identity;
    RoadLocks m_roadLocks;
};

// The result of a Smart Clean preview. It travels unchanged from the preview to the review
// list and back with the removal request to the executor, which removes only what the report
// itself calls removable. An immutable value; a negative observed byte count is stored as absent.
class CleanPreviewReport {
public:
    using Entry = CleanPreviewEntry;
    using EntryStatus = CleanPreviewEntryStatus;
    using Clock = std::chrono::system_clock;

    // `protectionListUnreadable`: the user's protection list could not be read, so every row
    // the cleanup would refuse is skipped.
    CleanPreviewReport(std::vector<Entry> entries, Clock::time_point generatedAt, std::optional<std::string> summary,
                       scan::AggregateReclaimable estimatedReclaimable, std::optional<std::int64_t> observedAllocatedBytes,
                       bool hasPartialCapacityEvidence, bool protectionListUnreadable = false);

    [[nodiscard]] const std::vector<Entry>& entries() const noexcept { return m_entries; }
    [[nodiscard]] Clock::time_point generatedAt() const noexcept { return m_generatedAt; }
    [[nodiscard]] const std::optional<std::string>& summary() const noexcept { return m_summary; }
    [[nodiscard]] const scan::AggregateReclaimable& estimatedReclaimable() const noexcept {
        return m_estimatedReclaimable;
    }
    [[nodiscard]] std::optional<std::int64_t> observedAllocatedBytes() const noexcept {
        return m_observedAllocatedBytes;
    }
    [[nodiscard]] bool hasPartialCapacityEvidence() const noexcept { return m_hasPartialCapacityEvidence; }
    [[nodiscard]] bool isProtectionListUnreadable() const noexcept { return m_protectionListUnreadable; }

    // The report as a page removing with the cleanup method `method` shows it: each removable row
    // that the road it takes (the Trash section's rows are emptied for good whatever the method)
    // refuses (CleanPreviewEntry::roadLocks) is skipped with the refusal's reason before its own
    // note, and the estimate counts only the rows left removable. Pure: no file system is read,
    // so a page applies it again when the method changes. The report itself when nothing is locked.
    [[nodiscard]] CleanPreviewReport onRoad(scan::CleanupDestination method) const;

    // The number of distinct section texts over all rows, whatever their status.
    [[nodiscard]] std::size_t sectionCount() const;

    friend bool operator==(const CleanPreviewReport&, const CleanPreviewReport&) = default;

private:
    std::vector<Entry> m_entries;
    Clock::time_point m_generatedAt;
    std::optional<std::string> m_summary;
    scan::AggregateReclaimable m_estimatedReclaimable;
    std::optional<std::int64_t> m_observedAllocatedBytes;
    bool m_hasPartialCapacityEvidence;
    bool m_protectionListUnreadable = false;
};

}  // namespace sorvi::previews
