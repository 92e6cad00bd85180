/*
 * Builds preview rows and reports as values: the constructors normalise what they are given, and
 * each change returns a new copy. A row turns itself into a scan item for review, its status
 * deciding whether and how it may be deleted. A report can be redrawn for one cleanup method,
 * which turns the refused rows into skipped ones and sums the scan items of the removable rest
 * into a new estimate.
 */
#include "core/previews/CleanPreviewReport.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItemID.h"

namespace sorvi::previews {

namespace {

// Both constructors pass their counts through this: -1 becomes absent, while 0 stays 0, so a
// measured empty folder remains distinct from one without a measurement.
std::optional<std::int64_t> nonNegative(std::optional<std::int64_t> value) {
    return value && *value >= 0 ? value : std::nullopt;
}

}  // namespace

CleanPreviewEntry::CleanPreviewEntry(std::string id, std::string section, std::string path,
                                     std::optional<std::string> note, CleanPreviewEntryStatus status,
                                     std::optional<std::int64_t> allocatedBytes,
                                     std::optional<std::int64_t> measuredItemCount, bool isCapacityPartial,
                                     std::vector<std::string> excludedDescendantPaths)
    : m_id(std::move(id)),
      m_section(std::move(section)),
      m_path(std::move(path)),
      m_note(std::move(note)),
      m_status(status),
      m_allocatedBytes(nonNegative(allocatedBytes)),
      m_measuredItemCount(nonNegative(measuredItemCount)),
      m_isCapacityPartial(isCapacityPartial),
      m_excludedDescendantPaths(std::move(excludedDescendantPaths)) {
    // std::unique drops only neighbouring duplicates, so the sort has to come first: {b, a, b}
    // becomes {a, b, b}, then {a, b}.
    std::sort(m_excludedDescendantPaths.begin(), m_excludedDescendantPaths.end());
    m_excludedDescendantPaths.erase(std::unique(m_excludedDescendantPaths.begin(), m_excludedDescendantPaths.end()),
                                    m_excludedDescendantPaths.end());
}

// Changes a copy and leaves this row as it was. The single-language section, note and path stay
// beside the new texts, as the fallback for the three lookups by language below.
CleanPreviewEntry CleanPreviewEntry::withTexts(std::optional<CleanPreviewEntryTexts> texts) const {
    CleanPreviewEntry entry = *this;
    entry.m_texts = std::move(texts);
    return entry;
}

CleanPreviewEntry CleanPreviewEntry::withIdentity(std::optional<scan::ObjectIdentity> identity) const {
    CleanPreviewEntry entry = *this;
    entry.m_identity = std::move(identity);
    return entry;
}

CleanPreviewEntry CleanPreviewEntry::withRoadLocks(RoadLocks locks) const {
    CleanPreviewEntry entry = *this;
    entry.m_roadLocks = std::move(locks);
    return entry;
}

const std::string& CleanPreviewEntry::sectionIn(scan::AppResolvedLanguage language) const {
    return m_texts ? m_texts->section.in(language) : m_section;
}

// Falls back to the single note also when the row has texts but no note among them; sectionIn
// needs no such check, since texts always carry a section.
std::optional<std::string> CleanPreviewEntry::noteIn(scan::AppResolvedLanguage language) const {
    if (m_texts && m_texts->note) return m_texts->note->in(language);
    return m_note;
}

const std::string& CleanPreviewEntry::pathIn(scan::AppResolvedLanguage language) const {
    return m_texts && m_texts->message ? m_texts->message->in(language) : m_path;
}

scan::ScanItem CleanPreviewEntry::reviewScanItem() const {
    using scan::ByteMeasurement;
    using scan::DeletionDisposition;
    using scan::DeletionMethod;
    using scan::DeletionRationale;
    using scan::DeletionRisk;
    // A measured row is exact even when empty (a row the last cleanup emptied holds 0 bytes);
    // only a row that was never measured is unavailable.
    const std::optional<std::int64_t> bytes = m_allocatedBytes;
    // The three size fields keep their defaults in ScanItemFields unless the row was measured.
    scan::ScanItemFields fields;
    // The review identifier deliberately uses "smart-clean" while the source says "smart-cleanup":
    // review lists and plans never share identifiers.
    fields.id = scan::ScanItemID::deterministic("smart-clean", m_path);
    fields.path = m_path;
    if (bytes) {
        fields.logicalBytes = ByteMeasurement::exact(*bytes);
        fields.allocatedBytes = ByteMeasurement::exact(*bytes);
        fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(*bytes);
    }
    switch (m_status) {
        case CleanPreviewEntryStatus::Cleanable:
            fields.deletionDisposition =
                DeletionDisposition::allowed(DeletionMethod::Permanent, DeletionRationale::RegenerableData);
            fields.risk = DeletionRisk::Safe;
            break;
        // Differs from a cleanable row in the risk alone; the disposition is the same.
        case CleanPreviewEntryStatus::Review:
            fields.deletionDisposition =
                DeletionDisposition::allowed(DeletionMethod::Permanent, DeletionRationale::RegenerableData);
            fields.risk = DeletionRisk::Dangerous;
            break;
        // Done, Skipped, Info, Detail and Summary end here, and so would a status added later: a
        // row is blocked unless its status is named above.
        default:
            fields.deletionDisposition = DeletionDisposition::blocked(scan::NonDeletableRationale::SourcePolicy);
            fields.risk = DeletionRisk::Protected;
            break;
    }
    fields.source = scan::ScanItemSource::smartCleanup();
    fields.kind = scan::ScanItemKind::Directory;
    return scan::ScanItem(std::move(fields));
}

CleanPreviewReport::CleanPreviewReport(std::vector<Entry> entries, Clock::time_point generatedAt,
                                       std::optional<std::string> summary,
                                       scan::AggregateReclaimable estimatedReclaimable,
                                       std::optional<std::int64_t> observedAllocatedBytes,
                                       bool hasPartialCapacityEvidence, bool protectionListUnreadable)
    : m_entries(std::move(entries)),
      m_generatedAt(generatedAt),
      m_summary(std::move(summary)),
      m_estimatedReclaimable(estimatedReclaimable),
      m_observedAllocatedBytes(nonNegative(observedAllocatedBytes)),
      m_hasPartialCapacityEvidence(hasPartialCapacityEvidence),
      m_protectionListUnreadable(protectionListUnreadable) {}

// Apply this to the report as the preview made it, not to an earlier result: a row skipped for one
// method is no longer removable, so a second call with another method would not bring it back.
CleanPreviewReport CleanPreviewReport::onRoad(scan::CleanupDestination method) const {
    const auto lockOf = [method](const Entry& entry) -> const std::optional<scan::LocalizedText>& {
        // The lambda returns a reference, so the empty value needs static storage to outlive the
        // call.
        static const std::optional<scan::LocalizedText> none;
        if (!isRemovableStatus(entry.status())) return none;
        // The section compared is the row's own single-language text; isTrashSection accepts both
        // titles, so the answer does not depend on the language in use.
        return entry.roadLocks().on(isTrashSection(entry.section()) ? scan::CleanupDestination::Permanent : method);
    };
    // With no locked row the copy also keeps the estimate as given, instead of one summed anew.
    if (std::none_of(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return lockOf(entry).has_value(); }))
        return *this;
    std::vector<Entry> entries;
    entries.reserve(m_entries.size());
    std::vector<scan::ScanItem> removable;
    // Every row is kept, in its order; a locked one is replaced in place and left out of the sum.
    for (const Entry& entry : m_entries) {
        const auto& lock = lockOf(entry);
        if (!lock) {
            if (isRemovableStatus(entry.status())) removable.push_back(entry.reviewScanItem());
            entries.push_back(entry);
            continue;
        }
        scan::LocalizedText note = *lock;
        std::optional<scan::LocalizedText> own;
        // The note in both languages is preferred; a row with only a single note uses that same
        // text for Chinese and English, so it can be joined to the lock's two texts below.
        if (entry.texts() && entry.texts()->note) own = entry.texts()->note;
        else if (entry.note()) own = scan::LocalizedText{*entry.note(), *entry.note()};
        // The reason comes first: a lock "No Trash here" and a note "12 files" give "No Trash here
        // · 12 files".
        if (own) note = scan::LocalizedText{note.zh + " · " + own->zh, note.en + " · " + own->en};
        std::optional<CleanPreviewEntryTexts> texts;
        // A row without texts gets none here either, so its joined note stays in the language
        // current at this call.
        if (entry.texts()) texts = CleanPreviewEntryTexts{entry.texts()->section, note, entry.texts()->message};
        // The status and note are set only by the constructor, so the row is built again. Texts,
        // identity and locks are not constructor arguments and must be attached afterwards, or
        // they would be lost. The id, path and sizes carry over, so the skipped row still shows
        // its location and size.
        entries.push_back(Entry(entry.id(), entry.section(), entry.path(),
                                scan::AppLocalization::currentText(note.zh, note.en), EntryStatus::Skipped,
                                entry.allocatedBytes(), entry.measuredItemCount(), entry.isCapacityPartial(),
                                entry.excludedDescendantPaths())
                              .withTexts(std::move(texts))
                              .withIdentity(entry.identity())
                              .withRoadLocks(entry.roadLocks()));
    }
    // An estimate the preview could not make stays unavailable; else it is what is left to offer.
    const scan::AggregateReclaimable estimate = m_estimatedReclaimable.bytes()
                                                    ? scan::CapacitySummary::aggregate(removable).reclaimable
                                                    : m_estimatedReclaimable;
    // Only the rows and the estimate differ from this report; the time, summary, observed bytes
    // and flags carry over.
    return CleanPreviewReport(std::move(entries), m_generatedAt, m_summary, estimate, m_observedAllocatedBytes,
                              m_hasPartialCapacityEvidence, m_protectionListUnreadable);
}

std::size_t CleanPreviewReport::sectionCount() const {
    // The views point into m_entries, which stays unchanged during the call, so no text is copied.
    // Rows in sections A, B, A count as 2.
    std::set<std::string_view> sections;
    for (const Entry& entry : m_entries) sections.insert(entry.section());
    return sections.size();
}

}  // namespace sorvi::previews
