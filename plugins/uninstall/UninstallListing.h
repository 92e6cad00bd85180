#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/UninstallPreviewReport.h"
#include "core/scan-model/AppLocalization.h"

namespace sorvi::uninstall {

using apppreviews::UninstallPreviewEntry;
using apppreviews::UninstallPreviewReport;

enum class UninstallSortKey { LastOpened, Size };
enum class UninstallSortDirection { Ascending, Descending };

// The preview panel's order: the key and its direction, and the two column toggles.
struct UninstallSort {
    UninstallSortKey key = UninstallSortKey::LastOpened;
    UninstallSortDirection direction = UninstallSortDirection::Ascending;

    // The last-opened column: flips the direction of its own key, else starts ascending.
    void toggleLastOpened();
    // The size column: flips the direction of its own key, else starts descending (largest first).
    void toggleSize();

    friend bool operator==(const UninstallSort&, const UninstallSort&) = default;
};

// The disk usage an entry sorts by: the known, non-negative allocated value, else 0.
[[nodiscard]] std::int64_t uninstallSortSize(const UninstallPreviewEntry& entry);

// The name order of one interface language: an ICU collator at secondary strength (case is
// ignored, accents are not). Not thread-safe; one per caller.
class UninstallNameOrder {
public:
    explicit UninstallNameOrder(scan::AppResolvedLanguage language);
    ~UninstallNameOrder();
    UninstallNameOrder(const UninstallNameOrder&) = delete;
    UninstallNameOrder& operator=(const UninstallNameOrder&) = delete;

    [[nodiscard]] bool before(std::string_view a, std::string_view b) const;

private:
    struct Collator;
    std::unique_ptr<Collator> m_collator;
};

// Whether `a` goes before `b` in `sort`. Never-opened entries come after every dated one in
// both directions; ties go by name.
[[nodiscard]] bool uninstallOrderedBefore(const UninstallPreviewEntry& a, const UninstallPreviewEntry& b,
                                          const UninstallSort& sort, const UninstallNameOrder& names);

// The searchable texts of each entry of one report (name, bundle identifier, path, source and
// leftover paths), folded once for case and diacritics, so that typing only folds the query.
// A path inside `home` is searched from below the home ("/Applications/Krita.AppImage" for
// "<home>/Applications/Krita.AppImage"): the home's own folders name the user, not the app, and
// would match every entry installed there. Other paths, and every path when `home` is empty or
// the root, are searched whole.
class UninstallSearchIndex {
public:
    UninstallSearchIndex() = default;
    UninstallSearchIndex(const UninstallPreviewReport& report, std::string_view home);

    // The positions of the entries that match the query, in report order; the query is trimmed
    // of white space and line breaks and an empty one matches everything.
    [[nodiscard]] std::vector<std::size_t> matching(std::string_view query) const;

private:
    std::vector<std::vector<std::string>> m_folded;
};

// The entries of `report` matching `query`, in the order of `sort`.
[[nodiscard]] std::vector<const UninstallPreviewEntry*> visibleUninstallEntries(
    const UninstallPreviewReport& report, const UninstallSearchIndex& index, std::string_view query,
    const UninstallSort& sort, const UninstallNameOrder& names);

// Select All: the selection with every visible entry that is not a system app added.
[[nodiscard]] std::set<std::string> selectingAllVisible(std::set<std::string> selected,
                                                        const std::vector<const UninstallPreviewEntry*>& visible);
// The keyboard toggle of `path`: nothing outside selection mode, for an unknown path or for a
// system app; otherwise the path flips.
[[nodiscard]] std::set<std::string> togglingForKeyboard(std::set<std::string> selected, const UninstallPreviewReport& report,
                                                        const std::string& path, bool selectionMode);
// The selection kept across a new report in selection mode: only paths still in the report.
[[nodiscard]] std::set<std::string> keepingReported(const std::set<std::string>& selected,
                                                    const UninstallPreviewReport& report);

}  // namespace sorvi::uninstall
