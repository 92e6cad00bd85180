/*
 * Builds the entries of an uninstall report and answers questions about them: what may be
 * selected, what would be removed, how much space that takes and what is left afterwards. An entry
 * is made once from raw fields, with its path brought to a standard form and default scan items
 * and components filled in where the caller gave none. Scan items decide targets and totals, while
 * leftover paths and components describe the same files for display and classification. Paths are
 * compared in standard form, and the totals go through one aggregation rule. After a removal, the
 * processed paths are fed back in, which yields a new, smaller report and leaves the old one
 * unchanged.
 */
#include "core/app-previews/UninstallPreviewReport.h"

#include <algorithm>
#include <utility>

#include "core/app-previews/AppLifecycleClassifier.h"
#include "core/app-previews/AppTextFolding.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ScanItemID.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/UnicodeTrim.h"

namespace sorvi::apppreviews {

namespace {

// Two spellings that standardize to the same path collapse into one. Paths that standardize to
// nothing are dropped, so an empty string can never match an item.
std::set<std::string> standardizedReportSet(const std::set<std::string>& paths) {
    std::set<std::string> result;
    for (const auto& path : paths) {
        std::string clean = standardizedAppPath(path);
        if (!clean.empty()) result.insert(std::move(clean));
    }
    return result;
}

// The id is derived from the path, so the same path gets the same id on each call. Known bytes
// enter only as an estimate and as an upper bound on what can be reclaimed, never as an exact
// measurement; without them both fields keep their defaults.
scan::ScanItem defaultReportItem(const std::string& path, std::optional<std::int64_t> knownBytes, bool application) {
    scan::ScanItemFields fields;
    fields.id = scan::ScanItemID::deterministic("uninstall", path);
    fields.path = path;
    if (knownBytes) {
        fields.allocatedBytes = scan::ByteMeasurement::estimated(*knownBytes);
        fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(*knownBytes);
    }
    fields.deletionDisposition = scan::DeletionDisposition::allowed(
        scan::DeletionMethod::MoveToTrash,
        application ? scan::DeletionRationale::UserSelected : scan::DeletionRationale::ApplicationLeftover);
    fields.risk = scan::DeletionRisk::Review;
    fields.source = scan::ScanItemSource::uninstall();
    fields.kind = application ? scan::ScanItemKind::ApplicationPackage : scan::ScanItemKind::Other;
    return scan::ScanItem(std::move(fields));
}

// `keep` is given the standardized item path, so callers must compare it with paths in standard
// form.
scan::CapacitySummary aggregateReportItemsWhere(const std::vector<scan::ScanItem>& items, const auto& keep) {
    std::vector<scan::ScanItem> chosen;
    for (const auto& item : items) {
        if (keep(standardizedAppPath(item.path()))) chosen.push_back(item);
    }
    return UninstallPreviewReport::removalCapacity(chosen);
}

// Empty means "no number to show", which callers must keep apart from a known size of 0.
std::optional<std::int64_t> reportKnownAllocated(const scan::CapacitySummary& summary) {
    if (summary.allocated.kind() == scan::ByteMeasurement::Kind::Unavailable) return std::nullopt;
    return summary.allocated.bytes();
}

}  // namespace

// Order matters here: the path and bundle ID are set on the entry first, because the system check,
// the default items and the default components below read them from there. `fields` is moved from
// piece by piece, so a moved member must not be read again.
UninstallPreviewEntry UninstallPreviewEntry::make(Fields fields, const UninstallHomeLayout& layout) {
    UninstallPreviewEntry entry;
    entry.path = standardizedAppPath(fields.path);
    entry.id = entry.path;
    entry.name = std::move(fields.name);
    entry.bundleID = std::move(fields.bundleID);
    entry.source = std::move(fields.source);
    entry.sourceText = std::move(fields.sourceText);
    entry.uninstallName = std::move(fields.uninstallName);
    entry.size = std::move(fields.size);
    entry.appSizeText = std::move(fields.appSizeText);
    entry.appSizeBytes = fields.appSizeBytes;
    entry.leftoverSizeText = std::move(fields.leftoverSizeText);
    for (const auto& leftover : fields.leftoverPaths) entry.leftoverPaths.push_back(standardizedAppPath(leftover));
    entry.lastOpened = fields.lastOpened;
    entry.loginItems = std::move(fields.loginItems);
    entry.isOrphanLeftover = fields.isOrphanLeftover;
    entry.isFlatpak = fields.isFlatpak;
    entry.canUninstall = fields.canUninstall;
    // An explicit answer from the caller wins, even when it is false; the classifier is asked only
    // when none was given.
    entry.isSystemApp = fields.isSystemApp ? *fields.isSystemApp
                                           : AppLifecycleClassifier::isSystemApp(entry.path, entry.bundleID);
    // A negative size counts as unknown, while 0 is a real size. With -1 the default scan item
    // carries no bytes and the default component gets 0.
    const std::optional<std::int64_t> known =
        fields.appSizeBytes && *fields.appSizeBytes >= 0 ? fields.appSizeBytes : std::nullopt;
    // A supplied list is taken as it stands, even an empty one, so the defaults appear only when
    // the field is absent. They put the application first and then one item per leftover, without
    // sizes because none are known here.
    if (fields.scanItems) {
        entry.scanItems = std::move(*fields.scanItems);
    } else {
        entry.scanItems.push_back(defaultReportItem(entry.path, known, true));
        for (const auto& leftover : entry.leftoverPaths) {
            entry.scanItems.push_back(defaultReportItem(leftover, std::nullopt, false));
        }
    }
    // Decided apart from the scan items: a caller may supply one list and let the other be
    // derived.
    if (fields.components) {
        entry.components = std::move(*fields.components);
    } else {
        // A system application is marked informational instead of going to the Trash with its
        // leftovers.
        entry.components.push_back(AppLifecycleComponent::make(
            AppLifecycleKind::Application, entry.path, known.value_or(0), true, entry.isSystemApp,
            entry.isSystemApp ? AppLifecycleManagement::Informational : AppLifecycleManagement::TrashWithApp));
        for (const auto& leftover : entry.leftoverPaths) {
            const AppLifecycleKind kind = AppLifecycleClassifier::kind(leftover, layout);
            entry.components.push_back(AppLifecycleComponent::make(
                kind, leftover, 0, true, false, AppLifecycleClassifier::management(kind, false)));
        }
    }
    return entry;
}

// Leaves out the application itself, anything managed in another way and anything protected by the
// system, even if it is marked to go with the application.
std::vector<std::string> UninstallPreviewEntry::trashableLeftoverPaths() const {
    std::vector<std::string> paths;
    for (const auto& component : components) {
        if (component.management == AppLifecycleManagement::TrashWithApp &&
            component.kind != AppLifecycleKind::Application && !component.isSystemProtected) {
            paths.push_back(component.path);
        }
    }
    return paths;
}

// Only these three reasons count as a refusal. An item blocked for another reason is not refused
// here and stays among the target paths. An allowed item has no blocked reason and compares
// unequal to all three.
bool UninstallPreviewEntry::isRefusedByRemoval(const scan::ScanItem& item) noexcept {
    const auto blocked = item.deletionDisposition().blockedReason();
    return blocked == scan::NonDeletableRationale::PermissionDenied ||
           blocked == scan::NonDeletableRationale::OutsideAllowedScope ||
           blocked == scan::NonDeletableRationale::NoTrashOnDisk;
}

// A refused application item rules out the default selection, but a refused leftover does not, as
// long as another target remains. Orphan entries skip that check, so they depend only on having at
// least one target left.
bool UninstallPreviewEntry::selectableByDefault() const {
    if (isSystemApp || !canUninstall) return false;
    for (const auto& item : scanItems) {
        if (isRefusedByRemoval(item) && !isOrphanLeftover && standardizedAppPath(item.path()) == path) return false;
    }
    return !targetPaths().empty();
}

std::vector<scan::ScanItem> UninstallPreviewEntry::refusedItems() const {
    std::vector<scan::ScanItem> out;
    for (const auto& item : scanItems) {
        if (isRefusedByRemoval(item)) out.push_back(item);
    }
    return out;
}

// The set removes duplicates and gives the paths in sorted order, not in the order of the scan
// items.
std::vector<std::string> UninstallPreviewEntry::targetPaths() const {
    std::set<std::string> unique;
    for (const auto& item : scanItems) {
        if (isRefusedByRemoval(item)) continue;
        std::string clean = standardizedAppPath(item.path());
        if (!clean.empty()) unique.insert(std::move(clean));
    }
    return {unique.begin(), unique.end()};
}

scan::CapacitySummary UninstallPreviewEntry::capacity() const {
    return UninstallPreviewReport::removalCapacity(scanItems);
}

// Paths that match no item of this entry are ignored, so a selection spanning several entries can
// be passed in whole.
scan::CapacitySummary UninstallPreviewEntry::capacity(const std::set<std::string>& targetPaths) const {
    const auto wanted = standardizedReportSet(targetPaths);
    return aggregateReportItemsWhere(scanItems, [&](const std::string& itemPath) { return wanted.contains(itemPath); });
}

scan::CapacitySummary UninstallPreviewEntry::appCapacity() const { return capacity(std::set<std::string>{path}); }

scan::CapacitySummary UninstallPreviewEntry::leftoverCapacity() const {
    return capacity(std::set<std::string>(leftoverPaths.begin(), leftoverPaths.end()));
}

// True as soon as one item has a known allocated size but no upper bound on what removing it would
// free. An item with neither number does not count.
bool UninstallPreviewEntry::hasPartialCapacityEvidence() const {
    return std::any_of(scanItems.begin(), scanItems.end(), [](const scan::ScanItem& item) {
        const bool allocatedKnown = item.allocatedBytes().kind() != scan::ByteMeasurement::Kind::Unavailable &&
                                    item.allocatedBytes().bytes().has_value();
        const bool reclaimableMissing = !item.reclaimableBytes().upperBound().has_value();
        return allocatedKnown && reclaimableMissing;
    });
}

// Gives a trimmed copy, or nothing once no scan item is left, even if leftover paths or components
// remain. Items, leftovers and components are filtered by the same processed set so that they keep
// describing the same files.
std::optional<UninstallPreviewEntry> UninstallPreviewEntry::remaining(const std::set<std::string>& processedPaths) const {
    const auto processed = standardizedReportSet(processedPaths);
    auto isProcessed = [&](std::string_view candidate) { return processed.contains(standardizedAppPath(candidate)); };

    UninstallPreviewEntry trimmed = *this;
    trimmed.scanItems.clear();
    for (const auto& item : scanItems) {
        if (!isProcessed(item.path())) trimmed.scanItems.push_back(item);
    }
    if (trimmed.scanItems.empty()) return std::nullopt;
    trimmed.leftoverPaths.clear();
    for (const auto& leftover : leftoverPaths) {
        if (!isProcessed(leftover)) trimmed.leftoverPaths.push_back(standardizedAppPath(leftover));
    }
    trimmed.components.clear();
    for (const auto& component : components) {
        if (!isProcessed(component.path)) trimmed.components.push_back(component);
    }
    trimmed.path = standardizedAppPath(path);
    trimmed.id = trimmed.path;

    // Presence is tested apart from the size, so an entry whose application is already gone shows
    // no application size, whatever the total of an empty list would be.
    const bool applicationPresent = std::any_of(trimmed.scanItems.begin(), trimmed.scanItems.end(), [&](const auto& item) {
        return standardizedAppPath(item.path()) == trimmed.path;
    });
    const auto application =
        aggregateReportItemsWhere(trimmed.scanItems, [&](const std::string& itemPath) { return itemPath == trimmed.path; });
    // Whatever is not the application's own path counts as a leftover here, whether or not it is
    // listed in the leftover paths.
    const auto leftovers =
        aggregateReportItemsWhere(trimmed.scanItems, [&](const std::string& itemPath) { return itemPath != trimmed.path; });
    const auto applicationBytes = reportKnownAllocated(application);
    if (applicationPresent && applicationBytes) {
        trimmed.size = scan::SizeText::bytes(*applicationBytes);
        trimmed.appSizeText = trimmed.size;
        trimmed.appSizeBytes = applicationBytes;
    } else {
        trimmed.size.reset();
        trimmed.appSizeText.reset();
        trimmed.appSizeBytes.reset();
    }
    // The detail line counts the leftovers that are left.
    if (trimmed.leftoverPaths.size() != leftoverPaths.size() && !sourceText.en.empty()) {
        // An orphan's line holds nothing but the count, so it is rebuilt whole. An application's
        // line may hold other details, so only the count piece inside it is exchanged.
        if (isOrphanLeftover) {
            trimmed.sourceText = orphanSourceText(trimmed.leftoverPaths.size());
        } else {
            const scan::LocalizedText before = leftoverCountText(leftoverPaths.size());
            const scan::LocalizedText after = leftoverCountText(trimmed.leftoverPaths.size());
            // Going from 3 leftovers to 1 turns " · 3 项残留" into " · 1 项残留"; going to 0 removes the
            // piece together with its separator. A line without the old piece stays as it is.
            const auto recount = [](std::string& line, const std::string& was, const std::string& now, bool none) {
                const std::string piece = " · " + was;
                const auto at = line.find(piece);
                if (at == std::string::npos) return;
                line.replace(at, piece.size(), none ? std::string() : " · " + now);
            };
            const bool none = trimmed.leftoverPaths.empty();
            recount(trimmed.sourceText.zh, before.zh, after.zh, none);
            recount(trimmed.sourceText.en, before.en, after.en, none);
        }
        // The plain text is a copy in the current language, so it has to be taken again after the
        // recount.
        trimmed.source = trimmed.sourceText.in(scan::AppLocalization::currentLanguage());
    }
    const auto leftoverBytes = reportKnownAllocated(leftovers);
    if (trimmed.leftoverPaths.empty() || !leftoverBytes) {
        trimmed.leftoverSizeText.reset();
    } else {
        trimmed.leftoverSizeText = scan::SizeText::bytes(*leftoverBytes);
    }
    return trimmed;
}

// The single place where the link-counting rule is chosen; totals for entries, selections and
// whole reports pass through it and so stay comparable.
scan::CapacitySummary UninstallPreviewReport::removalCapacity(std::span<const scan::ScanItem> items) {
    return scan::CapacitySummary::aggregate(items, scan::LinkCounting::AsTheLinkItself);
}

// Items of all entries go into one list and are aggregated once, instead of adding up finished
// totals per entry.
scan::CapacitySummary UninstallPreviewReport::capacity() const {
    std::vector<scan::ScanItem> items;
    for (const auto& entry : entries) items.insert(items.end(), entry.scanItems.begin(), entry.scanItems.end());
    return removalCapacity(items);
}

// A query that is blank after trimming returns all entries. Otherwise one matching field is
// enough, and the entry is returned whole, in report order. Only the source text in its current
// language is searched, not both translations.
std::vector<UninstallPreviewEntry> UninstallPreviewReport::entriesMatching(std::string_view query) const {
    const std::string wanted = scan::trimUnicode(query);
    if (wanted.empty()) return entries;
    std::vector<UninstallPreviewEntry> found;
    for (const auto& entry : entries) {
        auto has = [&](std::string_view text) { return containsIgnoringCaseAndDiacritics(text, wanted); };
        const bool matches = has(entry.name) || has(entry.bundleID.value_or("")) || has(entry.path) ||
                             has(entry.source) ||
                             std::any_of(entry.leftoverPaths.begin(), entry.leftoverPaths.end(), has);
        if (matches) found.push_back(entry);
    }
    return found;
}

// Selects whole entries by application path, so their leftovers are counted too. A leftover's path
// passed here selects nothing unless it is also an entry's path.
scan::CapacitySummary UninstallPreviewReport::capacity(const std::set<std::string>& selectedEntryPaths) const {
    const auto selected = standardizedReportSet(selectedEntryPaths);
    std::vector<scan::ScanItem> items;
    for (const auto& entry : entries) {
        if (selected.contains(standardizedAppPath(entry.path))) {
            items.insert(items.end(), entry.scanItems.begin(), entry.scanItems.end());
        }
    }
    return removalCapacity(items);
}

bool UninstallPreviewReport::hasPartialCapacityEvidence(const std::set<std::string>& selectedEntryPaths) const {
    const auto selected = standardizedReportSet(selectedEntryPaths);
    return std::any_of(entries.begin(), entries.end(), [&](const UninstallPreviewEntry& entry) {
        return selected.contains(standardizedAppPath(entry.path)) && entry.hasPartialCapacityEvidence();
    });
}

// Matches single items instead of entries, so an application can be counted without its leftovers
// or the other way round.
scan::CapacitySummary UninstallPreviewReport::capacityForTargetPaths(const std::set<std::string>& targetPaths) const {
    const auto wanted = standardizedReportSet(targetPaths);
    std::vector<scan::ScanItem> items;
    for (const auto& entry : entries) {
        for (const auto& item : entry.scanItems) {
            if (wanted.contains(standardizedAppPath(item.path()))) items.push_back(item);
        }
    }
    return removalCapacity(items);
}

// `remaining` finds the old count in the detail line by this exact wording, so text that composes
// such a line has to use the same form or the count will not be updated.
scan::LocalizedText UninstallPreviewEntry::leftoverCountText(std::size_t count) {
    return {std::to_string(count) + " 项残留", scan::EnglishCount::text(count, "leftover", "leftovers")};
}

scan::LocalizedText UninstallPreviewEntry::orphanSourceText(std::size_t count) {
    return {"无主残留 · " + std::to_string(count) + " 项",
            "Orphan leftovers · " + scan::EnglishCount::text(count, "item", "items")};
}

// Entries with nothing left disappear and the others keep their order. Pass only paths that were
// really removed, since each one given is treated as gone.
UninstallPreviewReport UninstallPreviewReport::removingSuccessfullyProcessed(const std::set<std::string>& targetPaths) const {
    UninstallPreviewReport trimmed;
    for (const auto& entry : entries) {
        if (auto left = entry.remaining(targetPaths)) trimmed.entries.push_back(std::move(*left));
    }
    return trimmed;
}

}  // namespace sorvi::apppreviews
