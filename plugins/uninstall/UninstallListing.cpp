/*
 * Orders, searches and selects the entries of an uninstall preview report. The search index folds
 * each entry's texts once and answers a query with positions into that report; the visible list
 * turns these into pointers and sorts them stably by the chosen key, with names from an ICU
 * collator breaking ties. Index and report must therefore belong together, and the pointers last
 * only while the report's entries stay in place. The selection helpers take a set of paths and
 * return a new one, leaving storage and signals to the caller.
 */
#include "plugins/uninstall/UninstallListing.h"

#include <algorithm>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/app-previews/AppTextFolding.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/Paths.h"

namespace sorvi::uninstall {

void UninstallSort::toggleLastOpened() {
    if (key == UninstallSortKey::LastOpened) {
        direction = direction == UninstallSortDirection::Ascending ? UninstallSortDirection::Descending
                                                                   : UninstallSortDirection::Ascending;
        return;
    }
    key = UninstallSortKey::LastOpened;
    // Ascending puts the application left unopened longest on top, since the earlier date sorts
    // first.
    direction = UninstallSortDirection::Ascending;
}

void UninstallSort::toggleSize() {
    if (key == UninstallSortKey::Size) {
        direction = direction == UninstallSortDirection::Ascending ? UninstallSortDirection::Descending
                                                                   : UninstallSortDirection::Ascending;
        return;
    }
    key = UninstallSortKey::Size;
    direction = UninstallSortDirection::Descending;
}

std::int64_t uninstallSortSize(const UninstallPreviewEntry& entry) {
    const auto value = entry.capacity().allocated.value();
    return value && *value >= 0 ? *value : 0;
}

struct UninstallNameOrder::Collator {
    std::unique_ptr<icu::Collator> collator;
};

UninstallNameOrder::UninstallNameOrder(scan::AppResolvedLanguage language) : m_collator(std::make_unique<Collator>()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = language == scan::AppResolvedLanguage::Chinese ? icu::Locale("zh") : icu::Locale("en");
    m_collator->collator.reset(icu::Collator::createInstance(locale, status));
    // Without a collator the pointer stays null and before() compares bytes instead, so a failure
    // here costs the language's order but not the list.
    if (U_FAILURE(status)) {
        m_collator->collator.reset();
        return;
    }
    // "krita" and "Krita" compare equal at this strength, so the stable sort leaves such a pair in
    // report order.
    m_collator->collator->setStrength(icu::Collator::SECONDARY);
}

// Defaulted here, where Collator is complete; the unique_ptr in the header could not destroy an
// incomplete type.
UninstallNameOrder::~UninstallNameOrder() = default;

bool UninstallNameOrder::before(std::string_view a, std::string_view b) const {
    if (!m_collator->collator) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const auto order = m_collator->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                         icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                                         status);
    if (U_FAILURE(status)) return a < b;
    return order == UCOL_LESS;
}

bool uninstallOrderedBefore(const UninstallPreviewEntry& a, const UninstallPreviewEntry& b, const UninstallSort& sort,
                            const UninstallNameOrder& names) {
    const bool ascending = sort.direction == UninstallSortDirection::Ascending;
    if (sort.key == UninstallSortKey::LastOpened) {
        if (a.lastOpened && b.lastOpened) {
            // The tie-break ignores the direction: two applications opened at the same moment run
            // from A on even when dates run newest first.
            if (*a.lastOpened == *b.lastOpened) return names.before(a.name, b.name);
            return ascending ? *a.lastOpened < *b.lastOpened : *a.lastOpened > *b.lastOpened;
        }
        if (a.lastOpened) return true;
        if (b.lastOpened) return false;
        return names.before(a.name, b.name);
    }
    const std::int64_t sa = uninstallSortSize(a);
    const std::int64_t sb = uninstallSortSize(b);
    // With sa = 500 and sb = 200, ascending gives false and descending true. Two unknown sizes
    // both read as 0 and fall through to the name.
    if (sa != sb) return ascending ? sa < sb : sa > sb;
    return names.before(a.name, b.name);
}

namespace {

// The part of `path` a search looks at: what lies below `home` ("" for the home itself), else
// the whole path.
std::string_view searchedPath(std::string_view path, std::string_view home) {
    if (home.empty() || home == "/" || !path.starts_with(home)) return path;
    const std::string_view below = path.substr(home.size());
    // The prefix must end at a folder boundary. With home "/home/u", "/home/u/App" yields "/App",
    // while "/home/user2/App" leaves "ser2/App", which has no leading slash, so the whole path is
    // searched.
    return below.empty() || below.front() == '/' ? below : path;
}

}  // namespace

UninstallSearchIndex::UninstallSearchIndex(const UninstallPreviewReport& report, std::string_view home) {
    // Standardized like the paths below, because the prefix test compares plain characters.
    const std::string root = platform::standardizePath(home);
    const auto folded = [&](const std::string& path) {
        const std::string standard = platform::standardizePath(path);
        return apppreviews::foldedForSearch(standard.empty() ? std::string_view(path) : searchedPath(standard, root));
    };
    m_folded.reserve(report.entries.size());
    for (const auto& entry : report.entries) {
        std::vector<std::string> texts{apppreviews::foldedForSearch(entry.name),
                                       apppreviews::foldedForSearch(entry.bundleID.value_or("")), folded(entry.path),
                                       apppreviews::foldedForSearch(entry.source)};
        for (const auto& leftover : entry.leftoverPaths) texts.push_back(folded(leftover));
        // One row per entry in report order: row i belongs to report.entries[i], which is what
        // matching() relies on for its positions.
        m_folded.push_back(std::move(texts));
    }
}

std::vector<std::size_t> UninstallSearchIndex::matching(std::string_view query) const {
    const std::string trimmed = scan::trimUnicode(query);
    const std::string wanted = apppreviews::foldedForSearch(trimmed);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < m_folded.size(); ++i) {
        const auto& texts = m_folded[i];
        // Each text is tested alone, so a query cannot match across the end of a name and the
        // start of a path.
        if (trimmed.empty() || std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
                return text.find(wanted) != std::string::npos;
            })) {
            found.push_back(i);
        }
    }
    return found;
}

std::vector<const UninstallPreviewEntry*> visibleUninstallEntries(const UninstallPreviewReport& report,
                                                                  const UninstallSearchIndex& index,
                                                                  std::string_view query, const UninstallSort& sort,
                                                                  const UninstallNameOrder& names) {
    std::vector<const UninstallPreviewEntry*> visible;
    for (const std::size_t i : index.matching(query)) {
        // A position from an index built over a longer report is dropped; one in range is assumed
        // to mean the same entry.
        if (i < report.entries.size()) visible.push_back(&report.entries[i]);
    }
    std::stable_sort(visible.begin(), visible.end(), [&](const UninstallPreviewEntry* a, const UninstallPreviewEntry* b) {
        return uninstallOrderedBefore(*a, *b, sort, names);
    });
    return visible;
}

std::set<std::string> selectingAllVisible(std::set<std::string> selected,
                                          const std::vector<const UninstallPreviewEntry*>& visible) {
    // Paths are only added, so choices hidden by the current search stay selected.
    for (const auto* entry : visible) {
        if (entry->selectableByDefault()) selected.insert(entry->path);
    }
    return selected;
}

std::set<std::string> togglingForKeyboard(std::set<std::string> selected, const UninstallPreviewReport& report,
                                          const std::string& path, bool selectionMode) {
    if (!selectionMode) return selected;
    const auto found = std::find_if(report.entries.begin(), report.entries.end(),
                                    [&](const UninstallPreviewEntry& entry) { return entry.path == path; });
    if (found == report.entries.end() || !found->selectableByDefault()) return selected;
    // erase() returns the number removed: 0 means the path was not selected, so it is inserted.
    if (!selected.erase(path)) selected.insert(path);
    return selected;
}

std::set<std::string> keepingReported(const std::set<std::string>& selected, const UninstallPreviewReport& report) {
    std::set<std::string> kept;
    // Membership in the report is the sole test; an entry that is not selectable by default is
    // kept too.
    for (const auto& entry : report.entries) {
        if (selected.contains(entry.path)) kept.insert(entry.path);
    }
    return kept;
}

}  // namespace sorvi::uninstall
